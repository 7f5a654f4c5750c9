// Built on purpose against the shell's window library alone: a shell window that used a window of
// the bimonthly layer would look like this, and the build must refuse it (the test expects the
// linker's undefined reference).
#include <QApplication>

#include "bimonthly/ui/generation_window.h"
#include "shell/action_guard.h"
#include "shell/data_module.h"
#include "shell/ui/dialog_service.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    siops::QtDialogService dialogs;
    siops::Tdm dm(dialogs);
    siops::ActionGuard guard(dialogs);
    siops::TfrmGerarBimestral window(dm, dialogs, guard);
    return window.isVisible() ? 1 : 0;
}
