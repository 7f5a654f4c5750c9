/*
 * Runs the data module Tdm against a copy of the demo installation, with each parameterized case
 * run twice: once on the embedded engine and once through a Firebird server when the test run
 * provides one. The suite points NUVA_CONFIG_DIR at the copy and rewrites NUVA.INI before every
 * case, so a case that moves a database file must move it back for the cases after it. The cases
 * check which year each connection opens and when, how date parameters and NULL amounts pass
 * through query slots, and what the user is shown when a database, column, configuration file or
 * server cannot be reached.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "bimonthly/run_queries.h"
#include "fixtures/demo_installation.h"
#include "shell/config.h"
#include "shell/data_module.h"
#include "shell/error_translation.h"
#include "shell/errors.h"
#include "shell/messages.h"
#include "support/demo_copy.h"
#include "support/recording_user_interface.h"
#include "support/test_support.h"

namespace siops {
namespace {

// One demo installation for the suite, used in local mode (embedded engine) and, when the test run
// has started one, through the Firebird server on loopback.
class DataModule : public ::testing::TestWithParam<bool> {
protected:
    // The copy is made once for the suite and shared by both modes; TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        dir = new test::TempDir;
        test::copyDemoInstallation(dir->str());
    }
    static void TearDownTestSuite() {
        delete dir;
        // Cleared so that later suites do not read this suite's configuration.
        unsetenv("NUVA_CONFIG_DIR");
    }
    void SetUp() override {
        const char* server = test::sharedServer();
        // The server mode is skipped, not failed, when no shared server was started; only that
        // mode passes the server's name to writeNuvaIni.
        if (GetParam() && !server) GTEST_SKIP() << "no Firebird server for this run (SIOPS_TEST_SERVER)";
        // Rewritten before each case because AYearThatIsNotANumberFailsForTheFollowingYear leaves
        // a broken NUVA.INI behind.
        demo::writeNuvaIni(dir->str(), 2016, GetParam() ? server : "");
        setenv("NUVA_CONFIG_DIR", dir->str().c_str(), 1);
    }
    static test::TempDir* dir;
    RecordingUserInterface ui;
};
test::TempDir* DataModule::dir = nullptr;

// Adds each cell through asDouble, so a NULL cell counts as 0.
double sumColumn(const MemTable& t, const char* column) {
    double s = 0;
    for (size_t r = 0; r < t.rowCount(); ++r) s += asDouble(t.value(r, column));
    return s;
}

TEST_P(DataModule, ConnectionsOpenTheCurrentAndTheFollowingYear) {
    Tdm dm(ui);
    RunQueries queries(dm);
    dm.initialize();
    EXPECT_TRUE(dm.Conexao.connected());
    // ConexaoSeg, the following year's connection, opens only when a slot first needs it; opening
    // cdsRECEITAS_SEG below connects it.
    EXPECT_FALSE(dm.ConexaoSeg.connected());  // on first use only
    EXPECT_EQ(dm.clienteText("MEXER"), "2016");
    EXPECT_EQ(dm.clienteText("clnt1"), "MUNICÍPIO DE SÃO JOÃO DO PIAUÍ");  // accents through WIN1252

    queries.cdsRECEITAS_SEG.setSql(
        "SELECT R.EMPRESA, R.CODRE, R.PREVISAO AS ORCADA_INICIAL_ATUAL FROM RECDIS R");
    queries.cdsRECEITAS_SEG.open();
    EXPECT_TRUE(dm.ConexaoSeg.connected());
    queries.qrAux_Atual.setSql("SELECT MEXER FROM CADCLI");
    queries.qrAux_Atual.open();
    // Reading MEXER directly through ConexaoSeg shows which database it is attached to: 2017,
    // while qrAux_Atual, on the current connection, reads 2016.
    fb::Transaction tr(dm.ConexaoSeg.connection(), true);
    const auto r = fb::query(tr, "SELECT MEXER FROM CADCLI");
    EXPECT_EQ(asText(r.rows.at(0).at(0)), "2017");
    EXPECT_EQ(asText(queries.qrAux_Atual.table().value(0, "MEXER")), "2016");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_P(DataModule, DateParametersReachTheProcedures) {
    Tdm dm(ui);
    RunQueries queries(dm);
    dm.initialize();
    QuerySlot& slot = queries.cdsRECEITAS_BIM;
    slot.setSql(
        "SELECT CAST(0 AS INTEGER) AS EMPRESA, R.CONTA_SIOPS_2016 AS CODRE, SUM(A.ORCADA_INICIAL) AS "
        "ORCADA_INICIAL, "
        "SUM(A.ORCADA_ATUAL) AS ORCADA_ATUAL, SUM(A.ATUAL) AS REALIZADO, CAST(NULL AS DOUBLE PRECISION) AS "
        "DEDUCOES, "
        "CAST(NULL AS DOUBLE PRECISION) AS FUNDEB FROM RECEITA_NIVEL(:DATAINI,:DATAFIM) A "
        "INNER JOIN RECDIS R ON R.FICHA = A.FICHA GROUP BY 2");
    // The same SQL is opened again with a new period, first two months and then the whole year;
    // the dates reach the procedure as :DATAINI and :DATAFIM.
    slot.setDates({2016, 1, 1}, {2016, 2, 29});
    slot.open();
    const double first = sumColumn(slot.table(), "REALIZADO");
    slot.setDates({2016, 1, 1}, {2016, 12, 31});
    slot.open();
    const double sixth = sumColumn(slot.table(), "REALIZADO");
    EXPECT_GT(first, 0);
    EXPECT_GT(sixth, first * 3);
    // NULL amounts are kept as NULL and read 0.
    EXPECT_TRUE(isNull(slot.table().value(0, "DEDUCOES")));
    EXPECT_EQ(asDouble(slot.table().value(0, "FUNDEB")), 0.0);
}

TEST_P(DataModule, StructureErrorsNameTheSlotAndTheColumn) {
    Tdm dm(ui);
    RunQueries queries(dm);
    dm.initialize();
    // The slot requires DOTACAO, so the structure error names that column and the slot cdsSUB_SEG.
    queries.cdsSUB_SEG.setSql("SELECT EMPRESA, SUBFUNCAO FROM DESDIS");  // DOTACAO missing
    try {
        queries.cdsSUB_SEG.open();
        FAIL();
    } catch (const AppError& e) {
        const UserMessage m = translateException(e);
        EXPECT_EQ(m.caption, "ERRO DE ESTRUTURA");
        EXPECT_EQ(m.text.rfind("O Campo \"DOTACAO\" não foi encontrado na tabela cdsSUB_SEG!! \r", 0), 0u)
            << m.text;
    }
    // For qrAux_Atual the expected message has nothing where the table name goes.
    queries.qrAux_Atual.setSql("SELECT CONTA_SIOPS_2016, NAO_EXISTE FROM RECDIS");
    try {
        queries.qrAux_Atual.open();
        FAIL();
    } catch (const AppError& e) {
        const UserMessage m = translateException(e);
        EXPECT_EQ(m.text.rfind("O Campo \"NAO_EXISTE\" não foi encontrado na tabela !! \r", 0), 0u) << m.text;
    }
}

TEST_P(DataModule, MissingFollowingYearEndsSilently) {
    // The following year's database is moved away for this case and moved back afterwards because
    // the suite shares the installation; the inner block destroys dm before the move back.
    const std::string next = dir->str() + "ARQ2017/NUVA2017.FDB";
    std::filesystem::rename(next, next + ".away");
    {
        Tdm dm(ui);
        RunQueries queries(dm);
        dm.initialize();
        queries.cdsDESPESA_SEG.setSql("SELECT EMPRESA, CATEC, DOTACAO FROM DESDIS");
        // A missing following-year database ends the open with SilentAbort, which
        // translateException marks as not shown, and the user is shown no message.
        EXPECT_THROW(queries.cdsDESPESA_SEG.open(), SilentAbort);
        EXPECT_FALSE(translateException(SilentAbort()).show);
        EXPECT_FALSE(dm.TESTA_BASE("NUVA2017.FDB", "DS"));
        EXPECT_TRUE(dm.TESTA_BASE("NUVA2016.FDB", "D"));
    }
    std::filesystem::rename(next + ".away", next);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_P(DataModule, MissingCurrentYearShowsTheMessageAndAsksToEnd) {
    const std::string cur = dir->str() + "ARQ2016/NUVA2016.FDB";
    std::filesystem::rename(cur, cur + ".away");
    Tdm dm(ui);
    // With the current year's database missing, initialize still throws after showing one error
    // message and asking for termination.
    EXPECT_THROW(dm.initialize(), AppError);  // the connect attempt goes on and fails
    std::filesystem::rename(cur + ".away", cur);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Base de Dados do sistema não encontrada !!! O Sistema será finalizado.");
    EXPECT_EQ(ui.messages[0].caption, "Erro na Base de Dados");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(ui.terminationRequested);
}

// A configuration file that cannot be used is named first, then start-up's own message; nothing is
// attached and the program is asked to end.
TEST(DataModuleStartUp, AConfigurationThatCannotBeUsedIsNamedFirst) {
    test::TempDir dir;
    // NUVA_CONFIG_DIR names a folder that does not exist, so NUVA.INI cannot be found.
    const std::string nowhere = dir.str() + "nenhuma/";
    setenv("NUVA_CONFIG_DIR", nowhere.c_str(), 1);
    RecordingUserInterface ui;
    Tdm dm(ui);
    EXPECT_THROW(dm.initialize(), ConfigurationAbort);
    unsetenv("NUVA_CONFIG_DIR");
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text.rfind("O arquivo de configuração NUVA.INI não foi encontrado: a pasta \"" +
                                            nowhere + "\", onde ele é procurado, não existe.",
                                        0),
              0u)
        << ui.messages[0].text;
    EXPECT_EQ(ui.messages[0].caption, "Erro na Configuração");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(ui.messages[1].text, "Base de Dados do sistema não encontrada !!! O Sistema será finalizado.");
    EXPECT_TRUE(ui.terminationRequested);
    // Both the user interface and the data module record the request to end, and the current
    // connection was never opened.
    EXPECT_TRUE(dm.terminationRequested());
    EXPECT_FALSE(dm.Conexao.connected());
    EXPECT_FALSE(translateException(ConfigurationAbort()).show);
}

TEST_P(DataModule, AYearThatIsNotANumberFailsForTheFollowingYear) {
    // Ano holds the letter O where a digit belongs; the failure only shows when the following-year
    // slot opens, as a Conversion error, and initialize is never called.
    test::writeFile(dir->path() / "NUVA.INI",
                    "[NUVA]\r\nAno=2O16\r\nCaminho_Base_Dados=" + dir->str() + "\r\n");
    Tdm dm(ui);
    RunQueries queries(dm);
    queries.cdsSUB_SEG.setSql("SELECT EMPRESA, SUBFUNCAO, DOTACAO FROM DESDIS");
    try {
        queries.cdsSUB_SEG.open();
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Conversion);
    }
}

// Each parameterized case is run twice, named Embedded and Server.
INSTANTIATE_TEST_SUITE_P(Modes, DataModule, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Embedded"; });

// The configuration names a server on a loopback port that the test takes to be closed, so the
// attach must fail.
TEST(DataModuleServer, AClosedPortGivesTheConnectionMessageAndAReconnect) {
    test::TempDir dir;
    test::writeFile(
        dir.path() / "NUVA.INI",
        "[NUVA]\r\nAno=2016\r\nServidor=127.0.0.1/3059\r\nSO_Servidor=LINUX\r\nCaminho_Base_Dados=" +
            dir.str() + "\r\nDiretorio_Servidor=" + dir.str() + "\r\n");
    setenv("NUVA_CONFIG_DIR", dir.str().c_str(), 1);
    RecordingUserInterface ui;
    Tdm dm(ui);
    try {
        dm.initialize();
        FAIL();
    } catch (const AppError& e) {
        // The error keeps the engine's English text, while the translated message starts with the
        // connection failure and the unreachable-server line and asks for a reconnect.
        EXPECT_NE(e.text().find("Unable to complete network request"), std::string::npos) << e.text();
        // The connection message, then a reconnect of the current year's connection.
        const UserMessage m = translateException(e);
        EXPECT_EQ(m.text.rfind(std::string("FALHA DE CONEXÃO. TENTE NOVAMENTE!!\r") +
                                   msg::serverUnreachable("127.0.0.1/3059"),
                               0),
                  0u)
            << m.text;
        EXPECT_TRUE(m.reconnect);
    }
    unsetenv("NUVA_CONFIG_DIR");
}

}  // namespace
}  // namespace siops
