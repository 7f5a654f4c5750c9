/*
 * Tests MemTable, a named in-memory table of typed fields. They cover field lookup by name without
 * regard to case, a view of row indexes that filtering and ordering reshape and that locate
 * searches, and change logging, where posted edits stay pending until merged or cancelled, and
 * applyChanges alone does not clear them.
 */
#include <gtest/gtest.h>

#include "shell/errors.h"
#include "shell/mem_table.h"

namespace siops {
namespace {

// Rows are appended with FICHA 3, 1, 2, so ordering by FICHA gives the view 1, 2, 0. Rows 0 and 2
// start with a null CONTA_SIOPS_2016.
MemTable accounts() {
    MemTable t("cdsRECEITA");
    t.defineFields({{"CONTA_SIOPS_2016", FieldType::Text, 25},
                    {"FICHA", FieldType::Integer, 0, true},
                    {"CODRE", FieldType::Text, 25, true}});
    t.appendRow({std::monostate{}, std::int64_t{3}, std::string("1112")});
    t.appendRow({std::string("111202"), std::int64_t{1}, std::string("111202")});
    t.appendRow({std::monostate{}, std::int64_t{2}, std::string("11120201")});
    return t;
}

TEST(MemTable, MissingFieldRaisesTheFieldNotFoundDatasetError) {
    MemTable t = accounts();
    try {
        t.field("NOPE");
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Dataset);
        // The message is the table's name, a colon, then the field.
        EXPECT_STREQ(e.what(), "cdsRECEITA: Field 'NOPE' not found");
    }
    EXPECT_EQ(t.field("codre"), 2);  // names without case
}

TEST(MemTable, FilterOrderAndLocateWorkOnTheView) {
    MemTable t = accounts();
    t.orderBy("FICHA");
    EXPECT_EQ(t.view(), (std::vector<size_t>{1, 2, 0}));
    // The prefix "11120" keeps row 1 ("111202") and row 2 ("11120201") but not row 0 ("1112").
    // Filtering keeps the FICHA order.
    t.setFilter([](const RowRef& r) { return asText(r["CODRE"]).rfind("11120", 0) == 0; });
    EXPECT_EQ(t.view(), (std::vector<size_t>{1, 2}));
    EXPECT_FALSE(t.locate({"FICHA"}, {std::int64_t{3}}).has_value());  // filtered out
    t.clearFilter();
    EXPECT_EQ(t.locate({"FICHA", "CODRE"}, {std::int64_t{3}, std::string("1112")}), 0u);
    EXPECT_FALSE(t.locate({"CODRE"}, {std::string("1112 ")}).has_value());  // exact text
}

TEST(MemTable, PendingChangesAreLoggedUntilMergedOrCancelled) {
    MemTable t = accounts();
    t.setLogChanges(true);
    EXPECT_FALSE(t.hasPendingChanges());
    t.edit(0);
    t.setField("CONTA_SIOPS_2016", std::string("111202"));
    EXPECT_TRUE(t.hasPendingChanges());  // an unposted edit counts
    t.post();
    t.edit(1);
    t.setField("CONTA_SIOPS_2016", std::monostate{});
    t.post();
    // originalRow keeps the value from before the first edit, the null in row 0.
    EXPECT_EQ(t.pendingRows(), (std::vector<size_t>{0, 1}));
    EXPECT_TRUE(isNull(t.originalRow(0)[0]));

    // A failed apply keeps everything pending.
    int calls = 0;
    // The callback runs once per pending row (two calls) and rejects row 1; afterwards both rows
    // remain pending.
    EXPECT_EQ(t.applyChanges([&](size_t r, const Row&, const Row&) {
        ++calls;
        return r != 1;
    }),
              1);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(t.hasPendingChanges());
    t.mergeChanges();
    EXPECT_FALSE(t.hasPendingChanges());

    t.edit(2);
    t.setField("CONTA_SIOPS_2016", std::string("X"));
    t.post();
    t.cancelChanges();
    // cancelChanges puts back row 2's original null.
    EXPECT_TRUE(isNull(t.value(2, 0)));
    EXPECT_FALSE(t.hasPendingChanges());
}

TEST(MemTable, EditBackToTheOriginalValueIsNotPending) {
    MemTable t = accounts();
    t.setLogChanges(true);
    t.edit(1);
    t.setField("CONTA_SIOPS_2016", std::string("9"));
    t.post();
    t.edit(1);
    t.setField("CONTA_SIOPS_2016", std::string("111202"));
    t.post();
    // Row 1 started as "111202". Editing it to "9" and then back to "111202" leaves nothing
    // pending, so only differences from the original value are pending.
    EXPECT_FALSE(t.hasPendingChanges());
}

}  // namespace
}  // namespace siops
