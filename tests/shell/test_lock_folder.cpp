// Which lock folder a local database is locked through: every process must find the same one for a
// database, whatever name it opens it by, and the two years of one installation share it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/firebird_environment.h"
#include "support/test_support.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

TEST(LockFolder, OneFolderPerInstallation) {
    test::TempDir dir;
    const std::string root = fs::canonical(dir.path()).string();
    fs::create_directories(root + "/inst/ARQ2016");
    fs::create_directories(root + "/inst/ARQ2017");
    fs::create_directories(root + "/loose");
    fs::create_symlink(root + "/inst", root + "/link");
    const std::string installation = root + "/inst/.siops-nuva-lock";
    struct Row {
        const char* what;
        std::string database;
        std::string folder;
    };
    const Row rows[] = {
        {"current year", root + "/inst/ARQ2016/NUVA2016.FDB", installation},
        {"following year (not made yet)", root + "/inst/ARQ2017/NUVA2017.FDB", installation},
        {"year folder in lower case", root + "/inst/arq2017/NUVA2017.FDB", root + "/inst/.siops-nuva-lock"},
        {"through a link to the installation", root + "/link/ARQ2016/NUVA2016.FDB", installation},
        {"with dots and doubled slashes", root + "/inst//ARQ2017/../ARQ2016/./NUVA2016.FDB", installation},
        {"a database outside a year folder", root + "/loose/X.FDB", root + "/loose/.siops-nuva-lock"},
        {"a folder named ARQ without a year", root + "/inst/ARQ/NUVA.FDB",
         root + "/inst/ARQ/.siops-nuva-lock"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(fb::lockFolderFor(row.database), row.folder);
    }
}

// The test programs run with FIREBIRD_LOCK set (tests/support): the client library reports it back
// as the folder it locks through, which is what a program checks after choosing its own.
TEST(LockFolder, TheClientLibraryTellsItsLockFolder) {
    const char* set = std::getenv("FIREBIRD_LOCK");
    ASSERT_NE(set, nullptr);
    std::string expected = set;
    while (expected.size() > 1 && expected.back() == '/') expected.pop_back();
    EXPECT_EQ(fb::engineLockFolder(), expected);
}

TEST(LockFolder, LocalLocationsAndServerLocations) {
    struct Row {
        const char* location;
        bool local;
    };
    const Row rows[] = {
        {"/dados/ARQ2016/NUVA2016.FDB", true},
        {"NUVA2016.FDB", true},
        {"C:\\NUVA\\ARQ2016\\NUVA2016.FDB", true},
        {"/dados/SÃO JOÃO: centro/NUVA.FDB", true},
        {"servidor:/dados/NUVA.FDB", false},
        {"127.0.0.1/3060:/dados/NUVA.FDB", false},
        {"localhost:C:\\NUVA\\NUVA.FDB", false},
        {"[::1]/3050:/dados/ARQ2016/NUVA2016.FDB", false},
        {"1:/dados/NUVA.FDB", false},
    };
    for (const Row& row : rows) EXPECT_EQ(fb::isLocalLocation(row.location), row.local) << row.location;
}

}  // namespace
}  // namespace siops
