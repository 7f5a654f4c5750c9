#include "hardening/own_firebird_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "shell/login_settings.h"
#include "support/test_support.h"

extern char** environ;

namespace siops::test {
namespace fs = std::filesystem;

namespace {

constexpr const char* kServerProgram = "/usr/sbin/firebird";
constexpr const char* kIsql = "/usr/bin/isql-fb";
constexpr const char* kConfigDir = "/etc/firebird/3.0/";
// The installed server's root folder: its message file and the character-set library its
// configuration names relative to the root ($(root)/intl/fbintl).
constexpr const char* kRoots[] = {"/usr/lib/x86_64-linux-gnu/firebird/3.0/", "/usr/lib/firebird/3.0/",
                                  "/opt/firebird/"};

int freeLoopbackPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (s >= 0) close(s);
        throw std::runtime_error("no free loopback port");
    }
    close(s);
    return ntohs(a.sin_port);
}

bool accepts(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// The environment of the server's programs: ours, with FIREBIRD and FIREBIRD_LOCK pointing at the
// test's own folders. Built before fork, so that the child only calls exec.
std::vector<std::string> firebirdEnvironment(const std::string& dir) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "FIREBIRD=", 9) != 0 && std::strncmp(*e, "FIREBIRD_LOCK=", 14) != 0 &&
            std::strncmp(*e, "LC_ALL=", 7) != 0)
            env.emplace_back(*e);
    env.push_back("FIREBIRD=" + dir);
    env.push_back("FIREBIRD_LOCK=" + dir + "lock");
    // The server opens the files named by its clients in UTF-8: it needs a UTF-8 locale for that.
    env.push_back("LC_ALL=C.UTF-8");
    return env;
}

// Starts program with args in dir, its output into log; returns its pid.
pid_t spawn(const std::string& dir, const std::vector<std::string>& args, const std::string& log) {
    std::vector<std::string> env = firebirdEnvironment(dir);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const pid_t pid = fork();
    if (pid == 0) {
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        if (chdir(dir.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (out >= 0) close(out);
    if (pid < 0) throw std::runtime_error("fork failed");
    return pid;
}

}  // namespace

bool OwnFirebirdServer::available() { return access(kServerProgram, X_OK) == 0 && access(kIsql, X_OK) == 0; }

int OwnFirebirdServer::freePort() { return freeLoopbackPort(); }

OwnFirebirdServer::OwnFirebirdServer(const std::string& dir) : dir_(dir) {
    if (dir_.empty() || dir_.back() != '/') dir_ += '/';
    fs::create_directories(dir_ + "lock");
    for (const char* conf : {"plugins.conf", "fbtrace.conf", "fbintl.conf"})
        if (access((std::string(kConfigDir) + conf).c_str(), R_OK) == 0)
            fs::copy_file(std::string(kConfigDir) + conf, dir_ + conf, fs::copy_options::overwrite_existing);
    for (const char* root : kRoots) {
        if (!fs::exists(std::string(root) + "firebird.msg")) continue;
        fs::copy_file(std::string(root) + "firebird.msg", dir_ + "firebird.msg",
                      fs::copy_options::overwrite_existing);
        // The character-set library is found under $(root)/intl and registered by its real path: a
        // copy in a folder of our own, not a link to the installed one.
        fs::create_directories(dir_ + "intl");
        for (const auto& entry : fs::directory_iterator(std::string(root) + "intl"))
            if (entry.path().extension() == ".so")
                fs::copy_file(entry.path(), dir_ + "intl/" + entry.path().filename().string(),
                              fs::copy_options::overwrite_existing);
        break;
    }
    port_ = freeLoopbackPort();
    writeFile(dir_ + "firebird.conf", "RemoteServicePort = " + std::to_string(port_) +
                                          "\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = " + dir_ +
                                          "security3.fdb\nUdfAccess = None\n");
    writeFile(dir_ + "databases.conf", "security.db = " + dir_ + "security3.fdb\n");

    // The server's own security database, made from nothing with the program's login in it through
    // the embedded engine before the server holds it open (the user manager makes its tables on the
    // first CREATE USER). Nothing of the system's is read: an ordinary user can run it.
    const DatabaseLogin login = databaseLogin();
    std::string password;
    for (const char c : login.password) password += c == '\'' ? std::string("''") : std::string(1, c);
    fs::remove(dir_ + "security3.fdb");
    writeFile(dir_ + "login.sql", "CREATE DATABASE '" + dir_ + "security3.fdb';\nCREATE USER " + login.user +
                                      " PASSWORD '" + password + "';\nCOMMIT;\n");
    const pid_t isql =
        spawn(dir_, {kIsql, "-q", "-user", "SYSDBA", "-i", dir_ + "login.sql"}, dir_ + "isql.log");
    int status = 0;
    waitpid(isql, &status, 0);
    fs::remove(dir_ + "login.sql");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the login could not be created: " + readFile(dir_ + "isql.log"));

    start();
}

void OwnFirebirdServer::start() {
    if (running()) return;
    int status = 0;
    pid_ = spawn(dir_, {kServerProgram}, dir_ + "server.log");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!accepts(port_)) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("the server ended at once: " + readFile(dir_ + "server.log"));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            stop(SIGKILL);
            throw std::runtime_error("the server did not listen on port " + std::to_string(port_));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

OwnFirebirdServer::~OwnFirebirdServer() {
    if (running()) stop(SIGKILL);
}

void OwnFirebirdServer::pause() {
    if (pid_ > 0) kill(pid_, SIGSTOP);
}

void OwnFirebirdServer::resume() {
    if (pid_ > 0) kill(pid_, SIGCONT);
}

void OwnFirebirdServer::stop(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    kill(pid_, SIGCONT);  // a server held still takes its signal
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
}

}  // namespace siops::test
