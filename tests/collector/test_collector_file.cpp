/*
 * Tests the collector file built from staging records. collectorFilePath names the file from kind,
 * folder, municipality code, bimester and version, and refuses a code that could leave the folder.
 * collectorFileBytes turns the records into semicolon-separated CRLF lines, one per record in
 * CODIGO order, and their layout depends on kind and bimester. writeCollectorFile writes those
 * bytes through a temporary file. It returns false and touches nothing for an empty dataset. On
 * failure it raises CollectorWriteError, removes the temporary file and keeps any older file as it
 * was.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>

#include "collector/collector_file.h"
#include "collector/messages.h"
#include "collector/staging.h"
#include "shell/file_messages.h"
#include "support/test_support.h"

namespace siops {
namespace {

namespace fs = std::filesystem;

// Appends a staging record; values by number (VALORn), the others stay NULL.
void addRecord(MemTable& t, const std::string& tipo, const std::string& codigo,
               const std::map<int, double>& values, const std::string& chave, const std::string& tag) {
    // Values are set by number: key n fills field "VALOR" followed by n, so key 9 fills VALOR9.
    const std::size_t r = t.appendEmptyRow();
    t.setValue(r, t.field("TIPO"), tipo);
    t.setValue(r, t.field("CODIGO"), codigo);
    for (const auto& [n, v] : values) t.setValue(r, t.field("VALOR" + std::to_string(n)), v);
    t.setValue(r, t.field("CHAVE"), chave);
    t.setValue(r, t.field("TAG"), tag);
}

// Empty staging table named cdsGERAR with the given layout, ready for addRecord.
MemTable staging(std::vector<FieldDef> fields) {
    MemTable t("cdsGERAR");
    t.defineFields(std::move(fields));
    return t;
}

// Files in a folder, by name.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> out;
    // directory_iterator gives no fixed order, so the names are sorted to compare them with fixed
    // lists.
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CollectorFilePath, IsFolderPrefixCodePeriodVersionAndSuffix) {
    // Revenue takes 17 and Receita, expense 18 and Despesa, sub-function 19 and SubFunc. After "M"
    // and the code come the bimester's period code and the digits of the version, so "3.1.2" gives
    // "312" and "v10" gives "10".
    EXPECT_EQ(collectorFilePath(CollectorKind::Revenue, "C:\\SIOPS\\", "221100", 1, "3.1.2"),
              "C:\\SIOPS\\EXP_17_M221100_1612312_Receita.IMPT");
    EXPECT_EQ(collectorFilePath(CollectorKind::Expense, "/out/", "221100", 6, "3.1.2"),
              "/out/EXP_18_M221100_1602312_Despesa.IMPT");
    EXPECT_EQ(collectorFilePath(CollectorKind::SubFunction, "/out/", "221100", 3, "v10"),
              "/out/EXP_19_M221100_160110_SubFunc.IMPT");
    // Folder glued as typed; a version without digits leaves the period code and "_".
    EXPECT_EQ(collectorFilePath(CollectorKind::Revenue, "C:\\SIOPS", "221100", 2, "beta"),
              "C:\\SIOPSEXP_17_M221100_1614_Receita.IMPT");
    // Blanks in the code are kept: it is used as typed.
    EXPECT_EQ(collectorFilePath(CollectorKind::Revenue, "/o/", " 22 ", 4, "1"),
              "/o/EXP_17_M 22 _16181_Receita.IMPT");
    // A one-character code is accepted as is.
    EXPECT_EQ(collectorFilePath(CollectorKind::Revenue, "/o/", "1", 5, "1"),
              "/o/EXP_17_M1_16201_Receita.IMPT");
}

TEST(CollectorFilePath, RefusesAMunicipalityCodeThatLeavesTheFolder) {
    // Each code holds a slash, a backslash or "..". Every one must throw AppError of kind Other
    // with the unsafe-code message, and a normal return is a test failure.
    for (const char* code : {"../221100", "22/1100", "22\\1100", "..", "2211.."}) {
        try {
            collectorFilePath(CollectorKind::Revenue, "/out/", code, 1, "3.1.2");
            ADD_FAILURE() << code;
        } catch (const AppError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Other);
            EXPECT_EQ(e.text(), msg::kMunicipalityCodeUnsafe) << code;
        }
    }
    // The version is reduced to its digits, so separators in it do no harm.
    EXPECT_EQ(collectorFilePath(CollectorKind::Revenue, "/out/", "221100", 1, "../3/1\\2"),
              "/out/EXP_17_M221100_1612312_Receita.IMPT");
}

TEST(CollectorFileBytes, WorkedExampleOfTheFirstBimester) {
    MemTable t = staging(revenueStagingFields());
    // TIPO "1" is padded to "01", and CODIGO "1112020000" is written in dotted groups of 1, 1, 2,
    // 2, 2 and 2 digits. VALORn goes out as item V(n-1): 1234567.891 in VALOR1 becomes V0
    // "1.234.567,89" and 250 in VALOR3 becomes V2. Unset values are written as 0,00. CHAVE and TAG
    // follow, each closed by ";".
    addRecord(t, "1", "1112020000", {{1, 1234567.891}, {3, 250}}, "#L12", "#C3");
    const std::string workedExample =
        "01;1.1.12.02.00.00;V0:[>1.234.567,89<];V1:[>0,00<];V2:[>250,00<];V3:[>0,00<];V4:[>0,00<];"
        "V5:[>0,00<];V6:[>0,00<];V7:[>0,00<];#L12;#C3;\r\n";
    EXPECT_EQ(collectorFileBytes(CollectorKind::Revenue, stagingRecordsOf(CollectorKind::Revenue, t), 1),
              workedExample);
    // The second bimester has the same layout; VALOR9 is never written.
    addRecord(t, "1", "1112020001", {{2, -2}, {8, 8}, {9, 9}}, "#L13", "#C3");
    EXPECT_EQ(collectorFileBytes(CollectorKind::Revenue, stagingRecordsOf(CollectorKind::Revenue, t), 2),
              workedExample +
                  "01;1.1.12.02.00.01;V0:[>0,00<];V1:[>-2,00<];V2:[>0,00<];V3:[>0,00<];V4:[>0,00<];"
                  "V5:[>0,00<];V6:[>0,00<];V7:[>8,00<];#L13;#C3;\r\n");
}

TEST(CollectorFileBytes, RevenueFromTheThirdBimesterHasEmptyItemsAndTwentyPercentItems) {
    MemTable t = staging(revenueStagingFields());
    // VALOR3 0.175: 0,17 as it is, and its 20 % computed in extended precision is 0,03.
    addRecord(t, "2", "1718010000", {{1, 1000}, {2, 200}, {3, 0.175}, {4, 4}, {5, 0.5}, {6, 66}, {7, 7000}},
              "#L5", "#C1");
    // From bimester 3 the layout changes. Items V3, V10 and V17 are empty (only ";"). V5 and V7
    // repeat VALOR2 and V12 is its 20 % (200 gives 40,00). V14 is VALOR3 and V19 its 20 %. The
    // 0,50 of VALOR5 fills many items, while VALOR6 (66) appears in none.
    const std::string common =
        "02;1.7.18.01.00.00;V0:[>1.000,00<];V1:[>0,50<];V2:[>0,50<];;V4:[>4,00<];V5:[>200,00<];V6:[>0,50<];"
        "V7:[>200,00<];V8:[>0,50<];V9:[>4,00<];;V11:[>0,50<];V12:[>40,00<];V13:[>0,50<];V14:[>0,17<];"
        "V15:[>0,50<];V16:[>4,00<];;V18:[>0,50<];V19:[>0,03<];V20:[>0,50<];";
    // Bimesters 3, 4 and 5 give exactly the same line.
    for (int bimester : {3, 4, 5})
        EXPECT_EQ(
            collectorFileBytes(CollectorKind::Revenue, stagingRecordsOf(CollectorKind::Revenue, t), bimester),
            common + "#L5;#C1;\r\n")
            << bimester;
    // Bimester 6 adds V21 from VALOR7 (7000) before CHAVE and TAG.
    EXPECT_EQ(collectorFileBytes(CollectorKind::Revenue, stagingRecordsOf(CollectorKind::Revenue, t), 6),
              common + "V21:[>7.000,00<];#L5;#C1;\r\n");
}

TEST(CollectorFileBytes, ExpenseEndsWithTheTwoFixedLines) {
    MemTable t = staging(expenseStagingFields());
    addRecord(t, "3", "3190110000", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}, "#L40", "#C2");
    t.setValue(0, t.field("CATEC"), std::string("31901100"));  // never written
    // Up to bimester 5 the expense line writes V0 to V5 from VALOR1 to VALOR6. After the records
    // come two fixed lines with TIPO 18, zero values in the same item count, and the keys #L317
    // and #L318 with tag #C7.
    EXPECT_EQ(collectorFileBytes(CollectorKind::Expense, stagingRecordsOf(CollectorKind::Expense, t), 5),
              "03;3.1.90.11.00.00;V0:[>1,00<];V1:[>2,00<];V2:[>3,00<];V3:[>4,00<];V4:[>5,00<];V5:[>6,00<];#"
              "L40;#C2;\r\n"
              "18;8.8.88.88.88.88.05;V0:[>0,00<];V1:[>0,00<];V2:[>0,00<];V3:[>0,00<];V4:[>0,00<];V5:[>0,00<];"
              "#L317;#C7;\r\n"
              "18;8.8.88.88.88.88.06;V0:[>0,00<];V1:[>0,00<];V2:[>0,00<];V3:[>0,00<];V4:[>0,00<];V5:[>0,00<];"
              "#L318;#C7;\r\n");
    // In bimester 6 every expense line, the fixed ones too, gains V6, which for the record is
    // VALOR7.
    EXPECT_EQ(collectorFileBytes(CollectorKind::Expense, stagingRecordsOf(CollectorKind::Expense, t), 6),
              "03;3.1.90.11.00.00;V0:[>1,00<];V1:[>2,00<];V2:[>3,00<];V3:[>4,00<];V4:[>5,00<];V5:[>6,00<];V6:"
              "[>7,00<];#L40;#C2;\r\n"
              "18;8.8.88.88.88.88.05;V0:[>0,00<];V1:[>0,00<];V2:[>0,00<];V3:[>0,00<];V4:[>0,00<];V5:[>0,00<];"
              "V6:[>0,00<];#L317;#C7;\r\n"
              "18;8.8.88.88.88.88.06;V0:[>0,00<];V1:[>0,00<];V2:[>0,00<];V3:[>0,00<];V4:[>0,00<];V5:[>0,00<];"
              "V6:[>0,00<];#L318;#C7;\r\n");
}

TEST(CollectorFileBytes, SubFunctionWritesTheCodeAsStored) {
    MemTable t = staging(subFunctionStagingFields());
    addRecord(t, "4", "301", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, "#S1", "#C9");
    // A sub-function code is written as stored, with no dotted grouping. Bimester 1 writes V0 to
    // V3.
    EXPECT_EQ(
        collectorFileBytes(CollectorKind::SubFunction, stagingRecordsOf(CollectorKind::SubFunction, t), 1),
        "04;301;V0:[>1,00<];V1:[>2,00<];V2:[>3,00<];V3:[>4,00<];#S1;#C9;\r\n");
    // Bimester 6 adds V4 from VALOR5.
    EXPECT_EQ(
        collectorFileBytes(CollectorKind::SubFunction, stagingRecordsOf(CollectorKind::SubFunction, t), 6),
        "04;301;V0:[>1,00<];V1:[>2,00<];V2:[>3,00<];V3:[>4,00<];V4:[>5,00<];#S1;#C9;\r\n");
}

TEST(CollectorFileBytes, LinesFollowCodigoOrderWithoutReorderingTheTable) {
    MemTable t = staging(subFunctionStagingFields());
    for (const char* code : {"2", "11", "1", "10"}) addRecord(t, "1", code, {}, "#", "#");
    const std::string bytes =
        collectorFileBytes(CollectorKind::SubFunction, stagingRecordsOf(CollectorKind::SubFunction, t), 1);
    const std::string values = "V0:[>0,00<];V1:[>0,00<];V2:[>0,00<];V3:[>0,00<];#;#;\r\n";
    // Lines are ordered by CODIGO compared as text, so "10" and "11" come before "2".
    EXPECT_EQ(bytes, "01;1;" + values + "01;10;" + values + "01;11;" + values + "01;2;" + values);
    // The sort is done on the side: the table keeps insertion order, row 0 still holds "2", and
    // the view is unchanged.
    EXPECT_EQ(asText(t.value(0, "CODIGO")), "2");
    EXPECT_EQ(t.view(), (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(CollectorFileBytes, TipoIsPaddedToTwoAndTextIsWindows1252) {
    struct Case {
        const char* tipo;
        const char* written;
    };
    // A TIPO shorter than two characters is left-padded with a zero, and a longer one is written
    // whole.
    for (const Case& c : {Case{"1", "01;"}, Case{"12", "12;"}, Case{"123", "123;"}}) {
        MemTable t = staging(subFunctionStagingFields());
        addRecord(t, c.tipo, "301", {}, "#", "#");
        EXPECT_EQ(
            collectorFileBytes(CollectorKind::SubFunction, stagingRecordsOf(CollectorKind::SubFunction, t), 1)
                .substr(0, std::string(c.written).size()),
            c.written);
    }
    MemTable t = staging(subFunctionStagingFields());
    addRecord(t, "1", "301", {{1, -5}}, "#Ação", "#C1");
    EXPECT_EQ(
        collectorFileBytes(CollectorKind::SubFunction, stagingRecordsOf(CollectorKind::SubFunction, t), 1),
        "01;301;V0:[>-5,00<];V1:[>0,00<];V2:[>0,00<];V3:[>0,00<];#A\xE7\xE3o;#C1;\r\n");
}

// Each test gets a fresh temporary folder and a revenue table holding one record. path() joins the
// folder's text with a file name, by default the one collectorFilePath gives for code "1",
// bimester 1 and version "1".
class CollectorFileWrite : public ::testing::Test {
protected:
    test::TempDir dir;
    MemTable revenue = staging(revenueStagingFields());
    void SetUp() override { addRecord(revenue, "1", "1112020000", {{1, 10}}, "#L12", "#C3"); }
    std::string path(const std::string& name = "EXP_17_M1_16121_Receita.IMPT") const {
        return dir.str() + name;
    }

    // In none of the cases here does another program hold the file, so the message must name the
    // file and must not contain the close-the-collector advice.
    void expectWarning(const std::function<void()>& write) {
        try {
            write();
            ADD_FAILURE() << "no error";
        } catch (const CollectorWriteError& e) {
            // The file and the system's reason first; the advice to close the collector only when
            // another program holds the file.
            EXPECT_EQ(e.kind(), ErrorKind::Other);
            EXPECT_EQ(e.text().rfind("Não foi possível gravar o arquivo \"", 0), 0u) << e.text();
            EXPECT_EQ(e.text().find(msg::kCollectorWriteFailed), std::string::npos) << e.text();
        }
    }
};

TEST_F(CollectorFileWrite, WritesTheWholeFileAndReplacesAnOlderOne) {
    test::writeFile(path(), "older run\r\n");
    // true means a file was written, and it replaces the older content rather than appending to
    // it.
    EXPECT_TRUE(writeCollectorFile(CollectorKind::Revenue, stagingRecordsOf(CollectorKind::Revenue, revenue),
                                   1, path()));
    EXPECT_EQ(
        test::readFile(path()),
        collectorFileBytes(CollectorKind::Revenue, stagingRecordsOf(CollectorKind::Revenue, revenue), 1));
    // Only the target is left in the folder: no temporary file stays beside it.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"EXP_17_M1_16121_Receita.IMPT"});
}

TEST_F(CollectorFileWrite, AnEmptyDatasetWritesNothingAndLeavesAnOlderFile) {
    const MemTable empty = staging(expenseStagingFields());
    // With no records nothing is created, and the call returns false.
    EXPECT_FALSE(writeCollectorFile(CollectorKind::Expense, stagingRecordsOf(CollectorKind::Expense, empty),
                                    1, path("new.IMPT")));
    EXPECT_FALSE(fs::exists(path("new.IMPT")));
    test::writeFile(path("old.IMPT"), "older run\r\n");
    EXPECT_FALSE(writeCollectorFile(CollectorKind::Expense, stagingRecordsOf(CollectorKind::Expense, empty),
                                    1, path("old.IMPT")));
    EXPECT_EQ(test::readFile(path("old.IMPT")), "older run\r\n");
}

TEST_F(CollectorFileWrite, AFolderThatIsAFileRaisesTheWarningAndLeavesNoFile) {
    test::writeFile(path("plain"), "x");
    // The parent "plain" is a regular file, so the file cannot be created under it.
    expectWarning([&] {
        writeCollectorFile(CollectorKind::Revenue, stagingRecordsOf(CollectorKind::Revenue, revenue), 1,
                           path("plain/EXP.IMPT"));
    });
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"plain"});
}

TEST_F(CollectorFileWrite, ATargetThatIsAFolderRaisesTheWarningAndLeavesNoTemporaryFile) {
    // The target is a non-empty directory, so the final step that puts the file in place must
    // fail.
    fs::create_directory(path("EXP.IMPT"));
    test::writeFile(path("EXP.IMPT/inside"), "x");
    expectWarning([&] {
        writeCollectorFile(CollectorKind::Revenue, stagingRecordsOf(CollectorKind::Revenue, revenue), 1,
                           path("EXP.IMPT"));
    });
    // No temporary file is left next to the directory after the failure.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"EXP.IMPT"});
    EXPECT_TRUE(fs::is_directory(path("EXP.IMPT")));  // a folder is never removed
    EXPECT_TRUE(fs::exists(path("EXP.IMPT/inside")));
}

// A write that fails half-way (file size limit) removes the temporary file and leaves the older file
// as it was: a full disk is when the user can least make it again. Run in a child process so that
// the limit does not reach the test program.
TEST_F(CollectorFileWrite, AFailedWriteLeavesTheOlderFileAsItWasAndNoPartialOne) {
    const std::string older(4096, 'x');
    test::writeFile(path(), older);
    // With 500 more records the new bytes far exceed the 1024-byte limit. The older file is larger
    // than the limit too, but the limit only bounds what the child writes.
    for (int i = 0; i < 500; ++i) addRecord(revenue, "1", std::to_string(i), {{1, i * 1.5}}, "#L", "#C");
    // Child exit codes: 0 when the write raised the file-too-large text, 1 when it did not fail, 2
    // when it failed with another text.
    const int code = test::runWithFileSizeLimit(1024, [&] {
        try {
            writeCollectorFile(CollectorKind::Revenue, stagingRecordsOf(CollectorKind::Revenue, revenue), 1,
                               path());
            return 1;
        } catch (const CollectorWriteError& e) {
            return e.text().find(msg::kFileTooLarge) != std::string::npos ? 0 : 2;
        }
    });
    EXPECT_EQ(code, 0);
    // Back in the parent, the folder holds only the target, and it keeps its older bytes.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{fs::path(path()).filename().string()});
    EXPECT_EQ(test::readFile(path()), older);
}

}  // namespace
}  // namespace siops
