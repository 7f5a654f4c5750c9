// The history of generations on files made here: entries kept whole, read back, damaged entries
// told apart, and the differences between two runs' collector files line by line.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "bimonthly/history/history_diff.h"
#include "bimonthly/history/history_format.h"
#include "bimonthly/history/run_history.h"
#include "collector/collector_file.h"
#include "collector/staging.h"
#include "support/test_support.h"

namespace siops {
namespace {
namespace fs = std::filesystem;
using namespace history;

// Builds one collector line: "01;", the code, then each value as "Vi:[>value<];" with i counting
// from 0, then the key, "#C1;" and CR LF. For example, line("1.1", {"1,00"}) gives
// "01;1.1;V0:[>1,00<];#L1;#C1;\r\n". The V0, V1 names are the column names the comparisons report
// back.
std::string line(const std::string& code, const std::vector<std::string>& values,
                 const std::string& chave = "#L1") {
    std::string out = "01;" + code + ";";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += "V" + std::to_string(i) + ":[>" + values[i] + "<];";
    return out + chave + ";#C1;\r\n";
}

// A file set that asks only for the revenue kind and holds the given bytes as its file.
FileSet revenueOnly(const std::string& bytes) {
    FileSet s;
    s.kindsAsked = {"receita"};
    s.bytes["receita"] = bytes;
    return s;
}

TEST(HistoryDifferences, AddedRemovedAndChangedLinesWithTheirTotals) {
    const std::string before = line("1.1.1.0.00.00", {"100,00", "0,00"}) +
                               line("1.2.0.0.00.00", {"200,00", "5,00"}) +
                               line("1.3.0.0.00.00", {"50,00", "0,00"});
    const std::string after = line("1.1.1.0.00.00", {"150,00", "0,00"}) +
                              line("1.2.0.0.00.00", {"200,00", "5,00"}) +
                              line("1.4.0.0.00.00", {"-10,00", "1.000,01"});
    const Differences d = compareFileSets(revenueOnly(before), revenueOnly(after), 2016, 1);
    EXPECT_FALSE(d.identical);
    ASSERT_EQ(d.kinds.size(), 1u);
    const KindDifference& k = d.kinds[0];
    EXPECT_EQ(k.kind, "receita");
    EXPECT_EQ(k.year, 2016);
    EXPECT_EQ(k.columns, (std::vector<std::string>{"V0", "V1"}));
    ASSERT_EQ(k.lines.size(), 3u);
    EXPECT_EQ(k.lines[0].code, "1.1.1.0.00.00");
    EXPECT_EQ(k.lines[0].situation, Situation::Changed);
    EXPECT_EQ(k.lines[0].difference, (std::vector<Cents>{5000, 0}));
    EXPECT_EQ(k.lines[1].code, "1.3.0.0.00.00");
    EXPECT_EQ(k.lines[1].situation, Situation::Removed);
    EXPECT_EQ(k.lines[1].before, (std::vector<Cents>{5000, 0}));
    EXPECT_EQ(k.lines[2].code, "1.4.0.0.00.00");
    EXPECT_EQ(k.lines[2].situation, Situation::Added);
    EXPECT_EQ(k.lines[2].after, (std::vector<Cents>{-1000, 100001}));
    // Before: 100,00 + 200,00 + 50,00 = 35000 cents in V0, and 5,00 in V1. After: 150,00 + 200,00
    // - 10,00 = 34000 cents, and 5,00 + 1.000,01 = 100501 cents.
    EXPECT_EQ(k.totalBefore, (std::vector<Cents>{35000, 500}));
    EXPECT_EQ(k.totalAfter, (std::vector<Cents>{34000, 100501}));
    EXPECT_EQ(d.changedLines, 3);
    // The lines' moves in V0 add up to only 110,00 in absolute terms (50 + 50 + 10), so V1's
    // 1.000,01 is the larger figure.
    EXPECT_EQ(d.amount, 100001);  // V1 moved most: 1.000,01

    // The same files: nothing at all.
    const Differences same = compareFileSets(revenueOnly(before), revenueOnly(before), 2016, 1);
    // Even with no differing line, the kind's part is still returned, with an empty list of lines.
    EXPECT_TRUE(same.identical);
    EXPECT_EQ(same.changedLines, 0);
    EXPECT_TRUE(same.kinds[0].lines.empty());
    EXPECT_NE(differencesText(Manifest{}, Manifest{}, same).find("nenhuma diferença"), std::string::npos);
}

// Each case differs by one line or by bytes alone. The expected counts give, for each
// kind-and-year part, how many lines it lists.
TEST(HistoryDifferences, CasesOfOneLine) {
    struct Case {
        const char* name;
        std::string before, after;
        int bimester;
        // per kind-and-year part: the number of lines listed
        std::vector<std::size_t> lines;
        long long changed;
    };
    const std::vector<Case> cases = {
        {"only the key at the end of a line changed",
         line("1.1", {"1,00"}, "#L1"),
         line("1.1", {"1,00"}, "#L2"),
         1,
         {1},
         1},
        {"a code repeated in the file: the second line changed",
         line("1.1", {"1,00"}) + line("1.1", {"2,00"}),
         line("1.1", {"1,00"}) + line("1.1", {"3,00"}),
         1,
         {1},
         1},
        {"6th bimester: only the following year's figure changed",
         line("1.1", {"1,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00"}),
         line("1.1", {"1,00", "0,00", "0,00", "0,00", "0,00", "0,00", "9,00"}),
         6,
         {0, 1},
         1},
        {"6th bimester: a line added with this year's figures only",
         line("1.1", {"1,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00"}),
         line("1.1", {"1,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00"}) +
             line("1.2", {"4,00", "0,00", "0,00", "0,00", "0,00", "0,00", "0,00"}),
         6,
         {1, 0},
         1},
        {"LF line ends in place of CR LF: no line differs, the files do",
         line("1.1", {"1,00"}),
         "01;1.1;V0:[>1,00<];#L1;#C1;\n",
         1,
         {0},
         0},
    };
    // Every case's two files differ in their bytes, so none may come out identical. With the 6th
    // bimester the file splits into a part for this year and one for the following year. In these
    // cases the seventh value belongs to the following year. A key change alone still counts as a
    // changed line. Of two lines with the same code, only the one that differs is listed. An
    // LF-only file differs in its bytes but in no line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileSet before, after;
        before.kindsAsked = after.kindsAsked = {"despesa"};
        before.bytes["despesa"] = c.before;
        after.bytes["despesa"] = c.after;
        const Differences d = compareFileSets(before, after, 2016, c.bimester);
        EXPECT_FALSE(d.identical);
        ASSERT_EQ(d.kinds.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(d.kinds[i].lines.size(), c.lines[i]) << i;
        EXPECT_EQ(d.changedLines, c.changed);
    }
}

// A run's files in an output folder, kept in a history folder.
struct KeptRuns {
    // The temporary folder holds the output folder and the history root. The constructor creates
    // only the output folder.
    test::TempDir dir;
    std::string out = dir.str() + "out/", root = dir.str() + "HISTORICO_SIOPS/";
    KeptRuns() { fs::create_directories(out); }

    // Writes the revenue bytes to the same output file name on every call, then keeps a run of the
    // 2016 first bimester for municipality 221100 that names that file. Repeated calls therefore
    // stand for reruns of one set. The start and finish times are both the given timestamp.
    KeepResult keep(const std::string& revenue, const std::string& finished,
                    const std::string& user = "maria") {
        const std::string path = out + "EXP_17_M221100_1612312_Receita.IMPT";
        test::writeFile(path, revenue);
        RunToKeep r;
        r.year = 2016;
        r.bimester = 1;
        r.municipalityCode = "221100";
        r.version = "3.1.2";
        r.user = user;
        r.started = r.finished = finished;
        r.kindsAsked = {"receita"};
        r.files = {path};
        r.conferenceJson = "{}";
        return keepRun(root, r);
    }
};

// One run kept, its files and manifest read back, and the summaries of the runs that follow it.
TEST(History, ARunIsKeptWholeAndReadBack) {
    KeptRuns h;
    const std::string bytes = line("1.1", {"1.234,56", "0,00"}) + line("1.2", {"0,01", "2,00"});
    const KeepResult k = h.keep(bytes, "2026-12-13T14:25:01.123Z");
    ASSERT_TRUE(k.kept) << k.notKeptReason;
    // The id starts with the year, the bimester, CONS for a run with no entity, and the finish
    // time without separators or milliseconds (14:25:01.123 becomes T142501Z).
    EXPECT_EQ(k.kept->id.rfind("2016-B1-CONS-20261213T142501Z-", 0), 0u) << k.kept->id;
    // Only the entry: no temporary folder left beside it.
    std::vector<std::string> names;
    // Lists the history root directly, so any leftover working folder would show up as a second
    // name.
    for (const auto& e : fs::directory_iterator(h.root)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{k.kept->id});

    const std::vector<Entry> entries = listEntries(h.root);
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(entries[0].usable()) << entries[0].damage;
    const Manifest& m = *entries[0].manifest;
    EXPECT_EQ(m.user, "maria");
    EXPECT_EQ(m.municipalityCode, "221100");
    EXPECT_FALSE(m.entity);
    ASSERT_EQ(m.files.size(), 1u);
    EXPECT_EQ(m.files[0].size, static_cast<long long>(bytes.size()));
    EXPECT_EQ(m.files[0].sha256.size(), 64u);
    ASSERT_EQ(m.totals.size(), 1u);
    // V0: 1.234,56 + 0,01 = 123457 cents; V1: 0,00 + 2,00 = 200 cents.
    EXPECT_EQ(m.totals[0].totals, (std::vector<Cents>{123457, 200}));
    std::string damage;
    const auto files = readEntryFiles(h.root, m, damage);
    ASSERT_TRUE(files) << damage;
    EXPECT_EQ(files->bytes.at("receita"), bytes);
    // The run's conference JSON is kept in the entry under conferencia.json.
    EXPECT_TRUE(fs::exists(h.root + m.id + "/conferencia.json"));

    // The summary line of the next run of the same set.
    const KeepResult next = h.keep(line("1.1", {"1.234,56", "0,00"}), "2026-12-13T14:30:00.000Z", "joao");
    ASSERT_TRUE(next.kept);
    const std::vector<Entry> two = listEntries(h.root);
    EXPECT_EQ(two[0].id, next.kept->id);  // newest first
    const std::string summary = changesSummary(h.root, two, *next.kept, next.files);
    EXPECT_NE(summary.find("Mudanças desde a geração anterior ("), std::string::npos) << summary;
    EXPECT_NE(summary.find(", maria): 1 linha, R$ 2,00"), std::string::npos) << summary;
    // A third run with the same bytes as the one before it has nothing to report.
    const KeepResult again = h.keep(line("1.1", {"1.234,56", "0,00"}), "2026-12-13T14:31:00.000Z");
    EXPECT_EQ(
        changesSummary(h.root, listEntries(h.root), *again.kept, again.files).rfind("Nenhuma mudança", 0),
        0u);
    // Another municipality's runs are kept apart.
    Manifest other = *again.kept;
    other.municipalityCode = "221101";
    other.id = "x";
    EXPECT_EQ(changesSummary(h.root, listEntries(h.root), other, again.files),
              "Primeira geração deste bimestre");
}

// An entry that cannot be used is listed with the reason and skipped by the comparisons.
TEST(History, DamagedEntriesAreListedWithTheirReason) {
    // Each case damages the second of two kept runs in its own way and gives the reason text the
    // listing must contain.
    struct Case {
        const char* name;
        std::function<void(const std::string& entry)> damage;
        const char* reason;
    };
    const std::string file = "EXP_17_M221100_1612312_Receita.IMPT";
    const std::vector<Case> cases = {
        {"a foreign file in it", [](const std::string& e) { test::writeFile(e + "/leia-me.txt", "x"); },
         "arquivo estranho: leia-me.txt"},
        {"a manifest that is no JSON",
         [](const std::string& e) { test::writeFile(e + "/manifesto.json", "{x"); }, "manifesto ilegível"},
        {"no manifest", [](const std::string& e) { fs::remove(e + "/manifesto.json"); }, "sem manifesto"},
        {"a collector file missing", [&file](const std::string& e) { fs::remove(e + "/" + file); },
         "falta o arquivo EXP_17_M221100_1612312_Receita.IMPT"},
        {"a collector file cut short",
         [&file](const std::string& e) { test::writeFile(e + "/" + file, "01;"); },
         "tamanho diferente do manifesto"},
        {"a manifest naming a file outside the entry",
         [](const std::string& e) {
             // Puts "../../" in place of the first "EXP_17" in the manifest, so the file name it
             // records points above the entry folder.
             std::string m = test::readFile(e + "/manifesto.json");
             m.replace(m.find("EXP_17"), 6, "../../");
             test::writeFile(e + "/manifesto.json", m);
         },
         "nome de arquivo inválido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeptRuns h;
        // Two runs: the first with 1,00, the second with 2,00. Only the second is damaged.
        const KeepResult first = h.keep(line("1.1", {"1,00"}), "2026-12-13T14:00:00.000Z");
        const KeepResult second = h.keep(line("1.1", {"2,00"}), "2026-12-13T14:10:00.000Z");
        ASSERT_TRUE(first.kept && second.kept);
        c.damage(h.root + second.kept->id);
        // A loose file in the history root is expected in the listing too. That makes three: two
        // kept runs and notas.txt.
        test::writeFile(h.root + "notas.txt", "a file of someone else's");
        const std::vector<Entry> entries = listEntries(h.root);
        ASSERT_EQ(entries.size(), 3u);
        const auto damaged = std::find_if(entries.begin(), entries.end(),
                                          [&](const Entry& e) { return e.id == second.kept->id; });
        ASSERT_NE(damaged, entries.end());
        EXPECT_FALSE(damaged->usable());
        EXPECT_NE(damaged->damage.find(c.reason), std::string::npos) << damaged->damage;
        // Both the text and the JSON listings must mark the damaged entry.
        EXPECT_NE(entriesText(entries).find("danificada: "), std::string::npos);
        EXPECT_NE(entriesJson(entries).find("\"danificada\""), std::string::npos);
        // The next run compares with the first, the damaged one skipped.
        const KeepResult third = h.keep(line("1.1", {"1,00"}), "2026-12-13T14:20:00.000Z");
        EXPECT_EQ(
            changesSummary(h.root, listEntries(h.root), *third.kept, third.files).rfind("Nenhuma mudança", 0),
            0u);
    }
    // The content of a file changed, its size kept: found when the files are read.
    KeptRuns h;
    // "1,00" and "2,00" have the same length, so the size check still passes. Only the content
    // check done when the files are read finds the change.
    const KeepResult k = h.keep(line("1.1", {"1,00"}), "2026-12-13T14:00:00.000Z");
    test::writeFile(h.root + k.kept->id + "/" + file, line("1.1", {"2,00"}));
    std::string damage;
    EXPECT_FALSE(readEntryFiles(h.root, *k.kept, damage));
    EXPECT_NE(damage.find("conteúdo diferente do manifesto"), std::string::npos) << damage;
}

// Each column named in the report's words carries the figure the name says, in the collector file
// the program writes (its layout of the bimester); every other column carries none of the run's.
TEST(HistoryDifferences, ColumnNamesSayWhatTheFileCarries) {
    // One record of each kind. Each amount shows up in its column multiplied by 100: orcadaInicial
    // 1000 becomes 100000 cents.
    RevenueRecord revenue;
    revenue.tipo = "1";
    revenue.codigo = "1112020000";
    revenue.orcadaInicial = 1000;
    revenue.orcadaAtual = 2000;
    revenue.realizado = 3000;
    revenue.deducoes = 400;
    revenue.fundeb = 500;
    ExpenseRecord expense;
    expense.tipo = "18";
    expense.codigo = "3190110000";
    expense.previsaoInicial = 100;
    expense.previsaoAtual = 200;
    expense.empenhado = 300;
    expense.liquidado = 40;
    expense.pago = 5;
    expense.dotacaoSeguinte = 6;
    SubFunctionRecord sub;
    sub.tipo = "19";
    sub.codigo = "301";
    sub.previsaoAtual = 10;
    sub.empenhado = 20;
    sub.liquidado = 30;
    sub.pago = 4;
    sub.dotacaoSeguinte = 7;
    using Figures = std::map<std::string, Cents>;
    struct Case {
        CollectorKind kind;
        const char* name;
        int bimester;
        std::vector<Figures> years;  // this year's columns, then the following year's
    };
    // In the bimester 3 and 6 layout, the 400 of deductions is repeated under each phase as 40000
    // cents. The 20% columns are a fifth of each phase: 200, 400 and 600, so 20000, 40000 and
    // 60000 cents. FUNDEB has no column there.
    const Figures lateRevenue = {
        {"ORC. INICIAL", 100000}, {"DEDUÇÕES (ORC. INICIAL)", 40000}, {"20% ORC. INICIAL", 20000},
        {"ORC. ATUAL", 200000},   {"DEDUÇÕES (ORC. ATUAL)", 40000},   {"20% ORC. ATUAL", 40000},
        {"REALIZADO", 300000},    {"DEDUÇÕES (REALIZADO)", 40000},    {"20% REALIZADO", 60000}};
    // In the 6th bimester the following year's part holds one figure. Revenue's is
    // orcadaInicialSeguinte 7000 as 700000 cents. Expense's and sub-function's are dotacaoSeguinte
    // 6 and 7 as 600 and 700 cents under DOT. INICIAL.
    const std::vector<Case> cases = {
        {CollectorKind::Revenue,
         "receita",
         1,
         {{{"ORC. INICIAL", 100000},
           {"ORC. ATUAL", 200000},
           {"REALIZADO", 300000},
           {"DEDUÇÕES", 40000},
           {"FUNDEB", 50000}}}},
        {CollectorKind::Revenue, "receita", 3, {lateRevenue}},
        {CollectorKind::Revenue, "receita", 6, {lateRevenue, {{"ORC. INICIAL", 700000}}}},
        {CollectorKind::Expense,
         "despesa",
         6,
         {{{"DOT. INICIAL", 10000},
           {"DOT. ATUAL", 20000},
           {"EMPENHADO", 30000},
           {"LIQUIDADO", 4000},
           {"PAGO", 500}},
          {{"DOT. INICIAL", 600}}}},
        {CollectorKind::SubFunction,
         "subfuncao",
         6,
         {{{"DOT. ATUAL", 1000}, {"EMPENHADO", 2000}, {"LIQUIDADO", 3000}, {"PAGO", 400}},
          {{"DOT. INICIAL", 700}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bimester));
        StagingRecords records;
        records.revenue = {revenue};
        // The following year's initial budget is set only for the 6th bimester.
        if (c.bimester == 6) records.revenue[0].orcadaInicialSeguinte = 7000;
        records.expense = {expense};
        records.subFunction = {sub};
        FileSet none, written;
        none.kindsAsked = written.kindsAsked = {c.name};
        // Compared against an empty set, every line counts as added, so totalAfter holds the
        // written file's column totals. With one record, these are that record's figures.
        written.bytes[c.name] = collectorFileBytes(c.kind, records, c.bimester);
        const Differences d = compareFileSets(none, written, 2016, c.bimester);
        ASSERT_EQ(d.kinds.size(), c.years.size());
        for (std::size_t y = 0; y < c.years.size(); ++y) {
            const KindDifference& k = d.kinds[y];
            ASSERT_EQ(k.titles.size(), k.columns.size());
            Figures named;
            for (std::size_t i = 0; i < k.columns.size(); ++i) {
                // A column whose title is just its raw name has no name in the report's words. It
                // must total zero.
                if (k.titles[i] == k.columns[i]) {
                    EXPECT_EQ(k.totalAfter[i], 0) << k.columns[i] << " carries a figure of the run";
                    continue;
                }
                // A report name may label only one column in a part.
                EXPECT_EQ(named.count(k.titles[i]), 0u) << k.titles[i] << " names two columns";
                named[k.titles[i]] = k.totalAfter[i];
            }
            EXPECT_EQ(named, c.years[y]) << "year " << k.year;
        }
    }
}

// The window's and the command line's restore: byte for byte, never over a file unless asked, and
// nothing written when it refuses.
TEST(History, RestoreEntry) {
    using Outcome = RestoreResult::Outcome;
    // Every case keeps a run holding this one revenue file, prepares the entry or the target
    // folder, and restores into "back/".
    const std::string file = "EXP_17_M221100_1612312_Receita.IMPT";
    const std::string kept = line("1.1", {"1,00"});
    struct Case {
        const char* name;
        std::function<void(const std::string& entry, const std::string& folder)> prepare;
        bool replace;
        Outcome outcome;
        // An empty string means the folder must have no file of that name afterwards.
        std::string afterwards;  // what the folder's file holds after it ("" none)
    };
    const std::vector<Case> cases = {
        {"into an empty folder", [](const std::string&, const std::string&) {}, false, Outcome::Restored,
         kept},
        {"a file of that name there",
         [&](const std::string&, const std::string& f) { test::writeFile(f + file, "mine"); }, false,
         Outcome::WouldReplace, "mine"},
        {"a file of that name there, replacing asked",
         [&](const std::string&, const std::string& f) { test::writeFile(f + file, "mine"); }, true,
         Outcome::Restored, kept},
        {"the kept file changed since",
         [&](const std::string& e, const std::string&) {
             // Same length as the kept content, so only the content check can tell the file
             // changed, and the restore must write nothing.
             test::writeFile(e + "/" + file, line("1.1", {"2,00"}));
         },
         false, Outcome::Damaged, ""},
        {"the folder gone", [](const std::string&, const std::string& f) { fs::remove_all(f); }, false,
         Outcome::FolderRefused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeptRuns h;
        const KeepResult k = h.keep(kept, "2026-12-13T14:00:00.000Z");
        ASSERT_TRUE(k.kept);
        // The restore target sits beside the output folder, not in it.
        const std::string folder = h.dir.str() + "back/";
        fs::create_directories(folder);
        c.prepare(h.root + k.kept->id, folder);
        const RestoreResult r = restoreEntry(h.root, *k.kept, folder, c.replace);
        EXPECT_EQ(r.outcome, c.outcome) << r.reason;
        if (c.afterwards.empty()) {
            EXPECT_FALSE(fs::exists(folder + file));
        } else {
            EXPECT_EQ(test::readFile(folder + file), c.afterwards);
        }
        if (c.outcome == Outcome::Restored) {
            // A restore reports the full path of each file it wrote.
            EXPECT_EQ(r.restored, std::vector<std::string>{folder + file});
        }
        // When it refuses to overwrite, the reason is the path of the file in the way.
        if (c.outcome == Outcome::WouldReplace) {
            EXPECT_EQ(r.reason, folder + file);
        }
        // The folder removed by the last case is skipped. In every other case, a count other than
        // the expected 0 or 1 regular files would mean a stray working file.
        if (fs::exists(folder)) {
            // Nothing else left in the folder (no temporary file).
            std::size_t files = 0;
            for (const auto& e : fs::directory_iterator(folder)) files += e.is_regular_file() ? 1 : 0;
            EXPECT_EQ(files, c.afterwards.empty() ? 0u : 1u);
        }
    }
}

// What the window lists and compares: the entries of one set, a damaged one placed by its name, and
// two runs always compared from the older to the newer.
TEST(History, RunsOfOneSetComparedOlderToNewer) {
    KeptRuns h;
    const KeepResult first = h.keep(line("1.1", {"1,00"}), "2026-12-13T14:00:00.000Z");
    const KeepResult second = h.keep(line("1.1", {"3,00"}), "2026-12-13T14:10:00.000Z");
    ASSERT_TRUE(first.kept && second.kept);
    // Three folders with no manifest. Only the B1 CONS one matches the set; the other two differ
    // in bimester and in entity.
    fs::create_directories(h.root + "2016-B1-CONS-20261213T150000Z-00000000");  // no manifest
    fs::create_directories(h.root + "2016-B2-CONS-20261213T150000Z-00000000");
    fs::create_directories(h.root + "2016-B1-E2-20261213T150000Z-00000000");
    // Bimester 1, no entity, municipality 221100. The checks below show that an empty municipality
    // matches any, and that an entity of 2 does not match a CONS run.
    const RunSet set{1, std::nullopt, "221100"};
    std::vector<std::string> listed;
    for (const Entry& e : listEntries(h.root))
        if (entryOfSet(e, set)) listed.push_back(e.id);
    // The two usable runs come newest first. The folder with no manifest comes after them, though
    // the time in its name is later.
    EXPECT_EQ(listed, (std::vector<std::string>{second.kept->id, first.kept->id,
                                                "2016-B1-CONS-20261213T150000Z-00000000"}));
    EXPECT_TRUE(entryOfSet(Entry{"x", second.kept, ""}, RunSet{1, std::nullopt, ""}));
    EXPECT_FALSE(entryOfSet(Entry{"x", second.kept, ""}, RunSet{1, std::nullopt, "221101"}));
    EXPECT_FALSE(entryOfSet(Entry{"x", second.kept, ""}, RunSet{1, 2, "221100"}));

    // Whichever run is passed first, the comparison runs from the older to the newer: 3,00 - 1,00
    // = 200 cents.
    for (const bool newestFirst : {true, false}) {
        std::string refusal;
        const std::optional<Comparison> c = newestFirst
                                                ? compareRuns(h.root, *second.kept, first.kept, refusal)
                                                : compareRuns(h.root, *first.kept, second.kept, refusal);
        ASSERT_TRUE(c) << refusal;
        EXPECT_EQ(c->from.id, first.kept->id);
        EXPECT_EQ(c->to.id, second.kept->id);
        ASSERT_EQ(c->differences.kinds.at(0).lines.size(), 1u);
        EXPECT_EQ(c->differences.kinds[0].lines[0].difference, std::vector<Cents>{200});
    }
    // One run: against the files its output folder holds now (the second run's).
    std::string refusal;
    // With no second run, the output folder's current file is used. keep left the second run's
    // bytes there, so one line differs, and the "to" side has no id.
    const std::optional<Comparison> now = compareRuns(h.root, *first.kept, std::nullopt, refusal);
    ASSERT_TRUE(now);
    EXPECT_TRUE(now->to.id.empty());
    EXPECT_EQ(now->differences.changedLines, 1);
    // A run of another bimester is not of the same set, and the comparison is refused with a
    // reason.
    Manifest other = *second.kept;
    other.bimester = 2;
    EXPECT_FALSE(compareRuns(h.root, *first.kept, other, refusal));
    EXPECT_NE(refusal.find("não são do mesmo"), std::string::npos) << refusal;
}

// The section that may end a run's report: the run's files (not kept yet) against the last kept run.
TEST(History, TheReportsSectionOfChanges) {
    KeptRuns h;
    // Writes the output file and describes a run without keeping it, as a report does before the
    // run is kept.
    const auto run = [&h](const std::string& revenue) {
        const std::string path = h.out + "EXP_17_M221100_1612312_Receita.IMPT";
        test::writeFile(path, revenue);
        RunToKeep r;
        r.year = 2016;
        r.bimester = 1;
        r.municipalityCode = "221100";
        r.version = "3.1.2";
        r.finished = "2026-12-13T15:00:00.000Z";
        r.kindsAsked = {"receita"};
        r.files = {path};
        return r;
    };
    // Turns each row into its first cell joined to every later non-empty cell with "|". Empty
    // cells are dropped, so positions in the text do not match cell indexes.
    const auto labels = [](const ReportSection& s) {
        std::vector<std::string> out;
        for (const auto& row : s.rows) {
            std::string text = row.at(0).text;
            for (std::size_t c = 1; c < row.size(); ++c)
                if (!row[c].text.empty()) text += "|" + row[c].text;
            out.push_back(text);
        }
        return out;
    };
    // With nothing kept yet, the section holds only the first-generation row.
    ReportSection first = changesSinceLastRunSection(h.root, run(line("1.1", {"1,00"})));
    EXPECT_EQ(first.title, "MUDANÇAS DESDE A GERAÇÃO ANTERIOR");
    EXPECT_EQ(labels(first), std::vector<std::string>{"Primeira geração deste bimestre"});
    // The kept run has 1.1 at 1,00 and 1.2 at 5,00, and the user "maria" by default.
    ASSERT_TRUE(h.keep(line("1.1", {"1,00"}) + line("1.2", {"5,00"}), "2026-12-13T14:00:00.000Z").kept);
    // 1.1 goes from 1,00 to 1.001,00 (+1.000,00), 1.2 is removed (-5,00) and 1.3 is added (+2,00).
    // Totals: 6,00 to 1.003,00, a net 997,00. The amount sums the moves without sign: 1.000 + 5 +
    // 2 = 1.007,00.
    const ReportSection changed =
        changesSinceLastRunSection(h.root, run(line("1.1", {"1.001,00"}) + line("1.3", {"2,00"})));
    const std::vector<std::string> rows = labels(changed);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].rfind("Comparada com a geração anterior de ", 0), 0u) << rows[0];
    EXPECT_NE(rows[0].find("(maria, versão 3.1.2)"), std::string::npos) << rows[0];
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.end()),
              (std::vector<std::string>{
                  "Receita - exercício 2016", "   alterada: 1.1", "      ORC. INICIAL|1,00|1.001,00|1.000,00",
                  "   excluída: 1.2", "      ORC. INICIAL|5,00|0,00|-5,00", "   incluída: 1.3",
                  "      ORC. INICIAL|0,00|2,00|2,00", "   Total ORC. INICIAL|6,00|1.003,00|997,00",
                  "3 linhas, R$ 1.007,00"}));
    // Every row has the six cells of the report's other sections; the amounts are numbers too.
    for (const auto& row : changed.rows) EXPECT_EQ(row.size(), 6u);
    // rows[3] is the figure row under "alterada: 1.1". Cell 3 is its difference, given as a number
    // in reais: 1000.0, not 100000 cents.
    EXPECT_DOUBLE_EQ(*changed.rows[3].at(3).number, 1000.0);
    // A run with the same lines as the kept one reports no change.
    EXPECT_EQ(labels(changesSinceLastRunSection(h.root, run(line("1.1", {"1,00"}) + line("1.2", {"5,00"}))))
                  .at(0)
                  .rfind("Nenhuma mudança desde a geração anterior (", 0),
              0u);
}

}  // namespace
}  // namespace siops
