/*
 * Checks the three staging datasets the collector fills: their field lists and types, what
 * creating one does to a table already in use and to its file on disk, and how a record is found
 * by a code column. Each create call is given a table that holds an old field and row, and a
 * folder that holds a file from an earlier run, so the test can see both get replaced. The file is
 * then read back with loadDataPacket and compared field by field with the table.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "collector/staging.h"
#include "shell/data_packet.h"
#include "shell/errors.h"
#include "support/test_support.h"

namespace siops {
namespace {

namespace fs = std::filesystem;

// Reduces field definitions to their names, keeping their order, so whole lists compare in one
// EXPECT_EQ.
std::vector<std::string> names(const std::vector<FieldDef>& fields) {
    std::vector<std::string> out;
    for (const FieldDef& f : fields) out.push_back(f.name);
    return out;
}

TEST(Staging, DatasetsHaveTheirFieldsInOrder) {
    EXPECT_EQ(names(revenueStagingFields()),
              (std::vector<std::string>{"TIPO", "CODIGO", "VALOR1", "VALOR2", "VALOR3", "VALOR4", "VALOR5",
                                        "VALOR6", "VALOR7", "VALOR8", "VALOR9", "CHAVE", "TAG"}));
    EXPECT_EQ(names(expenseStagingFields()),
              (std::vector<std::string>{"TIPO", "CODIGO", "CATEC", "VALOR1", "VALOR2", "VALOR3", "VALOR4",
                                        "VALOR5", "VALOR6", "VALOR7", "CHAVE", "TAG"}));
    EXPECT_EQ(names(subFunctionStagingFields()),
              (std::vector<std::string>{"TIPO", "CODIGO", "VALOR1", "VALOR2", "VALOR3", "VALOR4", "VALOR5",
                                        "CHAVE", "TAG"}));
    // In the expense dataset every VALOR field is Float, and every other field, including CATEC,
    // CHAVE and TAG, is Text of width 30.
    for (const FieldDef& f : expenseStagingFields()) {
        if (f.name.starts_with("VALOR")) {
            EXPECT_EQ(f.type, FieldType::Float) << f.name;
        } else {
            EXPECT_EQ(f.type, FieldType::Text) << f.name;
            EXPECT_EQ(f.width, 30) << f.name;
        }
    }
}

TEST(Staging, CreatingADatasetEmptiesItAndReplacesItsFileWithAnEmptyPacket) {
    test::TempDir dir;
    using Create = void (*)(MemTable&, const std::string&);
    struct Case {
        Create create;
        const char* file;
        const char* table;
    };
    // Each case pairs a create function with its file constant and the table name it must set, so
    // all three get the same checks.
    for (const Case& c : {Case{CRIA_XML_RECEITA, kRevenueStagingFile, "cdsGERAR_REC"},
                          Case{CRIA_XML_DESPESA, kExpenseStagingFile, "cdsGERAR_DES"},
                          Case{CRIA_XML_DESPESA_SUB, kSubFunctionStagingFile, "cdsGERAR_DES_SUB"}}) {
        test::writeFile(dir.path() / c.file, "a file of an earlier run");
        MemTable staging;
        // The table gets a field and a row that no staging dataset has; after the create call its
        // index must be -1, which shows the old definition was dropped, not extended.
        staging.defineFields({{"OLD", FieldType::Text, 5}});
        staging.appendRow({std::string("old")});
        c.create(staging, dir.str());

        EXPECT_EQ(staging.name(), c.table);
        EXPECT_TRUE(staging.empty());
        EXPECT_EQ(staging.fieldIndex("OLD"), -1);
        MemTable onDisk;
        loadDataPacket(onDisk, (dir.path() / c.file).string());
        EXPECT_TRUE(onDisk.empty()) << c.file;
        // The empty packet on disk must carry the same fields, in the same order, as the table in
        // memory.
        EXPECT_EQ(names(onDisk.fields()), names(staging.fields())) << c.file;

        // A value field that no pass assigned stays NULL, and is written without attribute.
        const std::size_t r = staging.appendEmptyRow();
        // Only CODIGO is set on the new row, so VALOR1 shows what a value field holds when nothing
        // wrote to it.
        staging.setValue(r, staging.field("CODIGO"), std::string("411"));
        EXPECT_TRUE(isNull(staging.value(r, "VALOR1")));
    }
    // Creating the revenue dataset writes kRevenueStagingFile only, not the bimonthly file.
    EXPECT_FALSE(fs::exists(dir.path() / kRevenueStagingFileBim));
}

TEST(Staging, FindsARecordByCodigoOrCatec) {
    test::TempDir dir;
    MemTable staging;
    CRIA_XML_DESPESA(staging, dir.str());
    // "3190" is added twice, at rows 0 and 2, so the lookup can be seen to return the earlier
    // match.
    for (const char* code : {"3190", "31", "3190"}) {
        const std::size_t r = staging.appendEmptyRow();
        staging.setValue(r, staging.field("CODIGO"), std::string(code));
        staging.setValue(r, staging.field("CATEC"), std::string(code) + "00");
    }
    EXPECT_EQ(findStagingRecord(staging, "CODIGO", "3190"), 0u);  // the first one
    EXPECT_EQ(findStagingRecord(staging, "CODIGO", "31"), 1u);
    EXPECT_EQ(findStagingRecord(staging, "CATEC", "3100"), 1u);
    // 319 is a prefix of 3190 yet finds no row.
    EXPECT_FALSE(findStagingRecord(staging, "CODIGO", "319").has_value());  // whole, not a prefix
    // A column the table lacks raises AppError instead of returning no row.
    EXPECT_THROW(findStagingRecord(staging, "NOPE", "1"), AppError);
}

}  // namespace
}  // namespace siops
