// A run sends its pass queries to the database at once, each on an attachment of its own, and walks
// them in their order. What the user and the files see is what the one-after-the-other run
// (SIOPS_QUERIES_PARALLEL=1) gives; a failure, a stop or a refusal in the middle ends the queries
// still running and closes their attachments, and nothing is written after it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli/cli.h"
#include "bimonthly/conference.h"
#include "bimonthly/generation_run.h"
#include "bimonthly/messages.h"
#include "collector/staging.h"
#include "hardening/hardening_support.h"
#include "hardening/own_firebird_server.h"
#include "shell/data_packet.h"
#include "shell/error_translation.h"
#include "shell/firebird.h"
#include "shell/login_settings.h"
#include "shell/messages.h"
#include "shell/stop_signals.h"
#include "support/demo_copy.h"
#include "support/generation_support.h"
#include "support/recording_user_interface.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

// Every file a run leaves in the output folder and the data directory (the staging files), by name.
std::map<std::string, std::string> filesOf(const test::DemoInstallation& inst) {
    std::map<std::string, std::string> files;
    for (const std::string& dir : {inst.out(), inst.data()})
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().extension() != ".FDB" &&
                entry.path().filename() != "SIOPSNUVA.INI")
                files[entry.path().filename().string()] = test::readFile(entry.path());
    return files;
}

void removeFilesOf(const test::DemoInstallation& inst) {
    for (const std::string& dir : {inst.out(), inst.data()})
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().extension() == ".IMPT") fs::remove(entry.path());
    for (const char* staging : {kRevenueStagingFile, kRevenueStagingFileBim, kExpenseStagingFile,
                                kExpenseStagingFileBim, kSubFunctionStagingFile, kSubFunctionStagingFileBim})
        fs::remove(inst.data() + staging);
}

// The attachments to a database other than the one asking: the run's own that are still open.
long long otherAttachments(const std::string& database) {
    const DatabaseLogin login = databaseLogin();
    fb::Connection probe;
    probe.open({database, login.user, login.password, login.role, "", 3});
    fb::Transaction tr(probe, true);
    const fb::ResultSet rs =
        fb::query(tr,
                  "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                  "AND MON$SYSTEM_FLAG = 0");
    return asInteger(rs.rows.at(0).at(0));
}

struct Seen {
    RunOutcome outcome;
    std::vector<std::string> rows;  // each status row as it was opened and closed
    std::vector<std::string> messages;
    std::map<std::string, std::string> files;
};

// One run of the demo installation, with the queries one after the other (width 1) or at once.
Seen runWith(const test::DemoInstallation& inst, const GenerationInput& in, int width) {
    const test::ScopedEnv parallel("SIOPS_QUERIES_PARALLEL", std::to_string(width));
    removeFilesOf(inst);
    RecordingUserInterface ui;
    test::HookedEvents events;
    Seen seen{};
    events.onStatus = [&](const std::string& caption, StatusState state) {
        seen.rows.push_back(caption + " " + std::to_string(static_cast<int>(state)));
    };
    Tdm dm(ui);
    GenerationRun generation(dm, ui, events);
    dm.initialize();
    seen.outcome = generation.run(in);
    for (const UserMessage& m : ui.messages) seen.messages.push_back(m.text);
    seen.files = filesOf(inst);
    return seen;
}

TEST(ConcurrentQueries, TheRunSeesAndWritesWhatTheSequentialRunDoes) {
    test::DemoInstallation inst;
    struct Case {
        int bimester;
        const char* entity;
    };
    for (const Case& c : {Case{1, ""}, Case{1, "2"}, Case{6, ""}, Case{6, "2"}, Case{6, "99"}}) {
        SCOPED_TRACE("bimester " + std::to_string(c.bimester) + ", entity '" + c.entity + "'");
        GenerationInput in = test::demoInput(inst, c.bimester);
        in.entity = c.entity;
        const Seen sequential = runWith(inst, in, 1);
        const Seen concurrent = runWith(inst, in, 6);
        EXPECT_EQ(concurrent.outcome, sequential.outcome);
        EXPECT_EQ(concurrent.rows, sequential.rows);
        EXPECT_EQ(concurrent.messages, sequential.messages);
        ASSERT_EQ(concurrent.files.size(), sequential.files.size());
        for (const auto& [name, bytes] : sequential.files) {
            ASSERT_TRUE(concurrent.files.count(name)) << name;
            EXPECT_TRUE(concurrent.files.at(name) == bytes) << name << " differs";
        }
        EXPECT_EQ(otherAttachments(inst.currentDatabase()), 0);
    }
}

// A run ended in the middle while its queries still run: by a check that finds nothing related, by a
// code table it refuses, or by the caller's stop. The same end as the sequential run's, no collector
// file of the run put in place, and no attachment of the run left open.
TEST(ConcurrentQueries, ARunEndedInTheMiddleEndsItsQueries) {
    struct Case {
        const char* name;
        std::function<void(const test::DemoInstallation&)> prepare;
        bool stop;  // the caller stops the run when the revenue row opens
        RunOutcome outcome;
    };
    const Case cases[] = {
        {"nothing related",
         [](const test::DemoInstallation& inst) {
             const DatabaseLogin login = databaseLogin();
             fb::Connection c;
             c.open({inst.currentDatabase(), login.user, login.password, login.role, "", 3});
             fb::Transaction tr(c);
             fb::execute(tr, "UPDATE TABCATEC SET CONTA_SIOPS_2016 = NULL");
             tr.commit();
         },
         false, RunOutcome::Refused},
        // A semicolon in the last kind's table: refused once the first kinds are walked.
        {"a code table refused",
         [](const test::DemoInstallation& inst) {
             MemTable table("codes");
             loadDataPacket(table, inst.tables() + "SIOPS_DESPESA_SUB_2016_6.XML");
             table.setValue(2, table.field("TAG"), "a;b");
             saveDataPacket(table, inst.tables() + "SIOPS_DESPESA_SUB_2016_6.XML");
         },
         false, RunOutcome::Stopped},
        {"the caller stops the run", [](const test::DemoInstallation&) {}, true, RunOutcome::Interrupted},
    };
    for (const Case& c : cases) {
        for (const int width : {1, 6}) {
            SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(width));
            const test::ScopedEnv parallel("SIOPS_QUERIES_PARALLEL", std::to_string(width));
            test::DemoInstallation inst;
            c.prepare(inst);
            const int bimester = 6;
            const test::EarlierSet earlier(inst, bimester);
            RecordingUserInterface ui;
            test::HookedEvents events;
            bool stop = false;
            events.onStatus = [&](const std::string& caption, StatusState state) {
                if (state == StatusState::Filling && caption.rfind(msg::kRevenueBimesterStatus, 0) == 0)
                    stop = c.stop;
            };
            events.stop = [&] { return stop; };
            {
                Tdm dm(ui);
                GenerationRun generation(dm, ui, events);
                dm.initialize();
                EXPECT_EQ(generation.run(test::demoInput(inst, bimester)), c.outcome);
                earlier.expectUntouched();
                EXPECT_TRUE(events.written.empty());
                EXPECT_FALSE(generation.running());
                // Only the data module's own attachment remains.
                EXPECT_EQ(otherAttachments(inst.currentDatabase()), 1);
            }
            EXPECT_EQ(otherAttachments(inst.currentDatabase()), 0);
        }
    }
}

// The server dies while the run waits for its queries: they fail on their own attachments, and the
// run ends as the sequential run ends when its one attachment fails: the connection message, no file
// of the run put in place, the earlier set named.
TEST(ConcurrentQueries, TheServerDiesWhileTheQueriesRun) {
    if (const std::string why = test::whyNoOwnServer(); !why.empty()) GTEST_SKIP() << why;
    const test::ScopedEnv parallel("SIOPS_QUERIES_PARALLEL", "6");
    test::TempDir serverDir;
    std::optional<test::OwnFirebirdServer> server;
    try {
        server.emplace(serverDir.str());
    } catch (const std::exception& e) {
        FAIL() << "the test's own Firebird server did not start: " << e.what();
    }
    test::DemoInstallation inst(server->address());
    RecordingUserInterface ui;
    test::HookedEvents events;
    // Held still once the run's checks are passed, so that every query is still running when the
    // run comes to its first walk; then killed.
    events.onClear = [&] { server->pause(); };
    events.onStatus = [&](const std::string& caption, StatusState state) {
        if (state == StatusState::Filling && caption.rfind(msg::kRevenueBimesterStatus, 0) == 0)
            server->stop(SIGKILL);
    };
    const int bimester = 6;
    const test::EarlierSet earlier(inst, bimester);
    Tdm dm(ui);
    GenerationRun generation(dm, ui, events);
    dm.initialize();
    dm.ConexaoSeg.open();
    try {
        generation.run(test::demoInput(inst, bimester));
        ADD_FAILURE() << "the run went on without its server";
    } catch (const std::exception& e) {
        const UserMessage m = translateException(e);
        EXPECT_EQ(m.text.rfind(std::string(msg::kConnectionFailure) + "\r", 0), 0u) << m.text;
        EXPECT_TRUE(m.reconnect);
    }
    // The connection of the query whose failure ended the run (the bimester's or the following
    // year's, whichever the dead server failed first) is attached again on its next use.
    EXPECT_FALSE(dm.Conexao.connected() && dm.ConexaoSeg.connected());
    EXPECT_FALSE(generation.running());
    earlier.expectUntouched();
    earlier.expectNamedIn(generation.noteAfterFailure());
    EXPECT_TRUE(events.written.empty());
}

// Once the set is in place the run has succeeded: what fails after it (the conferência's readings)
// is said as that, under the words that the files were written, never as a bare connection message.
TEST(ConcurrentQueries, AFailureAfterTheFilesAreInPlaceIsSaidAsWhatFailed) {
    if (const std::string why = test::whyNoOwnServer(); !why.empty()) GTEST_SKIP() << why;
    struct Row {
        const char* what;
        std::function<void(test::OwnServerSession&)> fail;  // once the run has succeeded
    };
    const Row rows[] = {
        {"the server dies", [](test::OwnServerSession& s) { s.server.stop(SIGKILL); }},
        {"the server is stopped and its connections closed",
         [](test::OwnServerSession& s) {
             s.dm.Conexao.close();
             s.dm.ConexaoSeg.close();
             s.server.stop(SIGTERM);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::OwnServerSession s;
        test::HookedEvents events;
        GenerationRun generation(s.dm, s.ui, events);
        s.dm.initialize();
        ASSERT_EQ(generation.run(test::demoInput(s.inst, 6)), RunOutcome::Success);
        row.fail(s);
        std::ostringstream out, err;
        cli::Context ctx{.args = {}, .out = out, .err = err};
        RunConference conference;
        cli::printConferenceSummary(ctx, s.dm, generation, conference);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str().rfind("Os arquivos foram gravados; a conferência não pôde ser feita: ", 0), 0u)
            << err.str();
        EXPECT_NE(err.str().find(msg::kConnectionFailure), std::string::npos) << err.str();
    }
}

// A stop while the server does not answer at all (held still with SIGSTOP): the run ends within
// seconds with the earlier set whole and named, whatever its queries wait for; what still waits on
// the server is left to end by itself once it answers, and the data module serves the next run.
TEST(ConcurrentQueries, AStopEndsTheRunWhileTheServerDoesNotAnswer) {
    if (const std::string why = test::whyNoOwnServer(); !why.empty()) GTEST_SKIP() << why;
    const test::ScopedEnv parallel("SIOPS_QUERIES_PARALLEL", "6");
    test::OwnServerSession s;
    const int bimester = 6;
    const test::EarlierSet earlier(s.inst, bimester);
    test::HookedEvents events;
    std::atomic<bool> stop{false};
    std::chrono::steady_clock::time_point stopped;
    // Held still once the run's checks are passed: every query of the run then waits on it.
    events.onClear = [&] {
        s.server.pause();
        stopped = std::chrono::steady_clock::now();
        stop = true;
    };
    events.stop = [&] { return stop.load(); };
    GenerationRun generation(s.dm, s.ui, events);
    s.dm.initialize();
    EXPECT_EQ(generation.run(test::demoInput(s.inst, bimester)), RunOutcome::Interrupted);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(5));
    earlier.expectUntouched();
    earlier.expectNamedIn(generation.noteAfterFailure());
    EXPECT_TRUE(events.written.empty());
    // The server answers again: the next run goes as any run.
    s.server.resume();
    stop = false;
    events.onClear = {};
    EXPECT_EQ(generation.run(test::demoInput(s.inst, bimester)), RunOutcome::Success);
}

// The command line, Ctrl-C or SIGTERM while its server does not answer, before the run has opened
// anything and once its queries were sent: it ends within seconds, says "Geração interrompida" and
// names the earlier set, which stays whole.
TEST(ConcurrentQueries, TheCommandLineStopsWhileTheServerDoesNotAnswer) {
    if (const std::string why = test::whyNoOwnServer(); !why.empty()) GTEST_SKIP() << why;
    struct Row {
        const char* what;
        int signal;
        bool pauseOnceReading;  // held still when the run's first status row closes; else before it starts
    };
    const Row rows[] = {
        {"SIGINT, the server held still before the command starts", SIGINT, false},
        {"SIGTERM, the server held still while the run reads", SIGTERM, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::OwnServerSession s;
        const int bimester = 6;
        const test::EarlierSet earlier(s.inst, bimester);
        const std::string log = s.serverDir.str() + "gerar.log";
        if (!row.pauseOnceReading) s.server.pause();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            stopsignals::unblockInChild();
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) _exit(126);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            const std::string siops = std::string(SIOPS_BIN_DIR) + "/siops";
            execl(siops.c_str(), "siops", "--config-dir", s.inst.inst().c_str(), "gerar", "--bimestre", "6",
                  "--ibge", "221100", "--versao", "3.1.2", "--saida", s.inst.out().c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        if (row.pauseOnceReading) {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while ((!fs::exists(log) || test::readFile(log).find('\n') == std::string::npos) &&
                   std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            s.server.pause();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto signalled = std::chrono::steady_clock::now();
        kill(pid, row.signal);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0 &&
               std::chrono::steady_clock::now() - signalled < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto took = std::chrono::steady_clock::now() - signalled;
        s.server.resume();
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        const std::string out = test::readFile(log);
        EXPECT_LT(took, std::chrono::seconds(5)) << out;
        ASSERT_TRUE(WIFEXITED(status)) << out;
        EXPECT_EQ(WEXITSTATUS(status), 128 + row.signal) << out;
        EXPECT_NE(out.find(msg::kInterrupted), std::string::npos) << out;
        earlier.expectUntouched();
        // Once the run has its inputs, the earlier set is named.
        if (row.pauseOnceReading) earlier.expectNamedIn(out);
    }
}

}  // namespace
}  // namespace siops
