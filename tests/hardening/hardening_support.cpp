/*
 * Implements the helpers shared by the hardening tests. HookedEvents records the status rows a
 * generation reports and calls the hooks a test sets, at the moment the run reaches them.
 * EarlierSet plants three collector files of an earlier run, each with bytes of its own and mode
 * 0640, and later checks that they are unchanged and alone in the folder; expectWholeSet checks
 * the three files of a finished run in the same way. The two database functions open a fresh
 * connection and render the user tables and their row counts as text, with the SIOPS code columns
 * optionally added, so that a snapshot taken before an action can be compared with one taken after
 * it. filesUnder and filesContaining list the regular files of a folder tree.
 */
#include "hardening/hardening_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bimonthly/messages.h"
#include "collector/collector_file.h"
#include "shell/encoding.h"
#include "shell/login_settings.h"
#include "shell/mem_table.h"

namespace siops::test {
namespace fs = std::filesystem;

std::string whyNoOwnServer() {
    // The checks run in this order, so a missing shared server is reported ahead of a missing
    // server program; the empty string is returned only when both hold.
    if (!sharedServer()) return "server-mode tests run with SIOPS_TEST_SERVER set";
    if (!OwnFirebirdServer::available()) return "no Firebird server program on this machine";
    return "";
}

void HookedEvents::ESCREVE_ESTATUS(const std::string& caption, StatusState state, int, int) {
    // Filling opens a new row; any other state overwrites the state of the last row. A close that
    // arrives while no row is open is dropped rather than recorded.
    if (state == StatusState::Filling)
        rows.push_back({caption, state});
    else if (!rows.empty())
        rows.back().state = state;
    // The hook runs after the rows are updated, so it already sees the row it is told about.
    if (onStatus) onStatus(caption, state);
}

// partProgress and runFinished both fire onProgress, so a test counting onProgress calls sees each
// progress step plus one call at the end of the run.
void HookedEvents::partProgress(int, int) {
    if (onProgress) onProgress();
}

void HookedEvents::processEvents() {
    if (onProcessEvents) onProcessEvents();
}

void HookedEvents::runFinished() {
    if (onProgress) onProgress();
}

// folder_ is the same output folder the paths are built in, so expectUntouched lists exactly the
// folder that holds the set.
EarlierSet::EarlierSet(const DemoInstallation& inst, int bimester) : folder_(inst.out()) {
    for (CollectorKind kind : {CollectorKind::Revenue, CollectorKind::Expense, CollectorKind::SubFunction}) {
        paths_.push_back(collectorFilePath(kind, inst.out(), "221100", bimester, "3.1.2"));
        // The index in each text makes the bytes differ per file ("…file 1", "…file 2", "…file
        // 3"), so two files swapped with each other would fail the byte check.
        bytes_.push_back("an earlier run's file " + std::to_string(paths_.size()) + "\r\n");
        writeFile(paths_.back(), bytes_.back());
        // Mode 0640 differs from the mode a fresh write would usually get, so a file that was
        // replaced rather than left alone shows up in the mode check.
        fs::permissions(paths_.back(),
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
}

void EarlierSet::expectUntouched() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < paths_.size(); ++i) {
        EXPECT_EQ(readFile(paths_[i]), bytes_[i]) << paths_[i];
        // Masking with perms::mask keeps only the permission bits and drops any other bits before
        // the comparison.
        EXPECT_EQ(fs::status(paths_[i]).permissions() & fs::perms::mask,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
            << paths_[i];
        names.push_back(fs::path(paths_[i]).filename().string());
    }
    // filesUnder returns sorted names, so sorting these makes the comparison independent of the
    // order of the kinds.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(filesUnder(folder_), names);  // no temporary file left beside them
}

void EarlierSet::expectNamedIn(const std::string& text) const {
    EXPECT_NE(text.find(msg::kNoFileOfThisRun), std::string::npos) << text;
    const size_t earlier = text.find(msg::kEarlierFiles);
    // ASSERT stops here because the path search below starts at this heading; each path must
    // appear after it, not merely somewhere in the text.
    ASSERT_NE(earlier, std::string::npos) << text;
    for (const std::string& path : paths_) EXPECT_NE(text.find(path, earlier), std::string::npos) << text;
}

void expectWholeSet(const DemoInstallation& inst, const GenerationRun& run, int bimester, fs::perms mode) {
    std::vector<std::string> names;
    for (CollectorKind kind : {CollectorKind::Revenue, CollectorKind::Expense, CollectorKind::SubFunction}) {
        const std::string path = collectorFilePath(kind, inst.out(), "221100", bimester, "3.1.2");
        // The staging dataset must hold this kind before collectorFileBytes builds the expected
        // bytes from it.
        ASSERT_NE(run.staging().count(kind), 0u);
        EXPECT_EQ(readFile(path), collectorFileBytes(kind, run.staging(), bimester)) << path;
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask, mode) << path;
        names.push_back(fs::path(path).filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(filesUnder(inst.out()), names);
    EXPECT_EQ(run.filesWritten().size(), 3u);
}

namespace {

std::string rowsText(const fb::ResultSet& r) {
    std::string out;
    for (const Row& row : r.rows) {
        // Each value is followed by "|" and each row ends a line; for example a count of 5 renders
        // as "5|\n".
        for (const Value& v : row) out += asText(v) + "|";
        out += "\n";
    }
    return out;
}

std::string describe(const std::string& location, bool withCodes) {
    const DatabaseLogin login = databaseLogin();
    fb::Connection connection;
    connection.open({location, login.user, login.password, "", "", 3});
    fb::Transaction tr(connection, true);
    std::string out;
    const fb::ResultSet tables = fb::query(
        tr, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1");
    for (const Row& t : tables.rows) {
        const std::string name = asText(t[0]);
        // The name is quoted so that it is used exactly as stored; the table's count is appended
        // after "NAME: ".
        out += name + ": " + rowsText(fb::query(tr, "SELECT COUNT(*) FROM \"" + name + "\""));
    }
    if (withCodes) {
        out += rowsText(fb::query(tr, "SELECT FICHA, CONTA_SIOPS_2016 FROM RECDIS ORDER BY FICHA"));
        out += rowsText(fb::query(tr, "SELECT CATEC, CONTA_SIOPS_2016 FROM TABCATEC ORDER BY CATEC"));
        out += rowsText(fb::query(tr, "SELECT CLNT1, MEXER FROM CADCLI"));
    }
    return out;
}

}  // namespace

std::string databaseFingerprint(const std::string& location) { return describe(location, true); }
std::string databaseTables(const std::string& location) { return describe(location, false); }

std::vector<std::string> filesUnder(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overloads never throw: a missing or unreadable folder ends the loop and
    // returns what was collected so far, which is empty for a missing folder.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) names.push_back(fs::relative(it->path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> filesContaining(const fs::path& dir, const std::string& needle) {
    std::vector<std::string> hits;
    for (const std::string& name : filesUnder(dir))
        if (readFile(dir / name).find(needle) != std::string::npos) hits.push_back(name);
    return hits;
}

}  // namespace siops::test
