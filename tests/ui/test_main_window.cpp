// The main window on a demo installation: status panels, caption, one child window at a time, "Sair",
// Esc, the focus highlight and the relationship menu.
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QtTest>
#include <filesystem>

#include "app/ui/wiring.h"
#include "bimonthly/ui/generation_window.h"
#include "fixtures/demo_installation.h"
#include "shell/action_guard.h"
#include "shell/data_module.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/focus_highlight.h"
#include "shell/ui/main_window.h"
#include "support/scripted_dialog_service.h"
#include "support/test_support.h"

using namespace siops;
namespace fs = std::filesystem;

namespace {

// One main window over the data module of the installation NUVA_CONFIG_DIR names.
struct Program {
    explicit Program(const QString& user = QStringLiteral("maria")) : window(dm, dialogs, guard, user) {
        guard.run([this] { dm.initialize(); });
        wireMainWindow(window, dm, dialogs, guard);
    }
    TfrmGerarBimestral* generation() const {
        return qobject_cast<TfrmGerarBimestral*>(window.bimonthlyWindow());
    }
    void show() {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    ScriptedDialogService dialogs;
    Tdm dm{dialogs};
    ActionGuard guard{dialogs};
    TfrmPrincipalSIOPS2016 window;
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    test::TempDir dir_;
    std::string installation_;
    demo::Municipality model_;

    void useInstallation(const std::string& path) {
        qputenv("NUVA_CONFIG_DIR", QByteArray::fromStdString(path));
    }

private slots:
    void initTestCase() {
        installation_ = dir_.str() + "inst/";
        model_ = demo::createInstallation(installation_, {});
    }
    void init() { useInstallation(installation_); }

    void showsYearEntityVersionAndUser() {
        Program p;
        p.show();
        QCOMPARE(p.window.spGeraBim->text(), QStringLiteral("SIOPS BASE 2016"));
        QCOMPARE(p.window.panelText(0), QStringLiteral("2016"));
        QCOMPARE(p.window.panelText(1), QString::fromStdString(model_.current.clientName));
        QCOMPARE(p.window.panelText(2),
                 QStringLiteral("Versão : ") + TfrmPrincipalSIOPS2016::VERSAO_EXECUTAVEL());
        QCOMPARE(p.window.panelText(3), QStringLiteral("Usuário: maria"));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(TfrmPrincipalSIOPS2016::VERSAO_EXECUTAVEL())
                    .hasMatch());
        QVERIFY(p.dialogs.messages().empty());
    }

    // As the accounting system launches the program: the user is the second argument left once the
    // program's and Qt's options are out.
    void theUserIsTheSecondArgument_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("user");
        QTest::newRow("two arguments") << QStringList{"siops-nuva", "NUVA", "maria"} << "maria";
        QTest::newRow("one argument only") << QStringList{"siops-nuva", "maria"} << "";
        QTest::newRow("none") << QStringList{"siops-nuva"} << "";
        QTest::newRow("more") << QStringList{"siops-nuva", "NUVA", "joão da silva", "x"} << "joão da silva";
    }
    void theUserIsTheSecondArgument() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, user);
        QCOMPARE(launchingUser(arguments), user);
    }

    void emptyUserLeavesThePanelPrefixAlone() {
        Program p(QString{});
        p.show();
        QCOMPARE(p.window.panelText(3), QStringLiteral("Usuário: "));
    }

    void captionCarriesTheInstalledExecutablesDate_data() {
        QTest::addColumn<QDateTime>("modified");  // invalid: no file
        QTest::addColumn<QString>("suffix");
        QTest::newRow("no file") << QDateTime() << QString();
        QTest::newRow("date and time") << QDateTime(QDate(2015, 3, 4), QTime(10, 20, 30))
                                       << QStringLiteral(" - Atualizado dia 04/03/2015 10:20:30   Versão : ");
        QTest::newRow("midnight: date only") << QDateTime(QDate(2016, 12, 31), QTime(0, 0))
                                             << QStringLiteral(" - Atualizado dia 31/12/2016   Versão : ");
    }
    void captionCarriesTheInstalledExecutablesDate() {
        QFETCH(QDateTime, modified);
        QFETCH(QString, suffix);
        const QString exe = QString::fromStdString(installation_) + QStringLiteral("SIOPS_NUVA8_2015.EXE");
        QFile::remove(exe);
        if (modified.isValid()) {
            QFile f(exe);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("MZ");
            f.close();
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
            f.close();
        }
        Program p;
        p.show();
        QFile::remove(exe);
        const QString initial = QStringLiteral(
            "Ruziziz ar Uvoduriv - SIOPS - Sistema de Informações sobre Orçamentos Públicos e Saúde");
        if (suffix.isEmpty())
            QCOMPARE(p.window.windowTitle(), initial);
        else
            QCOMPARE(p.window.windowTitle(), initial + suffix + TfrmPrincipalSIOPS2016::VERSAO_EXECUTAVEL());
    }

    void bimonthlyButtonTwiceLeavesOneGenerationWindow() {
        Program p;
        p.show();
        p.window.spGeraBim->click();
        Program::settle();
        QPointer<TfrmGerarBimestral> first = p.generation();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        p.window.spGeraBim->click();
        Program::settle();
        QVERIFY(!first);  // closed and destroyed
        QVERIFY(p.generation());
        QCOMPARE(p.window.mdiArea->subWindowList().size(), 1);
        QCOMPARE(p.window.childCount(), 1);
        QVERIFY(p.window.mdiArea->subWindowList().first()->isMaximized());
    }

    void sairClosesTheChildFirstThenTheProgram() {
        Program p;
        p.show();
        p.window.spGeraBim->click();
        Program::settle();
        p.window.btnSair->click();
        Program::settle();
        QCOMPARE(p.window.childCount(), 0);
        QVERIFY(!p.generation());
        QVERIFY(p.window.isVisible());
        p.window.btnSair->click();
        Program::settle();
        QVERIFY(!p.window.isVisible());
    }

    void escClosesTheProgramOnlyFromTheMainWindowItself() {
        Program p;
        p.show();
        p.window.spGeraBim->click();
        Program::settle();
        TfrmGerarBimestral* child = p.generation();
        child->edIBGE->setFocus();
        QTest::keyClick(child->edIBGE, Qt::Key_Escape);
        Program::settle();
        QVERIFY(p.window.isVisible());

        p.window.btnSair->click();  // closes the child
        Program::settle();
        p.window.setFocus();
        QTest::keyClick(&p.window, Qt::Key_Escape);
        Program::settle();
        QVERIFY(!p.window.isVisible());
    }

    void focusHighlightPaintsTheFocusedInputExceptTag99() {
        Program p;
        p.show();
        QApplication::setActiveWindow(&p.window);
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        p.window.spGeraBim->click();
        Program::settle();
        TfrmGerarBimestral* child = p.generation();
        const QColor before = child->edIBGE->palette().color(QPalette::Base);
        QVERIFY(before != kMoneyGreen);

        child->edIBGE->setFocus();
        QTRY_COMPARE(child->edIBGE->palette().color(QPalette::Base), kMoneyGreen);
        child->edVersao->setFocus();
        QTRY_COMPARE(child->edVersao->palette().color(QPalette::Base), kMoneyGreen);
        QCOMPARE(child->edIBGE->palette().color(QPalette::Base), before);

        child->edCaminho->setProperty("tag", 99);
        child->edCaminho->setFocus();
        QTRY_COMPARE(child->edVersao->palette().color(QPalette::Base), before);
        QVERIFY(child->edCaminho->palette().color(QPalette::Base) != kMoneyGreen);
    }

    // With SIOPS_SCREENSHOT_DIR set: the main window, then with the generation window open.
    void screenshots() {
        const QByteArray dir = qgetenv("SIOPS_SCREENSHOT_DIR");
        if (dir.isEmpty()) QSKIP("screenshots are taken with SIOPS_SCREENSHOT_DIR set");
        Program p;
        p.window.resize(1100, 720);
        p.show();
        Program::settle();
        QVERIFY(p.window.grab().save(QString::fromUtf8(dir) + QStringLiteral("/main-window.png")));
        p.window.spGeraBim->click();
        Program::settle();
        QVERIFY(p.generation());
        QVERIFY(
            p.window.grab().save(QString::fromUtf8(dir) + QStringLiteral("/generation-window-empty.png")));
    }

    void relationshipMenuAsksForTheEditorInItsMode() {
        Program p;
        QSignalSpy spy(&p.window, &TfrmPrincipalSIOPS2016::relationshipEditorRequested);
        p.window.actRevenueRelationship->trigger();
        p.window.actExpenseRelationship->trigger();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
    }

    void unreachableDatabaseShowsTheMessagesAndKeepsThePanels() {
        const std::string empty = dir_.str() + "empty/";
        fs::create_directories(empty);
        demo::writeNuvaIni(empty, 2016, "");
        useInstallation(empty);
        Program p;
        QVERIFY(p.dialogs.terminationRequested());
        const auto texts = p.dialogs.messageTexts();
        QVERIFY(texts.size() >= 2);
        QCOMPARE(QString::fromStdString(texts[0]),
                 QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado."));
        QCOMPARE(p.dialogs.messages()[0].caption, std::string("Erro na Base de Dados"));
        QCOMPARE(p.dialogs.messages()[0].icon, MessageIcon::Error);

        p.dialogs.clear();
        p.show();  // FormShow fails at qrCliente: the steps after it are skipped
        QVERIFY(!p.dialogs.messages().empty());
        QCOMPARE(p.window.panelText(0), QString());
        QCOMPARE(p.window.panelText(1), QString());
        QCOMPARE(p.window.panelText(3), QStringLiteral("Usuário: maria"));
        QCOMPARE(p.window.spGeraBim->text(), QStringLiteral("SIOPS BASE 2016"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
