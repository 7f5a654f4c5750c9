#pragma once
// Saving from a window of the bimonthly generation (a conferência, a comparison of the history):
// the save picker, the file written there, then where it went, with the button that opens its
// folder.

#include <QFileInfo>
#include <QString>
#include <functional>
#include <string>

#include "bimonthly/ui/messages.h"
#include "shell/ui/dialog_service.h"
#include "shell/ui/messages.h"

namespace siops {

// saved: the message's first words ("Conferência salva em:\r"), the path after them.
inline void confirmSaved(DialogService& dialogs, const char* saved, const std::string& path) {
    const std::string text = saved + path;
    if (dialogs.showMessageWithButton({true, uitext::kAttention, text, MessageIcon::Information, false},
                                      uitext::kOpenFolder))
        dialogs.openWithDesktop(QFileInfo(QString::fromStdString(path)).absolutePath().toStdString());
}

// What the save picker shows: its title, its filter and the name it suggests.
struct SaveChoice {
    const char* title;
    const char* filter;
    const char* suggestedName;
};

// The picker, then write(path) and the notice; nothing when the picker is cancelled. A failure of
// write reaches the caller (its guard shows it), and no notice is given.
inline void saveChosenFile(DialogService& dialogs, const SaveChoice& choice, const char* saved,
                           const std::function<void(const std::string& path)>& write) {
    const auto path = dialogs.chooseSaveFile(choice.title, choice.filter, choice.suggestedName);
    if (!path) return;
    write(*path);
    confirmSaved(dialogs, saved, *path);
}

}  // namespace siops
