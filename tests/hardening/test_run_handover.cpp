// A run and the rest of the program: while a run holds the data module nothing else reaches its
// connections, a run writes no global of the program, and a run asked to stop ends between two
// steps with every collector file whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "bimonthly/generation_run.h"
#include "bimonthly/messages.h"
#include "collector/collector_file.h"
#include "hardening/hardening_support.h"
#include "shell/config.h"
#include "shell/data_module.h"
#include "support/recording_user_interface.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

class RunHandover : public test::HookedRun {};

// Every way into the data module from another thread, tried while a run on its own thread holds the
// module (paused at its first status row): each is refused with its message and changes nothing,
// and the run goes on to write its files.
TEST_F(RunHandover, NothingElseReachesTheDataModuleDuringARun) {
    struct Access {
        const char* name;
        std::function<void()> use;
    };
    const Access accesses[] = {
        {"a query slot opened", [&] { dm.qrCliente.open(); }},
        {"a query slot closed", [&] { dm.qrCliente.close(); }},
        {"a query slot's rows read", [&] { (void)dm.qrCliente.table().rowCount(); }},
        {"the fiscal year read", [&] { (void)dm.fiscalYear(); }},
        {"an entity's name looked up", [&] { (void)dm.entityName(1); }},
        {"the entity search", [&] { (void)dm.entitySearch(); }},
        {"the connection closed", [&] { dm.Conexao.close(); }},
        {"the following year's connection opened", [&] { dm.ConexaoSeg.open(); }},
        {"a reconnection", [&] { dm.reconnect(); }},
        {"a second run's hand-over", [&] { Tdm::Lease second(dm); }},
    };
    std::promise<void> paused, resume;
    std::shared_future<void> resumed = resume.get_future().share();
    bool first = true;
    events.onStatus = [&](const std::string&, StatusState) {
        if (!first) return;
        first = false;
        paused.set_value();
        resumed.wait();
    };
    std::promise<RunOutcome> outcome;
    std::thread worker([&] {
        try {
            Tdm::Lease lease(dm);
            outcome.set_value(generation.run(test::demoInput(inst, 1)));
        } catch (...) {
            outcome.set_exception(std::current_exception());
        }
        if (first) paused.set_value();  // ended before its first status row
    });
    paused.get_future().wait();
    for (const Access& a : accesses) {
        SCOPED_TRACE(a.name);
        try {
            a.use();
            ADD_FAILURE() << "reached the data module during the run";
        } catch (const AppError& e) {
            EXPECT_EQ(std::string(e.what()), kDataModuleLent);
        }
    }
    resume.set_value();
    worker.join();
    EXPECT_EQ(outcome.get_future().get(), RunOutcome::Success);
    EXPECT_EQ(events.written.size(), 3u);
    // Given back: this thread uses the module again.
    EXPECT_NO_THROW(dm.qrCliente.open());
    EXPECT_EQ(dm.fiscalYear(), "2016");
}

// The program's exception handler is installed when the configuration is first resolved, by the
// thread that set the installer; a run on a worker thread resolves it too and must not write it.
TEST(RunGlobals, OnlyTheInstallingThreadRunsTheHandlerInstaller) {
    test::DemoInstallation inst;
    int installed = 0;
    setExceptionHandlerInstaller([&installed] { ++installed; });
    std::thread([] { (void)RETORNA_CAMINHO("D"); }).join();
    EXPECT_EQ(installed, 0);
    (void)RETORNA_CAMINHO("D");
    EXPECT_EQ(installed, 1);
    setExceptionHandlerInstaller({});
}

// A stop asked for at the n-th time the run asks (a sixth-bimester run of the three kinds asks 11
// times: before it starts; per kind before its passes, before the following year's pass and before
// its collector file; and before the files are put in place): the run ends there, no file of it is
// put in place, the earlier set stays as it was and the run's note names it, and no success is
// announced. A run that is not stopped then replaces the whole set.
// The steps of the run that sends its queries one after the other; the run that sends them at once
// also asks while it waits for one (ConcurrentQueries).
TEST_F(RunHandover, AStopEndsTheRunBetweenTwoStepsWithTheEarlierSetAsItWas) {
    const test::ScopedEnv sequential("SIOPS_QUERIES_PARALLEL", "1");
    const int bimester = 6;
    for (int stopAt = 1; stopAt <= 11; ++stopAt) {
        SCOPED_TRACE(stopAt);
        fs::remove_all(inst.out());
        fs::create_directories(inst.out());
        const test::EarlierSet earlier(inst, bimester);
        int asked = 0;
        events.stop = [&] { return ++asked == stopAt; };
        events.written.clear();
        ui.messages.clear();
        EXPECT_EQ(generation.run(test::demoInput(inst, bimester)), RunOutcome::Interrupted);
        EXPECT_EQ(asked, stopAt);
        EXPECT_TRUE(events.written.empty());
        EXPECT_TRUE(generation.filesWritten().empty());
        earlier.expectUntouched();
        // Before the first step the run had no set to speak of.
        if (stopAt > 1) earlier.expectNamedIn(generation.noteAfterFailure());
        for (const auto& m : ui.messages) EXPECT_NE(m.text, msg::kSuccess);
        EXPECT_FALSE(generation.running());
    }
    events.stop = {};
    ASSERT_EQ(generation.run(test::demoInput(inst, bimester)), RunOutcome::Success);
    test::expectWholeSet(inst, generation, bimester,
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace siops
