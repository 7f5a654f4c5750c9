// Real installations: folders named after the town (accents, blanks), a local database that the
// accounting system holds open while the programs run beside it, a server that is down at start-up
// or restarted while the program runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "bimonthly/generation_run.h"
#include "bimonthly/messages.h"
#include "hardening/hardening_support.h"
#include "hardening/own_firebird_server.h"
#include "relationship/relationship_model.h"
#include "shell/action_guard.h"
#include "shell/data_module.h"
#include "shell/error_translation.h"
#include "shell/login_settings.h"
#include "shell/messages.h"
#include "support/recording_user_interface.h"

namespace siops {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Result = test::CommandResult;

// Runs the command line program with the environment assignments given (NAME=value ...).
Result siops(const std::string& env, const std::string& args) {
    return test::runCommand("env " + env + " " + std::string(SIOPS_BIN_DIR) + "/siops " + args);
}

std::string gerarArgs(const std::string& inst, const std::string& out, int bimester) {
    return "--config-dir " + test::shellQuoted(inst) + " gerar --bimestre " + std::to_string(bimester) +
           " --ibge 221100 --versao 3.1.2 --saida " + test::shellQuoted(out);
}

// The files of a folder by name, with their bytes.
std::map<std::string, std::string> filesOf(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& f : test::filesUnder(dir)) files[f] = test::readFile(dir + f);
    return files;
}

// ---------------------------------------------------------------------------------------------
// A municipality folder with accents gives the same collector files as an ASCII one, embedded and
// through the server, whatever the locale of the process.
TEST(RealInstallations, AnAccentedFolderGivesTheSameCollectorFiles) {
    test::TempDir dir;
    const std::string ascii = dir.str() + "ascii/inst", asciiOut = dir.str() + "ascii/out/";
    fs::create_directories(asciiOut);
    test::copyDemoInstallation(ascii);
    ASSERT_EQ(siops("LC_ALL=C.UTF-8", gerarArgs(ascii, asciiOut, 6)).exit, 0);
    const auto expected = filesOf(asciiOut);
    ASSERT_EQ(expected.size(), 3u);

    struct Case {
        const char* name;
        const char* env;
        bool server;
    };
    const Case cases[] = {
        {"embedded, C locale", "LC_ALL=C", false},
        {"embedded, C.UTF-8", "LC_ALL=C.UTF-8", false},
        {"embedded, no locale variable at all", "-u LC_ALL -u LANG -u LC_CTYPE", false},
        {"server, C locale", "LC_ALL=C", true},
        {"server, C.UTF-8", "LC_ALL=C.UTF-8", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.server && !test::sharedServer()) continue;  // server-mode cases run with SIOPS_TEST_SERVER set
        const std::string town = dir.str() + std::to_string(++n) + "/SÃO JOÃO DO PIAUÍ/";
        const std::string inst = town + "inst", out = town + "saída/";
        fs::create_directories(out);
        if (c.server) {
            demo::InstallationOptions options;
            options.server = test::sharedServer();
            test::copyDemoInstallation(inst, options);
        } else {  // made by the command line in the accented folder
            const Result demo = siops(c.env, "demo " + test::shellQuoted(inst));
            ASSERT_EQ(demo.exit, 0) << demo.out;
        }
        const Result gerar = siops(c.env, gerarArgs(inst, out, 6));
        ASSERT_EQ(gerar.exit, 0) << gerar.out;
        EXPECT_EQ(filesOf(out), expected);
    }
}

// A demo that fails on the way (here: the Firebird installation it is pointed at is broken, so no
// database can be written after the folders, NUVA.INI and the code tables) removes what it made, so
// that the same command can be run again.
TEST(RealInstallations, AFailedDemoLeavesNothingBehind) {
    test::TempDir dir;
    struct Case {
        const char* name;
        bool folderExists;  // the folder is there (empty) before the command
    };
    const Case cases[] = {{"a new folder", false}, {"an empty folder of the user's", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string inst = dir.str() + c.name + "/SÃO JOÃO/inst";
        if (c.folderExists) fs::create_directories(inst);
        const Result failed = siops("FIREBIRD=" + test::shellQuoted(dir.str() + "no-firebird"),
                                    "demo " + test::shellQuoted(inst));
        EXPECT_EQ(failed.exit, 3) << failed.out;
        EXPECT_EQ(fs::exists(inst), c.folderExists);
        if (c.folderExists) {
            EXPECT_TRUE(test::filesUnder(inst).empty());
            EXPECT_TRUE(fs::is_empty(inst));
        }
        const Result again = siops("LC_ALL=C", "demo " + test::shellQuoted(inst));
        EXPECT_EQ(again.exit, 0) << again.out;
    }
}

// ---------------------------------------------------------------------------------------------
// The accounting system holds the year's database open (embedded) while the programs run beside it.

TEST(RealInstallations, TwoProcessesOnOneLocalDatabase) {
    test::DemoInstallation inst;
    // This process stands for the accounting system: its own attachment, and the relationship
    // editor open with pending changes.
    RecordingUserInterface ui;
    Tdm dm(ui);
    dm.initialize();
    RelationshipModel editor(dm, ui, RelationshipMode::Revenue);
    editor.show();
    ASSERT_GT(editor.rowCount(YearTab::Current), 0u);

    // A second process generates on the same installation.
    const Result gerar = siops("LC_ALL=C", gerarArgs(inst.inst(), inst.out(), 6));
    ASSERT_EQ(gerar.exit, 0) << gerar.out;
    EXPECT_EQ(test::filesUnder(inst.out()).size(), 3u);

    // The desktop program open on the installation, and the command line beside it.
    const std::string nuva = std::string(SIOPS_BIN_DIR) + "/siops-nuva";
    if (access(nuva.c_str(), X_OK) != 0) return;  // a build without the desktop program
    const pid_t child = fork();
    if (child == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(nuva.c_str(), nuva.c_str(), "--config-dir", inst.inst().c_str(), "maria", nullptr);
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // Its attachment shows among the database's attachments.
    const auto attachments = [&] {
        fb::Transaction tr(dm.Conexao.connection(), true);
        return asInteger(
            fb::query(tr, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0").rows.at(0).at(0));
    };
    const std::int64_t ours = attachments();
    const bool up = test::waitFor([&] { return attachments() > ours; });
    fs::remove_all(inst.out());
    fs::create_directories(inst.out());
    const Result beside = siops("LC_ALL=C.UTF-8", gerarArgs(inst.inst(), inst.out(), 1));
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(up) << "the desktop program did not attach";
    EXPECT_EQ(beside.exit, 0) << beside.out;
    EXPECT_EQ(test::filesUnder(inst.out()).size(), 3u);
}

// ---------------------------------------------------------------------------------------------
// The server is down when the program starts: the database is there, so not "não encontrada" but
// the connection message, which says what happened; the program is asked to end, and no reconnect is
// tried after that.
TEST(RealInstallations, StartUpWithTheServerDownSaysSoAndEnds) {
    const std::string server = "127.0.0.1/" + std::to_string(test::OwnFirebirdServer::freePort());
    test::DemoInstallation inst(server);
    RecordingUserInterface ui;
    Tdm dm(ui);
    ActionGuard guard(ui, [&dm] { dm.reconnect(); });
    EXPECT_FALSE(guard.run([&dm] { dm.initialize(); }));
    ASSERT_EQ(ui.messages.size(), 1u);
    // The server as the settings name it, its port included.
    EXPECT_EQ(ui.messages[0].text.rfind(
                  std::string(msg::kConnectionFailure) + "\r" + msg::serverUnreachable(server), 0),
              0u)
        << ui.messages[0].text;
    EXPECT_TRUE(ui.terminationRequested);
    EXPECT_TRUE(dm.terminationRequested());
}

// ---------------------------------------------------------------------------------------------
// The server is restarted while the program runs. Every path finds its attachment dead: the user is
// told to try again (and the current year is reconnected), and the next try works, on the current
// year's connection as on the following year's.
TEST(ServerFault, EveryPathWorksAgainAfterTheServerRestarts) {
    if (const std::string why = test::whyNoOwnServer(); !why.empty()) GTEST_SKIP() << why;

    struct Case {
        const char* name;
        // Does the work once and says whether it went through (raises what the work raises).
        std::function<void(Tdm&, RecordingUserInterface&, test::DemoInstallation&)> work;
    };
    int round = 0;
    const Case cases[] = {
        {"entity search", [](Tdm& dm, RecordingUserInterface&,
                             test::DemoInstallation&) { EXPECT_EQ(dm.entitySearch().rowCount(), 3u); }},
        {"relationship editor save",
         [&round](Tdm& dm, RecordingUserInterface& ui, test::DemoInstallation&) {
             RelationshipModel editor(dm, ui, RelationshipMode::Revenue);
             editor.show();
             MemTable& t = editor.table(YearTab::Current);
             const std::size_t r = editor.rowAt(YearTab::Current, 0);
             t.edit(r);
             t.setField("CONTA_SIOPS_2016", std::string("11120200") + std::to_string(10 + ++round));
             t.post();
             const SaveOutcome saved = editor.save();
             EXPECT_TRUE(saved.saved);
             EXPECT_EQ(saved.rowsWritten, 1);
         }},
        {"6th-bimester run (both years' connections)",
         [](Tdm& dm, RecordingUserInterface& ui, test::DemoInstallation& inst) {
             test::HookedEvents events;
             GenerationRun run(dm, ui, events);
             EXPECT_EQ(run.run(test::demoInput(inst, 6)), RunOutcome::Success);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::OwnServerSession session;
        auto& [serverDir, server, inst, ui, dm, guard] = session;
        ASSERT_TRUE(guard.run([&] { dm.initialize(); }));
        ASSERT_TRUE(guard.run([&] { c.work(dm, ui, inst); }));

        server.stop(SIGKILL);
        server.start();
        ui.messages.clear();
        // The first try after the restart finds the attachment gone: the connection message.
        if (!guard.run([&] { c.work(dm, ui, inst); })) {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text.rfind(msg::kConnectionFailure, 0), 0u) << ui.messages[0].text;
        }
        // The next one works.
        ui.messages.clear();
        EXPECT_TRUE(guard.run([&] { c.work(dm, ui, inst); }));
        for (const UserMessage& m : ui.messages) EXPECT_NE(m.icon, MessageIcon::Error) << m.text;
        EXPECT_FALSE(ui.terminationRequested);
    }
}

}  // namespace
}  // namespace siops
