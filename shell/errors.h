#pragma once
// Failures of the program. They are raised where they arise and caught in one place: the guard of
// the desktop program or the top of a command-line command, which hands them to the translation.

#include <stdexcept>
#include <string>

namespace siops {

enum class ErrorKind {
    Dataset,          // in-memory tables, fields, providers (English text, e.g. "qrX: Field 'A' not found")
    Conversion,       // a text that is not a number or a date
    AccessViolation,  // an internal fault; shown only under a debugger
    Database,         // the database engine: its message lines separated by line feeds
    Other,            // anything else (files, paths, ...)
};

class AppError : public std::runtime_error {
public:
    AppError(ErrorKind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    ErrorKind kind() const { return kind_; }
    std::string text() const { return what(); }

private:
    ErrorKind kind_;
};

inline AppError datasetError(const std::string& text) { return AppError(ErrorKind::Dataset, text); }
inline AppError conversionError(const std::string& text) { return AppError(ErrorKind::Conversion, text); }
inline AppError databaseError(const std::string& text) { return AppError(ErrorKind::Database, text); }
inline AppError otherError(const std::string& text) { return AppError(ErrorKind::Other, text); }

// The silent abort: ends the current operation without any message. Nothing reports it.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "silent abort"; }
};

}  // namespace siops
