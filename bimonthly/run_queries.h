#pragma once
// The queries of a generation run and of its conferência: the datasets the passes fill with their
// SQL, each on the connection of its year, with the columns the passes take declared (a result
// that lacks one is refused with the dataset's field-not-found error). They belong to the run; the
// data module only lends the connections.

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
// (the engine is asked to cancel them, and no further one is started); leaving the scope does the
// same and closes the attachments.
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
    // The slot's loaded SQL and parameters as a query to send ahead, on an attachment made as its
    // connection's (opened first when it is closed; when that fails, why, in `unavailable`).
    static Query of(QuerySlot& slot);
    QueriesAhead(std::vector<Query> queries, unsigned width);
    ~QueriesAhead();
    QueriesAhead(const QueriesAhead&) = delete;
    QueriesAhead& operator=(const QueriesAhead&) = delete;

    // The slot's query: its rows put into the slot, as QuerySlot::open puts them, once they are
    // read. A failure is raised through the slot's connection (a broken attachment as its lost
    // connection): the query's own, or the one that ended the others before its rows were read.
    // While it waits, `waiting` is called every few hundredths of a second; what it raises ends the
    // others and passes on. The slot's queries are taken in their order; a slot with none left is
    // opened here.
    void take(QuerySlot& slot, const std::function<void()>& waiting);

    // How many queries may run at once: SIOPS_QUERIES_PARALLEL when it is a number from 1 up, else
    // the machine's cores; never more than the queries.
    static unsigned width(size_t queries);

private:
    struct Slot {
        Query query;
        bool taken = false;
        bool done = false;
        std::optional<fb::ResultSet> rows;
        std::exception_ptr failure;
    };
    struct Worker {
        std::thread thread;
        std::unique_ptr<fb::OperationCanceller> running;  // of the query it runs
    };
    void work(Worker& self);
    void endAll();  // under mutex_
    [[noreturn]] void raise(size_t i);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Slot> slots_;
    std::vector<Worker> workers_;
    size_t next_ = 0;
    std::optional<size_t> firstFailure_;
    bool ending_ = false;
    unsigned running_ = 0;  // workers not yet ended
};

}  // namespace siops
