#pragma once
// Small helpers shared by the test programs.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace siops::test {

// A fresh directory under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string() + "/"; }  // with its trailing separator

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& file);
// The lines of a collector file (CR LF ends) by their code (the line's second item).
std::map<std::string, std::string> collectorLinesByCode(const std::string& bytes);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

// Runs fn in a child process whose files cannot grow past `bytes` (as on a full disk; root is
// stopped too) and returns the child's exit code: fn's result, or -1 when the child died.
int runWithFileSizeLimit(std::size_t bytes, const std::function<int()>& fn);

// A shell command's exit code (-1 when it did not exit) and its standard output and error together.
struct CommandResult {
    int exit = -1;
    std::string out;
};
CommandResult runCommand(const std::string& shellCommand);

// Sets (or, with no value, clears) an environment variable for one scope and puts back what it was.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A row's description as the name of a test of its own: letters and digits, the rest "_".
std::string testName(const std::string& description);

// s quoted for a POSIX shell.
std::string shellQuoted(const std::string& s);

// The Firebird server the test run started for the server-mode tests (SIOPS_TEST_SERVER, e.g.
// "127.0.0.1/3060"), or nullptr when there is none.
const char* sharedServer();

// Waits until condition holds, 30 s at most; false when it never did.
bool waitFor(const std::function<bool()>& condition);

}  // namespace siops::test
