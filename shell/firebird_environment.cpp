#include "shell/firebird_environment.h"

#include <grp.h>
#include <langinfo.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "shell/encoding.h"
#include "shell/environment_settings.h"
#include "shell/errors.h"
#include "shell/messages.h"
#include "shell/system_error_text.h"

// The client library's lock folder, joined with root; exported by libfbclient, though its public
// headers do not declare it.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the library's own name
extern "C" void gds__prefix_lock(char* string, const char* root);

namespace siops::fb {
namespace fs = std::filesystem;

namespace {

// Where Debian and Firebird's own installer put the root folder.
constexpr const char* kInstalledRoots[] = {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/firebird/3.0",
                                           "/opt/firebird"};
constexpr const char* kCompleteMark = ".siops-completo";
constexpr const char* kLockFolderName = ".siops-nuva-lock";
// Set beside FIREBIRD_LOCK when this program chose the folder, so that a program it starts (itself
// on another installation, say) does not take the folder for one the user set.
constexpr const char* kChosenLockVariable = "SIOPS_FIREBIRD_LOCK_CHOSEN";

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(msg::cannotReadFile(file.string()));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The ServerMode a firebird.conf sets ("" when it keeps the default, Super).
std::string serverModeOf(const std::string& conf) {
    std::istringstream in(conf);
    std::string line, mode;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos || !equalsNoCase(trim(line.substr(0, eq)), "ServerMode")) continue;
        mode = trim(line.substr(eq + 1));
        if (const auto hash = mode.find('#'); hash != std::string::npos) mode = trim(mode.substr(0, hash));
    }
    return mode;
}

bool sharesFiles(const std::string& mode) {
    return equalsNoCase(mode, "SuperClassic") || equalsNoCase(mode, "ThreadedShared") ||
           equalsNoCase(mode, "Classic") || equalsNoCase(mode, "MultiProcess");
}

std::string installedRoot() {
    if (const char* f = std::getenv("FIREBIRD"); f && *f) return f;
    for (const char* root : kInstalledRoots)
        if (fs::exists(std::string(root) + "/firebird.conf")) return root;
    return {};
}

// A folder of this user's alone: created with mode 0700 when missing, refused when it is a link,
// someone else's, or writable by others.
void checkPrivate(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error(msg::cannotCreate(dir) + ": " + systemErrorText(errno));
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw std::runtime_error(msg::notAFolder(dir));
    if (st.st_uid != ::geteuid()) throw std::runtime_error(msg::ownedByAnotherUser(dir));
    if (st.st_mode & (S_IWGRP | S_IWOTH)) throw std::runtime_error(msg::writableByOthers(dir));
}

std::string cacheDir() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (xdg && *xdg == '/')
        base = xdg;
    else if (home && *home == '/')
        base = std::string(home) + "/.cache";
    if (!base.empty()) {
        // One spelling of the folder: the engine registers its character-set library by the path it
        // was given and looks it up again by its normal form ("/home/u//.cache" would not match).
        base = fs::path(base).lexically_normal().string();
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        std::error_code ec;
        fs::create_directories(base, ec);
        if (!ec) return base + "/siops-nuva";
    }
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/siops-nuva-" + std::to_string(::geteuid());
}

std::string hexHash(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (const unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

void ensureUtf8Filenames() {
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && (equalsNoCase(codeset, "UTF-8") || equalsNoCase(codeset, "UTF8"))) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
}

// The root folder for the installed root (whose firebird.conf says conf) and the mode, under base,
// made when missing; raises std::runtime_error with the reason when it cannot be made or is not
// safe to use.
std::string makePrivateRoot(const std::string& installedRoot, const std::string& conf,
                            const std::string& mode, const std::string& base) {
    const fs::path installed = fs::path(installedRoot);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(installed))
        names.push_back(entry.path().filename().string());
    std::string identity = fs::weakly_canonical(installed).string() + "\n" + mode + "\n" + conf;
    for (const auto& n : names) identity += "\n" + n;

    checkPrivate(base);
    std::string target = base + "/firebird-" + hexHash(identity);
    if (fs::exists(target + "/" + kCompleteMark)) {
        checkPrivate(target);
        return target;
    }

    std::string pattern = base + "/novo-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error(msg::cannotCreateFolderIn(base) + ": " + systemErrorText(errno));
    const fs::path tmp = pattern;
    try {
        for (const auto& entry : fs::directory_iterator(installed)) {
            const std::string name = entry.path().filename().string();
            if (name == "firebird.conf") {
                std::ofstream out(tmp / name, std::ios::binary);
                out << conf
                    << "\n# siops-nuva: several processes share a database file\nServerMode = " << mode
                    << "\n";
                if (!out.flush()) throw std::runtime_error(msg::cannotWriteFile((tmp / name).string()));
            } else if (name == "intl") {
                // The character-set library is registered by its real path under the root: a copy.
                fs::create_directory(tmp / name);
                for (const auto& file : fs::directory_iterator(entry.path()))
                    if (fs::is_regular_file(file.path()))  // follows links (fbintl.conf)
                        fs::copy_file(fs::canonical(file.path()), tmp / name / file.path().filename());
            } else {
                fs::create_symlink(fs::canonical(entry.path()), tmp / name);
            }
        }
        std::ofstream(tmp / kCompleteMark) << "ok\n";
        fs::permissions(tmp, fs::perms::owner_all, fs::perm_options::replace);
    } catch (...) {
        std::error_code ec;
        fs::remove_all(tmp, ec);
        throw;
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        // Another process made it meanwhile: theirs is the same.
        std::error_code ec;
        fs::remove_all(tmp, ec);
        if (!fs::exists(target + "/" + kCompleteMark))
            throw std::runtime_error(msg::cannotCreate(target) + ": " + systemErrorText(error));
    }
    checkPrivate(target);
    return target;
}

// The lock folder the user set (FIREBIRD_LOCK when the program started, unless this program set it
// for a process that started this one); empty when none. Read once, before this program sets it.
const std::string& userLockFolder() {
    static const std::string folder = [] {
        const char* lock = std::getenv("FIREBIRD_LOCK");
        const char* chosen = std::getenv(kChosenLockVariable);
        std::string value = lock && *lock ? lock : "";
        if (chosen && value == chosen) value.clear();
        if (value.empty()) ::unsetenv("FIREBIRD_LOCK");
        ::unsetenv(kChosenLockVariable);
        return value;
    }();
    return folder;
}

// The system's reason for a folder that cannot be made or used, in the user's words.
std::string reasonText(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "este usuário não tem permissão de gravação nela";
        case EROFS:
            return "ela fica num disco só de leitura";
        case ENOENT:
            return "a pasta que deveria contê-la não existe";
        case ENOTDIR:
            return "o caminho não é uma pasta";
        case ENOSPC:
        case EDQUOT:
            return "não há espaço livre no disco";
        default:
            return systemErrorText(error);
    }
}

// Makes the lock folder when missing: as open to the data root's group as the data root is (with
// the set-group-ID bit, so that the lock files the engine makes there belong to that group), never
// to other users. Raises the reason when it cannot be made or used.
void makeLockFolder(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT) throw std::runtime_error(reasonText(errno));
        const fs::path parent = fs::path(folder).parent_path();
        struct stat ps {};
        if (::stat(parent.c_str(), &ps) != 0) throw std::runtime_error(reasonText(errno));
        const bool shared = (ps.st_mode & S_IWGRP) != 0;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            throw std::runtime_error(reasonText(errno));
        if (shared && ::chown(folder.c_str(), static_cast<uid_t>(-1), ps.st_gid) == 0)
            ::chmod(folder.c_str(), 02770);
        if (::stat(folder.c_str(), &st) != 0) throw std::runtime_error(reasonText(errno));
    }
    if (!S_ISDIR(st.st_mode)) throw std::runtime_error(reasonText(ENOTDIR));
    if (::access(folder.c_str(), W_OK | X_OK) != 0) throw std::runtime_error(reasonText(errno));
}

std::string userName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
}

std::string groupName(gid_t gid) {
    struct group entry {};
    struct group* found = nullptr;
    char buffer[16384];
    if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->gr_name)
        return found->gr_name;
    return std::to_string(gid);
}

// Whether the user uid is known not to belong to the group gid (neither its primary group nor a
// group that lists it). A user or group the system's databases do not know is not held against the
// folder: its membership cannot be told.
bool knownOutsideGroup(uid_t uid, gid_t gid) {
    struct passwd pw {};
    struct passwd* user = nullptr;
    char userBuffer[4096];
    if (::getpwuid_r(uid, &pw, userBuffer, sizeof userBuffer, &user) != 0 || !user) return false;
    if (user->pw_gid == gid) return false;
    struct group gr {};
    struct group* found = nullptr;
    char groupBuffer[16384];
    if (::getgrgid_r(gid, &gr, groupBuffer, sizeof groupBuffer, &found) != 0 || !found) return false;
    for (char** member = found->gr_mem; member && *member; ++member)
        if (std::strcmp(*member, user->pw_name) == 0) return false;
    return true;
}

// An existing lock folder is where the engine keeps the lock table of every database of the
// installation: whoever may rename or replace a file in it can make two engines lock one database
// through two tables, which damages it. It is refused when a user outside the installation's group
// (the group of the folder that holds it) could change it: writable by everyone, writable by another
// group, or owned by a user of neither. The world bits of a folder of this user's own are taken
// away instead, and that is said. `installationGroup` is empty for a folder the user set
// (FIREBIRD_LOCK): only everyone's write access is looked at there.
void guardLockFolder(const std::string& folder, const std::optional<gid_t>& installationGroup) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT && !installationGroup) return;  // the engine makes the folder it was given
        throw databaseError(msg::lockFolderUnusable(folder, reasonText(errno)));
    }
    const uid_t me = ::geteuid();
    if (st.st_mode & S_IWOTH) {
        if (st.st_uid != me || ::chmod(folder.c_str(), st.st_mode & 07770) != 0)
            throw databaseError(msg::lockFolderOpenToAll(folder, userName(st.st_uid)));
        std::fprintf(stderr, "%s\n", msg::lockFolderClosedToOthers(folder).c_str());
    }
    if (!installationGroup) return;
    if ((st.st_mode & S_IWGRP) && st.st_gid != *installationGroup)
        throw databaseError(
            msg::lockFolderOfAnotherGroup(folder, groupName(st.st_gid), groupName(*installationGroup)));
    if (st.st_uid != me && st.st_uid != 0 && knownOutsideGroup(st.st_uid, *installationGroup))
        throw databaseError(
            msg::lockFolderOfAnOutsider(folder, userName(st.st_uid), groupName(*installationGroup)));
}

// The engine maps its lock files (the lock table, the events, the monitoring, the trace and the
// initialisation files) into memory and grows them as it needs. A mapped page that cannot get its
// block on a full file system ends the process with SIGBUS at the first write to it, before any
// error can be said. Measured during a sixth-bimester run (both years' databases attached): per
// database a lock table and a monitoring file of 1 MB each, mapped whole, and the trace files, 4.1 MB
// in all, of which the engine had touched 0.35 MB. Any page of them may be touched, and the lock
// table grows when many attachments lock at once: twice that is asked for.
constexpr unsigned long long kLockFolderRoom = 8ull * 1024 * 1024;

// Whether the file system of the lock folder has room for the engine's lock files.
void checkLockFolderRoom(const std::string& folder) {
    struct statvfs fs {};
    // A folder the engine is still to make takes its room where it will be made.
    const std::string measured =
        ::access(folder.c_str(), F_OK) == 0 ? folder : fs::path(folder).parent_path().string();
    if (::statvfs(measured.c_str(), &fs) != 0) return;  // nothing to measure: the attach says what fails
    const unsigned long long free = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    if (free < kLockFolderRoom) throw databaseError(msg::lockFolderNoRoom(folder, kLockFolderRoom));
}

}  // namespace

std::string lockFolderReason(int error) { return reasonText(error); }

std::string engineLockFolder() {
    char prefix[4096] = {};  // the client library writes at most a path's length (MAXPATHLEN)
    gds__prefix_lock(prefix, "");
    std::string folder(prefix, strnlen(prefix, sizeof prefix));
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

bool isLocalLocation(const std::string& location) {
    // "host:path", "host/port:path" and "[v6 address]/port:path" are servers; an absolute path (a
    // colon in a folder's name included) and "C:\..." (a drive letter) are paths.
    if (location.empty() || location[0] == '/') return true;
    if (location[0] == '[') return false;  // "[::1]/3050:/path", a server by its IPv6 address
    const std::size_t colon = location.find(':');
    if (colon == std::string::npos) return true;
    return colon == 1 && std::isalpha(static_cast<unsigned char>(location[0]));
}

std::string lockFolderFor(const std::string& databasePath) {
    std::error_code ec;
    fs::path path = fs::absolute(fs::path(databasePath), ec);
    if (ec) path = fs::path(databasePath);
    // One folder for one database whatever the name it is opened by: links resolved where they can be.
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) resolved = path.lexically_normal();
    fs::path folder = resolved.parent_path();
    const std::string name = folder.filename().string();
    const bool yearFolder = name.size() > 3 && equalsNoCase(name.substr(0, 3), "ARQ") &&
                            name.find_first_not_of("0123456789", 3) == std::string::npos;
    if (yearFolder && folder.has_parent_path() && folder.parent_path() != folder)
        folder = folder.parent_path();
    return (folder / kLockFolderName).string();
}

std::string useLockFolderFor(const std::string& databasePath) {
    static std::mutex mutex;
    static std::string inUse;
    std::lock_guard lock(mutex);
    if (const std::string& user = userLockFolder(); !user.empty()) {
        // A relative folder is another folder for each current folder a program starts from.
        if (user.front() != '/') throw databaseError(msg::lockVariableNotAbsolute(user));
        if (inUse.empty()) {
            guardLockFolder(user, std::nullopt);
            checkLockFolderRoom(user);
            inUse = user;
        }
        return user;
    }
    const std::string folder = lockFolderFor(databasePath);
    if (!inUse.empty()) {
        if (folder == inUse) return inUse;
        throw databaseError(msg::databaseOfAnotherInstallation(databasePath, inUse));
    }
    try {
        makeLockFolder(folder);
    } catch (const std::exception& e) {
        throw databaseError(msg::lockFolderUnusable(folder, e.what()));
    }
    struct stat parent {};
    const std::string holder = fs::path(folder).parent_path().string();
    if (::stat(holder.c_str(), &parent) != 0)
        throw databaseError(msg::lockFolderUnusable(folder, reasonText(errno)));
    guardLockFolder(folder, parent.st_gid);
    checkLockFolderRoom(folder);
    ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
    ::setenv(kChosenLockVariable, folder.c_str(), 1);
    // The client library fixes its lock folder the first time it needs any of its folders (to word
    // an earlier failure, say): make sure it is this one, or the engine would lock the database
    // through another folder than the programs' other processes do.
    const std::string engine = engineLockFolder();
    if (engine != folder) throw databaseError(msg::databaseOfAnotherInstallation(databasePath, engine));
    inUse = folder;
    return inUse;
}

void prepareClient() {
    static std::once_flag once;
    std::call_once(once, [] {
        userLockFolder();
        ensureUtf8Filenames();
        // A mode that is none of the engine's is refused where a database is opened (firebird.cpp).
        const FirebirdModeSetting setting = firebirdModeSetting();
        if (setting.refusal) return;
        const std::string& mode = setting.mode;
        if (!sharesFiles(mode)) return;  // "Super": the installed configuration as it is
        const std::string installed = installedRoot();
        if (installed.empty()) return;
        try {
            const std::string conf = readAll(fs::path(installed) / "firebird.conf");
            if (sharesFiles(serverModeOf(conf))) return;
            const std::string root = makePrivateRoot(installed, conf, mode, cacheDir());
            ::setenv("FIREBIRD", root.c_str(), 1);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", msg::localDatabaseNotShared(exceptionReason(e)).c_str());
        }
    });
}

}  // namespace siops::fb
