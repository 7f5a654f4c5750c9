/*
 * Tests the configuration lookups: RETORNA_CAMINHO, which maps a code to a directory or a database
 * path built from NUVA.INI keys; readNuvaKey; programDirectory; PASTA_CONFIGURACAO with its
 * per-user copy; configurationProblem's messages; demo::writeNuvaIni; and the siops command line.
 * The ConfigTest fixture points NUVA_CONFIG_DIR at a fresh folder and unsets APPDATA, and each
 * test writes NUVA.INI into that folder. The lookups read the file again on every call, so a test
 * can rewrite the settings partway through and expect the next call to see the change. Tests that
 * change the working folder put it back before they end.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "fixtures/demo_installation.h"
#include "shell/config.h"
#include "shell/encoding.h"
#include "shell/errors.h"
#include "support/test_support.h"

namespace siops {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

using test::ScopedEnv;

using Keys = std::vector<std::pair<std::string, std::string>>;

// NUVA.INI as the accounting system writes it: Windows-1252 with CR LF.
void writeNuvaIni(const fs::path& file, const Keys& keys) {
    // Writes the section header first and then the keys in the order given, since the lookups read
    // their keys from [NUVA].
    std::string text = "[NUVA]\r\n";
    for (const auto& [k, v] : keys) text += k + "=" + v + "\r\n";
    // The text is built in UTF-8 and converted on write, so the AccentedRoot case reaches the disk
    // as Windows-1252 and is expected to come back as UTF-8.
    writeFile(file, utf8ToWin1252(text));
}

// Server mode, because Servidor is non-empty. Caminho_Base_Dados is the path as the server sees
// it, and Diretorio_Servidor is the same data as this workstation sees it.
const Keys kWorkedExample = {{"Ano", "2016"},
                             {"Servidor", "localhost/3050"},
                             {"SO_Servidor", "WINDOWS"},
                             {"Caminho_Base_Dados", "D:\\NUVA_8\\CIDADES\\X\\"},
                             {"Diretorio_Servidor", "N:\\NUVA_8\\CIDADES\\X\\"}};

// Returns a copy. The first key that matches exactly, case included, has its value replaced in
// place, so the order of keys in the file is kept. A key with no match is appended at the end.
Keys with(Keys keys, const std::string& key, const std::string& value) {
    for (auto& [k, v] : keys)
        if (k == key) {
            v = value;
            return keys;
        }
    keys.emplace_back(key, value);
    return keys;
}

// The program directory is a fresh folder, and APPDATA is unset unless a test sets it.
class ConfigTest : public ::testing::Test {
protected:
    // Declared before configDir so that it is built first. Members are initialized in declaration
    // order, and configDir reads dir.str().
    TempDir dir;
    ScopedEnv configDir{"NUVA_CONFIG_DIR", dir.str()};
    ScopedEnv appData{"APPDATA", std::nullopt};

    // Always writes the upper-case name NUVA.INI. Tests that need a lower-case file name call
    // writeNuvaIni directly.
    void settings(const Keys& keys) { writeNuvaIni(dir.path() / "NUVA.INI", keys); }
};

// One parameterized case. name becomes the gtest parameter name, so it may hold only letters,
// digits and underscores.
struct PathCase {
    const char* name;
    Keys keys;
    std::vector<std::pair<std::string, std::string>> codes;  // code -> result
};

class RetornaCaminho : public ConfigTest, public ::testing::WithParamInterface<PathCase> {};

// All codes of a case are checked against the same file. B forms are expected as Servidor, a
// colon, then the root plus ARQ and the year. D forms use Diretorio_Servidor. BK forms use
// Caminho_Base_Dados with no server prefix. Codes are matched without regard to case.
TEST_P(RetornaCaminho, GivesTheDirectoryOrDatabaseOfEachCode) {
    settings(GetParam().keys);
    // The code is streamed into the failure message, so a mismatch names the code that failed.
    for (const auto& [code, expected] : GetParam().codes) EXPECT_EQ(RETORNA_CAMINHO(code), expected) << code;
}

// No Servidor key, so local mode. The root is written with slashes, and the results are expected
// to keep slashes.
const Keys kLinuxRoots = {{"Ano", "2016"}, {"Caminho_Base_Dados", "/srv/nuva_8/cidades/x/"}};

// Worked examples. With Ano=2016, BS gives ARQ2017, DA gives ARQ2015, and DA3, B3A and BA3 all
// give ARQ2013. TD and EXE cut the root back to its NUVA_8 folder, matched without regard to case
// and written upper-case: "/mnt/nuva_8/cidades/x/" gives "/mnt/NUVA_8/TABDEF/". A root with no
// such folder, such as "N:\DADOS\X\", is used whole. Unknown codes give "" in server mode and the
// TABDEF path in local mode. The separator is "/" only for SO_Servidor exactly "LINUX"; "linux"
// still gives backslashes.
INSTANTIATE_TEST_SUITE_P(
    Codes, RetornaCaminho,
    ::testing::Values(PathCase{"WorkedExample",
                               kWorkedExample,
                               {{"B", "localhost/3050:D:\\NUVA_8\\CIDADES\\X\\ARQ2016\\"},
                                {"BS", "localhost/3050:D:\\NUVA_8\\CIDADES\\X\\ARQ2017\\"},
                                {"D", "N:\\NUVA_8\\CIDADES\\X\\ARQ2016\\"},
                                {"TD", "N:\\NUVA_8\\TABDEF\\"}}},
                      PathCase{"ServerModeRows",
                               kWorkedExample,
                               {{"DA", "N:\\NUVA_8\\CIDADES\\X\\ARQ2015\\"},
                                {"da3", "N:\\NUVA_8\\CIDADES\\X\\ARQ2013\\"},
                                {"BA", "localhost/3050:D:\\NUVA_8\\CIDADES\\X\\ARQ2015\\"},
                                {"BA2", "localhost/3050:D:\\NUVA_8\\CIDADES\\X\\ARQ2014\\"},
                                {"bs", "localhost/3050:D:\\NUVA_8\\CIDADES\\X\\ARQ2017\\"},
                                {"BS1", ""},
                                {"B2A", "localhost/3050:D:\\NUVA_8\\CIDADES\\X\\ARQ2014\\"},
                                {"B3A", "localhost/3050:D:\\NUVA_8\\CIDADES\\X\\ARQ2013\\"},
                                {"B4Ax", "localhost/3050:D:\\NUVA_8\\CIDADES\\X\\ARQ2012\\"},
                                {"TB", "localhost/3050:D:\\NUVA_8\\TABDEF\\"},
                                {"BK", "D:\\NUVA_8\\CIDADES\\X\\ARQ2016\\"},
                                {"BKA", "D:\\NUVA_8\\CIDADES\\X\\ARQ2015\\"},
                                {"BKT", "D:\\NUVA_8\\CIDADES\\X\\ARQ2016\\TEMP\\"},
                                {"AP", "N:\\NUVA_8\\CIDADES\\X\\"},
                                {"EXE", "N:\\NUVA_8\\"},
                                {"XYZ", ""},
                                {"DS", ""}}},
                      PathCase{"CodeTableSettingsOfTheirOwn",
                               with(with(with(kWorkedExample, "ServidorTABDEF", "tabsrv"),
                                         "Caminho_Base_Dados_TABDEF", "E:\\TAB\\"),
                                    "Diretorio_Servidor_TABDEF", "T:\\Nuva_8\\"),
                               {{"TD", "T:\\NUVA_8\\TABDEF\\"}, {"TB", "tabsrv:E:\\TAB\\TABDEF\\"}}},
                      PathCase{"BlankCodeTableDirectoryMeansTheDataDirectory",
                               with(with(kWorkedExample, "Diretorio_Servidor_TABDEF", "   "),
                                    "Caminho_Base_Dados_TABDEF", "E:\\TAB"),
                               {{"TD", "N:\\NUVA_8\\TABDEF\\"}, {"TB", "localhost/3050:E:\\TAB\\TABDEF\\"}}},
                      PathCase{"LinuxServer",
                               with(with(kWorkedExample, "SO_Servidor", "LINUX"), "Caminho_Base_Dados",
                                    "/dados/nuva_8/x/"),
                               {{"B", "localhost/3050:/dados/nuva_8/x/ARQ2016/"},
                                {"BS", "localhost/3050:/dados/nuva_8/x/ARQ2017/"},
                                {"BKT", "/dados/nuva_8/x/ARQ2016/TEMP/"},
                                {"TB", "localhost/3050:/dados/NUVA_8/TABDEF/"},
                                {"D", "N:\\NUVA_8\\CIDADES\\X\\ARQ2016\\"}}},
                      PathCase{"LowerCaseLinuxSelectsBackslash",
                               with(kWorkedExample, "SO_Servidor", "linux"),
                               {{"B", "localhost/3050:D:\\NUVA_8\\CIDADES\\X\\ARQ2016\\"}}},
                      PathCase{"RootWithoutInstallationFolder",
                               with(kWorkedExample, "Diretorio_Servidor", "N:\\DADOS\\X\\"),
                               {{"TD", "N:\\DADOS\\X\\TABDEF\\"}, {"EXE", "N:\\DADOS\\X\\"}}},
                      PathCase{"WorkstationPathsWrittenWithSlash",
                               with(kWorkedExample, "Diretorio_Servidor", "/mnt/nuva_8/cidades/x/"),
                               {{"D", "/mnt/nuva_8/cidades/x/ARQ2016/"},
                                {"DA1", "/mnt/nuva_8/cidades/x/ARQ2015/"},
                                {"TD", "/mnt/NUVA_8/TABDEF/"},
                                {"EXE", "/mnt/NUVA_8/"},
                                {"B", "localhost/3050:D:\\NUVA_8\\CIDADES\\X\\ARQ2016\\"}}},
                      PathCase{"LocalMode",
                               {{"ano", "2016"}, {"Caminho_Base_Dados", "C:\\Nuva_8\\CIDADES\\X\\"}},
                               {{"B", "C:\\Nuva_8\\CIDADES\\X\\ARQ2016\\"},
                                {"D", "C:\\Nuva_8\\CIDADES\\X\\ARQ2016\\"},
                                {"BK", "C:\\Nuva_8\\CIDADES\\X\\ARQ2016\\"},
                                {"DA", "C:\\Nuva_8\\CIDADES\\X\\ARQ2015\\"},
                                {"DA3", "C:\\Nuva_8\\CIDADES\\X\\ARQ2013\\"},
                                {"ba2", "C:\\Nuva_8\\CIDADES\\X\\ARQ2014\\"},
                                {"B3A", "C:\\Nuva_8\\CIDADES\\X\\ARQ2013\\"},
                                {"BS", "C:\\Nuva_8\\CIDADES\\X\\ARQ2017\\"},
                                {"BS5", "C:\\Nuva_8\\CIDADES\\X\\ARQ2017\\"},
                                {"AP", "C:\\Nuva_8\\CIDADES\\X\\"},
                                {"EXE", "C:\\NUVA_8\\"},
                                {"TD", "C:\\NUVA_8\\TABDEF\\"},
                                {"TB", "C:\\NUVA_8\\TABDEF\\"},
                                {"BKA", "C:\\NUVA_8\\TABDEF\\"},
                                {"XYZ", "C:\\NUVA_8\\TABDEF\\"}}},
                      PathCase{"LocalModeWithSlashRoot",
                               kLinuxRoots,
                               {{"D", "/srv/nuva_8/cidades/x/ARQ2016/"},
                                {"BS", "/srv/nuva_8/cidades/x/ARQ2017/"},
                                {"TD", "/srv/NUVA_8/TABDEF/"},
                                {"EXE", "/srv/NUVA_8/"}}},
                      PathCase{"LocalRootWithoutInstallationFolder",
                               {{"Ano", "2016"}, {"Caminho_Base_Dados", "C:\\DADOS\\"}},
                               {{"TD", "C:\\DADOS\\TABDEF\\"}, {"EXE", "C:\\DADOS\\"}}},
                      PathCase{"NonIntegerYearForRulesThatUseItAsText",
                               with(kWorkedExample, "Ano", "20x6"),
                               {{"D", "N:\\NUVA_8\\CIDADES\\X\\ARQ20x6\\"},
                                {"B", "localhost/3050:D:\\NUVA_8\\CIDADES\\X\\ARQ20x6\\"}}},
                      PathCase{"AccentedRoot",
                               with(kWorkedExample, "Diretorio_Servidor", "N:\\NUVA_8\\SÃO JOÃO\\"),
                               {{"D", "N:\\NUVA_8\\SÃO JOÃO\\ARQ2016\\"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// With no file, every key reads as empty and the mode is local. So D is "" + "ARQ" + "" + "\",
// which gives "ARQ\". AP is "", and readNuvaKey returns the default it is given.
TEST_F(ConfigTest, MissingConfigurationFileGivesLocalModeWithEmptyValues) {
    EXPECT_EQ(RETORNA_CAMINHO("D"), "ARQ\\");
    EXPECT_EQ(RETORNA_CAMINHO("B"), "ARQ\\");
    EXPECT_EQ(RETORNA_CAMINHO("AP"), "");
    EXPECT_EQ(readNuvaKey("SO_Servidor", "WINDOWS"), "WINDOWS");
    EXPECT_EQ(readNuvaKey("Ano"), "");
}

// Both the file name and the key names are matched without regard to case.
TEST_F(ConfigTest, TheFileIsFoundWithoutRegardToCaseAndReadAfreshEveryCall) {
    writeNuvaIni(dir.path() / "nuva.ini", {{"Ano", "2016"}, {"Caminho_Base_Dados", "/x/"}});
    EXPECT_EQ(RETORNA_CAMINHO("D"), "/x/ARQ2016/");
    // Rewriting the file changes the next answer, so nothing read earlier is kept between calls.
    writeNuvaIni(dir.path() / "nuva.ini", {{"Ano", "2017"}, {"Caminho_Base_Dados", "/x/"}});
    EXPECT_EQ(RETORNA_CAMINHO("D"), "/x/ARQ2017/");
    EXPECT_EQ(readNuvaKey("ANO"), "2017");
    // After the rename, the file is still found under its mixed-case name.
    fs::rename(dir.path() / "nuva.ini", dir.path() / "Nuva.Ini");
    EXPECT_EQ(readNuvaKey("ano"), "2017");
}

// Codes that add to or subtract from the year must turn Ano into an integer. A bad or empty Ano
// raises ErrorKind::Conversion, and the message quotes the value exactly as written.
TEST_F(ConfigTest, YearArithmeticRaisesTheConversionErrorForANonInteger) {
    for (const char* year : {"20x6", ""}) {
        settings(with(kWorkedExample, "Ano", year));
        for (const char* code : {"DA", "BA", "BS", "B2A", "BKA"}) {
            SCOPED_TRACE(std::string(year) + " " + code);
            try {
                RETORNA_CAMINHO(code);
                FAIL() << "no error";
            } catch (const AppError& e) {
                EXPECT_EQ(e.kind(), ErrorKind::Conversion);
                EXPECT_EQ(e.text(), "'" + std::string(year) + "' não é um número inteiro válido");
            }
        }
    }
    // Emptying Servidor switches to local mode. BS and DA still do arithmetic and fail, but D only
    // appends Ano as text, and it now uses Caminho_Base_Dados.
    settings(with(with(kWorkedExample, "Servidor", ""), "Ano", "20x6"));  // local mode
    EXPECT_THROW(RETORNA_CAMINHO("BS"), AppError);
    EXPECT_THROW(RETORNA_CAMINHO("DA"), AppError);
    EXPECT_EQ(RETORNA_CAMINHO("D"), "D:\\NUVA_8\\CIDADES\\X\\ARQ20x6\\");

    settings(kWorkedExample);  // a suffix that is not an integer
    try {
        // The message quotes 'X' in upper case for the code "DAx", so the code is upper-cased
        // before its suffix is parsed.
        RETORNA_CAMINHO("DAx");
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Conversion);
        EXPECT_EQ(e.text(), "'X' não é um número inteiro válido");
    }
}

// Codes that ensure a directory create only the last folder. That is why ARQ2016 is made here
// beforehand.
TEST_F(ConfigTest, CodesThatEnsureADirectoryCreateItOneLevelDeep) {
    const std::string ws = dir.str() + "ws/";
    // ws ends with a slash, so the workstation results below use slashes, while the server's path
    // keeps the backslashes of Caminho_Base_Dados.
    fs::create_directories(ws + "ARQ2016");
    // Server mode: the workstation's directory is made, the server's path is returned for "B" forms.
    settings({{"Ano", "2016"},
              {"Servidor", "srv"},
              {"Caminho_Base_Dados", "D:\\NUVA_8\\X\\"},
              {"Diretorio_Servidor", ws}});
    struct Case {
        const char* code;
        std::string result;
        std::string made;
    };
    // Each row holds the code, the expected result and the folder expected to exist. The B forms
    // (BKAB, TPB) return the server's path but create the folder on the workstation. The D forms
    // return the workstation path itself.
    const std::vector<Case> server = {
        {"BKAB", "D:\\NUVA_8\\X\\ARQ2016\\BCK\\", ws + "ARQ2016/BCK"},
        {"BKAD", ws + "ARQ2016/BCK/", ws + "ARQ2016/BCK"},
        {"TPB", "D:\\NUVA_8\\X\\ARQ2016\\TEMP\\", ws + "ARQ2016/TEMP"},
        {"tpd", ws + "ARQ2016/TEMP/", ws + "ARQ2016/TEMP"},
        {"DE", ws + "ARQ2016/EXPORTA/", ws + "ARQ2016/EXPORTA"},
        {"DI", ws + "ARQ2016/IMPORTA/", ws + "ARQ2016/IMPORTA"},
        {"RTM", ws + "RTM/", ws + "RTM"},
    };
    for (const auto& c : server) {
        EXPECT_EQ(RETORNA_CAMINHO(c.code), c.result) << c.code;
        // The folder must exist after the call, not only appear in the returned string.
        EXPECT_TRUE(fs::is_directory(c.made)) << c.code;
    }

    // In local mode both forms of each pair resolve to the same base path, and every folder is
    // made under it.
    const std::string base = dir.str() + "base/";
    fs::create_directories(base + "ARQ2016");
    settings({{"Ano", "2016"}, {"Caminho_Base_Dados", base}});
    for (const char* code : {"BKAB", "BKAD"}) EXPECT_EQ(RETORNA_CAMINHO(code), base + "ARQ2016/BCK/");
    for (const char* code : {"TPB", "TPD"}) EXPECT_EQ(RETORNA_CAMINHO(code), base + "ARQ2016/TEMP/");
    EXPECT_EQ(RETORNA_CAMINHO("DE"), base + "ARQ2016/EXPORTA/");
    EXPECT_EQ(RETORNA_CAMINHO("DI"), base + "ARQ2016/IMPORTA/");
    EXPECT_EQ(RETORNA_CAMINHO("RTM"), base + "RTM/");
    for (const char* sub : {"ARQ2016/BCK", "ARQ2016/TEMP", "ARQ2016/EXPORTA", "ARQ2016/IMPORTA", "RTM"})
        EXPECT_TRUE(fs::is_directory(base + sub)) << sub;
}

// ARQ2016 is created as a regular file, so making a folder inside it must fail.
TEST_F(ConfigTest, ADirectoryThatCannotBeCreatedRaisesTheMessage) {
    const std::string base = dir.str() + "base/";
    writeFile(base + "ARQ2016", "a regular file where the year's directory should be");
    settings({{"Ano", "2016"}, {"Caminho_Base_Dados", base}});
    struct Case {
        const char* code;
        std::string path;
    };
    // The expected message carries the full path with its trailing separator.
    const std::vector<Case> cases = {
        {"BKAD", base + "ARQ2016/BCK/"},  // parent is a regular file
        {"DE", base + "ARQ2016/EXPORTA/"},
    };
    for (const auto& c : cases) {
        try {
            RETORNA_CAMINHO(c.code);
            FAIL() << c.code << " gave no error";
        } catch (const AppError& e) {
            // A folder that cannot be created is reported as ErrorKind::Other, not as Conversion.
            EXPECT_EQ(e.kind(), ErrorKind::Other);
            EXPECT_EQ(e.text(), "Não é possível criar o diretório: " + c.path);
        }
    }

    // One level only: a missing year directory is not made on the way.
    settings({{"Ano", "2017"}, {"Caminho_Base_Dados", base}});
    // ARQ2017 is missing, and TPD must fail rather than create both levels. The next line checks
    // that the year folder was not made.
    EXPECT_THROW(RETORNA_CAMINHO("TPD"), AppError);
    EXPECT_FALSE(fs::exists(base + "ARQ2017"));
}

// On this platform "N:\..." is not an absolute path. Creating it could leave a folder named after
// that text in the working folder; an error is expected instead, and the working folder must stay
// empty.
TEST_F(ConfigTest, AWindowsPathIsNeverCreatedInTheWorkingDirectory) {
    settings(kWorkedExample);
    const fs::path oldCwd = fs::current_path();
    TempDir cwd;
    fs::current_path(cwd.path());
    try {
        RETORNA_CAMINHO("BKAD");
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.text(), "Não é possível criar o diretório: N:\\NUVA_8\\CIDADES\\X\\ARQ2016\\BCK\\");
    }
    // The working folder is restored before the check, so cwd can be inspected and later removed.
    fs::current_path(oldCwd);
    EXPECT_TRUE(fs::is_empty(cwd.path()));
}

// NUVA_CONFIG_DIR gives the program directory. When it is unset or blank ("  "), the canonical
// SIOPS_BIN_DIR with a trailing "/" is used instead.
TEST_F(ConfigTest, ProgramDirectoryComesFromTheEnvironmentOrTheExecutable) {
    EXPECT_EQ(programDirectory(), dir.str());
    const fs::path bin = fs::canonical(SIOPS_BIN_DIR);
    for (std::optional<std::string> value :
         {std::optional<std::string>(), std::optional<std::string>("  ")}) {
        ScopedEnv unset("NUVA_CONFIG_DIR", value);
        EXPECT_EQ(programDirectory(), bin.string() + "/");
    }
    // A value without a trailing separator gets one, so the result still equals dir.str().
    ScopedEnv noSlash("NUVA_CONFIG_DIR", dir.path().string());
    EXPECT_EQ(programDirectory(), dir.str());
}

// Terminal-services mode needs TERMINAL_SERVICES to be "S" in upper case. "N" and "s" both return
// the program directory and write nothing under APPDATA.
TEST_F(ConfigTest, OutsideTerminalServicesTheProgramDirectoryIsTheAnswer) {
    const TempDir home;
    ScopedEnv user("APPDATA", home.path().string());
    settings({{"TERMINAL_SERVICES", "N"}});
    EXPECT_EQ(PASTA_CONFIGURACAO("NUVA.INI", false), dir.str());
    settings({{"TERMINAL_SERVICES", "s"}});  // exactly "S"
    EXPECT_EQ(PASTA_CONFIGURACAO("NUVA.INI", false), dir.str());
    EXPECT_TRUE(fs::is_empty(home.path()));
}

// " S " counts as "S", so the value is trimmed. The file is then copied into a per-user folder
// under APPDATA, and lookups read that copy.
TEST_F(ConfigTest, TerminalServicesUsesAPerUserCopyThatIsNeverOverwritten) {
    const TempDir home;
    ScopedEnv user("APPDATA", home.path().string());
    settings({{"TERMINAL_SERVICES", " S "}, {"Ano", "2016"}, {"Caminho_Base_Dados", "/shared/"}});
    const std::string userDir = home.path().string() + "/Varentis/NUVA_8/";

    EXPECT_EQ(PASTA_CONFIGURACAO("NUVA.INI", false), userDir);
    // The copy must match the program directory's file byte for byte.
    EXPECT_EQ(readFile(userDir + "NUVA.INI"), readFile(dir.path() / "NUVA.INI"));
    EXPECT_EQ(RETORNA_CAMINHO("D"), "/shared/ARQ2016/");

    // The user's copy is what counts from now on; a newer program-directory file does not replace it.
    writeNuvaIni(userDir + "NUVA.INI", {{"Ano", "2020"}, {"Caminho_Base_Dados", "/mine/"}});
    settings({{"TERMINAL_SERVICES", "S"}, {"Ano", "2017"}, {"Caminho_Base_Dados", "/shared/"}});
    EXPECT_EQ(PASTA_CONFIGURACAO("NUVA.INI", false), userDir);
    EXPECT_EQ(RETORNA_CAMINHO("D"), "/mine/ARQ2020/");
    EXPECT_EQ(readNuvaKey("Ano"), "2020");

    // Forcing a copy over an existing one fails, and a failed copy falls back to the program directory.
    EXPECT_EQ(PASTA_CONFIGURACAO("NUVA.INI", true), dir.str());
    EXPECT_EQ(readNuvaKey("Ano", "x"), "2020");
    // Only NUVA.INI is left in the user folder, so the failed copy left nothing beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(userDir), {}), 1);  // no temporary left
}

// Each case leaves the per-user copy impossible: APPDATA unset, APPDATA blank, or APPDATA pointing
// at a regular file so that no folder can be created under it. The lookups then use the program
// directory's file.
TEST_F(ConfigTest, TerminalServicesFallsBackToTheProgramDirectory) {
    settings({{"TERMINAL_SERVICES", "S"}, {"Ano", "2016"}});
    const TempDir home;
    writeFile(home.path() / "file", "x");
    struct Case {
        const char* name;
        std::optional<std::string> appData;
    };
    const std::vector<Case> cases = {
        {"unset", std::nullopt},
        {"blank", std::string("   ")},
        {"cannot create the folder", (home.path() / "file").string()},
    };
    for (const auto& c : cases) {
        ScopedEnv user("APPDATA", c.appData);
        EXPECT_EQ(PASTA_CONFIGURACAO("NUVA.INI", false), dir.str()) << c.name;
        EXPECT_EQ(readNuvaKey("Ano"), "2016") << c.name;
    }
    // A file missing from the program directory cannot be copied.
    ScopedEnv user("APPDATA", home.path().string());
    // OUTRO.INI does not exist in the program directory, so there is nothing to copy. The program
    // directory is returned and no file appears in the user folder.
    EXPECT_EQ(PASTA_CONFIGURACAO("OUTRO.INI", false), dir.str());
    EXPECT_FALSE(fs::exists(home.path() / "Varentis" / "NUVA_8" / "OUTRO.INI"));
}

// The installer is expected to run once for each of the three lookups, so calls should reach 3.
TEST_F(ConfigTest, EveryLookupInstallsTheExceptionHandlerFirst) {
    int calls = 0;
    setExceptionHandlerInstaller([&] { ++calls; });
    PASTA_CONFIGURACAO("NUVA.INI", false);
    RETORNA_CAMINHO("D");
    readNuvaKey("Ano");
    // Reset before the test returns, because the lambda holds a reference to calls, a local
    // variable that ends with the test.
    setExceptionHandlerInstaller(nullptr);
    EXPECT_EQ(calls, 3);
}

// Relative paths of the file are taken from its folder, from whatever folder the program runs in;
// Windows paths and the server's own paths stay as written.
TEST_F(ConfigTest, RelativePathsAreTakenFromTheFolderOfTheConfigurationFile) {
    struct Case {
        const char* name;
        Keys keys;
        std::vector<std::pair<std::string, std::string>> codes;  // "DIR/" stands for the file's folder
    };
    // Local mode, with no Servidor key.
    const Keys local = {{"Ano", "2016"}};
    // Server mode with a Linux server, so the server's paths use slashes.
    const Keys server = {{"Ano", "2016"}, {"Servidor", "srv"}, {"SO_Servidor", "LINUX"}};
    const Case cases[] = {
        {"local, below the folder",
         with(local, "Caminho_Base_Dados", "dados/nuva_8/x/"),
         {{"D", "DIR/dados/nuva_8/x/ARQ2016/"},
          {"B", "DIR/dados/nuva_8/x/ARQ2016/"},
          {"BS", "DIR/dados/nuva_8/x/ARQ2017/"},
          {"TD", "DIR/dados/NUVA_8/TABDEF/"}}},
        {"local, the folder itself", with(local, "Caminho_Base_Dados", "./"), {{"D", "DIR/./ARQ2016/"}}},
        {"local, beside the folder",
         with(local, "Caminho_Base_Dados", "../outra/"),
         {{"B", "DIR/../outra/ARQ2016/"}}},
        {"local, absolute", with(local, "Caminho_Base_Dados", "/srv/x/"), {{"D", "/srv/x/ARQ2016/"}}},
        {"local, a Windows path", with(local, "Caminho_Base_Dados", "C:\\X\\"), {{"D", "C:\\X\\ARQ2016\\"}}},
        {"local, a relative Windows path",
         with(local, "Caminho_Base_Dados", "dados\\"),
         {{"D", "dados\\ARQ2016\\"}}},
        {"server, the workstation's folders",
         with(with(with(server, "Caminho_Base_Dados", "dados/"), "Diretorio_Servidor", "ws/"),
              "Diretorio_Servidor_TABDEF", "tab/nuva_8/"),
         {{"D", "DIR/ws/ARQ2016/"},
          {"AP", "DIR/ws/"},
          {"TD", "DIR/tab/NUVA_8/TABDEF/"},
          // The server resolves its own relative paths.
          {"B", "srv:dados/ARQ2016/"},
          {"BK", "dados/ARQ2016/"}}},
    };
    // The working folder moves to a folder with its own "dados" subfolder. A result resolved
    // against the working folder would then differ from the DIR/ expectations and be caught.
    const fs::path oldCwd = fs::current_path();
    const TempDir elsewhere;
    fs::create_directories(elsewhere.path() / "dados");
    fs::current_path(elsewhere.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings(c.keys);
        for (auto [code, expected] : c.codes) {
            // A leading "DIR/" (4 characters) is replaced by dir.str(), which already ends in a
            // separator. For example, "DIR/ws/ARQ2016/" becomes dir.str() + "ws/ARQ2016/".
            if (expected.rfind("DIR/", 0) == 0) expected.replace(0, 4, dir.str());
            EXPECT_EQ(RETORNA_CAMINHO(code), expected) << code;
        }
    }
    // A configuration folder given relative to the working folder gives absolute paths.
    settings(with(local, "Caminho_Base_Dados", "dados/"));
    // The working folder is set to the test folder's parent, and NUVA_CONFIG_DIR holds only the
    // folder's name. The result must still be the full path, not a relative one.
    fs::current_path(dir.path().parent_path());
    {
        ScopedEnv relative("NUVA_CONFIG_DIR", dir.path().filename().string());
        EXPECT_EQ(RETORNA_CAMINHO("D"), dir.str() + "dados/ARQ2016/");
    }
    fs::current_path(oldCwd);
}

// Every reason the configuration file cannot be used, named with the folder searched or the file.
TEST_F(ConfigTest, AConfigurationThatCannotBeUsedIsNamed) {
    // Appended to the messages for a folder that does not exist or is not a folder. The message
    // for a missing file words its hint differently.
    const std::string hint = " Indique a pasta da instalação (a que tem o NUVA.INI) com --config-dir PASTA.";
    // Builds the message for a file that was found but is damaged or incomplete, naming dir.str()
    // + "NUVA.INI" and the given reason.
    const auto damaged = [this](const std::string& reason) {
        return "O arquivo de configuração \"" + dir.str() +
               "NUVA.INI\" está danificado ou incompleto: " + reason +
               ". Corrija-o ou restaure uma cópia do NUVA.INI da instalação.";
    };
    const Keys good = {{"Ano", "2016"}, {"Caminho_Base_Dados", "/x/"}};
    struct Case {
        const char* name;
        std::function<void()> setUp;
        // When empty, the loop uses dir.str(), so only the folder cases point elsewhere.
        std::optional<std::string> configDir;  // NUVA_CONFIG_DIR; the test's folder when not given
        // std::nullopt means configurationProblem must report the configuration as usable.
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {"a usable file", [&] { settings(good); }, {}, std::nullopt},
        {"a usable file in lower case",
         [&] { writeNuvaIni(dir.path() / "nuva.ini", good); },
         {},
         std::nullopt},
        {"a usable file in server mode",
         [&] { settings(with(with(good, "Servidor", "srv"), "Diretorio_Servidor", "N:\\X\\")); },
         {},
         std::nullopt},
        {"the folder does not exist", [] {}, dir.str() + "nowhere",
         "O arquivo de configuração NUVA.INI não foi encontrado: a pasta \"" + dir.str() +
             "nowhere/\", onde ele é procurado, não existe." + hint},
        {"the folder is a file", [&] { writeFile(dir.path() / "file", "x"); }, dir.str() + "file",
         "O arquivo de configuração NUVA.INI não foi encontrado: \"" + dir.str() +
             "file/\", onde ele é procurado, não é uma pasta." + hint},
        {"no NUVA.INI in the folder",
         [] {},
         {},
         "O arquivo de configuração NUVA.INI não foi encontrado na pasta \"" + dir.str() +
             "\". Coloque nela o NUVA.INI da instalação ou indique a pasta da instalação (a que tem o NUVA.INI) "
             "com --config-dir PASTA."},
        {"NUVA.INI is a folder",
         [&] { fs::create_directory(dir.path() / "NUVA.INI"); },
         {},
         "O arquivo de configuração \"" + dir.str() +
             "NUVA.INI\" não pôde ser lido: é uma pasta, não um arquivo."},
        {"binary garbage",
         [&] {
             // The length 14 is given explicitly so the embedded zero bytes are kept: 1 + 3 + 2 +
             // 2 + 6 = 14 bytes.
             writeFile(dir.path() / "NUVA.INI", std::string("\x7F"
                                                            "ELF\x02\x01\0\0[NUVA]",
                                                            14));
         },
         {},
         damaged("não é um arquivo de texto")},
        {"no section NUVA",
         [&] { writeFile(dir.path() / "NUVA.INI", "[OUTRA]\r\nAno=2016\r\n"); },
         {},
         damaged("falta a seção [NUVA]")},
        {"no Ano",
         [&] {
             // Ano is absent, while Caminho_Base_Dados is present.
             settings({{"Caminho_Base_Dados", "/x/"}});
         },
         {},
         damaged("falta o exercício (Ano)")},
        {"an Ano that is no year",
         [&] { settings(with(good, "Ano", "20x6")); },
         {},
         damaged("o exercício (Ano=20x6) não é um ano")},
        {"no Caminho_Base_Dados",
         [&] {
             // A value of a single space counts as missing, so values are trimmed before the
             // check.
             settings({{"Ano", "2016"}, {"Caminho_Base_Dados", " "}});
         },
         {},
         damaged("falta a pasta das bases de dados (Caminho_Base_Dados)")},
        {"server mode without Diretorio_Servidor",
         [&] { settings(with(good, "Servidor", "srv")); },
         {},
         damaged("falta a pasta das bases de dados vista desta estação (Diretorio_Servidor), que o modo "
                 "servidor exige")},
    };
    // Each case starts from an empty folder, so a file or folder left by the previous case cannot
    // change the result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        c.setUp();
        // Set per iteration, so each case sees only its own NUVA_CONFIG_DIR.
        ScopedEnv configDir("NUVA_CONFIG_DIR", c.configDir.value_or(dir.str()));
        EXPECT_EQ(configurationProblem(), c.problem);
    }

    // In terminal-services mode the user's copy is the file read, and the one named.
    const TempDir home;
    // In terminal-services mode the message must name the user's copy. Here the copy lacks Ano
    // while the program directory's file is usable.
    ScopedEnv user("APPDATA", home.path().string());
    const std::string userDir = home.path().string() + "/Varentis/NUVA_8/";
    settings(with(good, "TERMINAL_SERVICES", "S"));
    // The copy exists before any lookup, so it is not overwritten from the program directory's
    // good file.
    fs::create_directories(userDir);
    writeNuvaIni(userDir + "NUVA.INI", {{"Caminho_Base_Dados", "/x/"}});
    EXPECT_EQ(
        configurationProblem(),
        "O arquivo de configuração \"" + userDir +
            "NUVA.INI\" está danificado ou incompleto: falta o exercício (Ano). Corrija-o ou restaure uma "
            "cópia do NUVA.INI da instalação.");
}

// The demo made again over an installation keeps its NUVA.INI as the user wrote it: the encoding,
// the mark, the line ends and the comments; every key the program reads is its own.
TEST_F(ConfigTest, TheDemoSetsItsKeysInTheFileItFinds) {
    // Starts from a lower-case file with a leading mark, LF line ends, a comment line and an old
    // Ano and root.
    writeFile(dir.path() / "nuva.ini",
              "\xEF\xBB\xBF; instalação de São João\n[NUVA]\nAno=2015\nCaminho_Base_Dados=/antiga/\n"
              "Diretorio_Servidor_TABDEF=/tab/\n");
    // The file is rewritten in place. Ano becomes 2016, Caminho_Base_Dados becomes dir.str(),
    // Diretorio_Servidor_TABDEF is emptied, and the missing keys are appended with LF after the
    // existing ones.
    demo::writeNuvaIni(dir.str(), 2016, "");
    EXPECT_EQ(readFile(dir.path() / "nuva.ini"),
              "\xEF\xBB\xBF; instalação de São João\n[NUVA]\nAno=2016\nCaminho_Base_Dados=" + dir.str() +
                  "\nDiretorio_Servidor_TABDEF=\nServidor=\nSO_Servidor=LINUX\nDiretorio_Servidor=\n"
                  "TERMINAL_SERVICES=N\nDLL=\n");
    // No second, upper-case file is created beside the lower-case one.
    EXPECT_FALSE(fs::exists(dir.path() / "NUVA.INI"));
    // The new root has no NUVA_8 folder, so TD uses the root whole: dir.str() + "TABDEF/".
    EXPECT_EQ(RETORNA_CAMINHO("TD"), dir.str() + "TABDEF/");

    // Binary garbage is no file to keep: it is replaced whole.
    writeFile(dir.path() / "nuva.ini", std::string("\x7F"
                                                   "ELF\0\0[NUVA]\r\nAno=2015\r\n",
                                                   24));
    demo::writeNuvaIni(dir.str(), 2016, "");
    // rfind at position 0 tests for a prefix. The file must now begin with a freshly written
    // [NUVA] section using CR LF.
    EXPECT_EQ(readFile(dir.path() / "nuva.ini").rfind("[NUVA]\r\nAno=2016\r\n", 0), 0u);
    // The rewritten file is reported as usable.
    EXPECT_EQ(configurationProblem(), std::nullopt);
}

// Runs the command line; returns its exit status, standard output and standard error.
struct RunResult {
    // The exit code, or -1 when the process did not exit normally.
    int status;
    std::string out, err;
};

// Runs the built siops binary through the shell. Standard output and standard error go to files in
// work, which are read back after the run.
RunResult runSiops(const std::string& args, const TempDir& work) {
    const std::string outFile = work.str() + "out.txt", errFile = work.str() + "err.txt";
    const std::string command =
        std::string("'") + SIOPS_BIN_DIR + "/siops' " + args + " >'" + outFile + "' 2>'" + errFile + "'";
    const int raw = std::system(command.c_str());
    // WEXITSTATUS is meaningful only when WIFEXITED is true, so a process that ended any other way
    // gives -1.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(outFile), readFile(errFile)};
}

// Each code's result is printed on its own line in the order given. Exit status 0 means every code
// succeeded.
TEST_F(ConfigTest, CommandLinePrintsEachCodeAndTheErrorOfACodeThatFails) {
    const TempDir work;
    settings(kWorkedExample);
    const std::string config = "--config-dir '" + dir.str() + "' caminho ";

    RunResult r = runSiops(config + "B BS D TD", work);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "localhost/3050:D:\\NUVA_8\\CIDADES\\X\\ARQ2016\\\n"
              "localhost/3050:D:\\NUVA_8\\CIDADES\\X\\ARQ2017\\\n"
              "N:\\NUVA_8\\CIDADES\\X\\ARQ2016\\\n"
              "N:\\NUVA_8\\TABDEF\\\n");
    EXPECT_EQ(r.err, "");

    // Ano=20x6 breaks only BS, which needs arithmetic. D and TD are still printed, and the status
    // becomes 1.
    settings(with(kWorkedExample, "Ano", "20x6"));
    r = runSiops(config + "D BS TD", work);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "N:\\NUVA_8\\CIDADES\\X\\ARQ20x6\\\nN:\\NUVA_8\\TABDEF\\\n");
    // The file's fault first, then each code as the lookups answer it.
    EXPECT_EQ(
        r.err,
        "O arquivo de configuração \"" + dir.str() +
            "NUVA.INI\" está danificado ou incompleto: o exercício (Ano=20x6) não é um ano. Corrija-o ou "
            "restaure uma cópia do NUVA.INI da instalação.\n"
            "Data ou Número Inválido.\n Verifique se os dados digitados estão dentro da faixa permitida! "
            "O seguinte Erro Ocorreu:'20x6' não é um número inteiro válido\n");

    // A folder that does not exist still prints D as in local mode with empty values, "ARQ\". The
    // folder problem goes to standard error and the status is 1.
    r = runSiops("--config-dir '" + dir.str() + "nowhere' caminho D", work);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ARQ\\\n");
    EXPECT_EQ(r.err,
              "O arquivo de configuração NUVA.INI não foi encontrado: a pasta \"" + dir.str() +
                  "nowhere/\", onde ele é procurado, não existe. Indique a pasta da instalação (a que tem "
                  "o NUVA.INI) com --config-dir PASTA.\n");

    // --help exits with 0 and prints usage text on standard output.
    r = runSiops(config + "--help", work);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Uso: siops"), std::string::npos);
}

}  // namespace
}  // namespace siops
