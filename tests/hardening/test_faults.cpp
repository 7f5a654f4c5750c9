#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bimonthly/generation_run.h"
#include "bimonthly/messages.h"
#include "collector/collector_file.h"
#include "collector/messages.h"
#include "hardening/hardening_support.h"
#include "hardening/own_firebird_server.h"
#include "shell/error_translation.h"
#include "shell/errors.h"
#include "shell/file_messages.h"
#include "shell/firebird.h"
#include "shell/login_settings.h"
#include "shell/messages.h"
#include "support/recording_user_interface.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The collector files a run leaves: each complete (exactly the bytes of its staging dataset), and
// nothing else in the folder (no temporary file, no file of the kind that failed).
void expectCompleteFiles(const test::DemoInstallation& inst, const GenerationRun& run, int bimester,
                         const std::vector<CollectorKind>& kinds) {
    std::vector<std::string> expected;
    for (const CollectorKind kind : kinds) {
        const std::string path = collectorFilePath(kind, inst.out(), "221100", bimester, "3.1.2");
        const MemTable& staging = kind == CollectorKind::Revenue   ? run.cdsGERAR_REC
                                  : kind == CollectorKind::Expense ? run.cdsGERAR_DES
                                                                   : run.cdsGERAR_DES_SUB;
        ASSERT_FALSE(staging.empty());
        EXPECT_EQ(test::readFile(path), collectorFileBytes(kind, staging, bimester)) << path;
        expected.push_back(fs::path(path).filename().string());
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::filesUnder(inst.out()), expected);
}

// ---------------------------------------------------------------------------------------------
// The output folder fails while a collector file is written.

// Files of this process cannot grow past a few bytes while it lives (as on a full disk; root is
// stopped too), then can again.
class FullDisk {
public:
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        const rlimit small{512, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

// The output folder replaced by a regular file of the same name, and put back.
class FolderGone {
public:
    explicit FolderGone(std::string folder) : folder_(std::move(folder)) {
        if (folder_.back() == '/') folder_.pop_back();
        fs::rename(folder_, folder_ + ".away");
        test::writeFile(folder_, "not a folder");
    }
    ~FolderGone() {
        std::error_code ec;
        fs::remove(folder_, ec);
        fs::rename(folder_ + ".away", folder_, ec);
    }
    FolderGone(const FolderGone&) = delete;
    FolderGone& operator=(const FolderGone&) = delete;

private:
    std::string folder_;
};

class CollectorWriteFault : public test::HookedRun {};

// The expense file fails: the user gets the collector's warning, no expense file is on disk (neither
// a partial one nor one from an earlier run), the revenue file written before is complete, and the
// sub-function file is not generated.
TEST_F(CollectorWriteFault, TheWarningAndNoPartialFile) {
    const int bimester = 3;
    const std::string expenseFile =
        collectorFilePath(CollectorKind::Expense, inst.out(), "221100", bimester, "3.1.2");
    struct Case {
        const char* name;
        std::function<std::shared_ptr<void>()> sabotage;  // in force while the shared object lives
        bool earlierFile;    // an earlier run's expense file lies in the folder (and must not stay there)
        const char* reason;  // what the warning says under the collector's text
    };
    const Case cases[] = {
        {"disk full", [] { return std::make_shared<FullDisk>(); }, true, msg::kFileTooLarge},
        // The folder is out of reach during the run: what it held comes back with it.
        {"output folder replaced by a file", [&] { return std::make_shared<FolderGone>(inst.out()); }, false,
         msg::kNotAFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(inst.out());
        fs::create_directories(inst.out());
        if (c.earlierFile) test::writeFile(expenseFile, "an earlier run's file\r\n");
        ui.messages.clear();

        // From the moment the expense pass closes its status row (its collector file comes next) to
        // the first moment after that file.
        std::shared_ptr<void> sabotage;
        bool expenseClosed = false;
        events.onStatus = [&](const std::string& caption, StatusState state) {
            expenseClosed = state != StatusState::Filling && startsWith(caption, msg::kExpenseBimesterStatus);
        };
        events.onProcessEvents = [&] {
            if (expenseClosed && !sabotage) sabotage = c.sabotage();
        };
        events.onProgress = [&] { sabotage.reset(); };

        const RunOutcome outcome = generation.run(test::demoInput(inst, bimester));
        sabotage.reset();
        EXPECT_EQ(outcome, RunOutcome::WriteFailed);
        ASSERT_EQ(ui.messages.size(), 1u);
        // The collector's warning, then the file and the system's reason.
        EXPECT_EQ(ui.messages[0].text.rfind(std::string(msg::kCollectorWriteFailed) + "\r\r", 0), 0u);
        EXPECT_NE(ui.messages[0].text.find(expenseFile), std::string::npos) << ui.messages[0].text;
        EXPECT_NE(ui.messages[0].text.find(c.reason), std::string::npos) << ui.messages[0].text;
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
        expectCompleteFiles(inst, generation, bimester, {CollectorKind::Revenue});
        ASSERT_EQ(events.rows.size(), 2u);  // no sub-function pass
        EXPECT_FALSE(generation.running());
    }
    EXPECT_TRUE(collectorFileBytes(CollectorKind::Expense, generation.cdsGERAR_DES, bimester).size() > 512)
        << "the expense file must be larger than the limit of the full disk";
}

// ---------------------------------------------------------------------------------------------
// A database that a Firebird server holds (its exclusive mode) is opened by the embedded engine
// beside it: the engine refuses in English ("I/O error during "lock" operation ... Database already
// opened with engine instance"); the user is told in Portuguese that the database is in use.
TEST(ServerFault, ADatabaseHeldByAServerIsSaidToBeInUse) {
    if (const std::string why = test::whyNoOwnServer(); !why.empty()) GTEST_SKIP() << why;
    test::TempDir serverDir;
    test::OwnFirebirdServer server(serverDir.str());
    test::DemoInstallation inst;
    const DatabaseLogin login = databaseLogin();
    fb::Connection held;
    held.open({server.address() + ":" + inst.currentDatabase(), login.user, login.password, login.role, "", 3});
    fb::Connection embedded;
    try {
        embedded.open({inst.currentDatabase(), login.user, login.password, login.role, "", 3});
        FAIL() << "the embedded engine opened a database the server holds";
    } catch (const AppError& e) {
        EXPECT_EQ(e.failure(), DbFailure::InUse) << e.text();
        EXPECT_EQ(translateException(e).text, std::string(msg::kOtherError) + msg::kDatabaseInUse);
    }
    held.close();
}

// ---------------------------------------------------------------------------------------------
// The Firebird server stops in the middle of a generation.

// A server of the test's own serves the demo installation; when the run opens the status row of a
// kind, the server is stopped. The run ends with the connection message (and the reconnect); the
// files of the kinds finished before are complete and the kind in progress has no file.
TEST(ServerFault, TheServerStopsInTheMiddleOfAGeneration) {
    if (const std::string why = test::whyNoOwnServer(); !why.empty()) GTEST_SKIP() << why;

    struct Case {
        const char* name;
        const char* stopWhenOpening;  // the status row at whose opening the server stops
        int signal;
        std::vector<CollectorKind> complete;
    };
    const Case cases[] = {
        {"stopped at the expense pass", msg::kExpenseBimesterStatus, SIGTERM, {CollectorKind::Revenue}},
        {"died at the sub-function pass",
         msg::kSubFunctionBimesterStatus,
         SIGKILL,
         {CollectorKind::Revenue, CollectorKind::Expense}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
        events.onStatus = [&](const std::string& caption, StatusState state) {
            if (state == StatusState::Filling && startsWith(caption, c.stopWhenOpening))
                server->stop(c.signal);
        };
        const int bimester = 6;
        {
            Tdm dm(ui);
            GenerationRun generation(dm, ui, events);
            dm.initialize();
            ASSERT_TRUE(dm.Conexao.connected());
            try {
                generation.run(test::demoInput(inst, bimester));
                ADD_FAILURE() << "the run went on without its server";
            } catch (const std::exception& e) {
                // The connection message, then the current year's connection is opened again.
                const UserMessage m = translateException(e);
                EXPECT_TRUE(m.show);
                // What happened and what to do first, the engine's text after it as detail.
                EXPECT_EQ(m.text.rfind(std::string(msg::kConnectionFailure) + "\r", 0), 0u) << m.text;
                EXPECT_NE(m.text.find("servidor do banco de dados"), std::string::npos) << m.text;
                EXPECT_NE(m.text.find(msg::kTechnicalDetail), std::string::npos) << m.text;
                EXPECT_TRUE(m.reconnect);
                EXPECT_EQ(m.text.find(databaseLogin().password), std::string::npos);
            }
            EXPECT_FALSE(server->running());
            EXPECT_FALSE(generation.running());
            EXPECT_TRUE(std::none_of(ui.messages.begin(), ui.messages.end(),
                                     [](const UserMessage& m) { return m.text == msg::kSuccess; }));
            expectCompleteFiles(inst, generation, bimester, c.complete);
        }
    }
}

}  // namespace
}  // namespace siops
