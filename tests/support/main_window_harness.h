#pragma once
// The main window as the Qt Tests and the screenshots drive it: over the data module of the
// installation NUVA_CONFIG_DIR names, with scripted dialogs, wired as the program wires it.

#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QTest>

#include "app/ui/wiring.h"
#include "bimonthly/ui/generation_window.h"
#include "shell/action_guard.h"
#include "shell/data_module.h"
#include "shell/ui/main_window.h"
#include "support/scripted_dialog_service.h"

namespace siops::test {

struct MainWindowHarness {
    explicit MainWindowHarness(const QString& user = QStringLiteral("maria"))
        : window(dm, dialogs, guard, user) {
        guard.run([this] { dm.initialize(); });
        wireMainWindow(window, dm, dialogs, guard);
    }
    // The generation window open in the main window, or nullptr.
    TfrmGerarBimestral* generation() const {
        return qobject_cast<TfrmGerarBimestral*>(window.bimonthlyWindow());
    }
    // Shows the window; false when it never got on screen.
    [[nodiscard]] bool show() {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    // Runs what the last action posted, the deletion of closed windows included.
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

}  // namespace siops::test
