/*
 * Tests the XML data packet reader and writer for MemTable. dataPacketBytes and saveDataPacket
 * write the field layout and one ROW per row. loadDataPacket and loadDataPacketFromBytes detect
 * the encoding, refuse a DOCTYPE, convert each attribute by field type and resolve change-log rows
 * to the live ones. A table with no fields takes the packet's layout, while declared fields are
 * filled by name. Every failure raises AppError and leaves the table with no rows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "shell/data_packet.h"
#include "shell/errors.h"
#include "shell/file_messages.h"
#include "support/test_support.h"

namespace siops {
namespace {

namespace fs = std::filesystem;

// Header with no encoding declaration, so with it the loader has to tell the encoding from the
// bytes.
const std::string kHeader = "<?xml version=\"1.0\" standalone=\"yes\"?>";

// A packet with a text field NOME and a float field VALOR, and the given ROW elements.
std::string packet(const std::string& rows, const std::string& header = kHeader) {
    // NOME is a string field of width 40 and VALOR an r8 float field. ROWDATA holds exactly the
    // given rows.
    return header +
           "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
           "<FIELD attrname=\"NOME\" fieldtype=\"string\" WIDTH=\"40\"/>"
           "<FIELD attrname=\"VALOR\" fieldtype=\"r8\"/>"
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" +
           rows + "</ROWDATA></DATAPACKET>";
}

// A table with rows, to see that a failed load leaves it empty.
MemTable filledTable() {
    // Holds one row so a test can see that a failed load clears it.
    MemTable t("cdsX");
    t.defineFields({{"NOME", FieldType::Text, 40}, {"VALOR", FieldType::Float}});
    t.appendRow({std::string("old"), 1.0});
    return t;
}

TEST(DataPacket, WritesTheLayoutOfTheStagingFiles) {
    MemTable t("cdsGERAR_REC");
    t.defineFields(
        {{"CODIGO", FieldType::Text, 30}, {"VALOR1", FieldType::Float}, {"N", FieldType::Integer}});
    t.appendRow({std::string("411"), 1.5, std::int64_t{7}});
    t.appendRow({std::string("412"), std::monostate{}, std::monostate{}});
    t.appendRow({std::string(""), 0.1, std::int64_t{-3}});
    // The header declares UTF-8 and is followed by two spaces. Text maps to string with WIDTH,
    // Float to r8 and Integer to i4. A NULL value writes no attribute and neither does empty text,
    // which is why the second ROW has only CODIGO and the third none. Doubles use a dot, as in
    // "1.5".
    EXPECT_EQ(dataPacketBytes(t),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\">"
              "<METADATA><FIELDS><FIELD attrname=\"CODIGO\" fieldtype=\"string\" WIDTH=\"30\"/>"
              "<FIELD attrname=\"VALOR1\" fieldtype=\"r8\"/><FIELD attrname=\"N\" fieldtype=\"i4\"/></FIELDS>"
              "<PARAMS/></METADATA><ROWDATA><ROW CODIGO=\"411\" VALOR1=\"1.5\" N=\"7\"/><ROW CODIGO=\"412\"/>"
              "<ROW VALOR1=\"0.1\" N=\"-3\"/></ROWDATA></DATAPACKET>");
}

TEST(DataPacket, RoundTripKeepsValuesNullsAndText) {
    test::TempDir dir;
    MemTable t("cdsT");
    t.defineFields(
        {{"TEXTO", FieldType::Text, 50, true}, {"VALOR", FieldType::Float}, {"N", FieldType::Integer}});
    // The rows hold XML special characters, quotes, a Euro sign, CRLF and a tab, edge blanks, a
    // tiny negative, the largest double, a value needing 17 digits and 2^40. Every row must come
    // back equal after a save and load.
    const std::vector<Row> rows = {
        {std::string("Ação & <tag> \"aspas\" 'apóstrofo' €"), 1234567.891, std::int64_t{1} << 40},
        {std::monostate{}, std::monostate{}, std::monostate{}},
        {std::string("linha 1\r\nlinha 2\tfim"), 0.1, std::int64_t{-7}},
        {std::string("  blanks kept  "), -1e-300, std::int64_t{0}},
        {std::string("x"), std::numeric_limits<double>::max(), std::monostate{}},
        {std::string("y"), 0.30000000000000004, std::int64_t{2147483647}},
    };
    for (const Row& r : rows) t.appendRow(r);
    saveDataPacket(t, dir.str() + "t.xml");

    MemTable back("cdsBack");
    loadDataPacket(back, dir.str() + "t.xml");
    ASSERT_EQ(back.fields().size(), 3u);
    EXPECT_EQ(back.fields()[0].name, "TEXTO");
    EXPECT_EQ(back.fields()[0].type, FieldType::Text);
    EXPECT_EQ(back.fields()[0].width, 50);
    // The required flag set on the first field survives the round trip.
    EXPECT_TRUE(back.fields()[0].required);
    EXPECT_EQ(back.fields()[1].type, FieldType::Float);
    EXPECT_EQ(back.fields()[2].type, FieldType::Integer);  // written i8: 2^40 does not fit i4
    ASSERT_EQ(back.rowCount(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(back.row(r), rows[r]) << "row " << r;

    // Into declared columns, in another order and without one of the packet's fields.
    MemTable declared("cdsDeclared");
    // Declared fields are matched by name regardless of case ("n" takes N). They keep their own
    // names, order and width, and a packet field with no declared counterpart (VALOR) is dropped.
    declared.defineFields({{"n", FieldType::Integer}, {"TEXTO", FieldType::Text, 10}});
    loadDataPacket(declared, dir.str() + "t.xml");
    EXPECT_EQ(declared.fields()[0].name, "n");
    EXPECT_EQ(declared.fields()[1].width, 10);
    // Row 2 holds -7 and the CRLF and tab text, now in the declared order.
    EXPECT_EQ(declared.row(2), (Row{std::int64_t{-7}, std::string("linha 1\r\nlinha 2\tfim")}));
}

// UTF-16 little-endian with its byte-order mark, from Latin-1 bytes.
std::string utf16le(const std::string& latin1) {
    // Widens each byte into a little-endian 16-bit unit after the FF FE mark. This is UTF-16 only
    // because Latin-1 bytes equal their code points.
    std::string out = "\xFF\xFE";
    for (const char c : latin1) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST(DataPacket, ReadsTheEncodingsOfTheFilesWeMeet) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* expected;
    };
    const std::string ansi = "A\xE7\xE3o \x80";  // "Ação €" in Windows-1252
    const std::string utf8 = "Ação €";
    // Every case must yield the same UTF-8 text. Windows-1252 bytes are read as such with no
    // declaration, with no header at all, and under the ISO-8859-1 label, where the Euro byte
    // still gives €. The header may use single quotes and spaces around "=".
    const Case cases[] = {
        {"Windows-1252 without declaration", packet("<ROW NOME=\"" + ansi + "\"/>"), "Ação €"},
        {"declared windows-1252",
         packet("<ROW NOME=\"" + ansi + "\"/>", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"),
         "Ação €"},
        {"declared ISO-8859-1",
         packet("<ROW NOME=\"" + ansi + "\"/>", "<?xml version='1.0' encoding = 'ISO-8859-1'?>"), "Ação €"},
        {"UTF-8 without declaration", packet("<ROW NOME=\"" + utf8 + "\"/>"), "Ação €"},
        {"declared UTF-8",
         packet("<ROW NOME=\"" + utf8 + "\"/>", "<?xml version=\"1.0\" encoding=\"utf-8\"?>"), "Ação €"},
        {"declared windows-1252 holding ASCII only",
         packet("<ROW NOME=\"abc\"/>", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"), "abc"},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + packet("<ROW NOME=\"" + utf8 + "\"/>"), "Ação €"},
        {"UTF-16 with byte-order mark",
         utf16le(packet("<ROW NOME=\"A\xE7\xE3o\"/>", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>")),
         "Ação"},
        {"no header at all", packet("<ROW NOME=\"" + ansi + "\"/>", ""), "Ação €"},
        {"references and predefined entities",
         packet("<ROW NOME=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#231;\"/>"), "&<>\"'ABç"},
    };
    for (const Case& c : cases) {
        MemTable t("cdsX");
        loadDataPacketFromBytes(t, c.bytes, "x.xml");
        ASSERT_EQ(t.rowCount(), 1u) << c.name;
        EXPECT_EQ(asText(t.value(0, "NOME")), c.expected) << c.name;
    }
}

TEST(DataPacket, ValuesConvertByType) {
    MemTable t("cdsX");
    loadDataPacketFromBytes(
        t,
        kHeader +
            "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/>"
            "<FIELD attrname=\"B\" fieldtype=\"boolean\"/><FIELD attrname=\"C\" fieldtype=\"fixed\" "
            "DECIMALS=\"2\" WIDTH=\"15\"/>"
            "<FIELD attrname=\"D\" fieldtype=\"date\"/><FIELD attrname=\"E\" fieldtype=\"string.uni\" "
            "WIDTH=\"20\"/>"
            "<FIELD attrname=\"F_X\" fieldname=\"F X\" fieldtype=\"string\" WIDTH=\"5\"/></FIELDS>"
            "<PARAMS LCID=\"1046\"/></METADATA><ROWDATA>"
            "<ROW F_X=\"f\" E=\"e\" D=\"20160229\" C=\"12.50\" B=\"TRUE\" A=\"42\"/>"  // any order
            "<EXTRA/>"                                                                 // ignored
            "<ROW A=\"\" C=\"\" B=\"FALSE\" UNKNOWN=\"1\"/>"                           // empty numbers: NULL
            "</ROWDATA></DATAPACKET>",
        "x.xml");
    ASSERT_EQ(t.fields().size(), 6u);
    // A string.uni field of WIDTH 20 comes back with width 10, half its WIDTH.
    EXPECT_EQ(t.fields()[4].width, 10);
    // fieldname, when present, names the column in place of attrname.
    EXPECT_EQ(t.fields()[5].name, "F X");
    ASSERT_EQ(t.rowCount(), 2u);
    // i4 and boolean load as integers (TRUE gives 1), fixed as a double (12.50 gives 12.5), and
    // date as its raw text.
    EXPECT_EQ(t.row(0), (Row{std::int64_t{42}, std::int64_t{1}, 12.5, std::string("20160229"),
                             std::string("e"), std::string("f")}));
    // Fields absent from the second ROW (D, E, F X) are NULL, like the empty A and C. FALSE gives
    // 0.
    EXPECT_EQ(t.row(1), (Row{std::monostate{}, std::int64_t{0}, std::monostate{}, std::monostate{},
                             std::monostate{}, std::monostate{}}));
}

TEST(DataPacket, ANonNumberInANumberFieldIsAConversionError) {
    for (const std::string& row :
         {std::string("<ROW VALOR=\"abc\"/>"), std::string("<ROW VALOR=\"1,5\"/>")}) {
        MemTable t = filledTable();
        try {
            // The bad row comes after a good one, so the failure happens mid-load. "1,5" fails
            // because only a dot separates decimals.
            loadDataPacketFromBytes(t, packet("<ROW VALOR=\"2\"/>" + row), "x.xml");
            ADD_FAILURE() << row;
        } catch (const AppError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Conversion) << row;
            EXPECT_NE(e.text().find("is not a valid floating point value"), std::string::npos) << e.text();
        }
        // The table held a row before the load and ends with none.
        EXPECT_TRUE(t.empty());
    }
    MemTable t("cdsX");
    t.defineFields({{"NOME", FieldType::Integer}});  // declared integer over a text field
    try {
        // The declared Integer type drives conversion, so "1.5" is refused even though the packet
        // field is text.
        loadDataPacketFromBytes(t, packet("<ROW NOME=\"1.5\"/>"), "x.xml");
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Conversion);
    }
}

TEST(DataPacket, ADeclaredColumnMissingFromThePacketIsTheFieldNotFoundError) {
    MemTable t("cdsDados");
    t.defineFields({{"NOME", FieldType::Text, 40}, {"TAG", FieldType::Text, 30}});
    t.appendRow({std::string("old"), std::string("old")});
    try {
        // A declared field with no match in the packet fails with kind Dataset, and the message
        // names the table and the field.
        loadDataPacketFromBytes(t, packet("<ROW NOME=\"a\"/>"), "x.xml");
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Dataset);
        EXPECT_EQ(e.text(), "cdsDados: Field 'TAG' not found");
    }
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(t.fields().size(), 2u);  // declared fields kept
}

TEST(DataPacket, ABrokenPacketNamesTheFileAndLeavesTheTableEmpty) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;  // in the text, after the file name
    };
    const Case cases[] = {
        {"not well-formed", packet("<ROW NOME=\"a\">"),
         "XML mal formado (marcas de abertura e de fechamento"},
        {"unclosed attribute", packet("<ROW NOME=\"a/>"), "XML mal formado"},
        {"empty file", "", "XML mal formado (nenhum elemento raiz encontrado"},
        {"other root", kHeader + "<TABLE><ROWDATA/></TABLE>", msg::kPacketMissingDataPacket},
        {"no ROWDATA", kHeader + "<DATAPACKET><METADATA><FIELDS/></METADATA></DATAPACKET>",
         msg::kPacketMissingRowData},
        {"no FIELDS", kHeader + "<DATAPACKET><ROWDATA/></DATAPACKET>", msg::kPacketMissingFields},
        {"unknown encoding", packet("", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>"), "KOI8-R"},
    };
    for (const Case& c : cases) {
        MemTable t = filledTable();
        try {
            // Every cause gives kind Other and a text that starts with the file name as passed and
            // then contains the specific reason. The table is emptied.
            loadDataPacketFromBytes(t, c.bytes, "/dados/SIOPS_RECEITA_2016.XML");
            ADD_FAILURE() << c.name;
        } catch (const AppError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Other) << c.name;
            EXPECT_TRUE(e.text().starts_with(
                "O arquivo \"/dados/SIOPS_RECEITA_2016.XML\" não é um pacote de dados XML válido: "))
                << e.text();
            EXPECT_NE(e.text().find(c.reason), std::string::npos) << c.name << ": " << e.text();
        }
        EXPECT_TRUE(t.empty()) << c.name;
    }

    // A file that cannot be read.
    MemTable t = filledTable();
    test::TempDir dir;
    try {
        // Reading from disk fails for a missing file, and the text only has to contain the path.
        loadDataPacket(t, dir.str() + "missing.xml");
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Other);
        EXPECT_NE(e.text().find(dir.str() + "missing.xml"), std::string::npos) << e.text();
    }
    EXPECT_TRUE(t.empty());
}

TEST(DataPacket, ADoctypeIsRefusedAndNoEntityIsExpanded) {
    // Entities that each repeat the previous one ten times, plus an external entity. The packet
    // must be refused as a whole with the DOCTYPE reason, and the table emptied.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE DATAPACKET [<!ENTITY lol \"lol\">"
        "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
        "<!ENTITY lol9 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
        "<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>" +
        packet("<ROW NOME=\"&lol9;&ext;\"/>", "");
    MemTable t = filledTable();
    try {
        loadDataPacketFromBytes(t, laughs, "laughs.xml");
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Other);
        EXPECT_EQ(e.text(), msg::notADataPacket("laughs.xml", msg::kPacketHasDoctype));
    }
    EXPECT_TRUE(t.empty());

    // Without a DOCTYPE an unknown entity is left as written, never looked up.
    loadDataPacketFromBytes(t, packet("<ROW NOME=\"&lol9;\"/>"), "x.xml");
    EXPECT_EQ(asText(t.value(0, "NOME")), "&lol9;");
}

TEST(DataPacket, ChangeLogRowsAreResolvedToTheLiveRows) {
    MemTable t("cdsX");
    // Rows marked 2 and 66 are dropped, and a row marked 4 is kept like a plain row. Each 8 after
    // the row marked 1 overwrites only the attributes it carries on that row, in order. The 8
    // after the dropped 66 row has no row to change and is kept as its own row.
    loadDataPacketFromBytes(t,
                            packet("<ROW NOME=\"plain\" VALOR=\"1\"/>"
                                   "<ROW RowState=\"4\" NOME=\"inserted\" VALOR=\"2\"/>"
                                   "<ROW RowState=\"2\" NOME=\"deleted\" VALOR=\"3\"/>"
                                   "<ROW RowState=\"1\" NOME=\"original\" VALOR=\"4\"/>"
                                   "<ROW RowState=\"8\" VALOR=\"40\"/>"    // changes VALOR of the row above
                                   "<ROW RowState=\"8\" NOME=\"twice\"/>"  // a second change of it
                                   "<ROW RowState=\"66\" NOME=\"deleted with details\"/>"
                                   "<ROW RowState=\"8\" NOME=\"alone\" VALOR=\"5\"/>"),  // nothing to change
                            "x.xml");
    std::vector<std::string> names;
    std::vector<double> values;
    for (std::size_t r = 0; r < t.rowCount(); ++r) {
        names.push_back(asText(t.value(r, "NOME")));
        values.push_back(asDouble(t.value(r, "VALOR")));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"plain", "inserted", "twice", "alone"}));
    // "twice" keeps VALOR 40 because the second change carries no VALOR.
    EXPECT_EQ(values, (std::vector<double>{1, 2, 40, 5}));
}

}  // namespace
}  // namespace siops
