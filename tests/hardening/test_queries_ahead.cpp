// The queries a run sends ahead, with runners whose queries block, fail or finish when the test says:
// every interleaving of a stop, a failure and a server that does not answer is played on purpose.
// A stop ends the wait at once; a query that will not run is never waited for; nothing rethrows an
// empty exception; and leaving the queries never waits long for a runner that does not answer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bimonthly/run_queries.h"
#include "shell/data_module.h"
#include "shell/errors.h"

namespace siops {
namespace {

using namespace std::chrono_literals;

// What one query does once it is run.
enum class Then {
    Rows,    // gives its rows
    Fail,    // raises a dataset error
    Block,   // waits until the test releases it, then gives its rows
    NoRows,  // gives nothing, as a query cancelled before its statement started does
};

// The queries' script, shared by the test and the runners (which may outlive the test's scope: a
// runner left to end by itself holds it).
struct Script {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, Then> then;  // by SQL text
    bool released = false;
    bool cancelEnds = false;  // a cancel ends a blocked query without rows (an engine that answers)
    bool cancelled = false;
    int running = 0, closed = 0, runners = 0;

    void release() {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool waitUntil(const std::function<bool()>& holds, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, holds);
    }
};

class ScriptedRunner : public QueriesAhead::Runner {
public:
    explicit ScriptedRunner(std::shared_ptr<Script> script) : script_(std::move(script)) {
        const std::lock_guard lock(script_->mutex);
        ++script_->runners;
    }
    std::optional<fb::ResultSet> run(const QueriesAhead::Query& query) override {
        std::unique_lock lock(script_->mutex);
        ++script_->running;
        script_->changed.notify_all();
        struct Ended {
            Script& s;
            ~Ended() {
                --s.running;
                s.changed.notify_all();
            }
        } ended{*script_};
        switch (script_->then.at(query.sql)) {
            case Then::Rows:
                return fb::ResultSet{};
            case Then::Fail:
                throw datasetError("scripted failure of " + query.sql);
            case Then::NoRows:
                return std::nullopt;
            case Then::Block:
                script_->changed.wait(
                    lock, [&] { return script_->released || (script_->cancelEnds && script_->cancelled); });
                if (!script_->released) return std::nullopt;
                return fb::ResultSet{};
        }
        return std::nullopt;
    }
    void cancel() noexcept override {
        const std::lock_guard lock(script_->mutex);
        script_->cancelled = true;
        script_->changed.notify_all();
    }
    void close() noexcept override {
        const std::lock_guard lock(script_->mutex);
        ++script_->closed;
        script_->changed.notify_all();
    }

private:
    std::shared_ptr<Script> script_;
};

struct Stop {};  // what the caller raises while it waits (the run's stop)

struct Slots {
    DbConnection connection{"fake", [] { return fb::ConnectParams{}; }};
    std::vector<std::unique_ptr<QuerySlot>> slots;
    std::vector<QueriesAhead::Query> queries(const std::vector<std::string>& sql) {
        std::vector<QueriesAhead::Query> q;
        for (const std::string& text : sql) {
            slots.push_back(std::make_unique<QuerySlot>(text, connection));
            // On a server: a runner that does not answer is left to end by itself.
            fb::ConnectParams database;
            database.location = "127.0.0.1/3050:/srv/NUVA.FDB";
            q.push_back({.slot = slots.back().get(),
                         .sql = text,
                         .params = {},
                         .database = database,
                         .unavailable = {}});
        }
        return q;
    }
};

// What a take ended with.
enum class Took { Rows, Failure, Stopped };

Took takeOne(QueriesAhead& ahead, QuerySlot& slot, const std::function<void()>& waiting) {
    try {
        ahead.take(slot, waiting);
        return Took::Rows;
    } catch (const Stop&) {
        return Took::Stopped;
    } catch (const AppError&) {
        return Took::Failure;
    }
}

TEST(QueriesAhead, EveryInterleavingOfStopsFailuresAndSilentServers) {
    struct Row {
        const char* what;
        std::vector<Then> queries;  // "q0", "q1", ... in their order
        unsigned width;
        bool cancelEnds;
        // The takes, in order: which query, whether the caller stops while it waits, what it ends with.
        struct TakeStep {
            int query;
            bool stopWhileWaiting;
            Took expected;
        };
        std::vector<TakeStep> takes;
    };
    const Row rows[] = {
        {"every query gives its rows",
         {Then::Rows, Then::Rows, Then::Rows},
         2,
         true,
         {{0, false, Took::Rows}, {1, false, Took::Rows}, {2, false, Took::Rows}}},
        {"a failure ends the others, and is what their takes raise",
         {Then::Fail, Then::Block, Then::Block},
         3,
         true,
         {{1, false, Took::Failure}, {2, false, Took::Failure}, {0, false, Took::Failure}}},
        {"a stop while every query waits on a server that does not answer",
         {Then::Block, Then::Block},
         2,
         false,
         {{0, true, Took::Stopped}, {1, false, Took::Stopped}}},
        {"a stop while the one query running waits; the next never starts and is not waited for",
         {Then::Block, Then::Rows, Then::Rows},
         1,
         false,
         {{0, true, Took::Stopped}, {1, false, Took::Stopped}, {2, false, Took::Stopped}}},
        {"a query ended without rows after a stop raises the stop, not an empty exception",
         {Then::Block, Then::Block},
         2,
         true,
         {{0, true, Took::Stopped}, {1, false, Took::Stopped}}},
        {"a query that ends without rows on its own is said, not rethrown empty",
         {Then::NoRows},
         1,
         true,
         {{0, false, Took::Failure}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto script = std::make_shared<Script>();
        script->cancelEnds = row.cancelEnds;
        std::vector<std::string> sql;
        for (std::size_t i = 0; i < row.queries.size(); ++i) {
            sql.push_back("q" + std::to_string(i));
            script->then[sql.back()] = row.queries[i];
        }
        Slots slots;
        const auto started = std::chrono::steady_clock::now();
        {
            QueriesAhead ahead(slots.queries(sql), row.width,
                               [script] { return std::make_unique<ScriptedRunner>(script); });
            for (const Row::TakeStep& step : row.takes) {
                SCOPED_TRACE("take of q" + std::to_string(step.query));
                const auto stop = [&step] {
                    if (step.stopWhileWaiting) throw Stop{};
                };
                EXPECT_EQ(takeOne(ahead, *slots.slots[static_cast<std::size_t>(step.query)], stop),
                          step.expected);
            }
        }
        // Leaving never waits long for a runner that does not answer.
        EXPECT_LT(std::chrono::steady_clock::now() - started, QueriesAhead::kGiveUpAfter + 2s);
        // What was left ends by itself once its server answers, and closes its attachments.
        script->release();
        EXPECT_TRUE(script->waitUntil([&] { return script->closed == script->runners; }, 10s))
            << script->closed << " of " << script->runners << " runners closed";
    }
}

// The data module is lent to one holder at a time, whichever of a lease and a reservation for another
// thread asks first, however their steps interleave.
TEST(QueriesAhead, TheDataModuleHasOneHolderAtATime) {
    Borrower borrower;
    for (int round = 0; round < 300; ++round) {
        std::atomic<int> ready{0};
        std::atomic<bool> took{false}, reserved{false};
        std::thread a([&] {
            ++ready;
            while (ready < 2) std::this_thread::yield();
            took = borrower.take();
        });
        std::thread b([&] {
            ++ready;
            while (ready < 2) std::this_thread::yield();
            reserved = borrower.reserve();
        });
        a.join();
        b.join();
        ASSERT_NE(took.load(), reserved.load()) << "round " << round;
        borrower.giveBack();
    }
}

}  // namespace
}  // namespace siops
