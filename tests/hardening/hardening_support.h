#pragma once
// Shared pieces of the hardening tests: generation events that let a test act at an exact point of
// a run, a fingerprint of a database and file listings.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bimonthly/generation_run.h"
#include "fixtures/demo_installation.h"
#include "hardening/own_firebird_server.h"
#include "shell/action_guard.h"
#include "shell/data_module.h"
#include "shell/firebird.h"
#include "support/demo_copy.h"
#include "support/generation_support.h"
#include "support/recording_user_interface.h"
#include "support/test_support.h"

namespace siops::test {

// Records the status rows and calls the hooks the test sets, at the moment the run reaches them.
class HookedEvents : public GenerationEvents {
public:
    void ESCREVE_ESTATUS(const std::string& caption, StatusState state, int count, int errors) override;
    void passCaption(const std::string&) override {}
    void partProgress(int, int) override;
    void totalProgress(int, int) override {}
    void clearStatus() override {
        rows.clear();
        if (onClear) onClear();
    }
    void processEvents() override;
    void runFinished() override;
    bool stopRequested() override { return stop && stop(); }
    void collectorFileWritten(const std::string& path, bool replaced) override {
        written.push_back({path, replaced});
    }

    struct StatusRow {
        std::string caption;
        StatusState state;
    };
    std::vector<StatusRow> rows;
    // The status list emptied: the run's checks are passed.
    std::function<void()> onClear;
    // A status row opened (Filling) or closed (any other state).
    std::function<void(const std::string& caption, StatusState state)> onStatus;
    // After a pass, right before the run goes on (the collector file of a kind comes next when the
    // kind's last pass has just closed its row).
    std::function<void()> onProcessEvents;
    // Every progress step and the end of the run: the first moment after a collector file was
    // written or failed.
    std::function<void()> onProgress;
    // Asked by the run between its steps.
    std::function<bool()> stop;
    // The collector files reported written, and whether each replaced a file.
    std::vector<std::pair<std::string, bool>> written;
};

// The collector files of an earlier run in the demo installation's output folder, for the bimester
// of a run (municipality 221100, version 3.1.2): each with bytes of its own and mode 0640.
class EarlierSet {
public:
    EarlierSet(const DemoInstallation& inst, int bimester);
    const std::vector<std::string>& paths() const { return paths_; }
    // Each file as it was: the same bytes, the same mode, and nothing else in the folder.
    void expectUntouched() const;
    // The text lists each file as an earlier run's, and says that this run wrote none.
    void expectNamedIn(const std::string& text) const;

private:
    std::string folder_;
    std::vector<std::string> paths_, bytes_;
};

// The whole set of a successful run: each collector file exactly the bytes of its staging dataset,
// with the mode given, and nothing else in the folder.
void expectWholeSet(const DemoInstallation& inst, const GenerationRun& run, int bimester,
                    std::filesystem::perms mode);

// A generation on a demo installation of its own, its events hooked.
class HookedRun : public ::testing::Test {
protected:
    void SetUp() override { dm.initialize(); }

    DemoInstallation inst;
    RecordingUserInterface ui;
    HookedEvents events;
    Tdm dm{ui};
    GenerationRun generation{dm, ui, events};
};

// Why a test that stops a Firebird server of its own cannot run here, or "" when it can: such tests
// run when the test run has a server (SIOPS_TEST_SERVER) and this machine the server program.
std::string whyNoOwnServer();

// A demo installation served by a Firebird server of the test's own, and the data module on it with
// the guard that reconnects it, as the desktop program holds them (not yet initialized).
struct OwnServerSession {
    TempDir serverDir;
    OwnFirebirdServer server{serverDir.str()};
    DemoInstallation inst{server.address()};
    RecordingUserInterface ui;
    Tdm dm{ui};
    ActionGuard guard{ui, [this] { dm.reconnect(); }};
};

// What a database holds that a hostile input must not change: its user tables, the number of rows
// of each, and every SIOPS code with its key.
std::string databaseFingerprint(const std::string& location);
// Its user tables and the number of rows of each, alone.
std::string databaseTables(const std::string& location);

// The names of the regular files under dir (relative, sorted), every level.
std::vector<std::string> filesUnder(const std::filesystem::path& dir);

// The files under dir whose bytes contain needle.
std::vector<std::string> filesContaining(const std::filesystem::path& dir, const std::string& needle);

}  // namespace siops::test
