#include "support/demo_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace siops::test {
namespace fs = std::filesystem;

namespace {

// The user's folder for made installations, or empty when it is not the user's alone (then each
// process makes its own).
fs::path userFolder() {
    const fs::path folder = fs::temp_directory_path() / ("siops-tests-demo-" + std::to_string(geteuid()));
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return folder;
}

// This test program's name, and a mark of its build: the installation is made by its own code.
std::pair<std::string, std::string> programAndBuild() {
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    struct stat st {};
    if (::stat(exe.c_str(), &st) != 0) throw std::runtime_error("cannot read " + exe.string());
    // The program is named with its build folder too: the builds of other trees (another worktree,
    // the sanitizer builds) keep their installations while this one replaces its own older ones.
    char tree[32];
    std::snprintf(tree, sizeof tree, "%zx", std::hash<std::string>{}(exe.parent_path().string()));
    return {exe.filename().string() + "@" + tree, std::to_string(st.st_mtim.tv_sec) + "." +
                                                      std::to_string(st.st_mtim.tv_nsec) + "." +
                                                      std::to_string(st.st_size)};
}

std::string optionsKey(const demo::InstallationOptions& o) {
    return "scale" + std::to_string(o.municipality.scale) + "-seed" + std::to_string(o.municipality.seed) +
           (o.followingYear ? "-following" : "");
}

// Holds an exclusive lock on a file while it lives.
class FileLock {
public:
    explicit FileLock(const fs::path& file) : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + file.string());
    }
    ~FileLock() { ::close(fd_); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

struct Made {
    fs::path dir;
    demo::Municipality model;
};

// The installation made with options: by this process, or by an earlier one of this program's build.
const Made& madeInstallation(const demo::InstallationOptions& options) {
    static std::mutex mutex;
    static std::map<std::string, Made> made;
    static std::vector<std::unique_ptr<TempDir>> ownFolders;
    const std::lock_guard<std::mutex> guard(mutex);
    const std::string key = optionsKey(options);
    if (const auto it = made.find(key); it != made.end()) return it->second;

    demo::InstallationOptions make;
    make.municipality = options.municipality;
    make.followingYear = options.followingYear;
    const fs::path folder = userFolder();
    if (folder.empty()) {
        ownFolders.push_back(std::make_unique<TempDir>());
        demo::Municipality model = demo::createInstallation(ownFolders.back()->str(), make);
        return made[key] = {ownFolders.back()->path(), std::move(model)};
    }
    const auto [program, build] = programAndBuild();
    const fs::path dir = folder / (program + "-" + build + "-" + key);
    {
        const FileLock lock(folder / (program + ".lock"));
        // A folder of that name is complete: it gets its name once made.
        if (!fs::exists(dir)) {
            // What earlier builds of this program made goes.
            for (const auto& e : fs::directory_iterator(folder)) {
                const std::string name = e.path().filename().string();
                if (name.rfind(program + "-", 0) == 0 && name.rfind(program + "-" + build + "-", 0) != 0)
                    fs::remove_all(e.path());
            }
            fs::path partial = dir;
            partial += ".partial";
            fs::remove_all(partial);
            demo::createInstallation(partial.string() + "/", make);
            fs::rename(partial, dir);
        }
    }
    return made[key] = {dir, demo::buildMunicipality(options.municipality)};
}

}  // namespace

demo::Municipality copyDemoInstallation(const std::string& dir, const demo::InstallationOptions& options) {
    const Made& made = madeInstallation(options);
    fs::create_directories(dir);
    fs::copy(made.dir, dir, fs::copy_options::recursive);
    demo::writeNuvaIni(dir, made.model.current.year, options.server);
    return made.model;
}

DemoInstallation::DemoInstallation(const std::string& server) {
    demo::InstallationOptions options;
    options.server = server;
    model = copyDemoInstallation(inst(), options);
    fs::create_directories(out());
    setenv("NUVA_CONFIG_DIR", inst().c_str(), 1);
}

DemoInstallation::~DemoInstallation() { unsetenv("NUVA_CONFIG_DIR"); }

}  // namespace siops::test
