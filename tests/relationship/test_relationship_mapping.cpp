/*
 * Tests RelationshipModel's automatic relationship, export and import of mapping files on an
 * editor fixture's installation, checking the codes in the open tab, pending changes, user
 * messages and what reaches the databases. Mapping adds mappingFile to write (CONTA_SIOPS_2016,
 * CODIGO) data packets and clearAll to empty a tab's codes. Codes set in the model stay pending
 * until save(), so the tests compare the model's allCodes() with the database's inst.codes() to
 * tell the two apart. Switching to the Following tab moves the work to the following year's table
 * and database.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "editor_fixture.h"
#include "relationship/code_table.h"
#include "relationship/messages.h"
#include "relationship/relationship_model.h"
#include "shell/data_packet.h"
#include "shell/errors.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

using namespace test::editor_names;

class Mapping : public test::EditorFixture {
protected:
    // A mapping file of (CONTA_SIOPS_2016, CODIGO) rows.
    std::string mappingFile(const std::string& name, const std::vector<std::pair<Code, std::string>>& rows) {
        MemTable t("cdsDADOS");
        t.defineFields({{"CONTA_SIOPS_2016", FieldType::Text, 30}, {"CODIGO", FieldType::Text, 30}});
        // Each pair holds the code first and the account second; an empty Code becomes a null
        // CONTA_SIOPS_2016 value.
        for (const auto& [code, account] : rows) t.appendRow({code ? Value(*code) : Value(), account});
        const std::string path = files.str() + name;
        saveDataPacket(t, path);
        return path;
    }

    // Moves the cursor to every row of the tab in turn and clears its code; the changes stay
    // pending in the model.
    void clearAll(RelationshipModel& m, YearTab tab) {
        for (std::size_t p = 0; p < m.rowCount(tab); ++p) {
            m.setCursor(tab, p);
            m.clearCurrentCode();
        }
    }

    test::TempDir files;
};

TEST_F(Mapping, AutomaticRevenueFillsEmptyAccountsFromTheirLevel7CodeOnce) {
    const std::string nature = natureWithChildren();
    // Every account under the nature loses its 2016 code, so the run has empty accounts to fill.
    inst.execute(2016, "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL WHERE CODRE STARTING WITH ?",
                 {{"", nature}});
    // An account whose level-7 code is a heading of the code table.
    const std::string headed = "1113050000" + std::string("01");
    // Points this account's level-7 code at 11100000.00, a heading in the code table, and clears
    // its code.
    inst.execute(2016, "UPDATE RECTAB SET NIVEL7 = '11100000.00' WHERE CODRE = ?", {{"", headed}});
    inst.execute(2016, "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL WHERE CODRE = ?", {{"", headed}});
    const auto stored = inst.codes(2016, true);

    RelationshipModel& m = open(Revenue);
    const auto before = allCodes(m, Current);
    // The cursor is moved off the first row; the run must bring it back to row 0.
    m.setCursor(Current, 5);
    const AutomaticOutcome first = m.automaticRelationship();
    EXPECT_TRUE(first.ran);
    EXPECT_EQ(m.cursor(Current), 0u);

    MemTable xml;
    loadCodeTable(xml, inst.codeTables() + kRevenueCodeTable);
    // Index built from the same revenue code table, to check that each new code is one the table
    // accepts.
    const ValidCodeIndex valid(xml);
    const auto after = allCodes(m, Current);
    int given = 0;
    // Accounts that had a code keep it; each account that gained one counts towards given.
    for (const auto& [account, code] : after) {
        if (before.at(account)) {
            EXPECT_EQ(code, before.at(account)) << account;  // never overwritten
        } else if (code) {
            ++given;
            EXPECT_TRUE(valid.passes(*code)) << account << " " << *code;
        }
    }
    EXPECT_EQ(given, first.accountsCoded);
    // The expected message below joins its two lines with a carriage return.
    EXPECT_GT(given, 0);
    // The message's second line counts them.
    EXPECT_EQ(messages(), std::vector<std::string>{"Relacionamento Automático Executado com Sucesso!\rContas "
                                                   "alteradas: " +
                                                   std::to_string(given)});
    // The nature's detailed accounts (they have collections) receive the nature's code.
    for (const auto& [account, code] : after) {
        // Twelve-character accounts starting with the nature are its detailed accounts.
        if (account.size() == 12 && account.rfind(nature, 0) == 0) {
            EXPECT_EQ(code, nature) << account;
        }
    }
    EXPECT_FALSE(after.at(headed).has_value());          // a heading is never given
    EXPECT_FALSE(after.at("132900000001").has_value());  // no level-7 code: no code

    // Nothing reaches the database before a save; a second run changes nothing.
    EXPECT_EQ(inst.codes(2016, true), stored);
    // The second run must add no pending rows and change no code.
    const auto pending = m.table(Current).pendingRows();
    EXPECT_EQ(m.automaticRelationship().accountsCoded, 0);
    EXPECT_EQ(allCodes(m, Current), after);
    EXPECT_EQ(m.table(Current).pendingRows(), pending);
}

TEST_F(Mapping, AutomaticExpenseGivesTheCategoryCodeToItsEmptySubCategoriesInTheActiveYear) {
    for (int year : {2016, 2017})
        inst.execute(year,
                     "UPDATE TABCATEC SET CONTA_SIOPS_2016 = NULL WHERE CATEC STARTING WITH '3.3.90.30'");
    RelationshipModel& m = open(Expense);
    const auto subs = [&](YearTab tab) {
        std::vector<std::string> out;
        for (const auto& [account, code] : allCodes(m, tab))
            if (account.rfind("3.3.90.30.", 0) == 0) out.push_back(account);
        return out;
    };
    ASSERT_FALSE(subs(Current).empty());
    setCode(m, Current, subs(Current).front(), "33903900");  // a sub-category with a code keeps it

    m.automaticRelationship();
    // The category gets 33903000 and every empty sub-category inherits it; only the first, set by
    // hand, keeps 33903900.
    EXPECT_EQ(codeOf(m, Current, "3.3.90.30"), "33903000");
    for (const std::string& sub : subs(Current))
        EXPECT_EQ(codeOf(m, Current, sub), sub == subs(Current).front() ? "33903900" : "33903000") << sub;

    // The following year's tab works on the following year's table and database.
    ASSERT_TRUE(m.switchTab(Following));  // No to the question: the current year's edits are dropped
    EXPECT_FALSE(codeOf(m, Following, "3.3.90.30").has_value());
    m.automaticRelationship();
    EXPECT_EQ(codeOf(m, Following, "3.3.90.30"), "33903000");
    EXPECT_EQ(codeOf(m, Following, "3.3.90.93"),
              "33909300");  // the following year's own category keeps its code
    ASSERT_TRUE(m.save().saved);
    EXPECT_EQ(inst.codes(2017, false).at("3.3.90.30"), "33903000");
    EXPECT_FALSE(inst.codes(2016, false).at("3.3.90.30").has_value());
}

TEST(CheckedYear, OnlyFourDigitsGoIntoTheQuery) {
    EXPECT_EQ(checkedYear("2016"), "2016");
    // Rejects empty, three and five digits, a letter O for a zero, quotes and spaces, each with an
    // Other error naming the rule.
    for (const char* bad : {"", "216", "20160", "2O16", "16' ", "' OR", " 2016"}) {
        try {
            checkedYear(bad);
            ADD_FAILURE() << bad;
        } catch (const AppError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Other);
            EXPECT_NE(e.text().find("não é um ano de quatro dígitos"), std::string::npos) << e.text();
        }
    }
}

TEST_F(Mapping, AutomaticRefusesAYearThatIsNotFourDigits) {
    RelationshipModel& m = open(Expense);
    // Stores 16'- in CADCLI.MEXER (the doubled quote is SQL escaping); the run must throw before
    // changing any row or showing any message.
    inst.execute(2016, "UPDATE CADCLI SET MEXER = '16''-'");
    EXPECT_THROW(m.automaticRelationship(), AppError);
    EXPECT_FALSE(m.hasPendingChanges(Current));
    EXPECT_TRUE(messages().empty());
}

TEST_F(Mapping, ExportWritesTheCodedAccountsOfTheTabInItsOrderPendingOnesToo) {
    RelationshipModel& m = open(Revenue);
    // Unsaved code: the export must still write it.
    setCode(m, Current, "132900000001", "1325000000");  // not saved

    // No extension given, so .xml is appended.
    const ExportOutcome out = m.exportMapping(files.str() + "mapa");
    EXPECT_EQ(out.path, files.str() + "mapa.xml");
    EXPECT_EQ(messages(), std::vector<std::string>{"Exportado Com Sucesso!"});
    MemTable file;
    loadDataPacket(file, out.path);
    ASSERT_EQ(file.fields().size(), 2u);
    EXPECT_EQ(file.fields()[0].name, "CONTA_SIOPS_2016");
    EXPECT_EQ(file.fields()[1].name, "CODIGO");
    EXPECT_EQ(file.fields()[0].width, 30);

    std::vector<std::pair<std::string, std::string>> expected, written;
    // Expected rows follow the tab's order, skipping rows whose code in column 0 is null; column 2
    // holds the account.
    for (std::size_t p = 0; p < m.rowCount(Current); ++p)
        if (!isNull(m.cellValue(Current, p, 0)))
            expected.emplace_back(asText(m.cellValue(Current, p, 0)), asText(m.cellValue(Current, p, 2)));
    for (std::size_t r = 0; r < file.rowCount(); ++r)
        written.emplace_back(asText(file.value(r, 0)), asText(file.value(r, 1)));
    EXPECT_EQ(written, expected);
    EXPECT_EQ(out.rows, static_cast<int>(expected.size()));
    EXPECT_NE(std::find(written.begin(), written.end(),
                        std::pair<std::string, std::string>{"1325000000", "132900000001"}),
              written.end());

    // A name that holds ".XML" in any case is used as it is.
    EXPECT_EQ(m.exportMapping(files.str() + "Mapa.Xml.antigo").path, files.str() + "Mapa.Xml.antigo");
    EXPECT_TRUE(fs::exists(files.str() + "Mapa.Xml.antigo"));
}

TEST_F(Mapping, AnEmptyExportImportsAsNothingFound) {
    RelationshipModel& m = open(Expense);
    // With every code cleared the export writes the two columns and no rows.
    clearAll(m, Current);
    const std::string path = m.exportMapping(files.str() + "vazio").path;
    MemTable file;
    loadDataPacket(file, path);
    EXPECT_EQ(file.fields().size(), 2u);
    EXPECT_EQ(file.rowCount(), 0u);

    const auto codes = allCodes(m, Current);
    const auto pending = m.table(Current).pendingRows();
    // Importing that empty file reports NothingInFile and leaves codes and pending rows as they
    // were.
    const ImportOutcome in = m.importMapping(path);
    EXPECT_EQ(in.status, ImportStatus::NothingInFile);
    EXPECT_EQ(messages().back(), "Nenhuma Conta Encontrada para Relacionamento no Arquivo!");
    EXPECT_EQ(allCodes(m, Current), codes);
    EXPECT_EQ(m.table(Current).pendingRows(), pending);
}

TEST_F(Mapping, RevenueImportOverwritesTheAccountsOfExactlyThatCode) {
    const std::string nature = natureWithChildren();
    RelationshipModel& m = open(Revenue);
    const auto before = allCodes(m, Current);
    // The nature's first child starts with a code, so the first file row overwrites an existing
    // one.
    ASSERT_TRUE(before.at(nature + "01").has_value());
    const std::string path = mappingFile("receita.xml", {{"1721010200", nature + "01"},   // had a code
                                                         {"1112043100", "132900000001"},  // had none
                                                         {"1325000000", nature},          // not its children
                                                         {"1112020000", "000000"},        // no such account
                                                         {Code(), "1721010200"}});        // no code: skipped
    const ImportOutcome in = m.importMapping(path);
    EXPECT_EQ(in.status, ImportStatus::Imported);
    EXPECT_EQ(messages(), std::vector<std::string>{"Arquivo Importado Com Sucesso!\rContas alteradas: 3"});

    auto expected = before;
    expected[nature + "01"] = "1721010200";
    expected["132900000001"] = "1112043100";
    // The nature itself is overwritten while its other children keep their codes: revenue import
    // matches the exact account only.
    expected[nature] = "1325000000";
    EXPECT_EQ(allCodes(m, Current), expected);
    EXPECT_EQ(in.accountsCoded, 3);
    EXPECT_TRUE(m.hasPendingChanges(Current));
}

TEST_F(Mapping, ExpenseImportFillsOnlyTheEmptyCategoriesUnderEachListedOne) {
    RelationshipModel& m = open(Expense);
    std::vector<std::string> subs;
    for (const auto& [account, code] : allCodes(m, Current))
        if (account.rfind("3.3.90.30", 0) == 0) {
            subs.push_back(account);
            m.locateAccount(Current, account);
            m.clearCurrentCode();
        }
    ASSERT_GE(subs.size(), 2u);
    // The last one gets a code by hand, so the import must leave it alone.
    setCode(m, Current, subs.back(), "33903900");
    const auto before = allCodes(m, Current);
    ASSERT_TRUE(before.at("3.1.90.04").has_value());

    const std::string path =
        mappingFile("despesa.xml", {{"33903000", "3.3.90.30"}, {"31900400", "3.1.90.04"}});
    const ImportOutcome in = m.importMapping(path);
    EXPECT_EQ(in.status, ImportStatus::Imported);
    auto expected = before;
    for (const std::string& s : subs) expected[s] = s == subs.back() ? "33903900" : "33903000";
    EXPECT_EQ(allCodes(m, Current), expected);
    // All cleared accounts are filled except the one coded by hand.
    EXPECT_EQ(in.accountsCoded, static_cast<int>(subs.size()) - 1);
}

TEST_F(Mapping, ImportRefusesWhatCannotBeImportedAndChangesNothing) {
    RelationshipModel& m = open(Revenue);
    const auto codes = allCodes(m, Current);

    // A code longer than the database column: the whole file is refused, also its good rows.
    const std::string longCode(26, '1');
    // A 26-character code is one more than the 25 the column takes, so the good first row is not
    // applied either.
    const ImportOutcome tooLong =
        m.importMapping(mappingFile("longo.xml", {{"1112043100", "132900000001"}, {longCode, "1721010200"}}));
    EXPECT_EQ(tooLong.status, ImportStatus::Refused);
    // One message names the length found and the maximum.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("26 caracteres"), std::string::npos) << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find("máximo 25"), std::string::npos) << ui.messages[0].text;
    EXPECT_EQ(allCodes(m, Current), codes);
    // The refusal comes before any row is changed, so nothing is pending.
    EXPECT_FALSE(m.hasPendingChanges(Current));

    // Files that are not mapping files raise their error, with nothing changed.
    test::writeFile(files.path() / "lixo.xml", "isto não é XML");
    MemTable noAccount("x");
    noAccount.defineFields({{"CONTA_SIOPS_2016", FieldType::Text, 30}, {"CONTA", FieldType::Text, 30}});
    noAccount.appendRow({std::string("1112043100"), std::string("132900000001")});
    saveDataPacket(noAccount, files.str() + "sem_codigo.xml");
    struct Case {
        const char* file;
        const char* says;
    };
    // Each bad file throws an AppError whose text says why, and the codes stay as they were.
    for (const Case& c :
         {Case{"lixo.xml", "não é um pacote de dados XML válido"},
          Case{"sem_codigo.xml", "não é um arquivo de relacionamento: falta a coluna CODIGO"}}) {
        try {
            m.importMapping(files.str() + c.file);
            ADD_FAILURE() << c.file;
        } catch (const AppError& e) {
            EXPECT_NE(e.text().find(c.says), std::string::npos) << e.text();
        }
        EXPECT_EQ(allCodes(m, Current), codes);
    }

    // A file that is not there: nothing happens and nothing is said.
    EXPECT_EQ(m.importMapping(files.str() + "nao_existe.xml").status, ImportStatus::FileMissing);
    // The message count stays at the single one from the refusal above.
    EXPECT_EQ(ui.messages.size(), 1u);

    // Exactly 25 characters are taken.
    const std::string longest(25, '1');
    EXPECT_EQ(m.importMapping(mappingFile("certo.xml", {{longest, "132900000001"}})).status,
              ImportStatus::Imported);
    EXPECT_EQ(codeOf(m, Current, "132900000001"), longest);
    // A code the table does not hold is saved once the user says so.
    ui.questions.clear();
    // The 25-character code is not in the code table, so the save asks once and the question names
    // it.
    EXPECT_TRUE(m.save().saved);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find(longest), std::string::npos) << ui.questions[0];
}

TEST_F(Mapping, AFileExportedFromTheCurrentYearImportsIntoTheFollowingYear) {
    // All 2017 revenue codes are cleared, so every following-year code after the import comes from
    // the file.
    inst.execute(2017, "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL");
    RelationshipModel& m = open(Revenue);
    const auto current = allCodes(m, Current);
    const std::string path = m.exportMapping(files.str() + "do_ano_atual").path;

    ASSERT_TRUE(m.switchTab(Following));
    const ImportOutcome in = m.importMapping(path);
    EXPECT_EQ(in.status, ImportStatus::Imported);
    const auto following = allCodes(m, Following);
    int coded = 0;
    // Accounts of both years receive the current year's code; accounts only in 2017 stay empty.
    for (const auto& [account, code] : following) {
        if (current.count(account)) {
            EXPECT_EQ(code, current.at(account)) << account;
            coded += code ? 1 : 0;
        } else {
            EXPECT_FALSE(code.has_value()) << account;  // the following year's new account
        }
    }
    EXPECT_EQ(in.accountsCoded, coded);
    EXPECT_GT(coded, 100);
    // After the save the 2017 database holds exactly the accounts the import coded.
    ASSERT_TRUE(m.save().saved);

    int stored = 0;
    for (const auto& [ficha, code] : inst.codes(2017, true)) stored += code ? 1 : 0;
    EXPECT_EQ(stored, coded);
}

}  // namespace
}  // namespace siops
