#include "support/test_support.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace siops::test {

namespace {

// A test process opens the databases of many installations of its own one after the other, and the
// programs it starts open them beside it; the engine takes its lock folder once per process, from
// FIREBIRD_LOCK. Every test process (and what it starts) therefore shares one lock folder of the
// user's, unless the one running the tests set FIREBIRD_LOCK. Tests of the programs' own choice of a
// lock folder take the variable out of the environment of the programs they start.
[[maybe_unused]] const bool sharedLockFolder = [] {
    if (const char* lock = std::getenv("FIREBIRD_LOCK"); lock && *lock) return false;
    std::string folder =
        (std::filesystem::temp_directory_path() / ("siops-tests-lock-" + std::to_string(geteuid()))).string();
    mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0) {
        folder = (std::filesystem::temp_directory_path() / "siops-tests-lock-XXXXXX").string();
        if (!mkdtemp(folder.data())) return false;
    }
    setenv("FIREBIRD_LOCK", folder.c_str(), 1);
    return true;
}();

}  // namespace

namespace {
void setOrClear(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}
}  // namespace

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setOrClear(name_, value);
}

ScopedEnv::~ScopedEnv() { setOrClear(name_, old_); }

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "siops-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Read-only folders made by a test must not stop the clean-up.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::map<std::string, std::string> collectorLinesByCode(const std::string& bytes) {
    std::map<std::string, std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        const std::string l = bytes.substr(start, end - start);
        const std::size_t a = l.find(';'), b = l.find(';', a + 1);
        lines[l.substr(a + 1, b - a - 1)] = l;
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return lines;
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

int runWithFileSizeLimit(std::size_t bytes, const std::function<int()>& fn) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 100;
        try {
            code = fn();
        } catch (...) {
            code = 101;
        }
        _exit(code);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

CommandResult runCommand(const std::string& shellCommand) {
    CommandResult r;
    FILE* p = popen((shellCommand + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string testName(const std::string& description) {
    std::string name;
    for (const char c : description) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

const char* sharedServer() {
    const char* s = std::getenv("SIOPS_TEST_SERVER");
    return s && *s ? s : nullptr;
}

bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace siops::test
