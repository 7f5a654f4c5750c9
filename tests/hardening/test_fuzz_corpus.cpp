#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

#include "bimonthly/conference.h"
#include "bimonthly/conference_format.h"
#include "collector/formatting.h"
#include "fuzz/fuzz_targets.h"
#include "relationship/relationship_rules.h"
#include "shell/encoding.h"
#include "shell/ini_file.h"
#include "support/test_support.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

// Every seed and every kept finding of the fuzz programs goes through its target in the ordinary
// build too: a target aborts on a broken rule, so a fault that comes back fails here.
TEST(FuzzCorpus, EveryKeptInputPassesItsTarget) {
    for (const auto& target : fuzz::targets()) {
        const fs::path dir = fs::path(SIOPS_FUZZ_CORPUS_DIR) / target.name;
        int inputs = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string bytes = test::readFile(entry.path());
            SCOPED_TRACE(entry.path().string());
            EXPECT_EQ(target.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
            ++inputs;
        }
        EXPECT_GT(inputs, 0) << "no seed for " << target.name;
    }
}

// Amounts the database never delivers still give a text at once: not-a-number and infinities are
// written as words that no reader can take for an amount, and the extremes of the range are
// written out in full.
TEST(FuzzCorpus, MoneyFormatOfValuesTheDatabaseNeverGives) {
    const std::string dblMax = formatMoney(DBL_MAX);
    struct Case {
        const char* name;
        std::string got;
        std::string expected;
    };
    const Case cases[] = {
        {"NaN", formatMoney(std::numeric_limits<double>::quiet_NaN()), "NAN"},
        {"-NaN", formatMoney(-std::numeric_limits<double>::quiet_NaN()), "NAN"},
        {"+inf", formatMoney(std::numeric_limits<double>::infinity()), "INF"},
        {"-inf", formatMoney(-std::numeric_limits<double>::infinity()), "-INF"},
        {"long double NaN", formatMoney(std::numeric_limits<long double>::quiet_NaN()), "NAN"},
        {"long double -inf", formatMoney(-std::numeric_limits<long double>::infinity()), "-INF"},
        {"smallest denormal", formatMoney(std::numeric_limits<double>::denorm_min()), "0,00"},
        {"negative denormal", formatMoney(-std::numeric_limits<double>::denorm_min()), "0,00"},
        {"largest denormal", formatMoney(DBL_MIN - std::numeric_limits<double>::denorm_min()), "0,00"},
        {"just under half a cent", formatMoney(0.004999999999999999), "0,00"},
        {"negative half a cent", formatMoney(-0.005), "-0,01"},
        {"largest double, head", dblMax.substr(0, 31), "179.769.313.486.231.571.000.000"},
        {"largest double, tail", dblMax.substr(dblMax.size() - 7), ".000,00"},
        {"largest double, negative", formatMoney(-DBL_MAX).substr(0, 4), "-179"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
    // 309 integer digits in groups of three, and the decimals.
    EXPECT_EQ(dblMax.size(), 309u + 102u + 3u);
    // An extended value far beyond a double's range.
    const std::string huge = formatMoney(1e4000L);
    EXPECT_EQ(huge.substr(0, 6), "10.000");
    EXPECT_EQ(huge.size(), 4001u + 1333u + 3u);
}

TEST(FuzzCorpus, ArredondaOfValuesTheDatabaseNeverGives) {
    EXPECT_TRUE(std::isnan(ARREDONDA(2, std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(ARREDONDA(2, std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ARREDONDA(2, -std::numeric_limits<double>::infinity()),
              -std::numeric_limits<double>::infinity());
    EXPECT_EQ(ARREDONDA(2, DBL_MAX), DBL_MAX);
    EXPECT_EQ(ARREDONDA(2, -std::numeric_limits<double>::denorm_min()), 0.0);
    EXPECT_FALSE(std::signbit(ARREDONDA(2, -std::numeric_limits<double>::denorm_min())));
    // Decimals outside 0..18 are taken as the nearest of the two.
    EXPECT_EQ(ARREDONDA(-5, 2.5), 3.0);
    EXPECT_EQ(ARREDONDA(1000, 0.125), 0.125);
}

// Found by the INI fuzzer: a file with a byte-order mark and one byte that is not UTF-8 was read
// wholly as Windows-1252, the mark glued to its first line, so that the first section was lost; and
// the five bytes Windows-1252 leaves undefined were written back as "?", so that a file saved could
// read differently from the one loaded.
TEST(FuzzFindings, IniFilesKeepTheirFirstSectionAndEveryByte) {
    const IniFile marked =
        IniFile::fromBytes("\xEF\xBB\xBF[NUVA]\r\nAno=2016\r\nCaminho=C:\\Ger\xEAncia\\\r\n");
    EXPECT_EQ(marked.value("NUVA", "Ano"), "2016");
    EXPECT_EQ(marked.value("NUVA", "Caminho"), "C:\\Gerência\\");
    // Written back as read: the mark and the byte that is not UTF-8 stay.
    EXPECT_EQ(marked.toBytes(), "\xEF\xBB\xBF[NUVA]\r\nAno=2016\r\nCaminho=C:\\Ger\xEAncia\\\r\n");

    // A file marked twice (the mark, then the mark again or its Windows-1252 reading "ï»¿"): the
    // settings written to it read back as written, accented letters included, and the file written
    // keeps its marks in front of UTF-8 text.
    for (const std::string& second : {std::string("\xEF\xBB\xBF"), std::string("\xC3\xAF\xC2\xBB\xC2\xBF")}) {
        IniFile twice = IniFile::fromBytes("\xEF\xBB\xBF" + second + "[S]\r\n=x\r\n");
        twice.setValue("SIOPS", "NOME", "MUNICÍPIO DE SÃO JOÃO \x1b[SIOPS]");
        const std::string written = twice.toBytes();
        EXPECT_EQ(written.substr(0, 3 + second.size()), "\xEF\xBB\xBF" + second);
        EXPECT_EQ(IniFile::fromBytes(written).value("SIOPS", "NOME"), "MUNICÍPIO DE SÃO JOÃO \x1b[SIOPS]");
    }

    // A mark glued to a byte that is not UTF-8 (the file read as Windows-1252 text "ï»¿"): the first
    // section is still found, and the marks stay no text in the file written.
    IniFile glued = IniFile::fromBytes("\xEF\xBB\xBF\xEF\xBB\xC2\xBF[NUVA]\r\nAno=2016\r\nx=\x87\r\n");
    EXPECT_EQ(glued.value("NUVA", "Ano"), "2016");
    glued.setValue("SIOPS", "NOME", "ÁGUA \xC3\xAF\xC2\xBB\xC2\xBF");
    EXPECT_EQ(glued.toBytes().substr(0, 7), "\xEF\xBB\xBF\xEF\xBB\xC2\xBF");
    EXPECT_EQ(IniFile::fromBytes(glued.toBytes()).value("NUVA", "Ano"), "2016");
    EXPECT_EQ(IniFile::fromBytes(glued.toBytes()).value("SIOPS", "NOME"), "ÁGUA \xC3\xAF\xC2\xBB\xC2\xBF");

    const std::string undefinedBytes = "[S]\r\nk=a\x81\x8D\x8F\x90\x9Dz \x80\xFF\r\n";
    EXPECT_EQ(IniFile::fromBytes(undefinedBytes).toBytes(), undefinedBytes);
    std::string every;
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
    EXPECT_EQ(utf8ToWin1252(win1252ToUtf8(every)), every);
}

// Found by the conferência's fuzzer: the text of "siops conferir" cut every amount to the width of
// its column, so that from a billion on a total read as another figure ("1.500.000.000,00" printed
// "1.500.000.000,0"). And a value that is not a finite number was written "nan" in the JSON, which
// no reader takes (amounts are whole centavos now: every one is a number with two decimals).
TEST(FuzzFindings, TheConferenceWritesEveryAmountWholeAndValidJson) {
    Conference c;
    c.year = 2016;
    c.bimester = 6;
    KindConference k;
    k.kind = ConferenceKind::Revenue;
    k.year = 2016;
    k.columns = {"PREV_INICIAL", "PREV_ATUALIZADA", "ATE_BIMESTRE", "NO_BIMESTRE", "PREV_SEGUINTE"};
    k.totalBase = {150000000000, 12345678901234, -99900000000000000, 100, 0};
    k.totalFiles = {150000000000, 0, 1, 200, 0};
    c.kinds.push_back(k);
    c.crossFile.push_back({"EMPENHADO", 2016, 234567890150, 0});
    const std::string text = conferenceText(c, "Conferência");
    for (const char* amount :
         {" 1.500.000.000,00", " 123.456.789.012,34", " -999.000.000.000.000,00", " 2.345.678.901,50"})
        EXPECT_NE(text.find(amount), std::string::npos) << amount << " in:\n" << text;
    // Amounts that fit keep the columns of 100 characters.
    Conference small = c;
    small.kinds[0].totalBase = {1, 2, 3, 4, 5};
    small.kinds[0].totalFiles = {9999999999, 0, 0, 0, 0};
    small.crossFile[0].expense = 1000;
    std::istringstream lines(conferenceText(small, "Conferência"));
    for (std::string line; std::getline(lines, line);) EXPECT_LE(utf8Length(line), 100u) << line;

    const std::string json = conferenceJson(c);
    EXPECT_NE(json.find("\"despesa\": 2345678901.50, \"subfuncao\": 0.00, \"diferenca\": 2345678901.50"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("[1500000000.00, 123456789012.34, -999000000000000.00, 1.00, 0.00]"),
              std::string::npos)
        << json;
}

}  // namespace
}  // namespace siops
