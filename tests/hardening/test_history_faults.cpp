// The history of generations when its folder cannot take an entry, and when two runs keep theirs at
// once: the run stands, and an entry is whole or absent.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "app/cli/cli.h"
#include "bimonthly/history/run_history.h"
#include "hardening/hardening_support.h"
#include "support/demo_copy.h"
#include "support/test_support.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

// What the command line says (standard output, then standard error) for args after the folder.
std::string siopsSays(const std::string& configDir, std::vector<std::string> args, int* exit = nullptr) {
    args.insert(args.begin(), {"siops", "--config-dir", configDir});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    const int code = cli::run(static_cast<int>(argv.size()), argv.data(), out, err);
    if (exit) *exit = code;
    return out.str() + err.str();
}

// The core alone: a folder that takes no entry gives the reason and leaves nothing behind.
TEST(HistoryFaults, AFolderThatTakesNoEntryLeavesNothing) {
    struct Case {
        const char* name;
        std::size_t fileLimit;                            // as a full disk
        std::function<void(const std::string&)> prepare;  // on the history folder
        bool asOrdinaryUser;  // run as nobody; a folder of another user needs the tests to run as root
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a full disk", 100, [](const std::string& root) { fs::create_directories(root); }, false,
         "o arquivo passou do tamanho permitido"},
        {"a read-only folder of another user", 1 << 30,
         [](const std::string& root) {
             fs::create_directories(root);
             ::chmod(root.c_str(), 0555);
         },
         true, "e não permite gravação a este usuário"},
        {"a folder its owner made read-only", 1 << 30,
         [](const std::string& root) {
             fs::create_directories(root);
             ::chmod(root.c_str(), 0555);
         },
         false, "sem permissão para gravar na pasta"},
        {"a file where the folder should be", 1 << 30,
         [](const std::string& root) { test::writeFile(root.substr(0, root.size() - 1), "x"); }, false,
         "não foi possível criar a pasta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asOrdinaryUser && ::geteuid() != 0) continue;
        test::TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        const std::string root = dir.str() + "HISTORICO_SIOPS/",
                          file = dir.str() + "EXP_17_M221100_1612312_Receita.IMPT";
        test::writeFile(file, std::string(2000, 'x'));
        ::chmod(file.c_str(), 0644);
        c.prepare(root);
        history::RunToKeep run;
        run.year = 2016;
        run.bimester = 1;
        run.municipalityCode = "221100";
        run.started = run.finished = history::utcTimestamp();
        run.kindsAsked = {"receita"};
        run.files = {file};
        // The child can write no file of its own here (a full disk, another user): it answers by its
        // exit code.
        const int code = test::runWithFileSizeLimit(c.fileLimit, [&] {
            if (c.asOrdinaryUser && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                return 2;
            const history::KeepResult k = history::keepRun(root, run);
            if (k.kept) return 1;
            return k.notKeptReason.find(c.reason) != std::string::npos ? 0 : 3;
        });
        EXPECT_EQ(code, 0) << "1: kept; 3: another reason";
        EXPECT_EQ(namesIn(root), std::vector<std::string>{});
        ::chmod(root.c_str(), 0755);
    }
}

// The command line: the run succeeds as before and says in one line that it was not kept.
TEST(HistoryFaults, ARunWhoseHistoryCannotBeWrittenStillSucceeds) {
    test::DemoInstallation inst;
    fs::create_directories(inst.out());
    const std::string blocked = inst.data() + "HISTORICO_SIOPS";
    test::writeFile(blocked, "not a folder");
    const test::CommandResult r =
        test::runCommand(std::string(SIOPS_BIN_DIR) + "/siops --config-dir " + inst.inst() +
                         " gerar --bimestre 1 --ibge 221100 --versao 3.1.2 --saida " + inst.out());
    EXPECT_EQ(r.exit, 0) << r.out;
    EXPECT_NE(r.out.find("Arquivos Gerados Com Sucesso!"), std::string::npos) << r.out;
    const std::size_t at = r.out.find("Esta geração não foi guardada no histórico: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Esta geração não foi guardada", at + 1), std::string::npos) << r.out;
    // The history was not read: no "first run of the bimester" for a history that may hold others.
    EXPECT_EQ(r.out.find("Primeira geração deste bimestre"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("HISTORICO_SIOPS não é uma pasta"), std::string::npos) << r.out;
    EXPECT_EQ(test::readFile(blocked), "not a folder");
}

// Two runs at once on one installation (two machines of an office on one share): two whole
// entries, and no password in either.
TEST(HistoryFaults, TwoRunsAtOnceLeaveTwoWholeEntries) {
    test::DemoInstallation inst;
    fs::create_directories(inst.out());
    const std::string siops = std::string(SIOPS_BIN_DIR) + "/siops --config-dir " + inst.inst() +
                              " gerar --bimestre 6 --ibge 221100 --versao 3.1.2 --saida " + inst.out();
    test::ScopedEnv secret("SIOPS_DB_PASSWORD", std::string("S3cr3t-Hist"));
    const test::CommandResult r = test::runCommand("( " + siops + " > /dev/null 2>&1; echo \"a=$?\" ) & ( " +
                                                   siops + " > /dev/null 2>&1; echo \"b=$?\" ) & wait");
    EXPECT_NE(r.out.find("a=0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("b=0"), std::string::npos) << r.out;
    const std::string root = inst.data() + "HISTORICO_SIOPS/";
    const std::vector<history::Entry> entries = history::listEntries(root);
    ASSERT_EQ(entries.size(), 2u);
    for (const history::Entry& e : entries) {
        EXPECT_TRUE(e.usable()) << e.id << ": " << e.damage;
        std::string damage;
        EXPECT_TRUE(history::readEntryFiles(root, *e.manifest, damage)) << damage;
    }
    EXPECT_EQ(namesIn(root).size(), 2u);  // no temporary folder left
    EXPECT_EQ(test::filesContaining(root, "S3cr3t-Hist"), std::vector<std::string>{});
}

// Found by trying the commands: a restore that fails half-way, and a manifest's fault said in the
// JSON reader's English.
TEST(HistoryFaults, CommandsOnAKeptRunThatMeetAFault) {
    struct Case {
        const char* name;
        std::size_t fileLimit;  // as a full disk
        std::function<void(const std::string& entry)> damage;
        std::vector<std::string>
            args;  // after the command's name; "ID" and "OUT" stand for the run and the folder
        int exit;
        const char* says;  // in the output, when the child can write it
    };
    const std::vector<Case> cases = {
        {"a full disk while the files are restored",
         30000,
         [](const std::string&) {},
         {"historico", "--restaurar", "ID", "--saida", "OUT"},
         3,
         ""},
        {"a manifest that is no JSON, compared",
         1 << 30,
         [](const std::string& e) { test::writeFile(e + "/manifesto.json", "{\"exercicio\": 2016"); },
         {"diferencas", "ID"},
         3,
         "não é um JSON válido (posição "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::DemoInstallation inst;
        fs::create_directories(inst.out());
        const std::string root = inst.data() + "HISTORICO_SIOPS/", source = inst.root() + "source/";
        fs::create_directories(source);
        // Two files, the second large enough to meet the limit after the first was written whole.
        history::RunToKeep run;
        run.year = 2016;
        run.bimester = 1;
        run.municipalityCode = "221100";
        run.started = run.finished = history::utcTimestamp();
        run.kindsAsked = {"receita", "despesa"};
        run.files = {source + "EXP_17_M221100_1612312_Receita.IMPT",
                     source + "EXP_18_M221100_1612312_Despesa.IMPT"};
        test::writeFile(run.files[0], "01;1.1;V0:[>1,00<];#L1;#C1;\r\n");
        test::writeFile(run.files[1], std::string(40000, 'x'));
        const history::KeepResult k = history::keepRun(root, run);
        ASSERT_TRUE(k.kept) << k.notKeptReason;
        c.damage(root + k.kept->id);
        std::vector<std::string> args = {"siops", "--config-dir", inst.inst()};
        for (const std::string& a : c.args)
            args.push_back(a == "ID" ? k.kept->id : a == "OUT" ? inst.out() : a);
        const std::string said = inst.root() + "said";
        const int code = test::runWithFileSizeLimit(c.fileLimit, [&] {
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            std::ostringstream out, err;
            const int rc = cli::run(static_cast<int>(argv.size()), argv.data(), out, err);
            try {
                test::writeFile(said, out.str() + err.str());
            } catch (...) {  // the full disk
            }
            return rc;
        });
        EXPECT_EQ(code, c.exit);
        if (*c.says) {
            EXPECT_NE(test::readFile(said).find(c.says), std::string::npos) << test::readFile(said);
        }
        // Nothing restored, not even the first file; no temporary file left.
        EXPECT_EQ(namesIn(inst.out()), std::vector<std::string>{});
    }
}

// The history is checked where it is read: a kept file changed in place (its size and time as they
// were) is found by its content, a damaged entry shows in every listing its name matches, the
// default comparison takes the last two sound runs and names what it passed over, and a history that
// cannot be read is said, never listed as empty.
TEST(HistoryFaults, TheHistoryIsCheckedWhereItIsRead) {
    struct Case {
        const char* name;
        // Done to the installation once three runs of the 1st bimester are kept (ids oldest first).
        std::function<void(const test::DemoInstallation&, const std::vector<std::string>& ids)> damage;
        std::vector<std::string> args;  // after the folder of the installation
        int exit;
        std::vector<std::string> says;  // in the output
        std::vector<std::string> neverSays;
    };
    const auto root = [](const test::DemoInstallation& inst) { return inst.data() + "HISTORICO_SIOPS/"; };
    // The newest run's revenue file: other bytes, the same size and times.
    const auto changeInPlace = [root](const test::DemoInstallation& inst,
                                      const std::vector<std::string>& ids) {
        const std::string file = root(inst) + ids[2] + "/EXP_17_M221100_1612312_Receita.IMPT";
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        std::string bytes = test::readFile(file);
        bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == '9' ? '8' : '9';
        test::writeFile(file, bytes);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };
    const std::vector<Case> cases = {
        {"a file changed in place, listed",
         changeInPlace,
         {"historico"},
         0,
         {"danificada", "conteúdo diferente do manifesto: EXP_17_M221100_1612312_Receita.IMPT"},
         {}},
        {"a file changed in place, passed over by the default comparison",
         changeInPlace,
         {"diferencas"},
         1,
         {"foi deixada de lado: danificada (conteúdo diferente do manifesto", "alterada"},
         {}},
        {"an entry without its manifest, listed by bimester",
         [root](const test::DemoInstallation& inst, const std::vector<std::string>& ids) {
             fs::remove(root(inst) + ids[1] + "/manifesto.json");
         },
         {"historico", "--bimestre", "1"},
         0,
         {"danificada", "sem manifesto"},
         {}},
        {"an installation without NUVA.INI",
         [](const test::DemoInstallation& inst, const std::vector<std::string>&) {
             fs::remove(inst.inst() + "NUVA.INI");
         },
         {"historico"},
         3,
         {"NUVA.INI não foi encontrado"},
         {"Nenhuma geração guardada"}},
        {"a history folder that is a link to nothing",
         [root](const test::DemoInstallation& inst, const std::vector<std::string>&) {
             fs::remove_all(root(inst));
             fs::create_symlink(inst.root() + "gone", inst.data() + "HISTORICO_SIOPS");
         },
         {"diferencas"},
         3,
         {"é uma ligação simbólica para"},
         {"Nenhuma geração guardada"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::DemoInstallation inst;
        const std::string source = inst.root() + "source/";
        fs::create_directories(source);
        std::vector<std::string> ids;
        for (const char* amount : {"1,00", "2,00", "3,00"}) {
            history::RunToKeep run;
            run.year = 2016;
            run.bimester = 1;
            run.municipalityCode = "221100";
            run.started = run.finished = history::utcTimestamp();
            run.kindsAsked = {"receita"};
            run.files = {source + "EXP_17_M221100_1612312_Receita.IMPT"};
            test::writeFile(run.files[0], std::string("01;1.1;V0:[>") + amount + "<];#L1;#C1;\r\n");
            const history::KeepResult k = history::keepRun(root(inst), run);
            ASSERT_TRUE(k.kept) << k.notKeptReason;
            ids.push_back(k.kept->id);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // three end times
        }
        // Listed once before the damage: a listing remembers what it found sound.
        {
            const std::string listed = siopsSays(inst.inst(), {"historico"});
            ASSERT_EQ(listed.find("danificada"), std::string::npos) << listed;
        }
        c.damage(inst, ids);
        int code = -1;
        const std::string said = siopsSays(inst.inst(), c.args, &code);
        EXPECT_EQ(code, c.exit) << said;
        for (const std::string& s : c.says) EXPECT_NE(said.find(s), std::string::npos) << s << "\n" << said;
        for (const std::string& s : c.neverSays)
            EXPECT_EQ(said.find(s), std::string::npos) << s << "\n" << said;
    }
}

// The entry keeps the bytes the run wrote, whatever the output folder holds by the time it is kept
// (another machine's run of the same set, say).
TEST(HistoryFaults, AnEntryKeepsTheBytesTheRunWrote) {
    test::DemoInstallation inst;
    fs::create_directories(inst.out());
    RecordingUserInterface ui;
    test::HookedEvents events;
    Tdm dm(ui);
    GenerationRun generation(dm, ui, events);
    dm.initialize();
    const GenerationInput in = test::demoInput(inst, 1);
    ASSERT_EQ(generation.run(in), RunOutcome::Success);
    ASSERT_FALSE(generation.filesWritten().empty());
    std::map<std::string, std::string> written;
    for (const std::string& path : generation.filesWritten()) {
        written[fs::path(path).filename().string()] = test::readFile(path);
        test::writeFile(path, "another machine's run\r\n");
    }
    const history::KeepResult k = history::keepRun(
        inst.data() + "HISTORICO_SIOPS/", history::runToKeep(generation, in, "maria", history::utcTimestamp(),
                                                             history::utcTimestamp(), nullptr));
    ASSERT_TRUE(k.kept) << k.notKeptReason;
    for (const auto& [name, bytes] : written)
        EXPECT_TRUE(test::readFile(inst.data() + "HISTORICO_SIOPS/" + k.kept->id + "/" + name) == bytes)
            << name;
}

}  // namespace
}  // namespace siops
