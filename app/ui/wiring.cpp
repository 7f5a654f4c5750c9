/*
 * Connects the main window to the bimonthly generation window and the relationship editor. The
 * factory handed to setBimonthlyWindow builds a new generation window on each call, passes it the
 * launching user and forwards runningChanged to setChildBusy, which the installation switch
 * checks. An account request from that window opens the editor over the active window. The menu
 * request opens the editor over the main window.
 */
#include "app/ui/wiring.h"

#include <QApplication>

#include "bimonthly/ui/generation_window.h"
#include "relationship/ui/relationship_editor.h"
#include "shell/ui/main_window.h"

namespace siops {

void wireMainWindow(TfrmPrincipalSIOPS2016& window, Tdm& dm, DialogService& dialogs, ActionGuard& guard) {
    // The factory and both lambdas hold window, dm, dialogs and guard by reference, so all of them
    // must outlive the main window.
    window.setBimonthlyWindow([&window, &dm, &dialogs, &guard]() -> QWidget* {
        auto* generation = new TfrmGerarBimestral(dm, dialogs, guard);
        generation->setLaunchingUser(window.user().toStdString());
        QObject::connect(generation, &TfrmGerarBimestral::runningChanged, &window,
                         &TfrmPrincipalSIOPS2016::setChildBusy);
        QObject::connect(
            generation, &TfrmGerarBimestral::relationshipAccountRequested, generation,
            [generation, &dm, &dialogs, &guard](bool revenue, bool following, const QString& code) {
                // Over the window the account was chosen in (the conferência): the window system
                // gives that window the focus back when the editor closes.
                QWidget* over = QApplication::activeWindow();
                openRelationshipEditorOn(dm, dialogs, guard, revenue,
                                         following ? YearTab::Following : YearTab::Current,
                                         code.toStdString(), over ? over : generation);
            });
        return generation;
    });
    QObject::connect(&window, &TfrmPrincipalSIOPS2016::relationshipEditorRequested, &window,
                     [&window, &dm, &dialogs, &guard](bool revenue) {
                         openRelationshipEditor(dm, dialogs, guard, revenue, &window);
                     });
}

// QStringList::value gives an empty QString when there is no index 2: {prog, a} gives "", {prog,
// a, u} gives u.
QString launchingUser(const QStringList& arguments) { return arguments.value(2); }

}  // namespace siops
