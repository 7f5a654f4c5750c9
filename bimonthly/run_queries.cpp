#include "bimonthly/run_queries.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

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

QueriesAhead::QueriesAhead(std::vector<Query> queries, unsigned width) {
    slots_.reserve(queries.size());
    for (Query& query : queries)
        slots_.push_back(Slot{.query = std::move(query),
                              .taken = false,
                              .done = false,
                              .rows = std::nullopt,
                              .failure = nullptr});
    workers_.resize(std::min<size_t>(width, slots_.size()));
    std::unique_lock lock(mutex_);
    for (Worker& worker : workers_) {
        try {
            worker.thread = std::thread([this, &worker] { work(worker); });
        } catch (...) {
            // The threads started end before the failure passes on.
            endAll();
            lock.unlock();
            for (Worker& started : workers_)
                if (started.thread.joinable()) started.thread.join();
            throw;
        }
        ++running_;
    }
}

QueriesAhead::~QueriesAhead() {
    std::unique_lock lock(mutex_);
    endAll();
    // A cancel that reaches an attachment just before its statement starts finds nothing to end:
    // asked again until every worker has ended.
    while (running_ > 0)
        if (changed_.wait_for(lock, std::chrono::milliseconds(20)) == std::cv_status::timeout) endAll();
    lock.unlock();
    for (Worker& worker : workers_) worker.thread.join();
}

void QueriesAhead::endAll() {
    ending_ = true;
    for (Worker& worker : workers_)
        if (worker.running) worker.running->cancel();
}

void QueriesAhead::work(Worker& self) {
    fb::leaveOutOfDatabaseTime();                       // the run counts its wait for the rows
    std::map<std::string, fb::Connection> attachments;  // one per database, by location
    std::unique_lock lock(mutex_);
    while (!ending_ && next_ < slots_.size()) {
        const size_t i = next_++;
        Slot& slot = slots_[i];
        if (slot.query.unavailable) continue;  // raised when it is taken
        lock.unlock();
        std::optional<fb::ResultSet> rows;
        std::exception_ptr failure;
        try {
            fb::Connection& attachment = attachments[slot.query.database.location];
            if (!attachment.isOpen()) attachment.open(slot.query.database);
            auto canceller = std::make_unique<fb::OperationCanceller>(attachment);
            lock.lock();
            const bool go = !ending_;
            if (go) self.running = std::move(canceller);
            lock.unlock();
            if (go) {
                fb::Transaction tr(attachment, true);
                rows = fb::query(tr, slot.query.sql, slot.query.params);
                tr.commit();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        self.running.reset();
        slot.done = true;
        slot.rows = std::move(rows);
        slot.failure = failure;
        if (failure && !ending_) {
            firstFailure_ = i;
            endAll();
        }
        changed_.notify_all();
    }
    lock.unlock();
    attachments.clear();
    lock.lock();
    --running_;
    changed_.notify_all();
}

void QueriesAhead::take(QuerySlot& target, const std::function<void()>& waiting) {
    const auto found = std::find_if(slots_.begin(), slots_.end(),
                                    [&](const Slot& s) { return s.query.slot == &target && !s.taken; });
    if (found == slots_.end()) return target.open();
    Slot& slot = *found;
    slot.taken = true;
    const size_t i = static_cast<size_t>(found - slots_.begin());
    if (slot.query.unavailable) target.connection().raise(slot.query.unavailable);
    std::unique_lock lock(mutex_);
    {
        fb::DatabaseWait counted;
        while (!slot.done && !firstFailure_) {
            if (changed_.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::no_timeout)
                continue;
            lock.unlock();
            try {
                if (waiting) waiting();
            } catch (...) {
                lock.lock();
                endAll();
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
    // The failure that ended the queries: this one's own, or the one that ended it.
    const size_t failed = firstFailure_.value_or(i);
    lock.unlock();
    raise(failed);
}

void QueriesAhead::raise(size_t i) { slots_[i].query.slot->connection().raise(slots_[i].failure); }

unsigned QueriesAhead::width(size_t queries) {
    unsigned width = std::max(1U, std::thread::hardware_concurrency());
    if (const char* text = std::getenv("SIOPS_QUERIES_PARALLEL"); text && *text) {
        char* end = nullptr;
        const long asked = std::strtol(text, &end, 10);
        if (*end == '\0' && asked >= 1) width = static_cast<unsigned>(std::min(asked, 64L));
    }
    return static_cast<unsigned>(std::min<size_t>(width, queries));
}

}  // namespace siops
