#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include "editor_fixture.h"
#include "relationship/messages.h"
#include "relationship/relationship_model.h"
#include "shell/data_module.h"
#include "shell/errors.h"
#include "support/recording_user_interface.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

using namespace test::editor_names;

class Editor : public test::EditorFixture {};

TEST_F(Editor, ShowsTheYearTabsAndTheAccountsOfTheQueries) {
    RelationshipModel& m = open(Revenue);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(m.title(), "Relacionamento dos Códigos SIOPS [RECEITA]");
    EXPECT_EQ(m.tabCaption(Current), "Bimestral/Anual - Exercicio Atual - 2016");
    EXPECT_EQ(m.tabCaption(Following), "Anual - Exercicio Seguinte (Valores Orçados) - 2017");
    EXPECT_TRUE(m.followingTabVisible());
    EXPECT_EQ(m.activeTab(), Current);
    EXPECT_TRUE(m.codeTableLoaded());

    // Budget accounts only, never the 9510 deductions, in CODRE order.
    std::vector<std::string> expected;
    for (const auto& a : inst.model().current.revenue)
        if (a.extra == 'N' && a.codre.rfind("9510", 0) != 0) expected.push_back(a.codre);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> listed;
    for (std::size_t p = 0; p < m.rowCount(Current); ++p)
        listed.push_back(asText(m.cellValue(Current, p, 2)));
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(m.statusText(), std::to_string(expected.size()) + " Registro Encontrados...");
    EXPECT_EQ(m.cursor(Current), 0u);

    // Expense: the categories of health lines (directly or through a commitment), not the one used
    // only by other functions.
    RelationshipModel& e = open(Expense);
    std::vector<std::string> categories;
    for (std::size_t p = 0; p < e.rowCount(Current); ++p)
        categories.push_back(asText(e.cellValue(Current, p, 1)));
    EXPECT_TRUE(std::is_sorted(categories.begin(), categories.end()));
    EXPECT_NE(std::find(categories.begin(), categories.end(), "3.3.90.30"), categories.end());
    EXPECT_NE(std::find(categories.begin(), categories.end(), "3.3.90.30.01"), categories.end());
    EXPECT_EQ(std::find(categories.begin(), categories.end(), "3.3.90.35"), categories.end());
    EXPECT_EQ(e.title(), "Relacionamento dos Códigos SIOPS [DESPESA]");
}

TEST(EditorWithoutFollowingYear, HidesTheFollowingYearsTabWithoutAMessage) {
    test::Installation inst(false);
    RecordingUserInterface ui;
    Tdm dm(ui);
    dm.initialize();
    RelationshipModel m(dm, ui, Expense);
    m.show();
    EXPECT_FALSE(m.followingTabVisible());
    EXPECT_FALSE(m.switchTab(Following));
    EXPECT_EQ(m.activeTab(), Current);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.questions.empty());
}

TEST_F(Editor, MissingCodeTableIsToldAndCodesAreThenNotTried) {
    fs::remove(inst.codeTables() + "SIOPS_RECEITA_2016.XML");
    RelationshipModel& m = open(Revenue);
    EXPECT_EQ(messages(), std::vector<std::string>{msg::kTabdefOutdated});
    EXPECT_EQ(ui.messages[0].caption, "Ruziziz ar Uvoduriv - SIOPS");
    EXPECT_FALSE(m.codeTableLoaded());
    ASSERT_GT(m.rowCount(Current), 0u);

    // A code that is not a code of the table is not red now; an empty one still is.
    m.setCursor(Current, 0);
    m.clearCurrentCode();
    EXPECT_EQ(m.cellStyle(Current, 0, 0, false).background, kCodeMissing);
    EXPECT_TRUE(m.locateAccount(Current, natureWithChildren() + "01"));
    const std::size_t p = *m.cursor(Current);
    EXPECT_NE(m.cellStyle(Current, p, 0, false).background, kCodeMissing);

    // F2 says the same and opens no picker; the automatic relationship too.
    test::ChoosingPicker picker;
    EXPECT_FALSE(m.relateCurrentRow(picker));
    EXPECT_EQ(picker.opened, 0);
    EXPECT_FALSE(m.automaticRelationship().ran);
    EXPECT_EQ(messages(), std::vector<std::string>(3, msg::kTabdefOutdated));
}

TEST_F(Editor, F2GivesTheCodeToTheAccountAndItsEmptySubAccountsInBothYears) {
    const std::string nature = natureWithChildren();
    for (int year : {2016, 2017}) {
        inst.execute(year, "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL WHERE CODRE STARTING WITH ?",
                     {{"", nature}});
        inst.execute(year, "UPDATE RECDIS SET CONTA_SIOPS_2016 = '1721010200' WHERE CODRE = ?",
                     {{"", nature + "01"}});
    }
    RelationshipModel& m = open(Revenue);
    for (YearTab tab : {Current, Following}) {
        SCOPED_TRACE(tab == Current ? "current year" : "following year");
        ASSERT_TRUE(m.switchTab(tab));
        const auto before = allCodes(m, tab);
        ASSERT_TRUE(m.locateAccount(tab, nature));
        const std::size_t edited = *m.cursor(tab);

        test::ChoosingPicker picker;
        picker.choose = "1112043100";
        ASSERT_TRUE(m.relateCurrentRow(picker));
        EXPECT_EQ(picker.prefix, "1");
        EXPECT_EQ(picker.title, "Lista de Códigos da Receita do SIOPS");
        EXPECT_EQ(picker.status.rfind(nature + " - ", 0), 0u) << picker.status;
        EXPECT_EQ(m.cursor(tab), edited);  // back on the edited account

        for (const auto& [account, code] : allCodes(m, tab)) {
            const Code expected = account.rfind(nature, 0) != 0 ? before.at(account)  // outside: untouched
                                  : account == nature + "01"    ? Code("1721010200")  // had a code: keeps it
                                                                : Code("1112043100");
            EXPECT_EQ(code, expected) << account;
        }
        EXPECT_TRUE(m.hasPendingChanges(tab));
        EXPECT_TRUE(m.save().saved);
    }
    for (int year : {2016, 2017}) {
        const auto r =
            inst.query(year, "SELECT CONTA_SIOPS_2016 FROM RECDIS WHERE CODRE = ?", {{"", nature + "02"}});
        EXPECT_EQ(asText(r.rows.at(0).at(0)), "1112043100") << year;
    }
}

TEST_F(Editor, F2StartsThePickerAtThePrefixOfTheAccount) {
    inst.execute(2016, "INSERT INTO RECTAB (CODRE, NOMRE) VALUES ('911100000001', 'Restituições')");
    inst.execute(2016,
                 "INSERT INTO RECDIS (FICHA, EMPRESA, EXTRA, CODRE) VALUES (90001, 1, 'N', '911100000001')");
    struct Case {
        RelationshipMode mode;
        const char* account;
        const char* prefix;
        const char* title;
    };
    for (const Case& c : {Case{Revenue, "911100000001", "9111", "Lista de Códigos da Receita do SIOPS"},
                          Case{Revenue, "1721010200", "1", "Lista de Códigos da Receita do SIOPS"},
                          Case{Expense, "3.3.90.30", "339030", "Lista de Códigos da Despesa do SIOPS"}}) {
        RelationshipModel& m = open(c.mode);
        ASSERT_TRUE(m.locateAccount(Current, c.account)) << c.account;
        test::ChoosingPicker picker;
        picker.ok = false;
        EXPECT_FALSE(m.relateCurrentRow(picker));
        EXPECT_EQ(picker.prefix, c.prefix);
        EXPECT_EQ(picker.title, c.title);
        EXPECT_GT(picker.listed, 0u) << c.account;
        EXPECT_FALSE(m.hasPendingChanges(Current));  // Cancel changes nothing
    }
}

TEST_F(Editor, AHeadingIsNeverGivenAndAClearedCodeIsStoredAsNull) {
    RelationshipModel& m = open(Expense);
    ASSERT_TRUE(m.locateAccount(Current, "3.3.90.30"));
    const Code before = codeOf(m, Current, "3.3.90.30");
    test::ChoosingPicker picker;
    picker.choose = "33900000";  // "APLICAÇÕES DIRETAS", a heading
    EXPECT_FALSE(m.relateCurrentRow(picker));
    EXPECT_EQ(messages(), std::vector<std::string>{"A Conta Relacionada Não Pode Ser Título!"});
    EXPECT_EQ(ui.messages[0].caption, "Atenção");
    EXPECT_EQ(codeOf(m, Current, "3.3.90.30"), before);
    EXPECT_FALSE(m.hasPendingChanges(Current));

    // A code prefix that lists nothing: OK with no row is a heading too.
    picker.choose.clear();
    ASSERT_TRUE(m.locateAccount(Current, "3.3.90.30"));
    struct EmptyList : PickerRunner {
        bool run(CodePicker& p) override {
            p.setCodePrefix("0000");
            return true;
        }
    } empty;
    EXPECT_FALSE(m.relateCurrentRow(empty));
    EXPECT_EQ(ui.messages.size(), 2u);

    // Clearing: NULL in the table (drawn red) and in the database.
    ASSERT_TRUE(m.locateAccount(Current, "3.3.90.30"));
    m.clearCurrentCode();
    EXPECT_EQ(codeOf(m, Current, "3.3.90.30"), Code());
    EXPECT_EQ(m.cellStyle(Current, *m.cursor(Current), 0, false).background, kCodeMissing);
    ASSERT_TRUE(m.save().saved);
    const auto r = inst.query(2016, "SELECT CONTA_SIOPS_2016 FROM TABCATEC WHERE CATEC = '3.3.90.30'");
    EXPECT_TRUE(isNull(r.rows.at(0).at(0)));
}

TEST_F(Editor, NoAtATabSwitchDropsTheEditsYesSavesThemQuietly) {
    RelationshipModel& m = open(Expense);
    const auto stored = inst.codes(2016, false);
    ASSERT_TRUE(m.locateAccount(Current, "3.3.90.30"));
    m.clearCurrentCode();

    ui.answer = false;
    ASSERT_TRUE(m.switchTab(Following));
    EXPECT_EQ(ui.questions,
              std::vector<std::string>{"Atenção|Existem Dados Sem Gravar, Deseja Gravar Antes de Fechar?"});
    EXPECT_EQ(m.activeTab(), Following);
    ASSERT_TRUE(m.switchTab(Current));
    EXPECT_EQ(ui.questions.size(), 1u);  // nothing pending in the following year's tab
    EXPECT_EQ(codeOf(m, Current, "3.3.90.30"), stored.at("3.3.90.30"));  // the edit is gone
    EXPECT_FALSE(m.hasPendingChanges(Current));
    EXPECT_EQ(inst.codes(2016, false), stored);

    // Yes: the tab being left is saved, without the success message.
    ASSERT_TRUE(m.locateAccount(Current, "3.3.90.30"));
    m.clearCurrentCode();
    ui.answer = true;
    ASSERT_TRUE(m.switchTab(Following));
    EXPECT_EQ(ui.questions.size(), 2u);
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(inst.codes(2016, false).at("3.3.90.30").has_value());
}

TEST_F(Editor, SaveWritesOnlyTheCodeAndOnlyToTheTabsDatabase) {
    const char* const others = "SELECT FICHA, EMPRESA, EXTRA, CODRE, PREVISAO FROM RECDIS ORDER BY FICHA";
    const auto othersBefore = inst.query(2016, others).rows;
    const auto codes2016 = inst.codes(2016, true);
    const auto codes2017 = inst.codes(2017, true);

    // Nothing pending: an empty transaction and the success message all the same.
    RelationshipModel& m = open(Revenue);
    EXPECT_TRUE(m.save().saved);
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "Alteração Salva Com Sucesso [Bimestral/Anual - Exercicio Atual]\rContas gravadas: 0"});

    // Two changes in the current year's tab.
    ASSERT_TRUE(m.locateAccount(Current, "132900000001"));
    test::ChoosingPicker picker;
    picker.choose = "1325000000";
    ASSERT_TRUE(m.relateCurrentRow(picker));
    const std::string child = natureWithChildren() + "01";
    ASSERT_TRUE(m.locateAccount(Current, child));
    m.clearCurrentCode();
    const SaveOutcome saved = m.save();
    EXPECT_TRUE(saved.saved);
    EXPECT_EQ(saved.rowsWritten, 2);
    EXPECT_EQ(messages().back(),
              "Alteração Salva Com Sucesso [Bimestral/Anual - Exercicio Atual]\rContas gravadas: 2");
    EXPECT_FALSE(m.hasPendingChanges(Current));
    // The grid stays where the user was: on the last account changed.
    ASSERT_TRUE(m.cursor(Current));
    EXPECT_EQ(asText(m.table(Current).value(m.rowAt(Current, *m.cursor(Current)), "CODRE")), child);

    auto expected = codes2016;
    for (const auto& a : inst.model().current.revenue) {
        if (a.codre == "132900000001") expected[std::to_string(a.ficha)] = "1325000000";
        if (a.codre == child) expected[std::to_string(a.ficha)] = std::nullopt;
    }
    EXPECT_EQ(inst.codes(2016, true), expected);
    EXPECT_EQ(inst.query(2016, others).rows, othersBefore);
    EXPECT_EQ(inst.codes(2017, true), codes2017);

    // The following year's tab goes to the following year's database only.
    ASSERT_TRUE(m.switchTab(Following));
    ASSERT_TRUE(m.locateAccount(Following, "172133400001"));
    m.clearCurrentCode();
    EXPECT_TRUE(m.save().saved);
    EXPECT_EQ(messages().back(),
              "Alteração Salva Com Sucesso [Anual - Exercicio Seguinte]\rContas gravadas: 1");
    EXPECT_EQ(inst.codes(2016, true), expected);
    auto expected2017 = codes2017;
    for (const auto& a : inst.model().following.revenue)
        if (a.codre == "172133400001") expected2017[std::to_string(a.ficha)] = std::nullopt;
    EXPECT_EQ(inst.codes(2017, true), expected2017);
}

// A save in which one row fails writes nothing, says so and why, and keeps the changes for another try.
TEST_F(Editor, AFailedSaveRollsBackTellsWhyAndKeepsTheChanges) {
    struct Case {
        const char* name;
        const char* breakIt;  // on the row of "3.3.90.30", behind the editor's back
        const char* mendIt;   // nullptr: the row cannot be written again
        const char* reason;   // in the message
    };
    const Case cases[] = {
        {"the engine refuses the row",
         "CREATE TRIGGER TABCATEC_BLOQUEIO FOR TABCATEC BEFORE UPDATE AS BEGIN IF (NEW.CATEC = '3.3.90.30') "
         "THEN "
         "EXCEPTION BLOQUEIO; END",
         "DROP TRIGGER TABCATEC_BLOQUEIO", "Categoria bloqueada para teste"},
        {"the row is gone", "DELETE FROM TABCATEC WHERE CATEC = '3.3.90.30'", nullptr,
         "a conta não existe mais na base de dados"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inst.executeDdl(2016, "RECREATE EXCEPTION BLOQUEIO 'Categoria bloqueada para teste'");
        RelationshipModel& m = open(Expense);
        ui.messages.clear();
        const auto stored = inst.codes(2016, false);
        // Changes before and after the failing row in the table's order.
        const std::string code = std::string("3390") + std::to_string(&c - cases);
        for (const char* account : {"3.1.90.04", "3.3.90.30", "4.4.90.52"})
            setCode(m, Current, account, code);
        inst.executeDdl(2016, c.breakIt);
        const auto broken = inst.codes(2016, false);

        const SaveOutcome failed = m.save();
        EXPECT_FALSE(failed.saved);
        EXPECT_EQ(failed.failedRows, 1);
        EXPECT_EQ(inst.codes(2016, false), broken);  // nothing written
        ASSERT_EQ(ui.messages.size(), 1u);
        const std::string& text = ui.messages[0].text;
        EXPECT_EQ(text.rfind("A Alteração NÃO Foi Salva [Bimestral/Anual - Exercicio Atual]!", 0), 0u)
            << text;
        EXPECT_NE(text.find("Nenhuma conta foi gravada"), std::string::npos) << text;
        EXPECT_NE(text.find("3.3.90.30"), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        EXPECT_TRUE(m.hasPendingChanges(Current));
        EXPECT_EQ(m.table(Current).pendingRows().size(), 3u);
        EXPECT_EQ(asText(m.cellValue(Current, *m.cursor(Current), 1)), "3.3.90.30");  // on the failing row
        EXPECT_FALSE(m.isClean());                                                    // still unsaved

        // At closing, Yes to the question with the same failure keeps the window open.
        ui.answer = true;
        EXPECT_FALSE(m.close());
        EXPECT_TRUE(m.hasPendingChanges(Current));

        if (c.mendIt) {
            inst.executeDdl(2016, c.mendIt);
            EXPECT_TRUE(m.save().saved);
            auto expected = stored;
            for (const char* account : {"3.1.90.04", "3.3.90.30", "4.4.90.52"}) expected[account] = code;
            EXPECT_EQ(inst.codes(2016, false), expected);
        }
    }
}

TEST_F(Editor, ARowHeldByAnotherUserIsWaitedForAndNothingIsHalfSaved) {
    RelationshipModel& m = open(Expense);
    for (const char* account : {"3.1.90.04", "3.3.90.30"}) {
        ASSERT_TRUE(m.locateAccount(Current, account));
        m.clearCurrentCode();
    }
    // Another user changes "3.3.90.30" and commits once the save waits for that row's lock: the
    // engine shows the save's statement running (the other user's own is done).
    fb::Connection other;
    other.open({inst.database(2016), databaseLogin().user, databaseLogin().password, "", "", 3});
    auto tr = std::make_unique<fb::Transaction>(other);
    fb::execute(*tr, "UPDATE TABCATEC SET CONTA_SIOPS_2016 = '33903000' WHERE CATEC = '3.3.90.30'");
    bool sawTheSaveWait = false;
    std::thread commitWhenWaitedFor([&] {
        sawTheSaveWait = test::waitFor([&] {
            const fb::ResultSet r =
                inst.query(2016,
                           "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                           "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING 'TABCATEC'");
            return asText(r.rows.at(0).at(0)) != "0";
        });
        tr->commit();
    });
    const SaveOutcome outcome = m.save();
    commitWhenWaitedFor.join();
    EXPECT_TRUE(sawTheSaveWait);  // it waited for the lock
    EXPECT_FALSE(outcome.saved);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("O mesmo esta em uso por outro usuário"), std::string::npos)
        << ui.messages[0].text;
    const auto codes = inst.codes(2016, false);
    EXPECT_EQ(codes.at("3.3.90.30"), "33903000");    // the other user's
    EXPECT_TRUE(codes.at("3.1.90.04").has_value());  // ours was rolled back
    EXPECT_TRUE(m.hasPendingChanges(Current));
}

TEST_F(Editor, ClosingAsksAboutTheActiveTabOnly) {
    RelationshipModel& m = open(Revenue);
    EXPECT_TRUE(m.close());  // nothing pending: no question
    EXPECT_TRUE(ui.questions.empty());

    const auto stored = inst.codes(2016, true);
    ASSERT_TRUE(m.locateAccount(Current, natureWithChildren() + "01"));  // an account with a code
    m.clearCurrentCode();
    ui.answer = false;
    EXPECT_TRUE(m.close());
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(inst.codes(2016, true), stored);

    ui.answer = true;
    EXPECT_TRUE(m.close());
    EXPECT_TRUE(messages().empty());  // a save from the question shows no success message
    EXPECT_NE(inst.codes(2016, true), stored);
    EXPECT_FALSE(m.hasPendingChanges(Current));
}

// A code the code table does not hold (red in the grid) is saved only after one question that lists
// every such code with its account: No and Esc keep the changes pending and write nothing; Yes saves
// as before. Codes the table holds are saved without a question.
TEST_F(Editor, CodesTheTableDoesNotHoldAreSavedOnlyWhenTheUserSaysSo) {
    RelationshipModel& m = open(Revenue);
    ASSERT_TRUE(m.codeTableLoaded());
    const std::size_t first = 0, second = 1;
    ASSERT_TRUE(m.typeCode(first, "9999999999"));
    ASSERT_TRUE(m.typeCode(second, "8888888888"));
    const auto storedCodes = [&] { return inst.codes(2016, true); };
    const auto before = storedCodes();
    struct Case {
        const char* name;
        bool answer;  // Yes or No (Esc answers as No does)
        bool saved;
    };
    for (const Case& c : {Case{"No keeps the changes", false, false}, Case{"Yes saves them", true, true}}) {
        SCOPED_TRACE(c.name);
        ui.questions.clear();
        ui.answerWhereNoIsDefault = c.answer ? Answer::Yes : Answer::No;
        EXPECT_EQ(m.save().saved, c.saved);
        ASSERT_EQ(ui.questions.size(), 1u);
        const std::string& q = ui.questions[0];
        EXPECT_NE(q.find("2 contas com código que a tabela do SIOPS não aceita: 9999999999 ("),
                  std::string::npos)
            << q;
        EXPECT_NE(q.find("8888888888 ("), std::string::npos) << q;
        EXPECT_NE(q.find("Gravar assim mesmo?"), std::string::npos) << q;
        EXPECT_EQ(m.isClean(), c.saved);
        if (!c.saved) {
            EXPECT_EQ(storedCodes(), before);
        }
    }
    // A code the table holds: no question.
    ASSERT_TRUE(m.typeCode(first, "1325000000"));
    ui.questions.clear();
    EXPECT_TRUE(m.save().saved);
    EXPECT_TRUE(ui.questions.empty());
}

}  // namespace
}  // namespace siops
