// What a run leaves in the output folder and what it says of it: the folder the user meant (however
// it was typed), no success without a file, options that contradict each other refused, and a
// municipality code the collector takes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bimonthly/generation_run.h"
#include "bimonthly/messages.h"
#include "hardening/hardening_support.h"
#include "shell/firebird.h"
#include "shell/ini_file.h"
#include "support/recording_user_interface.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

const std::string kSiops = std::string(SIOPS_BIN_DIR) + "/siops";
const char* const kRevenueFile = "EXP_17_M221100_1612312_Receita.IMPT";
const std::string kSuccess = msg::kSuccess;

// `siops --config-dir INST <args>` from the folder `from`, its output and error together.
test::CommandResult siopsIn(const test::DemoInstallation& inst, const std::string& from,
                            const std::string& args) {
    return test::runCommand("cd " + test::shellQuoted(from) + " && timeout 120 " + kSiops + " --config-dir " +
                            test::shellQuoted(inst.inst()) + " " + args + " 2>&1");
}

std::string savedFolder(const test::DemoInstallation& inst) {
    return IniFile::load(inst.data() + "SIOPSNUVA.INI").value("SIOPS", "CAMINHO");
}

// Where the files of a run land for each way of typing the output folder, or why it is refused; the
// folder saved for the next run is the one the files went to, and a refused folder is not saved.
TEST(TrustedFiles, EachFormOfTheOutputFolderGoesToTheFolderMeantOrIsRefused) {
    test::DemoInstallation inst;
    const std::string root = inst.root();
    fs::create_directories(root + "out7");
    fs::create_directories(root + "work/out6");
    test::writeFile(root + "a-file", "not a folder");
    struct Case {
        const char* name;
        std::string from;   // the current folder of the command
        std::string saida;  // the value of --saida, shell-quoted as it is
        int exit;
        std::string landsIn;  // where the revenue file lands (and the folder saved); "": refused
        std::string says;     // in the output
    };
    const Case cases[] = {
        {"absolute with a final /", root, root + "out7/", 0, root + "out7/", kSuccess},
        {"absolute without a final /", root, root + "out7", 0, root + "out7/", kSuccess},
        {"relative", root + "work", "out6", 0, root + "work/out6/", kSuccess},
        {"relative with dots", root + "work", "./out6/../out6", 0, root + "work/out6/", kSuccess},
        {"the current folder", root + "work/out6", ".", 0, root + "work/out6/", kSuccess},
        {"a file", root, root + "a-file", 1, "", msg::kOutputFolderNotAFolder + root + "a-file"},
        {"a file with a final /", root, root + "a-file/", 1, "",
         msg::kOutputFolderNotAFolder + root + "a-file"},
        {"a missing folder", root, root + "nowhere", 1, "", msg::kOutputFolderMissing + root + "nowhere"},
        {"a missing relative folder", root, "nowhere", 1, "", msg::kOutputFolderMissing + root + "nowhere"},
        {"empty", root, "", 1, "", msg::kOutputFolderNotGiven},
        {"blanks", root, "   ", 1, "", msg::kOutputFolderNotGiven},
        {"Windows-style", root, "C:\\SIOPS\\", 1, "", msg::windowsFolder("C:\\SIOPS\\")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeIniValues(inst.data() + "SIOPSNUVA.INI", "SIOPS", {{"CAMINHO", "/before/"}});
        const test::CommandResult r =
            siopsIn(inst, c.from,
                    "gerar --bimestre 1 --ibge 221100 --versao 3.1.2 --sem-despesas --saida " +
                        test::shellQuoted(c.saida));
        EXPECT_EQ(r.exit, c.exit) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        if (c.landsIn.empty()) {
            EXPECT_EQ(r.out.find(kSuccess), std::string::npos) << r.out;
            EXPECT_EQ(savedFolder(inst), "/before/");
        } else {
            EXPECT_NE(r.out.find("Arquivo gravado: " + c.landsIn + kRevenueFile), std::string::npos) << r.out;
            EXPECT_TRUE(fs::exists(c.landsIn + kRevenueFile));
            EXPECT_EQ(savedFolder(inst), c.landsIn);
        }
        // Never a collector file beside a folder (the history of generations keeps its copies).
        for (const std::string& f : test::filesUnder(root)) {
            if (f.find("EXP_1") == std::string::npos || f.find("/HISTORICO_SIOPS/") != std::string::npos)
                continue;
            EXPECT_TRUE(f.rfind("out7/", 0) == 0 || f.rfind("work/out6/", 0) == 0) << f;
        }
        for (const std::string& folder : {root + "out7/", root + "work/out6/"})
            for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
    }
}

// A run that writes no collector file never says "Arquivos Gerados Com Sucesso!": it says why, the
// earlier files the folder holds are named as not from this run, and the exit status is not 0.
// Contradictory options and a municipality code the collector would refuse are refused before
// anything is saved or written.
TEST(TrustedFiles, RunsThatWriteNothingAndOptionsRefused) {
    test::DemoInstallation inst;
    const std::string earlier = inst.out() + kRevenueFile;
    test::writeFile(earlier, "an earlier entity's file\r\n");
    struct Case {
        const char* name;
        std::string args;
        int exit;
        std::vector<std::string> says;  // each in the output, in this order
    };
    const std::string gerar =
        "gerar --bimestre 1 --versao 3.1.2 --saida " + test::shellQuoted(inst.out()) + " ";
    const Case cases[] = {
        {"an entity without data",
         gerar + "--ibge 221100 --empresa 999",
         1,
         {"Nenhum arquivo gerado: a entidade 999 não tem dados no bimestre.", msg::kEarlierFiles, earlier}},
        {"a negative entity",
         gerar + "--ibge 221100 --empresa -5",
         1,
         {"Nenhum arquivo gerado: a entidade -5 não tem dados no bimestre.", msg::kEarlierFiles, earlier}},
        {"no kind asked for",
         gerar + "--ibge 221100 --sem-receitas --sem-despesas",
         2,
         {"Nada a gerar: --sem-receitas e --sem-despesas"}},
        {"consolidated and an entity",
         gerar + "--ibge 221100 --consolidado --empresa 2",
         2,
         {"Use --empresa N ou --consolidado, não os dois."}},
        {"an entity and consolidated",
         gerar + "--ibge 221100 --empresa 2 --consolidado",
         2,
         {"Use --empresa N ou --consolidado, não os dois."}},
        // An empty --empresa is not taken as the consolidated figures (nor the saved entity).
        {"an empty entity",
         gerar + "--ibge 221100 --empresa ''",
         2,
         {"--empresa precisa do número da entidade contábil; para os dados consolidados use --consolidado."}},
        {"an empty entity, as the fuzzer wrote it",
         "gerar --bimestre 3 --empresa '' --versao 2 --saida " + test::shellQuoted(inst.out()) +
             " --relatorio " + test::shellQuoted(inst.root() + "r.pdf"),
         2,
         {"--empresa precisa do número da entidade contábil"}},
        {"consolidated and an empty entity",
         gerar + "--ibge 221100 --consolidado --empresa ''",
         2,
         {"Use --empresa N ou --consolidado, não os dois."}},
        {"conferir: an entity of blanks",
         "conferir --bimestre 1 --empresa '  '",
         2,
         {"--empresa precisa do número da entidade contábil"}},
        {"conferir: consolidated and an entity",
         "conferir --bimestre 1 --consolidado --empresa 2",
         2,
         {"Use --empresa N ou --consolidado, não os dois."}},
        {"conferir: an entity and consolidated",
         "conferir --bimestre 1 --empresa 2 --consolidado",
         2,
         {"Use --empresa N ou --consolidado, não os dois."}},
        {"a municipality code with a letter",
         gerar + "--ibge 22110X",
         1,
         {msg::municipalityCodeForm("22110X")}},
        {"a municipality code with its check digit",
         gerar + "--ibge 2211001",
         1,
         {msg::municipalityCodeForm("2211001")}},
        {"a municipality code of five digits",
         gerar + "--ibge 22110",
         1,
         {msg::municipalityCodeForm("22110")}},
        {"a municipality code with blanks inside",
         gerar + "--ibge '221 100'",
         1,
         {msg::municipalityCodeForm("221 100")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(inst.data() + "SIOPSNUVA.INI");
        const test::CommandResult r = siopsIn(inst, inst.root(), c.args);
        EXPECT_EQ(r.exit, c.exit) << r.out;
        size_t from = 0;
        for (const std::string& s : c.says) {
            const size_t at = r.out.find(s, from);
            EXPECT_NE(at, std::string::npos) << "\"" << s << "\" (in this order) in:\n" << r.out;
            if (at != std::string::npos) from = at + s.size();
        }
        EXPECT_EQ(r.out.find(kSuccess), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Arquivo gravado"), std::string::npos) << r.out;
        EXPECT_EQ(test::readFile(earlier), "an earlier entity's file\r\n");
        EXPECT_EQ(test::filesUnder(inst.out()), std::vector<std::string>{kRevenueFile});
        // Refused before the settings are saved (the entities without data got past the checks).
        if (c.exit == 2 || c.says.front().rfind("O Código", 0) == 0) {
            EXPECT_FALSE(fs::exists(inst.data() + "SIOPSNUVA.INI"));
        }
    }
    // The municipality code as the collector takes it, blanks around it aside.
    const test::CommandResult accepted =
        siopsIn(inst, inst.root(), gerar + "--ibge ' 221100 ' --sem-despesas");
    EXPECT_EQ(accepted.exit, 0) << accepted.out;
    EXPECT_NE(accepted.out.find("Arquivo substituído: " + earlier), std::string::npos) << accepted.out;
}

// The same in the run itself, as the generation window drives it: a database that has nothing for
// the bimester; and nothing chosen, refused before anything is saved.
TEST(TrustedFiles, TheWindowsRunsThatWriteNothing) {
    test::DemoInstallation inst;
    RecordingUserInterface ui;
    test::HookedEvents events;
    Tdm dm{ui};
    dm.initialize();
    GenerationRun generation{dm, ui, events};
    struct Case {
        const char* name;
        bool revenue, expense;
        const char* sql;  // run on the database first; nullptr: nothing
        std::string says;
        size_t rows;  // the status rows of the passes, as they are drawn
    };
    const Case cases[] = {
        {"no expense of the bimester in the database", false, true, "UPDATE DESDIS SET EXTRA = 'X'",
         std::string(msg::kNothingWritten) + msg::kBaseWithoutData, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sql) {
            fb::Transaction tr(dm.Conexao.connection());
            fb::execute(tr, c.sql);
            tr.commit();
        }
        ui.messages.clear();
        GenerationInput in = test::demoInput(inst, 1);
        in.revenue = c.revenue;
        in.expense = c.expense;
        EXPECT_EQ(generation.run(in), RunOutcome::NothingWritten);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.says);
        EXPECT_EQ(events.rows.size(), c.rows);
        for (const auto& row : events.rows) EXPECT_EQ(row.state, StatusState::NothingFound);
        EXPECT_TRUE(fs::is_empty(inst.out()));
    }

    fs::remove(inst.data() + "SIOPSNUVA.INI");
    ui.messages.clear();
    GenerationInput nothing = test::demoInput(inst, 1);
    nothing.revenue = nothing.expense = false;
    EXPECT_EQ(generation.run(nothing), RunOutcome::Refused);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages.at(0).text, msg::kChooseKinds);
    EXPECT_FALSE(fs::exists(inst.data() + "SIOPSNUVA.INI"));
    EXPECT_TRUE(fs::is_empty(inst.out()));
}

}  // namespace
}  // namespace siops
