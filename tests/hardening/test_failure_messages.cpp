// Every failure a user meets through the programs, made for real where it can be: the message says in
// Portuguese what happened and what to do, and the engine's or the system's English text comes after
// it only as detail ("Detalhe técnico: "), never first. "Base de Dados do sistema não encontrada" is
// said only for a database that is not there.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hardening/hardening_support.h"
#include "hardening/own_firebird_server.h"
#include "shell/action_guard.h"
#include "shell/data_module.h"
#include "shell/firebird.h"
#include "shell/ini_file.h"
#include "shell/login_settings.h"
#include "shell/messages.h"
#include "support/recording_user_interface.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

// `siops --config-dir INST ARGS` with the environment assignments given; standard output and error
// together.
test::CommandResult siops(const test::DemoInstallation& inst, const std::string& env,
                          const std::string& args) {
    return test::runCommand("env " + env + " " + std::string(SIOPS_BIN_DIR) + "/siops --config-dir " +
                            test::shellQuoted(inst.inst()) + " " + args);
}

std::string gerar(const test::DemoInstallation& inst, const std::string& more = "") {
    return "gerar --bimestre 1 --ibge 221100 --versao 3.1.2 --saida " + test::shellQuoted(inst.out()) + more;
}

void setNuva(const test::DemoInstallation& inst, const std::string& key, const std::string& value) {
    writeIniValues(inst.inst() + "NUVA.INI", "NUVA", {{key, value}});
}

void execute(const std::string& location, const std::string& ddl) {
    const DatabaseLogin login = databaseLogin();
    fb::Connection c;
    c.open({location, login.user, login.password, "", "", 3});
    fb::Transaction tr(c);
    fb::executeDdl(tr, ddl);
    tr.commit();
}

// The message without the notices a run may print before it (lines that begin with "Aviso:").
std::string withoutNotices(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(at, 6, "Aviso:") != 0) out += text.substr(at, end - at);
        at = end;
    }
    return out;
}

struct FailureCase {
    const char* name;
    std::function<void(test::DemoInstallation&)> setUp;             // breaks the installation
    std::string env;                                                // NAME=value ... for the run
    std::function<std::string(test::DemoInstallation&)> args = {};  // default: gerar bimester 1
    int exit = 3;
    std::vector<std::string> says;  // in this order; the first one starts the message
    const char* english = nullptr;  // the engine's or system's text: only after the detail mark
    bool needsServer = false;       // runs with SIOPS_TEST_SERVER set
    std::string server = {};        // the installation's server ("" local)
};

const std::string kOtherError = "O seguinte erro ocorreu.";
const std::string kDetail = msg::kTechnicalDetail;

const std::vector<FailureCase>& failureCases() {
    static const std::vector<FailureCase> cases = {
        {"server down (a closed port)",
         [](test::DemoInstallation& inst) {
             setNuva(inst, "Servidor", "127.0.0.1/" + std::to_string(test::OwnFirebirdServer::freePort()));
             setNuva(inst, "Diretorio_Servidor", inst.inst());
         },
         "",
         {},
         3,
         // The server as the settings name it, its port included.
         {msg::kConnectionFailure, "O servidor do banco de dados \"127.0.0.1/", "\" não respondeu",
          "NUVA.INI (Servidor)", kDetail},
         "Unable to complete network request"},
        {"wrong login",
         {},
         "SIOPS_DB_PASSWORD=errada",
         {},
         3,
         {kOtherError, "recusou o usuário e a senha", "SIOPS_DB_PASSWORD", kDetail},
         "Your user name and password",
         true,
         test::sharedServer() ? test::sharedServer() : ""},
        {"a truncated database",
         [](test::DemoInstallation& inst) { fs::resize_file(inst.currentDatabase(), 5000); },
         "",
         {},
         3,
         {kOtherError, "NUVA2016.FDB\" não é uma base de dados que possa ser aberta", "cópia de segurança",
          kDetail},
         "I/O error"},
        {"an empty database file",
         [](test::DemoInstallation& inst) { fs::resize_file(inst.currentDatabase(), 0); },
         "",
         {},
         3,
         {kOtherError, "está vazio, incompleto ou danificado", kDetail},
         "I/O error"},
        {"a database file of random bytes",
         [](test::DemoInstallation& inst) {
             std::mt19937 random(24);
             std::ofstream f(inst.currentDatabase(), std::ios::binary | std::ios::trunc);
             for (int i = 0; i < 100000; ++i) f.put(static_cast<char>(random()));
         },
         "",
         {},
         3,
         {kOtherError, "não é uma base de dados que possa ser aberta", kDetail},
         "not a valid database"},
        // The engine refuses a file without write permission for read-write use, also to root.
        {"a read-only database file",
         [](test::DemoInstallation& inst) { ::chmod(inst.currentDatabase().c_str(), 0444); },
         "",
         {},
         3,
         {kOtherError, "está somente para leitura", "permissão de gravação", kDetail},
         "no permission for read-write access"},
        {"a database that is not there",
         [](test::DemoInstallation& inst) { fs::remove(inst.currentDatabase()); },
         "",
         {},
         3,
         {kDatabaseNotFound, kOtherError, "NUVA2016.FDB\" não existe", "Caminho_Base_Dados", kDetail},
         "I/O error"},
        {"a stored procedure missing from the database",
         [](test::DemoInstallation& inst) {
             execute(inst.currentDatabase(), "DROP PROCEDURE RECEITA_NIVEL");
         },
         "",
         {},
         3,
         {"O Procedimento \"RECEITA_NIVEL\" não foi encontrado no banco de dados !!",
          "Atualize a estrutura dos arquivos!!!"},
         "Procedure unknown"},
        {"an entity number too large for the column",
         {},
         "",
         [](test::DemoInstallation& inst) { return gerar(inst, " --empresa 99999999999"); },
         3,
         {"Data ou Número Inválido.", "grande demais para o campo", "número de entidade", kDetail},
         "numeric value is out of range"},
        {"a Windows path in NUVA.INI",
         [](test::DemoInstallation& inst) { setNuva(inst, "Caminho_Base_Dados", "C:\\NUVA\\"); },
         "",
         {},
         3,
         {kOtherError, "\"C:\\NUVA\\ARQ2016\\NUVA2016.FDB\" está no formato do Windows",
          "Caminho_Base_Dados"},
         "Unable to complete network request"},
        // The engine itself recurses without end on such a path: the process died.
        {"a symbolic-link loop as the database",
         [](test::DemoInstallation& inst) {
             fs::remove(inst.currentDatabase());
             fs::create_symlink("NUVA2016.FDB", inst.currentDatabase());
         },
         "",
         {},
         3,
         {kOtherError, "atalho (link simbólico) que leva de volta a ele mesmo", kDetail},
         "Too many levels of symbolic links"},
        {"a path too long",
         [](test::DemoInstallation& inst) {
             setNuva(inst, "Caminho_Base_Dados", inst.root() + std::string(300, 'a') + "/");
         },
         "",
         {},
         3,
         {kOtherError, "é longo demais para o sistema", kDetail},
         "File name too long"},
        {"FIREBIRD naming a folder that does not exist",
         {},
         "FIREBIRD=/nonexistent/firebird",
         {},
         3,
         {kOtherError,
          "A variável de ambiente FIREBIRD indica a pasta \"/nonexistent/firebird\", que não existe",
          kDetail},
         "CHARACTER SET WIN1252 is not defined"},
        {"siops demo into a path that is a regular file",
         [](test::DemoInstallation& inst) { test::writeFile(inst.root() + "arquivo", "x"); },
         "",
         [](test::DemoInstallation& inst) { return "demo " + test::shellQuoted(inst.root() + "arquivo"); },
         3,
         {kOtherError, "é um arquivo, não uma pasta", kDetail},
         "filesystem error"},
    };
    return cases;
}

// Each row is a test of its own (they share nothing but the demo installation they copy).
class EachFailureIsToldInPortugueseWithWhatToDo : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EachFailureIsToldInPortugueseWithWhatToDo, Row) {
    const FailureCase& c = failureCases()[GetParam()];
    SCOPED_TRACE(c.name);
    if (c.needsServer && !test::sharedServer())
        GTEST_SKIP() << "server-mode rows run with SIOPS_TEST_SERVER set";
    test::DemoInstallation inst(c.server);
    if (c.setUp) c.setUp(inst);
    const test::CommandResult r = siops(inst, c.env, c.args ? c.args(inst) : gerar(inst));
    EXPECT_EQ(r.exit, c.exit) << r.out;
    const std::string text = withoutNotices(r.out);
    EXPECT_EQ(text.rfind(c.says[0], 0), 0u) << text;
    std::size_t at = 0;
    for (const std::string& part : c.says) {
        const std::size_t found = text.find(part, at);
        EXPECT_NE(found, std::string::npos) << "\"" << part << "\" (in order) in:\n" << text;
        if (found != std::string::npos) at = found + part.size();
    }
    if (c.english) {
        const std::size_t english = text.find(c.english);
        if (english != std::string::npos) {
            const std::size_t mark = text.find(kDetail);
            EXPECT_TRUE(mark != std::string::npos && mark < english) << "English before the detail:\n"
                                                                     << text;
        }
    }
    if (c.says[0] != kDatabaseNotFound) {
        EXPECT_EQ(text.find(kDatabaseNotFound), std::string::npos) << "the database is there:\n" << text;
    }
    EXPECT_TRUE(test::filesUnder(inst.out()).empty());
}

INSTANTIATE_TEST_SUITE_P(FailureMessages, EachFailureIsToldInPortugueseWithWhatToDo,
                         ::testing::Range<std::size_t>(0, failureCases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return test::testName(failureCases()[info.param].name);
                         });

// The connection to the server breaks while the program runs: the connection message says so and
// what to do, and the engine's text ("Error reading data from the connection.") is only the detail.
TEST(FailureMessages, AConnectionLostInTheMiddleOfASession) {
    if (const std::string why = test::whyNoOwnServer(); !why.empty()) GTEST_SKIP() << why;
    test::OwnServerSession s;
    ASSERT_TRUE(s.guard.run([&] { s.dm.initialize(); }));
    s.server.stop(SIGKILL);
    EXPECT_FALSE(s.guard.run([&] { s.dm.entitySearch(); }));
    ASSERT_FALSE(s.ui.messages.empty());
    const std::string& text = s.ui.messages[0].text;
    EXPECT_EQ(text.rfind(std::string(msg::kConnectionFailure) + "\r", 0), 0u) << text;
    EXPECT_NE(text.find("foi interrompida"), std::string::npos) << text;
    const std::size_t mark = text.find(msg::kTechnicalDetail);
    ASSERT_NE(mark, std::string::npos) << text;
    for (const char* english : {"Error reading data", "Unable to complete", "connection"}) {
        if (const std::size_t at = text.find(english); at != std::string::npos) {
            EXPECT_GT(at, mark) << text;
        }
    }
}

// A save of `siops relacionamento` that another user's transaction refuses (the accounts are held):
// no success notice and no "Salvar", the accounts in use named, nothing written, exit 1 (refused).
TEST(FailureMessages, ACommandLineSaveRefusedByAccountsInUse) {
    test::DemoInstallation inst;
    execute(inst.currentDatabase(),
            "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL WHERE CODRE STARTING WITH '17'");
    const std::string before = test::databaseFingerprint(inst.currentDatabase());

    const DatabaseLogin login = databaseLogin();
    fb::Connection blocker;
    blocker.open({inst.currentDatabase(), login.user, login.password, "", "", 3});
    fb::Transaction hold(blocker);
    const auto held = fb::execute(
        hold, "UPDATE RECDIS SET CONTA_SIOPS_2016 = CONTA_SIOPS_2016 WHERE CONTA_SIOPS_2016 IS NULL");
    ASSERT_GT(held, 1u);

    const test::CommandResult r =
        siops(inst, "SIOPS_DB_LOCK_TIMEOUT=0", "relacionamento automatico --receita");
    EXPECT_EQ(r.exit, 1) << r.out;
    EXPECT_NE(r.out.find("A Alteração NÃO Foi Salva"), std::string::npos) << r.out;
    const std::string inUse = "Contas em uso por outro usuário (";
    const std::size_t listed = r.out.find(inUse);
    ASSERT_NE(listed, std::string::npos) << r.out;
    const int named = std::stoi(r.out.substr(listed + inUse.size()));
    EXPECT_NE(r.out.find("Execute o comando de novo"), std::string::npos) << r.out;
    for (const char* never : {"Executado com Sucesso", "Salvar", "contas receberam um código"})
        EXPECT_EQ(r.out.find(never), std::string::npos) << never << "\n" << r.out;
    hold.rollback();
    blocker.close();
    EXPECT_EQ(test::databaseFingerprint(inst.currentDatabase()), before);

    // Once the other user is done, the same command saves.
    const test::CommandResult again =
        siops(inst, "SIOPS_DB_LOCK_TIMEOUT=0", "relacionamento automatico --receita");
    EXPECT_EQ(again.exit, 0) << again.out;
    EXPECT_NE(again.out.find("Relacionamento Automático Executado com Sucesso!"), std::string::npos)
        << again.out;
    // Every account the save would have written was named as in use, not only the first one met.
    EXPECT_NE(again.out.find(std::to_string(named) + " contas receberam um código"), std::string::npos)
        << named << "\n"
        << again.out;
}

}  // namespace
}  // namespace siops
