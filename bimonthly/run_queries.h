#pragma once
// The queries of a generation run and of its conferência: the datasets the passes fill with their
// SQL, each on the connection of its year, with the columns the passes take declared (a result
// that lacks one is refused with the dataset's field-not-found error). They belong to the run; the
// data module only lends the connections.

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "shell/data_module.h"

namespace siops {

struct RunQueries {
    explicit RunQueries(Tdm& dm);

    QuerySlot cdsRECEITAS_SEG, cdsDESPESA_SEG, cdsSUB_SEG;  // the following year's, on ConexaoSeg
    QuerySlot cdsRECEITAS_BIM, cdsDESPESA_BIM, cdsSUB_BIM;  // the bimester's, on Conexao
    QuerySlot qrAux_Atual;                                  // the pre-checks' counts, on Conexao
};

// The pass queries of a run sent to the database before their walks ask for them: at most `width`
// at once, each on an attachment of its own to its slot's database (the engine serves each
// attachment on a thread of its own), taken in the order given. Each runs, as a slot's query does,
// in a read-only read-committed transaction of its own. The first query that fails ends the others
// (the engine is asked to cancel them, and no further one is started); a stop raised while a query
// is waited for, and leaving the scope, do the same and close the attachments. Leaving the scope
// waits for the queries to end; on a server, one that does not end within kGiveUpAfter (a server that
// does not answer, an attachment still being opened to it) is left to end by itself on its own
// thread, with its own attachments, and holds up neither the caller nor a later run; a thread that
// only used the embedded engine is always waited for.
class QueriesAhead {
public:
    struct Query {
        QuerySlot* slot;
        std::string sql;
        std::vector<fb::NamedParam> params;
        // The attachment's parameters; or, when the slot's connection could not be opened, why
        // (raised when the query is taken, as the slot's own opening would have raised it).
        fb::ConnectParams database;
        std::exception_ptr unavailable;
    };
    // What runs the queries of one thread, one after the other, each on an attachment of its own
    // to the query's database (opened on first use, kept for the next query of that database).
    // cancel(), from another thread, ends the statement running, or the next one before it starts;
    // a query ended before it started gives no rows.
    class Runner {
    public:
        virtual ~Runner() = default;
        virtual std::optional<fb::ResultSet> run(const Query& query) = 0;
        virtual void cancel() noexcept = 0;
        virtual void close() noexcept = 0;  // the attachments, at the end of the thread
    };
    using RunnerFactory = std::function<std::unique_ptr<Runner>()>;
    // The runner of the client library.
    static std::unique_ptr<Runner> databaseRunner();

    // The slot's loaded SQL and parameters as a query to send ahead, on an attachment made as its
    // connection's (opened first when it is closed; when that fails, why, in `unavailable`).
    static Query of(QuerySlot& slot);
    QueriesAhead(std::vector<Query> queries, unsigned width, const RunnerFactory& runners = databaseRunner);
    ~QueriesAhead();
    QueriesAhead(const QueriesAhead&) = delete;
    QueriesAhead& operator=(const QueriesAhead&) = delete;

    // The slot's query: its rows put into the slot, as QuerySlot::open puts them, once they are
    // read. A failure is raised through the slot's connection (a broken attachment as its lost
    // connection): the query's own, or the one that ended the others before its rows were read.
    // While it waits, `waiting` is called every few hundredths of a second; what it raises ends the
    // others and passes on, and is raised again by a later take of a query that will then not run.
    // The slot's queries are taken in their order; a slot with none left is opened here.
    void take(QuerySlot& slot, const std::function<void()>& waiting);

    // How long leaving the scope waits for the queries still running on a server to end before it
    // leaves them.
    static constexpr std::chrono::milliseconds kGiveUpAfter{1500};
    // The threads of the process's queries left to end by themselves and still running: while there
    // are any, the process must end without the client library's handlers (std::_Exit), which would
    // wait for them.
    static unsigned threadsLeftRunning();

    // How many queries may run at once: SIOPS_QUERIES_PARALLEL when it is a number from 1 to 64,
    // else the machine's cores; never more than the queries.
    static unsigned width(size_t queries);

private:
    struct State;
    std::shared_ptr<State> state_;
    std::vector<std::thread> threads_;
};

}  // namespace siops
