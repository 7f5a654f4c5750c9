#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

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

// Sets or clears an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

using Keys = std::vector<std::pair<std::string, std::string>>;

// NUVA.INI as the accounting system writes it: Windows-1252 with CR LF.
void writeNuvaIni(const fs::path& file, const Keys& keys) {
    std::string text = "[NUVA]\r\n";
    for (const auto& [k, v] : keys) text += k + "=" + v + "\r\n";
    writeFile(file, utf8ToWin1252(text));
}

const Keys kWorkedExample = {{"Ano", "2016"},
                             {"Servidor", "localhost/3050"},
                             {"SO_Servidor", "WINDOWS"},
                             {"Caminho_Base_Dados", "D:\\NUVA_8\\CIDADES\\X\\"},
                             {"Diretorio_Servidor", "N:\\NUVA_8\\CIDADES\\X\\"}};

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
    TempDir dir;
    ScopedEnv configDir{"NUVA_CONFIG_DIR", dir.str()};
    ScopedEnv appData{"APPDATA", std::nullopt};

    void settings(const Keys& keys) { writeNuvaIni(dir.path() / "NUVA.INI", keys); }
};

struct PathCase {
    const char* name;
    Keys keys;
    std::vector<std::pair<std::string, std::string>> codes;  // code -> result
};

class RetornaCaminho : public ConfigTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(RetornaCaminho, GivesTheDirectoryOrDatabaseOfEachCode) {
    settings(GetParam().keys);
    for (const auto& [code, expected] : GetParam().codes) EXPECT_EQ(RETORNA_CAMINHO(code), expected) << code;
}

const Keys kLinuxRoots = {{"Ano", "2016"}, {"Caminho_Base_Dados", "/srv/nuva_8/cidades/x/"}};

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

TEST_F(ConfigTest, MissingConfigurationFileGivesLocalModeWithEmptyValues) {
    EXPECT_EQ(RETORNA_CAMINHO("D"), "ARQ\\");
    EXPECT_EQ(RETORNA_CAMINHO("B"), "ARQ\\");
    EXPECT_EQ(RETORNA_CAMINHO("AP"), "");
    EXPECT_EQ(readNuvaKey("SO_Servidor", "WINDOWS"), "WINDOWS");
    EXPECT_EQ(readNuvaKey("Ano"), "");
}

TEST_F(ConfigTest, TheFileIsFoundWithoutRegardToCaseAndReadAfreshEveryCall) {
    writeNuvaIni(dir.path() / "nuva.ini", {{"Ano", "2016"}, {"Caminho_Base_Dados", "/x/"}});
    EXPECT_EQ(RETORNA_CAMINHO("D"), "/x/ARQ2016/");
    writeNuvaIni(dir.path() / "nuva.ini", {{"Ano", "2017"}, {"Caminho_Base_Dados", "/x/"}});
    EXPECT_EQ(RETORNA_CAMINHO("D"), "/x/ARQ2017/");
    EXPECT_EQ(readNuvaKey("ANO"), "2017");
    fs::rename(dir.path() / "nuva.ini", dir.path() / "Nuva.Ini");
    EXPECT_EQ(readNuvaKey("ano"), "2017");
}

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
    settings(with(with(kWorkedExample, "Servidor", ""), "Ano", "20x6"));  // local mode
    EXPECT_THROW(RETORNA_CAMINHO("BS"), AppError);
    EXPECT_THROW(RETORNA_CAMINHO("DA"), AppError);
    EXPECT_EQ(RETORNA_CAMINHO("D"), "D:\\NUVA_8\\CIDADES\\X\\ARQ20x6\\");

    settings(kWorkedExample);  // a suffix that is not an integer
    try {
        RETORNA_CAMINHO("DAx");
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Conversion);
        EXPECT_EQ(e.text(), "'X' não é um número inteiro válido");
    }
}

TEST_F(ConfigTest, CodesThatEnsureADirectoryCreateItOneLevelDeep) {
    const std::string ws = dir.str() + "ws/";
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
        EXPECT_TRUE(fs::is_directory(c.made)) << c.code;
    }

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

TEST_F(ConfigTest, ADirectoryThatCannotBeCreatedRaisesTheMessage) {
    const std::string base = dir.str() + "base/";
    writeFile(base + "ARQ2016", "a regular file where the year's directory should be");
    settings({{"Ano", "2016"}, {"Caminho_Base_Dados", base}});
    struct Case {
        const char* code;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"BKAD", base + "ARQ2016/BCK/"},  // parent is a regular file
        {"DE", base + "ARQ2016/EXPORTA/"},
    };
    for (const auto& c : cases) {
        try {
            RETORNA_CAMINHO(c.code);
            FAIL() << c.code << " gave no error";
        } catch (const AppError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Other);
            EXPECT_EQ(e.text(), "Não é possível criar o diretório: " + c.path);
        }
    }

    // One level only: a missing year directory is not made on the way.
    settings({{"Ano", "2017"}, {"Caminho_Base_Dados", base}});
    EXPECT_THROW(RETORNA_CAMINHO("TPD"), AppError);
    EXPECT_FALSE(fs::exists(base + "ARQ2017"));
}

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
    fs::current_path(oldCwd);
    EXPECT_TRUE(fs::is_empty(cwd.path()));
}

TEST_F(ConfigTest, ProgramDirectoryComesFromTheEnvironmentOrTheExecutable) {
    EXPECT_EQ(programDirectory(), dir.str());
    const fs::path bin = fs::canonical(SIOPS_BIN_DIR);
    for (std::optional<std::string> value :
         {std::optional<std::string>(), std::optional<std::string>("  ")}) {
        ScopedEnv unset("NUVA_CONFIG_DIR", value);
        EXPECT_EQ(programDirectory(), bin.string() + "/");
    }
    ScopedEnv noSlash("NUVA_CONFIG_DIR", dir.path().string());
    EXPECT_EQ(programDirectory(), dir.str());
}

TEST_F(ConfigTest, OutsideTerminalServicesTheProgramDirectoryIsTheAnswer) {
    const TempDir home;
    ScopedEnv user("APPDATA", home.path().string());
    settings({{"TERMINAL_SERVICES", "N"}});
    EXPECT_EQ(PASTA_CONFIGURACAO("NUVA.INI", false), dir.str());
    settings({{"TERMINAL_SERVICES", "s"}});  // exactly "S"
    EXPECT_EQ(PASTA_CONFIGURACAO("NUVA.INI", false), dir.str());
    EXPECT_TRUE(fs::is_empty(home.path()));
}

TEST_F(ConfigTest, TerminalServicesUsesAPerUserCopyThatIsNeverOverwritten) {
    const TempDir home;
    ScopedEnv user("APPDATA", home.path().string());
    settings({{"TERMINAL_SERVICES", " S "}, {"Ano", "2016"}, {"Caminho_Base_Dados", "/shared/"}});
    const std::string userDir = home.path().string() + "/Varentis/NUVA_8/";

    EXPECT_EQ(PASTA_CONFIGURACAO("NUVA.INI", false), userDir);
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
    EXPECT_EQ(std::distance(fs::directory_iterator(userDir), {}), 1);  // no temporary left
}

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
    EXPECT_EQ(PASTA_CONFIGURACAO("OUTRO.INI", false), dir.str());
    EXPECT_FALSE(fs::exists(home.path() / "Varentis" / "NUVA_8" / "OUTRO.INI"));
}

TEST_F(ConfigTest, EveryLookupInstallsTheExceptionHandlerFirst) {
    int calls = 0;
    setExceptionHandlerInstaller([&] { ++calls; });
    PASTA_CONFIGURACAO("NUVA.INI", false);
    RETORNA_CAMINHO("D");
    readNuvaKey("Ano");
    setExceptionHandlerInstaller(nullptr);
    EXPECT_EQ(calls, 3);
}

// Runs the command line; returns its exit status, standard output and standard error.
struct RunResult {
    int status;
    std::string out, err;
};

RunResult runSiops(const std::string& args, const TempDir& work) {
    const std::string outFile = work.str() + "out.txt", errFile = work.str() + "err.txt";
    const std::string command =
        std::string("'") + SIOPS_BIN_DIR + "/siops' " + args + " >'" + outFile + "' 2>'" + errFile + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(outFile), readFile(errFile)};
}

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

    settings(with(kWorkedExample, "Ano", "20x6"));
    r = runSiops(config + "D BS TD", work);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "N:\\NUVA_8\\CIDADES\\X\\ARQ20x6\\\nN:\\NUVA_8\\TABDEF\\\n");
    EXPECT_EQ(r.err,
              "Data ou Número Inválido.\n Verifique se os dados digitados estão dentro da faixa permitida! "
              "O seguinte Erro Ocorreu:'20x6' não é um número inteiro válido\n");

    r = runSiops(config + "--help", work);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Uso: siops"), std::string::npos);
}

}  // namespace
}  // namespace siops
