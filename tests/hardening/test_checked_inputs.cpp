// Every input checked where it enters, as a new user meets it through the command line: a path, a
// code, a database, an environment setting or an option that the program cannot use as meant is
// refused before anything is saved or written, with a message in Portuguese that says why; the
// system's reasons come in the user's words, never in the C library's English.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bimonthly/report.h"
#include "bimonthly/report_files/report_output.h"
#include "hardening/hardening_support.h"
#include "shell/data_packet.h"
#include "shell/errors.h"
#include "shell/file_messages.h"
#include "shell/mem_table.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

// The path of the built program, taken from the SIOPS_BIN_DIR macro defined at build time.
const std::string kSiops = std::string(SIOPS_BIN_DIR) + "/siops";

// English texts of the C library that must never reach a message.
const std::vector<std::string> kEnglish = {"Permission denied", "No such file",  "Unknown error",
                                           "File too large",    "No space left", "Not a directory"};

// The demo installation of a row, and the folders around it.
struct Place {
    // Each row gets its own demo installation. The run's current folder and the user's home both
    // live under its root, so changing the owner of the root also covers them.
    test::DemoInstallation inst;
    std::string cwd() const { return inst.root() + "cwd/"; }    // the current folder of the run
    std::string home() const { return inst.root() + "home/"; }  // the home of the user who runs it
    std::string mapping() const { return inst.root() + "mapa.xml"; }
};

// A mapping file that gives the revenue account 132900000001 the code given.
void writeMapping(const Place& p, const std::string& code) {
    MemTable file("mapa");
    file.defineFields({{"CONTA_SIOPS_2016", FieldType::Text, 30}, {"CODIGO", FieldType::Text, 30}});
    // Values follow the field order: the code given goes into CONTA_SIOPS_2016 and the revenue
    // account into CODIGO.
    file.appendRow({code, std::string("132900000001")});
    saveDataPacket(file, p.mapping());
}

// What a refused input must leave as it was: both databases' codes, the module's settings, the
// output folder and the current folder.
struct Written {
    std::string current, following, settings;
    std::vector<std::string> out, cwd;
    // Takes the snapshot that a refused input must leave unchanged: the fingerprints of both
    // databases, the module's settings text, and the file lists of the output folder and the
    // current folder.
    static Written of(const Place& p) {
        Written w;
        w.current = test::databaseFingerprint(p.inst.currentDatabase());
        w.following = test::databaseFingerprint(p.inst.followingDatabase());
        const fs::path settings = p.inst.data() + "SIOPSNUVA.INI";
        // "(none)" stands for a missing settings file, so a settings file that the run creates
        // shows up as a difference.
        w.settings = fs::exists(settings) ? test::readFile(settings) : "(none)";
        w.out = test::filesUnder(p.inst.out());
        w.cwd = test::filesUnder(p.cwd());
        return w;
    }
    // The defaulted equality compares all five fields.
    bool operator==(const Written&) const = default;
};

struct Row {
    const char* name;
    std::function<void(Place&)> setUp;        // before the run
    std::string env;                          // NAME=value ... for the run
    std::function<std::string(Place&)> args;  // after "siops --config-dir INST"
    bool asOrdinaryUser = false;              // as nobody when the tests run as root
    // The exit status the run must end with. It defaults to 1, the status of a refused input in
    // most rows.
    int exit = 1;
    std::vector<std::string> says;  // in this order
    std::vector<std::string> neverSays = {};
    // When true, the snapshot taken after the run must equal the one taken before it. Rows whose
    // run succeeds set it to false.
    bool writesNothing = true;
    std::function<void(Place&, const std::string& out)> check = {};
    // When true, --config-dir is left off, so the program must find the installation the way it
    // does when a user starts it.
    bool withoutConfigDir = false;  // the installation looked for as a user's start finds it
};

// Builds the generation for bimester 1, municipality 221100 and version 3.1.2, writing into the
// installation's output folder. more is appended as it stands, so it must start with a space, as
// report gives it.
std::string gerar(const Place& p, const std::string& more = "") {
    return "gerar --bimestre 1 --ibge 221100 --versao 3.1.2 --saida " + test::shellQuoted(p.inst.out()) +
           more;
}

std::string report(const std::string& path) { return " --relatorio " + test::shellQuoted(path); }

// How many times text holds part.
std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search restarts after the end of each match, so matches never overlap: "aaaa" holds "aa"
    // twice.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

const std::vector<Row>& rows() {
    // The static list is built once, on the first call. The test range and the test name generator
    // both read it, so a row's position fixes its test index and its name.
    static const std::vector<Row> all = {
        // The report's file, checked like the output folder before anything is saved or written.
        {"a report path written the Windows way",
         {},
         "",
         [](Place& p) { return gerar(p, report("C:\\SIOPS\\rel.pdf")); },
         false,
         1,
         {"O arquivo do relatório está escrito no formato do Windows (C:\\SIOPS\\rel.pdf)",
          "Nada foi gravado."},
         {"Relatório gravado", "Arquivos Gerados Com Sucesso!"}},
        {"a report in a folder that does not exist",
         {},
         "",
         [](Place& p) { return gerar(p, report(p.inst.root() + "nenhuma/rel.pdf")); },
         false,
         1,
         {"A pasta onde gravar o relatório não existe: ", "nenhuma. Nada foi gravado."},
         {"Arquivos Gerados Com Sucesso!"}},
        {"a report under a file",
         [](Place& p) { test::writeFile(p.inst.root() + "arquivo", "x"); },
         "",
         [](Place& p) { return gerar(p, report(p.inst.root() + "arquivo/rel.pdf")); },
         false,
         1,
         {"O caminho onde gravar o relatório não é uma pasta: "},
         {"Arquivos Gerados Com Sucesso!"}},
        {"a report path that is a folder",
         {},
         "",
         [](Place& p) { return gerar(p, report(p.inst.root())); },
         false,
         1,
         {"O arquivo do relatório (", ") é uma pasta: informe o nome do arquivo PDF"},
         {"Arquivos Gerados Com Sucesso!"}},
        {"a report in a folder this user may not write into",
         [](Place& p) {
             // Mode 0555 lets the folder be listed and entered but not written. The row runs as an
             // ordinary user because root ignores these bits.
             fs::create_directories(p.inst.root() + "fechada");
             ::chmod((p.inst.root() + "fechada").c_str(), 0555);
         },
         "",
         [](Place& p) { return gerar(p, report(p.inst.root() + "fechada/rel.pdf")); },
         true,
         1,
         {"Não foi possível usar a pasta onde gravar o relatório (",
          "fechada): sem permissão para gravar na pasta"},
         {"Arquivos Gerados Com Sucesso!"}},

        // Codes that no code table holds are never saved silently.
        {"an imported code that the code table does not hold",
         [](Place& p) { writeMapping(p, "9999999999"); },
         "",
         [](Place& p) { return "relacionamento importar " + test::shellQuoted(p.mapping()) + " --receita"; },
         false,
         1,
         {"1 conta com código que a tabela do SIOPS não tem:", "9999999999 (", "132900000001",
          "Nada foi gravado", "--aceitar-codigos-fora-da-tabela"},
         {"Arquivo Importado Com Sucesso!", "Gravar assim mesmo?"}},
        {"the same code accepted on purpose",
         [](Place& p) { writeMapping(p, "9999999999"); },
         "",
         [](Place& p) {
             // The extra flag accepts codes outside the table on purpose. The row therefore
             // expects exit 0, sets writesNothing to false, and checks that the code was saved.
             return "relacionamento importar " + test::shellQuoted(p.mapping()) +
                    " --receita --aceitar-codigos-fora-da-tabela";
         },
         false,
         0,
         {"1 conta com código que a tabela do SIOPS não tem:", "9999999999 (", "Gravados assim mesmo"},
         {},
         false,
         [](Place& p, const std::string& out) {
             // The fingerprint holds RECDIS's CONTA_SIOPS_2016 column, so a code that was saved
             // appears in it.
             EXPECT_NE(test::databaseFingerprint(p.inst.currentDatabase()).find("9999999999"),
                       std::string::npos)
                 << out;
         }},

        // The database of the year meant.
        {"the automatic relationship into a database of the following year",
         [](Place& p) {
             // Copying the following year's database over the current one leaves a file whose year
             // does not match the year the settings name.
             fs::copy_file(p.inst.followingDatabase(), p.inst.currentDatabase(),
                           fs::copy_options::overwrite_existing);
         },
         "",
         [](Place&) { return std::string("relacionamento automatico --receita"); },
         false,
         1,
         {"NUVA2016.FDB\" é do exercício 2017, não do exercício 2016 que o NUVA.INI indica",
          "Nada foi gravado."},
         {"Relacionamento Automático Executado com Sucesso!"}},
        {"an import into a following year's database of the current year",
         [](Place& p) {
             writeMapping(p, "1.1.1.2.51.0.0");
             // The mirror case: the current year's database is copied over the following one, so
             // an import aimed at the following year meets the wrong year.
             fs::copy_file(p.inst.currentDatabase(), p.inst.followingDatabase(),
                           fs::copy_options::overwrite_existing);
         },
         "",
         [](Place& p) {
             return "relacionamento importar " + test::shellQuoted(p.mapping()) +
                    " --receita --exercicio-seguinte";
         },
         false,
         1,
         {"NUVA2017.FDB\" é do exercício 2016, não do exercício 2017", "Nada foi gravado."},
         {"Arquivo Importado Com Sucesso!"}},
        {"a carry-over into a following year's database of the current year",
         [](Place& p) {
             // The same mismatch, met by the carry-over from the current year into the following
             // one.
             fs::copy_file(p.inst.currentDatabase(), p.inst.followingDatabase(),
                           fs::copy_options::overwrite_existing);
         },
         "",
         [](Place&) { return std::string("relacionamento copiar-para-seguinte --receita"); },
         false,
         1,
         {"NUVA2017.FDB\" é do exercício 2016, não do exercício 2017", "Nada foi gravado."},
         {"códigos de 2016 para 2017"}},

        // Settings from the environment.
        {"a Firebird mode that is none of the engine's",
         {},
         "SIOPS_FIREBIRD_MODE=Foo",
         [](Place& p) { return gerar(p); },
         false,
         1,
         {"A variável de ambiente SIOPS_FIREBIRD_MODE vale \"Foo\", que não é um modo do Firebird",
          "SuperClassic", "Nenhuma base de dados foi aberta."},
         {"está em uso por outro programa", "Arquivos Gerados Com Sucesso!"}},
        // The engine reads only its own spelling: "superclassic" in its configuration meant Super,
        // which holds the database file alone.
        {"a Firebird mode in lower case",
         [](Place& p) { fs::create_directories(p.inst.root() + "cache"); },
         "SIOPS_FIREBIRD_MODE=superclassic XDG_CACHE_HOME=CACHE",
         [](Place& p) { return gerar(p); },
         false,
         0,
         {"Arquivos Gerados Com Sucesso!"},
         {"SIOPS_FIREBIRD_MODE"},
         false,
         [](Place& p, const std::string& out) {
             // The cache folder must hold exactly one firebird.conf, and its ServerMode line must
             // read SuperClassic in the engine's own spelling, even though the variable was given
             // in lower case.
             std::size_t configurations = 0;
             for (const auto& e : fs::recursive_directory_iterator(p.inst.root() + "cache"))
                 if (e.path().filename() == "firebird.conf") {
                     ++configurations;
                     const std::string conf = test::readFile(e.path());
                     EXPECT_NE(conf.find("\nServerMode = SuperClassic\n"), std::string::npos) << conf;
                 }
             EXPECT_EQ(configurations, 1u) << out;
         }},
        {"a number of parallel queries that is no number",
         {},
         "SIOPS_QUERIES_PARALLEL=abc",
         [](Place& p) { return gerar(p); },
         false,
         0,
         {"Aviso: a variável de ambiente SIOPS_QUERIES_PARALLEL vale \"abc\", que não é um número inteiro de 1 "
          "a 64; ela foi ignorada",
          "Arquivos Gerados Com Sucesso!"},
         {},
         false},
        {"no parallel query at all",
         {},
         "SIOPS_QUERIES_PARALLEL=0",
         [](Place& p) { return gerar(p); },
         false,
         0,
         {"SIOPS_QUERIES_PARALLEL vale \"0\"", "Arquivos Gerados Com Sucesso!"},
         {},
         false},
        {"a negative number of parallel queries",
         {},
         "SIOPS_QUERIES_PARALLEL=-1",
         [](Place& p) { return gerar(p); },
         false,
         0,
         {"SIOPS_QUERIES_PARALLEL vale \"-1\"", "Arquivos Gerados Com Sucesso!"},
         {},
         false},
        {"a huge number of parallel queries",
         {},
         "SIOPS_QUERIES_PARALLEL=99999999999",
         [](Place& p) { return gerar(p); },
         false,
         0,
         {"SIOPS_QUERIES_PARALLEL vale \"99999999999\"", "Arquivos Gerados Com Sucesso!"},
         {},
         false},
        {"a demo scale past the largest city",
         {},
         "",
         [](Place& p) { return "demo " + test::shellQuoted(p.inst.root() + "demo21") + " --escala 21"; },
         false,
         2,
         {"A escala deve ser um número de 1 a 20."},
         {},
         true,
         [](Place& p, const std::string&) { EXPECT_FALSE(fs::exists(p.inst.root() + "demo21")); }},

        // The reason first, in the user's words.
        {"an output folder this user may not write into",
         [](Place& p) {
             // The output folder exists but cannot be written, so the generation fails while
             // writing and must end with exit 3, reporting the permission reason rather than the
             // insert error.
             fs::create_directories(p.inst.out());
             ::chmod(p.inst.out().c_str(), 0555);
         },
         "",
         [](Place& p) { return gerar(p); },
         true,
         3,
         {"Não foi possível gravar o arquivo \"", "\": sem permissão para gravar na pasta"},
         {"Não foi possivel inserir registro", "Arquivos Gerados Com Sucesso!"},
         false},
        {"a cache folder this user may not write into",
         [](Place& p) {
             // A cache folder that cannot be written does not stop the run: the run ends with exit
             // 0 after a notice that names the folder and the reason.
             fs::create_directories(p.inst.root() + "cache");
             ::chmod((p.inst.root() + "cache").c_str(), 0555);
         },
         "XDG_CACHE_HOME=CACHE",
         [](Place& p) { return gerar(p); },
         true,
         0,
         {"cache/siops-nuva", "permissão negada", "Arquivos Gerados Com Sucesso!"},
         {},
         false},
        {"a history entry this user may not read",
         [](Place& p) {
             const std::string entry =
                 p.inst.data() + "HISTORICO_SIOPS/2016-B1-CONS-20261201T000000Z-00000000/";
             // The entry and its manifest are written first and the folder is closed afterwards,
             // since after chmod 0 only root could still enter it.
             fs::create_directories(entry);
             test::writeFile(entry + "manifesto.json", "{}");
             ::chmod(entry.c_str(), 0);
         },
         "",
         [](Place&) { return std::string("historico"); },
         true,
         0,
         {"2016-B1-CONS-20261201T000000Z-00000000", "sem permissão para ler"},
         {},
         false},
        {"a remembered installation whose setting cannot be read",
         [](Place& p) {
             // The remembered-installation file is made unreadable and --config-dir is left off,
             // so the program must report why it cannot read the file instead of acting as if no
             // installation had been remembered.
             test::writeFile(p.home() + ".config/siops-nuva/instalacao.ini",
                             "[Instalacao]\nPasta=" + p.inst.inst() + "\n");
             ::chmod((p.home() + ".config/siops-nuva/instalacao.ini").c_str(), 0);
         },
         "",
         [](Place& p) { return gerar(p); },
         true,
         1,
         {"a instalação escolhida da última vez: desconhecida. Não foi possível ler o arquivo \"",
          "instalacao.ini\": sem permissão para ler"},
         {"da última vez: nenhuma"},
         true,
         {},
         true},
    };
    return all;
}

class EachInputIsCheckedWhereItEnters : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EachInputIsCheckedWhereItEnters, Row) {
    // The parameter is an index into rows(), and SCOPED_TRACE adds the row's name to every
    // failure.
    const Row& row = rows()[GetParam()];
    SCOPED_TRACE(row.name);
    Place p;
    // Both folders exist before setUp runs and before the snapshot is taken, so the current folder
    // is listed even when it is empty.
    fs::create_directories(p.cwd());
    fs::create_directories(p.home());
    if (row.setUp) row.setUp(p);
    const bool root = ::geteuid() == 0;
    // Permission rows only mean something for a user who is not root. When the tests run as root,
    // the whole installation is given to nobody, and the root folder is opened to 0755 so that
    // nobody can reach it.
    if (row.asOrdinaryUser && root) {
        // The whole installation is the ordinary user's, as it would be on a desktop.
        ::chmod(p.inst.root().c_str(), 0755);
        test::runCommand("chown -R nobody " + test::shellQuoted(p.inst.root()));
    }
    // The snapshot is taken after setUp and the change of owner, so only what the run itself does
    // is compared.
    const Written before = Written::of(p);
    std::string env = row.env;
    // The CACHE placeholder is replaced by the row's cache folder: at + 1 skips the "=" and 5 is
    // the length of "CACHE". Only the first occurrence is replaced.
    if (const auto at = env.find("=CACHE"); at != std::string::npos)
        env.replace(at + 1, 5, test::shellQuoted(p.inst.root() + "cache"));
    // Another user cannot use the test process's lock folder: theirs is the installation's own.
    const std::string as = row.asOrdinaryUser && root ? "runuser -u nobody -- env -u FIREBIRD_LOCK " : "";
    // The user's own home and settings, never the test process's engine folder.
    const std::string command =
        "cd " + test::shellQuoted(p.cwd()) + " && " + as +
        "env -u FIREBIRD -u NUVA_CONFIG_DIR -u XDG_CONFIG_HOME HOME=" + test::shellQuoted(p.home()) + " " +
        env + " " + kSiops +
        (row.withoutConfigDir ? std::string() : " --config-dir " + test::shellQuoted(p.inst.inst())) + " " +
        row.args(p) + " 2>&1";
    const test::CommandResult r = test::runCommand(command);
    // The output is printed with a failed status check, since it holds the reason.
    EXPECT_EQ(r.exit, row.exit) << r.out;
    std::size_t from = 0;
    // Each part is searched from the end of the previous match, so the parts must appear in the
    // order given. A missing part does not move the start, and the next part is still searched.
    for (const std::string& part : row.says) {
        const std::size_t at = r.out.find(part, from);
        EXPECT_NE(at, std::string::npos) << "\"" << part << "\" (in this order) in:\n" << r.out;
        if (at != std::string::npos) from = at + part.size();
    }
    for (const std::string& part : row.neverSays)
        EXPECT_EQ(r.out.find(part), std::string::npos) << part << " in:\n" << r.out;
    // The English check applies to every row, not only to the rows about permissions.
    for (const std::string& part : kEnglish)
        EXPECT_EQ(r.out.find(part), std::string::npos) << part << " in:\n" << r.out;
    // A warning is said once.
    if (row.env.rfind("SIOPS_QUERIES_PARALLEL=", 0) == 0) {
        EXPECT_EQ(countOf(r.out, "SIOPS_QUERIES_PARALLEL"), 1u) << r.out;
    }
    if (row.writesNothing) {
        EXPECT_TRUE(Written::of(p) == before) << "something was written:\n" << r.out;
    }
    if (row.check) row.check(p, r.out);
}

// There is one test per row, each named after the row's name.
INSTANTIATE_TEST_SUITE_P(CheckedInputs, EachInputIsCheckedWhereItEnters,
                         ::testing::Range<std::size_t>(0, rows().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return test::testName(rows()[info.param].name);
                         });

// A report that the disk cannot take: the system's reason in Portuguese, never the C library's (the
// PDF writer said "(Unknown error)", the spreadsheet library its own English).
TEST(CheckedInputs, AReportTheDiskCannotTakeSaysWhyInPortuguese) {
    test::TempDir dir;
    BimonthlyReport r;
    r.title = "Relatório";
    ReportSection s;
    s.title = "RECEITAS";
    s.headings = {"CÓDIGO", "VALOR"};
    // Four hundred rows make each report far larger than the 2048-byte file size limit below, so
    // every writer reaches the limit.
    for (int i = 0; i < 400; ++i)
        s.rows.push_back({{"1.1.1.2." + std::to_string(i), std::nullopt}, {"1,00", 1.0}});
    r.sections.push_back(s);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> write;
    };
    const Case cases[] = {
        {"pdf", [&](const std::string& path) { writeReportPdfWithoutDisplay(r, path); }},
        {"spreadsheet", [&](const std::string& path) { writeReportXlsx(r, path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.str() + "relatorio-" + c.name;
        // The writer runs under a 2048-byte file size limit, and its outcome comes back as a
        // number: 1 when it wrote the file, 3 when the message holds an English text, 0 when it
        // names the file-too-large reason, and 2 for any other reason.
        const int code = test::runWithFileSizeLimit(2048, [&] {
            try {
                c.write(path);
                return 1;
            } catch (const AppError& e) {
                const std::string text = e.text();
                // English is checked before the expected reason, so a message that holds both
                // counts as 3.
                for (const std::string& english : kEnglish)
                    if (text.find(english) != std::string::npos) return 3;
                return text.find(msg::kFileTooLarge) != std::string::npos ? 0 : 2;
            }
        });
        EXPECT_EQ(code, 0) << "1: written; 2: another reason; 3: English";
        // A failed write must leave no partial file in the folder.
        EXPECT_TRUE(test::filesUnder(dir.path()).empty());
    }
}

}  // namespace
}  // namespace siops
