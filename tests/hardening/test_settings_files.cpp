// NUVA.INI as a user meets it through the command line: the encodings it comes in, a folder given
// that is not the installation's, a file missing, unreadable or damaged, and relative paths run from
// another installation's folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "fixtures/demo_installation.h"
#include "hardening/hardening_support.h"
#include "shell/encoding.h"
#include "shell/ini_file.h"
#include "support/demo_copy.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

const std::string kSiops = std::string(SIOPS_BIN_DIR) + "/siops";
const std::string kSuccess = "Arquivos Gerados Com Sucesso!";
const std::string kNotFound = "Base de Dados do sistema não encontrada !!! O Sistema será finalizado.";

// The bytes of a file with one key's line replaced (the line ends kept).
std::string withLine(const std::string& bytes, const std::string& key, const std::string& line) {
    const size_t at = bytes.find(key + "=");
    const size_t end = bytes.find('\r', at);
    return bytes.substr(0, at) + line + bytes.substr(end);
}

TEST(SettingsFiles, NuvaIniAsTheCommandLineReadsIt) {
    test::TempDir dir;
    // Ordinary users run the unreadable-file row: every folder on the way is open to them.
    ::chmod(dir.str().c_str(), 0755);
    const std::string inst = dir.str() + "JOÃO/";    // an accented installation folder
    const std::string decoy = dir.str() + "outra/";  // another installation: the working folder of every run
    siops::test::copyDemoInstallation(inst);
    siops::test::copyDemoInstallation(decoy);
    const std::string asWritten = test::readFile(inst + "NUVA.INI");  // Windows-1252, as a new file
    ASSERT_NE(asWritten.find("JO\xC3O"), std::string::npos);
    const std::string utf8 = win1252ToUtf8(asWritten);
    const std::string decoySettings = decoy + "ARQ2016/SIOPSNUVA.INI";
    for (const char* folder : {"vazia", "ruim"}) fs::create_directories(dir.str() + folder);
    test::writeFile(dir.str() + "arquivo", "x");
    const bool root = ::geteuid() == 0;
    const std::string home = dir.str() + "casa/";
    fs::create_directories(home);
    ::chmod(home.c_str(), 0777);

    struct Case {
        const char* name;
        std::string nuvaIni;    // written into the folder given before the run; empty: none written
        std::string configDir;  // --config-dir
        int exit;
        std::vector<std::string> says;  // in this order, from the first line
        std::vector<std::string> neverSays;
        bool asAnotherUser = false;  // the file unreadable; run as nobody when the test runs as root
        std::function<void()> check = {};
        std::function<void()> setUp = {};  // before the run
    };
    static constexpr char kElfStart[] = {'\x7F', 'E',  'L',  'F',  '\x02', '\x01', '\x01',
                                         '\0',   '\0', '\0', '\0', '\xFF', '\xFE'};
    // "[NUVA]\r\nAno=2016" as UTF-16 with its mark (the size from the array: its final NUL is the last
    // character's second byte).
    static constexpr char kUtf16[] = "\xFF\xFE[\0N\0U\0V\0A\0]\0\r\0\n\0A\0n\0o\0=\0002\0000\0001\0006";
    const std::string bad = dir.str() + "ruim/";
    const Case cases[] = {
        {"Windows-1252, as the accounting system writes it", asWritten, inst, 0, {kSuccess}, {kNotFound}},
        {"UTF-8 without a mark, with an accented data path",
         utf8,
         inst,
         0,
         {kSuccess},
         {kNotFound},
         false,
         [&] {
             // Read, and written back as it was.
             EXPECT_EQ(test::readFile(inst + "NUVA.INI"), utf8);
             EXPECT_TRUE(fs::exists(inst + "ARQ2016/SIOPSNUVA.INI"));
         }},
        // The module's own settings too: a UTF-8 SIOPSNUVA.INI with a mark and LF keeps them, and its
        // comment; the values of the run are written in UTF-8.
        {"UTF-8 with a mark",
         "\xEF\xBB\xBF" + utf8,
         inst,
         0,
         {kSuccess},
         {kNotFound},
         false,
         [&] {
             EXPECT_EQ(test::readFile(inst + "ARQ2016/SIOPSNUVA.INI"),
                       "\xEF\xBB\xBF; configurações de São João\n[SIOPS]\nEMPRESA=\nNOME=\nCAMINHO=" +
                           dir.str() + "saida3/\nIBGE=221100\nVERSAO=3.1.2\n");
         },
         [&] {
             test::writeFile(
                 inst + "ARQ2016/SIOPSNUVA.INI",
                 "\xEF\xBB\xBF; configurações de São João\n[SIOPS]\nEMPRESA=\nNOME=\nCAMINHO=/antiga/\n"
                 "IBGE=2211\nVERSAO=3.1.2\n");
         }},
        {"a relative data path, run from another installation's folder",
         withLine(asWritten, "Caminho_Base_Dados", "Caminho_Base_Dados=./"),
         inst,
         0,
         {kSuccess},
         {kNotFound},
         false,
         [&] {
             EXPECT_FALSE(fs::exists(decoySettings)) << "the other installation's settings were written";
             EXPECT_TRUE(fs::exists(inst + "ARQ2016/SIOPSNUVA.INI"));
         }},
        {"a folder that does not exist",
         "",
         dir.str() + "nenhuma",
         3,
         {"O arquivo de configuração NUVA.INI não foi encontrado: a pasta \"" + dir.str() + "nenhuma/\"",
          "--config-dir PASTA", kNotFound},
         {"ARQ\\", kSuccess}},
        {"a folder without NUVA.INI",
         "",
         dir.str() + "vazia/",
         3,
         {"O arquivo de configuração NUVA.INI não foi encontrado na pasta \"" + dir.str() + "vazia/\"",
          kNotFound},
         {"ARQ\\", kSuccess}},
        {"a file given as the folder",
         "",
         dir.str() + "arquivo",
         3,
         {"\"" + dir.str() + "arquivo/\", onde ele é procurado, não é uma pasta", kNotFound},
         {"ARQ\\", kSuccess}},
        {"binary garbage",
         // An ELF header's first bytes: the size is the array's, never counted by hand.
         std::string(std::begin(kElfStart), std::end(kElfStart)),
         bad,
         3,
         {"O arquivo de configuração \"" + bad + "NUVA.INI\" está danificado", "não é um arquivo de texto"},
         {"ARQ\\", kSuccess, kNotFound}},
        // A damaged file is said alone: the database is there all the same.
        {"UTF-16",
         std::string(std::begin(kUtf16), std::end(kUtf16)),
         bad,
         3,
         {"O arquivo de configuração \"" + bad + "NUVA.INI\" está danificado", "não é um arquivo de texto"},
         {"ARQ\\", kSuccess, kNotFound}},
        {"an empty file",
         std::string(),
         bad,
         3,
         {"\"" + bad + "NUVA.INI\" está danificado ou incompleto: falta a seção [NUVA]"},
         {"ARQ\\", kSuccess, kNotFound},
         false,
         {},
         [&] { test::writeFile(bad + "NUVA.INI", ""); }},
        {"an Ano that is no year",
         withLine(asWritten, "Ano", "Ano=20x6"),
         bad,
         3,
         {"\"" + bad + "NUVA.INI\" está danificado ou incompleto", "20x6"},
         {"ARQ\\", kSuccess, kNotFound}},
        {"no section NUVA",
         "[NUVA8]\r\nAno=2016\r\nCaminho_Base_Dados=" + inst + "\r\n",
         bad,
         3,
         {"\"" + bad + "NUVA.INI\" está danificado ou incompleto: falta a seção [NUVA]"},
         {"ARQ\\", kSuccess, kNotFound}},
        {"no Ano",
         withLine(asWritten, "Ano", ";Ano=2016"),
         bad,
         3,
         {"\"" + bad + "NUVA.INI\" está danificado ou incompleto: falta o exercício (Ano)"},
         {"ARQ\\", kSuccess, kNotFound}},
        {"a file this user cannot read",
         asWritten,
         bad,
         3,
         {"O arquivo de configuração \"" + bad +
          "NUVA.INI\" não pôde ser lido: este usuário não tem permissão"},
         {"Permission denied", kSuccess, kNotFound},
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.str() + "saida" + std::to_string(++n) + "/";
        fs::create_directories(out);
        if (!c.nuvaIni.empty()) {
            test::writeFile(c.configDir + "NUVA.INI", c.nuvaIni);
            ::chmod((c.configDir + "NUVA.INI").c_str(), c.asAnotherUser ? 0 : 0644);
        }
        // With a home of its own, as an ordinary user has, and without the engine folder this test
        // process made for itself.
        if (c.setUp) c.setUp();
        const std::string as =
            c.asAnotherUser && root
                ? "runuser -u nobody -- env -u FIREBIRD HOME=" + test::shellQuoted(home) + " "
                : "";
        const test::CommandResult r = test::runCommand(
            "cd " + test::shellQuoted(decoy) + " && timeout 60 " + as + kSiops + " --config-dir " +
            test::shellQuoted(c.configDir) + " gerar --bimestre 1 --ibge 221100 --versao 3.1.2 --saida " +
            test::shellQuoted(out) + " 2>&1");
        EXPECT_EQ(r.exit, c.exit) << r.out;
        size_t from = 0;
        for (const std::string& s : c.says) {
            const size_t at = r.out.find(s, from);
            EXPECT_NE(at, std::string::npos) << "\"" << s << "\" (in this order) in:\n" << r.out;
            if (at != std::string::npos) from = at + s.size();
        }
        if (c.exit != 0) {
            EXPECT_EQ(r.out.rfind("O arquivo de configuração ", 0), 0u) << "what is wrong comes first:\n"
                                                                        << r.out;
        }
        for (const std::string& s : c.neverSays)
            EXPECT_EQ(r.out.find(s), std::string::npos) << s << " in:\n" << r.out;
        if (c.check) c.check();
        EXPECT_FALSE(fs::exists(decoySettings));
        if (c.configDir == bad) fs::remove(bad + "NUVA.INI");
    }
}

}  // namespace
}  // namespace siops
