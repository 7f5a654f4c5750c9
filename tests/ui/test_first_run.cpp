// The desktop program started from the desktop with no installation anywhere: the first-run window,
// its two ways to an installation (a folder holding NUVA.INI, a demo installation made there), the
// choice kept for the next start, "Sair", the main module's start that shows nothing, and
// "Trocar Instalação…" in the main window.
#include <unistd.h>

#include <QCommandLinkButton>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <filesystem>

#include "app/ui/first_run_window.h"
#include "app/ui/installation_start.h"
#include "app/ui/wiring.h"
#include "bimonthly/ui/generation_window.h"
#include "fixtures/demo_installation.h"
#include "shell/action_guard.h"
#include "shell/config.h"
#include "shell/data_module.h"
#include "shell/installation.h"
#include "shell/ui/main_window.h"
#include "support/demo_copy.h"
#include "support/main_window_harness.h"
#include "support/scripted_dialog_service.h"
#include "support/test_support.h"

using namespace siops;
namespace fs = std::filesystem;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string slashless(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

}  // namespace

class FirstRunTest : public QObject {
    Q_OBJECT

    test::TempDir dir_, home_;
    std::string installation_;  // a demo installation
    demo::Municipality model_;
    int fresh_ = 0;

    // An empty folder of its own.
    std::string emptyFolder() {
        const std::string f = dir_.str() + "empty" + std::to_string(++fresh_) + "/";
        fs::create_directories(f);
        return f;
    }

private slots:
    void initTestCase() {
        installation_ = dir_.str() + "inst/";
        model_ = siops::test::copyDemoInstallation(installation_);
    }
    // Each start: a user with an empty home, nothing named on purpose, nothing fixed for the process.
    void init() {
        fs::remove_all(home_.path() / ".config");
        qputenv("HOME", QByteArray::fromStdString(home_.path().string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home_.str() + ".config"));
        qunsetenv("NUVA_CONFIG_DIR");
        useInstallationFolder("");
    }

    // Both ways to an installation, each after a refused folder: the window appears, says where it
    // looked, the installation opens in the main window, and the next start goes straight to it.
    void theFirstRunWindowLeadsToTheMainWindow_data() {
        QTest::addColumn<bool>("demo");
        QTest::newRow("Escolher Pasta do NUVA") << false;
        QTest::newRow("Criar Instalação de Demonstração") << true;
    }
    void theFirstRunWindowLeadsToTheMainWindow() {
        QFETCH(bool, demo);
        const std::string empty = emptyFolder();
        const std::string made = dir_.str() + "made" + std::to_string(++fresh_) + "/";
        if (demo) fs::create_directories(made);
        const std::string expected = demo ? made : installation_;

        ScriptedDialogService dialogs;
        if (demo) {
            dialogs.queueFolder(slashless(installation_));  // already an installation: refused
            dialogs.queueFolder(slashless(made));
        } else {
            dialogs.queueFolder(slashless(empty));  // no NUVA.INI: refused
            dialogs.queueFolder(slashless(installation_));
        }
        QList<int> progress;
        QString looked;
        // What the user sees and does in the window (checked here, answered by the script below).
        const auto use = [&](FirstRunWindow& w) {
            QVERIFY(w.isVisible());
            looked = w.findChild<QLabel*>(QStringLiteral("lookedInLabel"))->text();
            QCOMPARE(w.findChild<QLabel*>(QStringLiteral("headingLabel"))->text(),
                     QStringLiteral("Nenhuma instalação do NUVA foi encontrada"));
            QCOMPARE(w.chooseFolderButton->text().remove(QLatin1Char('&')),
                     QStringLiteral("Escolher Pasta do NUVA…"));
            QCOMPARE(w.createDemoButton->text().remove(QLatin1Char('&')),
                     QStringLiteral("Criar Instalação de Demonstração…"));
            QCOMPARE(w.quitButton->text().remove(QLatin1Char('&')), QStringLiteral("Sair"));
            QVERIFY(!w.demoProgressBar->isVisible());
            if (!demo) {
                w.chooseFolderButton->click();
                return;
            }
            connect(w.demoProgressBar, &QProgressBar::valueChanged, &w, [&progress, &w](int v) {
                if (w.demoProgressBar->isVisible()) progress << v;
            });
            QSignalSpy finished(&w, &FirstRunWindow::demoFinished);
            w.createDemoButton->click();
            QVERIFY(w.creating());
            QVERIFY(w.demoProgressBar->isVisible());
            QVERIFY(!w.quitButton->isEnabled());
            w.reject();  // Esc while the demo is made: nothing
            QVERIFY(w.isVisible());
            QVERIFY(finished.wait(120000));
            QCOMPARE(finished.at(0).at(0).toBool(), true);
        };
        dialogs.queueDialog([&use](QDialog& d) {
            auto* w = qobject_cast<FirstRunWindow*>(&d);
            if (!w) return int(QDialog::Rejected);
            use(*w);
            return w->result();
        });

        QVERIFY(openInstallationAtStart(dialogs, false));
        QCOMPARE(dialogs.dialogs(), std::vector<std::string>{"firstRunWindow"});
        QVERIFY(looked.contains(QStringLiteral("Procurado em:")));
        QVERIFY(looked.contains(q(fs::canonical(SIOPS_BIN_DIR).string() + "/")));
        QVERIFY(looked.contains(q(home_.str() + ".config/siops-nuva/instalacao.ini")));
        QCOMPARE(dialogs.pickers().size(), size_t(2));
        const std::string refused =
            demo ? "A pasta \"" + slashless(installation_) +
                       "\" já tem uma instalação do NUVA (o arquivo NUVA.INI).\r\rPara usá-la, escolha "
                       "\"Escolher "
                       "Pasta do NUVA…\". Para a demonstração, escolha uma pasta vazia."
                 : "A pasta \"" + slashless(empty) +
                       "\" não tem o arquivo NUVA.INI.\r\rEscolha a pasta da instalação do NUVA, a que tem o "
                       "arquivo "
                       "NUVA.INI.";
        QCOMPARE(dialogs.messageTexts(), std::vector<std::string>{refused});
        if (demo) QCOMPARE(progress, (QList<int>{1, 2, 3, 4}));  // 0 was set before it showed
        QCOMPARE(programDirectory(), expected);
        QCOMPARE(rememberedInstallation(), std::optional(expected));

        {
            test::MainWindowHarness p{QString()};
            QVERIFY(p.show());
            QCOMPARE(p.window.panelText(1), q(model_.current.clientName));
            QCOMPARE(p.window.panelText(0), QStringLiteral("2016"));
            QVERIFY(p.dialogs.messages().empty());
            p.dm.Conexao.close();
            p.dm.ConexaoSeg.close();
        }

        // The next start goes straight to it.
        useInstallationFolder("");
        ScriptedDialogService next;
        QVERIFY(openInstallationAtStart(next, false));
        QVERIFY(next.dialogs().empty());
        QCOMPARE(programDirectory(), expected);
    }

    // A choice that cannot be kept is said, with why; the installation opens all the same.
    void aChoiceThatCannotBeKeptIsSaid_data() {
        QTest::addColumn<bool>("readOnly");  // else a file where the setting's folder goes
        QTest::newRow("a file in the folder's place") << false;
        QTest::newRow("a read-only folder") << true;
    }
    void aChoiceThatCannotBeKeptIsSaid() {
        QFETCH(bool, readOnly);
        const std::string folder = home_.str() + ".config/siops-nuva";
        if (readOnly) {
            if (::geteuid() == 0) QSKIP("root writes into a read-only folder; the file row covers root");
            fs::create_directories(folder);
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        } else {
            test::writeFile(folder, "x");
        }
        ScriptedDialogService dialogs;
        dialogs.queueFolder(slashless(installation_));
        dialogs.queueDialog([](QDialog& d) {
            qobject_cast<FirstRunWindow*>(&d)->chooseFolderButton->click();
            return d.result();
        });
        QVERIFY(openInstallationAtStart(dialogs, false));
        if (readOnly) fs::permissions(folder, fs::perms::owner_all);
        const auto texts = dialogs.messageTexts();
        QCOMPARE(texts.size(), size_t(1));
        const std::string said =
            "Não foi possível guardar a instalação escolhida em " + folder + "/instalacao.ini: " +
            (readOnly ? "sem permissão para gravar na pasta" : "o caminho da pasta não é uma pasta");
        QVERIFY2(texts[0].rfind(said, 0) == 0, texts[0].c_str());
        QVERIFY2(texts[0].find("perguntada de novo") != std::string::npos, texts[0].c_str());
        QCOMPARE(installationFolderInUse(), std::optional(installation_));
        QCOMPARE(rememberedInstallation(), std::nullopt);
    }

    void sairEndsTheProgramAndKeepsNothing() {
        ScriptedDialogService dialogs;
        dialogs.queueDialog([](QDialog& d) {
            qobject_cast<FirstRunWindow*>(&d)->quitButton->click();
            return d.result();
        });
        QVERIFY(!openInstallationAtStart(dialogs, false));
        QCOMPARE(dialogs.dialogs().size(), size_t(1));
        QVERIFY(dialogs.pickers().empty());
        QCOMPARE(rememberedInstallation(), std::nullopt);
        QCOMPARE(installationFolderInUse(), std::nullopt);
    }

    // Giving up a picker goes back to the window; a folder with other files in it is asked about,
    // and "Não" leaves it as it was.
    void aDemoIsNeverMadeInAFolderWithFilesWithoutAsking() {
        const std::string busy = emptyFolder();
        test::writeFile(busy + "carta.txt", "x");
        ScriptedDialogService dialogs;
        dialogs.queueFolder(slashless(busy));
        dialogs.queueYesNo(false);
        dialogs.queueFolder(std::nullopt);  // then gives up
        dialogs.queueDialog([](QDialog& d) {
            auto* w = qobject_cast<FirstRunWindow*>(&d);
            w->createDemoButton->click();
            if (!w->isVisible() || w->creating()) return int(QDialog::Accepted);  // fails below
            w->chooseFolderButton->click();  // the picker given up at once
            if (!w->isVisible()) return int(QDialog::Accepted);
            w->quitButton->click();
            return w->result();
        });
        QVERIFY(!openInstallationAtStart(dialogs, false));
        QCOMPARE(dialogs.questions().size(), size_t(1));
        QVERIFY(QString::fromStdString(dialogs.questions()[0]).contains(QStringLiteral("não está vazia")));
        QCOMPARE(dialogs.pickers().size(), size_t(3));
        QCOMPARE(std::distance(fs::directory_iterator(busy), fs::directory_iterator()), 1);
    }

    // Started by the accounting system's main module (the program in /usr/bin, no NUVA.INI beside
    // it): no window; the installation chosen last time is opened, and with none, start-up's own
    // messages say what is missing.
    void theMainModulesStartShowsNothing() {
        ScriptedDialogService none;
        QVERIFY(openInstallationAtStart(none, true));
        QVERIFY(none.dialogs().empty());
        QCOMPARE(installationFolderInUse(), std::nullopt);
        QCOMPARE(programDirectory(), fs::canonical(SIOPS_BIN_DIR).string() + "/");

        rememberInstallation(installation_);
        ScriptedDialogService dialogs;
        QVERIFY(openInstallationAtStart(dialogs, true));
        QVERIFY(dialogs.dialogs().empty());
        QCOMPARE(installationFolderInUse(), std::optional(installation_));
        QCOMPARE(programDirectory(), installation_);
        QVERIFY(startedByMainModule({"siops-nuva", "NUVA", "maria"}));
        QVERIFY(!startedByMainModule({"siops-nuva"}));
    }

    // "Trocar Instalação…": not during a run; a folder without NUVA.INI is refused; the folder in
    // use changes nothing; another installation closes the window, is remembered and handed over.
    void switchingInstallationsStartsTheProgramAgain() {
        useInstallationFolder(installation_);
        const std::string other = emptyFolder();
        test::writeFile(other + "NUVA.INI", "[NUVA]\r\nAno=2016\r\n");
        const std::string empty = emptyFolder();

        test::MainWindowHarness p{QString()};
        ScriptedDialogService& dialogs = p.dialogs;
        std::vector<std::string> startedOn;
        wireInstallationSwitch(p.window, dialogs,
                               [&startedOn](const std::string& f) { startedOn.push_back(f); });
        QVERIFY(p.window.mnuInstalacao->menuAction()->isVisible());
        QVERIFY(p.show());

        p.window.spGeraBim->click();
        QTRY_VERIFY(p.window.bimonthlyWindow());
        p.window.setChildBusy(true);  // as a run does
        QVERIFY(!p.window.actSwitchInstallation->isEnabled());
        emit p.window.installationSwitchRequested();
        QCOMPARE(dialogs.messageTexts(), std::vector<std::string>{"Aguarde o fim da geração"});
        QVERIFY(dialogs.pickers().empty());
        p.window.setChildBusy(false);
        dialogs.clear();

        dialogs.queueFolder(slashless(installation_));
        p.window.actSwitchInstallation->trigger();
        QCOMPARE(dialogs.messageTexts(),
                 std::vector<std::string>{"A pasta \"" + installation_ + "\" já é a instalação em uso."});
        QVERIFY(p.window.isVisible());
        QVERIFY(startedOn.empty());
        dialogs.clear();

        dialogs.queueFolder(slashless(empty));
        dialogs.queueFolder(slashless(other));
        p.window.actSwitchInstallation->trigger();
        QCOMPARE(dialogs.messageTexts().size(), size_t(1));  // the folder without NUVA.INI
        QCOMPARE(startedOn, std::vector<std::string>{other});
        QVERIFY(!p.window.isVisible());
        QCOMPARE(rememberedInstallation(), std::optional(other));
        p.dm.Conexao.close();
        p.dm.ConexaoSeg.close();
    }

    void cleanupTestCase() { useInstallationFolder(""); }
};

QTEST_MAIN(FirstRunTest)
#include "test_first_run.moc"
