#pragma once
// The translation of errors into the Portuguese messages the user sees. It knows the texts of the
// data-access layer's errors and of the database engine's structure errors and rewrites them into
// messages that tell an accountant what to do; anything else is shown with the prefix
// "O seguinte erro ocorreu.". The translation is pure: the caller shows the message (and, when asked,
// reconnects). It never raises, whatever text it is given.

#include <exception>
#include <string>

#include "shell/errors.h"

namespace siops {

enum class MessageIcon { Information, Warning, Error, Question };

struct UserMessage {
    bool show = true;  // false: nothing is shown (silent abort, internal fault outside a debugger, ...)
    std::string caption;
    std::string text;  // "\r" breaks lines
    MessageIcon icon = MessageIcon::Information;
    bool reconnect = false;  // after the message, close and open the current year's connection again
};

UserMessage translateError(ErrorKind kind, const std::string& text, bool underDebugger = false);
// The same, for an error whose failure class the database engine's status codes gave (errors.h):
// after the rows of the table that match, a failure of a known class is told in Portuguese, what
// happened and what to do, with the engine's text after it as detail. subject: the file, server or
// procedure the engine named.
UserMessage translateError(ErrorKind kind, const std::string& text, bool underDebugger, DbFailure failure,
                           const std::string& subject);

// AppError by its kind; SilentAbort shows nothing; any other exception (std::bad_alloc included) is
// an error of kind Other with its what().
UserMessage translateException(const std::exception& e, bool underDebugger = false);

}  // namespace siops
