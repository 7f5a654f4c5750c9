#pragma once
// Which installation the desktop program opens, and the switch to another one.
//
// The program looks for the installation (shell/installation.h): --config-dir (NUVA_CONFIG_DIR), its
// own folder, then the installation chosen last time. Started from the desktop (no argument), when
// it finds none, it shows the first-run window; the folder chosen there is this process's
// installation and is remembered for the next start. Started by the accounting system's main module
// (with its arguments) it shows no window of this file: with none found, start-up says what is
// missing. The main window's "Trocar Instalação…" picks
// another folder the same way and starts the program again on it: the embedded database engine
// keeps what it set up for one installation for the rest of the process.

#include <QStringList>
#include <functional>
#include <string>

namespace siops {

class ActionGuard;
class DialogService;
class TfrmPrincipalSIOPS2016;

// Started as the main module starts it: arguments are left after the program's and Qt's options.
bool startedByMainModule(const QStringList& arguments);

// Settles the installation of this process before the data module is made. false: the user chose
// "Sair" in the first-run window (the program ends).
bool openInstallationAtStart(DialogService& dialogs, bool byMainModule);

// Shows "Instalação" > "Trocar Instalação…" on the main window. The item asks for a folder holding
// NUVA.INI (not while a run is in progress), closes the main window as closing it always does (a
// window that refuses keeps the program as it is), remembers the folder and hands it to startAgain,
// which the program calls once its event loop has ended.
void wireInstallationSwitch(TfrmPrincipalSIOPS2016& window, DialogService& dialogs,
                            std::function<void(const std::string& folder)> startAgain);

// Starts this program again, detached, on the installation in folder (--config-dir folder). false
// when it could not be started.
bool startProgramOn(const std::string& folder);

}  // namespace siops
