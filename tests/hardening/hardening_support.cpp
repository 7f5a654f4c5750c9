#include "hardening/hardening_support.h"

#include <algorithm>

#include "shell/encoding.h"
#include "shell/login_settings.h"
#include "shell/mem_table.h"

namespace siops::test {
namespace fs = std::filesystem;

std::string whyNoOwnServer() {
    if (!sharedServer()) return "server-mode tests run with SIOPS_TEST_SERVER set";
    if (!OwnFirebirdServer::available()) return "no Firebird server program on this machine";
    return "";
}

void HookedEvents::ESCREVE_ESTATUS(const std::string& caption, StatusState state, int, int) {
    if (state == StatusState::Filling)
        rows.push_back({caption, state});
    else if (!rows.empty())
        rows.back().state = state;
    if (onStatus) onStatus(caption, state);
}

void HookedEvents::partProgress(int, int) {
    if (onProgress) onProgress();
}

void HookedEvents::processEvents() {
    if (onProcessEvents) onProcessEvents();
}

void HookedEvents::runFinished() {
    if (onProgress) onProgress();
}

namespace {

std::string rowsText(const fb::ResultSet& r) {
    std::string out;
    for (const Row& row : r.rows) {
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
