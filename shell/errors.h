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

// What kind of failure the database engine reported, read from its status codes (never from its
// message texts). Network and Shutdown mean that the attachment is gone: it is dropped, and the next
// use attaches again.
enum class DbFailure {
    None,            // anything else (a statement refused, a structure error, ...)
    Network,         // the server cannot be reached, or the connection to it broke
    Shutdown,        // the database or the attachment was shut down
    LockConflict,    // a record locked by another transaction (no wait, or the lock wait timed out)
    UpdateConflict,  // the record was changed by a concurrent transaction
    Deadlock,
    FileNotOpened,  // the database file could not be opened (missing, no permission, not a database)
    InUse,          // the database or an object of it is held by another program
};

class AppError : public std::runtime_error {
public:
    AppError(ErrorKind kind, const std::string& text, DbFailure failure = DbFailure::None)
        : std::runtime_error(text), kind_(kind), failure_(failure) {}
    ErrorKind kind() const { return kind_; }
    std::string text() const { return what(); }
    DbFailure failure() const { return failure_; }
    // The attachment the error came from can no longer be used.
    bool connectionBroken() const {
        return failure_ == DbFailure::Network || failure_ == DbFailure::Shutdown;
    }
    // Another user holds the record.
    bool recordInUse() const {
        return failure_ == DbFailure::LockConflict || failure_ == DbFailure::UpdateConflict ||
               failure_ == DbFailure::Deadlock;
    }

private:
    ErrorKind kind_;
    DbFailure failure_;
};

inline AppError datasetError(const std::string& text, DbFailure failure = DbFailure::None) {
    return AppError(ErrorKind::Dataset, text, failure);
}
inline AppError conversionError(const std::string& text) { return AppError(ErrorKind::Conversion, text); }
inline AppError databaseError(const std::string& text, DbFailure failure = DbFailure::None) {
    return AppError(ErrorKind::Database, text, failure);
}
inline AppError otherError(const std::string& text) { return AppError(ErrorKind::Other, text); }

// The silent abort: ends the current operation without any message. Nothing reports it.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "silent abort"; }
};

}  // namespace siops
