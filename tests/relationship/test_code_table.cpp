/*
 * Tests the code-table support: loadCodeTable reading a data packet with its five columns,
 * ValidCodeIndex deciding which codes pass, and PickerSearch filtering a table view by code prefix
 * and description part. The helper codeTable builds tables in memory with codeTableFields(), so
 * each test sets the CODIGO, DESCRICAO, CHAVE and TAG of every row itself.
 */
#include <gtest/gtest.h>

#include "relationship/code_table.h"
#include "shell/data_packet.h"
#include "shell/errors.h"
#include "support/test_support.h"

namespace siops {
namespace {

struct CodeRow {
    const char* codigo;
    const char* descricao;
    const char* chave;
    const char* tag;
};

// Every row gets TIPO "1" as first column, followed by the four CodeRow values in field order.
MemTable codeTable(const std::vector<CodeRow>& rows) {
    MemTable t("cdsDados");
    t.defineFields(codeTableFields());
    for (const CodeRow& r : rows)
        t.appendRow({std::string("1"), std::string(r.codigo), std::string(r.descricao), std::string(r.chave),
                     std::string(r.tag)});
    return t;
}

TEST(CodeTable, LoadsTheFiveColumnsAndNamesAMissingOne) {
    test::TempDir dir;
    MemTable written = codeTable({{"411", "Receita", "#", "#C1"}});
    saveDataPacket(written, dir.str() + kRevenueCodeTable);
    MemTable t("cdsDados");
    loadCodeTable(t, dir.str() + kRevenueCodeTable);
    ASSERT_EQ(t.rowCount(), 1u);
    // Field 2 is DESCRICAO; the loaded table must keep its 255-character width.
    EXPECT_EQ(t.fields()[2].width, 255);
    EXPECT_EQ(asText(t.value(0, "TAG")), "#C1");

    // A table without TAG.
    MemTable noTag;
    noTag.defineFields({{"TIPO", FieldType::Text, 30},
                        {"CODIGO", FieldType::Text, 30},
                        {"DESCRICAO", FieldType::Text, 255},
                        {"CHAVE", FieldType::Text, 30}});
    noTag.appendRow({std::string("1"), std::string("411"), std::string("Receita"), std::string("#")});
    saveDataPacket(noTag, dir.str() + "old.xml");
    // Loading into t, which still holds one row, must throw a dataset error naming the missing
    // field.
    try {
        loadCodeTable(t, dir.str() + "old.xml");
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Dataset);
        EXPECT_EQ(e.text(), "cdsDados: Field 'TAG' not found");
    }
    // A failed load leaves the target table empty instead of keeping the earlier row.
    EXPECT_TRUE(t.empty());
}

TEST(ValidCodeIndex, APrefixOfACodeMarkedWithHashPasses) {
    // A code passes when it is a prefix of, or equal to, a CODIGO whose CHAVE starts with #; the
    // empty code is a prefix of every code.
    const ValidCodeIndex hash(codeTable({{"411", "", "#", "x"}}));
    EXPECT_TRUE(hash.passes("411"));
    EXPECT_TRUE(hash.passes("41"));
    EXPECT_TRUE(hash.passes(""));
    EXPECT_FALSE(hash.passes("412"));
    EXPECT_FALSE(hash.passes("4111"));

    // With CHAVE N the same row lets no code through, not even the empty one.
    const ValidCodeIndex heading(codeTable({{"411", "", "N", "x"}}));
    for (const char* code : {"411", "41", "412", ""}) EXPECT_FALSE(heading.passes(code)) << code;

    // Among many rows only "#..." rows count; comparisons are case-sensitive.
    const ValidCodeIndex mixed(codeTable({{"1112", "", "", ""},
                                          {"1113a", "", "#L7", "t"},
                                          {"1114", "", " #", "t"},
                                          {"2000", "", "N", ""},
                                          {"1113B", "", "#", "t"}}));
    struct Case {
        const char* code;
        bool passes;
    };
    // "#L7" counts since it starts with #, " #" does not because of its leading space; "1" passes
    // through 1113a and 1113B, while "2" fails because 2000 is marked N.
    for (const Case& c : {Case{"1113", true}, Case{"1113a", true}, Case{"1113A", false}, Case{"1113b", false},
                          Case{"1113B", true}, Case{"1112", false}, Case{"1114", false}, Case{"2", false},
                          Case{"1", true}, Case{"1113a ", false}})
        EXPECT_EQ(mixed.passes(c.code), c.passes) << c.code;
}

TEST(ValidCodeIndex, AnswersManyQueriesOnALargeTable) {
    std::vector<CodeRow> rows;
    std::vector<std::string> codes;
    // All codes are built before any row takes c_str() from them, since growing the vector
    // afterwards could move the strings and leave the pointers dangling.
    for (int i = 0; i < 3000; ++i) codes.push_back(std::to_string(1000000000 + i * 37));
    // Odd i are marked #, so 1500 of the 3000 codes pass; all codes have ten digits, so none is a
    // prefix of another.
    for (int i = 0; i < 3000; ++i) rows.push_back({codes[i].c_str(), "d", i % 2 ? "#" : "N", "t"});
    const MemTable table = codeTable(rows);
    const ValidCodeIndex index(table);
    int passed = 0;
    // 20000 queries cover six full rounds (9000 passes) plus indexes 0 to 1999, whose 1000 odd
    // ones pass: 10000 in all.
    for (int q = 0; q < 20000; ++q) passed += index.passes(codes[q % 3000]) ? 1 : 0;
    EXPECT_EQ(passed, 10000);
}

TEST(PickerSearch, CodePrefixAndDescriptionPart) {
    struct Case {
        const char* name;
        PickerSearch search;
        std::vector<std::string> expected;  // CODIGO of the rows listed
    };
    const MemTable base = codeTable({{"411", "Impostos sobre a renda", "#", "t"},
                                     {"4112", "Taxa de Água e Esgoto", "#", "t"},
                                     {"412", "Contribuição d'água 100%", "#", "t"},
                                     {"41%", "Código com porcento", "#", "t"},
                                     {"500", "Taxa 1000 vezes", "N", ""}});
    // Code matching is a literal prefix and description matching a literal part folded for a-z
    // only: ÁGUA finds Água but not água, and ' and % match only themselves.
    const Case cases[] = {
        {"nothing typed", {"", ""}, {"411", "4112", "412", "41%", "500"}},
        {"code prefix", {"411", ""}, {"411", "4112"}},
        {"both boxes", {"4", "TAXA"}, {"4112"}},
        {"description in any case of a-z", {"", "taxa"}, {"4112", "500"}},
        {"accents are not folded", {"", "ÁGUA"}, {"4112"}},
        {"a quote is a character", {"", "d'água"}, {"412"}},
        {"% in the description is a character", {"", "100%"}, {"412"}},
        {"% in the code is a character", {"41%", ""}, {"41%"}},
        {"no match", {"9", ""}, {}},
    };
    for (const Case& c : cases) {
        MemTable t = base;
        c.search.applyTo(t);
        // The table's filtered() state must agree with what the search reports through filters().
        EXPECT_EQ(t.filtered(), c.search.filters()) << c.name;
        std::vector<std::string> listed;
        for (std::size_t r : t.view()) listed.push_back(asText(t.value(r, "CODIGO")));
        EXPECT_EQ(listed, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace siops
