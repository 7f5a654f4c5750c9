// Entry point of the desktop program `siops-nuva`.
//
//   siops-nuva [--config-dir DIR] [ARG USER]
//
// The accounting system's main module starts it with the name of its logged-in user as the second
// argument left after the options (the first is not read). --config-dir DIR (or --config-dir=DIR, or the
// environment variable NUVA_CONFIG_DIR) names the folder of NUVA.INI; without it the program's own folder is
// used. Started from the desktop (no argument), the program also looks for the installation the user
// chose last time, and shows its first-run window when it finds none (app/ui/installation_start.h). Qt's
// own options (-platform offscreen, ...) are accepted too.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "app/messages.h"
#include "app/ui/installation_start.h"
#include "app/ui/messages.h"
#include "app/ui/wiring.h"
#include "shell/action_guard.h"
#include "shell/config.h"
#include "shell/data_module.h"
#include "shell/environment_settings.h"
#include "shell/firebird_environment.h"
#include "shell/stop_signals.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/main_window.h"
#include "shell/ui/messages.h"
#include "shell/ui/pictures.h"
#include "shell/ui/translations.h"

namespace {

// The application-wide handler: an exception that escapes an event handler in spite of the guards
// is shown through the guard instead of ending the program. Installed when the configuration
// directory is first resolved.
class NuvaApplication : public QApplication {
public:
    using QApplication::QApplication;
    siops::ActionGuard* handler = nullptr;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            if (!handler) throw;
            handler->show(std::current_exception());
            return false;
        }
    }
};

// When the display goes away the platform ends the process with exit(), without unwinding the stack:
// the embedded database engine must find its attachments closed by then, or its own exit handler
// waits for them forever.
siops::Tdm* openDataModule = nullptr;
void closeDataModuleAtExit() {
    if (!openDataModule) return;
    try {
        openDataModule->Conexao.close();
        openDataModule->ConexaoSeg.close();
    } catch (const std::exception&) {
        // Lent to a generation at that moment: the engine's own exit handler would wait for its
        // attachment forever. The process ends here, as exit() would have ended it.
        std::_Exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    siops::fb::prepareClient();  // before any thread starts
    // The program's own options go before Qt reads the rest.
    std::vector<char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(siops::app::msg::nuvaUsage().c_str(), stdout);
            return 0;
        } else if (a == "--config-dir") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s\n\n%s", siops::app::msg::kConfigDirNeedsFolder,
                             siops::app::msg::nuvaUsage().c_str());
                return 2;
            }
            qputenv("NUVA_CONFIG_DIR", argv[++i]);
        } else if (a.rfind("--config-dir=", 0) == 0) {
            qputenv("NUVA_CONFIG_DIR", QByteArray(argv[i] + std::strlen("--config-dir=")));
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    // SIGTERM, SIGINT and SIGHUP end the event loop, so that the program closes its windows and
    // connections as on "Sair"; a generation in progress stops between two of its steps (the
    // window asks stopsignals::received()) and its window waits for it. Before the program is up
    // or after it is gone, a signal ends it at once.
    siops::stopsignals::install();
    NuvaApplication app(count, args.data());
    // exit(), not quit(): it also ends the loop of a message box shown at that moment.
    siops::stopsignals::Handling quitting([&app](int) {
        QMetaObject::invokeMethod(
            &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    siops::installPortugueseTranslations(app);
    QApplication::setApplicationName(QString::fromUtf8(siops::uitext::kApplicationTitle));
    QApplication::setOrganizationName(QStringLiteral("Varentis"));
    QApplication::setWindowIcon(siops::pictureIcon(QStringLiteral("siops-nuva")));
    // Qt has taken its own options out of count and args.
    QStringList left;
    for (int i = 0; i < count; ++i) left << QString::fromLocal8Bit(args[static_cast<size_t>(i)]);
    const QString user = siops::launchingUser(left);
    const bool byMainModule = siops::startedByMainModule(left);

    siops::QtDialogService dialogs;
    // The environment's settings before anything is opened: one the engine would misread ends the
    // program after its message; one that only tunes speed is said on standard error.
    const siops::EnvironmentProblems problems = siops::environmentProblems();
    for (const std::string& warning : problems.warnings) std::fprintf(stderr, "%s\n", warning.c_str());
    if (!problems.refusals.empty()) {
        dialogs.showMessage(
            {true, siops::uitext::kAttention, problems.refusals.front(), siops::MessageIcon::Error, false});
        return 3;
    }
    // The installation before the data module: from the desktop, the first-run window when there is
    // none; "Sair" there ends the program.
    if (!siops::openInstallationAtStart(dialogs, byMainModule)) {
        if (const int signal = siops::stopsignals::received()) return 128 + signal;
        return 0;
    }
    siops::Tdm dm(dialogs);
    siops::ActionGuard guard(dialogs, [&dm] { dm.reconnect(); });
    siops::setExceptionHandlerInstaller([&app, &guard] { app.handler = &guard; });

    // The data module first; an error while it is created is shown and start-up goes on, unless the
    // current year's database was not found: then the program ends after its messages.
    guard.run([&dm] { dm.initialize(); });
    openDataModule = &dm;
    std::atexit(closeDataModuleAtExit);  // after the engine has registered its own handler
    struct Forget {
        ~Forget() { openDataModule = nullptr; }
    } forget;
    if (dialogs.terminationRequested()) return 1;

    siops::TfrmPrincipalSIOPS2016 window(dm, dialogs, guard, user);
    dialogs.setOwner(&window);
    siops::wireMainWindow(window, dm, dialogs, guard);
    std::string startAgainOn;  // "Trocar Instalação…": the installation to start again on
    if (!byMainModule)
        siops::wireInstallationSwitch(window, dialogs,
                                      [&startAgainOn](const std::string& folder) { startAgainOn = folder; });
    window.showMaximized();
    if (const int signal = siops::stopsignals::received()) return 128 + signal;  // while starting up
    const int result = app.exec();
    siops::setExceptionHandlerInstaller({});
    if (const int signal = siops::stopsignals::received()) return 128 + signal;
    if (!startAgainOn.empty()) {
        // This process lets go of its databases before the next one opens them.
        closeDataModuleAtExit();
        if (!siops::startProgramOn(startAgainOn)) {
            dialogs.setOwner(nullptr);
            dialogs.showMessage({true, siops::uitext::kAttention,
                                 QString::fromUtf8(siops::uitext::kCannotStartAgain)
                                     .arg(QString::fromStdString(startAgainOn))
                                     .toStdString(),
                                 siops::MessageIcon::Warning, false});
            return 1;
        }
        return 0;
    }
    return dialogs.terminationRequested() ? 1 : result;
}
