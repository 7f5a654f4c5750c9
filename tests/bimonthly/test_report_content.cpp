/*
 * Checks the bimonthly report built from the revenue, expense and sub-function staging tables. It
 * gives one section per table in that order. Each value cell uses dot thousands and comma
 * decimals, a value never set shows as an empty cell, and each section ends with a TOTAL row. When
 * all three tables are empty the report is empty.
 */
#include <gtest/gtest.h>

#include "bimonthly/report.h"
#include "collector/staging.h"

namespace siops {
namespace {

// Builds a one-row staging table with the given layout. CODIGO is always "1112020000" and only the
// listed fields get values, so any other value field stays unset and shows blank in the report.
MemTable stagingWith(std::vector<FieldDef> fields,
                     const std::vector<std::pair<const char*, double>>& values) {
    MemTable t;
    t.defineFields(std::move(fields));
    const size_t r = t.appendEmptyRow();
    t.setValue(r, t.field("CODIGO"), std::string("1112020000"));
    for (const auto& [field, v] : values) t.setValue(r, t.field(field), v);
    return t;
}

// The five value columns: revenue shows FUNDEB (kept in VALOR6) under "FUNDEB"; expense and
// sub-function records show VALOR1 to VALOR5.
TEST(ReportContent, EachSectionShowsItsFiveValues) {
    const MemTable rec =
        stagingWith(revenueStagingFields(),
                    {{"VALOR1", 1}, {"VALOR2", 2}, {"VALOR3", 3}, {"VALOR4", 4}, {"VALOR6", 1234.5}});
    const MemTable des = stagingWith(
        expenseStagingFields(), {{"VALOR1", 1}, {"VALOR2", 2}, {"VALOR3", 3}, {"VALOR4", 4}, {"VALOR5", -5}});
    const MemTable sub = stagingWith(subFunctionStagingFields(), {{"VALOR1", 1}, {"VALOR4", 4}});
    // The tables go in revenue, expense, sub-function order, and the report's sections follow it:
    // section 0 is the one with the FUNDEB heading.
    const BimonthlyReport report = buildBimonthlyReport(stagingRecordsOf(rec, des, sub));
    ASSERT_EQ(report.sections.size(), 3u);
    const auto texts = [&](size_t section) {
        std::vector<std::string> out;
        for (const auto& cell : report.sections[section].rows.at(0)) out.push_back(cell.text);
        return out;
    };
    EXPECT_EQ(texts(0), (std::vector<std::string>{"1112020000", "1,00", "2,00", "3,00", "4,00", "1.234,50"}));
    EXPECT_EQ(texts(1), (std::vector<std::string>{"1112020000", "1,00", "2,00", "3,00", "4,00", "-5,00"}));
    // Only VALOR1 and VALOR4 are set on the sub-function record, so the second, third and fifth
    // value cells are empty strings, not "0,00".
    EXPECT_EQ(texts(2), (std::vector<std::string>{"1112020000", "1,00", "", "", "4,00", ""}));
    EXPECT_EQ(report.sections[0].headings.back(), "FUNDEB");

    // Each section ends with the totals of its columns; a column never assigned stays empty.
    MemTable two = sub;
    const size_t r = two.appendEmptyRow();
    two.setValue(r, two.field("CODIGO"), std::string("301"));
    two.setValue(r, two.field("VALOR1"), 1000.25);
    // Second run with a second sub-function row, CODIGO "301" with only VALOR1, to see the TOTAL
    // row.
    const BimonthlyReport totals = buildBimonthlyReport(stagingRecordsOf(rec, des, two));
    const auto& last = totals.sections[2].rows.back();
    std::vector<std::string> got;
    for (const auto& cell : last) got.push_back(cell.text);
    // VALOR1 totals 1 + 1000.25 = 1001.25, shown as "1.001,25". VALOR4 is set on one row only, so
    // its total is 4,00. Columns set on no row stay empty even in TOTAL.
    EXPECT_EQ(got, (std::vector<std::string>{"TOTAL", "1.001,25", "", "", "4,00", ""}));
    // Two data rows plus the TOTAL row give 3.
    EXPECT_EQ(totals.sections[2].rows.size(), 3u);
    EXPECT_TRUE(buildBimonthlyReport(stagingRecordsOf(MemTable{}, MemTable{}, MemTable{})).empty());
}

}  // namespace
}  // namespace siops
