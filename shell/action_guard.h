#pragma once
// The one guard every user action of the desktop program runs through (a click, a key, a window
// being shown). An exception the action raises ends the action and goes to the core's translation;
// the guard shows the message through the user interface (the dialog service). A silent abort shows
// nothing. A message that asks to reconnect (a lost connection) is followed by the reconnect action,
// guarded itself. Exceptions never cross Qt's event loop.
//   connect(button, &QPushButton::clicked, this, [this] { guard_.run([&] { doTheWork(); }); });
//   guard_.show(errorFromAWorker);       // an exception_ptr carried back to the UI thread
// The program's guard reconnects through the data module (Tdm::reconnect); tests hand in their own
// reconnect action and a recording or scripted user interface. It needs no window: the command
// line and the core's tests can use it too.

#include <exception>
#include <functional>

#include "shell/user_interface.h"

namespace siops {

class ActionGuard {
public:
    explicit ActionGuard(UserInterface& ui, std::function<void()> reconnect = {});
    void setReconnect(std::function<void()> reconnect) { reconnect_ = std::move(reconnect); }

    // Runs the action; true when it ended without an exception.
    bool run(const std::function<void()>& action);
    // Shows an error caught elsewhere; nothing for a null pointer.
    void show(const std::exception_ptr& error);

    UserInterface& ui() { return ui_; }

private:
    void handle(const std::exception_ptr& error, bool mayReconnect);
    UserInterface& ui_;
    std::function<void()> reconnect_;
};

}  // namespace siops
