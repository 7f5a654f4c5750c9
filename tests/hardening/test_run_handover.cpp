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
        {"a query slot closed", [&] { dm.cdsRECEITAS_BIM.close(); }},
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
// its collector file; and before the success message): the run ends there, the files written by
// then are whole and reported, the others are the earlier run's, and no success is announced.
TEST_F(RunHandover, AStopEndsTheRunBetweenTwoSteps) {
    const int bimester = 6;
    std::vector<std::string> paths;
    for (CollectorKind k : {CollectorKind::Revenue, CollectorKind::Expense, CollectorKind::SubFunction})
        paths.push_back(collectorFilePath(k, inst.out(), "221100", bimester, "3.1.2"));
    // The files of a whole run.
    ASSERT_EQ(generation.run(test::demoInput(inst, bimester)), RunOutcome::Success);
    std::vector<std::string> whole;
    for (const std::string& p : paths) whole.push_back(test::readFile(p));

    struct Case {
        int stopAt;
        size_t filesWritten;  // the first n of revenue, expense, sub-function
    };
    for (const Case& c :
         {Case{1, 0}, Case{3, 0}, Case{4, 0}, Case{5, 1}, Case{8, 2}, Case{10, 2}, Case{11, 3}}) {
        SCOPED_TRACE(c.stopAt);
        for (const std::string& p : paths) test::writeFile(p, "an earlier run's file\r\n");
        int asked = 0;
        events.stop = [&] { return ++asked == c.stopAt; };
        events.written.clear();
        ui.messages.clear();
        EXPECT_EQ(generation.run(test::demoInput(inst, bimester)), RunOutcome::Interrupted);
        EXPECT_EQ(asked, c.stopAt);
        ASSERT_EQ(events.written.size(), c.filesWritten);
        for (size_t k = 0; k < paths.size(); ++k) {
            EXPECT_EQ(test::readFile(paths[k]), k < c.filesWritten ? whole[k] : "an earlier run's file\r\n")
                << k;
            if (k < c.filesWritten) {
                EXPECT_EQ(events.written[k], std::make_pair(paths[k], true));
            }
        }
        EXPECT_EQ(generation.filesReplaced().size(), c.filesWritten);
        for (const auto& m : ui.messages) EXPECT_NE(m.text, msg::kSuccess);
        EXPECT_EQ(test::filesUnder(inst.out()).size(), paths.size());  // no temporary file left
        EXPECT_FALSE(generation.running());
    }
    events.stop = {};
}

}  // namespace
}  // namespace siops
