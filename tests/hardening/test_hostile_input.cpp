#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "bimonthly/generation_run.h"
#include "bimonthly/messages.h"
#include "collector/messages.h"
#include "hardening/hardening_support.h"
#include "relationship/code_table.h"
#include "relationship/relationship_model.h"
#include "shell/data_packet.h"
#include "shell/error_translation.h"
#include "shell/errors.h"
#include "shell/file_messages.h"
#include "shell/ini_file.h"
#include "shell/login_settings.h"
#include "shell/messages.h"
#include "support/recording_user_interface.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

// What a run with a hostile input ended with: the message the user is shown (the run's own, or the
// translation of what it raised).
struct Ending {
    std::optional<RunOutcome> outcome;  // empty: the run raised
    std::optional<ErrorKind> kind;      // of what it raised
    std::string message;
};

Ending runAndTranslate(GenerationRun& run, const GenerationInput& in, RecordingUserInterface& ui) {
    Ending e;
    ui.messages.clear();
    try {
        e.outcome = run.run(in);
        if (!ui.messages.empty()) e.message = ui.messages.back().text;
    } catch (const std::exception& ex) {
        if (const auto* app = dynamic_cast<const AppError*>(&ex)) e.kind = app->kind();
        e.message = translateException(ex).text;
    }
    return e;
}

// Every SQL text loaded into the data module's entity record and the run's query slots.
std::string allSql(const Tdm& dm, const GenerationRun& run) {
    const RunQueries& q = run.queries();
    std::string s;
    for (const QuerySlot* slot : {&dm.qrCliente, &q.qrAux_Atual, &q.cdsRECEITAS_BIM, &q.cdsDESPESA_BIM,
                                  &q.cdsSUB_BIM, &q.cdsRECEITAS_SEG, &q.cdsDESPESA_SEG, &q.cdsSUB_SEG})
        s += slot->sql() + "\n";
    return s;
}

class HostileGeneration : public ::testing::Test {
protected:
    void SetUp() override { dm.initialize(); }

    void emptyOutput() {
        fs::remove_all(inst.out());
        fs::create_directories(inst.out());
    }
    // The collector files anywhere under the test's folder, outside the output folder too.
    std::vector<std::string> collectorFiles() const {
        std::vector<std::string> found;
        for (const std::string& f : test::filesUnder(inst.root()))
            if (f.find("EXP_1") != std::string::npos) found.push_back(f);
        return found;
    }

    test::DemoInstallation inst;
    RecordingUserInterface ui;
    test::HookedEvents events;
    Tdm dm{ui};
    GenerationRun generation{dm, ui, events};
};

// Texts typed into the generation window: each is refused with its message before anything is
// written, or taken as the plain text it is; none reaches SQL, a filter or a path.
TEST_F(HostileGeneration, TypedInputsAreRefusedOrTakenAsPlainText) {
    const std::string before = test::databaseFingerprint(inst.currentDatabase());
    struct Case {
        const char* name;
        std::function<void(GenerationInput&)> type;
        std::optional<ErrorKind> raises;  // empty: the run ends normally
        std::string says;                 // the beginning of the message
        std::vector<std::string> files;   // collector files written (under the test's folder)
    };
    const std::vector<std::string> threeFiles = {"out/EXP_17_M221100_1612312_Receita.IMPT",
                                                 "out/EXP_18_M221100_1612312_Despesa.IMPT",
                                                 "out/EXP_19_M221100_1612312_SubFunc.IMPT"};
    const Case cases[] = {
        {"entity with OR",
         [](GenerationInput& in) { in.entity = "1 OR 1=1"; },
         ErrorKind::Conversion,
         "Data ou Número Inválido.",
         {}},
        {"entity with a second statement",
         [](GenerationInput& in) { in.entity = "1; DROP TABLE RECDIS"; },
         ErrorKind::Conversion,
         "Data ou Número Inválido.",
         {}},
        {"entity closing a parenthesis",
         [](GenerationInput& in) { in.entity = "0) OR (1=1"; },
         ErrorKind::Conversion,
         "Data ou Número Inválido.",
         {}},
        {"entity with a quote",
         [](GenerationInput& in) { in.entity = "1' OR '1'='1"; },
         ErrorKind::Conversion,
         "Data ou Número Inválido.",
         {}},
        {"municipality code leaving the folder",
         [](GenerationInput& in) { in.municipalityCode = "../221100"; },
         std::nullopt,
         msg::municipalityCodeForm("../221100"),
         {}},
        {"municipality code with backslashes",
         [](GenerationInput& in) { in.municipalityCode = "..\\..\\221100"; },
         std::nullopt,
         msg::municipalityCodeForm("..\\..\\221100"),
         {}},
        {"municipality code as an absolute path",
         [](GenerationInput& in) { in.municipalityCode = "/tmp/221100"; },
         std::nullopt,
         msg::municipalityCodeForm("/tmp/221100"),
         {}},
        {"version with a path in it", [](GenerationInput& in) { in.version = "../../3.1.2"; }, std::nullopt,
         "Arquivos Gerados Com Sucesso!", threeFiles},
        {"entity name with line breaks and a section",
         [](GenerationInput& in) { in.entityName = "Prefeitura\r\n[NUVA]\r\nAno=1999"; }, std::nullopt,
         "Arquivos Gerados Com Sucesso!", threeFiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyOutput();
        GenerationInput in = test::demoInput(inst, 1);
        c.type(in);
        const Ending e = runAndTranslate(generation, in, ui);
        EXPECT_EQ(e.kind, c.raises);
        EXPECT_EQ(e.message.rfind(c.says, 0), 0u) << e.message;
        EXPECT_EQ(collectorFiles(), c.files);
        for (const std::string& typed : {in.entity, in.municipalityCode})
            if (!typed.empty() && typed != "221100") {
                EXPECT_EQ(allSql(dm, generation).find(typed), std::string::npos);
            }
        EXPECT_EQ(test::databaseFingerprint(inst.currentDatabase()), before);
        EXPECT_FALSE(generation.running());
    }

    // The entity name went into the settings file as one value: no key or section came with it.
    const IniFile settings = IniFile::load(inst.data() + "SIOPSNUVA.INI");
    EXPECT_EQ(settings.value("SIOPS", "NOME"), "Prefeitura  [NUVA]  Ano=1999");
    EXPECT_FALSE(settings.find("NUVA", "Ano"));
    EXPECT_EQ(IniFile::load(inst.inst() + "NUVA.INI").value("NUVA", "Ano"), "2016");
}

// The fiscal year read from CADCLI goes into SQL text; one that is not a year ends the run with the
// conversion message before any SQL is built from it.
TEST_F(HostileGeneration, AYearInCadcliThatIsNotAYearBuildsNoSql) {
    for (const char* mexer : {"20'6", "'or'", "1;--", "20%_", "", "abcd"}) {
        SCOPED_TRACE(mexer);
        {
            fb::Transaction tr(dm.Conexao.connection());
            fb::execute(tr, "UPDATE CADCLI SET MEXER = :MEXER", {{"MEXER", std::string(mexer)}});
            tr.commit();
        }
        const std::string before = test::databaseFingerprint(inst.currentDatabase());
        emptyOutput();
        const Ending e = runAndTranslate(generation, test::demoInput(inst, 1), ui);
        EXPECT_EQ(e.kind, ErrorKind::Conversion);
        EXPECT_EQ(e.message.rfind("Data ou Número Inválido.", 0), 0u) << e.message;
        EXPECT_NE(e.message.find(std::string("'") + mexer + "' não é um número inteiro válido"),
                  std::string::npos)
            << e.message;
        EXPECT_EQ(allSql(dm, generation), "SELECT * FROM CADCLI\n\n\n\n\n\n\n\n");
        EXPECT_TRUE(collectorFiles().empty());
        EXPECT_EQ(test::databaseFingerprint(inst.currentDatabase()), before);
    }
}

// The picker's search boxes take what is typed as plain characters: a quote is a quote and "%" a
// percent sign, never a wildcard or the end of a string.
TEST(HostileSearch, QuotesAndPercentInThePickerAreTakenLiterally) {
    MemTable table("cdsDados");
    table.defineFields(codeTableFields());
    for (const auto& [codigo, descricao] :
         std::vector<std::pair<std::string, std::string>>{{"1'1", "TAXA D'AGUA"},
                                                          {"1%2", "CEM POR CENTO %"},
                                                          {"112", "IMPOSTO"},
                                                          {"1_3", "TAXA_X"},
                                                          {"2'", "OUTRA ' OR '1'='1"}})
        table.appendRow({std::string("1"), codigo, descricao, std::string("#L1"), std::string("#C1")});
    struct Case {
        const char* code;
        const char* description;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"1'", "", {"1'1"}},     {"1%", "", {"1%2"}},         {"1_", "", {"1_3"}}, {"%", "", {}},
        {"'", "", {}},           {"1' OR '1'='1", "", {}},    {"", "%", {"1%2"}},  {"", "'", {"1'1", "2'"}},
        {"", "d'agua", {"1'1"}}, {"", "' OR '1'='1", {"2'"}}, {"", "_", {"1_3"}},  {"1", "%'", {}},
    };
    for (const Case& c : cases) {
        PickerSearch{c.code, c.description}.applyTo(table);
        std::vector<std::string> found;
        for (const std::size_t r : table.view()) found.push_back(asText(table.value(r, "CODIGO")));
        EXPECT_EQ(found, c.found) << "code \"" << c.code << "\", description \"" << c.description << "\"";
    }
}

std::string packetOf(const std::string& rows, const std::string& prolog = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + prolog +
           "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
           "<FIELD attrname=\"CONTA_SIOPS_2016\" fieldtype=\"string\" WIDTH=\"30\"/>"
           "<FIELD attrname=\"CODIGO\" fieldtype=\"string\" WIDTH=\"30\"/>"
           "</FIELDS><PARAMS/></METADATA><ROWDATA>" +
           rows + "</ROWDATA></DATAPACKET>";
}

std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Mapping files and code tables from outside: each loads as plain text or is refused with a message
// that names the file; nothing in them is expanded, fetched or followed.
TEST(HostilePacket, MappingFilesLoadAsPlainTextOrAreRefusedClearly) {
    const std::size_t deep = 100000;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::pair<std::string, std::string>> rows;  // CONTA_SIOPS_2016, CODIGO; when it loads
        std::string refusal;                                    // the reason in the message; when refused
    };
    const std::string doctypeRefused = msg::kPacketHasDoctype;
    const Case cases[] = {
        {"quotes and percent signs",
         packetOf("<ROW CONTA_SIOPS_2016=\"11'2%&quot;&lt;\" CODIGO=\"1.1' OR '1'='1\"/>"
                  "<ROW CONTA_SIOPS_2016=\"%\" CODIGO=\"1.1.1.2.02.00.00'; DROP TABLE RECDIS; --\"/>"),
         {{"11'2%\"<", "1.1' OR '1'='1"}, {"%", "1.1.1.2.02.00.00'; DROP TABLE RECDIS; --"}},
         ""},
        {"an entity declared in a DOCTYPE",
         packetOf("<ROW CONTA_SIOPS_2016=\"&x;\" CODIGO=\"1\"/>",
                  "<!DOCTYPE DATAPACKET [<!ENTITY x \"1112020000\">]>"),
         {},
         doctypeRefused},
        {"an external entity",
         packetOf("<ROW CONTA_SIOPS_2016=\"&ext;\" CODIGO=\"1\"/>",
                  "<!DOCTYPE DATAPACKET [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>"),
         {},
         doctypeRefused},
        {"a parameter entity",
         packetOf("", "<!DOCTYPE DATAPACKET [<!ENTITY % p SYSTEM \"http://127.0.0.1:9/x.dtd\"> %p;]>"),
         {},
         doctypeRefused},
        {"an external DTD",
         packetOf("", "<!DOCTYPE DATAPACKET SYSTEM \"file:///etc/passwd\">"),
         {},
         doctypeRefused},
        {"an entity without a DOCTYPE",
         packetOf("<ROW CONTA_SIOPS_2016=\"&ext;\" CODIGO=\"&#x26;x\"/>"),
         {{"&ext;", "&x"}},
         ""},
        {"an XInclude element",
         packetOf("<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" "
                  "href=\"/etc/passwd\" parse=\"text\"/><ROW CONTA_SIOPS_2016=\"1\"/>"),
         {{"1", ""}},
         ""},
        {"100,000 levels inside a row",
         packetOf("<ROW CONTA_SIOPS_2016=\"1\" CODIGO=\"2\">" + repeat("<a>", deep) + repeat("</a>", deep) +
                  "</ROW>"),
         {{"1", "2"}},
         ""},
        {"100,000 levels never closed", packetOf(repeat("<a>", deep)), {}, "XML mal formado"},
        {"100,000 levels around the packet",
         repeat("<a>", deep) + packetOf("") + repeat("</a>", deep),
         {},
         msg::kPacketMissingDataPacket},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemTable t("cdsDADOS");
        try {
            loadDataPacketFromBytes(t, c.bytes, "/importa/mapa.xml");
            EXPECT_TRUE(c.refusal.empty()) << "loaded";
            std::vector<std::pair<std::string, std::string>> rows;
            for (std::size_t r = 0; r < t.rowCount(); ++r)
                rows.emplace_back(asText(t.value(r, "CONTA_SIOPS_2016")), asText(t.value(r, "CODIGO")));
            EXPECT_EQ(rows, c.rows);
        } catch (const AppError& e) {
            EXPECT_FALSE(c.refusal.empty()) << e.text();
            const UserMessage m = translateException(e);
            EXPECT_EQ(m.text.rfind(std::string(msg::kOtherError) +
                                       "O arquivo \"/importa/mapa.xml\" não é um pacote "
                                       "de dados XML válido: ",
                                   0),
                      0u)
                << m.text;
            EXPECT_NE(m.text.find(c.refusal), std::string::npos) << m.text;
            EXPECT_EQ(m.text.find("root:"), std::string::npos);
            EXPECT_TRUE(t.empty());
        }
    }
}

// The codes of every revenue account, by FICHA, as the database holds them.
std::map<std::string, std::string> revenueCodes(const std::string& database) {
    const DatabaseLogin login = databaseLogin();
    fb::Connection c;
    c.open({database, login.user, login.password, "", "", 3});
    fb::Transaction tr(c, true);
    std::map<std::string, std::string> codes;
    for (const Row& row : fb::query(tr, "SELECT FICHA, CONTA_SIOPS_2016 FROM RECDIS").rows)
        codes[asText(row[0])] = isNull(row[1]) ? "<null>" : asText(row[1]);
    return codes;
}

// A mapping file whose codes and accounts hold quotes and wildcards, imported into the editor and
// saved: the codes reach the database exactly as written, an account is matched only by its own
// code, and a "%" or "_" selects nothing.
TEST(HostileMapping, QuotesAndWildcardsFromAMappingFileAreStoredAsTheyAre) {
    test::DemoInstallation inst;
    RecordingUserInterface ui;
    Tdm dm(ui);
    const std::string path = inst.root() + "mapa.xml";
    const std::string tables = test::databaseTables(inst.currentDatabase());
    const std::map<std::string, std::string> before = revenueCodes(inst.currentDatabase());
    {
        RelationshipModel revenue(dm, ui, RelationshipMode::Revenue);
        revenue.show();
        const MemTable& t = revenue.table(YearTab::Current);
        const std::size_t first = revenue.rowAt(YearTab::Current, 0);
        const std::string codre = asText(t.value(first, "CODRE")), ficha = asText(t.value(first, "FICHA"));
        test::writeFile(path, packetOf("<ROW CONTA_SIOPS_2016=\"11'2%\" CODIGO=\"" + codre +
                                       "\"/>"
                                       "<ROW CONTA_SIOPS_2016=\"9\" CODIGO=\"x' OR '1'='1\"/>"
                                       "<ROW CONTA_SIOPS_2016=\"8\" CODIGO=\"%\"/>"
                                       "<ROW CONTA_SIOPS_2016=\"7\" CODIGO=\"" +
                                       codre.substr(0, 1) +
                                       "%\"/>"
                                       "<ROW CONTA_SIOPS_2016=\"6\" CODIGO=\"" +
                                       codre.substr(0, 1) + "_\"/>"));
        const ImportOutcome imported = revenue.importMapping(path);
        EXPECT_EQ(imported.status, ImportStatus::Imported);
        EXPECT_EQ(imported.accountsCoded, 1);
        const SaveOutcome saved = revenue.save();
        ASSERT_TRUE(saved.saved);
        EXPECT_EQ(saved.rowsWritten, 1);

        std::map<std::string, std::string> expected = before;
        expected[ficha] = "11'2%";
        EXPECT_EQ(revenueCodes(inst.currentDatabase()), expected);
    }
    {
        // Expense: a file row reaches the categories that begin with its CODIGO, as plain text.
        RelationshipModel expense(dm, ui, RelationshipMode::Expense);
        expense.show();
        test::writeFile(path, packetOf("<ROW CONTA_SIOPS_2016=\"33903000\" CODIGO=\"%\"/>"
                                       "<ROW CONTA_SIOPS_2016=\"33903000\" CODIGO=\"_\"/>"
                                       "<ROW CONTA_SIOPS_2016=\"33903000\" CODIGO=\"3' OR '1'='1\"/>"));
        const ImportOutcome imported = expense.importMapping(path);
        EXPECT_EQ(imported.accountsCoded, 0);
        EXPECT_FALSE(expense.hasPendingChanges(YearTab::Current));
    }
    // Nothing but that one code changed: every table and its rows are still there.
    EXPECT_EQ(test::databaseTables(inst.currentDatabase()), tables);
}

// A mapping file of 50 MB (about 600,000 accounts) is read whole, in a child process whose peak
// memory is measured.
TEST(HostilePacket, AFiftyMegabyteMappingFileLoadsWithinBoundedMemory) {
    test::TempDir dir;
    const std::string path = dir.str() + "mapa.xml";
    std::size_t rows = 0;
    {
        std::ofstream out(path, std::ios::binary);
        out << packetOf("").substr(0, packetOf("").find("</ROWDATA>"));
        char line[128];
        std::size_t written = 0;
        while (written < 50u * 1024 * 1024) {
            const int n = std::snprintf(
                line, sizeof line,
                "<ROW CONTA_SIOPS_2016=\"1112%06zu\" CODIGO=\"1.1.1.2.%02zu.%02zu.%06zu\"/>\r\n",
                rows % 1000000, rows % 97, rows % 89, rows);
            out.write(line, n);
            written += static_cast<std::size_t>(n);
            ++rows;
        }
        out << "</ROWDATA></DATAPACKET>";
    }
    const std::size_t fileSize = fs::file_size(path);
    ASSERT_GE(fileSize, 50u * 1024 * 1024);

    // The child reports: rows loaded, its peak resident memory (kB) and the time taken (ms).
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        long long report[3] = {-1, 0, 0};
        try {
            const auto start = std::chrono::steady_clock::now();
            MemTable t("cdsDADOS");
            loadDataPacket(t, path);
            report[0] = static_cast<long long>(t.rowCount());
            report[2] = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        } catch (...) {
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        report[1] = usage.ru_maxrss;
        (void)!write(fds[1], report, sizeof report);
        _exit(0);
    }
    close(fds[1]);
    long long report[3] = {-1, 0, 0};
    const ssize_t got = read(fds[0], report, sizeof report);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof report)) << "the child died";
    EXPECT_EQ(report[0], static_cast<long long>(rows));
    const double peakMb = static_cast<double>(report[1]) / 1024;
    std::printf("50 MB mapping file: %zu rows, peak memory %.0f MB, %lld ms\n", rows, peakMb, report[2]);
    RecordProperty("peak_memory_mb", static_cast<int>(peakMb));
    // Measured: about 300 MB, 6 times the file (the file, the parsed tree and the table side by
    // side; 450 MB under AddressSanitizer), in a second or two. Far from exhausting a workstation.
    EXPECT_LT(peakMb, 2048.0);
}

}  // namespace
}  // namespace siops
