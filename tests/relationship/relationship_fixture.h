#pragma once
// A demo installation of its own for each relationship test (a copy, support/demo_copy.h), so that
// a test may change its databases freely.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/demo_installation.h"
#include "relationship/code_picker.h"
#include "shell/firebird.h"
#include "shell/login_settings.h"
#include "support/demo_copy.h"
#include "support/test_support.h"

namespace siops::test {

class Installation {
public:
    explicit Installation(bool followingYear = true) {
        demo::InstallationOptions options;
        options.followingYear = followingYear;
        model_ = copyDemoInstallation(dir_.str(), options);
        setenv("NUVA_CONFIG_DIR", dir_.str().c_str(), 1);
    }
    ~Installation() { unsetenv("NUVA_CONFIG_DIR"); }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const demo::Municipality& model() const { return model_; }
    std::string root() const { return dir_.str(); }
    std::string database(int year) const {
        return dir_.str() + "ARQ" + std::to_string(year) + "/NUVA" + std::to_string(year) + ".FDB";
    }
    std::string codeTables() const { return dir_.str() + "TABDEF/"; }

    // Statements and queries on a database of the installation, through an attachment of their own.
    void execute(int year, const std::string& sql, const std::vector<fb::NamedParam>& params = {}) const {
        fb::Connection c;
        c.open(params_(year));
        fb::Transaction tr(c);
        fb::execute(tr, sql, params);
        tr.commit();
    }
    void executeDdl(int year, const std::string& sql) const {
        fb::Connection c;
        c.open(params_(year));
        fb::Transaction tr(c);
        fb::executeDdl(tr, sql);
        tr.commit();
    }
    fb::ResultSet query(int year, const std::string& sql,
                        const std::vector<fb::NamedParam>& params = {}) const {
        fb::Connection c;
        c.open(params_(year));
        fb::Transaction tr(c, true);
        fb::ResultSet r = fb::query(tr, sql, params);
        tr.commit();
        return r;
    }
    // Column CONTA_SIOPS_2016 by key (FICHA as text, or CATEC); nullopt for NULL.
    std::map<std::string, std::optional<std::string>> codes(int year, bool revenue) const {
        std::map<std::string, std::optional<std::string>> out;
        const fb::ResultSet r = query(year, revenue ? "SELECT FICHA, CONTA_SIOPS_2016 FROM RECDIS"
                                                    : "SELECT CATEC, CONTA_SIOPS_2016 FROM TABCATEC");
        for (const Row& row : r.rows)
            out[asText(row[0])] = isNull(row[1]) ? std::nullopt : std::optional<std::string>(asText(row[1]));
        return out;
    }

private:
    fb::ConnectParams params_(int year) const {
        const DatabaseLogin login = databaseLogin();
        return {database(year), login.user, login.password, login.role, "", 3};
    }

    TempDir dir_;
    demo::Municipality model_;
};

// The picker as a test drives it: records how it was opened, then chooses a code (searched in the
// whole table), or cancels.
struct ChoosingPicker : PickerRunner {
    std::string choose;  // CODIGO to choose; "" chooses the first listed row
    bool ok = true;      // false: Cancel
    int opened = 0;
    std::string prefix, status, title;
    std::size_t listed = 0;

    bool run(CodePicker& picker) override {
        ++opened;
        prefix = picker.codePrefix();
        status = picker.status();
        title = picker.title();
        listed = picker.rowCount();
        if (!ok) return false;
        if (!choose.empty()) {
            picker.setCodePrefix("");
            if (!picker.locate(choose)) return false;
        }
        return true;
    }
};

}  // namespace siops::test
