#pragma once
// The relationship editor's model on a demo installation of its own, for the GoogleTest programs.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "relationship/relationship_model.h"
#include "relationship_fixture.h"
#include "shell/data_module.h"
#include "support/recording_user_interface.h"

namespace siops::test {

using Code = std::optional<std::string>;  // nullopt: NULL

// The short names the editor tests write their cases with.
namespace editor_names {
using test::Code;
inline constexpr auto Revenue = RelationshipMode::Revenue;
inline constexpr auto Expense = RelationshipMode::Expense;
inline constexpr auto Current = YearTab::Current;
inline constexpr auto Following = YearTab::Following;
}  // namespace editor_names

// The editor on a demo installation of its own, with a user interface that records everything.
class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override { dm.initialize(); }

    RelationshipModel& open(RelationshipMode mode) {
        editor = std::make_unique<RelationshipModel>(dm, ui, mode);
        editor->show();
        return *editor;
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& m : ui.messages) out.push_back(m.text);
        return out;
    }

    static std::size_t accountColumn(const RelationshipModel& m) {
        return m.mode() == RelationshipMode::Revenue ? 2 : 1;
    }

    // The code of an account (CODRE or CATEC) in a tab's table, as the grid shows it.
    static Code codeOf(const RelationshipModel& m, YearTab tab, const std::string& account) {
        for (std::size_t p = 0; p < m.rowCount(tab); ++p)
            if (asText(m.cellValue(tab, p, accountColumn(m))) == account) {
                const Value& v = m.cellValue(tab, p, 0);
                return isNull(v) ? Code() : Code(asText(v));
            }
        ADD_FAILURE() << "no account " << account;
        return Code();
    }

    static std::map<std::string, Code> allCodes(const RelationshipModel& m, YearTab tab) {
        std::map<std::string, Code> out;
        for (std::size_t p = 0; p < m.rowCount(tab); ++p) {
            const Value& v = m.cellValue(tab, p, 0);
            out[asText(m.cellValue(tab, p, accountColumn(m)))] = isNull(v) ? Code() : Code(asText(v));
        }
        return out;
    }

    // Types an account's code into the active tab's grid, as a pending change.
    static void setCode(RelationshipModel& m, YearTab tab, const std::string& account,
                        const std::string& code) {
        ASSERT_EQ(m.activeTab(), tab);
        ASSERT_TRUE(m.locateAccount(tab, account)) << account;
        m.typeCode(*m.cursor(tab), code);
    }

    // A revenue nature of the model with at least two detailed accounts under it.
    std::string natureWithChildren() const {
        for (const auto& a : inst.model().current.revenue) {
            if (a.codre.size() != 10) continue;
            const auto n =
                std::count_if(inst.model().current.revenue.begin(), inst.model().current.revenue.end(),
                              [&](const demo::RevenueAccount& b) {
                                  return b.codre.size() == 12 && b.codre.rfind(a.codre, 0) == 0;
                              });
            if (n >= 2) return a.codre;
        }
        ADD_FAILURE() << "the demo has no nature with two accounts";
        return {};
    }

    Installation inst;
    RecordingUserInterface ui;
    Tdm dm{ui};
    std::unique_ptr<RelationshipModel> editor;
};

}  // namespace siops::test
