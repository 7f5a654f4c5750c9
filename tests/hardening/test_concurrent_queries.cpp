// A run sends its pass queries to the database at once, each on an attachment of its own, and walks
// them in their order. What the user and the files see is what the one-after-the-other run
// (SIOPS_QUERIES_PARALLEL=1) gives; a failure, a stop or a refusal in the middle ends the queries
// still running and closes their attachments, and nothing is written after it.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace siops
