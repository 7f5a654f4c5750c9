/*
 * Settles which installation this process opens and wires the main window's switch to another one.
 * openInstallationAtStart takes what findInstallation reports, applies a remembered folder, and
 * shows the first-run window only when nothing was found and the main module did not start the
 * program; it then uses and remembers the folder chosen there. wireInstallationSwitch connects the
 * main window's request to a handler that picks a folder, closes the window, remembers the folder
 * and hands it to startAgain. startProgramOn launches a detached copy of this executable with
 * --config-dir.
 */
#include "app/ui/installation_start.h"

#include <QCoreApplication>
#include <QDialog>
#include <QProcess>
#include <filesystem>

#include "app/ui/first_run_window.h"
#include "app/ui/messages.h"
#include "shell/config.h"
#include "shell/installation.h"
#include "shell/stop_signals.h"
#include "shell/system_error_text.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/main_window.h"
#include "shell/ui/messages.h"

namespace siops {
namespace {

namespace fs = std::filesystem;

// Shows text as an information message under the kAttention title.
void notice(DialogService& dialogs, const std::string& text) {
    dialogs.showMessage({true, uitext::kAttention, text, MessageIcon::Information, false});
}

// Remembers folder for the next start; a setting that cannot be written is told, and the program
// goes on with the folder all the same.
void remember(DialogService& dialogs, const std::string& folder) {
    try {
        rememberInstallation(folder);
    } catch (const std::exception& e) {
        notice(dialogs, exceptionReason(e));
    }
}

// With an error_code, fs::equivalent returns false and sets ec when either path cannot be
// examined, for example when it does not exist; any such error counts as different folders.
bool sameFolder(const std::string& a, const std::string& b) {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

}  // namespace

// Index 0 is the program's own name, so {prog} gives false and {prog, x} gives true.
bool startedByMainModule(const QStringList& arguments) { return arguments.size() > 1; }

bool openInstallationAtStart(DialogService& dialogs, bool byMainModule) {
    const InstallationLookup found = findInstallation();
    // Only a remembered installation is applied here; for the other sources this function does not
    // call useInstallationFolder.
    if (found.source == InstallationSource::Remembered) useInstallationFolder(found.folder);
    // Started by the main module, nothing is asked: with no installation found, start-up says what
    // is missing as it always did.
    if (found.source != InstallationSource::NotFound || byMainModule) return true;

    FirstRunWindow window(dialogs, found);
    // Both a rejected window and one accepted without a folder end the program. The folder is put
    // to use before it is remembered, so a setting that cannot be saved still leaves this run
    // working.
    if (dialogs.execDialog(window) != QDialog::Accepted || window.installation().empty()) return false;
    useInstallationFolder(window.installation());
    remember(dialogs, window.installation());
    return true;
}

void wireInstallationSwitch(TfrmPrincipalSIOPS2016& window, DialogService& dialogs,
                            std::function<void(const std::string&)> startAgain) {
    window.setInstallationMenuVisible(true);
    // The lambda holds window and dialogs by reference; using &window as the context drops the
    // connection when the window is destroyed, but dialogs must outlive it.
    QObject::connect(&window, &TfrmPrincipalSIOPS2016::installationSwitchRequested, &window,
                     [&window, &dialogs, startAgain = std::move(startAgain)] {
                         // childBusy is what the generation window reports through setChildBusy
                         // (app/ui/wiring.cpp).
                         if (window.childBusy()) {
                             notice(dialogs, uitext::kWaitForTheRun);
                             return;
                         }
                         const std::string current = programDirectory();
                         const std::optional<std::string> folder = chooseInstallationFolder(dialogs, current);
                         if (!folder) return;
                         // Picking the folder already in use only gives a notice; no restart
                         // follows.
                         if (sameFolder(*folder, current)) {
                             notice(dialogs, QString::fromUtf8(uitext::kSameInstallation)
                                                 .arg(QString::fromStdString(*folder))
                                                 .toStdString());
                             return;
                         }
                         // A window that refuses to close stops the switch before anything is
                         // remembered.
                         if (!window.close()) return;
                         remember(dialogs, *folder);
                         startAgain(*folder);
                     });
}

bool startProgramOn(const std::string& folder) {
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments({QStringLiteral("--config-dir"), QString::fromStdString(folder)});
    // The modifier runs in the child before the program is executed, so the new process starts
    // with the signals stopsignals had blocked unblocked again.
    process.setChildProcessModifier([] { stopsignals::unblockInChild(); });
    // The started program is not tied to this QProcess, so process may be destroyed on return.
    return process.startDetached();
}

}  // namespace siops
