/*
 * Tests the carry-over of SIOPS codes from the current year's accounts to the following year's.
 * The first two tests call planCarryOver directly on small in-memory tables and check which group
 * each following-year account falls in. The rest go through the relationship editor's model on a
 * demo installation copied for each test. In those tests, prepareCarryOver builds a plan and
 * changes nothing. applyCarryOver turns the copies, plus any different codes passed in, into one
 * undoable pending step on the Following tab. save then writes that step to the following year's
 * database, or leaves everything pending when the write fails.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editor_fixture.h"
#include "relationship/carry_over.h"
#include "relationship/code_table.h"
#include "relationship/messages.h"
#include "relationship/relationship_model.h"
#include "shell/errors.h"
#include "shell/firebird.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

using namespace test::editor_names;

// --- The plan over small tables -----------------------------------------------------------------

MemTable revenueTable(const std::vector<std::tuple<int, std::string, Code>>& rows) {
    // Columns in the order the plan reads them: the code first, then FICHA, CODRE and a name; a
    // nullopt code becomes a NULL cell.
    MemTable t;
    t.defineFields({{"CONTA_SIOPS_2016", FieldType::Text, 25},
                    {"FICHA", FieldType::Integer},
                    {"CODRE", FieldType::Text, 25},
                    {"NOMRE", FieldType::Text, 60}});
    for (const auto& [ficha, codre, code] : rows)
        t.appendRow({code ? Value(*code) : Value(), Value(std::int64_t{ficha}), codre, "Conta " + codre});
    return t;
}

// A code table with one row keyed "N", which the cases below expect to be refused as a heading. It
// has three other rows that count as accepted codes; 1329010000 is absent, to test a code the
// table lacks.
MemTable codeTable6() {
    MemTable t;
    t.defineFields(codeTableFields());
    for (const auto& [codigo, chave] : std::vector<std::pair<std::string, std::string>>{
             {"1100000000", "N"}, {"1112020000", "#L1"}, {"1113050000", "#L2"}, {"1721330000", "#L3"}})
        t.appendRow({"1", codigo, "Descrição " + codigo, chave, chave == "N" ? "" : "#C3"});
    return t;
}

// Every row index of the table, so the plan considers each following-year account.
std::vector<std::size_t> allRows(const MemTable& t) {
    std::vector<std::size_t> rows(t.rowCount());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    return rows;
}

TEST(CarryOverPlan, EachFollowingYearAccountFallsInOneGroup) {
    struct Case {
        const char* what;
        std::string account;  // the following year's account
        // Current is the code of the current-year account with the same CODRE; "-" leaves that
        // account out entirely.
        Code current;         // the current year's code of the same account ("-": no such account)
        Code following;
        CarryOutcome expected;
        std::string reason;
    };
    const std::string t6 = kRevenueCodeTable6;
    const std::vector<Case> cases = {
        {"no code yet, an accepted code", "1.01", "1112020000", std::nullopt, CarryOutcome::Copy, ""},
        {"a blank code counts as none", "1.02", "1112020000", "   ", CarryOutcome::Copy, ""},
        {"a shortened code passes the test", "1.03", "11130", std::nullopt, CarryOutcome::Copy, ""},
        {"the same code", "1.04", "1113050000", "1113050000", CarryOutcome::AlreadyEqual, ""},
        {"a different code", "1.05", "1113050000", "1112020000", CarryOutcome::Different, ""},
        {"a heading of the _6 table", "1.06", "1100000000", std::nullopt, CarryOutcome::NotAccepted,
         msg::carryHeadingInTable(t6)},
        {"a code the _6 table lacks", "1.07", "1329010000", std::nullopt, CarryOutcome::NotAccepted,
         msg::carryNotInTable(t6)},
        {"refused over a different code too", "1.08", "1329010000", "1112020000", CarryOutcome::NotAccepted,
         msg::carryNotInTable(t6)},
        {"no code in the current year", "1.09", std::nullopt, std::nullopt, CarryOutcome::NoCurrentCode, ""},
        {"no current code, the following keeps its own", "1.10", std::nullopt, "1112020000",
         CarryOutcome::NoCurrentCode, ""},
        {"no account of that code", "2.01", "-", std::nullopt, CarryOutcome::NoCounterpart, ""},
        // Codes are text: quotes and "%" are characters, never a pattern; trailing blanks do not count.
        {"a quote in the code", "3'1", "1112020000", std::nullopt, CarryOutcome::Copy, ""},
        {"a percent sign is no wildcard", "3%", "-", std::nullopt, CarryOutcome::NoCounterpart, ""},
        {"trailing blanks on one side", "4.1  ", "1112020000", std::nullopt, CarryOutcome::Copy, ""},
    };
    std::vector<std::tuple<int, std::string, Code>> current, following;
    int ficha = 100;
    for (const Case& c : cases) {
        std::string currentAccount = c.account;
        // The current-year twin of "4.1  " is stored without its trailing blanks, so a match here
        // proves that blanks are ignored.
        if (currentAccount == "4.1  ") currentAccount = "4.1";
        if (c.current != Code("-")) current.emplace_back(ficha, currentAccount, c.current);
        following.emplace_back(ficha + 1000, c.account, c.following);
        ++ficha;
    }
    // Accounts of the current year that a pattern or a prefix would reach: never counterparts.
    current.emplace_back(1, "3%x", "1112020000");
    current.emplace_back(2, "2.011", "1112020000");
    const MemTable cur = revenueTable(current), fol = revenueTable(following);
    const CarryOverPlan plan = planCarryOver(Revenue, cur, fol, allRows(fol), codeTable6(), t6);

    // One proposal per following row, in row order, because proposal i is compared with case i.
    ASSERT_EQ(plan.proposals.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const CarryProposal& p = plan.proposals[i];
        EXPECT_EQ(p.outcome, c.expected) << c.what;
        EXPECT_EQ(p.reason, c.reason) << c.what;
        EXPECT_EQ(p.account, c.account) << c.what;
        EXPECT_EQ(p.key, std::to_string(1100 + i)) << c.what;
    }
    std::size_t total = 0;
    // Each proposal counts in exactly one group, so the counts add up to the number of cases.
    for (CarryOutcome o : kCarryOutcomes) total += plan.count(o);
    EXPECT_EQ(total, cases.size());
    // The five copies are 1.01, 1.02, 1.03, "3'1" and "4.1  ".
    EXPECT_EQ(plan.count(CarryOutcome::Copy), 5u);
}

// Two current-year accounts share CODRE "1.1"; the proposal takes the code of the earlier row,
// FICHA 1.
TEST(CarryOverPlan, TheFirstCurrentAccountOfACodeIsItsCounterpart) {
    const MemTable cur = revenueTable({{1, "1.1", "1112020000"}, {2, "1.1", "1113050000"}});
    const MemTable fol = revenueTable({{10, "1.1", std::nullopt}});
    const CarryOverPlan plan = planCarryOver(Revenue, cur, fol, allRows(fol), codeTable6(), "T6");
    ASSERT_EQ(plan.proposals.size(), 1u);
    EXPECT_EQ(plan.proposals[0].currentCode, "1112020000");
}

// --- The editor's model on the demo installation ------------------------------------------------

class CarryOver : public test::EditorFixture {
protected:
    // Null when no proposal carries that account, so callers that dereference expect it present.
    static const CarryProposal* find(const CarryOverPlan& plan, const std::string& account) {
        for (const CarryProposal& p : plan.proposals)
            if (p.account == account) return &p;
        return nullptr;
    }
    static std::vector<std::string> accounts(const CarryOverPlan& plan, CarryOutcome outcome) {
        std::vector<std::string> out;
        for (const CarryProposal* p : plan.group(outcome)) out.push_back(p->account);
        return out;
    }
    // Counts the rows of a tab that the model reports as changed and unsaved.
    std::size_t markedRows(const RelationshipModel& m, YearTab tab) const {
        std::size_t n = 0;
        for (std::size_t p = 0; p < m.rowCount(tab); ++p) n += m.rowChanged(tab, p) ? 1 : 0;
        return n;
    }
};

TEST_F(CarryOver, RevenueDemoCasesGoToTheirGroupsAndOnlyCopiesChangeUntilSaved) {
    const auto stored2016 = inst.codes(2016, true), stored2017 = inst.codes(2017, true);
    RelationshipModel& m = open(Revenue);
    const std::optional<CarryOverPlan> plan = m.prepareCarryOver();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->codeTable, "SIOPS_RECEITA_2016_6.XML");
    EXPECT_EQ(plan->proposals.size(), inst.model().following.revenue.size() - 2);  // 9510..., EXTRA 'S'

    const auto copies = accounts(*plan, CarryOutcome::Copy);
    ASSERT_FALSE(copies.empty());
    // Every copied account lies under 1721332000 and takes that code.
    for (const std::string& a : copies) EXPECT_EQ(a.rfind("1721332000", 0), 0u) << a;
    EXPECT_EQ(accounts(*plan, CarryOutcome::Different), std::vector<std::string>{"111305000001"});
    EXPECT_EQ(accounts(*plan, CarryOutcome::NotAccepted), std::vector<std::string>{"111299000001"});
    EXPECT_EQ(find(*plan, "111299000001")->reason, msg::carryHeadingInTable("SIOPS_RECEITA_2016_6.XML"));
    // The carry-over's own case, and the two new following-year accounts of the conferência's cases.
    EXPECT_EQ(accounts(*plan, CarryOutcome::NoCounterpart),
              (std::vector<std::string>{"172133400001", "172199980001", "172199990001"}));
    // Proposals whose code already matches are left out of the apply step below, since only copies
    // change.
    EXPECT_GT(plan->count(CarryOutcome::AlreadyEqual), 100u);
    // Preparing changes nothing: neither table, nor the active tab, nor a database.
    EXPECT_EQ(m.activeTab(), Current);
    EXPECT_TRUE(m.isClean());
    EXPECT_EQ(inst.codes(2017, true), stored2017);

    // Applying switches to the Following tab and marks exactly the copied rows. It records one
    // undo step with the carry-over caption and writes nothing to 2017 until save.
    const CarryOverOutcome applied = m.applyCarryOver(*plan);
    EXPECT_TRUE(applied.applied);
    EXPECT_EQ(applied.accountsChanged, static_cast<int>(copies.size()));
    EXPECT_EQ(m.activeTab(), Following);
    EXPECT_FALSE(m.isClean());
    EXPECT_EQ(m.undoCaption(), msg::kEditCarryOver);
    EXPECT_EQ(markedRows(m, Following), copies.size());
    for (const std::string& a : copies) EXPECT_EQ(codeOf(m, Following, a), "1721332000") << a;
    EXPECT_EQ(codeOf(m, Following, "111305000001"), "1112080000");  // different: kept
    EXPECT_FALSE(codeOf(m, Following, "111299000001"));             // refused: not carried
    EXPECT_EQ(inst.codes(2017, true), stored2017);                  // pending only

    ASSERT_TRUE(m.save().saved);
    EXPECT_EQ(markedRows(m, Following), 0u);
    // Expected 2017 codes after save: the stored ones, with every account under 1721332000 (keyed
    // by FICHA as text) set to that code; 2016 stays untouched.
    auto expected = stored2017;
    for (const auto& a : inst.model().following.revenue)
        if (a.codre.rfind("1721332000", 0) == 0) expected[std::to_string(a.ficha)] = "1721332000";
    EXPECT_EQ(inst.codes(2017, true), expected);
    EXPECT_EQ(inst.codes(2016, true), stored2016);

    // Carried once, the plan has nothing left to copy.
    const auto again = m.prepareCarryOver();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->count(CarryOutcome::Copy), 0u);
    EXPECT_EQ(again->count(CarryOutcome::AlreadyEqual),
              plan->count(CarryOutcome::AlreadyEqual) + copies.size());
    // Applied with nothing to copy, it says so and changes nothing.
    ui.messages.clear();
    // Applying a plan with no copies changes no account and shows only the nothing-to-copy
    // message.
    EXPECT_EQ(m.applyCarryOver(*again).accountsChanged, 0);
    EXPECT_EQ(messages(), std::vector<std::string>{msg::kCarryNothingToCopy});
    EXPECT_TRUE(m.isClean());
}

TEST_F(CarryOver, ExpenseDifferentCodesChangeOnlyWhenChosen) {
    RelationshipModel& m = open(Expense);
    // The plan is built the same way when the Following tab is already active.
    ASSERT_TRUE(m.switchTab(Following));
    const auto plan = m.prepareCarryOver();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->codeTable, "SIOPS_DESPESA_2016_6.XML");
    EXPECT_EQ(accounts(*plan, CarryOutcome::Copy), std::vector<std::string>{"3.3.90.36"});
    EXPECT_EQ(accounts(*plan, CarryOutcome::Different), std::vector<std::string>{"3.3.90.39"});
    EXPECT_EQ(accounts(*plan, CarryOutcome::NotAccepted), std::vector<std::string>{"3.3.90.47"});
    EXPECT_EQ(find(*plan, "3.3.90.47")->reason, msg::carryHeadingInTable("SIOPS_DESPESA_2016_6.XML"));
    EXPECT_EQ(accounts(*plan, CarryOutcome::NoCounterpart), std::vector<std::string>{"3.3.90.93"});

    // An account whose code changed after the preview is left alone.
    setCode(m, Following, "3.3.90.36", "33903000");
    const CarryOverOutcome applied = m.applyCarryOver(*plan, {"3.3.90.39"});
    EXPECT_EQ(applied.accountsChanged, 1);
    EXPECT_EQ(codeOf(m, Following, "3.3.90.36"), "33903000");
    EXPECT_EQ(codeOf(m, Following, "3.3.90.39"), "33903900");
    ASSERT_TRUE(m.undo());  // the carry-over is one step
    EXPECT_EQ(codeOf(m, Following, "3.3.90.39"), "33903000");
    EXPECT_EQ(codeOf(m, Following, "3.3.90.36"), "33903000");
}

TEST_F(CarryOver, UnsavedCurrentYearEditsAreAskedAboutFirst) {
    RelationshipModel& m = open(Expense);
    // A pending current-year edit makes prepareCarryOver ask one question first.
    setCode(m, Current, "3.3.90.36", "33903000");
    // Answering No discards the edit, so the plan reads the stored code 33903600 instead of the
    // typed one.
    ui.answer = false;  // No: dropped, as leaving the tab would
    const auto plan = m.prepareCarryOver();
    ASSERT_TRUE(plan);
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(m.isClean());
    EXPECT_EQ(codeOf(m, Current, "3.3.90.36"), "33903600");
    EXPECT_EQ(find(*plan, "3.3.90.36")->currentCode, "33903600");
}

TEST_F(CarryOver, RefusedWithoutTheFollowingYearOrItsCodeTableAndNothingChanges) {
    const auto stored2017 = inst.codes(2017, false);
    {
        RelationshipModel& m = open(Expense);
        // With the expense code table file gone, the plan is refused with the outdated-tables
        // message. The model stays clean on the Current tab.
        fs::remove(inst.codeTables() + kExpenseCodeTable6);
        EXPECT_FALSE(m.prepareCarryOver());
        EXPECT_EQ(messages(), std::vector<std::string>{msg::kTabdefOutdated});
        EXPECT_EQ(m.activeTab(), Current);
        EXPECT_TRUE(m.isClean());
    }
    {
        std::ofstream(inst.codeTables() + kExpenseCodeTable6) << "<DATAPACKET><METADATA>";  // unreadable
        RelationshipModel& m = open(Expense);
        ui.messages.clear();
        // A code table that fails to parse throws AppError instead of returning no plan; the tab
        // and pending state are still unchanged.
        EXPECT_THROW(m.prepareCarryOver(), AppError);
        EXPECT_EQ(m.activeTab(), Current);
        EXPECT_TRUE(m.isClean());
    }
    EXPECT_EQ(inst.codes(2017, false), stored2017);
}

TEST_F(CarryOver, AFailedSaveLeavesTheFollowingYearAsItWasAndTheChangesPending) {
    const auto stored2017 = inst.codes(2017, true);
    // The trigger raises an exception on any update of a RECDIS row whose CODRE starts with
    // 17213320, which covers the copied accounts, so the save must fail.
    inst.executeDdl(2017, "CREATE EXCEPTION BLOQUEIO 'Receita bloqueada para teste'");
    inst.executeDdl(2017,
                    "CREATE TRIGGER RECDIS_BLOQUEIO FOR RECDIS BEFORE UPDATE AS BEGIN "
                    "IF (NEW.CODRE STARTING WITH '17213320') THEN EXCEPTION BLOQUEIO; END");
    RelationshipModel& m = open(Revenue);
    const auto plan = m.prepareCarryOver();
    ASSERT_TRUE(plan);
    ASSERT_GT(m.applyCarryOver(*plan).accountsChanged, 0);
    const std::size_t marked = markedRows(m, Following);
    EXPECT_FALSE(m.save().saved);
    // The failed save writes none of the 2017 codes, not even the rows the trigger allowed. The
    // marks and pending changes remain for another try.
    EXPECT_EQ(inst.codes(2017, true), stored2017);
    EXPECT_EQ(markedRows(m, Following), marked);  // still pending, still marked
    EXPECT_FALSE(m.isClean());
}

// Account codes from the database are text: a quote or "%" is a character, trailing blanks aside.
TEST_F(CarryOver, AccountCodesMatchAsTextInTheDatabases) {
    // Inserts an account into both RECTAB and RECDIS of a year; a nullopt code is bound as a NULL
    // parameter.
    const auto account = [&](int year, int ficha, const std::string& codre, const Code& code) {
        inst.execute(year, "INSERT INTO RECTAB (CODRE, NOMRE) VALUES (?, ?)",
                     {{"", codre}, {"", "Conta " + codre}});
        inst.execute(
            year,
            "INSERT INTO RECDIS (FICHA, EMPRESA, EXTRA, CODRE, CONTA_SIOPS_2016) VALUES (?, 1, 'N', ?, ?)",
            {{"", std::int64_t{ficha}}, {"", codre}, {"", code ? fb::Param(*code) : fb::Param()}});
    };
    account(2016, 90001, "9'1%", "1112020000");
    account(2017, 90001, "9'1% ", std::nullopt);  // the same account, a trailing blank in 2017
    account(2017, 90002, "9'1%X", std::nullopt);  // "%" as a pattern would reach it
    RelationshipModel& m = open(Revenue);
    const auto plan = m.prepareCarryOver();
    ASSERT_TRUE(plan);
    ASSERT_TRUE(find(*plan, "9'1% "));
    EXPECT_EQ(find(*plan, "9'1% ")->outcome, CarryOutcome::Copy);
    EXPECT_EQ(find(*plan, "9'1%X")->outcome, CarryOutcome::NoCounterpart);
    m.applyCarryOver(*plan);
    ASSERT_TRUE(m.save().saved);
    const auto saved = inst.codes(2017, true);
    // Only FICHA 90001, the blank-padded twin, receives the code; 90002 keeps NULL.
    EXPECT_EQ(saved.at("90001"), Code("1112020000"));
    EXPECT_EQ(saved.at("90002"), Code());
}

// Every pending change is marked until saved, whatever made it.
TEST_F(CarryOver, ChangedRowsStayMarkedUntilSavedOrUndone) {
    RelationshipModel& m = open(Expense);
    EXPECT_EQ(markedRows(m, Current), 0u);
    // The codes are cleared in the database, outside the model, and switching tabs twice makes the
    // model read them again.
    inst.execute(2016, "UPDATE TABCATEC SET CONTA_SIOPS_2016 = NULL WHERE CATEC STARTING WITH '3.3.90.30'");
    ASSERT_TRUE(m.switchTab(Following));
    ASSERT_TRUE(m.switchTab(Current));  // the current year read again
    // Rows read back from the database are not pending, so none is marked even though their codes
    // changed.
    const std::size_t empty = markedRows(m, Current);
    EXPECT_EQ(empty, 0u);
    // Each account the automatic relationship codes counts as a change, so the marked count equals
    // accountsCoded.
    const AutomaticOutcome automatic = m.automaticRelationship();
    ASSERT_GT(automatic.accountsCoded, 0);
    EXPECT_EQ(markedRows(m, Current), static_cast<std::size_t>(automatic.accountsCoded));
    ASSERT_TRUE(m.locateAccount(Current, "3.3.90.30"));
    const std::size_t row = *m.cursor(Current);
    EXPECT_TRUE(m.rowChanged(Current, row));
    // The mark and the kChangedCode text appear only in the code column (0), not in the account
    // column beside it.
    const CellStyle style = m.cellStyle(Current, row, 0, false);
    EXPECT_TRUE(style.changedMark);
    EXPECT_EQ(style.text, kChangedCode);
    EXPECT_FALSE(m.cellStyle(Current, row, 1, false).changedMark);

    // Undo removes every mark and redo restores them. Saving then clears the marks, because
    // nothing is pending anymore.
    ASSERT_TRUE(m.undo());
    EXPECT_EQ(markedRows(m, Current), 0u);
    ASSERT_TRUE(m.redo());
    EXPECT_EQ(markedRows(m, Current), static_cast<std::size_t>(automatic.accountsCoded));
    ASSERT_TRUE(m.save().saved);
    EXPECT_EQ(markedRows(m, Current), 0u);
}

}  // namespace
}  // namespace siops
