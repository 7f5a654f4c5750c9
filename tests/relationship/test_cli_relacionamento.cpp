/*
 * Runs the built siops program as a child process with the relacionamento action and checks its
 * exit status, standard output and standard error against each installation's databases. Each test
 * builds a fresh test::Installation, changes its data through SQL where needed, calls siops() one
 * or more times and compares inst.codes() before and after. The exit codes checked are 0 for
 * success, 1 for a refused or failed operation, 2 for a usage error and 3 for a save the database
 * rejects. In every refusal case shown, standard output stays empty and the stored codes stay
 * unchanged.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "relationship_fixture.h"
#include "shell/data_packet.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

// Outcome of one run: exit keeps -1 when the process did not end through a normal exit.
struct Result {
    int exit = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// `siops` as a user runs it, on the installation of the test.
Result siops(const test::Installation& inst, const std::string& args) {
    // SIOPS_BIN_DIR comes from the build; a missing binary is recorded as a test failure, but the
    // run still goes ahead so the checks that follow report what went wrong.
    const std::string bin = std::string(SIOPS_BIN_DIR) + "/siops";
    if (!fs::exists(bin)) ADD_FAILURE() << bin << " is not built (target siops)";
    // Standard error is redirected by the shell into a file in the installation's root, because
    // popen with "r" pipes only standard output; the file is read back once the process has ended.
    const std::string errFile = inst.root() + "stderr.txt";
    Result r;
    // The command goes through the shell unquoted, so each space-separated word of args becomes
    // one argument of the program.
    FILE* p = popen(
        (bin + " --config-dir " + inst.root() + " relacionamento " + args + " 2>" + errFile).c_str(), "r");
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // pclose waits for the child and returns its wait status, which WIFEXITED and WEXITSTATUS
    // decode; a child ended by a signal gives -1.
    const int status = pclose(p);
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = test::readFile(errFile);
    return r;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts the accounts of one year's revenue (revenue true) or expense table that hold a code;
// entries with an empty code are not counted.
int codedRows(const test::Installation& inst, int year, bool revenue) {
    int n = 0;
    for (const auto& [key, code] : inst.codes(year, revenue)) n += code ? 1 : 0;
    return n;
}

TEST(CommandLineRelacionamento, AutomaticSavesAndSaysHowManyAccountsReceivedACode) {
    test::Installation inst;
    // Clears the codes of the revenue accounts starting with 17, so the automatic action has
    // accounts to fill.
    inst.execute(2016, "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL WHERE CODRE STARTING WITH '17'");
    const int before = codedRows(inst, 2016, true);

    const Result first = siops(inst, "automatico --receita");
    ASSERT_EQ(first.exit, 0) << first.out << first.err;
    const int after = codedRows(inst, 2016, true);
    EXPECT_GT(after, before);
    // The printed count must equal the rise in coded rows in the database, showing the run saved
    // what it reports.
    EXPECT_EQ(first.out,
              std::to_string(after - before) + " contas receberam um código (receita, exercício 2016).\n");
    EXPECT_TRUE(has(first.err, "Relacionamento Automático Executado com Sucesso!"));
    EXPECT_TRUE(has(first.err, "Alteração Salva Com Sucesso [Bimestral/Anual - Exercicio Atual]"));

    // A second run finds nothing left to fill: it prints 0 and the stored count does not move.
    const Result again = siops(inst, "automatico --receita");
    EXPECT_EQ(again.exit, 0);
    EXPECT_EQ(again.out, "0 contas receberam um código (receita, exercício 2016).\n");
    EXPECT_EQ(codedRows(inst, 2016, true), after);
}

TEST(CommandLineRelacionamento, ExportThenImportIntoTheFollowingYear) {
    test::Installation inst;
    // All 2017 expense codes are cleared, so after the import every coded 2017 row comes from the
    // file.
    inst.execute(2017, "UPDATE TABCATEC SET CONTA_SIOPS_2016 = NULL");
    // The name is given without extension; the program adds .xml and prints the path it wrote.
    const Result exported = siops(inst, "exportar " + inst.root() + "mapa --despesa");
    ASSERT_EQ(exported.exit, 0) << exported.err;
    EXPECT_TRUE(fs::exists(inst.root() + "mapa.xml"));
    EXPECT_TRUE(has(exported.out, "Arquivo gravado: " + inst.root() + "mapa.xml ("));
    EXPECT_TRUE(has(exported.err, "Exportado Com Sucesso!"));

    // The demo's expense lines hold codes that the code table lacks: named, and nothing written...
    const Result refused = siops(inst, "importar " + inst.root() + "mapa.xml --despesa --exercicio-seguinte");
    // Exit 1 with the offending code listed and the accepting option named; nothing on standard
    // output and no 2017 row coded.
    EXPECT_EQ(refused.exit, 1) << refused.err;
    EXPECT_TRUE(has(refused.err, "contas com código que a tabela do SIOPS não tem:\n  33900000 ("))
        << refused.err;
    EXPECT_TRUE(has(refused.err, "--aceitar-codigos-fora-da-tabela")) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(codedRows(inst, 2017, false), 0);
    // ... unless they are accepted on purpose.
    const Result imported =
        siops(inst, "importar " + inst.root() +
                        "mapa.xml --despesa --exercicio-seguinte --aceitar-codigos-fora-da-tabela");
    // With the codes outside the table accepted, the same file goes through with exit 0.
    ASSERT_EQ(imported.exit, 0) << imported.err;
    const int coded = codedRows(inst, 2017, false);
    EXPECT_GT(coded, 0);
    // Since 2017 started with no codes, the printed count must equal all coded 2017 rows.
    EXPECT_EQ(imported.out,
              std::to_string(coded) + " contas receberam um código (despesa, exercício 2017).\n");
    EXPECT_TRUE(has(imported.err, "Alteração Salva Com Sucesso [Anual - Exercicio Seguinte]"));
}

TEST(CommandLineRelacionamento, RefusalsUsageAndFailures) {
    test::Installation inst;
    // A mapping file whose single code is 26 characters long, and the same columns saved again
    // with no rows.
    MemTable tooLong("cdsDADOS");
    tooLong.defineFields({{"CONTA_SIOPS_2016", FieldType::Text, 30}, {"CODIGO", FieldType::Text, 30}});
    tooLong.appendRow({std::string(26, '1'), std::string("132900000001")});
    saveDataPacket(tooLong, inst.root() + "longo.xml");
    tooLong.clear();
    saveDataPacket(tooLong, inst.root() + "vazio.xml");
    // Snapshot of the stored 2016 revenue codes; none of the cases below may change it.
    const auto stored = inst.codes(2016, true);

    struct Case {
        std::string args;
        int exit;
        const char* says;  // on standard error
    };
    // Exit 2 marks an error found in the arguments themselves; exit 1 marks a failure found while
    // acting on the files.
    const Case cases[] = {
        {"automatico", 2, "Informe --receita ou --despesa."},
        {"automatico --receita --despesa", 2, "não as duas"},
        {"--receita", 2, "Informe a ação"},
        {"apagar --receita", 2, "Ação desconhecida: apagar"},
        {"exportar --receita", 2, "Informe o ARQUIVO"},
        {"automatico --receita --tudo", 2, "Opção desconhecida: --tudo"},
        {"automatico a --receita", 2, "Argumento a mais: a"},
        {"importar " + inst.root() + "nao_existe.xml --receita", 1, "O arquivo não existe"},
        {"importar " + inst.root() + "longo.xml --receita", 1, "tem 26 caracteres"},
        {"importar " + inst.root() + "vazio.xml --receita", 1,
         "Nenhuma Conta Encontrada para Relacionamento no Arquivo!"},
    };
    for (const Case& c : cases) {
        const Result r = siops(inst, c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args << "\n" << r.err;
        EXPECT_TRUE(has(r.err, c.says)) << c.args << "\n" << r.err;
        // Every refusal writes only to standard error.
        EXPECT_TRUE(r.out.empty()) << c.args << "\n" << r.out;
    }
    EXPECT_EQ(inst.codes(2016, true), stored);

    // A save that the database refuses: nothing written, the reason on standard error, exit 3.
    inst.execute(2016, "UPDATE RECDIS SET CONTA_SIOPS_2016 = NULL WHERE CODRE STARTING WITH '17'");
    // A trigger that raises an exception before any RECDIS update makes the save fail inside the
    // database.
    inst.executeDdl(2016, "CREATE EXCEPTION BLOQUEIO 'Receita bloqueada para teste'");
    inst.executeDdl(
        2016, "CREATE TRIGGER RECDIS_BLOQUEIO FOR RECDIS BEFORE UPDATE AS BEGIN EXCEPTION BLOQUEIO; END");
    // Snapshot taken after the clearing, so the check shows the refused save left the cleared
    // codes as they were.
    const auto cleared = inst.codes(2016, true);
    const Result refused = siops(inst, "automatico --receita");
    EXPECT_EQ(refused.exit, 3) << refused.err;
    EXPECT_TRUE(has(refused.err, "A Alteração NÃO Foi Salva")) << refused.err;
    EXPECT_TRUE(has(refused.err, "Receita bloqueada para teste")) << refused.err;
    EXPECT_EQ(inst.codes(2016, true), cleared);

    // Help goes to standard output with exit 0, unlike the refusals.
    const Result help = siops(inst, "--help");
    EXPECT_EQ(help.exit, 0);
    EXPECT_TRUE(has(help.out, "exportar ARQUIVO"));
}

TEST(CommandLineRelacionamento, TheFollowingYearMustExist) {
    // Installation built with false; the expected message shows it has no following year's
    // database.
    test::Installation inst(false);
    const Result r = siops(inst, "automatico --despesa --exercicio-seguinte");
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(has(r.err, "A base de dados do exercício seguinte (NUVA2017.FDB) não foi encontrada."))
        << r.err;
}

// --- copiar-para-seguinte ------------------------------------------------------------------------

TEST(CommandLineCopiarParaSeguinte, SimulatingPrintsTheGroupsAndWritesNothing) {
    test::Installation inst;
    const auto stored2016 = inst.codes(2016, false), stored2017 = inst.codes(2017, false);
    // --sobrescrever-diferentes is passed too, yet with --simular nothing may be written.
    const Result r = siops(inst, "copiar-para-seguinte --despesa --simular --sobrescrever-diferentes");
    ASSERT_EQ(r.exit, 0) << r.err;
    // rfind at position 0 only matches at the start, so this checks that the report begins with
    // the header naming the years and the code table.
    EXPECT_EQ(r.out.rfind("Despesa: códigos de 2016 para 2017 (tabela SIOPS_DESPESA_2016_6.XML)\n", 0), 0u)
        << r.out;
    // One sample per group: a code to copy, a code that differs between years, a code refused
    // because it is a heading, a following-year code with no current one, and the already-related
    // group.
    for (const char* line : {"\ncopiar (1)\n  3.3.90.36  atual: 33903600  seguinte: -  ",
                             "\ndiferente (1)\n  3.3.90.39  atual: 33903900  seguinte: 33903000  ",
                             "\ncódigo não aceito (1)\n  3.3.90.47  atual: 33900000  seguinte: -  ",
                             "[é título na tabela SIOPS_DESPESA_2016_6.XML (não recebe contas)]\n",
                             "\nsem correspondente (1)\n  3.3.90.93  atual: -  seguinte: 33909300  ",
                             "\njá relacionada (", "\nSimulação: nada foi gravado.\n"})
        EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
    // Simulation leaves both years' stored codes as they were.
    EXPECT_EQ(inst.codes(2016, false), stored2016);
    EXPECT_EQ(inst.codes(2017, false), stored2017);
}

TEST(CommandLineCopiarParaSeguinte, SavesTheCopiesAndTheDifferentCodesOnlyWhenAsked) {
    struct Case {
        const char* options;
        const char* says;
        const char* code39;  // what 3.3.90.39 holds in 2017 afterwards
    };
    for (const Case& c : {Case{"", "1 conta recebeu um código (despesa, exercício 2017).", "33903000"},
                          Case{" --sobrescrever-diferentes",
                               "2 contas receberam um código (despesa, exercício 2017).", "33903900"}}) {
        // Each case needs its own installation because the previous one saved into 2017.
        test::Installation inst;
        const auto stored2016 = inst.codes(2016, false);
        auto expected = inst.codes(2017, false);
        expected["3.3.90.36"] = "33903600";
        expected["3.3.90.39"] = c.code39;
        const Result r = siops(inst, std::string("copiar-para-seguinte --despesa") + c.options);
        ASSERT_EQ(r.exit, 0) << c.options << r.err;
        EXPECT_TRUE(has(r.out, std::string("\n") + c.says + "\n")) << r.out;
        EXPECT_TRUE(has(r.err, "Alteração Salva Com Sucesso [Anual - Exercicio Seguinte]"));
        EXPECT_EQ(inst.codes(2017, false), expected) << c.options;
        // The copy writes only the following year; 2016 stays as stored.
        EXPECT_EQ(inst.codes(2016, false), stored2016);
    }
}

TEST(CommandLineCopiarParaSeguinte, RefusalsAndUsage) {
    test::Installation inst;
    // Deleting the revenue code table makes the revenue copy fail with the out-of-date message.
    fs::remove(inst.codeTables() + "SIOPS_RECEITA_2016_6.XML");
    // A second installation, built with false, for the case without the following year's database.
    test::Installation without(false);
    const auto stored = inst.codes(2017, true);
    struct Case {
        const test::Installation* on;
        std::string args;
        int exit;
        const char* says;  // on standard error
    };
    const Case cases[] = {
        {&inst, "copiar-para-seguinte --receita", 1, "Tabdef está desatualizado!"},
        {&without, "copiar-para-seguinte --despesa", 1,
         "A base de dados do exercício seguinte (NUVA2017.FDB) não foi encontrada."},
        {&inst, "copiar-para-seguinte", 2, "Informe --receita ou --despesa."},
        {&inst, "copiar-para-seguinte --despesa --exercicio-seguinte", 2, "não use --exercicio-seguinte"},
        {&inst, "automatico --despesa --simular", 2, "são da ação copiar-para-seguinte"},
        {&inst, "copiar-para-seguinte --despesa a", 2, "Argumento a mais: a"},
    };
    for (const Case& c : cases) {
        const Result r = siops(*c.on, c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args << "\n" << r.err;
        EXPECT_TRUE(has(r.err, c.says)) << c.args << "\n" << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args << "\n" << r.out;
    }
    // None of the refusals touched the 2017 revenue codes.
    EXPECT_EQ(inst.codes(2017, true), stored);
    const Result help = siops(inst, "--help");
    EXPECT_TRUE(has(help.out, "copiar-para-seguinte")) << help.out;
    EXPECT_TRUE(has(help.out, "--simular")) << help.out;
}

}  // namespace
}  // namespace siops
