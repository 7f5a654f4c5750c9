#pragma once
// Failures of the program. They are raised where they arise and caught in one place: the guard of
// the desktop program or the top of a command-line command, which hands them to the translation.

#include <stdexcept>
#include <string>
#include <utility>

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
    None,               // anything else (a statement refused, a structure error, ...)
    Network,            // the connection to the server broke
    ServerUnreachable,  // no connection to the server could be made (server down, port closed)
    HostNotFound,       // the server's name is not known to the network
    Shutdown,           // the database or the attachment was shut down
    LockConflict,       // a record locked by another transaction (no wait, or the lock wait timed out)
    UpdateConflict,     // the record was changed by a concurrent transaction
    Deadlock,
    FileNotOpened,     // the database file could not be opened, for a reason not told apart below
    NotFound,          // the database file, or a folder of its path, does not exist
    NoPermission,      // this user may not open the file
    ReadOnly,          // the file or its disk cannot be written
    Damaged,           // the file is empty, incomplete or not a database
    PathLoop,          // the path goes round through symbolic links
    PathTooLong,       // the path, or a name in it, is longer than the system takes
    WindowsPath,       // a local path written the Windows way ("C:\...")
    InUse,             // the database or an object of it is held by another program
    Login,             // the server refused the user name and password
    ProcedureMissing,  // a stored procedure the statement calls is not in the database
    OutOfRange,        // a number too large for its column or parameter
    EngineFiles,       // the engine cannot find its own files (the FIREBIRD root is wrong or incomplete)
};

class AppError : public std::runtime_error {
public:
    AppError(ErrorKind kind, const std::string& text, DbFailure failure = DbFailure::None,
             std::string subject = {})
        : std::runtime_error(text), kind_(kind), failure_(failure), subject_(std::move(subject)) {}
    ErrorKind kind() const { return kind_; }
    std::string text() const { return what(); }
    DbFailure failure() const { return failure_; }
    // What the failure is about, as the engine named it: a file, a server, a procedure (may be
    // empty).
    const std::string& subject() const { return subject_; }
    // The attachment the error came from can no longer be used (or was never made).
    bool connectionBroken() const {
        return failure_ == DbFailure::Network || failure_ == DbFailure::ServerUnreachable ||
               failure_ == DbFailure::HostNotFound || failure_ == DbFailure::Shutdown;
    }
    // Another user holds the record.
    bool recordInUse() const {
        return failure_ == DbFailure::LockConflict || failure_ == DbFailure::UpdateConflict ||
               failure_ == DbFailure::Deadlock;
    }

private:
    ErrorKind kind_;
    DbFailure failure_;
    std::string subject_;
};

inline AppError datasetError(const std::string& text, DbFailure failure = DbFailure::None,
                             const std::string& subject = {}) {
    return AppError(ErrorKind::Dataset, text, failure, subject);
}
inline AppError conversionError(const std::string& text) { return AppError(ErrorKind::Conversion, text); }
inline AppError databaseError(const std::string& text, DbFailure failure = DbFailure::None,
                              const std::string& subject = {}) {
    return AppError(ErrorKind::Database, text, failure, subject);
}
inline AppError otherError(const std::string& text) { return AppError(ErrorKind::Other, text); }

// The silent abort: ends the current operation without any message. Nothing reports it.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "silent abort"; }
};

}  // namespace siops
