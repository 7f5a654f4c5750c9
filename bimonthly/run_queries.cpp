#include "bimonthly/run_queries.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "bimonthly/messages.h"
#include "shell/environment_settings.h"
#include "shell/firebird_environment.h"

namespace siops {
namespace {

std::vector<FieldDef> fields(std::initializer_list<FieldDef> list) { return list; }

constexpr FieldType I = FieldType::Integer;
constexpr FieldType F = FieldType::Float;
constexpr FieldType T = FieldType::Text;

}  // namespace

RunQueries::RunQueries(Tdm& dm)
    : cdsRECEITAS_SEG("cdsRECEITAS_SEG", dm.ConexaoSeg,
                      fields({{"EMPRESA", I}, {"CODRE", T, 15}, {"ORCADA_INICIAL_ATUAL", F}})),
      cdsDESPESA_SEG("cdsDESPESA_SEG", dm.ConexaoSeg,
                     fields({{"EMPRESA", I}, {"CATEC", T, 14}, {"DOTACAO", F}})),
      cdsSUB_SEG("cdsSUB_SEG", dm.ConexaoSeg, fields({{"EMPRESA", I}, {"SUBFUNCAO", T, 3}, {"DOTACAO", F}})),
      cdsRECEITAS_BIM("cdsRECEITAS_BIM", dm.Conexao,
                      fields({{"EMPRESA", I, 0, true},
                              {"CODRE", T, 25},
                              {"ORCADA_INICIAL", F},
                              {"ORCADA_ATUAL", F},
                              {"REALIZADO", F},
                              {"DEDUCOES", F},
                              {"FUNDEB", F}})),
      cdsDESPESA_BIM("cdsDESPESA_BIM", dm.Conexao,
                     fields({{"EMPRESA", I},
                             {"CATEC", T, 14},
                             {"PREV_INICIAL", F},
                             {"PREV_ATUAL", F},
                             {"EMPENHADO", F},
                             {"LIQUIDADO", F},
                             {"PAGO", F}})),
      cdsSUB_BIM("cdsSUB_BIM", dm.Conexao,
                 fields({{"EMPRESA", I},
                         {"SUBFUNCAO", T, 3},
                         {"PREV_ATUAL", F},
                         {"EMPENHADO", F},
                         {"LIQUIDADO", F},
                         {"PAGO", F}})),
      qrAux_Atual("qrAux_Atual", dm.Conexao) {}

QueriesAhead::Query QueriesAhead::of(QuerySlot& slot) {
    Query query{.slot = &slot,
                .sql = slot.sql(),
                .params = slot.namedParams(),
                .database = {},
                .unavailable = nullptr};
    try {
        query.database = slot.connection().connectParams();
    } catch (...) {
        query.unavailable = std::current_exception();
    }
    return query;
}

namespace {

// The client library's runner: one attachment per database, a canceller for the statement running.
class DatabaseRunner : public QueriesAhead::Runner {
public:
    std::optional<fb::ResultSet> run(const QueriesAhead::Query& query) override {
        fb::Connection& attachment = attachments_[query.database.location];
        if (!attachment.isOpen()) attachment.open(query.database);
        {
            const std::lock_guard lock(mutex_);
            if (cancelled_) return std::nullopt;
            running_ = std::make_unique<fb::OperationCanceller>(attachment);
        }
        struct Done {
            DatabaseRunner& runner;
            ~Done() {
                const std::lock_guard lock(runner.mutex_);
                runner.running_.reset();
            }
        } done{*this};
        fb::Transaction tr(attachment, true);
        fb::ResultSet rows = fb::query(tr, query.sql, query.params);
        tr.commit();
        return rows;
    }
    void cancel() noexcept override {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
        if (running_) running_->cancel();
    }
    void close() noexcept override { attachments_.clear(); }

private:
    std::mutex mutex_;
    bool cancelled_ = false;
    std::unique_ptr<fb::OperationCanceller> running_;    // of the statement running
    std::map<std::string, fb::Connection> attachments_;  // by location; the running thread's alone
};

}  // namespace

std::unique_ptr<QueriesAhead::Runner> QueriesAhead::databaseRunner() {
    return std::make_unique<DatabaseRunner>();
}

// What the caller and the threads share: kept alive by a thread that is left to end by itself.
struct QueriesAhead::State {
    struct Slot {
        Query query;
        bool taken = false;    // by the caller
        bool started = false;  // by a thread: it will end with rows, a failure, or none when cancelled
        bool done = false;
        std::optional<fb::ResultSet> rows;
        std::exception_ptr failure;
    };
    struct Worker {
        std::unique_ptr<Runner> runner;
        bool ended = false;
        // It has run a query on a server: it may then wait on one that does not answer, and is left
        // to end by itself. One that only used the embedded engine, which ends a statement it is
        // asked to cancel, is waited for: a thread left inside it could outlive the process's end.
        bool onServer = false;
        bool left = false;  // left to end by itself
    };

    void work(Worker& self);
    // No further query starts, and the ones running are asked to end. Under mutex.
    void endAll() {
        ending = true;
        for (Worker& worker : workers) worker.runner->cancel();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Slot> slots;
    std::vector<Worker> workers;
    size_t next = 0;
    std::optional<size_t> firstFailure;  // the query whose failure ended the others
    std::exception_ptr stop;             // what the caller raised while it waited
    bool ending = false;
    unsigned running = 0;  // threads not yet ended
};

namespace {
std::atomic<unsigned> threadsLeft{0};  // of every QueriesAhead of the process
}  // namespace

unsigned QueriesAhead::threadsLeftRunning() { return threadsLeft.load(); }

void QueriesAhead::State::work(Worker& self) {
    fb::leaveOutOfDatabaseTime();  // the run counts its wait for the rows
    std::unique_lock lock(mutex);
    while (!ending && next < slots.size()) {
        const size_t i = next++;
        Slot& slot = slots[i];
        if (slot.query.unavailable) continue;  // raised when it is taken
        slot.started = true;
        self.onServer = self.onServer || !fb::isLocalLocation(slot.query.database.location);
        const Query query = slot.query;
        lock.unlock();
        std::optional<fb::ResultSet> rows;
        std::exception_ptr failure;
        try {
            rows = self.runner->run(query);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        slot.done = true;
        slot.rows = std::move(rows);
        slot.failure = failure;
        if (failure && !ending) {
            firstFailure = i;
            endAll();
        }
        changed.notify_all();
    }
    lock.unlock();
    self.runner->close();
    lock.lock();
    self.ended = true;
    if (self.left) --threadsLeft;
    --running;
    changed.notify_all();
}

QueriesAhead::QueriesAhead(std::vector<Query> queries, unsigned width, const RunnerFactory& runners)
    : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.slots.reserve(queries.size());
    for (Query& query : queries)
        s.slots.push_back(State::Slot{.query = std::move(query),
                                      .taken = false,
                                      .started = false,
                                      .done = false,
                                      .rows = std::nullopt,
                                      .failure = nullptr});
    const size_t count = std::min<size_t>(width, s.slots.size());
    for (size_t w = 0; w < count; ++w)
        s.workers.push_back(
            State::Worker{.runner = runners(), .ended = false, .onServer = false, .left = false});
    std::unique_lock lock(s.mutex);
    for (State::Worker& worker : s.workers) {
        try {
            threads_.emplace_back([state = state_, &worker] { state->work(worker); });
        } catch (...) {
            // The threads started end before the failure passes on; the others never start.
            s.endAll();
            lock.unlock();
            for (std::thread& started : threads_) started.join();
            throw;
        }
        ++s.running;
    }
}

QueriesAhead::~QueriesAhead() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.endAll();
    // A cancel that reaches an attachment just before its statement starts finds nothing to end:
    // asked again while the threads end. One that waits on a server that does not answer is left.
    const auto deadline = std::chrono::steady_clock::now() + kGiveUpAfter;
    const auto waitedFor = [&s, &deadline] {
        if (s.running == 0) return false;
        if (std::chrono::steady_clock::now() < deadline) return true;
        return std::any_of(s.workers.begin(), s.workers.end(),
                           [](const State::Worker& w) { return !w.ended && !w.onServer; });
    };
    while (waitedFor())
        if (s.changed.wait_for(lock, std::chrono::milliseconds(20)) == std::cv_status::timeout) s.endAll();
    std::vector<bool> ended;
    for (State::Worker& worker : s.workers) {
        ended.push_back(worker.ended);
        if (!worker.ended) {
            worker.left = true;
            ++threadsLeft;
        }
    }
    lock.unlock();
    for (size_t w = 0; w < threads_.size(); ++w) {
        if (ended[w])
            threads_[w].join();
        else
            threads_[w].detach();  // it holds the state, its runner and its attachments until it ends
    }
}

void QueriesAhead::take(QuerySlot& target, const std::function<void()>& waiting) {
    State& s = *state_;
    const auto found = std::find_if(s.slots.begin(), s.slots.end(), [&](const State::Slot& slot) {
        return slot.query.slot == &target && !slot.taken;
    });
    if (found == s.slots.end()) return target.open();
    State::Slot& slot = *found;
    slot.taken = true;
    if (slot.query.unavailable) target.connection().raise(slot.query.unavailable);
    std::unique_lock lock(s.mutex);
    // Waited for until it has ended, or until it is certain that its rows will not be used: a failure
    // or a stop has ended the queries, or it will not run.
    const auto settled = [&] { return slot.done || s.firstFailure || s.stop || (s.ending && !slot.started); };
    {
        fb::DatabaseWait counted;
        while (!settled()) {
            if (s.changed.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::no_timeout)
                continue;
            lock.unlock();
            try {
                if (waiting) waiting();
            } catch (...) {
                lock.lock();
                if (!s.stop) s.stop = std::current_exception();
                s.endAll();
                throw;
            }
            lock.lock();
        }
    }
    if (slot.done && !slot.failure && slot.rows) {
        fb::ResultSet rows = std::move(*slot.rows);
        slot.rows.reset();
        lock.unlock();
        return target.openWith(std::move(rows));
    }
    // The failure that ended the queries: this one's own, or the one that ended it; else the stop
    // that ended them.
    std::exception_ptr failure = slot.failure;
    QuerySlot* through = &target;
    if (!failure && s.firstFailure) {
        failure = s.slots[*s.firstFailure].failure;
        through = s.slots[*s.firstFailure].query.slot;
    }
    const std::exception_ptr stop = s.stop;
    lock.unlock();
    if (failure) through->connection().raise(failure);
    if (stop) std::rethrow_exception(stop);
    throw otherError(msg::kQueryNotRun);
}

unsigned QueriesAhead::width(size_t queries) {
    unsigned width = std::max(1U, std::thread::hardware_concurrency());
    if (const QueriesParallelSetting asked = queriesParallelSetting(); asked.width) width = *asked.width;
    return static_cast<unsigned>(std::min<size_t>(width, queries));
}

}  // namespace siops
