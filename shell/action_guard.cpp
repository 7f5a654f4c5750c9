/*
 * Runs actions so that no exception escapes. Both run and show pass errors to handle, which
 * translates them, shows the message when asked, and runs the reconnect action once at most.
 */
#include "shell/action_guard.h"

#include "shell/error_translation.h"
#include "shell/errors.h"
#include "shell/messages.h"

namespace siops {

ActionGuard::ActionGuard(UserInterface& ui, std::function<void()> reconnect)
    : ui_(ui), reconnect_(std::move(reconnect)) {}

bool ActionGuard::run(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (...) {
        handle(std::current_exception(), true);
        return false;
    }
}

void ActionGuard::show(const std::exception_ptr& error) {
    if (error) handle(error, true);
}

void ActionGuard::handle(const std::exception_ptr& error, bool mayReconnect) {
    UserMessage message;
    try {
        // Rethrowing recovers the exception's type: standard exceptions are translated, anything
        // else becomes the unknown-error message.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = translateException(e);
    } catch (...) {
        message = translateError(ErrorKind::Other, msg::kUnknownError);
    }
    if (message.show) ui_.showMessage(message);
    if (!message.reconnect || !mayReconnect || !reconnect_) return;
    // The reconnect is guarded too; a failure of it is shown, and never reconnects again.
    try {
        reconnect_();
    } catch (...) {
        handle(std::current_exception(), false);
    }
}

}  // namespace siops
