// The programs as an accountant's desktop login runs them: not root, not in the firebird group, a
// home of its own, no FIREBIRD_LOCK. When the tests run as root (as CI runs them) the programs run as
// nobody, and a second unprivileged user shares the installation where two users are needed; run by
// an ordinary user, the programs run as that user and the rows that need two users are skipped.

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace siops::test {
namespace {
namespace fs = std::filesystem;

const std::string kBin = SIOPS_BIN_DIR;

struct Account {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;  // supplementary groups
};

bool asRoot() { return geteuid() == 0; }

// nobody, or the user running the tests.
Account firstUser() { return asRoot() ? Account{65534, 65534, {}} : Account{geteuid(), getegid(), {}}; }
// A second user with no entry of its own in the user database (root can take any identity).
constexpr uid_t kSecondUid = 65530;
constexpr gid_t kSharedGroup = 65531;

std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The environment a fresh desktop login has: none of the lock or root folders the tests use.
std::string cleanEnvironment(const std::string& home) {
    return "env -u FIREBIRD_LOCK -u FIREBIRD -u SIOPS_FIREBIRD_LOCK_CHOSEN -u NUVA_CONFIG_DIR -u XDG_CACHE_HOME "
           "-u XDG_CONFIG_HOME -u SIOPS_TEST_SERVER HOME=" +
           shellQuoted(home) + " LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen ";
}

// The shell command that runs command as the account (as root: through setpriv).
std::string as(const Account& a, const std::string& home, const std::string& command) {
    std::string prefix;
    if (asRoot()) {
        prefix = "setpriv --reuid=" + std::to_string(a.uid) + " --regid=" + std::to_string(a.gid);
        if (a.groups.empty()) {
            prefix += " --clear-groups ";
        } else {
            prefix += " --groups=";
            for (size_t i = 0; i < a.groups.size(); ++i)
                prefix += (i ? "," : "") + std::to_string(a.groups[i]);
            prefix += " ";
        }
    }
    return prefix + cleanEnvironment(home) + command + " 2>&1";
}

void own(const fs::path& p, const Account& a, mode_t mode) {
    if (asRoot()) {
        ASSERT_EQ(chown(p.c_str(), a.uid, a.gid), 0) << p;
    }
    ASSERT_EQ(chmod(p.c_str(), mode), 0) << p;
}

// Not one of the engine's English texts before the Portuguese.
void expectPortugueseFirst(const std::string& out) {
    for (const char* english : {"operating system directive", "Permission denied", "I/O error",
                                "Unable to complete", "lock files directory"}) {
        const auto at = out.find(english);
        if (at == std::string::npos) continue;
        const auto detail = out.find("Detalhe técnico");
        EXPECT_TRUE(detail != std::string::npos && detail < at) << "English before its Portuguese:\n" << out;
    }
}

class OrdinaryUser : public ::testing::Test {
protected:
    void SetUp() override {
        // Everyone may pass through the test's folder; what lies in it belongs to the user.
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        user = firstUser();
        const std::string own_ = dir.str() + "user/";
        fs::create_directories(own_);
        own(own_, user, 0755);
        home = own_ + "home";
        fs::create_directories(home);
        own(home, user, 0700);
        inst = own_ + "inst/";
        out = own_ + "out/";
    }

    CommandResult siops(const std::string& args, const Account& a) {
        return runCommand(as(a, home, shellQuoted(kBin + "/siops") + " " + args));
    }
    CommandResult siops(const std::string& args) { return siops(args, user); }
    std::string installation() const { return "--config-dir " + shellQuoted(inst) + " "; }
    std::string generate(int bimester) const {
        return installation() + "gerar --bimestre " + std::to_string(bimester) +
               " --ibge 221100 --versao 3.1.2 --saida " + shellQuoted(out);
    }

    // The demo installation, made by the user itself in a folder of its own.
    void makeInstallation() {
        fs::create_directories(out);
        own(out, user, 0777);
        const CommandResult r = siops("demo " + shellQuoted(inst));
        ASSERT_EQ(r.exit, 0) << r.out;
    }

    TempDir dir;
    Account user{};
    std::string home, inst, out;
};

// The everyday commands of the command line, in the order a user meets them, on embedded databases.
TEST_F(OrdinaryUser, EveryCommandWorksOnLocalDatabases) {
    ASSERT_NO_FATAL_FAILURE(makeInstallation());
    struct Row {
        const char* what;
        std::string args;
        std::vector<int> exits;
        const char* shows;
    };
    const std::vector<Row> rows = {
        {"1st bimester", generate(1), {0}, "Arquivos Gerados Com Sucesso!"},
        {"6th bimester", generate(6), {0}, "Arquivos Gerados Com Sucesso!"},
        // The demo leaves accounts out on purpose: 1 says so.
        {"conferência", installation() + "conferir --bimestre 6", {0, 1}, "Receita - exercício 2016"},
        {"automatic relationship", installation() + "relacionamento automatico --receita", {0}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const CommandResult r = siops(row.args);
        EXPECT_NE(std::find(row.exits.begin(), row.exits.end(), r.exit), row.exits.end()) << r.out;
        EXPECT_NE(r.out.find(row.shows), std::string::npos) << r.out;
        expectPortugueseFirst(r.out);
    }
    // The locks of the installation's databases lie in it, the user's alone (the data root is not
    // open to a group).
    struct stat st {};
    ASSERT_EQ(stat((inst + ".siops-nuva-lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, user.uid);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// The folder of the program's Firebird set-up comes from HOME or XDG_CACHE_HOME as the session
// spells them: a final "/" or a doubled one changes nothing.
TEST_F(OrdinaryUser, AHomeOrCacheFolderSpelledWithSlashesWorks) {
    struct Row {
        const char* what;
        std::string home;
        std::string cache;  // empty: not set
    };
    const std::vector<Row> rows = {
        {"HOME with a final slash", home + "/", ""},
        {"HOME with a doubled slash", home + "//", ""},
        {"XDG_CACHE_HOME with a final slash", home, home + "/cache/"},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh cache each time: the set-up is made from the spelling the row gives.
        const std::string cache = home + "/cache";
        runCommand("rm -rf " + shellQuoted(home + "/.cache") + " " + shellQuoted(cache));
        const std::string target = inst + "demo" + std::to_string(++n);
        const std::string env = row.cache.empty() ? "" : "env XDG_CACHE_HOME=" + shellQuoted(row.cache) + " ";
        fs::create_directories(inst);
        own(inst, user, 0755);
        const CommandResult r = runCommand(
            as(user, row.home, env + shellQuoted(kBin + "/siops") + " demo " + shellQuoted(target)));
        EXPECT_EQ(r.exit, 0) << r.out;
        EXPECT_NE(r.out.find("Instalação de demonstração criada"), std::string::npos) << r.out;
    }
}

// The desktop program's own tests of the relationship editor (its windows on embedded databases),
// run whole as the ordinary user.
TEST_F(OrdinaryUser, TheDesktopEditorWorks) {
    if (!asRoot()) GTEST_SKIP() << "run as an ordinary user, the window tests already are";
    const std::string program = kBin + "/test_relationship_editor";
    if (!fs::exists(program)) GTEST_SKIP() << "built without the desktop program";
    const CommandResult r =
        runCommand(as(user, home, "env TMPDIR=" + shellQuoted(home) + " " + shellQuoted(program)));
    EXPECT_EQ(r.exit, 0) << r.out;
    EXPECT_NE(r.out.find(", 0 failed,"), std::string::npos) << r.out;
}

// A user who cannot use the installation's lock folder is told so, with the folder and what to do,
// and nothing is written.
TEST_F(OrdinaryUser, ALockFolderOfAnotherUserIsRefusedClearly) {
    if (!asRoot()) GTEST_SKIP() << "needs a second user";
    ASSERT_NO_FATAL_FAILURE(makeInstallation());
    // The databases are open to the second user; the lock folder, made by the first, is not.
    ASSERT_EQ(siops(generate(1)).exit, 0);
    for (const auto& e : fs::recursive_directory_iterator(inst))
        if (e.path().filename() != ".siops-nuva-lock" &&
            e.path().parent_path().filename() != ".siops-nuva-lock")
            chmod(e.path().c_str(), e.is_directory() ? 0777 : 0666);
    chmod(inst.c_str(), 0777);
    const Account second{kSecondUid, kSecondUid, {}};
    const std::string secondHome = dir.str() + "home2";
    fs::create_directories(secondHome);
    own(secondHome, second, 0700);
    const CommandResult r = runCommand(as(
        second, secondHome, shellQuoted(kBin + "/siops") + " " + installation() + "conferir --bimestre 1"));
    EXPECT_EQ(r.exit, 3) << r.out;
    EXPECT_NE(r.out.find("pasta de bloqueios \"" + inst + ".siops-nuva-lock\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("FIREBIRD_LOCK"), std::string::npos) << r.out;
    expectPortugueseFirst(r.out);
}

// Two users who share an installation through a group: the desktop program of one holds the
// databases open while the other generates; both use the installation's one lock folder, and the
// databases come out whole.
TEST_F(OrdinaryUser, TwoUsersOfOneInstallationShareItsLocks) {
    if (!asRoot()) GTEST_SKIP() << "needs a second user";
    // The installation's folder belongs to a group both users are in, with the set-group-ID bit.
    user.groups = {kSharedGroup};
    fs::create_directories(inst);
    own(inst, user, 02770);
    ASSERT_EQ(chown(inst.c_str(), user.uid, kSharedGroup), 0);
    ASSERT_EQ(chmod(inst.c_str(), 02770), 0);
    const CommandResult made =
        runCommand(as(user, home,
                      "sh -c " + shellQuoted("umask 007 && " + shellQuoted(kBin + "/siops") +
                                             " demo --substituir " + shellQuoted(inst))));
    ASSERT_EQ(made.exit, 0) << made.out;
    fs::create_directories(out);
    ASSERT_EQ(chmod(out.c_str(), 0777), 0);

    const Account second{kSecondUid, kSecondUid, {kSharedGroup}};
    const std::string secondHome = dir.str() + "home2";
    fs::create_directories(secondHome);
    own(secondHome, second, 0700);

    // The second user's desktop program, attached to the year's database until it is ended.
    const std::string desktop = kBin + "/siops-nuva";
    if (!fs::exists(desktop)) GTEST_SKIP() << "built without the desktop program";
    const std::string log = dir.str() + "desktop.log";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setpgid(0, 0);
        const std::string cmd =
            as(second, secondHome,
               shellQuoted(desktop) + " --config-dir " + shellQuoted(inst) + " NUVA maria") +
            " > " + shellQuoted(log);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Attached: the engine keeps a lock table of the database in the lock folder.
    const bool attached = waitFor([&] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(inst + ".siops-nuva-lock", ec))
            if (e.path().filename().string().rfind("fb_lock_", 0) == 0) return true;
        return false;
    });

    const CommandResult run = siops(generate(6));
    kill(-pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(attached) << readFile(log);
    EXPECT_EQ(run.exit, 0) << run.out;
    EXPECT_NE(run.out.find("Arquivos Gerados Com Sucesso!"), std::string::npos) << run.out;

    // Both databases whole.
    for (const char* db : {"ARQ2016/NUVA2016.FDB", "ARQ2017/NUVA2017.FDB"}) {
        const CommandResult check =
            runCommand(as(user, home,
                          "env FIREBIRD_LOCK=" + shellQuoted(inst + ".siops-nuva-lock") +
                              " gfix -v -full -user SYSDBA " + shellQuoted(inst + db)));
        EXPECT_EQ(check.exit, 0) << db << "\n" << check.out;
        EXPECT_EQ(check.out, "") << db;
    }
}

// A lock folder that a user outside the installation could change is refused before a database is
// opened (nothing written), naming the folder and what to run; one of the user's own that everyone
// could change is closed to others, and that is said. A relative FIREBIRD_LOCK is refused.
TEST_F(OrdinaryUser, ALockFolderOthersCouldChangeIsRefused) {
    ASSERT_NO_FATAL_FAILURE(makeInstallation());
    const std::string lock = inst + ".siops-nuva-lock";
    struct Row {
        const char* what;
        bool needsRoot;
        std::function<void()> prepare;
        std::string environment;
        int exit;
        std::string says;
        mode_t modeAfter;  // of the lock folder; 0: not looked at
    };
    // daemon: a user the system knows, outside the user's group; the folder is the group's all the same.
    const Account outsider{1, user.gid, {}};
    const std::vector<Row> rows = {
        {"everyone may write, another user's", true,
         [&] {
             own(lock, Account{kSecondUid, user.gid, {}}, 0777);
         },
         "", 3, "pode ser alterada por qualquer usuário desta máquina", 0},
        {"everyone may write, the user's own", false, [&] { own(lock, user, 0777); }, "", 0,
         "ela foi fechada aos outros usuários", 0770},
        {"another group may write", true,
         [&] {
             own(lock, Account{user.uid, kSharedGroup, {}}, 0770);
         },
         "", 3, "pode ser alterada pelo grupo", 0},
        {"a user outside the installation's group owns it", true, [&] { own(lock, outsider, 0770); }, "", 3,
         "que não é do grupo da instalação", 0},
        {"a relative FIREBIRD_LOCK", false, [&] { own(lock, user, 0700); }, "env FIREBIRD_LOCK=lock ", 3,
         "a variável de ambiente FIREBIRD_LOCK (\"lock\") não é um caminho completo", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.needsRoot && !asRoot()) continue;
        row.prepare();
        for (const auto& e : fs::directory_iterator(out)) fs::remove(e.path());
        const CommandResult r =
            runCommand(as(user, home, row.environment + shellQuoted(kBin + "/siops") + " " + generate(1)));
        EXPECT_EQ(r.exit, row.exit) << r.out;
        EXPECT_NE(r.out.find(row.says), std::string::npos) << r.out;
        if (row.exit != 0) {
            EXPECT_NE(r.out.find(row.environment.empty() ? lock : "FIREBIRD_LOCK"), std::string::npos)
                << r.out;
            EXPECT_TRUE(fs::is_empty(out)) << "nothing written";
        }
        if (row.modeAfter != 0) {
            struct stat st {};
            ASSERT_EQ(stat(lock.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, row.modeAfter);
        }
        if (asRoot()) own(lock, user, 0700);
    }
}

// The installation's disk full: the engine maps its lock files there and would die of SIGBUS at the
// first page it could not get. The run is refused first, in words, and nothing changes.
TEST_F(OrdinaryUser, AFullDiskUnderTheLockFolderIsSaidAndNothingChanges) {
    if (!asRoot()) GTEST_SKIP() << "mounts a small file system: needs root";
    fs::create_directories(out);
    own(out, user, 0777);
    struct Row {
        const char* what;
        long long freeBytes;  // left on the small file system once the installation is on it
    };
    for (const Row& row : {Row{"almost nothing free", 16 << 10}, Row{"two megabytes free", 2 << 20}}) {
        SCOPED_TRACE(row.what);
        const std::string small = dir.str() + "small/";
        fs::create_directories(small);
        ASSERT_EQ(runCommand("mount -t tmpfs -o size=64m,mode=0777 tmpfs " + shellQuoted(small)).exit, 0);
        struct Unmount {
            std::string folder;
            ~Unmount() { runCommand("umount " + shellQuoted(folder)); }
        } unmount{small};
        // The installation, made on the small file system by the user; then everything but the row's
        // bytes filled.
        const std::string copy = small + "inst/";
        const CommandResult made = siops("demo " + shellQuoted(copy));
        ASSERT_EQ(made.exit, 0) << made.out;
        struct statvfs fsStat {};
        ASSERT_EQ(statvfs(small.c_str(), &fsStat), 0);
        const long long free =
            static_cast<long long>(fsStat.f_bavail) * static_cast<long long>(fsStat.f_frsize);
        if (free > row.freeBytes) {
            ASSERT_EQ(runCommand("head -c " + std::to_string(free - row.freeBytes) + " /dev/zero > " +
                                 shellQuoted(small + "filler"))
                          .exit,
                      0);
        }
        const std::string sums = "cd " + shellQuoted(copy) + " && find . -type f | sort | xargs md5sum";
        const CommandResult before = runCommand(sums);
        for (const auto& e : fs::directory_iterator(out)) fs::remove(e.path());
        const CommandResult r =
            siops("--config-dir " + shellQuoted(copy) +
                  " gerar --bimestre 6 --ibge 221100 --versao 3.1.2 --saida " + shellQuoted(out));
        EXPECT_EQ(r.exit, 3) << r.out;
        EXPECT_NE(r.out.find("não há espaço livre no disco da pasta de bloqueios do Firebird \"" + copy +
                             ".siops-nuva-lock\""),
                  std::string::npos)
            << r.out;
        EXPECT_TRUE(fs::is_empty(out)) << "nothing written";
        EXPECT_EQ(runCommand(sums).out, before.out) << "the installation changed";
    }
}

// An office: two users of the installation's group, each with the default umask (022), on an
// installation set up for the group (its data open to the group, as an administrator sets it up).
// Both users' runs are kept, whoever ran first; each lists, compares and restores the other's, and
// the history is the group's, never other users'.
TEST_F(OrdinaryUser, TwoUsersOfTheGroupKeepAndShareEveryRun) {
    if (!asRoot()) GTEST_SKIP() << "needs a second user";
    user.groups = {kSharedGroup};
    fs::create_directories(inst);
    ASSERT_EQ(chown(inst.c_str(), user.uid, kSharedGroup), 0);
    ASSERT_EQ(chmod(inst.c_str(), 02770), 0);
    const CommandResult made =
        runCommand(as(user, home,
                      "sh -c " + shellQuoted("umask 007 && " + shellQuoted(kBin + "/siops") +
                                             " demo --substituir " + shellQuoted(inst))));
    ASSERT_EQ(made.exit, 0) << made.out;
    fs::create_directories(out);
    ASSERT_EQ(chmod(out.c_str(), 0777), 0);
    const std::string restored = dir.str() + "restored/";
    fs::create_directories(restored);
    ASSERT_EQ(chmod(restored.c_str(), 0777), 0);

    const Account second{kSecondUid, kSecondUid, {kSharedGroup}};
    const std::string secondHome = dir.str() + "home2";
    fs::create_directories(secondHome);
    own(secondHome, second, 0700);
    const std::string history = inst + "ARQ2016/HISTORICO_SIOPS/";
    const auto umask022 = [&](const Account& a, const std::string& h, const std::string& args) {
        return runCommand(
            as(a, h, "sh -c " + shellQuoted("umask 022 && " + shellQuoted(kBin + "/siops") + " " + args)));
    };
    const auto entries = [&] {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(history, ec))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    struct Step {
        const char* what;
        bool bySecond;
        std::function<std::string()> args;
        int exit;
        std::vector<std::string> says;
        std::vector<std::string> neverSays;
    };
    const std::string firstName = "nobody", secondName = std::to_string(kSecondUid);
    const std::vector<Step> steps = {
        {"the first user's run",
         false,
         [&] { return generate(6); },
         0,
         {"Primeira geração deste bimestre"},
         {"não foi guardada"}},
        {"the second user's run",
         true,
         [&] { return generate(6); },
         0,
         {"Nenhuma mudança desde a geração anterior"},
         {"não foi guardada", "Primeira geração"}},
        {"the first user's run again",
         false,
         [&] { return generate(6); },
         0,
         {"Nenhuma mudança desde a geração anterior"},
         {"não foi guardada"}},
        {"the second user lists them",
         true,
         [&] { return installation() + "historico --formato csv"; },
         0,
         {firstName, secondName},
         {"danificada"}},
        {"the first user compares the last two",
         false,
         [&] { return installation() + "diferencas"; },
         0,
         {"nenhuma diferença"},
         {}},
        {"the second user restores the first user's first run",
         true,
         [&] {
             return installation() + "historico --restaurar " + entries().front() + " --saida " +
                    shellQuoted(restored);
         },
         0,
         {"Arquivo restaurado"},
         {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const CommandResult r =
            step.bySecond ? umask022(second, secondHome, step.args()) : umask022(user, home, step.args());
        EXPECT_EQ(r.exit, step.exit) << r.out;
        for (const std::string& s : step.says)
            EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
        for (const std::string& s : step.neverSays)
            EXPECT_EQ(r.out.find(s), std::string::npos) << s << "\n" << r.out;
    }
    EXPECT_EQ(entries().size(), 3u);
    // The group's: set-group-ID, the group may write, other users nothing; each entry the same.
    for (const std::string& folder : std::vector<std::string>{history, history + entries().back()}) {
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_gid, kSharedGroup) << folder;
        EXPECT_EQ(st.st_mode & 07777, 02770u) << folder;
    }
}

}  // namespace
}  // namespace siops::test
