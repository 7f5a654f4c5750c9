#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "fixtures/demo_installation.h"
#include "hardening/hardening_support.h"
#include "support/demo_copy.h"
#include "support/test_support.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

constexpr const char* kSecret = "S3cr3t-Xyz";

struct Result {
    int exit = -1;
    std::string out, err;
};

extern "C" char** environ;

// Runs the command line with the password setting set to the secret; standard output and error
// are kept apart. Everything the child needs is prepared before fork: it only redirects and execs.
Result siopsWithSecret(const std::vector<std::string>& args, const std::string& scratch) {
    const std::string outFile = scratch + "stdout", errFile = scratch + "stderr";
    std::vector<std::string> argv = {std::string(SIOPS_BIN_DIR) + "/siops"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = {std::string("SIOPS_DB_PASSWORD=") + kSecret};
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("SIOPS_DB_PASSWORD=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execve(cargv[0], cargv.data(), cenv.data());
        _exit(127);
    }
    close(out);
    close(err);
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = test::readFile(outFile);
    r.err = test::readFile(errFile);
    return r;
}

// The database password never leaves the program: not on the terminal, not in a message, not in any
// file it writes, also when the login fails or the server cannot be reached.
TEST(Secrets, ThePasswordAppearsInNoOutputAndNoFile) {
    struct Case {
        const char* name;
        std::string server;
        std::string says;  // in standard error
    };
    std::vector<Case> cases = {
        {"a server that does not answer", "127.0.0.1/3059", "Unable to complete network request"}};
    if (const char* server = test::sharedServer())
        cases.push_back({"a wrong password", server, "Your user name and password are not defined"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string inst = dir.str() + "inst/", out = dir.str() + "out/", scratch = dir.str();
        siops::test::copyDemoInstallation(inst);
        demo::writeNuvaIni(inst, 2016, c.server);
        fs::create_directories(out);
        // The SQL trace, when it is asked for, is a file the program writes too.
        test::ScopedEnv trace("SIOPS_SQL_TRACE", out + "trace.sql");

        const std::vector<std::vector<std::string>> runs = {
            {"--config-dir", inst, "gerar", "--bimestre", "6", "--ibge", "221100", "--versao", "3.1.2",
             "--saida", out},
            {"--config-dir", inst, "caminho", "B", "BS", "D", "TD"},
        };
        const Result gerar = siopsWithSecret(runs[0], scratch);
        EXPECT_EQ(gerar.exit, 3) << gerar.out << gerar.err;
        EXPECT_NE(gerar.err.find(c.says), std::string::npos) << gerar.err;
        const Result caminho = siopsWithSecret(runs[1], scratch);
        EXPECT_EQ(caminho.exit, 0) << caminho.err;
        for (const Result* r : {&gerar, &caminho}) {
            EXPECT_EQ(r->out.find(kSecret), std::string::npos) << r->out;
            EXPECT_EQ(r->err.find(kSecret), std::string::npos) << r->err;
        }
        fs::remove(scratch + "stdout");
        fs::remove(scratch + "stderr");
        EXPECT_EQ(test::filesContaining(dir.path(), kSecret), std::vector<std::string>{});
        EXPECT_FALSE(test::filesUnder(inst).empty());
    }
}

}  // namespace
}  // namespace siops
