#pragma once
// The system's error numbers in the user's words. The C library's own texts (strerror,
// std::error_code::message, a filesystem_error's what()) are English; every reason the program
// shows for a failed system call comes from here instead.

#include <exception>
#include <string>
#include <system_error>

namespace siops {

// What an errno value means, in Portuguese, for the ones a program that reads and writes files,
// folders and connections can meet; "erro do sistema N" for any other.
std::string systemErrorText(int error);

// The same for an error code of the system's or the generic category; "erro N" for any other
// category (no library of the program uses one).
std::string systemErrorText(const std::error_code& code);

// Why an exception was raised, in the user's words: the system's reason (and the path, for a file
// or folder) for the standard library's system and filesystem errors, whose own texts are English;
// the text of any other (the program's own are Portuguese).
std::string exceptionReason(const std::exception& e);

}  // namespace siops
