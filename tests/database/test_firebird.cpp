/*
 * Tests the Firebird layer: the rewriting of named parameters into positional ones, and, on an
 * embedded database in a temporary folder, how values of each type round-trip and how engine and
 * attach errors are reported.
 */
#include <gtest/gtest.h>

#include "fixtures/demo_database.h"
#include "shell/error_translation.h"
#include "shell/errors.h"
#include "shell/firebird.h"
#include "shell/messages.h"
#include "support/test_support.h"

namespace siops {
namespace {

TEST(NamedParameters, PlaceholdersOutsideQuotesBecomeQuestionMarks) {
    // Only placeholders outside single quotes, double quotes and -- comments are replaced; a
    // doubled quote inside a string does not end it.
    const auto [sql, names] = fb::rewriteNamedParameters(
        "SELECT ':NOT' AS \"A:B\", X FROM P(:DATAINI,:DATAFIM) WHERE Y = ? -- :C\n AND Z = 'it''s :D'");
    EXPECT_EQ(sql, "SELECT ':NOT' AS \"A:B\", X FROM P(?,?) WHERE Y = ? -- :C\n AND Z = 'it''s :D'");
    // Names come in placeholder order, and a plain ? gets an empty name.
    EXPECT_EQ(names, (std::vector<std::string>{"DATAINI", "DATAFIM", ""}));
}

class Embedded : public ::testing::Test {
protected:
    test::TempDir dir;
    // Each case has a fresh temporary folder, so T.FDB exists only after create.
    fb::ConnectParams params() const { return {dir.str() + "T.FDB", "TQGQSDH5", "x", "RoleName", "", 3}; }
};

TEST_F(Embedded, TextRoundTripsThroughWindows1252AndNullAmountsReadAsNull) {
    fb::Connection c;
    c.create(params());
    {
        fb::Transaction tr(c);
        fb::executeDdl(
            tr, "CREATE TABLE T (N VARCHAR(40), V NUMERIC(18,4), D DATE, I INTEGER, F DOUBLE PRECISION)");
        tr.commit();
    }
    fb::Transaction tr(c);
    // Lowercase names bind to uppercase placeholders, and an empty Param binds NULL.
    fb::execute(tr, "INSERT INTO T VALUES (:N, :V, :D, :I, :F)",
                {{"n", std::string("SAÚDE São João – “x”")},
                 {"v", 1234.5625},
                 {"d", fb::Date{2016, 2, 29}},
                 {"i", std::int64_t{7}},
                 {"f", fb::Param{}}});
    const fb::ResultSet r = fb::query(tr, "SELECT N, V, D, I, F, UPPER(N) AS U FROM T WHERE N = ?",
                                      {{"", std::string("SAÚDE São João – “x”")}});
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(std::get<std::string>(r.rows[0][0]), "SAÚDE São João – “x”");
    EXPECT_EQ(r.columns[1].type, FieldType::Float);
    EXPECT_DOUBLE_EQ(std::get<double>(r.rows[0][1]), 1234.5625);
    // A DATE comes back as dd/mm/yyyy text.
    EXPECT_EQ(std::get<std::string>(r.rows[0][2]), "29/02/2016");
    EXPECT_EQ(std::get<std::int64_t>(r.rows[0][3]), 7);
    EXPECT_TRUE(isNull(r.rows[0][4]));
    EXPECT_EQ(asDouble(r.rows[0][4]), 0.0);
    // The engine upper-cases ú, ã and í as well, so the text reached it as characters and not as
    // bytes it does not recognise.
    EXPECT_EQ(std::get<std::string>(r.rows[0][5]), "SAÚDE SÃO JOÃO – “X”");
    // A column lookup ignores case.
    EXPECT_EQ(r.column("u"), 5);
}

TEST_F(Embedded, EngineErrorsCarryTheirLinesSeparatedByLineFeeds) {
    fb::Connection c;
    c.create(params());
    fb::Transaction tr(c);
    try {
        fb::query(tr, "SELECT NOPE FROM RDB$DATABASE");
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Database);
        // The engine's lines, the message and then the object's name, are joined with line feeds.
        EXPECT_NE(e.text().find("Column unknown\nNOPE\n"), std::string::npos) << e.text();
    }
    try {
        fb::query(tr, "SELECT * FROM NOPE_TABLE");
        FAIL();
    } catch (const AppError& e) {
        EXPECT_NE(e.text().find("Table unknown\nNOPE_TABLE\n"), std::string::npos) << e.text();
    }
}

TEST_F(Embedded, AMissingDatabaseFileFailsToAttach) {
    fb::Connection c;
    try {
        c.open(params());
        FAIL();
    } catch (const AppError& e) {
        // Told in Portuguese, with the file, before the engine's English lines.
        EXPECT_EQ(e.failure(), DbFailure::NotFound) << e.text();
        EXPECT_EQ(e.subject(), dir.str() + "T.FDB");
        EXPECT_EQ(translateException(e).text, std::string(msg::kOtherError) +
                                                  msg::databaseNotFound(dir.str() + "T.FDB") +
                                                  msg::engineFailureDetail(e.text()));
    }
    // A failed open leaves the connection closed.
    EXPECT_FALSE(c.isOpen());
}

}  // namespace
}  // namespace siops
