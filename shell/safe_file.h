#pragma once
// Files that other programs read are written whole or not at all, by one class: every writer of the
// program (INI files, staging files, collector files, mapping files, the report's PDF and
// spreadsheet) goes through SafeFile.
//
//   SafeFile file(path);             // a new temporary file beside path, created exclusively
//   file.write(bytes);               // ... or a library writes file.temporaryPath() by name
//   file.commit();                   // flushed, synced, renamed over path, the folder synced
//
// A SafeFile that is destroyed without commit() removes its temporary file, and a file already
// named path is left as it was. A file that replaces another keeps the other's permissions (0640
// stays 0640); a new file gets the process's default. Every failure raises SafeFileError, which
// names the file and keeps the system's reason ("No space left on device", "Read-only file system",
// ...).
//
// Several files that belong together (the collector files of one run) are each prepare()d first,
// complete and synced beside their targets, and only then put in place one after the other
// (putInPlace()), the folder synced once after the last (syncFolderOf): a failure before the first
// rename leaves every earlier file as it was.

#include <optional>
#include <string>
#include <string_view>

#include "shell/errors.h"

namespace siops {

class SafeFileError : public AppError {
public:
    SafeFileError(std::string path, std::string reason);
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

private:
    std::string path_, reason_;
};

class SafeFile {
public:
    explicit SafeFile(std::string path);
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    const std::string& path() const { return path_; }
    // The temporary file, for writers that open a file by name; it is the same file that write()
    // appends to.
    const std::string& temporaryPath() const { return temporary_; }
    // Its open descriptor, for writers that take an open file; it stays this object's.
    int descriptor() const { return fd_; }

    void write(std::string_view bytes);
    // The temporary file complete: given the permissions of the file it will replace, flushed,
    // synced and closed; nothing more can be written. The file named path is not touched.
    void prepare();
    // prepare() when not done yet, then the rename over path. The folder is not synced.
    void putInPlace();
    // putInPlace(), then the folder synced, so that the new name survives a power cut.
    void commit();

private:
    [[noreturn]] void fail(int error);
    void removeTemporary() const;
    std::string path_, temporary_;
    int fd_ = -1;
    // The folder the temporary file was made in: it is removed from there, even when the folder
    // was renamed or replaced meanwhile.
    int folderFd_ = -1;
    bool prepared_ = false;
    bool committed_ = false;
};

// The system's reason for a failed write (an errno value), in the user's words for the usual ones.
std::string writeFailureReason(int error);

// Syncs the folder that holds path, so that a rename in it is on disk. A file system that cannot
// sync a folder is not an error.
void syncFolderOf(const std::string& path);

// The whole file in one call.
void writeFileAtomically(const std::string& path, std::string_view bytes);

// The temporary files that a writer of path killed before its commit left beside it (the shape
// SafeFile gives them: path + ".tmp<pid>-<n>-<n>", of a process that no longer runs, not written for
// two minutes) are removed.
// SafeFile does it before it writes path; nothing of any other name is touched.
void removeStaleTemporaries(const std::string& path);

// The whole content of a regular file; nothing when it does not exist. A folder, a FIFO, a device
// or a socket is refused before a byte is read (opening does not wait for a FIFO's writer), as is
// any failure to read, with the file's name and the reason.
std::optional<std::string> readRegularFile(const std::string& path);

}  // namespace siops
