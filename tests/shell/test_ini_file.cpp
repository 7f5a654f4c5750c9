/*
 * Tests IniFile: parsing settings bytes in Windows-1252 or UTF-8, with any line ending, and
 * looking sections and keys up regardless of case. Values are returned as UTF-8. After setValue,
 * toBytes writes the file back in its own encoding and line ending, keeping every other byte as
 * read. load, save and writeIniValues are checked against the disk: a missing file reads as empty,
 * and a failed write raises an AppError of kind Other that names the path and leaves no extra file
 * behind.
 */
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

// The first of two keys that differ only in case wins, and blanks around the value are trimmed but
// quotes are kept. A key from another section is not found. A line without "=" gives no key, and
// lookup then returns the default, or an empty string when none is given.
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

// LF-only input parses, and a trailing backslash stays in the value instead of joining lines. A
// UTF-8 mark before the first section is skipped. A key before any section belongs to no section,
// so lookup gives the default.
TEST(IniFile, AcceptsLfAndUtf8WithByteOrderMark) {
    EXPECT_EQ(IniFile::fromBytes("[A]\nk=v\\\nj=w").value("a", "J"), "w");
    EXPECT_EQ(IniFile::fromBytes("[A]\nk=v\\\nj=w").value("a", "K"), "v\\");
    EXPECT_EQ(IniFile::fromBytes("\xEF\xBB\xBF[A]\r\nk=S\xC3\xA3o\r\n").value("A", "k"), "São");
    EXPECT_EQ(IniFile::fromBytes("k=before any section\n[A]\n").value("A", "k", "-"), "-");
}

// A missing file, even in a missing folder, loads as empty; a path that is a directory raises
// instead.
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

// Only the first matching line is changed, keeping its key spelling and the spacing before "=".
// The blank after the old value goes, so "Ano = 2016 " becomes "Ano = 2017". A new key goes after
// the section's last line, before its blank line, and a new section is appended after a blank
// line. CR and LF inside a value become spaces.
TEST(IniFile, SettingValuesKeepsTheRestOfTheFileAndWritesWindows1252WithCrLf) {
    IniFile ini = IniFile::fromBytes(kNuvaBytes);
    ini.setValue("NUVA", "ANO", "2017");  // changes the first line's value, keeps its spelling and spacing
    ini.setValue("nuva", "Novo", "Jo\xC3\xA3o\r\nX=1");  // added at the end of the section, one line
    ini.setValue("SIOPS", "Pasta",
                 "C:\\SA\xC3\x8D"
                 "DA\\");
    const std::string expected =
        "; written by the accounting system\r\n"
        "[Nuva]\r\n"
        "Ano = 2017\r\n"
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

// Each encoding a settings file comes in: read as written, written back byte for byte but for the
// value set, which takes the file's encoding.
TEST(IniFile, EachEncodingIsReadAsWrittenAndWrittenBackAsItWas) {
    using E = IniFile::Encoding;
    // One encoding case: the input bytes, the encoding and mark detected, the place read, the
    // value set, the whole file expected after setting it, and the value read back from that file.
    struct Case {
        const char* name;
        std::string bytes;
        E encoding;
        bool mark;
        std::string place;     // value of [NUVA] Lugar as read
        std::string value;     // set into [NUVA] Caminho_Base_Dados
        std::string written;   // the whole file written afterwards
        std::string readBack;  // Caminho_Base_Dados read from the file written
    };
    const std::string joao = "/dados/JO\xC3\x83O/";  // "JOÃO" in UTF-8
    // ASCII is Undecided and writes Windows-1252 for "Ã" but UTF-8 for a character outside
    // Windows-1252. A Windows-1252 file writes "?" for such a character instead. A mark keeps the
    // file UTF-8 even with a stray Windows-1252 byte, which still reads as "ã". A last line
    // without an end gets one before the added key.
    const Case cases[] = {
        {"ASCII with CR LF", "[NUVA]\r\nLugar=Sao\r\nCaminho_Base_Dados=/x/\r\n", E::Undecided, false, "Sao",
         joao, "[NUVA]\r\nLugar=Sao\r\nCaminho_Base_Dados=/dados/JO\xC3O/\r\n", joao},
        {"Windows-1252 with LF", "[NUVA]\nLugar=S\xE3o Jo\xE3o\nCaminho_Base_Dados = /x/ \n", E::Windows1252,
         false, "São João", joao, "[NUVA]\nLugar=S\xE3o Jo\xE3o\nCaminho_Base_Dados = /dados/JO\xC3O/\n",
         joao},
        {"UTF-8 without a mark, no end on the last line",
         "[NUVA]\r\nLugar=S\xC3\xA3o\r\nCaminho_Base_Dados=/x/\r\n; fim", E::Utf8, false, "São", joao,
         "[NUVA]\r\nLugar=S\xC3\xA3o\r\nCaminho_Base_Dados=" + joao + "\r\n; fim", joao},
        {"UTF-8 with a mark", "\xEF\xBB\xBF[NUVA]\r\nLugar=S\xC3\xA3o\r\nCaminho_Base_Dados=/x/\r\n", E::Utf8,
         true, "São", joao, "\xEF\xBB\xBF[NUVA]\r\nLugar=S\xC3\xA3o\r\nCaminho_Base_Dados=" + joao + "\r\n",
         joao},
        {"a mark and a stray Windows-1252 byte",
         "\xEF\xBB\xBF[NUVA]\r\nLugar=S\xE3o\r\nCaminho_Base_Dados=/x/\r\n", E::Utf8, true, "São", joao,
         "\xEF\xBB\xBF[NUVA]\r\nLugar=S\xE3o\r\nCaminho_Base_Dados=" + joao + "\r\n", joao},
        {"a mark converted twice", "\xEF\xBB\xBF\xC3\xAF\xC2\xBB\xC2\xBF[NUVA]\rLugar=S\xC3\xA3o\r", E::Utf8,
         true, "São", joao,
         "\xEF\xBB\xBF\xC3\xAF\xC2\xBB\xC2\xBF[NUVA]\rLugar=S\xC3\xA3o\rCaminho_Base_Dados=" + joao + "\r",
         joao},
        {"a key added after a last line without an end", "[NUVA]\nLugar=S\xE3o", E::Windows1252, false, "São",
         joao, "[NUVA]\nLugar=S\xE3o\nCaminho_Base_Dados=/dados/JO\xC3O/\n", joao},
        {"ASCII given a character outside Windows-1252", "[NUVA]\r\nCaminho_Base_Dados=/x/\r\n", E::Undecided,
         false, "", "/d/\xE2\x9C\x93/", "[NUVA]\r\nCaminho_Base_Dados=/d/\xE2\x9C\x93/\r\n",
         "/d/\xE2\x9C\x93/"},
        {"Windows-1252 given a character outside it", "[NUVA]\r\nLugar=S\xE3o\r\nCaminho_Base_Dados=/x/\r\n",
         E::Windows1252, false, "São", "/d/\xE2\x9C\x93/",
         "[NUVA]\r\nLugar=S\xE3o\r\nCaminho_Base_Dados=/d/?/\r\n", "/d/?/"},
        // Its Windows-1252 bytes "\xC3\xA3" would read as the UTF-8 of "ã": the file becomes UTF-8.
        {"Windows-1252 whose only accent is replaced by text that would read as UTF-8",
         "[NUVA]\r\nCaminho_Base_Dados=/S\xE3o/\r\n", E::Windows1252, false, "", "/\xC3\x83\xC2\xA3/",
         "[NUVA]\r\nCaminho_Base_Dados=/\xC3\x83\xC2\xA3/\r\n", "/\xC3\x83\xC2\xA3/"},
    };
    // Reading alone must give back the same bytes. After setting, the written file must read back
    // to the value set, and the untouched place must read unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini = IniFile::fromBytes(c.bytes);
        EXPECT_EQ(ini.encoding(), c.encoding);
        EXPECT_EQ(ini.hasByteOrderMark(), c.mark);
        EXPECT_TRUE(ini.hasSection("nuva"));
        EXPECT_EQ(ini.value("NUVA", "Lugar"), c.place);
        EXPECT_EQ(ini.toBytes(), c.bytes);  // untouched: the same bytes
        ini.setValue("NUVA", "Caminho_Base_Dados", c.value);
        EXPECT_EQ(ini.toBytes(), c.written);
        const IniFile reread = IniFile::fromBytes(ini.toBytes());
        EXPECT_EQ(reread.value("NUVA", "Caminho_Base_Dados"), c.readBack);
        EXPECT_EQ(reread.value("NUVA", "Lugar"), c.place);
    }
}

// writeIniValues creates a missing file as Windows-1252 with CRLF. It matches keys regardless of
// case but keeps the stored spelling, so "bimestre" updates "Bimestre". Other sections stay as
// they were.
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

    // A UTF-8 file with a mark, written by a Linux editor: still UTF-8 with its mark and its LF.
    writeFile(file,
              "\xEF\xBB\xBF[SIOPS]\nPasta=/tmp/sa\xC3\xAD"
              "da/\nNOME=Jo\xC3\xA3o\n");
    writeIniValues(file, "SIOPS", {{"Pasta", "/tmp/saída 2/"}});
    EXPECT_EQ(readFile(file),
              "\xEF\xBB\xBF[SIOPS]\nPasta=/tmp/sa\xC3\xAD"
              "da 2/\nNOME=Jo\xC3\xA3o\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
}

// Two targets that cannot be written: a path under a plain file, and a directory. Each raises with
// its path in the text, the existing entries stay as they were, and the count of two shows no
// temporary file remains.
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
