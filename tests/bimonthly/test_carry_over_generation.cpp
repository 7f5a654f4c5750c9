// The 6th bimester's following-year passes read the codes of the following year's database: after
// "siops relacionamento copiar-para-seguinte" the carried accounts' budgets appear in the staging
// files, and nothing else changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "shell/data_packet.h"
#include "support/test_support.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

test::CommandResult siops(const std::string& args) {
    return test::runCommand(std::string(SIOPS_BIN_DIR) + "/siops " + args);
}

// VALOR7 (the following year's field) of a staging file, by CODIGO; NULL reads as absent.
std::map<std::string, double> followingYearField(const std::string& file) {
    MemTable t;
    loadDataPacket(t, file);
    std::map<std::string, double> out;
    for (std::size_t r = 0; r < t.rowCount(); ++r)
        if (!isNull(t.value(r, "VALOR7"))) out[asText(t.value(r, "CODIGO"))] = asDouble(t.value(r, "VALOR7"));
    return out;
}

TEST(CarryOverAndGeneration, TheCarriedAccountsBudgetsAppearInTheSixthBimester) {
    test::TempDir dir;
    const std::string inst = dir.str() + "inst", out = dir.str() + "out/", data = inst + "/ARQ2016/";
    fs::create_directories(out);
    ASSERT_EQ(siops("demo " + inst).exit, 0);
    const std::string gerar =
        "--config-dir " + inst + " gerar --bimestre 6 --ibge 221100 --versao 3 --saida " + out;

    ASSERT_EQ(siops(gerar).exit, 0);
    const auto revenueBefore = followingYearField(data + "IMPORTAR_RECEITA_SIOPS.XML");
    const auto expenseBefore = followingYearField(data + "IMPORTAR_DESPESA_SIOPS.XML");

    for (const char* kind : {"--receita", "--despesa"}) {
        const auto r = siops("--config-dir " + inst + " relacionamento copiar-para-seguinte " + kind);
        ASSERT_EQ(r.exit, 0) << r.out;
    }
    ASSERT_EQ(siops(gerar).exit, 0);
    const auto revenueAfter = followingYearField(data + "IMPORTAR_RECEITA_SIOPS.XML");
    const auto expenseAfter = followingYearField(data + "IMPORTAR_DESPESA_SIOPS.XML");

    // Revenue: the accounts of 1721332000 had no code in 2017, so the code had no budget at all.
    EXPECT_FALSE(revenueBefore.count("1721332000"));
    ASSERT_TRUE(revenueAfter.count("1721332000"));
    EXPECT_GT(revenueAfter.at("1721332000"), 0);
    auto revenueRest = revenueAfter;
    revenueRest.erase("1721332000");
    EXPECT_EQ(revenueRest, revenueBefore);

    // Expense: category 3.3.90.36 itself had no code; its sub-categories had theirs.
    ASSERT_TRUE(expenseAfter.count("33903600"));
    EXPECT_GT(expenseAfter.at("33903600"),
              expenseBefore.count("33903600") ? expenseBefore.at("33903600") : 0.0);
    auto expenseRest = expenseAfter, expenseRestBefore = expenseBefore;
    expenseRest.erase("33903600");
    expenseRestBefore.erase("33903600");
    EXPECT_EQ(expenseRest, expenseRestBefore);
}

}  // namespace
}  // namespace siops
