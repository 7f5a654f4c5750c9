#include "shell/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "shell/errors.h"
#include "shell/file_messages.h"

namespace siops {
namespace {

// Unique enough across processes and calls: process id, a counter and random bits; creation with
// O_EXCL retries on a clash.
std::string temporaryNameFor(const std::string& path, unsigned attempt) {
    thread_local unsigned counter = 0;
    thread_local std::mt19937 random{std::random_device{}()};
    return path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" +
           std::to_string(random() % 1000000u + attempt);
}

std::string systemReason(int err) { return std::strerror(err); }

}  // namespace

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    // The temporary name is the target's name with a suffix, so it lies in the same folder and the
    // rename never crosses file systems. Mode 0666 lets the process umask decide, as for any new file.
    std::string temporary;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryNameFor(path, attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw otherError(msg::fileWriteFailed(path, systemReason(errno)));

    auto fail = [&](int err) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        return otherError(msg::fileWriteFailed(path, systemReason(err)));
    };

    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw fail(errno);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) throw fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) throw fail(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) throw fail(errno);
}

}  // namespace siops
