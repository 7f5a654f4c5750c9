#pragma once
// A thin RAII layer over the Firebird client's object interface: attachments, read-committed
// transactions that wait on locks, prepared statements with named parameters, and results read
// into in-memory rows. Text crosses this boundary once: Windows-1252 in the database connection,
// UTF-8 everywhere else; file names, user names and passwords go to the engine as UTF-8, and the
// engine is told so. Every failing call raises a Database AppError whose text is the engine's
// message with its lines separated by single line feeds and whose failure() is read from the
// engine's status codes. A call that finds its attachment broken (network, shutdown) drops it:
// isOpen() is then false, and the next open attaches again.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "shell/errors.h"
#include "shell/mem_table.h"

namespace Firebird {
class IAttachment;
class ITransaction;
class IMaster;
}  // namespace Firebird

namespace siops::fb {

struct Date {
    int year = 0, month = 0, day = 0;
    bool operator==(const Date&) const = default;
};

// A parameter value: NULL, integer, float, text (UTF-8) or date.
using Param = std::variant<std::monostate, std::int64_t, double, std::string, Date>;

struct ConnectParams {
    std::string location;  // a plain path (embedded engine) or server + ":" + path
    std::string user;
    std::string password;
    std::string role;
    std::string clientLibrary;  // empty: the linked client library
    int dialect = 3;
    // How long a transaction that writes waits for a record locked by another one, in seconds;
    // negative: as long as it takes.
    int lockTimeoutSeconds = -1;
};

struct Column {
    std::string name;  // the column's alias as the engine reports it
    FieldType type = FieldType::Text;
    int width = 0;
};

struct ResultSet {
    std::vector<Column> columns;
    std::vector<Row> rows;
    int column(std::string_view name) const;  // -1 when absent (name without case)
};

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void open(const ConnectParams& params);
    void close() noexcept;
    bool isOpen() const { return attachment_ != nullptr; }
    int lockTimeoutSeconds() const { return lockTimeout_; }
    Firebird::IAttachment* handle() const { return attachment_; }
    Firebird::IMaster* master() const { return master_; }

    // Creates a new database (page size 8192, SQL dialect 3, default character set WIN1252) and
    // leaves this connection attached to it.
    void create(const ConnectParams& params);

private:
    Firebird::IMaster* master_ = nullptr;
    Firebird::IAttachment* attachment_ = nullptr;
    int lockTimeout_ = -1;
};

// Asks, from another thread, for the statement a connection is running to end (the engine's
// fb_cancel_operation): that statement then fails with the engine's cancelled error. It holds the
// attachment of its own, so that the connection may be closed on its thread meanwhile; nothing
// happens when no statement runs or the connection is closed.
class OperationCanceller {
public:
    explicit OperationCanceller(const Connection& connection);
    ~OperationCanceller();
    OperationCanceller(const OperationCanceller&) = delete;
    OperationCanceller& operator=(const OperationCanceller&) = delete;
    void cancel() noexcept;

private:
    Firebird::IMaster* master_;
    Firebird::IAttachment* attachment_;
};

// One transaction on one connection: read committed, record versions, waits on locks (a transaction
// that writes for the connection's lock timeout at most; with noWait, not at all). It rolls back in
// its destructor unless it was committed.
class Transaction {
public:
    explicit Transaction(Connection& connection, bool readOnly = false, bool noWait = false);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool active() const { return transaction_ != nullptr; }
    Connection& connection() const { return connection_; }
    Firebird::ITransaction* handle() const { return transaction_; }

private:
    Connection& connection_;
    Firebird::ITransaction* transaction_ = nullptr;
};

// Parameters are written :NAME in the SQL text (outside quotes) or as ?; named ones are bound by
// name (without case), positional ones in order.
struct NamedParam {
    std::string name;
    Param value;
};

// Runs a query and reads every row. Integers and integral numerics read as Integer, scaled
// numerics and floats as Float (double), dates as text dd/mm/yyyy, everything else as Text.
ResultSet query(Transaction& tr, const std::string& sql, const std::vector<NamedParam>& params = {});
// Runs a statement that returns no rows (DDL, insert, update); returns the number of rows it
// inserted, updated or deleted.
std::uint64_t execute(Transaction& tr, const std::string& sql, const std::vector<NamedParam>& params = {});

// Runs a statement text as it stands, without parameters (DDL, procedure bodies with their own
// :variables).
void executeDdl(Transaction& tr, const std::string& sql);

// A prepared statement for repeated execution with positional parameters (bulk inserts).
class PreparedStatement {
public:
    PreparedStatement(Transaction& tr, const std::string& sql);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;
    std::uint64_t execute(const std::vector<Param>& params);  // the rows affected

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One error code of an engine status vector, with its text arguments and the system's error number
// the engine reported with it (0: none).
struct StatusCode {
    long code = 0;
    std::vector<std::string> arguments;
    int osError = 0;
};

struct Classified {
    DbFailure failure = DbFailure::None;
    std::string subject;  // the file, server or procedure the engine named (may be empty)
};

// The failure class of an engine status vector, from its codes in order and the system's error
// numbers among them (never from its message texts): the first code recognised decides.
Classified classifyStatus(const std::vector<StatusCode>& status);
DbFailure classifyStatus(const std::vector<long>& codes);

// Wall time this process has spent in calls of the database client (attach, transactions,
// statements, fetching), for measuring what the program adds to the database's own work.
double secondsInDatabase();
// The calls of the calling thread are left out of that time from now on: a thread that runs queries
// for another, which counts the time it waits for them instead (DatabaseWait).
void leaveOutOfDatabaseTime();
// The wall time of a scope counted as time in the database.
class DatabaseWait {
public:
    DatabaseWait();
    ~DatabaseWait();
    DatabaseWait(const DatabaseWait&) = delete;
    DatabaseWait& operator=(const DatabaseWait&) = delete;

private:
    long long start_;
};

// Turns ":NAME" placeholders outside string literals and quoted identifiers into "?"; returns the
// rewritten text and the names in order ("" for a "?" already in the text).
std::pair<std::string, std::vector<std::string>> rewriteNamedParameters(const std::string& sql);

}  // namespace siops::fb
