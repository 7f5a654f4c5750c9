#include "shell/safe_file.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "shell/file_messages.h"
#include "shell/system_error_text.h"

namespace siops {
namespace {

// Unique enough across processes and calls: process id, a counter and random bits; creation with
// O_EXCL retries on a clash. The name is the target's with a suffix, so it lies in the same folder
// and the rename never crosses file systems.
std::string temporaryNameFor(const std::string& path, unsigned attempt) {
    thread_local unsigned counter = 0;
    thread_local std::mt19937 random{std::random_device{}()};
    return path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" +
           std::to_string(random() % 1000000u + attempt);
}

// "<pid>-<n>-<n>" after the ".tmp" of a temporary name: the pid, or nothing for any other tail.
std::optional<long long> temporaryOwner(std::string_view tail) {
    long long parts[3] = {0, 0, 0};
    int part = 0;
    bool digits = false;
    for (char c : tail) {
        if (c >= '0' && c <= '9') {
            if (parts[part] > 100000000000LL) return std::nullopt;
            parts[part] = parts[part] * 10 + (c - '0');
            digits = true;
        } else if (c == '-' && digits && part < 2) {
            ++part;
            digits = false;
        } else {
            return std::nullopt;
        }
    }
    if (part != 2 || !digits) return std::nullopt;
    return parts[0];
}

constexpr std::chrono::minutes kAbandonedAfter{2};

bool processRuns(long long pid) {
    if (pid <= 0 || pid > INT32_MAX) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The reason as the user reads it; the system's own text for the rare ones.
std::atomic<long> failAt{0};  // the operation that fails (counted from 1), 0: none
std::atomic<long> operationsCounted{0};
std::atomic<int> failWith{0};

// Whether the operation about to be made is the one a test asked to fail: its error, else 0.
int injectedFailure() {
    const long n = ++operationsCounted;
    if (failAt.load() == 0 || n != failAt.load()) return 0;
    return failWith.load();
}

}  // namespace

void failNthFileOperation(long n, int error) {
    operationsCounted = 0;
    failWith = error;
    failAt = n;
}

long fileOperationsCounted() { return operationsCounted.load(); }

std::string writeFailureReason(int error) {
    switch (error) {
        case ENOSPC:
            return msg::kDiskFull;
        case EDQUOT:
            return msg::kQuotaExceeded;
        case EFBIG:
            return msg::kFileTooLarge;
        case EROFS:
            return msg::kReadOnlyDisk;
        case EACCES:
        case EPERM:
            return msg::kNoPermission;
        case ENOENT:
            return msg::kFolderMissing;
        case ENOTDIR:
            return msg::kNotAFolder;
        case EISDIR:
            return msg::kFolderInTheWay;
        case EBUSY:
        case ETXTBSY:
            return msg::kFileInUse;
        case EIO:
            return msg::kWriteError;
        default:
            return systemErrorText(error);
    }
}

std::string readFailureReason(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return msg::kNoReadPermission;
        case EIO:
            return msg::kReadError;
        case ENOENT:
            return msg::kFolderMissing;
        case ENOTDIR:
            return msg::kNotAFolder;
        case EISDIR:
            return msg::kIsAFolder;
        case ELOOP:
            return msg::kTooManyLinks;
        case ENAMETOOLONG:
            return msg::kNameTooLong;
        default:
            return systemErrorText(error);
    }
}

SafeFileError::SafeFileError(std::string path, int error)
    : AppError(ErrorKind::Other, msg::fileWriteFailed(path, writeFailureReason(error))),
      path_(std::move(path)),
      reason_(writeFailureReason(error)),
      error_(error) {}

SafeFile::SafeFile(std::string path) : path_(std::move(path)) {
    removeStaleTemporaries(path_);
    const std::filesystem::path target(path_);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    folderFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Mode 0666 lets the process umask decide, as for any new file.
    for (unsigned attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = temporaryNameFor(path_, attempt);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int error = errno;
        if (folderFd_ >= 0) ::close(folderFd_);
        throw SafeFileError(path_, error);
    }
}

SafeFile::~SafeFile() {
    if (!committed_) {
        if (fd_ >= 0) ::close(fd_);
        removeTemporary();
    }
    if (folderFd_ >= 0) ::close(folderFd_);
}

void SafeFile::removeTemporary() const {
    if (folderFd_ >= 0)
        ::unlinkat(folderFd_, std::filesystem::path(temporary_).filename().c_str(), 0);
    else
        ::unlink(temporary_.c_str());
}

void SafeFile::fail(int error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    removeTemporary();
    committed_ = true;  // nothing left to remove
    throw SafeFileError(path_, error);
}

void SafeFile::write(std::string_view bytes) {
    if (fd_ < 0 || prepared_) throw SafeFileError(path_, EBADF);
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    if (const int injected = injectedFailure()) fail(injected);
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

void SafeFile::prepare() {
    if (prepared_) return;
    if (fd_ < 0) throw SafeFileError(path_, EBADF);
    // The permissions of the file it replaces (the setuid, setgid and sticky bits aside): a file the
    // user made readable by the office's group stays so.
    struct stat replaced {};
    if (::stat(path_.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode) &&
        ::fchmod(fd_, replaced.st_mode & 0777) != 0)
        fail(errno);
    if (const int injected = injectedFailure()) fail(injected);
    if (::fsync(fd_) != 0) fail(errno);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) fail(errno);
    prepared_ = true;
}

void SafeFile::putInPlace() {
    if (committed_) throw SafeFileError(path_, EBADF);
    prepare();
    if (const int injected = injectedFailure()) fail(injected);
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) fail(errno);
    committed_ = true;
}

void SafeFile::commit() {
    putInPlace();
    syncFolderOf(path_);
}

std::optional<Aside> linkAside(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::nullopt;
        throw SafeFileError(path, errno);
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string aside = temporaryNameFor(path, attempt);
        if (::link(path.c_str(), aside.c_str()) == 0) return Aside{aside, false};
        if (errno == EEXIST) continue;
        // Another user's file, which the system lets no one else link (protected_hardlinks), or a
        // file system without links: a copy of its bytes and mode instead; the file itself moved
        // aside when it cannot be read.
        if (errno != EPERM && errno != EMLINK && errno != EXDEV && errno != ENOTSUP) break;
        std::optional<std::string> bytes;
        try {
            bytes = readRegularFile(path);
        } catch (const AppError&) {
            if (::rename(path.c_str(), aside.c_str()) != 0) throw SafeFileError(path, errno);
            return Aside{aside, true};
        }
        if (!bytes) return std::nullopt;
        SafeFile copy(path);
        copy.write(*bytes);
        copy.prepare();
        if (::rename(copy.temporaryPath().c_str(), aside.c_str()) != 0) throw SafeFileError(path, errno);
        return Aside{aside, false};
    }
    throw SafeFileError(path, errno);
}

void syncFolderOf(const std::string& path) {
    const std::filesystem::path target(path);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the file is in place; a folder that cannot be opened cannot be synced
    const int injected = injectedFailure();
    const int synced = injected ? -1 : ::fsync(fd);
    const int error = injected ? injected : errno;
    ::close(fd);
    // EINVAL, EROFS: a file system that has nothing to sync for a folder.
    if (synced != 0 && error != EINVAL && error != EROFS) throw SafeFileError(path, error);
}

void removeStaleTemporaries(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const std::string prefix = target.filename().string() + ".tmp";
    if (prefix == ".tmp") return;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::optional<long long> owner = temporaryOwner(std::string_view(name).substr(prefix.size()));
        if (!owner || processRuns(*owner)) continue;
        // A process id says nothing of a writer on another machine sharing the folder, or in
        // another process namespace: a temporary is only taken for abandoned once nothing has
        // written it for a while (a writer fills and renames its own within seconds).
        std::error_code ignored;
        if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) continue;
        const auto written = fs::last_write_time(it->path(), ignored);
        if (ignored || fs::file_time_type::clock::now() - written < kAbandonedAfter) continue;
        fs::remove(it->path(), ignored);
    }
}

std::optional<std::string> readRegularFile(const std::string& path) {
    // What the name is, before it is opened: opening a device can do something of its own.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw otherError(msg::fileReadFailed(path, readFailureReason(errno)));
    }
    const auto refuseKind = [&path](mode_t mode) {
        throw otherError(msg::fileReadFailed(path, S_ISDIR(mode)                    ? msg::kIsAFolder
                                                   : S_ISFIFO(mode)                 ? msg::kIsAPipe
                                                   : S_ISCHR(mode) || S_ISBLK(mode) ? msg::kIsADevice
                                                                                    : msg::kNotARegularFile));
    };
    if (!S_ISREG(named.st_mode)) refuseKind(named.st_mode);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw otherError(msg::fileReadFailed(path, readFailureReason(errno)));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw otherError(msg::fileReadFailed(path, readFailureReason(err)));
    }
    if (!S_ISREG(st.st_mode)) {  // replaced between the two looks
        ::close(fd);
        refuseKind(st.st_mode);
    }
    std::string bytes;
    // The size is a hint (a file may grow or shrink while it is read): reserved up to a bound.
    bytes.reserve(static_cast<std::size_t>(std::min<off_t>(st.st_size, off_t{64} << 20)));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            throw otherError(msg::fileReadFailed(path, readFailureReason(err)));
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    SafeFile file(path);
    file.write(bytes);
    file.commit();
}

SharedFolder makeSharedFolder(const std::string& folder, const std::string& like, bool mustBeNew) {
    SharedFolder result;
    struct stat root {};
    if (::stat(like.c_str(), &root) != 0) {
        result.error = errno;
        return result;
    }
    const bool groupWrites = (root.st_mode & S_IWGRP) != 0;
    mode_t wanted = S_IRWXU | (root.st_mode & S_IRWXG);
    if (groupWrites) wanted |= S_ISGID;
    if (::mkdir(folder.c_str(), 0700) != 0 && (mustBeNew || errno != EEXIST)) {
        result.error = errno;
        return result;
    }
    // The folder itself, never what a link in its place points at: a user of the group could put a
    // link there to any folder of this user's, whose group and mode must not change. A link is used
    // as it is when it leads to a folder this user may write into.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        result.error = errno;
        return result;
    }
    if (S_ISLNK(st.st_mode)) {
        const bool reached = ::stat(folder.c_str(), &st) == 0;
        if (reached && !S_ISDIR(st.st_mode))
            result.error = ENOTDIR;
        else if (!reached || ::access(folder.c_str(), W_OK | X_OK) != 0)
            result.error = errno;
        return result;
    }
    if (!S_ISDIR(st.st_mode)) {
        result.error = ENOTDIR;
        return result;
    }
    if (st.st_uid == ::geteuid()) {
        // Changed through the folder opened without following a link, the one looked at above.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat opened {};
        if (fd < 0 || ::fstat(fd, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) {
            result.error = fd < 0 ? errno : ENOTDIR;
            if (fd >= 0) ::close(fd);
            return result;
        }
        // A folder its owner made read-only was made so on purpose: it is left as it is, and unusable.
        if ((st.st_mode & S_IWUSR) == 0) {
            ::close(fd);
            result.error = EACCES;
            return result;
        }
        // The group's bits go only to the data root's group: when the folder cannot be given to it,
        // it stays this user's alone.
        if (st.st_gid != root.st_gid && ::fchown(fd, static_cast<uid_t>(-1), root.st_gid) != 0)
            wanted = S_IRWXU;
        if ((st.st_mode & 07777) != wanted && ::fchmod(fd, wanted) != 0) result.error = errno;
        ::close(fd);
        return result;
    }
    if (::access(folder.c_str(), W_OK | X_OK) == 0) return result;
    result.error = errno;
    result.other = true;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    result.owner = ::getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found
                       ? std::string(found->pw_name)
                       : std::to_string(st.st_uid);
    struct group groupEntry {};
    struct group* group = nullptr;
    char groupBuffer[16384];
    const std::string groupName =
        ::getgrgid_r(root.st_gid, &groupEntry, groupBuffer, sizeof groupBuffer, &group) == 0 && group
            ? std::string(group->gr_name)
            : std::to_string(root.st_gid);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(wanted));
    std::string quoted = "'";
    for (const char c : folder) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    result.command = "chgrp " + groupName + " " + quoted + " && chmod " + mode + " " + quoted;
    return result;
}

}  // namespace siops
