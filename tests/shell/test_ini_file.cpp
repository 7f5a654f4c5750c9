#include <gtest/gtest.h>

#include <filesystem>

#include "shell/errors.h"
#include "shell/ini_file.h"
#include "support/test_support.h"

namespace siops {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Windows-1252 bytes: "\xE7" is ç, "\xE3" is ã.
const std::string kNuvaBytes =
    "; written by the accounting system\r\n"
    "[Nuva]\r\n"
    "Ano = 2016 \r\n"
    "ano=1999\r\n"
    "Diretorio_Servidor=N:\\NUVA_8\\CIDADES\\S\xE3o Jo\xE3o\\\r\n"
    "Quoted=\"x\"\r\n"
    "a line without equals sign\r\n"
    "\r\n"
    "[OUTRA]\r\n"
    "Servidor=elsewhere\r\n";

TEST(IniFile, ReadsWindows1252WithoutRegardToCaseAndKeepsValuesAsWritten) {
    const IniFile ini = IniFile::fromBytes(kNuvaBytes);
    EXPECT_EQ(ini.value("NUVA", "ANO"), "2016");  // blanks around removed; the first of two lines wins
    EXPECT_EQ(ini.value("nuva", "diretorio_servidor"), "N:\\NUVA_8\\CIDADES\\São João\\");
    EXPECT_EQ(ini.value("NUVA", "Quoted"), "\"x\"");
    EXPECT_EQ(ini.value("NUVA", "Servidor", "none"), "none");  // another section's key
    EXPECT_EQ(ini.value("OUTRA", "Servidor"), "elsewhere");
    EXPECT_FALSE(ini.find("NUVA", "Missing").has_value());
    EXPECT_EQ(ini.value("NUVA", "Missing", "def"), "def");
}

TEST(IniFile, AcceptsLfAndUtf8WithByteOrderMark) {
    EXPECT_EQ(IniFile::fromBytes("[A]\nk=v\\\nj=w").value("a", "J"), "w");
    EXPECT_EQ(IniFile::fromBytes("[A]\nk=v\\\nj=w").value("a", "K"), "v\\");
    EXPECT_EQ(IniFile::fromBytes("\xEF\xBB\xBF[A]\r\nk=S\xC3\xA3o\r\n").value("A", "k"), "São");
    EXPECT_EQ(IniFile::fromBytes("k=before any section\n[A]\n").value("A", "k", "-"), "-");
}

TEST(IniFile, MissingFileReadsAsEmptyAndUnreadableFileRaises) {
    TempDir dir;
    EXPECT_EQ(IniFile::load(dir.path() / "NUVA.INI").value("NUVA", "Ano", "d"), "d");
    EXPECT_EQ(IniFile::load(dir.path() / "nofolder" / "NUVA.INI").value("NUVA", "Ano", "d"), "d");

    std::filesystem::create_directory(dir.path() / "ADIR.INI");
    try {
        IniFile::load(dir.path() / "ADIR.INI");
        FAIL() << "a directory read as a file";
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Other);
        EXPECT_NE(e.text().find("ADIR.INI"), std::string::npos);
    }
}

TEST(IniFile, SettingValuesKeepsTheRestOfTheFileAndWritesWindows1252WithCrLf) {
    IniFile ini = IniFile::fromBytes(kNuvaBytes);
    ini.setValue("NUVA", "ANO", "2017");                 // changes the first line, keeps its spelling
    ini.setValue("nuva", "Novo", "Jo\xC3\xA3o\r\nX=1");  // added at the end of the section, one line
    ini.setValue("SIOPS", "Pasta",
                 "C:\\SA\xC3\x8D"
                 "DA\\");
    const std::string expected =
        "; written by the accounting system\r\n"
        "[Nuva]\r\n"
        "Ano=2017\r\n"
        "ano=1999\r\n"
        "Diretorio_Servidor=N:\\NUVA_8\\CIDADES\\S\xE3o Jo\xE3o\\\r\n"
        "Quoted=\"x\"\r\n"
        "a line without equals sign\r\n"
        "Novo=Jo\xE3o  X=1\r\n"
        "\r\n"
        "[OUTRA]\r\n"
        "Servidor=elsewhere\r\n"
        "\r\n"
        "[SIOPS]\r\n"
        "Pasta=C:\\SA\xCD"
        "DA\\\r\n";
    EXPECT_EQ(ini.toBytes(), expected);
    EXPECT_EQ(IniFile::fromBytes(ini.toBytes()).value("NUVA", "Novo"), "João  X=1");
}

TEST(IniFile, WriteIniValuesCreatesOrUpdatesTheFileWhole) {
    TempDir dir;
    const auto file = dir.path() / "SIOPSNUVA.INI";
    writeIniValues(file, "SIOPS", {{"Bimestre", "3"}, {"Pasta", "/tmp/saída/"}});
    EXPECT_EQ(readFile(file),
              "[SIOPS]\r\nBimestre=3\r\nPasta=/tmp/sa\xED"
              "da/\r\n");

    writeFile(file, "[OUTRA]\r\nk=v\r\n[SIOPS]\r\nBimestre=1\r\n");
    writeIniValues(file, "SIOPS", {{"bimestre", "4"}});
    EXPECT_EQ(readFile(file), "[OUTRA]\r\nk=v\r\n[SIOPS]\r\nBimestre=4\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
}

TEST(IniFile, AFailedWriteRaisesAndLeavesNothingBehind) {
    TempDir dir;
    writeFile(dir.path() / "plain", "x");
    std::filesystem::create_directory(dir.path() / "SIOPSNUVA.INI");
    const IniFile ini = IniFile::fromBytes("[SIOPS]\r\nk=v\r\n");
    for (const auto& target : {dir.path() / "plain" / "SIOPSNUVA.INI", dir.path() / "SIOPSNUVA.INI"}) {
        SCOPED_TRACE(target.string());
        try {
            ini.save(target);
            FAIL() << "the write did not fail";
        } catch (const AppError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Other);
            EXPECT_NE(e.text().find(target.string()), std::string::npos);
        }
    }
    EXPECT_EQ(readFile(dir.path() / "plain"), "x");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "SIOPSNUVA.INI"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

}  // namespace
}  // namespace siops
