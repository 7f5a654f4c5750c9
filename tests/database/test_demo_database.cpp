/*
 * Builds the accounting database of one small demo municipality for the suite and checks the
 * database's revenue and expense procedures against the same model held in memory. For each period
 * the sums the procedures return are worked out again from the model's budget, collections,
 * commitments, settlements and payments, keeping only entries whose month falls in the period, and
 * the two results are compared within a small tolerance.
 */
#include <gtest/gtest.h>

#include <map>

#include "fixtures/demo_database.h"
#include "shell/firebird.h"
#include "support/test_support.h"

namespace siops {
namespace {

// One small municipality for every case of this file.
class DemoDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new test::TempDir;
        // The model lives for the whole suite because every expected sum is derived from it; its
        // current year is written into NUVA2016.FDB.
        model = new demo::Municipality(demo::buildMunicipality({1, 2016}));
        demo::createAccountingDatabase({dir->str() + "NUVA2016.FDB", "SYSDBA", "", "", "", 3},
                                       model->current);
    }
    static void TearDownTestSuite() {
        delete model;
        delete dir;
    }
    // The same parameters used to create the file, so each case attaches to it.
    static fb::ConnectParams params() { return {dir->str() + "NUVA2016.FDB", "SYSDBA", "", "", "", 3}; }
    static test::TempDir* dir;
    static demo::Municipality* model;
};
test::TempDir* DemoDatabase::dir = nullptr;
demo::Municipality* DemoDatabase::model = nullptr;

// Compares only the month; every period tested starts on 1 January 2016.
bool inPeriod(const demo::Date& d, int lastMonth) { return d.month <= lastMonth; }

TEST_F(DemoDatabase, RevenueProcedureSumsFollowThePeriod) {
    fb::Connection c;
    c.open(params());
    fb::Transaction tr(c, true);
    const std::string sql =
        "SELECT R.CONTA_SIOPS_2016, SUM(A.ORCADA_INICIAL), SUM(A.ATUAL) FROM "
        "RECEITA_NIVEL(:DATAINI,:DATAFIM) A "
        "INNER JOIN RECDIS R ON R.FICHA = A.FICHA WHERE R.EXTRA = 'N' AND SUBSTRING(R.CODRE FROM 1 FOR 4) <> "
        "'9510' "
        "GROUP BY 1";
    // February 2016 has 29 days, so the period ends on 29/02 for month 2 and on 31/12 for month
    // 12.
    for (int lastMonth : {2, 12}) {
        const auto r = fb::query(tr, sql,
                                 {{"DATAINI", fb::Date{2016, 1, 1}},
                                  {"DATAFIM", fb::Date{2016, lastMonth, lastMonth == 2 ? 29 : 31}}});
        std::map<std::string, std::pair<double, double>> got;
        for (const auto& row : r.rows) got[asText(row[0])] = {asDouble(row[1]), asDouble(row[2])};
        std::map<std::string, std::pair<double, double>> expected;
        for (const auto& a : model->current.revenue) {
            // Applies the same filters as the SQL: EXTRA 'N' only, and no CODRE that starts with
            // 9510.
            if (a.extra != 'N' || a.codre.rfind("9510", 0) == 0) continue;
            // Keyed by SIOPS code, as GROUP BY 1 does, so several accounts add into one entry.
            auto& e = expected[a.siopsCode];
            e.first += demo::toReais(a.budget);
            for (const auto& p : a.collections)
                if (inPeriod(p.date, lastMonth)) e.second += demo::toReais(p.value);
        }
        ASSERT_EQ(got.size(), expected.size());
        for (const auto& [code, sums] : expected) {
            // The budget sum does not depend on the period; only collections are filtered by date.
            EXPECT_NEAR(got[code].first, sums.first, 0.00005) << code;
            EXPECT_NEAR(got[code].second, sums.second, 0.00005) << code << " month " << lastMonth;
        }
    }
}

TEST_F(DemoDatabase, ExpenseProcedureSumsFollowThePeriod) {
    fb::Connection c;
    c.open(params());
    fb::Transaction tr(c, true);
    const auto r = fb::query(tr,
                             "SELECT SUM(A.DOTAC), SUM(A.EMPATUAL), SUM(A.LIQATUAL), SUM(A.PAGOATUAL) FROM "
                             "DESPESA_NIVEL(:DATAINI,:DATAFIM) A",
                             {{"DATAINI", fb::Date{2016, 1, 1}}, {"DATAFIM", fb::Date{2016, 4, 30}}});
    double dot = 0, emp = 0, liq = 0, pag = 0;
    for (const auto& l : model->current.expense) {
        dot += demo::toReais(l.appropriation);
        for (const auto& c2 : l.commitments) {
            // A commitment is counted by its own date, and its settlements and payments by theirs,
            // even when the commitment itself falls outside the period.
            if (inPeriod(c2.date, 4)) emp += demo::toReais(c2.value);
            for (const auto& p : c2.settlements)
                if (inPeriod(p.date, 4)) liq += demo::toReais(p.value);
            for (const auto& p : c2.payments)
                if (inPeriod(p.date, 4)) pag += demo::toReais(p.value);
        }
    }
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_NEAR(asDouble(r.rows[0][0]), dot, 0.001);
    EXPECT_NEAR(asDouble(r.rows[0][1]), emp, 0.001);
    EXPECT_NEAR(asDouble(r.rows[0][2]), liq, 0.001);
    EXPECT_NEAR(asDouble(r.rows[0][3]), pag, 0.001);
    // Requires the period to hold payments, so the comparison is not just of two zeros.
    EXPECT_GT(pag, 0);
}

}  // namespace
}  // namespace siops
