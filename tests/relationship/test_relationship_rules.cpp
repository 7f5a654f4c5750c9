/*
 * Tests the relationship rules without a database, on in-memory tables. `grid` builds a revenue
 * grid whose first column holds the code, and `codeTable` builds a small code table with two
 * headings and four usable codes. The tests run these tables through automatic relationship
 * filling, the CODRE prefix index, the picker's start prefix, mapping file names, cell colours and
 * the code picker. They check results against expected vectors and against the table's log of
 * pending rows.
 */
#include <gtest/gtest.h>

#include <optional>

#include "relationship/code_picker.h"
#include "relationship/messages.h"
#include "relationship/relationship_rules.h"
#include "support/recording_user_interface.h"

namespace siops {
namespace {

using Code = std::optional<std::string>;  // nullopt: NULL

// One grid row given to `grid`: its CODRE and its SIOPS code, where nullopt is written as a NULL
// value rather than empty text.
struct Account {
    const char* codre;
    Code siops;
};

// A revenue grid table in CODRE order, logging its changes as the editor's does.
MemTable grid(const std::vector<Account>& accounts) {
    // The code column comes first, so `codes` reads column 0 and the rules are called with field
    // index 0.
    MemTable t("cdsRECEITA");
    t.defineFields({{"CONTA_SIOPS_2016", FieldType::Text, 25},
                    {"FICHA", FieldType::Integer, 0, true},
                    {"CODRE", FieldType::Text, 25, true}});
    // FICHA numbers rows from 1 in the order the accounts are given.
    std::int64_t ficha = 1;
    for (const Account& a : accounts)
        t.appendRow({a.siops ? Value(*a.siops) : Value(), ficha++, std::string(a.codre)});
    // Logging starts only after the rows are appended, so `pendingRows()` counts just later edits,
    // which the automatic-relationship test compares with the number of codes filled.
    t.setLogChanges(true);
    return t;
}

// Reads column 0 row by row and keeps NULL and empty text apart: NULL becomes nullopt, while ""
// stays an empty string.
std::vector<Code> codes(const MemTable& t) {
    std::vector<Code> out;
    for (std::size_t r = 0; r < t.rowCount(); ++r) {
        const Value& v = t.value(r, 0);
        out.push_back(isNull(v) ? Code() : Code(asText(v)));
    }
    return out;
}

// The table's current row order, taken after `orderBy("CODRE")`, which is the order
// `CodeRangeIndex` is built over.
std::vector<std::size_t> inOrder(const MemTable& t) { return t.view(); }

// Every row shares the same first and description values; only CODIGO, key and tag differ. An
// empty key or "N" marks a heading, as the picker colour test also shows.
MemTable codeTable() {
    MemTable t("cdsXML");
    t.defineFields(codeTableFields());
    for (const auto& [codigo, chave, tag] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"1110000000", "", ""},   // heading, empty key
             {"1100000000", "N", ""},  // heading
             {"1112020000", "#L1", "#C4"},
             {"1112043100", "#L2", "#C5"},
             {"1721010200", "#L3", "#C6"},
             {"33903000", "#L4", "#C7"}})
        t.appendRow(
            {std::string("1"), std::string(codigo), std::string("d"), std::string(chave), std::string(tag)});
    return t;
}

// Each case runs twice. The second run must fill nothing, so codes, including those the first run
// gave, are never overwritten. For example, in the overlapping case candidate "1" fills "1", "11"
// and "12"; "111" keeps 33903000; "2" lies outside every prefix; and the later candidates find no
// empty row.
TEST(AutomaticRelationship, FirstPassingCandidateWinsAndCodesAreNeverOverwritten) {
    struct Case {
        const char* name;
        std::vector<Account> accounts;
        std::vector<Candidate> candidates;
        std::vector<Code> expected;
    };
    // NULL code; the blank-text candidates in one case must still leave this and never store "".
    const Code none;
    const Case cases[] = {
        {"the account and its empty sub-accounts; coded ones keep theirs",
         {{"1112020000", none}, {"111202000001", none}, {"111202000002", "1721010200"}, {"1112030000", none}},
         {{"1112020000", "1112020000"}},
         {"1112020000", "1112020000", "1721010200", none}},
        {"first candidate in query order",
         {{"111202000001", none}},
         {{"111202000001", "1112020000"}, {"1112020000", "1112043100"}},
         {"1112020000"}},
        {"the same, the other way round",
         {{"111202000001", none}},
         {{"1112020000", "1112043100"}, {"111202000001", "1112020000"}},
         {"1112043100"}},
        {"a heading or unknown code is skipped, a later valid one given",
         {{"1112", none}},
         {{"1112", "1110000000"}, {"1112", "1100000000"}, {"1112", "9999"}, {"1112", "1112043100"}},
         {"1112043100"}},
        {"an account without a level-7 code stays without a code (NULL, not empty text)",
         {{"1329", none}},
         {{"1329", ""}, {"1329", "   "}},
         {none}},
        {"an empty account code reaches no account", {{"1112", none}}, {{"", "1112020000"}}, {none}},
        {"quote and percent are plain characters of the code",
         {{"11%", none}, {"11'X", none}, {"1112", none}},
         {{"11%", "1112020000"}, {"11'", "1112043100"}},
         {"1112020000", "1112043100", none}},
        {"overlapping ranges: the wider first candidate fills all",
         {{"1", none}, {"11", none}, {"111", "33903000"}, {"12", none}, {"2", none}},
         {{"1", "1721010200"}, {"11", "1112020000"}, {"111", "1112043100"}},
         {"1721010200", "1721010200", "33903000", "1721010200", none}},
        {"equal codes are all reached",
         {{"1112", none}, {"1112", none}},
         {{"1112", "33903000"}},
         {"33903000", "33903000"}},
    };
    const MemTable xml = codeTable();
    const ValidCodeIndex valid(xml);
    for (const Case& c : cases) {
        MemTable t = grid(c.accounts);
        t.orderBy("CODRE");
        const CodeRangeIndex index(t, t.field("CODRE"), inOrder(t));
        // 0 is the code column, the first field defined by `grid`.
        const int filled = applyAutomaticRelationship(t, index, 0, c.candidates, valid);
        EXPECT_EQ(codes(t), c.expected) << c.name;
        int changed = 0;
        // The returned count must equal the rows whose code differs from the input, and the logged
        // pending rows must match it too.
        for (std::size_t r = 0; r < t.rowCount(); ++r) changed += codes(t)[r] != c.accounts[r].siops ? 1 : 0;
        EXPECT_EQ(filled, changed) << c.name;
        EXPECT_EQ(t.pendingRows().size(), static_cast<std::size_t>(changed)) << c.name;
        // A second run over the result changes nothing.
        EXPECT_EQ(applyAutomaticRelationship(t, index, 0, c.candidates, valid), 0) << c.name;
        EXPECT_EQ(codes(t), c.expected) << c.name;
    }
}

// The rows are deliberately unsorted, and the index is handed storage positions 0 to 5.
// `prefixRange` still yields codes in sorted order as a half-open range of index positions, so the
// index orders them itself.
TEST(CodeRangeIndex, PrefixRangesAndExactSearch) {
    MemTable t = grid({{"2", {}}, {"1112", {}}, {"11", {}}, {"111202", {}}, {"1113", {}}, {"1112", {}}});
    const CodeRangeIndex index(t, t.field("CODRE"), {0, 1, 2, 3, 4, 5});
    const auto codesIn = [&](std::string_view prefix) {
        std::vector<std::string> out;
        const auto [first, last] = index.prefixRange(prefix);
        for (std::size_t p = first; p < last; ++p) out.push_back(index.codeAt(p));
        return out;
    };
    EXPECT_EQ(codesIn("111"), (std::vector<std::string>{"1112", "1112", "111202", "1113"}));
    EXPECT_EQ(codesIn("1112"), (std::vector<std::string>{"1112", "1112", "111202"}));
    // A prefix no code starts with gives an empty range; the empty prefix covers all six rows.
    EXPECT_EQ(codesIn("3"), std::vector<std::string>{});
    EXPECT_EQ(codesIn("").size(), 6u);
    // Two rows hold "1112" (storage rows 1 and 5); the exact search returns 1. "111" is only a
    // prefix and so has no exact match.
    EXPECT_EQ(index.findExact("1112"), 1u);  // the first in the table's order
    EXPECT_FALSE(index.findExact("111").has_value());
}

// Per these cases, an expense code loses its dots and keeps six digits at most: "3.3.90.30.01"
// gives "339030" and "4.4" gives "44". Revenue codes give the first four characters when they
// start with 9, and otherwise the first one.
TEST(PickerStartPrefix, RevenueByItsFirstCharactersExpenseByItsDigits) {
    struct Case {
        RelationshipMode mode;
        const char* code;
        const char* prefix;
    };
    for (const Case& c :
         {Case{RelationshipMode::Revenue, "911100000001", "9111"}, Case{RelationshipMode::Revenue, "9", "9"},
          Case{RelationshipMode::Revenue, "1112020000", "1"}, Case{RelationshipMode::Revenue, "", ""},
          Case{RelationshipMode::Expense, "3.3.90.30", "339030"},
          Case{RelationshipMode::Expense, "3.3.90.30.01", "339030"},
          Case{RelationshipMode::Expense, "4.4", "44"}})
        EXPECT_EQ(pickerStartPrefix(c.mode, c.code), c.prefix) << c.code;
}

// ".xml" is recognised in any letter case and anywhere in the name, so "mapa.xml.bak" is kept.
// "mapa.xm" and "mapa xml" lack it and get ".xml" appended.
TEST(MappingFileName, XmlIsAppendedUnlessTheNameHoldsIt) {
    struct Case {
        const char* chosen;
        const char* path;
    };
    for (const Case& c :
         {Case{"mapa", "mapa.xml"}, Case{"/tmp/mapa", "/tmp/mapa.xml"}, Case{"mapa.xml", "mapa.xml"},
          Case{"MAPA.XML", "MAPA.XML"}, Case{"mapa.XmL", "mapa.XmL"}, Case{"mapa.xml.bak", "mapa.xml.bak"},
          Case{"mapa.xm", "mapa.xm.xml"}, Case{"mapa xml", "mapa xml.xml"}})
        EXPECT_EQ(mappingFileName(c.chosen), c.path) << c.chosen;
}

// Odd records use the editor odd-row colour and even ones the even-row colour. The code cell turns
// red when it is NULL, empty, a heading, or missing from the table. With no table (nullptr), codes
// are not looked up, yet NULL stays red.
TEST(CellColours, EditorGridMarksMissingAndUnusableCodesRed) {
    const MemTable xml = codeTable();
    const ValidCodeIndex valid(xml);
    struct Case {
        const char* name;
        std::size_t record;
        bool codeColumn;
        Value code;
        bool withTable;
        bool selected;
        CellStyle expected;
    };
    const Value none;
    const Value good = std::string("1112020000");
    const Value heading = std::string("1110000000");
    // In a selected row, other columns take the selection colour, while the code cell keeps its
    // own colour. The third style flag is set in both.
    const Case cases[] = {
        {"odd row", 1, false, good, true, false, {kEditorOddRow, kBlack, false}},
        {"even row", 2, false, good, true, false, {kEvenRow, kBlack, false}},
        {"valid code", 3, true, good, true, false, {kEditorOddRow, kBlack, false}},
        {"NULL code", 2, true, none, true, false, {kCodeMissing, kBlack, false}},
        {"empty text", 2, true, std::string(""), true, false, {kCodeMissing, kBlack, false}},
        {"a heading of the table", 2, true, heading, true, false, {kCodeMissing, kBlack, false}},
        {"a code the table lacks", 2, true, std::string("8"), true, false, {kCodeMissing, kBlack, false}},
        {"without code table a code is not tried", 2, true, heading, false, false, {kEvenRow, kBlack, false}},
        {"without code table NULL is still red", 2, true, none, false, false, {kCodeMissing, kBlack, false}},
        {"selected row, other column", 2, false, none, true, true, {kEditorSelection, kBlack, true}},
        {"selected row, valid code", 1, true, good, true, true, {kEditorOddRow, kBlack, true}},
        {"selected row, missing code", 1, true, none, true, true, {kCodeMissing, kBlack, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editorCellStyle(c.record, c.codeColumn, c.code, c.withTable ? &valid : nullptr, c.selected),
                  c.expected)
            << c.name;
}

// An empty key or exactly "N" draws the heading colour; "NN" does not. A selected row takes the
// picker selection colour, and its third flag is set here only for the selected heading.
TEST(CellColours, PickerGridDrawsHeadingsInTheirColour) {
    struct Case {
        std::size_t record;
        const char* chave;
        bool selected;
        CellStyle expected;
    };
    for (const Case& c : {Case{1, "#L1", false, {kPickerOddRow, kBlack, false}},
                          Case{2, "#L1", false, {kEvenRow, kBlack, false}},
                          Case{2, "", false, {kPickerHeading, kBlack, false}},
                          Case{1, "N", false, {kPickerHeading, kBlack, false}},
                          Case{1, "NN", false, {kPickerOddRow, kBlack, false}},
                          Case{1, "N", true, {kPickerSelection, kBlack, true}},
                          Case{2, "#x", true, {kPickerSelection, kBlack, false}}})
        EXPECT_EQ(pickerCellStyle(c.record, c.chave, c.selected), c.expected) << c.record << c.chave;
}

// The table is ordered by CODIGO, so "1100000000" comes before "1110000000". The code prefix
// filters at once, but the description waits for `search()`. An empty result has no current row
// and counts as a heading.
TEST(CodePicker, CodeBoxSearchesAtOnceDescriptionOnRequest) {
    CodePicker picker;
    picker.setTable(codeTable());
    EXPECT_EQ(picker.rowCount(), 6u);
    EXPECT_EQ(picker.codigoAt(0), "1100000000");  // ordered by CODIGO

    picker.setCodePrefix("1112");
    ASSERT_EQ(picker.rowCount(), 2u);
    EXPECT_EQ(picker.current(), 0u);
    EXPECT_EQ(picker.currentCodigo(), "1112020000");

    picker.setDescription("nothing like it");
    EXPECT_EQ(picker.rowCount(), 2u);  // not until the search runs
    picker.search();
    EXPECT_EQ(picker.rowCount(), 0u);
    EXPECT_FALSE(picker.current().has_value());
    EXPECT_TRUE(picker.currentIsHeading());  // the empty list has no TAG

    picker.setDescription("");
    picker.setCodePrefix("");
    EXPECT_EQ(picker.rowCount(), 6u);
}

// The refusal shows one message and leaves the picker on the heading row. A usable code is
// accepted without adding any message.
TEST(CodePicker, DoubleClickOnAHeadingIsRefusedWithItsMessage) {
    CodePicker picker;
    picker.setTable(codeTable());
    RecordingUserInterface ui;
    ASSERT_TRUE(picker.locate("1110000000"));
    EXPECT_FALSE(picker.acceptDoubleClick(ui));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "A Conta Relacionada Não Pode Ser Título!");
    EXPECT_EQ(ui.messages[0].caption, "Atenção");
    EXPECT_EQ(picker.currentCodigo(), "1110000000");  // stays on that row

    ASSERT_TRUE(picker.locate("1112043100"));
    EXPECT_TRUE(picker.acceptDoubleClick(ui));
    EXPECT_EQ(ui.messages.size(), 1u);

    CodePicker::showHelp(ui);
    EXPECT_EQ(ui.messages.back().caption, "ATENÇÃO");
    EXPECT_EQ(
        ui.messages.back().text,
        "Atulize o Arquivo XML, faça o Download do Módulo:\r\rArquivos Auxiliares (Tabdef)\r\rInstale o "
        "Aplicativo ");
}

}  // namespace
}  // namespace siops
