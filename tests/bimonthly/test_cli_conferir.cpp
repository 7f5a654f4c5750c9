/*
 * Runs "siops conferir" against one demo installation that is built once for the whole suite. The
 * tests check the JSON report's shape and contents, the text and CSV outputs, and the exit codes
 * for usage errors and for a missing code table. Each test goes through conferir(), which runs the
 * binary with standard error discarded and returns standard output. It also hands back the exit
 * status when asked.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <set>
#include <sstream>

#include "support/test_support.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

// The subshell with standard error discarded leaves only standard output in r.out, so the output
// can be parsed as JSON or CSV.
test::CommandResult siops(const std::string& args) {
    // Standard output alone: the messages on standard error are not part of the JSON or CSV.
    return test::runCommand("(" + std::string(SIOPS_BIN_DIR) + "/siops " + args + " 2>/dev/null)");
}

class ConferirCommand : public ::testing::Test {
protected:
    // The installation is shared by every test in the suite, so a test that alters it must undo
    // the change, as UsageAndErrors does with the code table.
    static void SetUpTestSuite() {
        dir = new test::TempDir;
        ASSERT_EQ(test::runCommand(std::string(SIOPS_BIN_DIR) + "/siops demo " + inst()).exit, 0);
    }
    static void TearDownTestSuite() { delete dir; }
    static std::string inst() { return dir->str() + "inst"; }
    // Passing null for exit means the caller does not need the status.
    static std::string conferir(const std::string& args, int* exit = nullptr) {
        const auto r = siops("--config-dir " + inst() + " conferir " + args);
        if (exit) *exit = r.exit;
        return r.out;
    }
    static test::TempDir* dir;
};
// It stays null until SetUpTestSuite creates the directory, and TearDownTestSuite deletes it.
test::TempDir* ConferirCommand::dir = nullptr;

// The JSON of the demo's sixth bimester: the documented shape, every reason the demo holds.
TEST_F(ConferirCommand, JsonOfTheSixthBimester) {
    int exit = -1;
    const std::string out = conferir("--bimestre 6 --formato json", &exit);
    // An exit of 1 marks findings, not a crash, and the output must still parse as JSON.
    EXPECT_EQ(exit, 1);  // money is left out
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << out.substr(0, 2000);
    const QJsonObject root = doc.object();
    EXPECT_EQ(root["exercicio"].toInt(), 2016);
    EXPECT_EQ(root["bimestre"].toInt(), 6);
    EXPECT_TRUE(root["empresa"].isNull());
    const QJsonArray tipos = root["tipos"].toArray();
    // There are six kinds: revenue, expense and subfunction, each for 2016 and for 2017, as the
    // year check below allows.
    ASSERT_EQ(tipos.size(), 6);
    std::set<std::string> reasons;
    std::multiset<std::string> kinds;
    for (const auto& t : tipos) {
        const QJsonObject k = t.toObject();
        kinds.insert(k["tipo"].toString().toStdString());
        const qsizetype n = k["colunas"].toArray().size();
        // n is the width that every value array below is checked against, so a kind with no
        // columns ends the test here.
        ASSERT_GT(n, 0);
        EXPECT_EQ(k["total_base"].toArray().size(), n);
        EXPECT_EQ(k["total_arquivos"].toArray().size(), n);
        EXPECT_TRUE(k["exercicio"].toInt() == 2016 || k["exercicio"].toInt() == 2017);
        for (const auto& p : k["pendencias"].toArray()) {
            const QJsonObject f = p.toObject();
            const std::string motivo = f["motivo"].toString().toStdString();
            reasons.insert(motivo);
            // A code must be null exactly for the two reasons that have no usable code, sem_codigo
            // and categoria_fora_de_tabcatec. A code must be present for codigo_fora_da_tabela and
            // codigo_titulo.
            EXPECT_EQ(f["codigo"].isNull(), motivo == "sem_codigo" || motivo == "categoria_fora_de_tabcatec");
            EXPECT_EQ(f["valores"].toArray().size(), n);
            EXPECT_TRUE(f["gravidade"].toString() == "erro" || f["gravidade"].toString() == "aviso");
            for (const auto& c : f["contas"].toArray()) {
                const QJsonObject a = c.toObject();
                EXPECT_FALSE(a["chave"].toString().isEmpty());
                EXPECT_TRUE(a["codigo_conta"].isString());
                EXPECT_TRUE(a["descricao"].isString());
                EXPECT_EQ(a["valores"].toArray().size(), n);
            }
        }
    }
    // A multiset counts duplicates, so this requires exactly two entries of each kind.
    EXPECT_EQ(kinds, (std::multiset<std::string>{"receita", "receita", "despesa", "despesa", "subfuncao",
                                                 "subfuncao"}));
    // All four reasons must occur, so the demo data must keep at least one case of each.
    EXPECT_EQ(reasons, (std::set<std::string>{"sem_codigo", "codigo_fora_da_tabela", "codigo_titulo",
                                              "categoria_fora_de_tabcatec"}));
    const QJsonArray cross = root["entre_arquivos"].toArray();
    ASSERT_EQ(cross.size(), 5);
    for (const auto& r : cross) {
        const QJsonObject o = r.toObject();
        // Each cross-file row's diferenca must equal despesa minus subfuncao, within 1e-6.
        EXPECT_NEAR(o["despesa"].toDouble() - o["subfuncao"].toDouble(), o["diferenca"].toDouble(), 1e-6);
    }
}

// The text for a person fits a terminal 100 columns wide; CSV has one value a row.
TEST_F(ConferirCommand, TextAndCsv) {
    int exit = -1;
    const std::string text = conferir("--bimestre 1", &exit);
    EXPECT_EQ(exit, 1);
    EXPECT_NE(text.find("Receita - exercício 2016"), std::string::npos) << text;
    EXPECT_NE(text.find("Na base"), std::string::npos);
    EXPECT_NE(text.find("erro: Código que a tabela do bimestre não tem - código 2421000000"),
              std::string::npos);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        size_t chars = 0;
        // This counts UTF-8 code points, not bytes. Continuation bytes have the form 10xxxxxx and
        // are skipped, so "ção" counts as 3 characters though it is 5 bytes.
        for (unsigned char c : line) chars += (c & 0xC0) != 0x80;
        EXPECT_LE(chars, 100u) << line;
    }
    EXPECT_NE(text.find("Conferência: "), std::string::npos);

    const std::string csv = conferir("--bimestre 3 --formato csv --sem-receitas");
    // rfind(header, 0) equals 0 only when the output begins with the header line, which ends in
    // CRLF.
    EXPECT_EQ(
        csv.rfind(
            "tipo,exercicio,registro,gravidade,motivo,codigo,chave,codigo_conta,descricao,coluna,valor\r\n",
            0),
        0u);
    // With --sem-receitas no revenue row may appear at all.
    EXPECT_EQ(csv.find("receita,"), std::string::npos);
    EXPECT_NE(csv.find("despesa,2016,pendencia,aviso,codigo_titulo,33900000,,,,PREV_INICIAL,"),
              std::string::npos)
        << csv.substr(0, 3000);
    // The following year's appropriation, in the files compared, under its own year.
    const std::string sixth = conferir("--bimestre 6 --formato csv");
    // The leading CRLF makes the match start a row, so it cannot hit the middle of another line.
    EXPECT_NE(sixth.find("\r\nsubfuncao,2017,entre_arquivos,,,,,,,DOTACAO,"), std::string::npos);
    EXPECT_NE(sixth.find("\r\nsubfuncao,2016,entre_arquivos,,,,,,,PAGO,"), std::string::npos);
}

TEST_F(ConferirCommand, UsageAndErrors) {
    struct Case {
        const char* args;
        int exit;
    };
    // Malformed arguments exit with 2. An invalid --empresa value is rejected while the command
    // runs and exits with 3.
    for (const Case& c : {Case{"", 2}, Case{"--bimestre 9", 2}, Case{"--bimestre 1 --formato xml", 2},
                          Case{"--bimestre 1 --nada", 2}, Case{"--bimestre 2 --empresa x", 3}}) {
        int exit = -1;
        conferir(c.args, &exit);
        EXPECT_EQ(exit, c.exit) << c.args;
    }
    const auto help = siops("conferir --help");
    EXPECT_EQ(help.exit, 0);
    EXPECT_NE(help.out.find("--formato texto|json|csv"), std::string::npos);
    EXPECT_NE(help.out.find("Saída: 0"), std::string::npos);
    // A missing code table: the run's own message, exit 3.
    fs::rename(inst() + "/TABDEF/SIOPS_RECEITA_2016_1.XML", inst() + "/TABDEF/x");
    // Standard error is merged into the output here, because the expected message is not written
    // to standard output.
    const auto r = test::runCommand(std::string(SIOPS_BIN_DIR) + "/siops --config-dir " + inst() +
                                    " conferir --bimestre 1 2>&1");
    fs::rename(inst() + "/TABDEF/x", inst() + "/TABDEF/SIOPS_RECEITA_2016_1.XML");
    EXPECT_EQ(r.exit, 3);
    EXPECT_NE(r.out.find("Arquivo de Parametro Não Encontrado!"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace siops
