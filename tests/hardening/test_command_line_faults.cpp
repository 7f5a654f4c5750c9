// The command line under faults: the files and folders a run meets (a settings file brought from
// Windows, a table that is no file, text a collector line cannot carry, what a killed run left
// behind, a run that fails half-way) and the signals it receives.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "hardening/hardening_support.h"
#include "shell/data_packet.h"
#include "shell/ini_file.h"
#include "shell/mem_table.h"

extern char** environ;

namespace siops {
namespace {
namespace fs = std::filesystem;

const std::string kSiops = std::string(SIOPS_BIN_DIR) + "/siops";
const char* const kRevenueFile = "EXP_17_M221100_1612312_Receita.IMPT";
const char* const kExpenseFile = "EXP_18_M221100_1612312_Despesa.IMPT";
const char* const kSubFunctionFile = "EXP_19_M221100_1612312_SubFunc.IMPT";
// A process id that no process can have (above the kernel's largest).
const char* const kDeadPid = "4194305";

// Changes one field of one row of a code table of the installation.
void editCodeTable(const test::DemoInstallation& inst, const std::string& table, const char* field,
                   const std::string& text) {
    MemTable t("codes");
    loadDataPacket(t, inst.tables() + table);
    ASSERT_GT(t.rowCount(), 3u);
    t.setValue(2, t.field(field), text);
    saveDataPacket(t, inst.tables() + table);
}

void replaceWith(const std::string& path, const std::function<void(const std::string&)>& make) {
    fs::remove_all(path);
    make(path);
}
const auto folder = [](const std::string& p) { fs::create_directories(p); };
const auto fifo = [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); };
const auto device = [](const std::string& p) { fs::create_symlink("/dev/zero", p); };

struct RunCase {
    const char* name;
    std::function<void(const test::DemoInstallation&)> setUp;
    std::string options;  // after "gerar --bimestre 1"; the output folder is the test's own
    int exit;
    std::vector<std::string> says;        // each in the output, in this order
    std::vector<std::string> neverSays;   // none in the output
    std::vector<std::string> filesInOut;  // what the output folder holds afterwards, sorted
    std::function<void(const test::DemoInstallation&)> check = {};
};

const std::vector<std::string> kThreeFiles = {kRevenueFile, kExpenseFile, kSubFunctionFile};
const std::string kSuccess = "Arquivos Gerados Com Sucesso!";

const std::vector<RunCase>& runCases() {
    static const std::vector<RunCase> cases = {
        {"a Windows folder typed",
         {},
         "--saida 'C:\\SIOPS\\'",
         1,
         {"formato do Windows", "C:\\SIOPS\\"},
         {kSuccess},
         {}},
        {"a Windows folder kept in the settings by a Windows installation",
         [](const test::DemoInstallation& inst) {
             writeIniValues(inst.data() + "SIOPSNUVA.INI", "SIOPS", {{"CAMINHO", "C:\\SIOPS\\"}});
         },
         "-",
         1,
         {"formato do Windows"},
         {kSuccess},
         {}},
        {"a folder with a character outside Windows-1252",
         [](const test::DemoInstallation& inst) { fs::create_directories(inst.out() + "✓/"); },
         "--saida OUT✓/",
         1,
         {"O campo \"Pasta\" tem o caractere \"✓\""},
         {kSuccess},
         {"✓"},
         [](const test::DemoInstallation& inst) {
             // Not saved as "?" either.
             const IniFile settings = IniFile::load(inst.data() + "SIOPSNUVA.INI");
             EXPECT_EQ(settings.value("SIOPS", "CAMINHO").find('?'), std::string::npos);
         }},
        {"a municipality code with a character outside Windows-1252",
         {},
         "--ibge 22110€0✓",
         1,
         {"O campo \"Código do Município\" tem o caractere \"✓\""},
         {kSuccess},
         {}},
        {"a folder typed with blanks around it",
         {},
         "--saida ' OUT '",
         0,
         {kSuccess},
         {},
         kThreeFiles,
         [](const test::DemoInstallation& inst) {
             // Saved as the run took it, so that the next run writes to the same folder.
             EXPECT_EQ(IniFile::load(inst.data() + "SIOPSNUVA.INI").value("SIOPS", "CAMINHO"), inst.out());
         }},
        {"a municipality code with a line break",
         {},
         "--ibge \"$(printf '2211\\n00')\"",
         1,
         {"O campo \"Código do Município\" tem um caractere de controle (U+000A)"},
         {kSuccess},
         {}},
        {"a revenue code table that is a folder",
         [](const test::DemoInstallation& inst) {
             replaceWith(inst.tables() + "SIOPS_RECEITA_2016_1.XML", folder);
         },
         "",
         3,
         {"SIOPS_RECEITA_2016_1.XML", "é uma pasta"},
         {kSuccess, "bad_alloc"},
         {}},
        {"a revenue code table that is a FIFO",
         [](const test::DemoInstallation& inst) {
             replaceWith(inst.tables() + "SIOPS_RECEITA_2016_1.XML", fifo);
         },
         "",
         3,
         {"SIOPS_RECEITA_2016_1.XML", "é um pipe"},
         {kSuccess},
         {}},
        {"a revenue code table that is a device",
         [](const test::DemoInstallation& inst) {
             replaceWith(inst.tables() + "SIOPS_RECEITA_2016_1.XML", device);
         },
         "",
         3,
         {"SIOPS_RECEITA_2016_1.XML", "é um dispositivo"},
         {kSuccess, "bad_alloc"},
         {}},
        {"the settings file that is a folder",
         [](const test::DemoInstallation& inst) { replaceWith(inst.data() + "SIOPSNUVA.INI", folder); },
         "",
         3,
         {"SIOPSNUVA.INI", "é uma pasta"},
         {kSuccess},
         {}},
        {"the settings file that is a FIFO",
         [](const test::DemoInstallation& inst) { replaceWith(inst.data() + "SIOPSNUVA.INI", fifo); },
         "",
         3,
         {"SIOPSNUVA.INI", "é um pipe"},
         {kSuccess},
         {}},
        {"the settings file that is a device",
         [](const test::DemoInstallation& inst) { replaceWith(inst.data() + "SIOPSNUVA.INI", device); },
         "",
         3,
         {"SIOPSNUVA.INI", "é um dispositivo"},
         {kSuccess},
         {}},
        {"a semicolon in a TAG of the revenue table",
         [](const test::DemoInstallation& inst) {
             editCodeTable(inst, "SIOPS_RECEITA_2016_1.XML", "TAG", "a;b");
         },
         "",
         1,
         {"SIOPS_RECEITA_2016_1.XML", "linha 3, o campo TAG", "ponto e vírgula"},
         {kSuccess},
         {}},
        {"a line break in a CODIGO of the expense table",
         [](const test::DemoInstallation& inst) {
             editCodeTable(inst, "SIOPS_DESPESA_2016_1.XML", "CODIGO", "1\r\n2");
         },
         "",
         1,
         {"SIOPS_DESPESA_2016_1.XML", "linha 3, o campo CODIGO", "quebra de linha",
          "Nenhum arquivo do SIOPS foi gravado nesta geração."},
         {kSuccess, "Arquivo gravado"},
         {}},
        {"a character outside Windows-1252 in a CHAVE of the sub-function table",
         [](const test::DemoInstallation& inst) {
             editCodeTable(inst, "SIOPS_DESPESA_SUB_2016.XML", "CHAVE", "S✓");
         },
         "",
         1,
         {"SIOPS_DESPESA_SUB_2016.XML", "linha 3, o campo CHAVE", "\"✓\""},
         {kSuccess, "Arquivo gravado"},
         {}},
        {"temporary files of a killed run beside the collector files and the settings",
         [](const test::DemoInstallation& inst) {
             const std::string alive = std::to_string(::getpid());
             for (const std::string& f :
                  {inst.out() + kRevenueFile + ".tmp" + kDeadPid + "-1-77",
                   inst.out() + kExpenseFile + ".tmp" + kDeadPid + "-9-1",
                   inst.out() + kRevenueFile + ".tmp" + alive + "-1-1", inst.out() + kRevenueFile + ".tmpx",
                   inst.out() + "notas.tmp" + kDeadPid + "-1-1",
                   inst.out() + kSubFunctionFile + ".tmp" + kDeadPid + "-2-2",
                   inst.data() + "SIOPSNUVA.INI.tmp" + kDeadPid + "-3-4"}) {
                 test::writeFile(f, "partial");
                 // Left an hour ago; the sub-function file's was written just now (by a writer on
                 // another machine, as far as this one can tell) and is kept.
                 if (f.find(kSubFunctionFile) == std::string::npos)
                     fs::last_write_time(f, fs::file_time_type::clock::now() - std::chrono::hours(1));
             }
         },
         "",
         0,
         {kSuccess},
         {},
         {kRevenueFile, std::string(kRevenueFile) + ".tmp" + std::to_string(::getpid()) + "-1-1",
          std::string(kRevenueFile) + ".tmpx", kExpenseFile, kSubFunctionFile,
          std::string(kSubFunctionFile) + ".tmp" + kDeadPid + "-2-2",
          std::string("notas.tmp") + kDeadPid + "-1-1"},
         [](const test::DemoInstallation& inst) {
             EXPECT_FALSE(fs::exists(inst.data() + "SIOPSNUVA.INI.tmp" + kDeadPid + "-3-4"));
         }},
        {"the sub-function table missing after two kinds were done: the earlier set stays",
         [](const test::DemoInstallation& inst) {
             fs::remove(inst.tables() + "SIOPS_DESPESA_SUB_2016.XML");
             for (const std::string& f : kThreeFiles) test::writeFile(inst.out() + f, "old");
         },
         "",
         1,
         {"Arquivo de Parametro Não Encontrado!", "Nenhum arquivo do SIOPS foi gravado nesta geração.",
          "De uma geração anterior", std::string("OUT") + kRevenueFile, std::string("OUT") + kExpenseFile,
          std::string("OUT") + kSubFunctionFile},
         {kSuccess, "Arquivo gravado", "Arquivo substituído"},
         kThreeFiles,
         [](const test::DemoInstallation& inst) {
             for (const std::string& f : kThreeFiles) EXPECT_EQ(test::readFile(inst.out() + f), "old");
         }},
        // Refused like the output folder, before a file is written.
        {"a report that cannot be written",
         {},
         "--relatorio RELATORIO/nao/existe.pdf",
         1,
         {"A pasta onde gravar o relatório não existe: ", "relatorio/nao. Nada foi gravado."},
         {kSuccess, "Arquivo gravado"},
         {}},
        {"an empty report name", {}, "--relatorio ''", 2, {"--relatorio"}, {kSuccess}, {}},
        {"files already there are named as replaced",
         [](const test::DemoInstallation& inst) {
             for (const std::string& f : kThreeFiles) test::writeFile(inst.out() + f, "old");
         },
         "",
         0,
         {std::string("Arquivo substituído: ") + "OUT" + kRevenueFile,
          std::string("Arquivo substituído: ") + "OUT" + kExpenseFile, kSuccess},
         {"Arquivo gravado"},
         kThreeFiles},
    };
    return cases;
}

// Each row is a test of its own (they share nothing but the demo installation they copy).
class FilesAndFoldersThatARunMeets : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FilesAndFoldersThatARunMeets, Row) {
    const RunCase& c = runCases()[GetParam()];
    SCOPED_TRACE(c.name);
    test::DemoInstallation inst;
    if (c.setUp) c.setUp(inst);
    std::string options = c.options;
    if (options.find("--saida") == std::string::npos && options != "-") options += " --saida OUT";
    if (options == "-") options.clear();
    for (const auto& [mark, value] :
         {std::pair<std::string, std::string>{"OUT", inst.out()}, {"RELATORIO", inst.root() + "relatorio"}}) {
        for (size_t at; (at = options.find(mark)) != std::string::npos;)
            options.replace(at, mark.size(), value);
    }
    // From the test's own folder, so that a file written beside the folder asked for shows.
    const test::CommandResult r =
        test::runCommand("cd " + test::shellQuoted(inst.root()) + " && timeout 60 " + kSiops +
                         " --config-dir " + test::shellQuoted(inst.inst()) +
                         " gerar --bimestre 1 --ibge 221100 --versao 3.1.2 " + options + " 2>&1");
    EXPECT_EQ(r.exit, c.exit) << r.out;
    std::string out = r.out;
    for (size_t at; (at = out.find(inst.out())) != std::string::npos;)
        out.replace(at, inst.out().size(), "OUT");
    size_t from = 0;
    for (const std::string& s : c.says) {
        const size_t at = out.find(s, from);
        EXPECT_NE(at, std::string::npos) << "\"" << s << "\" (in this order) in:\n" << out;
        if (at != std::string::npos) from = at + s.size();
    }
    for (const std::string& s : c.neverSays)
        EXPECT_EQ(out.find(s), std::string::npos) << s << " in:\n" << out;
    std::vector<std::string> inOut;
    for (const auto& e : fs::directory_iterator(inst.out())) inOut.push_back(e.path().filename().string());
    std::sort(inOut.begin(), inOut.end());
    std::vector<std::string> expected = c.filesInOut;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inOut, expected);
    // Nothing that looks like a collector file anywhere else under the test's folder, but for the
    // copies that the history of generations keeps.
    for (const std::string& f : test::filesUnder(inst.root()))
        if (f.find("EXP_1") != std::string::npos && f.rfind("inst/ARQ2016/HISTORICO_SIOPS/", 0) != 0) {
            EXPECT_EQ(f.rfind("out/", 0), 0u) << f;
        }
    if (c.check) c.check(inst);
}

INSTANTIATE_TEST_SUITE_P(CommandLineFaults, FilesAndFoldersThatARunMeets,
                         ::testing::Range<std::size_t>(0, runCases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return test::testName(runCases()[info.param].name);
                         });

// "siops demo" never writes over an installation, whatever the case of its names (one copied from
// Windows).
TEST(CommandLineFaults, DemoRefusesAFolderHoldingAnInstallation) {
    for (const char* existing : {"nuva.ini", "Arq2016/nuva2016.fdb", "arq2017/Nuva2017.Fdb"}) {
        SCOPED_TRACE(existing);
        test::TempDir dir;
        test::writeFile(dir.str() + existing, "the accounting system's own");
        const test::CommandResult r =
            test::runCommand(kSiops + " demo " + test::shellQuoted(dir.str()) + " 2>&1");
        EXPECT_EQ(r.exit, 3) << r.out;
        EXPECT_NE(r.out.find("Já existe uma instalação"), std::string::npos) << r.out;
        EXPECT_EQ(test::filesUnder(dir.path()), std::vector<std::string>{existing});
        EXPECT_EQ(test::readFile(dir.str() + existing), "the accounting system's own");
    }
}

// A folder whose name NUVA.INI (Windows-1252) cannot hold is refused before anything is made; one
// with accents it can hold is taken.
TEST(CommandLineFaults, DemoRefusesAFolderNameTheSettingsCannotHold) {
    test::TempDir dir;
    const test::CommandResult refused =
        test::runCommand(kSiops + " demo " + test::shellQuoted(dir.str() + "SIOPS✓") + " 2>&1");
    EXPECT_EQ(refused.exit, 3) << refused.out;
    EXPECT_NE(refused.out.find("caractere \"✓\""), std::string::npos) << refused.out;
    EXPECT_EQ(test::filesUnder(dir.path()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dir.str() + "SIOPS✓"));
}

// A child process of the command line, its output in a file.
class Child {
public:
    // stdoutClosed: its standard output is a pipe whose reader has gone.
    Child(const std::vector<std::string>& args, const std::string& outputFile, bool stdoutClosed) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int pipeEnds[2] = {-1, -1};
        if (stdoutClosed) {
            EXPECT_EQ(::pipe(pipeEnds), 0);
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
            posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
            posix_spawn_file_actions_addopen(&actions, 2, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0600);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0600);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        // The signals as a shell gives them to a program: default actions, nothing blocked.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        if (stdoutClosed) {
            ::close(pipeEnds[0]);  // the reader goes away before the first line
            ::close(pipeEnds[1]);
        }
    }
    // Its exit code; 1000 + signal when a signal ended it.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    pid_t pid() const { return pid_; }
    ~Child() {
        // A test that stopped half-way leaves no program running.
        if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

TEST(CommandLineFaults, SignalsDuringARun) {
    // A city large enough that a run lasts well beyond the moment the signal is sent.
    test::TempDir dir;
    const std::string inst = dir.str() + "inst/", out = dir.str() + "out/";
    ASSERT_EQ(test::runCommand(kSiops + " demo " + test::shellQuoted(inst) + " --escala 3 2>&1").exit, 0);
    fs::create_directories(out);
    const std::vector<std::string> gerar = {kSiops,   "--config-dir", inst,       "gerar", "--bimestre", "6",
                                            "--ibge", "221100",       "--versao", "3.1.2", "--saida",    out};
    const std::vector<std::string> files = {"EXP_17_M221100_1602312_Receita.IMPT",
                                            "EXP_18_M221100_1602312_Despesa.IMPT",
                                            "EXP_19_M221100_1602312_SubFunc.IMPT"};
    // The files of a whole run, to compare with.
    {
        Child whole(gerar, dir.str() + "whole.txt", false);
        ASSERT_EQ(whole.wait(), 0) << test::readFile(dir.str() + "whole.txt");
    }
    std::map<std::string, std::string> complete;
    for (const std::string& f : files) complete[f] = test::readFile(out + f);
    // The runs kept in the history: a stopped run leaves none.
    const std::string history = inst + "ARQ2016/HISTORICO_SIOPS/";
    const auto kept = [&] {
        std::error_code ec;
        return std::distance(fs::directory_iterator(history, ec), fs::directory_iterator());
    };
    ASSERT_EQ(kept(), 1);

    struct Case {
        const char* name;
        int signal;  // 0: none
        bool stdoutClosed;
        int exit;
        const char* says;
    };
    for (const Case& c :
         {Case{"the reader of its output goes away", 0, true, 0, "Arquivos Gerados Com Sucesso!"},
          Case{"Ctrl-C", SIGINT, false, 130, "Geração interrompida"},
          Case{"SIGTERM", SIGTERM, false, 143, "Geração interrompida"}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out);
        fs::create_directories(out);
        for (const std::string& f : files) test::writeFile(out + f, "old");
        const std::string output = dir.str() + "output.txt";
        const auto keptBefore = kept();
        Child run(gerar, output, c.stdoutClosed);
        if (c.signal) {
            // Between two files: once the revenue pass has closed its row (its file is written
            // beside its target), while the expense passes run.
            ASSERT_TRUE(test::waitFor([&] {
                return test::readFile(output).find("Receita da Administração Direta - Bimestral") !=
                       std::string::npos;
            }));
            ::kill(run.pid(), c.signal);
        }
        EXPECT_EQ(run.wait(), c.exit);
        const std::string said = test::readFile(output);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(said.find("CONEX"), std::string::npos) << said;
        // A stopped run puts none of its files in place: the earlier set stays whole, and the output
        // names it. A run that ends replaces the whole set.
        for (const std::string& f : files) {
            const std::string now = test::readFile(out + f);
            EXPECT_EQ(now, c.signal ? "old" : complete[f]) << f;
            if (c.signal) {
                EXPECT_NE(said.find("De uma geração anterior"), std::string::npos) << said;
                EXPECT_NE(said.find(out + f), std::string::npos) << said;
                EXPECT_EQ(said.find("Arquivo substituído"), std::string::npos) << said;
            }
        }
        EXPECT_EQ(test::filesUnder(out).size(), files.size());  // no temporary file left
        EXPECT_EQ(kept(), keptBefore + (c.signal ? 0 : 1));
    }
}

}  // namespace
}  // namespace siops
