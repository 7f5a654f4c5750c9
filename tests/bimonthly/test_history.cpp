// The history of generations on files made here: entries kept whole, read back, damaged entries
// told apart, and the differences between two runs' collector files line by line.

#include <gtest/gtest.h>

#include <filesystem>

#include "bimonthly/history/history_diff.h"
#include "bimonthly/history/history_format.h"
#include "bimonthly/history/run_history.h"
#include "support/test_support.h"

namespace siops {
namespace {
namespace fs = std::filesystem;
using namespace history;

std::string line(const std::string& code, const std::vector<std::string>& values,
                 const std::string& chave = "#L1") {
    std::string out = "01;" + code + ";";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += "V" + std::to_string(i) + ":[>" + values[i] + "<];";
    return out + chave + ";#C1;\r\n";
}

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
    EXPECT_EQ(k.totalBefore, (std::vector<Cents>{35000, 500}));
    EXPECT_EQ(k.totalAfter, (std::vector<Cents>{34000, 100501}));
    EXPECT_EQ(d.changedLines, 3);
    EXPECT_EQ(d.amount, 100001);  // V1 moved most: 1.000,01

    // The same files: nothing at all.
    const Differences same = compareFileSets(revenueOnly(before), revenueOnly(before), 2016, 1);
    EXPECT_TRUE(same.identical);
    EXPECT_EQ(same.changedLines, 0);
    EXPECT_TRUE(same.kinds[0].lines.empty());
    EXPECT_NE(differencesText(Manifest{}, Manifest{}, same).find("nenhuma diferença"), std::string::npos);
}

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
    test::TempDir dir;
    std::string out = dir.str() + "out/", root = dir.str() + "HISTORICO_SIOPS/";
    KeptRuns() { fs::create_directories(out); }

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

TEST(History, ARunIsKeptWholeAndReadBack) {
    KeptRuns h;
    const std::string bytes = line("1.1", {"1.234,56", "0,00"}) + line("1.2", {"0,01", "2,00"});
    const KeepResult k = h.keep(bytes, "2026-12-13T14:25:01.123Z");
    ASSERT_TRUE(k.kept) << k.notKeptReason;
    EXPECT_EQ(k.kept->id.rfind("2016-B1-CONS-20261213T142501Z-", 0), 0u) << k.kept->id;
    // Only the entry: no temporary folder left beside it.
    std::vector<std::string> names;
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
    EXPECT_EQ(m.totals[0].totals, (std::vector<Cents>{123457, 200}));
    std::string damage;
    const auto files = readEntryFiles(h.root, m, damage);
    ASSERT_TRUE(files) << damage;
    EXPECT_EQ(files->bytes.at("receita"), bytes);
    EXPECT_TRUE(fs::exists(h.root + m.id + "/conferencia.json"));

    // The summary line of the next run of the same set.
    const KeepResult next = h.keep(line("1.1", {"1.234,56", "0,00"}), "2026-12-13T14:30:00.000Z", "joao");
    ASSERT_TRUE(next.kept);
    const std::vector<Entry> two = listEntries(h.root);
    EXPECT_EQ(two[0].id, next.kept->id);  // newest first
    const std::string summary = changesSummary(h.root, two, *next.kept, next.files);
    EXPECT_NE(summary.find("Mudanças desde a geração anterior ("), std::string::npos) << summary;
    EXPECT_NE(summary.find(", maria): 1 linha, R$ 2,00"), std::string::npos) << summary;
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
             std::string m = test::readFile(e + "/manifesto.json");
             m.replace(m.find("EXP_17"), 6, "../../");
             test::writeFile(e + "/manifesto.json", m);
         },
         "nome de arquivo inválido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeptRuns h;
        const KeepResult first = h.keep(line("1.1", {"1,00"}), "2026-12-13T14:00:00.000Z");
        const KeepResult second = h.keep(line("1.1", {"2,00"}), "2026-12-13T14:10:00.000Z");
        ASSERT_TRUE(first.kept && second.kept);
        c.damage(h.root + second.kept->id);
        test::writeFile(h.root + "notas.txt", "a file of someone else's");
        const std::vector<Entry> entries = listEntries(h.root);
        ASSERT_EQ(entries.size(), 3u);
        const auto damaged = std::find_if(entries.begin(), entries.end(),
                                          [&](const Entry& e) { return e.id == second.kept->id; });
        ASSERT_NE(damaged, entries.end());
        EXPECT_FALSE(damaged->usable());
        EXPECT_NE(damaged->damage.find(c.reason), std::string::npos) << damaged->damage;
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
    const KeepResult k = h.keep(line("1.1", {"1,00"}), "2026-12-13T14:00:00.000Z");
    test::writeFile(h.root + k.kept->id + "/" + file, line("1.1", {"2,00"}));
    std::string damage;
    EXPECT_FALSE(readEntryFiles(h.root, *k.kept, damage));
    EXPECT_NE(damage.find("conteúdo diferente do manifesto"), std::string::npos) << damage;
}

}  // namespace
}  // namespace siops
