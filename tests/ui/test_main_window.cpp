// The main window on a demo installation: status panels, caption, one child window at a time, "Sair",
// Esc (and the focus after a dialog), a run that asks to wait, a generation by the keyboard alone,
// accessible names, the focus highlight and the relationship menu.
#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include <filesystem>

#include "app/ui/wiring.h"
#include "bimonthly/ui/generation_window.h"
#include "collector/ui/status_list.h"
#include "fixtures/demo_installation.h"
#include "relationship/ui/relationship_editor.h"
#include "shell/action_guard.h"
#include "shell/data_module.h"
#include "shell/ui/accessible_names.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/focus_highlight.h"
#include "shell/ui/main_window.h"
#include "support/demo_copy.h"
#include "support/generation_window_harness.h"
#include "support/main_window_harness.h"
#include "support/scripted_dialog_service.h"
#include "support/test_support.h"

using namespace siops;
namespace fs = std::filesystem;

namespace {

using Program = test::MainWindowHarness;

// The contrast ratio of two colours, as WCAG 2 defines it (1 to 21).
double contrast(const QColor& a, const QColor& b) {
    // Relative luminance of a colour: each sRGB channel is linearised, then weighted 0.2126,
    // 0.7152 and 0.0722, so white gives 1 and black gives 0.
    const auto luminance = [](const QColor& c) {
        // Linearises one channel from 0 to 1: small values are divided by 12.92, and the rest go
        // through the 2.4 power curve.
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour always goes on top, so the argument order does not matter. The +0.05
    // keeps black finite: white on black gives 1.05 / 0.05 = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The visible buttons and input controls under root that a screen reader would read without a name.
QStringList unnamedControls(QWidget* root) {
    QStringList unnamed;
    // findChildren searches the whole tree, not just direct children. The root is prepended so
    // that a root which is itself a control is checked as well.
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w);
        // isVisible is false when any ancestor is hidden, so controls on hidden pages are not
        // reported.
        if (!control || !w->isVisible()) continue;
        // A line edit inside a combo box is the combo's own editor; the combo is checked in its
        // place.
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
        // The scroll bars' and headers' own buttons are Qt's, not the program's.
        if (w->inherits("QTabBar") || w->inherits("QHeaderView") || w->parentWidget()->inherits("QTabBar") ||
            w->inherits("QTableCornerButton") || w->parentWidget()->inherits("QScrollBar"))
            continue;
        // A missing accessible interface counts as unnamed, as does a name made only of spaces.
        // Each entry gives the object name and class so the failure message points at the widget.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 (%2)").arg(w->objectName(),
                                                     QString::fromLatin1(w->metaObject()->className()));
    }
    return unnamed;
}

}  // namespace

// Each test slot builds its own Program against the installation copied once in initTestCase. Only
// the environment variable set by init changes between tests.
class MainWindowTest : public QObject {
    Q_OBJECT

    test::TempDir dir_;
    // Folder of the copied demo installation, inside dir_, with a trailing slash so file names can
    // be appended to it.
    std::string installation_;
    // What copyDemoInstallation returns; the tests take the expected client name for the second
    // panel from it.
    demo::Municipality model_;

    // The Program built after this call reads its configuration folder from NUVA_CONFIG_DIR.
    // aMissingConfigurationIsNamedFirst shows this, because the path it sets here comes back in
    // the error message. The call therefore has to come before the Program is constructed.
    void useInstallation(const std::string& path) {
        qputenv("NUVA_CONFIG_DIR", QByteArray::fromStdString(path));
    }

private slots:
    // Runs once before all tests, so every test shares one copy. A test that changes files there,
    // such as the caption test, removes what it added.
    void initTestCase() {
        installation_ = dir_.str() + "inst/";
        model_ = siops::test::copyDemoInstallation(installation_);
    }
    // Runs before each test, so a test that points the variable elsewhere does not affect the next
    // one.
    void init() { useInstallation(installation_); }

    void showsYearEntityVersionAndUser() {
        Program p;
        QVERIFY(p.show());
        // The default Program launches as user "maria", as the fourth panel shows; the other
        // panels come from the installation.
        QCOMPARE(p.window.spGeraBim->text(), QStringLiteral("SIOPS BASE 2016"));
        QCOMPARE(p.window.panelText(0), QStringLiteral("2016"));
        QCOMPARE(p.window.panelText(1), QString::fromStdString(model_.current.clientName));
        QCOMPARE(p.window.panelText(2),
                 QStringLiteral("Versão : ") + TfrmPrincipalSIOPS2016::VERSAO_EXECUTAVEL());
        QCOMPARE(p.window.panelText(3), QStringLiteral("Usuário: maria"));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(TfrmPrincipalSIOPS2016::VERSAO_EXECUTAVEL())
                    .hasMatch());
        // A normal start shows no message at all.
        QVERIFY(p.dialogs.messages().empty());
    }

    // As the accounting system launches the program: the user is the second argument left once the
    // program's and Qt's options are out.
    void theUserIsTheSecondArgument_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("user");
        // The program name is not counted. With "NUVA" first, "maria" is the second argument.
        QTest::newRow("two arguments") << QStringList{"siops-nuva", "NUVA", "maria"} << "maria";
        // With one argument after the program name there is no second one, so the user is empty.
        QTest::newRow("one argument only") << QStringList{"siops-nuva", "maria"} << "";
        QTest::newRow("none") << QStringList{"siops-nuva"} << "";
        // Anything after the second argument is ignored, and a name with spaces is kept whole.
        QTest::newRow("more") << QStringList{"siops-nuva", "NUVA", "joão da silva", "x"} << "joão da silva";
    }
    void theUserIsTheSecondArgument() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, user);
        QCOMPARE(launchingUser(arguments), user);
    }

    void emptyUserLeavesThePanelPrefixAlone() {
        // An empty user still shows the "Usuário: " prefix, with nothing after it.
        Program p(QString{});
        QVERIFY(p.show());
        QCOMPARE(p.window.panelText(3), QStringLiteral("Usuário: "));
    }

    void captionCarriesTheInstalledExecutablesDate_data() {
        QTest::addColumn<QDateTime>("modified");  // invalid: no file
        QTest::addColumn<QString>("suffix");
        // The invalid QDateTime marks the row in which no executable file exists.
        QTest::newRow("no file") << QDateTime() << QString();
        QTest::newRow("date and time") << QDateTime(QDate(2015, 3, 4), QTime(10, 20, 30))
                                       << QStringLiteral(" - Atualizado dia 04/03/2015 10:20:30   Versão : ");
        // A time of exactly midnight drops the time and shows only the date.
        QTest::newRow("midnight: date only") << QDateTime(QDate(2016, 12, 31), QTime(0, 0))
                                             << QStringLiteral(" - Atualizado dia 31/12/2016   Versão : ");
    }
    void captionCarriesTheInstalledExecutablesDate() {
        QFETCH(QDateTime, modified);
        QFETCH(QString, suffix);
        const QString exe = QString::fromStdString(installation_) + QStringLiteral("SIOPS_NUVA8_2015.EXE");
        // Removed first so that a file left by an earlier row cannot change this row's caption.
        QFile::remove(exe);
        if (modified.isValid()) {
            QFile f(exe);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("MZ");
            // The file is closed after writing, then reopened to set its time. setFileTime needs
            // an open file, and setting the time after the write keeps the write from overwriting
            // it.
            f.close();
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
            f.close();
        }
        Program p;
        QVERIFY(p.show());
        // The caption is read below after the file is gone, which shows that it was fixed when the
        // window was shown. Removing the file keeps it from reaching the later tests.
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
        QVERIFY(p.show());
        p.window.spGeraBim->click();
        Program::settle();
        // QPointer becomes null when its window is deleted, which is how the second click is shown
        // to destroy the first window.
        QPointer<TfrmGerarBimestral> first = p.generation();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        p.window.spGeraBim->click();
        Program::settle();
        QVERIFY(!first);  // closed and destroyed
        QVERIFY(p.generation());
        // The second click replaces the window rather than adding one: one MDI subwindow, counted
        // the same way by childCount, and maximised.
        QCOMPARE(p.window.mdiArea->subWindowList().size(), 1);
        QCOMPARE(p.window.childCount(), 1);
        QVERIFY(p.window.mdiArea->subWindowList().first()->isMaximized());
    }

    void sairClosesTheChildFirstThenTheProgram() {
        Program p;
        QVERIFY(p.show());
        p.window.spGeraBim->click();
        Program::settle();
        // With a child open, the first "Sair" closes only the child; the main window stays visible
        // until the second click.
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
        QVERIFY(p.show());
        p.window.spGeraBim->click();
        Program::settle();
        TfrmGerarBimestral* child = p.generation();
        // Esc pressed in a field of the child must not reach the main window and end the program.
        child->edIBGE->setFocus();
        QTest::keyClick(child->edIBGE, Qt::Key_Escape);
        Program::settle();
        QVERIFY(p.window.isVisible());

        p.window.btnSair->click();  // closes the child
        Program::settle();
        // With no child left, the main window itself takes the Esc, and the program closes.
        p.window.setFocus();
        QTest::keyClick(&p.window, Qt::Key_Escape);
        Program::settle();
        QVERIFY(!p.window.isVisible());
    }

    // Esc meant for the relationship editor (or pressed once more after it closed) never ends the
    // program: the focus goes back to the child window that had it, or to "SIOPS BASE".
    void escAfterClosingTheEditorLeavesTheProgramRunning() {
        Program p;
        QVERIFY(p.show());
        // The window must be active for focusWidget to report anything, and this test depends on
        // it.
        QApplication::setActiveWindow(&p.window);
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        // First pass without a child window, where focus should return to "SIOPS BASE". Second
        // pass with the generation window, where focus should return to its edIBGE field.
        for (const bool child : {false, true}) {
            QWidget* expected = p.window.spGeraBim;
            if (child) {
                p.window.spGeraBim->click();
                Program::settle();
                expected = p.generation()->edIBGE;
                expected->setFocus();
            } else {
                p.window.setFocus();
            }
            // The queued script runs when the dialog service shows the next dialog. It presses Esc
            // inside the editor and returns the result it ended with.
            p.dialogs.queueDialog([](QDialog& d) {
                QTest::keyClick(&d, Qt::Key_Escape);  // closes the editor
                return d.result();
            });
            p.window.actRevenueRelationship->trigger();
            // The editor is recorded under the name "FRelacionar".
            QCOMPARE(p.dialogs.dialogs().back(), std::string("FRelacionar"));
            // QTRY because focus comes back through events after the dialog closes, not at once.
            QTRY_COMPARE(QApplication::focusWidget(), expected);
            // A second Esc goes to whatever now has focus, like a user pressing Esc twice. The
            // program must stay open, and no question may be asked.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            Program::settle();
            QVERIFY(p.window.isVisible());
            QVERIFY(p.dialogs.questions().empty());
        }
    }

    // Esc on the main window itself ends the program, but asks first while the generation window
    // is open; Esc on that question keeps the program.
    void escOnTheMainWindowAsksWhileTheGenerationWindowIsOpen() {
        Program p;
        QVERIFY(p.show());
        p.window.spGeraBim->click();
        Program::settle();
        p.window.setFocus();
        // Cancel is queued as the answer to the question this Esc raises, so the program stays.
        p.dialogs.queueAnswer(Answer::Cancel);
        QTest::keyClick(&p.window, Qt::Key_Escape);
        Program::settle();
        QVERIFY(p.window.isVisible());
        QCOMPARE(
            p.dialogs.questions(),
            std::vector<std::string>{"Atenção|A janela de geração está aberta. Deseja sair do programa?"});
        // Yes to the same question lets the program close.
        p.dialogs.queueAnswer(Answer::Yes);
        QTest::keyClick(&p.window, Qt::Key_Escape);
        Program::settle();
        QVERIFY(!p.window.isVisible());
    }

    // During a run "Sair", the window's close box and closing the program say to wait and close
    // nothing; after it "Sair" closes the window.
    void duringARunSairAndClosingSayToWait() {
        // A separate output folder, so this run's files do not mix with the keyboard test's.
        const std::string folder = dir_.str() + "aguarde/";
        fs::create_directories(folder);
        Program p;
        QVERIFY(p.show());
        p.window.spGeraBim->click();
        Program::settle();
        TfrmGerarBimestral* g = p.generation();
        test::fillForARun(*g, 6, folder);
        // The spy is created before the click, so a completion that comes before wait() is still
        // counted by done.count().
        QSignalSpy done(g, &TfrmGerarBimestral::runCompleted);
        g->btnGeraArq->click();
        // The run is still going right after the click, so the next steps happen during it.
        QVERIFY(g->running());
        // "Sair" stays enabled during a run so that it can tell the user to wait.
        QVERIFY(p.window.btnSair->isEnabled());
        p.window.btnSair->click();
        // close() returns false when the close is refused, so the window and its child stay.
        QVERIFY(!p.window.close());
        Program::settle();
        QCOMPARE(p.window.childCount(), 1);
        // Waits up to two minutes for the run to end, unless it has already ended.
        QVERIFY(done.count() > 0 || done.wait(120000));
        // One wait message from "Sair" and one from close(), then the run's own success message.
        QCOMPARE(p.dialogs.messageTexts(),
                 (std::vector<std::string>{"Aguarde o fim da geração", "Aguarde o fim da geração",
                                           "Arquivos Gerados Com Sucesso!"}));
        p.window.btnSair->click();
        Program::settle();
        QCOMPARE(p.window.childCount(), 0);
    }

    // A whole generation without the mouse: Tab to "SIOPS BASE" and Space, F4 and Enter for the
    // bimester, Tab from field to field (each picker button right after its field), Space on
    // "Gerar Arquivos". F10 opens the menu.
    void aWholeGenerationByTheKeyboardAlone() {
        const std::string folder = dir_.str() + "teclado/";
        fs::create_directories(folder);
        Program p;
        QVERIFY(p.show());
        QApplication::setActiveWindow(&p.window);
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        // Falls back to the main window when nothing has focus, so every key press has a target.
        const auto focus = [&p]() -> QWidget* {
            QWidget* f = QApplication::focusWidget();
            return f ? f : &p.window;
        };
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(focus(), key, modifiers);
            // Processes events after each key so that focus changes land before the next key is
            // sent.
            QCoreApplication::processEvents();
        };
        const auto type = [&](const std::string& text) {
            // Ctrl+A selects the field's current text, so the typed text replaces it instead of
            // adding to it.
            press(Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(focus(), QString::fromStdString(text));
        };

        // At most four Tabs. The exact count depends on where focus starts, but "SIOPS BASE" must
        // be reached within them.
        for (int i = 0; i < 4 && focus() != p.window.spGeraBim; ++i) press(Qt::Key_Tab);
        QCOMPARE(focus(), p.window.spGeraBim);
        press(Qt::Key_Space);
        Program::settle();
        TfrmGerarBimestral* g = p.generation();
        QVERIFY(g);
        // The generation window opens with focus on the bimester combo.
        QTRY_COMPARE(focus(), g->cboReferencia);
        press(Qt::Key_F4);
        QTRY_VERIFY(g->cboReferencia->view()->isVisible());
        // While the list is open it holds the keys, so focus leaves the combo itself.
        QTRY_VERIFY(focus() != g->cboReferencia);  // the opened list has the keys
        press(Qt::Key_Down);
        // Down may not land on the first row, depending on which row the list starts at, so Home
        // forces row 0 before Enter chooses it.
        if (g->cboReferencia->view()->currentIndex().row() != 0) press(Qt::Key_Home);
        press(Qt::Key_Return);
        QTRY_VERIFY(!g->cboReferencia->view()->isVisible());
        QCOMPARE(g->cboReferencia->currentIndex(), 0);

        // The expected Tab order after the combo. Each entry holds the text to type into the
        // field, or nullopt for buttons, check boxes and the list, which are only passed over.
        const std::vector<std::pair<QWidget*, std::optional<std::string>>> fields = {
            {g->edCaminho, folder},
            {g->btnAbrir, std::nullopt},
            {g->edEmpresa, std::string()},
            {g->btnEntidade, std::nullopt},
            {g->edIBGE, std::string("221100")},
            {g->edVersao, std::string("3.1.2")},
            {g->BitHelp, std::nullopt},
            {g->chReceitas, std::nullopt},
            {g->chDespesas, std::nullopt},
            {g->CheckRel, std::nullopt},
            {g->lstStatus, std::nullopt},
            {g->btnHistorico, std::nullopt},
            {g->btnConferir, std::nullopt},
            {g->btnGeraArq, std::nullopt}};
        QTRY_COMPARE(focus(), g->cboReferencia);
        for (const auto& [widget, text] : fields) {
            press(Qt::Key_Tab);
            // Object names are compared rather than pointers, so a failure shows which widget has
            // focus.
            QCOMPARE(focus()->objectName(), widget->objectName());
            if (text) {
                type(*text);
                // An empty text types nothing, so Delete removes the text that Ctrl+A selected and
                // leaves the field empty.
                if (text->empty()) press(Qt::Key_Delete);
            }
        }
        QSignalSpy done(g, &TfrmGerarBimestral::runCompleted);
        // The last Tab reached "Gerar Arquivos", so Space starts the run.
        press(Qt::Key_Space);
        QVERIFY(done.count() > 0 || done.wait(120000));
        QCOMPARE(p.dialogs.messageTexts(), std::vector<std::string>{"Arquivos Gerados Com Sucesso!"});
        // The revenue file the run must leave in the chosen folder.
        QVERIFY(fs::exists(folder + "EXP_17_M221100_1612312_Receita.IMPT"));

        // F10 opens the menu "Relacionamento das Tabelas".
        p.window.setFocus();
        QTest::keyClick(&p.window, Qt::Key_F10);
        // F10 makes the menu bar's active action the first menu, "Relacionamento das Tabelas".
        QTRY_VERIFY(p.window.menuBar()->activeAction() != nullptr);
        QCOMPARE(p.window.menuBar()->activeAction()->text(), QStringLiteral("&Relacionamento das Tabelas"));
        // Esc goes to the open popup, if there is one, so the menu does not stay open.
        QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : &p.window,
                        Qt::Key_Escape);
    }

    // Every button and field of the main window, the generation window and the relationship editor
    // has a name for screen readers: its caption, or the label or group that names it.
    void everyButtonAndFieldHasAnAccessibleName() {
        Program p;
        QVERIFY(p.show());
        p.window.spGeraBim->click();
        Program::settle();
        // The generation window sits inside the main window, so one scan covers both.
        QVERIFY2(unnamedControls(&p.window).isEmpty(),
                 qPrintable(unnamedControls(&p.window).join(QLatin1Char(','))));
        QCOMPARE(p.generation()->edCaminho->accessibleName(), QStringLiteral("Salvo Arquivos em"));
        QCOMPARE(p.generation()->btnAbrir->accessibleName(), QStringLiteral("Escolher a pasta"));
        QStringList editor;
        // The editor is scanned inside the script, while it is open and shown. Returning Rejected
        // then closes it.
        p.dialogs.queueDialog([&editor](QDialog& d) {
            editor = unnamedControls(&d);
            return int(QDialog::Rejected);
        });
        p.window.actExpenseRelationship->trigger();
        // Exactly one dialog, the editor, was shown.
        QCOMPARE(p.dialogs.dialogs(), std::vector<std::string>{"FRelacionar"});
        QVERIFY2(editor.isEmpty(), qPrintable(editor.join(QLatin1Char(','))));
    }

    void focusHighlightPaintsTheFocusedInputExceptTag99() {
        Program p;
        QVERIFY(p.show());
        QApplication::setActiveWindow(&p.window);
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        p.window.spGeraBim->click();
        Program::settle();
        TfrmGerarBimestral* child = p.generation();
        const QColor before = child->edIBGE->palette().color(QPalette::Base);
        // The field must not already be green, or the checks below would pass without a highlight.
        QVERIFY(before != kMoneyGreen);

        child->edIBGE->setFocus();
        QTRY_COMPARE(child->edIBGE->palette().color(QPalette::Base), kMoneyGreen);
        // The text on the green stays readable (WCAG's 4.5 to 1 for normal text), whatever the theme.
        QVERIFY(contrast(child->edIBGE->palette().color(QPalette::Text), kMoneyGreen) >= 4.5);
        child->edVersao->setFocus();
        QTRY_COMPARE(child->edVersao->palette().color(QPalette::Base), kMoneyGreen);
        // Moving focus away restores the colour the field had before, not a fixed one.
        QCOMPARE(child->edIBGE->palette().color(QPalette::Base), before);

        // A "tag" property of 99 opts a field out. Focusing it still clears the highlight from the
        // field that had it, but does not paint it.
        child->edCaminho->setProperty("tag", 99);
        child->edCaminho->setFocus();
        QTRY_COMPARE(child->edVersao->palette().color(QPalette::Base), before);
        QVERIFY(child->edCaminho->palette().color(QPalette::Base) != kMoneyGreen);
    }

    void relationshipMenuAsksForTheEditorInItsMode() {
        Program p;
        // No show is needed: the actions only emit the request. The signal's first argument is
        // true for revenue and false for expense.
        QSignalSpy spy(&p.window, &TfrmPrincipalSIOPS2016::relationshipEditorRequested);
        p.window.actRevenueRelationship->trigger();
        p.window.actExpenseRelationship->trigger();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
    }

    // A --config-dir naming no installation: what is wrong and where first, then start-up's message;
    // nothing else, and the program ends.
    void aMissingConfigurationIsNamedFirst() {
        // A folder that is never created.
        const std::string nowhere = dir_.str() + "nenhuma/";
        useInstallation(nowhere);
        Program p;
        // The failure happens while the Program is being built, so show is never called.
        QVERIFY(p.dialogs.terminationRequested());
        const auto texts = p.dialogs.messageTexts();
        // Exactly two messages: the configuration error, then start-up's message.
        QCOMPARE(texts.size(), size_t(2));
        // rfind with position 0 checks for a prefix: the message must start with the missing file
        // and the folder that was looked in.
        QVERIFY2(
            texts[0].rfind(
                "O arquivo de configuração NUVA.INI não foi encontrado: a pasta \"" + nowhere + "\"", 0) == 0,
            texts[0].c_str());
        QCOMPARE(p.dialogs.messages()[0].caption, std::string("Erro na Configuração"));
        QCOMPARE(p.dialogs.messages()[0].icon, MessageIcon::Error);
        QCOMPARE(QString::fromStdString(texts[1]),
                 QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado."));
    }

    void unreachableDatabaseShowsTheMessagesAndKeepsThePanels() {
        const std::string empty = dir_.str() + "empty/";
        // The folder exists and has a NUVA.INI, so this case gets past the configuration check and
        // fails at the database.
        fs::create_directories(empty);
        demo::writeNuvaIni(empty, 2016, "");
        useInstallation(empty);
        Program p;
        QVERIFY(p.dialogs.terminationRequested());
        const auto texts = p.dialogs.messageTexts();
        // At least two messages. Only the first is checked in full, along with its caption and
        // icon.
        QVERIFY(texts.size() >= 2);
        QCOMPARE(QString::fromStdString(texts[0]),
                 QStringLiteral("Base de Dados do sistema não encontrada !!! O Sistema será finalizado."));
        QCOMPARE(p.dialogs.messages()[0].caption, std::string("Erro na Base de Dados"));
        QCOMPARE(p.dialogs.messages()[0].icon, MessageIcon::Error);

        // Cleared so that only the messages from show are checked below.
        p.dialogs.clear();
        QVERIFY(p.show());  // FormShow fails at qrCliente: the steps after it are skipped
        QVERIFY(!p.dialogs.messages().empty());
        // The year and client panels stay empty because the steps that fill them are skipped. The
        // user panel and the button caption are still set.
        QCOMPARE(p.window.panelText(0), QString());
        QCOMPARE(p.window.panelText(1), QString());
        QCOMPARE(p.window.panelText(3), QStringLiteral("Usuário: maria"));
        QCOMPARE(p.window.spGeraBim->text(), QStringLiteral("SIOPS BASE 2016"));
    }
};

// Creates the application object and runs the private slots in order, with init before each one.
QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
