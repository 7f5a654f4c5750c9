#pragma once
// Where the program's windows meet: what the main window's button bar and menu open. The main
// window knows no subsystem window; the program and the window tests wire it here, the same way.

#include <QStringList>

namespace siops {

class ActionGuard;
class DialogService;
class Tdm;
class TfrmPrincipalSIOPS2016;

// spGeraBim opens the bimonthly generation window (a run in progress keeps it open and disables the
// rest); the menu items of "Relacionamento das Tabelas" open the relationship editor.
void wireMainWindow(TfrmPrincipalSIOPS2016& window, Tdm& dm, DialogService& dialogs, ActionGuard& guard);

// The name of the user logged into the launching main module: the second argument of the command
// line (after the program's name), once the program's and Qt's own options are taken out; empty
// when there is none.
QString launchingUser(const QStringList& arguments);

}  // namespace siops
