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
    SafeFileError(std::string path, int error);  // error: the errno value
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }
    int error() const { return error_; }

private:
    std::string path_, reason_;
    int error_;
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

// A second name for the file at path (of the temporary files' shape, so that one a killed process
// leaves is removed as any of them), so that the file can be put back after another was put in its
// place: a hard link; a copy of its bytes and mode where the system lets no one link another user's
// file; or, when this user cannot read that file either, the file itself moved to that name (path is
// then free until the new file is put in place). Nothing when there is no file at path. Raises
// SafeFileError.
struct Aside {
    std::string name;
    bool moved = false;  // the file itself, no longer at path
};
std::optional<Aside> linkAside(const std::string& path);

// The system's reason for a failed write (an errno value), in the user's words for the usual ones.
std::string writeFailureReason(int error);

// The seam of the tests of failures, in SQLite's way: the nth write, sync or rename from now that
// the save primitive makes (SafeFile and syncFolderOf, every file of the program) fails with the
// system error `error`, once, as a full disk or a failing device would. n = 0 turns it off. The
// operations made since it was last set are counted, so that a test walks n up to the last of them.
void failNthFileOperation(long n, int error);
long fileOperationsCounted();

// The system's reason for a failed read (an errno value), in the user's words for the usual ones.
std::string readFailureReason(int error);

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

// A folder the users of an installation share (the history of generations): made when missing as
// open to the group of `like` (the folder the installation's data lives in) as `like` is, whatever
// the umask: the owner everything, the group the bits `like` gives its group, owned by `like`'s
// group, with the set-group-ID bit when that group may write (so that what is made inside belongs
// to it too), other users nothing. An existing folder of this user's that differs is given the
// same, unless its owner took their own write permission away (then it is left as it is, and
// refused). The folder, when it can be used; otherwise why not.
struct SharedFolder {
    int error = 0;        // the errno value that makes it unusable, 0 when it can be written into
    bool other = false;   // it is another user's, which this user may not write into
    std::string owner;    // that user's name
    std::string command;  // what that user (or the administrator) runs to open it to the group
};
// A folder that must be made by this call (an entry of the history) is refused when something of its
// name is there already. A link in the folder's place is used as it is, never changed.
SharedFolder makeSharedFolder(const std::string& folder, const std::string& like, bool mustBeNew = false);

// The whole content of a regular file; nothing when it does not exist. A folder, a FIFO, a device
// or a socket is refused before a byte is read (opening does not wait for a FIFO's writer), as is
// any failure to read, with the file's name and the reason.
std::optional<std::string> readRegularFile(const std::string& path);

}  // namespace siops
