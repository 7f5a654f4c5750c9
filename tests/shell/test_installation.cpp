// Which installation the programs open: the order of the places, the per-user setting of the last
// choice, the installation fixed for the process, and the command line when there is none.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "shell/config.h"
#include "shell/errors.h"
#include "shell/installation.h"
#include "support/test_support.h"

namespace siops {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

using test::ScopedEnv;

// A user with a home folder of its own, nothing named on purpose and nothing fixed for the process.
class InstallationTest : public ::testing::Test {
protected:
    // home and places are separate temporary folders: home is the HOME the settings file goes
    // under, and places holds the installation folders the tests make. Removing home/.config
    // therefore never removes an installation.
    TempDir home, places;
    ScopedEnv homeVar{"HOME", home.path().string()};
    // Unsetting XDG_CONFIG_HOME and NUVA_CONFIG_DIR puts the settings file under HOME/.config and
    // leaves no named folder. The expected paths in these tests rely on both.
    ScopedEnv xdg{"XDG_CONFIG_HOME", std::nullopt};
    ScopedEnv named{"NUVA_CONFIG_DIR", std::nullopt};
    // Clearing the folder fixed for the process before and after each test keeps one test's
    // useInstallationFolder from deciding programDirectory in the next.
    void SetUp() override { useInstallationFolder(""); }
    void TearDown() override { useInstallationFolder(""); }

    // A folder under places, holding NUVA.INI when asked (under the name given).
    std::string folder(const std::string& name, const char* iniName = nullptr) {
        const fs::path p = places.path() / name;
        fs::create_directories(p);
        if (iniName) writeFile(p / iniName, "[NUVA]\r\nAno=2016\r\n");
        // Folders come back with a trailing "/", the form the lookup functions return, so results
        // compare as plain strings.
        return p.string() + "/";
    }
    // Reads the settings file from its fallback place under the fixture's HOME.
    std::string settingsText() { return test::readFile(home.path() / ".config/siops-nuva/instalacao.ini"); }
};

TEST_F(InstallationTest, PlacesAreLookedAtInOrder) {
    struct Case {
        const char* name;
        bool namedSet;
        const char* programIni;     // NUVA.INI's name in the program folder, or none
        const char* rememberedIni;  // ... in the remembered folder, or none
        bool remember;              // the setting names the remembered folder
        InstallationSource source;
        const char* found;  // "named", "program", "remembered" or ""
    };
    // Example: in "named wins over everything" the named folder holds no NUVA.INI, yet it is still
    // chosen over the two folders that do, so a named folder is taken as it is. In "program folder
    // before the last choice" both folders hold NUVA.INI and the program folder wins.
    const Case cases[] = {
        {"named wins over everything", true, "NUVA.INI", "NUVA.INI", true, InstallationSource::Named,
         "named"},
        {"program folder before the last choice", false, "NUVA.INI", "NUVA.INI", true,
         InstallationSource::ProgramFolder, "program"},
        {"a name written in another case", false, "nuva.ini", nullptr, false,
         InstallationSource::ProgramFolder, "program"},
        {"the last choice", false, nullptr, "NUVA.INI", true, InstallationSource::Remembered, "remembered"},
        {"the last choice no longer holds NUVA.INI", false, nullptr, nullptr, true,
         InstallationSource::NotFound, ""},
        {"nothing chosen", false, nullptr, nullptr, false, InstallationSource::NotFound, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets fresh folders, so no NUVA.INI is left over from an earlier row.
        TempDir run;
        const auto make = [&run](const char* name, const char* ini) {
            const fs::path p = run.path() / name;
            fs::create_directories(p);
            if (ini) writeFile(p / ini, "[NUVA]\r\n");
            return p.string() + "/";
        };
        const std::string named = make("named", nullptr), program = make("program", c.programIni),
                          remembered = make("remembered", c.rememberedIni);
        ScopedEnv env("NUVA_CONFIG_DIR", c.namedSet ? std::optional(named) : std::nullopt);
        // Dropping the settings folder forgets the previous row's choice; a row with remember
        // false must see none.
        fs::remove_all(home.path() / ".config");
        if (c.remember) rememberInstallation(remembered);

        const InstallationLookup l = findInstallation(program);
        EXPECT_EQ(l.source, c.source);
        // The row's word picks which of the three made folders is expected; "" means nothing was
        // found and the folder is empty.
        const std::string expected = std::string(c.found) == "named"        ? named
                                     : std::string(c.found) == "program"    ? program
                                     : std::string(c.found) == "remembered" ? remembered
                                                                            : "";
        EXPECT_EQ(l.folder, expected);
        // Whatever is chosen, the lookup still reports the program folder, the remembered folder
        // and the settings file. The command-line message below lists all three.
        EXPECT_EQ(l.programFolder, program);
        EXPECT_EQ(l.remembered, c.remember ? remembered : "");
        EXPECT_EQ(l.settingsFile, home.str() + ".config/siops-nuva/instalacao.ini");
    }
}

TEST_F(InstallationTest, ANuvaIniThatIsAFolderOrUnreadableIsNoInstallation) {
    const std::string dirIni = folder("dir");
    // A folder that merely carries the name NUVA.INI must not count as an installation, and
    // neither must an empty folder name.
    fs::create_directories(dirIni + "NUVA.INI");
    EXPECT_FALSE(holdsNuvaIni(dirIni));
    EXPECT_FALSE(holdsNuvaIni(""));
    const std::string locked = folder("locked", "NUVA.INI");
    EXPECT_TRUE(nuvaIniReadable(locked));
    ::chmod((locked + "NUVA.INI").c_str(), 0);
    EXPECT_TRUE(holdsNuvaIni(locked));
    if (::geteuid() != 0) {
        EXPECT_FALSE(nuvaIniReadable(locked));  // root reads it anyway
    }
}

TEST_F(InstallationTest, TheLastChoiceIsKeptWholeAndReadBack) {
    EXPECT_EQ(rememberedInstallation(), std::nullopt);
    const std::string town = folder("SÃO JOÃO DO PIAUÍ/NUVA_8", "NUVA.INI");
    // The trailing "/" is added on the way in. The accented name must come back byte for byte, and
    // the settings text is exact: section Instalacao, key Pasta, LF line ends.
    rememberInstallation(town.substr(0, town.size() - 1));  // without its trailing "/"
    EXPECT_EQ(rememberedInstallation(), town);
    EXPECT_EQ(settingsText(), "[Instalacao]\nPasta=" + town + "\n");

    // A relative folder is kept as the absolute folder it names now.
    const fs::path oldCwd = fs::current_path();
    // The working folder is changed only around the call, because "rel" is resolved when it is
    // remembered, and it is restored before reading back.
    fs::current_path(places.path());
    rememberInstallation("rel");
    fs::current_path(oldCwd);
    EXPECT_EQ(rememberedInstallation(), places.str() + "rel/");

    // A name that the setting cannot keep is refused, and the last choice stays.
    EXPECT_THROW(rememberInstallation(places.str() + "a\nb"), AppError);
    EXPECT_EQ(rememberedInstallation(), places.str() + "rel/");
}

TEST_F(InstallationTest, TheSettingLivesUnderXdgConfigHomeWhenItIsAbsolute) {
    const TempDir xdgHome;
    {
        ScopedEnv set("XDG_CONFIG_HOME", xdgHome.path().string());
        EXPECT_EQ(installationSettingsFile(), xdgHome.str() + "siops-nuva/instalacao.ini");
        rememberInstallation(folder("a", "NUVA.INI"));
        EXPECT_TRUE(fs::exists(xdgHome.path() / "siops-nuva/instalacao.ini"));
    }
    // A relative XDG_CONFIG_HOME is ignored and the file goes back under HOME/.config.
    ScopedEnv relative("XDG_CONFIG_HOME", "relative/config");  // a relative one is not a settings folder
    EXPECT_EQ(installationSettingsFile(), home.str() + ".config/siops-nuva/instalacao.ini");
}

TEST_F(InstallationTest, ASettingThatCannotBeUsedIsNoChoice) {
    // sizeof counts the terminating NUL, hence the -1. Building the string with an explicit length
    // keeps the embedded "\0" that a plain literal conversion would cut at.
    const auto bytes = [](const auto& literal) { return std::string(literal, sizeof(literal) - 1); };
    // Each text must yield no choice: empty, key outside any section, relative folder, empty
    // value, wrong section, a NUL before or inside the value, and a lone CR inside it.
    const std::vector<std::string> texts = {
        "",
        "Pasta=/outside/the/section\n",
        "[Instalacao]\nPasta=relative/folder\n",
        "[Instalacao]\nPasta=\n",
        "[Outra]\nPasta=/x\n",
        bytes("[Instalacao]\nPasta=\0/x\n"),
        bytes("[Instalacao]\nPasta=/x\0y\n"),
        "[Instalacao]\nPasta=/x\ry\n",
    };
    for (const std::string& text : texts) {
        writeFile(home.path() / ".config/siops-nuva/instalacao.ini", text);
        EXPECT_EQ(rememberedInstallation(), std::nullopt) << text;
    }
    writeFile(home.path() / ".config/siops-nuva/instalacao.ini", "[Instalacao]\r\nPasta=/x/y\r\n");
    // A CR that ends the line is accepted even though a CR inside the value is not.
    EXPECT_EQ(rememberedInstallation(), "/x/y/");  // written on Windows: CR LF
    fs::remove(home.path() / ".config/siops-nuva/instalacao.ini");
    // With a folder where the file should be, reading finds no choice and remembering throws
    // AppError.
    fs::create_directories(home.path() / ".config/siops-nuva/instalacao.ini");  // a folder
    EXPECT_EQ(rememberedInstallation(), std::nullopt);
    EXPECT_THROW(rememberInstallation(folder("b", "NUVA.INI")), AppError);
}

TEST_F(InstallationTest, TheFolderFixedForTheProcessIsTheProgramDirectory) {
    const std::string chosen = folder("chosen", "NUVA.INI"), named = folder("named");
    ScopedEnv env("NUVA_CONFIG_DIR", named);
    EXPECT_EQ(programDirectory(), named);
    // A folder fixed for the process overrides NUVA_CONFIG_DIR, gets its trailing "/" added, and
    // is what PASTA_CONFIGURACAO returns. Passing "" returns to the named folder.
    useInstallationFolder(chosen.substr(0, chosen.size() - 1));
    EXPECT_EQ(programDirectory(), chosen);
    EXPECT_EQ(PASTA_CONFIGURACAO("NUVA.INI", false), chosen);
    useInstallationFolder("");
    EXPECT_EQ(programDirectory(), named);
}

// The command line with no installation anywhere: it says where it looked and how to name one (on
// standard error), exit 1; what needs no installation still works; the last choice is found.
TEST_F(InstallationTest, CommandLineWithoutAnInstallation) {
    const std::string siops = std::string(SIOPS_BIN_DIR) + "/siops";
    // The program folder appears in the message in canonical form and holds no NUVA.INI, which the
    // first row relies on.
    const std::string bin = fs::canonical(SIOPS_BIN_DIR).string() + "/";
    const std::string settings = home.str() + ".config/siops-nuva/instalacao.ini";
    const std::string gone = folder("gone");
    const std::string inst = folder("inst", "NUVA.INI");
    // NUVA.INI is rewritten so Caminho_Base_Dados names inst itself. The last two rows expect inst
    // followed by ARQ2016/ in the output.
    writeFile(inst + "NUVA.INI", "[NUVA]\r\nAno=2016\r\nCaminho_Base_Dados=" + inst + "\r\n");
    struct Case {
        const char* name;
        std::optional<std::string> remembered;
        std::string args;
        int exit;
        std::vector<std::string> says;  // on standard error (or output, for exit 0), in this order
    };
    const Case cases[] = {
        {"gerar, nothing anywhere",
         std::nullopt,
         "gerar --bimestre 1 --ibge 221100 --versao 3.1.2",
         1,
         {"Nenhuma instalação do NUVA", "Procurado em:", "NUVA_CONFIG_DIR: não informadas",
          "a pasta do programa: " + bin + " (sem NUVA.INI)",
          "escolhida da última vez: nenhuma (" + settings + ")", "siops --config-dir PASTA COMANDO",
          "NUVA_CONFIG_DIR=PASTA", "siops demo PASTA"}},
        {"the last choice is gone",
         gone,
         "conferir --bimestre 1",
         1,
         {"Procurado em:", "escolhida da última vez: " + gone + " (não tem mais o NUVA.INI)"}},
        {"caminho", std::nullopt, "caminho B", 1, {"Nenhuma instalação do NUVA"}},
        {"relacionamento",
         std::nullopt,
         "relacionamento automatico --receita",
         1,
         {"Nenhuma instalação do NUVA"}},
        {"help needs none", std::nullopt, "gerar --help", 0, {"Uso: siops [--config-dir PASTA] gerar"}},
        {"the last choice is found", inst, "caminho B", 0, {inst + "ARQ2016/"}},
        {"a folder named on purpose is taken as it is",
         std::nullopt,
         "--config-dir " + inst + " caminho D",
         0,
         {inst + "ARQ2016/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home.path() / ".config");
        // Only rows with a last choice write the settings file; the removal above clears any
        // earlier row's.
        if (c.remembered) rememberInstallation(*c.remembered);
        // Standard error alone when the command fails, its output when it succeeds.
        const std::string redirect = c.exit == 0 ? " 2>/dev/null" : " 2>&1 >/dev/null";
        const test::CommandResult r =
            test::runCommand("(env -u NUVA_CONFIG_DIR -u XDG_CONFIG_HOME HOME='" + home.path().string() +
                             "' " + siops + " " + c.args + redirect + ")");
        EXPECT_EQ(r.exit, c.exit) << r.out;
        // at moves past each match, so the expected texts must appear in the listed order. After a
        // miss at stays put and the later texts are still looked for.
        size_t at = 0;
        for (const std::string& s : c.says) {
            const size_t found = r.out.find(s, at);
            EXPECT_NE(found, std::string::npos) << s << "\n" << r.out;
            if (found != std::string::npos) at = found + s.size();
        }
    }
}

TEST_F(InstallationTest, DemoNeedsNoInstallation) {
    const std::string target = places.str() + "demo";
    const test::CommandResult r =
        test::runCommand("env -u NUVA_CONFIG_DIR HOME='" + home.path().string() + "' " +
                         std::string(SIOPS_BIN_DIR) + "/siops demo '" + target + "'");
    EXPECT_EQ(r.exit, 0) << r.out;
    // demo succeeds with no installation anywhere and leaves a NUVA.INI in the folder it was
    // given.
    EXPECT_TRUE(holdsNuvaIni(target));
}

}  // namespace
}  // namespace siops
