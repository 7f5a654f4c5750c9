#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bimonthly/generation_run.h"
#include "bimonthly/history/history_diff.h"
#include "bimonthly/history/run_history.h"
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
#include "shell/safe_file.h"
#include "support/recording_user_interface.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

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

// A collector file of the set fails while it is written: the user gets the collector's warning with
// the file and the reason, and under it what the folder holds; no file of the run is put in place,
// so the earlier run's set stays whole (bytes and modes), and no later pass runs. A successful run
// after it replaces the whole set, each file keeping the mode of the one it replaces.
TEST_F(CollectorWriteFault, AFailingFileLeavesTheEarlierSetAsItWas) {
    const int bimester = 3;
    struct Case {
        const char* name;
        CollectorKind failing;
        const char* passOfTheFile;  // the status row closed right before the file is written
        size_t rows;                // the status rows the run opened
        std::function<std::shared_ptr<void>()> sabotage;  // in force while the shared object lives
        const char* reason;                               // what the warning says under the collector's text
        bool folderThere = true;  // the folder is there when the run ends (its files can be named)
    };
    const auto fullDisk = [] { return std::make_shared<FullDisk>(); };
    const Case cases[] = {
        {"disk full at the revenue file", CollectorKind::Revenue, msg::kRevenueBimesterStatus, 1, fullDisk,
         msg::kFileTooLarge},
        {"disk full at the expense file", CollectorKind::Expense, msg::kExpenseBimesterStatus, 2, fullDisk,
         msg::kFileTooLarge},
        {"disk full at the sub-function file", CollectorKind::SubFunction, msg::kSubFunctionBimesterStatus, 3,
         fullDisk, msg::kFileTooLarge},
        // The folder is out of reach during the run: what it held comes back with it.
        {"output folder replaced by a file at the expense file", CollectorKind::Expense,
         msg::kExpenseBimesterStatus, 2, [&] { return std::make_shared<FolderGone>(inst.out()); },
         msg::kNotAFolder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(inst.out());
        fs::create_directories(inst.out());
        const test::EarlierSet earlier(inst, bimester);
        const std::string failingFile = collectorFilePath(c.failing, inst.out(), "221100", bimester, "3.1.2");
        ui.messages.clear();
        events.written.clear();

        // From the moment the pass closes its status row (its collector file comes next) to the
        // first moment after that file.
        std::shared_ptr<void> sabotage;
        bool passClosed = false;
        events.onStatus = [&](const std::string& caption, StatusState state) {
            passClosed = state != StatusState::Filling && startsWith(caption, c.passOfTheFile);
        };
        events.onProcessEvents = [&] {
            if (passClosed && !sabotage) sabotage = c.sabotage();
        };
        events.onProgress = [&] { sabotage.reset(); };

        const RunOutcome outcome = generation.run(test::demoInput(inst, bimester));
        sabotage.reset();
        EXPECT_EQ(outcome, RunOutcome::WriteFailed);
        ASSERT_EQ(ui.messages.size(), 1u);
        // The file and the system's reason first (the collector's advice is for a file another
        // program holds), then the folder's state.
        const std::string& text = ui.messages[0].text;
        EXPECT_EQ(text.rfind("Não foi possível gravar o arquivo \"", 0), 0u) << text;
        EXPECT_EQ(text.find(msg::kCollectorWriteFailed), std::string::npos) << text;
        EXPECT_NE(text.find(failingFile), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        if (c.folderThere)
            earlier.expectNamedIn(text);
        else
            EXPECT_NE(text.find(msg::kNoFileOfThisRun), std::string::npos) << text;
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
        earlier.expectUntouched();
        EXPECT_TRUE(events.written.empty());
        EXPECT_EQ(events.rows.size(), c.rows);  // no later pass
        EXPECT_FALSE(generation.running());
    }
    events.onStatus = {};
    events.onProcessEvents = {};
    events.onProgress = {};
    ASSERT_EQ(generation.run(test::demoInput(inst, bimester)), RunOutcome::Success);
    test::expectWholeSet(inst, generation, bimester,
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(generation.filesReplaced().size(), 3u);
    for (CollectorKind kind : {CollectorKind::Expense, CollectorKind::SubFunction})
        EXPECT_TRUE(collectorFileBytes(kind, generation.staging(), bimester).size() > 512)
            << "each file must be larger than the limit of the full disk";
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
    held.open(
        {server.address() + ":" + inst.currentDatabase(), login.user, login.password, login.role, "", 3});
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
// kind, the server is stopped. The run ends with the connection message (and the reconnect); no
// file of the run is put in place, the earlier set stays as it was and the run's note names it. With
// the server back, a run replaces the whole set. The run here sends its queries one after the other,
// so that each pass's query is sent when its row opens (the run that sends them at once:
// ConcurrentQueries.TheServerDiesWhileTheQueriesRun).
TEST(ServerFault, TheServerStopsInTheMiddleOfAGeneration) {
    if (const std::string why = test::whyNoOwnServer(); !why.empty()) GTEST_SKIP() << why;
    const test::ScopedEnv sequential("SIOPS_QUERIES_PARALLEL", "1");

    struct Case {
        const char* name;
        const char* stopWhenOpening;  // the status row at whose opening the server stops
        int signal;
    };
    const Case cases[] = {
        {"stopped at the expense pass", msg::kExpenseBimesterStatus, SIGTERM},
        {"died at the sub-function pass", msg::kSubFunctionBimesterStatus, SIGKILL},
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
        const test::EarlierSet earlier(inst, bimester);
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
            earlier.expectUntouched();
            earlier.expectNamedIn(generation.noteAfterFailure());
            EXPECT_TRUE(events.written.empty());
        }
        server->start();
        events.onStatus = {};
        Tdm dm(ui);
        GenerationRun generation(dm, ui, events);
        dm.initialize();
        ASSERT_EQ(generation.run(test::demoInput(inst, bimester)), RunOutcome::Success);
        test::expectWholeSet(inst, generation, bimester,
                             fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
}

// Every write may fail, in SQLite's way: the Nth write, sync or rename of a sixth-bimester run fails
// (as a full disk would), for N = 1, 2, ... until the run makes fewer. A run that fails leaves the
// earlier collector set and SIOPSNUVA.INI byte for byte as they were, no temporary file and no
// history entry, and its message names the file. A run that fails only in its history succeeds,
// says why the run was not kept, and leaves no part of an entry.
TEST(Faults, EveryFileOperationOfARunMayFail) {
    test::DemoInstallation inst;
    fs::create_directories(inst.out());
    const int bimester = 6;
    const GenerationInput in = test::demoInput(inst, bimester);
    const std::string root = inst.data() + "HISTORICO_SIOPS/", settings = inst.data() + "SIOPSNUVA.INI";
    // A first run saves the run's settings, so that the runs below write the same bytes there.
    {
        RecordingUserInterface ui;
        test::HookedEvents events;
        Tdm dm(ui);
        GenerationRun generation(dm, ui, events);
        dm.initialize();
        ASSERT_EQ(generation.run(in), RunOutcome::Success);
    }
    const std::string settingsBefore = test::readFile(settings);
    // The history's own cache of the files it found sound is no file of the run's (its failure only
    // costs a listing its shortcut): there is none here.
    const test::ScopedEnv noHome("HOME", std::string());
    const test::ScopedEnv noCache("XDG_CACHE_HOME", std::string());
    const auto temporaries = [&] {
        std::vector<std::string> found;
        for (const std::string& dir : {inst.out(), inst.data()})
            for (const std::string& f : test::filesUnder(dir))
                if (f.find(".tmp") != std::string::npos) found.push_back(f);
        return found;
    };
    int failedRuns = 0, failedHistories = 0;
    long n = 1;
    for (;; ++n) {
        ASSERT_LT(n, 1000) << "the run never ends without a failure";
        SCOPED_TRACE("operation " + std::to_string(n));
        const test::EarlierSet earlier(inst, bimester);
        const std::vector<std::string> entriesBefore = test::filesUnder(root);
        RecordingUserInterface ui;
        test::HookedEvents events;
        Tdm dm(ui);
        GenerationRun generation(dm, ui, events);
        dm.initialize();
        failNthFileOperation(n, ENOSPC);
        RunOutcome outcome = RunOutcome::Refused;
        std::string said;
        try {
            outcome = generation.run(in);
        } catch (const std::exception& e) {
            said = translateException(e).text;
        }
        for (const UserMessage& m : ui.messages) said += m.text + "\n";
        if (outcome == RunOutcome::Success) {
            const history::AfterRun after = history::keepAndCompare(
                root, history::runToKeep(generation, in, "teste", history::utcTimestamp(),
                                         history::utcTimestamp(), nullptr));
            const long made = fileOperationsCounted();
            failNthFileOperation(0, 0);
            if (made < n) {
                EXPECT_TRUE(after.kept.has_value());
                break;  // the whole run and its history made fewer than n operations
            }
            ++failedHistories;
            ASSERT_TRUE(after.notKept.has_value()) << "a failed operation went unnoticed";
            EXPECT_NE(after.notKept->find("não há espaço livre no disco"), std::string::npos)
                << *after.notKept;
            EXPECT_NE(after.notKept->find(inst.data()), std::string::npos) << *after.notKept;
            EXPECT_EQ(test::filesUnder(root), entriesBefore) << "no part of an entry";
        } else {
            failNthFileOperation(0, 0);
            ++failedRuns;
            earlier.expectUntouched();
            EXPECT_TRUE(test::readFile(settings) == settingsBefore) << "SIOPSNUVA.INI changed";
            EXPECT_EQ(test::filesUnder(root), entriesBefore);
            EXPECT_NE(said.find("não há espaço livre no disco"), std::string::npos) << said;
            EXPECT_NE(said.find(inst.root()), std::string::npos) << "the file is named:\n" << said;
        }
        EXPECT_EQ(temporaries(), std::vector<std::string>{});
        // The earlier set back for the next N, whatever this one left.
        for (const auto& e : fs::directory_iterator(inst.out())) fs::remove(e.path());
    }
    EXPECT_GT(failedRuns, 10);
    EXPECT_GT(failedHistories, 3);
}

}  // namespace
}  // namespace siops
