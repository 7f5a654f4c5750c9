#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "bimonthly/conference.h"
#include "bimonthly/generation_run.h"
#include "fixtures/demo_installation.h"
#include "shell/errors.h"
#include "support/generation_support.h"
#include "support/recording_user_interface.h"
#include "support/test_support.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

constexpr double kCent = 0.005;
// The demo's amounts have thousandths: two files that group the same records in other lines (per
// category and per sub-function, per entity and consolidated) each round their own lines to the
// centavo, so their totals may lie a few centavos apart.
constexpr double kLinesRounded = 0.20;

// The model's figures of a set of revenue accounts, as the accounts query sums them.
struct AccountFigures {
    double initial = 0, realized = 0;
};
AccountFigures revenueFigures(const demo::RevenueAccount& a, int lastMonth) {
    AccountFigures f{demo::toReais(a.budget), 0};
    for (const auto& c : a.collections)
        if (c.date.month <= lastMonth) f.realized += demo::toReais(c.value);
    return f;
}
bool inRevenueQuery(const demo::RevenueAccount& a, int lastMonth) {
    if (a.extra != 'N' || a.codre.rfind("9510", 0) == 0) return false;
    if (a.budget != 0) return true;
    for (const auto& c : a.collections)
        if (c.date.month <= lastMonth) return true;
    return false;
}

class ConferenceTest : public ::testing::Test {
protected:
    void SetUp() override { dm.initialize(); }

    std::string out() const { return inst.out(); }
    std::string data() const { return inst.data(); }

    Conference conferir(int bimester, const std::string& entity = {}) {
        ConferenceInput in;
        in.bimesterPosition = bimester - 1;
        in.entity = entity;
        return CONFERIR(dm, in);
    }
    GenerationInput generation(int bimester) const { return test::demoInput(inst, bimester); }
    void execute(DbConnection& c, const std::string& sql, const std::vector<fb::Param>& params = {}) {
        fb::Transaction tr(c.connection());
        std::vector<fb::NamedParam> named;
        for (const auto& p : params) named.push_back({"", p});
        fb::execute(tr, sql, named);
        tr.commit();
    }
    // Every account and category related to a valid item code, in both years.
    void relateEverything() {
        for (DbConnection* c : {&dm.Conexao, &dm.ConexaoSeg}) {
            execute(*c,
                    "UPDATE RECDIS SET CONTA_SIOPS_2016 = '1112020000' WHERE CONTA_SIOPS_2016 IS NULL "
                    "OR CONTA_SIOPS_2016 = '1110000000'");
            execute(*c,
                    "UPDATE TABCATEC SET CONTA_SIOPS_2016 = '33903000' WHERE CONTA_SIOPS_2016 IS NULL "
                    "OR CONTA_SIOPS_2016 = '33900000'");
            execute(*c, "UPDATE DESPES SET CATEC = '3.3.90.30' WHERE CATEC = '3.9.99.99'");
        }
    }

    static const KindConference& kind(const Conference& c, ConferenceKind k, bool following = false) {
        for (const auto& x : c.kinds)
            if (x.kind == k && x.following == following) return x;
        throw std::runtime_error("kind missing");
    }
    static const Finding* finding(const KindConference& k, FindingReason r,
                                  std::optional<std::string> code = std::nullopt) {
        for (const auto& f : k.findings)
            if (f.reason == r && (!code || f.code == code)) return &f;
        return nullptr;
    }
    static std::set<std::string> keys(const Finding& f) {
        std::set<std::string> s;
        for (const auto& a : f.accounts) s.insert(a.key);
        return s;
    }
    // A column's amount, in reais.
    static double column(const KindConference& k, const std::vector<Cents>& values, const std::string& name) {
        const auto at = std::find(k.columns.begin(), k.columns.end(), name);
        return static_cast<double>(values.at(static_cast<size_t>(at - k.columns.begin()))) / 100;
    }
    // "na base" minus "nos arquivos" is the money of the "erro" findings, column by column, to the
    // centavo.
    static void expectDifferenceExplained(const Conference& c) {
        for (const auto& k : c.kinds) {
            std::vector<Cents> errors(k.columns.size(), 0);
            for (const auto& f : k.findings)
                if (f.severity == Severity::Error)
                    for (size_t i = 0; i < errors.size(); ++i) errors[i] += f.values[i];
            for (size_t i = 0; i < errors.size(); ++i)
                EXPECT_EQ(k.difference(i), errors[i])
                    << kindName(k.kind) << " " << k.year << " " << k.columns[i];
        }
    }

    test::DemoInstallation inst;
    const demo::Municipality& model = inst.model;
    RecordingUserInterface ui;
    test::NoEvents events;
    Tdm dm{ui};
};

TEST_F(ConferenceTest, EachReasonIsFoundWithItsAccountsAndAmounts) {
    // The municipality's expense record whose category TABCATEC does not hold.
    const demo::Commitment* stray = nullptr;
    for (const auto& l : model.current.expense)
        for (const auto& cm : l.commitments)
            if (cm.catec == "3.9.99.99") stray = &cm;
    ASSERT_NE(stray, nullptr);

    const Conference c = conferir(1);
    EXPECT_TRUE(c.hasErrors());
    expectDifferenceExplained(c);

    // Revenue without a code: the unrelated accounts with movement, each with its own figures.
    const KindConference& rev = kind(c, ConferenceKind::Revenue);
    const Finding* noCode = finding(rev, FindingReason::NoCode);
    ASSERT_NE(noCode, nullptr);
    EXPECT_EQ(noCode->severity, Severity::Error);
    EXPECT_FALSE(noCode->code);
    std::set<std::string> expected;
    double initial = 0, realized = 0;
    for (const auto& a : model.current.revenue)
        if (a.siopsCode.empty() && inRevenueQuery(a, 2)) {
            expected.insert(std::to_string(a.ficha));
            initial += revenueFigures(a, 2).initial;
            realized += revenueFigures(a, 2).realized;
        }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(keys(*noCode), expected);
    EXPECT_NEAR(column(rev, noCode->values, "ORCADA_INICIAL"), initial, kCent);
    EXPECT_NEAR(column(rev, noCode->values, "REALIZADO"), realized, kCent);
    for (const auto& a : noCode->accounts) {
        const auto m = std::find_if(model.current.revenue.begin(), model.current.revenue.end(),
                                    [&](const auto& x) { return std::to_string(x.ficha) == a.key; });
        EXPECT_EQ(a.accountCode, m->codre);
        EXPECT_FALSE(a.description.empty()) << a.key;
        EXPECT_NEAR(column(rev, a.values, "REALIZADO"), revenueFigures(*m, 2).realized, kCent);
    }

    // The convênios code is missing from the first-bimester table.
    const Finding* outside = finding(rev, FindingReason::CodeNotInTable, "2421000000");
    ASSERT_NE(outside, nullptr);
    std::set<std::string> convenios;
    double convInitial = 0;
    for (const auto& a : model.current.revenue)
        if (a.siopsCode == "2421000000" && inRevenueQuery(a, 2)) {
            convenios.insert(std::to_string(a.ficha));
            convInitial += demo::toReais(a.budget);
        }
    EXPECT_EQ(keys(*outside), convenios);
    EXPECT_NEAR(column(rev, outside->values, "ORCADA_INICIAL"), convInitial, kCent);

    // Expense: the heading code is a warning with its category; the records outside TABCATEC an
    // error with their own amounts; the unrelated categories an error.
    const KindConference& exp = kind(c, ConferenceKind::Expense);
    const Finding* heading = finding(exp, FindingReason::HeadingCode, "33900000");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->severity, Severity::Warning);
    EXPECT_EQ(keys(*heading), std::set<std::string>{"3.3.90.47"});
    for (const auto& cat : model.current.categories)
        if (cat.catec == "3.3.90.47") {
            EXPECT_EQ(heading->accounts[0].description, cat.name);
        }

    const Finding* notInTabcatec = finding(exp, FindingReason::CategoryNotInTabcatec);
    ASSERT_NE(notInTabcatec, nullptr);
    EXPECT_EQ(keys(*notInTabcatec), std::set<std::string>{"3.9.99.99"});
    EXPECT_NEAR(column(exp, notInTabcatec->values, "EMPENHADO"), demo::toReais(stray->value), kCent);
    EXPECT_NEAR(column(exp, notInTabcatec->values, "PAGO"), demo::toReais(stray->payments[0].value), kCent);

    std::set<std::string> unrelated;
    for (const auto& cat : model.current.categories)
        if (cat.siopsCode.empty()) unrelated.insert(cat.catec);
    const Finding* expNoCode = finding(exp, FindingReason::NoCode);
    ASSERT_NE(expNoCode, nullptr);
    for (const auto& k : keys(*expNoCode)) EXPECT_TRUE(unrelated.count(k)) << k;

    // The sub-function file holds the records outside TABCATEC and the unrelated categories; the
    // expense file does not: the difference between the files is those two findings, but for the
    // rounding of each file's lines.
    ASSERT_EQ(c.crossFile.size(), 4u);
    for (const CrossFileRow& row : c.crossFile) {
        const double explained =
            column(exp, notInTabcatec->values, row.column) + column(exp, expNoCode->values, row.column);
        EXPECT_NEAR(static_cast<double>(row.difference()) / 100, -explained, kLinesRounded) << row.column;
    }
    EXPECT_EQ(conferenceSummary(c).rfind("Conferência: ", 0), 0u);
    EXPECT_NE(conferenceSummary(c).find(" pendências, R$ "), std::string::npos);
}

TEST_F(ConferenceTest, EverythingRelatedAndValidGivesNoFinding) {
    relateEverything();
    const Conference c = conferir(3);
    for (const auto& k : c.kinds) {
        EXPECT_TRUE(k.findings.empty()) << kindName(k.kind);
        for (size_t i = 0; i < k.columns.size(); ++i) EXPECT_EQ(k.difference(i), 0);
        EXPECT_GT(k.totalBase[0] + k.totalBase.back(), 0) << kindName(k.kind);
    }
    EXPECT_FALSE(c.hasErrors());
    for (const CrossFileRow& row : c.crossFile)
        EXPECT_NEAR(static_cast<double>(row.difference()) / 100, 0, kLinesRounded) << row.column;
    EXPECT_EQ(conferenceSummary(c), "Conferência: nenhuma pendência");
}

// Each entity sees its own rows: the entities' bases and findings add up to the consolidated ones.
TEST_F(ConferenceTest, OneEntityAgainstConsolidated) {
    const Conference all = conferir(4);
    const KindConference& allExpense = kind(all, ConferenceKind::Expense);
    const Finding* allNoCode = finding(allExpense, FindingReason::NoCode);
    ASSERT_NE(allNoCode, nullptr);
    const size_t n = allExpense.columns.size();
    std::vector<Cents> base(n, 0), noCode(n, 0);
    for (const auto& e : model.current.entities) {
        const Conference one = conferir(4, std::to_string(e.number));
        EXPECT_EQ(one.entity, e.number);
        expectDifferenceExplained(one);
        const KindConference& k = kind(one, ConferenceKind::Expense);
        for (size_t i = 0; i < n; ++i) base[i] += k.totalBase[i];
        if (const Finding* f = finding(k, FindingReason::NoCode))
            for (size_t i = 0; i < n; ++i) noCode[i] += f->values[i];
        // The municipality's revenue is all the main entity's.
        const KindConference& rev = kind(one, ConferenceKind::Revenue);
        if (e.number != 1) {
            EXPECT_EQ(rev.totalBase[0], 0) << e.number;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        EXPECT_NEAR(static_cast<double>(allExpense.totalBase[i] - base[i]) / 100, 0, kLinesRounded)
            << allExpense.columns[i];
        EXPECT_NEAR(static_cast<double>(allNoCode->values[i] - noCode[i]) / 100, 0, kLinesRounded)
            << allExpense.columns[i];
    }
}

TEST_F(ConferenceTest, SixthBimesterConfersTheFollowingYear) {
    // A following-year account left without a code.
    const demo::RevenueAccount* account = nullptr;
    for (const auto& a : model.following.revenue)
        if (a.extra == 'N' && !a.siopsCode.empty() && a.budget != 0 && a.codre.rfind("9510", 0) != 0) {
            account = &a;
            break;
        }
    ASSERT_NE(account, nullptr);
    execute(dm.ConexaoSeg, "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL WHERE FICHA = ?",
            {std::int64_t{account->ficha}});
    // A following-year category related to a heading.
    execute(dm.ConexaoSeg, "UPDATE TABCATEC SET CONTA_SIOPS_2016 = '33900000' WHERE CATEC = '3.3.90.47'");

    const Conference c = conferir(6);
    EXPECT_EQ(c.kinds.size(), 6u);
    expectDifferenceExplained(c);
    const KindConference& next = kind(c, ConferenceKind::Revenue, true);
    EXPECT_EQ(next.year, 2017);
    EXPECT_EQ(next.columns, std::vector<std::string>{"ORCADA_INICIAL_ATUAL"});
    const Finding* noCode = finding(next, FindingReason::NoCode);
    ASSERT_NE(noCode, nullptr);
    EXPECT_TRUE(keys(*noCode).count(std::to_string(account->ficha)));
    double budget = 0;
    for (const auto& a : model.following.revenue)
        if ((a.siopsCode.empty() || a.ficha == account->ficha) && a.extra == 'N' && a.budget != 0 &&
            a.codre.rfind("9510", 0) != 0)
            budget += demo::toReais(a.budget);
    EXPECT_NEAR(static_cast<double>(noCode->values[0]) / 100, budget, kCent);
    // A following-year account related to a code the sixth bimester's table does not hold.
    const Finding* outside = finding(next, FindingReason::CodeNotInTable, "1721999800");
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->values[0], 35000000);
    ASSERT_EQ(outside->accounts.size(), 1u);
    EXPECT_EQ(outside->accounts[0].accountCode, "172199980001");
    EXPECT_EQ(outside->accounts[0].description, "Transferências da União - Convênio Novo");
    // The following year's heading code carries its budget into the files, with a warning.
    const Finding* heading =
        finding(kind(c, ConferenceKind::Expense, true), FindingReason::HeadingCode, "33900000");
    ASSERT_NE(heading, nullptr);
    EXPECT_GT(heading->values[0], 0);
    ASSERT_EQ(c.crossFile.size(), 5u);
    EXPECT_EQ(c.crossFile.back().column, "DOTACAO");
}

// The conferência writes nothing: the collector and staging files are the same bytes with it and
// without it, and a run after it writes the same bytes as before.
TEST_F(ConferenceTest, FilesAreByteIdenticalWithAndWithoutTheConference) {
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const std::string& d : {out(), data()})
            for (const auto& e : fs::directory_iterator(d))
                if (e.path().extension() == ".XML" || e.path().extension() == ".IMPT")
                    files[e.path().filename().string()] = test::readFile(e.path());
        return files;
    };
    GenerationRun run(dm, ui, events);
    ASSERT_EQ(run.run(generation(6)), RunOutcome::Success);
    const auto before = snapshot();
    ASSERT_EQ(before.size(), 9u);  // six staging files, three collector files
    const auto same = [&](const std::map<std::string, std::string>& now) {
        if (now.size() != before.size()) return false;
        for (const auto& [name, bytes] : before)
            if (!now.count(name) || now.at(name) != bytes) return false;
        return true;
    };

    // The run's own record and a walk made without the run give the same conferência, to the
    // centavo, and neither writes anything.
    const Conference afterRun = conferenceOfRun(dm, run.record());
    const Conference alone = conferir(6);
    EXPECT_TRUE(same(snapshot()));
    EXPECT_EQ(afterRun.findingCount(), alone.findingCount());
    EXPECT_EQ(afterRun.amountLeftOut(), alone.amountLeftOut());
    expectDifferenceExplained(afterRun);
    ASSERT_EQ(afterRun.kinds.size(), alone.kinds.size());
    for (size_t k = 0; k < alone.kinds.size(); ++k) {
        EXPECT_EQ(afterRun.kinds[k].totalBase, alone.kinds[k].totalBase);
        EXPECT_EQ(afterRun.kinds[k].totalFiles, alone.kinds[k].totalFiles);
        EXPECT_EQ(afterRun.kinds[k].findings.size(), alone.kinds[k].findings.size());
    }

    ASSERT_EQ(run.run(generation(6)), RunOutcome::Success);
    EXPECT_TRUE(same(snapshot()));
}

TEST_F(ConferenceTest, BadInput) {
    // A missing code table gives the run's own message.
    fs::remove(inst.tables() + "SIOPS_DESPESA_2016_1.XML");
    try {
        conferir(1);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.text().rfind("Arquivo de Parametro Não Encontrado!", 0), 0u);
    }
    // An older database whose TABCATEC has no NOME: findings still, without descriptions, and a
    // note that says why.
    execute(dm.Conexao, "ALTER TABLE TABCATEC DROP NOME");
    ConferenceInput in;
    in.bimesterPosition = 2;
    in.revenue = false;
    const Conference c = CONFERIR(dm, in);
    const KindConference& exp = kind(c, ConferenceKind::Expense);
    const Finding* heading = finding(exp, FindingReason::HeadingCode, "33900000");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(keys(*heading), std::set<std::string>{"3.3.90.47"});
    EXPECT_EQ(heading->accounts[0].description, "");
    ASSERT_EQ(exp.notes.size(), 1u);
    EXPECT_NE(exp.notes[0].find("TABCATEC"), std::string::npos);
    EXPECT_THROW(conferir(2, "x"), AppError);
}

}  // namespace
}  // namespace siops
