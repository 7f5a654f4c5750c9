// The expense and sub-function staging datasets against the demo model.
//
// The expected records are worked out here from the model's postings alone: the figures summed as
// DESPESA_NIVEL and the run's pass queries sum them, then laid out as the run lays them out (which
// query column goes into which VALOR field, ARREDONDA to 2 decimals, the following year's field,
// the rule for a category repeated in the code table). They are compared field by field, in
// insertion order, with cdsGERAR_DES and cdsGERAR_DES_SUB and with their staging files.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "bimonthly/generation_run.h"
#include "collector/formatting.h"
#include "fixtures/demo_installation.h"
#include "relationship/code_table.h"
#include "shell/data_packet.h"
#include "shell/firebird.h"
#include "support/generation_support.h"
#include "support/recording_user_interface.h"
#include "support/test_support.h"

namespace siops {
namespace {
namespace fs = std::filesystem;
using demo::Amount;
using demo::CodeRow;

// --- The pass queries, summed from the model ------------------------------------------------------

// Per key (a SIOPS code, a sub-function), the sums of the query's value columns, in ten-thousandths
// as the ledger keeps them. A key is present when the query returns a row for it, also with zeros.
template <std::size_t N>
using Figures = std::map<std::string, std::array<Amount, N>>;

// From 1 January to the last day of month lastMonth of the model's year.
bool inPeriod(const demo::Date& d, int year, int lastMonth) { return d.year == year && d.month <= lastMonth; }

Amount inPeriod(const std::vector<demo::Posting>& postings, int year, int lastMonth) {
    Amount sum = 0;
    for (const auto& p : postings)
        if (inPeriod(p.date, year, lastMonth)) sum += p.value;
    return sum;
}

bool health(const demo::ExpenseLine& l, std::optional<int> entity) {
    return l.funcao.rfind("10", 0) == 0 && (!entity || l.entity == *entity);
}

// TABCATEC: category -> CONTA_SIOPS_2016, the related ones only (NULL groups find no code row).
std::map<std::string, std::string> related(const demo::YearData& y) {
    std::map<std::string, std::string> out;
    for (const auto& c : y.categories)
        if (!c.siopsCode.empty()) out.emplace(c.catec, c.siopsCode);
    return out;
}

// cdsDESPESA_BIM: PREV_INICIAL, PREV_ATUAL, EMPENHADO, LIQUIDADO, PAGO by the SIOPS code of the
// category; the budget under the line's category, the execution under the commitment's.
Figures<5> expenseBimester(const demo::YearData& y, int lastMonth, std::optional<int> entity) {
    const auto code = related(y);
    Figures<5> out;
    const auto add = [&](const std::string& catec, std::size_t column, Amount v) {
        if (const auto c = code.find(catec); c != code.end()) out[c->second][column] += v;
    };
    for (const auto& l : y.expense) {
        if (l.extra != 'N' || !health(l, entity)) continue;
        add(l.catec, 0, l.appropriation);
        add(l.catec, 1, l.appropriation + inPeriod(l.changes, y.year, lastMonth));
        for (const auto& c : l.commitments) {
            if (inPeriod(c.date, y.year, lastMonth)) add(c.catec, 2, c.value);
            for (const auto& s : c.settlements)
                if (inPeriod(s.date, y.year, lastMonth)) add(c.catec, 3, s.value);
            for (const auto& p : c.payments)
                if (inPeriod(p.date, y.year, lastMonth)) add(c.catec, 4, p.value);
        }
    }
    return out;
}

// cdsSUB_BIM: PREV_ATUAL, EMPENHADO, LIQUIDADO, PAGO by the line's sub-function.
Figures<4> subFunctionBimester(const demo::YearData& y, int lastMonth, std::optional<int> entity) {
    Figures<4> out;
    for (const auto& l : y.expense) {
        if (l.extra != 'N' || !health(l, entity)) continue;
        auto& f = out[l.subfuncao];
        f[0] += l.appropriation + inPeriod(l.changes, y.year, lastMonth);
        for (const auto& c : l.commitments) {
            if (inPeriod(c.date, y.year, lastMonth)) f[1] += c.value;
            f[2] += inPeriod(c.settlements, y.year, lastMonth);
            f[3] += inPeriod(c.payments, y.year, lastMonth);
        }
    }
    return out;
}

// cdsDESPESA_SEG and cdsSUB_SEG: the following year's appropriation (DOTACAO).
Figures<1> expenseFollowing(const demo::YearData& next, std::optional<int> entity) {
    const auto code = related(next);
    Figures<1> out;
    for (const auto& l : next.expense)
        if (l.extra != 'S' && health(l, entity))
            if (const auto c = code.find(l.catec); c != code.end()) out[c->second][0] += l.appropriation;
    return out;
}

Figures<1> subFunctionFollowing(const demo::YearData& next, std::optional<int> entity) {
    Figures<1> out;
    for (const auto& l : next.expense)
        if (l.extra != 'S' && health(l, entity)) out[l.subfuncao][0] += l.appropriation;
    return out;
}

// --- The staging records, laid out by the pass table ----------------------------------------------

// One staging record; a value field absent from `values` is empty (NULL).
struct Record {
    std::string tipo, codigo, catec, chave, tag;
    std::map<std::string, double> values;
};

// Where a kind's query columns go in its staging record.
struct Layout {
    bool expense;                             // CATEC, and the rule for a repeated category
    std::vector<std::string> bimesterFields;  // the field of each query column, in order
    std::string followingField;
};
const Layout kExpenseLayout{true, {"VALOR1", "VALOR2", "VALOR3", "VALOR4", "VALOR5"}, "VALOR7"};
const Layout kSubFunctionLayout{false, {"VALOR1", "VALOR2", "VALOR3", "VALOR4"}, "VALOR5"};

double rounded(Amount a) { return ARREDONDA(2, demo::toReais(a)); }

Record recordOf(const CodeRow& row, const Layout& layout) {
    return {row.tipo, row.codigo, layout.expense ? row.codigo.substr(0, 9) : "", row.chave, row.tag, {}};
}

// The bimester pass: one record per code-table row (stored order) that the query has figures for;
// an expense row is skipped when a record already holds its code as category (CATEC).
template <std::size_t N>
std::vector<Record> bimesterPass(const std::vector<CodeRow>& table, const Figures<N>& figures,
                                 const Layout& layout) {
    std::vector<Record> out;
    for (const auto& row : table) {
        const auto f = figures.find(row.codigo);
        if (f == figures.end()) continue;
        if (layout.expense &&
            std::any_of(out.begin(), out.end(), [&](const Record& r) { return r.catec == row.codigo; }))
            continue;
        Record r = recordOf(row, layout);
        for (std::size_t i = 0; i < N; ++i) r.values[layout.bimesterFields[i]] = rounded(f->second[i]);
        out.push_back(std::move(r));
    }
    return out;
}

// The following-year pass: the first record of the code gets the following year's field; a code
// without one gets a record of its own.
void followingPass(std::vector<Record>& records, const std::vector<CodeRow>& table, const Figures<1>& figures,
                   const Layout& layout) {
    for (const auto& row : table) {
        const auto f = figures.find(row.codigo);
        if (f == figures.end()) continue;
        auto r = std::find_if(records.begin(), records.end(),
                              [&](const Record& x) { return x.codigo == row.codigo; });
        if (r == records.end()) {
            records.push_back(recordOf(row, layout));
            r = records.end() - 1;
        }
        r->values[layout.followingField] = rounded(f->second[0]);
    }
}

void expectStaging(const MemTable& t, const std::vector<Record>& expected, const Layout& layout) {
    ASSERT_EQ(t.rowCount(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        const Record& e = expected[r];
        SCOPED_TRACE("record " + std::to_string(r) + ", CODIGO " + e.codigo);
        EXPECT_EQ(asText(t.value(r, "TIPO")), e.tipo);
        EXPECT_EQ(asText(t.value(r, "CODIGO")), e.codigo);
        if (layout.expense) {
            EXPECT_EQ(asText(t.value(r, "CATEC")), e.catec);
        }
        EXPECT_EQ(asText(t.value(r, "CHAVE")), e.chave);
        EXPECT_EQ(asText(t.value(r, "TAG")), e.tag);
        for (const FieldDef& f : t.fields()) {
            if (f.name.rfind("VALOR", 0) != 0) continue;
            const Value& v = t.value(r, f.name);
            if (const auto x = e.values.find(f.name); x != e.values.end()) {
                ASSERT_FALSE(isNull(v)) << f.name;
                EXPECT_EQ(asDouble(v), x->second) << f.name;
            } else {
                EXPECT_TRUE(isNull(v)) << f.name << " holds " << asText(v);
            }
        }
    }
}

// The fixture can tell the mapping apart: any two value fields differ in some record, and some
// figure is not whole cents (so that a value left unrounded shows).
template <std::size_t N>
void expectDiscriminating(const std::vector<Record>& records, const Figures<N>& figures,
                          const Layout& layout) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j) {
            const std::string &a = layout.bimesterFields[i], &b = layout.bimesterFields[j];
            EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                                    [&](const Record& r) { return r.values.at(a) != r.values.at(b); }))
                << a << " and " << b << " are equal in every record";
        }
    bool fractionOfCent = false;
    for (const auto& [key, f] : figures)
        for (Amount a : f) fractionOfCent |= a % 100 != 0;
    EXPECT_TRUE(fractionOfCent) << "every figure is whole cents: ARREDONDA would not show";
}

// --- Runs on a demo installation ------------------------------------------------------------------

// A demo installation, made once per suite; each test runs generations on it.
class Installation {
public:
    Installation() : tables(installation.model.codeTables) {}
    std::string root() const { return installation.inst(); }
    std::string out() const { return installation.out(); }
    std::string data() const { return installation.data(); }
    void writeTables() { demo::writeCodeTables(installation.tables(), tables); }

    // The code tables a bimester loads, as written in TABDEF.
    const std::vector<CodeRow>& expenseTable(int bimester) const {
        return bimester <= 2 ? tables.expense1 : bimester <= 5 ? tables.expense : tables.expense6;
    }
    const std::vector<CodeRow>& subFunctionTable(int bimester) const {
        return bimester <= 5 ? tables.sub : tables.sub6;
    }

    test::DemoInstallation installation;
    demo::Municipality& model = installation.model;
    demo::CodeTables tables;
};

// Expected staging records of one run: after the bimester pass, and at the end of the run.
struct Expected {
    std::vector<Record> bimester, final;
};

Expected expectedExpense(const Installation& inst, int bimester, std::optional<int> entity) {
    const auto& table = inst.expenseTable(bimester);
    Expected e;
    e.bimester =
        bimesterPass(table, expenseBimester(inst.model.current, 2 * bimester, entity), kExpenseLayout);
    e.final = e.bimester;
    if (bimester == 6)
        followingPass(e.final, table, expenseFollowing(inst.model.following, entity), kExpenseLayout);
    return e;
}

Expected expectedSubFunction(const Installation& inst, int bimester, std::optional<int> entity) {
    const auto& table = inst.subFunctionTable(bimester);
    Expected e;
    e.bimester = bimesterPass(table, subFunctionBimester(inst.model.current, 2 * bimester, entity),
                              kSubFunctionLayout);
    e.final = e.bimester;
    if (bimester == 6)
        followingPass(e.final, table, subFunctionFollowing(inst.model.following, entity), kSubFunctionLayout);
    return e;
}

class StagingTest : public ::testing::Test {
protected:
    void useInstallation(const Installation& inst) {
        setenv("NUVA_CONFIG_DIR", inst.root().c_str(), 1);
        dm.initialize();
    }
    void TearDown() override { unsetenv("NUVA_CONFIG_DIR"); }

    // One run of the expense kinds (the revenue pass is not needed here).
    void generate(const Installation& inst, int bimester, const std::string& entity) {
        GenerationInput in = test::demoInput(inst.installation, bimester);
        in.entity = entity;
        in.revenue = false;
        ASSERT_EQ(generation.run(in), RunOutcome::Success);
    }

    // The in-memory datasets and the staging files against what is expected.
    void expectRun(const Installation& inst, int bimester, const Expected& expense,
                   const Expected& subFunction) {
        {
            SCOPED_TRACE("cdsGERAR_DES");
            expectStaging(generation.cdsGERAR_DES, expense.final, kExpenseLayout);
        }
        {
            SCOPED_TRACE("cdsGERAR_DES_SUB");
            expectStaging(generation.cdsGERAR_DES_SUB, subFunction.final, kSubFunctionLayout);
        }
        const auto file = [&](const char* name, const std::vector<Record>& records, const Layout& layout) {
            SCOPED_TRACE(name);
            MemTable t;
            loadDataPacket(t, inst.data() + name);
            expectStaging(t, records, layout);
        };
        file("IMPORTAR_DESPESA_SIOPS_BIM.XML", expense.bimester, kExpenseLayout);
        file("IMPORTAR_DESPESA_SUB_SIOPS_BIM.XML", subFunction.bimester, kSubFunctionLayout);
        if (bimester == 6) {
            file("IMPORTAR_DESPESA_SIOPS.XML", expense.final, kExpenseLayout);
            file("IMPORTAR_DESPESA_SUB_SIOPS.XML", subFunction.final, kSubFunctionLayout);
        }
    }

    RecordingUserInterface ui;
    test::NoEvents events;
    Tdm dm{ui};
    GenerationRun generation{dm, ui, events};
};

// --- The demo model, every code-table period, consolidated and per entity --------------------------

class ExpenseStaging : public StagingTest {
protected:
    static void SetUpTestSuite() {
        inst = std::make_unique<Installation>();
        // The demo's first-period expense table equals the middle one; without one of its codes a run
        // that loads the wrong table for its bimester shows.
        std::erase_if(inst->tables.expense1, [](const CodeRow& r) { return r.codigo == kDropped; });
        inst->writeTables();
    }
    static void TearDownTestSuite() { inst.reset(); }
    void SetUp() override { useInstallation(*inst); }

    static constexpr const char* kDropped = "31900400";
    static std::unique_ptr<Installation> inst;
};
std::unique_ptr<Installation> ExpenseStaging::inst;

TEST_F(ExpenseStaging, EveryPeriodConsolidatedAndPerEntityMatchesTheModel) {
    struct Case {
        int bimester;
        std::string entity;  // as typed; empty: consolidated
    };
    // Periods of the code tables: 1st-2nd, 3rd-5th, 6th (with the following year's appropriation).
    const Case cases[] = {{1, ""}, {2, "2"}, {3, ""}, {5, "2"}, {4, "1"}, {6, ""}, {6, "2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("bimester " + std::to_string(c.bimester) + ", entity '" + c.entity + "'");
        std::optional<int> entity;
        if (!c.entity.empty()) entity = std::stoi(c.entity);
        const Expected expense = expectedExpense(*inst, c.bimester, entity);
        const Expected subFunction = expectedSubFunction(*inst, c.bimester, entity);
        ASSERT_GT(expense.final.size(), 20u);
        ASSERT_GT(subFunction.final.size(), 3u);
        expectDiscriminating(expense.bimester, expenseBimester(inst->model.current, 2 * c.bimester, entity),
                             kExpenseLayout);
        expectDiscriminating(subFunction.bimester,
                             subFunctionBimester(inst->model.current, 2 * c.bimester, entity),
                             kSubFunctionLayout);
        if (!entity) {
            const bool dropped = std::any_of(expense.final.begin(), expense.final.end(),
                                             [](const Record& r) { return r.codigo == kDropped; });
            EXPECT_EQ(dropped, c.bimester > 2) << "the fixture's first-period table lacks " << kDropped;
        }
        generate(*inst, c.bimester, c.entity);
        expectRun(*inst, c.bimester, expense, subFunction);
    }
}

// --- A category repeated in the code table -------------------------------------------------------

// The expense pass adds no record for a code-table row whose code a record already holds as its
// category (CATEC: the first nine characters of CODIGO): a code repeated in the table, or a
// nine-character code after a ten-character one that begins with it. The sub-function pass has no
// such rule: a repeated row gives a second record.
class RepeatedCategory : public StagingTest {
protected:
    void SetUp() override {
        inst = std::make_unique<Installation>();
        useInstallation(*inst);
        demo::YearData& cur = inst->model.current;
        const Figures<5> figures = expenseBimester(cur, 6, std::nullopt);
        const auto with = [&](std::size_t length, const std::string& other) {
            const auto found =
                std::find_if(cur.categories.begin(), cur.categories.end(), [&](const demo::Category& c) {
                    return c.siopsCode.size() == length && figures.count(c.siopsCode) &&
                           c.siopsCode.substr(0, 8) != other.substr(0, 8);
                });
            if (found == cur.categories.end()) throw std::runtime_error("no such category in the model");
            return found;
        };
        // A ten-character code with figures, and another category related anew to its first nine
        // characters, in the model and in the database alike.
        const auto ten = with(10, "");
        nine = ten->siopsCode.substr(0, 9);
        const auto moved = with(8, ten->siopsCode);
        repeated = with(8, moved->siopsCode)->siopsCode;
        {
            fb::Transaction tr(dm.Conexao.connection());
            fb::execute(tr, "UPDATE TABCATEC SET CONTA_SIOPS_2016 = ? WHERE CATEC = ?",
                        {{"", nine}, {"", moved->catec}});
            tr.commit();
        }
        moved->siopsCode = nine;
        // At the end of the expense tables: the nine-character code and a code already in them; at
        // the end of the sub-function tables, a repeated sub-function.
        for (auto* t : {&inst->tables.expense, &inst->tables.expense6}) {
            t->push_back({"18", nine, "Categoria de nove caracteres", "#L901", "#C8"});
            t->push_back({"18", repeated, "Categoria repetida", "#L902", "#C9"});
        }
        for (auto* t : {&inst->tables.sub, &inst->tables.sub6})
            t->push_back({"19", "301", "Atenção Básica (repetida)", "#L903", "#C4"});
        inst->writeTables();
    }
    void TearDown() override {
        StagingTest::TearDown();
        inst.reset();
    }

    static int count(const MemTable& t, const std::string& code) {
        int n = 0;
        for (std::size_t r = 0; r < t.rowCount(); ++r) n += asText(t.value(r, "CODIGO")) == code;
        return n;
    }

    std::unique_ptr<Installation> inst;
    std::string nine, repeated;
};

TEST_F(RepeatedCategory, TheExpensePassSkipsACategoryAlreadyStaged) {
    for (int bimester : {3, 6}) {
        SCOPED_TRACE("bimester " + std::to_string(bimester));
        const Expected expense = expectedExpense(*inst, bimester, std::nullopt);
        const Expected subFunction = expectedSubFunction(*inst, bimester, std::nullopt);
        ASSERT_TRUE(expenseBimester(inst->model.current, 2 * bimester, std::nullopt).count(nine));
        generate(*inst, bimester, "");
        expectRun(*inst, bimester, expense, subFunction);
        // Spelled out: the nine-character code has figures but no record; the repeated code and
        // sub-function as the rule says.
        EXPECT_EQ(count(generation.cdsGERAR_DES, nine), 0);
        EXPECT_EQ(count(generation.cdsGERAR_DES, repeated), 1);
        EXPECT_EQ(count(generation.cdsGERAR_DES_SUB, "301"), 2);
    }
}

}  // namespace
}  // namespace siops
