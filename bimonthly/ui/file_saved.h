#pragma once
// After a window of the bimonthly generation wrote a file the user chose (a conferência, a
// comparison of the history): where it went, with the button that opens its folder.

#include <QFileInfo>
#include <QString>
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

}  // namespace siops
