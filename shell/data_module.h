#pragma once
// The data module: the program's one point of access to the accounting databases. It holds the
// connection to the current fiscal year's database (`Conexao`), the one to the following year's
// (`ConexaoSeg`, opened on first use), the entity record `qrCliente`, the query slot with which a
// caller runs its own SQL on a connection, and the reachability check `TESTA_BASE`.

#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/errors.h"
#include "shell/firebird.h"
#include "shell/mem_table.h"
#include "shell/user_interface.h"

namespace siops {

// Who may use the data module's connections: any thread; or, while the module is lent, the one
// thread it was lent to; or, while it is reserved for a thread that has not started yet, none.
class Borrower {
public:
    // Raises kDataModuleLent on any other thread while the module is lent or reserved; touches
    // nothing.
    void check() const {
        if (reserved_.load(std::memory_order_acquire)) refuse();
        const std::thread::id holder = holder_.load(std::memory_order_acquire);
        if (holder != std::thread::id() && holder != std::this_thread::get_id()) refuse();
    }
    bool take();     // to the calling thread; false when it is lent or reserved already
    bool reserve();  // to no thread until claim(); false when it is lent or reserved already
    void claim();    // the reserved module becomes the calling thread's
    void giveBack();
    [[noreturn]] static void refuse();

private:
    // take, reserve, claim and giveBack change the two together under the mutex, so that no two
    // callers both find the module free; check reads them without it.
    std::mutex change_;
    std::atomic<std::thread::id> holder_{};
    std::atomic<bool> reserved_{false};
};

// A connection that runs its before-connect steps every time it is opened.
class DbConnection {
public:
    using BeforeConnect = std::function<fb::ConnectParams()>;
    DbConnection(std::string name, BeforeConnect beforeConnect, const Borrower* borrower = nullptr)
        : name_(std::move(name)), beforeConnect_(std::move(beforeConnect)), borrower_(borrower) {}
    void checkAccess() const {
        if (borrower_) borrower_->check();
    }

    const std::string& name() const { return name_; }
    void open();   // nothing when it is open already
    void close();  // closes the attachment; nothing when it is closed
    bool connected() const { return connection_.isOpen(); }
    // The open connection (opening it first when it is closed).
    fb::Connection& connection();
    const std::string& location() const { return location_; }  // of the last attempt to open
    // What the open connection was opened with (opening it first when it is closed), for another
    // attachment to the same database.
    fb::ConnectParams connectParams();

    // Runs work on the open connection (opening it first). Every use of the connection goes through
    // here: when the engine's status says the attachment is gone (the server stopped or restarted,
    // the network fell: AppError::connectionBroken), the attachment has been dropped, so the next use
    // attaches again, and the failure reaches the caller as the connection's dataset error (the message that
    // asks to try again and reconnects). Other errors pass unchanged.
    template <typename F>
    auto use(F&& work) -> decltype(work(std::declval<fb::Connection&>())) {
        try {
            return work(connection());
        } catch (const AppError& e) {
            if (e.connectionBroken()) dropBroken(e);
            throw;
        }
    }
    // A failure of work done for this connection elsewhere (on another attachment to its database)
    // raised as use() raises it: a broken attachment closes this one too and becomes the
    // connection's dataset error; anything else passes unchanged.
    [[noreturn]] void raise(const std::exception_ptr& failure);

    // A read-only query on the connection, through use(); traced as QuerySlot::open traces.
    fb::ResultSet query(const std::string& sql, const std::vector<fb::NamedParam>& params = {});

private:
    [[noreturn]] void dropBroken(const AppError& e);  // closes, raises the dataset error
    AppError lostConnectionError(const AppError& e) const;

    std::string name_;
    std::string location_;
    fb::ConnectParams params_;  // of the open attachment
    BeforeConnect beforeConnect_;
    const Borrower* borrower_;
    fb::Connection connection_;
};

// A query slot: a query on one connection whose rows are delivered into an in-memory table. The
// caller loads its SQL text; slots with date parameters take DATAINI and DATAFIM. A slot with
// declared columns exposes exactly those: opening fails with the field-not-found dataset error when
// the result lacks one, and result columns that are not declared are not kept.
class QuerySlot {
public:
    QuerySlot(std::string name, DbConnection& connection, std::vector<FieldDef> declared = {});

    const std::string& name() const { return table_.name(); }
    void setSql(std::string sql) { sql_ = std::move(sql); }
    const std::string& sql() const { return sql_; }
    void setParam(const std::string& name, fb::Param value);
    const std::map<std::string, fb::Param>& params() const { return params_; }
    void setDates(const fb::Date& first, const fb::Date& last);  // DATAINI and DATAFIM

    // Runs the loaded SQL again (also when it is open). With the environment variable
    // SIOPS_SQL_TRACE naming a file, the statement is appended to it with its parameters written
    // as literals, under a line naming the database (for measuring the database's own time).
    void open();
    // The same with the rows of the loaded SQL read elsewhere (on another attachment to the
    // connection's database, with namedParams()).
    void openWith(fb::ResultSet result);
    std::vector<fb::NamedParam> namedParams() const;
    void close();  // keeps the SQL text and the parameters
    bool active() const { return active_; }
    MemTable& table() {
        connection_.checkAccess();
        return table_;
    }
    const MemTable& table() const {
        connection_.checkAccess();
        return table_;
    }
    DbConnection& connection() const { return connection_; }

private:
    void fill(fb::ResultSet result);

    DbConnection& connection_;
    std::vector<FieldDef> declared_;
    std::string sql_;
    std::map<std::string, fb::Param> params_;
    MemTable table_;
    bool active_ = false;
};

class Tdm {
public:
    // The data module handed to one thread (a run on a worker thread) for as long as the lease
    // lives: its connections and query slots serve that thread alone, and any other thread's use is
    // refused with kDataModuleLent before it touches anything. Raises kDataModuleLent when the module
    // is lent already.
    class Lease {
    public:
        // Lent to the calling thread.
        explicit Lease(Tdm& dm);
        // For a thread that is about to start: from now on no thread may use the module, until that
        // thread calls claim(). Made on the thread that starts the other, so that nothing of its own
        // is still using the module when the other begins.
        struct ForAnotherThread {};
        Lease(Tdm& dm, ForAnotherThread);
        void claim() { dm_.borrower_.claim(); }
        ~Lease() { dm_.borrower_.giveBack(); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

    private:
        Tdm& dm_;
    };

    explicit Tdm(UserInterface& ui);
    ~Tdm();  // disconnects Conexao, then ConexaoSeg
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    // Creation proper: opens qrCliente, which connects Conexao. An error here reaches the caller.
    void initialize();

    // After a lost connection (the message that asks to try again): Conexao is closed and opened
    // again, running its before-connect steps; ConexaoSeg is closed, to attach again on its next
    // use. Nothing once the program has been asked to end (the current year's database was not
    // found): the program ends after the messages already shown.
    void reconnect();
    bool terminationRequested() const { return terminationRequested_; }

    // The accounting entities for the entity search (EMPRESA, NOME, CODAUDESP by name).
    MemTable entitySearch();
    // The name of the entity with that number; none when there is no such entity.
    std::optional<std::string> entityName(std::int64_t empresa);

    // True when a connection to the database file under the location code can be opened. Every
    // error of the attempt gives false; an error of the location lookup is raised.
    bool TESTA_BASE(const std::string& fileName, const std::string& code);
    // After TESTA_BASE gave false: whether the database is really not there (the file, or a folder
    // of its path, does not exist), as opposed to there but not opened (in use, login refused,
    // server down, read only, damaged, ...).
    bool databaseMissing() const;

    // The entity record's columns (re-read on every call of openCliente()).
    void openCliente() { qrCliente.open(); }
    std::string clienteText(const std::string& column) const;
    // The fiscal year the windows work on: CADCLI.mexer as the entity record holds it (text, as read;
    // a caller that needs a number converts it and gets the conversion error for a bad one).
    std::string fiscalYear() const { return clienteText("mexer"); }
    // The entity's name: CADCLI.clnt1.
    std::string entityRecordName() const { return clienteText("clnt1"); }

    // Whether the database opened is of the year NUVA.INI names (Ano; the following year's, Ano + 1),
    // as its entity record says (CADCLI.mexer): a copy of another year's database in its place would
    // otherwise take that year's changes. The message naming the file and both years; nothing when
    // it is the year's. Reads the entity record again (the following year's attaches ConexaoSeg).
    std::optional<std::string> databaseOfAnotherYear(bool following);

    UserInterface& ui() { return ui_; }

private:
    Borrower borrower_;  // before the connections, which keep its address

public:
    DbConnection Conexao;
    DbConnection ConexaoSeg;
    QuerySlot qrCliente;

private:
    fb::ConnectParams conexaoBeforeConnect();
    fb::ConnectParams conexaoSegBeforeConnect();
    UserInterface& ui_;
    bool terminationRequested_ = false;
    std::exception_ptr testaBaseFailure_;  // why the last TESTA_BASE gave false
    bool testaBaseLocal_ = true;           // whether it probed a local database
};

// The texts of the data module.
inline constexpr const char* kDatabaseNotFound =
    "Base de Dados do sistema não encontrada !!! O Sistema será finalizado.";
inline constexpr const char* kDatabaseErrorCaption = "Erro na Base de Dados";
// A use of the data module from elsewhere while a generation holds it.
inline constexpr const char* kDataModuleLent =
    "A base de dados está em uso pela geração dos arquivos. Aguarde o fim da geração.";

// The accounting database of a fiscal year: "NUVA" + year + ".FDB".
inline std::string databaseFileName(const std::string& year) { return "NUVA" + year + ".FDB"; }
inline std::string databaseFileName(long long year) { return databaseFileName(std::to_string(year)); }

// The entity look-ups: the search's list, and one entity's name.
inline constexpr const char* kEntityNameSql = "SELECT NOME FROM TABEMPRESA WHERE EMPRESA = :EMPRESA";
inline constexpr const char* kEntitySearchSql =
    "select EMPRESA, NOME, CODAUDESP \r\nfrom TABEMPRESA \r\norder by NOME";

}  // namespace siops
