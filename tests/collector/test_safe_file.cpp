#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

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

}  // namespace
}  // namespace siops
