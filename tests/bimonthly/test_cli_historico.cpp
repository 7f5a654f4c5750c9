// siops historico and siops diferencas on a demo installation, after real runs of siops gerar.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "collector/formatting.h"
#include "shell/data_module.h"
#include "shell/firebird.h"
#include "support/demo_copy.h"
#include "support/recording_user_interface.h"
#include "support/test_support.h"

namespace siops {
namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;

// Gives each test its own demo installation, with the output folder created at once because gerar
// refuses a --saida folder that does not exist.
struct Demo {
    test::DemoInstallation inst;
    // This is initialised from inst, so inst must stay declared first.
    std::string history = inst.data() + "HISTORICO_SIOPS/";
    Demo() { fs::create_directories(inst.out()); }

    test::CommandResult siops(const std::string& args) const {
        return test::runCommand(std::string(SIOPS_BIN_DIR) + "/siops --config-dir " + inst.inst() + " " +
                                args);
    }
    // more is appended as given, so callers must start it with a space.
    test::CommandResult gerar(const std::string& more = "") const {
        return siops("gerar --bimestre 6 --ibge 221100 --versao 3.1.2 --saida " + inst.out() + more);
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        // A history folder that does not exist counts as no kept runs, which is what
        // OnlySuccessfulRunsAreKept expects.
        if (!fs::exists(history)) return names;
        for (const auto& e : fs::directory_iterator(history)) names.push_back(e.path().filename().string());
        // Sorting makes the comparison independent of the order in which directory entries come
        // back.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string revenueFile() const { return inst.out() + "EXP_17_M221100_1602312_Receita.IMPT"; }
};

TEST(CommandLineHistory, RunsKeptComparedListedAndRestored) {
    Demo d;
    test::CommandResult first = d.gerar();
    ASSERT_EQ(first.exit, 0) << first.out;
    // The first run has no earlier run in the history to compare against.
    EXPECT_NE(first.out.find("\nPrimeira geração deste bimestre\n"), std::string::npos) << first.out;
    // The line comes after the conferência's.
    EXPECT_LT(first.out.find("\nConferência: "), first.out.find("\nPrimeira geração"));
    const std::string before = test::readFile(d.revenueFile());

    // The same run again: nothing changed.
    test::CommandResult same = d.gerar();
    ASSERT_EQ(same.exit, 0) << same.out;
    EXPECT_NE(same.out.find("\nNenhuma mudança desde a geração anterior ("), std::string::npos) << same.out;
    // With no ids, diferencas compares the two newest runs, and here the output must report no
    // difference.
    test::CommandResult none = d.siops("diferencas");
    EXPECT_EQ(none.exit, 0) << none.out;
    EXPECT_NE(none.out.find("nenhuma diferença"), std::string::npos) << none.out;

    // Accounts related between two runs: their lines are added to the revenue file, nothing else.
    ASSERT_EQ(d.siops("relacionamento automatico --receita").exit, 0);
    test::CommandResult changed = d.gerar();
    ASSERT_EQ(changed.exit, 0) << changed.out;
    EXPECT_NE(changed.out.find("\nMudanças desde a geração anterior ("), std::string::npos) << changed.out;
    const std::string after = test::readFile(d.revenueFile());
    std::set<std::string> added;
    // Lines are keyed by code, so added holds exactly the codes that are new in the second file.
    const auto old = test::collectorLinesByCode(before);
    for (const auto& [code, text] : test::collectorLinesByCode(after))
        if (!old.contains(code)) added.insert(code);
    ASSERT_FALSE(added.empty());

    test::CommandResult json = d.siops("diferencas --formato json");
    // An exit of 1 reports that differences were found, while the JSON is still complete.
    EXPECT_EQ(json.exit, 1) << json.out;
    const Json j = Json::parse(json.out);
    EXPECT_EQ(j.at("de").at("bimestre"), 6);
    EXPECT_EQ(j.at("para").at("exercicio"), 2016);
    EXPECT_TRUE(j.at("de").at("id").is_string());
    std::set<std::string> listed;
    for (const Json& k : j.at("tipos")) {
        for (const char* key : {"tipo", "exercicio", "colunas", "linhas", "total_antes", "total_depois"})
            EXPECT_TRUE(k.contains(key)) << key;
        for (const Json& l : k.at("linhas")) {
            EXPECT_EQ(k.at("tipo"), "receita");
            EXPECT_EQ(l.at("situacao"), "incluida");
            EXPECT_EQ(l.at("antes").size(), k.at("colunas").size());
            for (const char* key : {"depois", "diferenca"}) EXPECT_TRUE(l.contains(key));
            listed.insert(l.at("codigo").get<std::string>());
        }
    }
    // The report must list exactly the added codes, each with situacao "incluida".
    EXPECT_EQ(listed, added);

    // Three runs, newest first.
    test::CommandResult list = d.siops("historico --formato json");
    ASSERT_EQ(list.exit, 0) << list.out;
    const Json runs = Json::parse(list.out);
    // The unchanged rerun is kept as well, so there are three runs. Index 0 is the newest run,
    // which matches "para" of the last comparison, and index 1 matches "de".
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].at("id"), j.at("para").at("id"));
    EXPECT_EQ(runs[1].at("id"), j.at("de").at("id"));
    EXPECT_EQ(runs[0].at("arquivos").size(), 3u);
    test::CommandResult text = d.siops("historico --bimestre 6 --consolidado");
    EXPECT_EQ(text.exit, 0);
    EXPECT_NE(text.out.find("consolidado  versão 3.1.2"), std::string::npos) << text.out;
    // The bimester filter must leave out the runs of bimester 6.
    EXPECT_EQ(d.siops("historico --bimestre 1").out.find("2016-B6"), std::string::npos);

    // A line changed by hand in the output folder: the oldest run against what the folder holds now.
    const std::string oldest = runs[2].at("id");
    std::string edited = after;
    // The index points just past the "V0:[>" marker, at the first digit of the amount. For
    // example, "250,00" becomes "1250,00".
    const std::size_t at = edited.find("V0:[>") + 5;
    edited.insert(at, "1");  // "1" before the first amount: 10,00 more at least
    test::writeFile(d.revenueFile(), edited);
    // One id compares that run with the files the output folder holds now, and only the edited
    // line may show as "alterada".
    test::CommandResult byHand = d.siops("diferencas " + oldest + " --formato json");
    EXPECT_EQ(byHand.exit, 1) << byHand.out;
    const Json h = Json::parse(byHand.out);
    int changedLines = 0;
    for (const Json& k : h.at("tipos"))
        for (const Json& l : k.at("linhas"))
            if (l.at("situacao") == "alterada") ++changedLines;
    EXPECT_EQ(changedLines, 1);

    // The oldest run's files back, byte for byte; never over a file unless asked.
    const std::string back = d.inst.root() + "restaurado/";
    fs::create_directories(back);
    test::CommandResult restore = d.siops("historico --restaurar " + oldest + " --saida " + back);
    EXPECT_EQ(restore.exit, 0) << restore.out;
    EXPECT_EQ(test::readFile(back + "EXP_17_M221100_1602312_Receita.IMPT"), before);
    for (const auto& f : runs[2].at("arquivos"))
        EXPECT_TRUE(fs::exists(back + f.at("nome").get<std::string>()));
    // The restore target now differs from the kept file. Without --substituir the restore must
    // fail, name that option and leave "mine" untouched.
    test::writeFile(back + "EXP_17_M221100_1602312_Receita.IMPT", "mine");
    test::CommandResult refused = d.siops("historico --restaurar " + oldest + " --saida " + back);
    EXPECT_EQ(refused.exit, 1) << refused.out;
    EXPECT_NE(refused.out.find("--substituir"), std::string::npos) << refused.out;
    EXPECT_EQ(test::readFile(back + "EXP_17_M221100_1602312_Receita.IMPT"), "mine");
    // With --substituir the same restore succeeds and brings back the oldest run's bytes.
    EXPECT_EQ(d.siops("historico --restaurar " + oldest + " --saida " + back + " --substituir").exit, 0);
    EXPECT_EQ(test::readFile(back + "EXP_17_M221100_1602312_Receita.IMPT"), before);

    struct Case {
        const char* args;
        int exit;
        const char* says;
    };
    // Malformed arguments exit with 2. A run id that is not kept, or a bimester with fewer than
    // two kept runs, exits with 3.
    for (const Case& c :
         {Case{"historico --saida /tmp", 2, "--restaurar"}, Case{"historico --restaurar X", 2, "--saida"},
          Case{"historico --restaurar nao-existe --saida /tmp", 3, "Não há geração guardada"},
          Case{"historico --sem-receitas", 2, "Opção desconhecida"},
          Case{"diferencas A B C", 2, "no máximo duas"},
          Case{"diferencas --formato xml", 2, "texto, json ou csv"},
          Case{"diferencas nao-existe", 3, "Não há geração guardada"},
          Case{"diferencas --bimestre 1", 3, "Não há duas gerações"}}) {
        test::CommandResult r = d.siops(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
    for (const char* help : {"historico --help", "diferencas --help"}) EXPECT_EQ(d.siops(help).exit, 0);
}

// A posting changed between two runs: the lines it reaches are "alterada", with 1.000,00 more in
// the columns of the money collected, and nothing else is listed.
TEST(CommandLineHistory, APostingChangedBetweenTwoRuns) {
    Demo d;
    ASSERT_EQ(d.gerar().exit, 0);
    const std::string before = test::readFile(d.revenueFile());
    {
        // The recording interface never blocks, so any question asked by the database code cannot
        // hang the test.
        RecordingUserInterface ui;
        Tdm dm(ui);
        dm.initialize();
        // The first posting of the first account whose code has a line with figures in the file.
        std::uint64_t changed = 0;
        for (const auto& [code, text] : test::collectorLinesByCode(before)) {
            // Codes whose line reads "V7:[>0,00<]" are skipped.
            if (text.find("V7:[>0,00<]") != std::string::npos) continue;
            fb::Transaction tr(dm.Conexao.connection());
            // execute returns the number of rows changed. The subquery picks the lowest-ID posting
            // of an account whose 2016 code is this code, so 0 means that code has no posting and
            // the loop tries the next one.
            changed = fb::execute(
                tr,
                "UPDATE RECLAN SET VALOR = VALOR + 1000 WHERE ID = (SELECT MIN(L.ID) FROM RECLAN L "
                "JOIN RECDIS R ON R.FICHA = L.FICHA WHERE R.CONTA_SIOPS_2016 = ?)",
                {{"", SO_NUMEROS(code)}});
            // The commit must come before the next gerar, which runs in a separate process and
            // reads the database on its own.
            tr.commit();
            if (changed) break;
        }
        // Exactly one posting must have changed, so any differences below come from that single
        // change.
        ASSERT_EQ(changed, 1u);
    }
    ASSERT_EQ(d.gerar().exit, 0);
    const auto old = test::collectorLinesByCode(before),
               now = test::collectorLinesByCode(test::readFile(d.revenueFile()));
    std::set<std::string> differing;
    for (const auto& [code, text] : now)
        if (old.at(code) != text) differing.insert(code);
    ASSERT_FALSE(differing.empty());

    test::CommandResult json = d.siops("diferencas --formato json");
    ASSERT_EQ(json.exit, 1) << json.out;
    std::set<std::string> listed;
    const Json parsed = Json::parse(json.out);
    for (const Json& k : parsed.at("tipos")) {
        const auto& before = k.at("total_antes");
        const auto& after = k.at("total_depois");
        for (const Json& l : k.at("linhas")) {
            EXPECT_EQ(k.at("tipo"), "receita");
            EXPECT_EQ(l.at("situacao"), "alterada");
            listed.insert(l.at("codigo").get<std::string>());
            bool thousand = false;
            // At least one column of every listed line must differ by exactly 1000.
            for (const Json& v : l.at("diferenca")) thousand = thousand || v.get<double>() == 1000.0;
            EXPECT_TRUE(thousand) << l.dump();
        }
        // The totals moved by the lines' differences.
        for (std::size_t i = 0; i < before.size(); ++i) {
            double moved = 0;
            for (const Json& l : k.at("linhas")) moved += l.at("diferenca")[i].get<double>();
            EXPECT_NEAR(after[i].get<double>() - before[i].get<double>(), moved, 0.001)
                << k.at("tipo") << " " << i;
        }
    }
    // Only the lines whose text really changed may be listed.
    EXPECT_EQ(listed, differing);
}

// A run that is refused, stopped or fails leaves no entry.
TEST(CommandLineHistory, OnlySuccessfulRunsAreKept) {
    struct Case {
        const char* name;
        // prepare damages the fresh installation before gerar runs.
        std::function<void(const Demo&)> prepare;
        std::string args;
        int exit;
    };
    // A refused or stopped run exits with 1, and a failed run exits with 3.
    const std::vector<Case> cases = {
        {"refused: no version", [](const Demo&) {}, "--versao v.", 1},
        {"stopped: a code table missing",
         [](const Demo& d) { fs::remove(d.inst.tables() + "SIOPS_RECEITA_2016_6.XML"); }, "", 1},
        {"failed: the following year's database missing",
         [](const Demo& d) { fs::remove(d.inst.followingDatabase()); }, "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Demo d;
        c.prepare(d);
        test::CommandResult r = d.gerar(c.args.empty() ? "" : " " + c.args);
        EXPECT_EQ(r.exit, c.exit) << r.out;
        // The history folder must be missing or empty after the run.
        EXPECT_EQ(d.entries(), std::vector<std::string>{}) << r.out;
        // A comparison with an earlier run must not be printed either.
        EXPECT_EQ(r.out.find("geração anterior"), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace siops
