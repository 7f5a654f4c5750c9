#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>

#include "shell/errors.h"
#include "shell/safe_file.h"
#include "support/test_support.h"

namespace siops {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Raises the error of a failed write, naming the path.
void expectWriteError(const std::string& path, std::string_view bytes) {
    try {
        writeFileAtomically(path, bytes);
        ADD_FAILURE() << "no error for " << path;
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Other);
        EXPECT_NE(e.text().find("\"" + path + "\""), std::string::npos) << e.text();
    }
}

TEST(SafeFile, WritesANewFileAndReplacesAnOldOne) {
    test::TempDir dir;
    const std::string path = dir.str() + "a.txt";
    writeFileAtomically(path, std::string("one\0two", 7));
    EXPECT_EQ(test::readFile(path), std::string("one\0two", 7));
    writeFileAtomically(path, "2");
    EXPECT_EQ(test::readFile(path), "2");
    writeFileAtomically(path, "");
    EXPECT_EQ(test::readFile(path), "");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"a.txt"});
}

TEST(SafeFile, AFailedWriteLeavesTheFolderAsItWas) {
    test::TempDir dir;
    // The parent is a regular file: nothing can be created.
    test::writeFile(dir.path() / "plain", "x");
    expectWriteError(dir.str() + "plain/a.txt", "data");
    // The target is a folder: the rename fails after the data was written.
    fs::create_directory(dir.path() / "folder");
    expectWriteError(dir.str() + "folder", "data");
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"folder", "plain"}));
    EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
}

// A write cut short (file size limit) keeps the existing file as it was. Run in a child process so
// that the limit does not reach the test program.
TEST(SafeFile, AWriteCutShortKeepsTheExistingFile) {
    test::TempDir dir;
    const std::string path = dir.str() + "a.txt";
    test::writeFile(path, "existing");
    const int code = test::runWithFileSizeLimit(1024, [&] {
        try {
            writeFileAtomically(path, std::string(4096, 'y'));
            return 1;
        } catch (const AppError& e) {
            return e.kind() == ErrorKind::Other ? 0 : 2;
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(test::readFile(path), "existing");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"a.txt"});
}

// A file that replaces another keeps the other's permissions (a report the user made readable by
// the office's group stays so); a new file gets the process's default (umask).
TEST(SafeFile, AReplacedFileKeepsItsPermissions) {
    test::TempDir dir;
    const mode_t oldMask = ::umask(022);
    struct Case {
        const char* name;
        std::optional<fs::perms> before;  // nothing: no file before
        fs::perms after;
    };
    using P = fs::perms;
    const Case cases[] = {
        {"new", std::nullopt, P::owner_read | P::owner_write | P::group_read | P::others_read},
        {"0640", P::owner_read | P::owner_write | P::group_read,
         P::owner_read | P::owner_write | P::group_read},
        {"0600", P::owner_read | P::owner_write, P::owner_read | P::owner_write},
        {"0664", P::owner_read | P::owner_write | P::group_read | P::group_write | P::others_read,
         P::owner_read | P::owner_write | P::group_read | P::group_write | P::others_read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.str() + c.name;
        if (c.before) {
            test::writeFile(path, "old");
            fs::permissions(path, *c.before);
        }
        writeFileAtomically(path, "new");
        EXPECT_EQ(test::readFile(path), "new");
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask, c.after);
    }
    ::umask(oldMask);
}

// Files that belong together are prepared first and put in place afterwards: until then the files
// they replace are as they were, and a prepared file that is dropped leaves nothing behind.
TEST(SafeFile, PreparedFilesReplaceNothingUntilPutInPlace) {
    test::TempDir dir;
    const std::string a = dir.str() + "a.txt", b = dir.str() + "b.txt";
    test::writeFile(a, "old a");
    test::writeFile(b, "old b");
    {
        SafeFile first(a), second(b);
        first.write("new a");
        first.prepare();
        second.write("new b");
        second.prepare();
        EXPECT_THROW(second.write("more"), SafeFileError);  // complete once prepared
        EXPECT_EQ(test::readFile(a), "old a");
        EXPECT_EQ(test::readFile(b), "old b");
        first.putInPlace();
        EXPECT_EQ(test::readFile(a), "new a");
        EXPECT_EQ(test::readFile(b), "old b");
        // second is dropped
    }
    EXPECT_EQ(test::readFile(b), "old b");
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// A folder the office shares takes the data root's group bits, whatever the umask; what lies in its
// place is never changed through a link (a user of the group could point one at any folder of this
// user's), and an entry that must be new is refused when its name is taken.
TEST(SafeFile, ASharedFolderIsTheOfficesAndNeverChangedThroughALink) {
    test::TempDir dir;
    const std::string root = dir.str() + "ARQ2016";
    fs::create_directory(root);
    ASSERT_EQ(::chmod(root.c_str(), 02770), 0);
    const std::string mine = dir.str() + "home";  // a folder of this user's, not to be opened to anyone
    fs::create_directory(mine);
    ASSERT_EQ(::chmod(mine.c_str(), 0700), 0);
    struct Row {
        const char* what;
        std::function<void(const std::string& folder)> prepare;
        bool mustBeNew;
        int error;          // expected SharedFolder::error
        mode_t folderMode;  // of the folder (0: not looked at)
    };
    const Row rows[] = {
        {"missing: made for the group", [](const std::string&) {}, false, 0, 02770},
        {"this user's, too narrow: widened",
         [](const std::string& f) {
             fs::create_directory(f);
             ::chmod(f.c_str(), 0755);
         },
         false, 0, 02770},
        {"this user's, made read-only by its owner: left so, and refused",
         [](const std::string& f) {
             fs::create_directory(f);
             ::chmod(f.c_str(), 0555);
         },
         false, EACCES, 0555},
        {"a link to a folder of this user's: used, never changed",
         [&](const std::string& f) { fs::create_directory_symlink(mine, f); }, false, 0, 0},
        {"a link to nothing",
         [&](const std::string& f) { fs::create_directory_symlink(dir.str() + "gone", f); }, false, ENOENT,
         0},
        {"a file in its place", [](const std::string& f) { test::writeFile(f, "x"); }, false, ENOTDIR, 0},
        {"an entry whose name is taken", [](const std::string& f) { fs::create_directory(f); }, true, EEXIST,
         0},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string folder = root + "/HISTORICO_SIOPS" + std::to_string(++n);
        const mode_t umaskBefore = ::umask(022);
        row.prepare(folder);
        const SharedFolder made = makeSharedFolder(folder, root, row.mustBeNew);
        ::umask(umaskBefore);
        EXPECT_EQ(made.error, row.error);
        EXPECT_FALSE(made.other);
        if (row.folderMode != 0) {
            struct stat st {};
            ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, row.folderMode);
        }
        struct stat home {};
        ASSERT_EQ(::stat(mine.c_str(), &home), 0);
        EXPECT_EQ(home.st_mode & 07777, 0700u) << "the link's target changed";
    }
}

}  // namespace
}  // namespace siops
