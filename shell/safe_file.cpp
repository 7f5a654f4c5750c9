#include "shell/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "shell/file_messages.h"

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

// The reason as the user reads it; the system's own text for the rare ones.
std::string reasonFor(int error) {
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
        default:
            return std::strerror(error);
    }
}

}  // namespace

SafeFileError::SafeFileError(std::string path, std::string reason)
    : AppError(ErrorKind::Other, msg::fileWriteFailed(path, reason)),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

SafeFile::SafeFile(std::string path) : path_(std::move(path)) {
    // Mode 0666 lets the process umask decide, as for any new file.
    for (unsigned attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = temporaryNameFor(path_, attempt);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) throw SafeFileError(path_, reasonFor(errno));
}

SafeFile::~SafeFile() {
    if (committed_) return;
    if (fd_ >= 0) ::close(fd_);
    ::unlink(temporary_.c_str());
}

void SafeFile::fail(int error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
    committed_ = true;  // nothing left to remove
    throw SafeFileError(path_, reasonFor(error));
}

void SafeFile::write(std::string_view bytes) {
    if (fd_ < 0) throw SafeFileError(path_, reasonFor(EBADF));
    const char* data = bytes.data();
    std::size_t left = bytes.size();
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

void SafeFile::commit() {
    if (fd_ < 0) throw SafeFileError(path_, reasonFor(EBADF));
    if (::fsync(fd_) != 0) fail(errno);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) fail(errno);
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) fail(errno);
    committed_ = true;
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    SafeFile file(path);
    file.write(bytes);
    file.commit();
}

}  // namespace siops
