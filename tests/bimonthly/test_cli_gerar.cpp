#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "support/test_support.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

using Result = test::CommandResult;

Result siops(const std::string& args) {
    return test::runCommand(std::string(SIOPS_BIN_DIR) + "/siops " + args);
}

// The command line as a user runs it on an installation made by "siops demo".
TEST(CommandLine, DemoThenGerarWritesTheThreeFiles) {
    test::TempDir dir;
    const std::string inst = dir.str() + "inst", out = dir.str() + "out/";
    fs::create_directories(out);
    Result demo = siops("demo " + inst);
    ASSERT_EQ(demo.exit, 0) << demo.out;
    EXPECT_EQ(siops("demo " + inst).exit, 3);  // never replaced unless asked

    Result gerar =
        siops("--config-dir " + inst + " gerar --bimestre 6 --ibge 221100 --versao 3.1.2 --saida " + out);
    ASSERT_EQ(gerar.exit, 0) << gerar.out;
    for (const char* f : {"EXP_17_M221100_1602312_Receita.IMPT", "EXP_18_M221100_1602312_Despesa.IMPT",
                          "EXP_19_M221100_1602312_SubFunc.IMPT"})
        EXPECT_TRUE(fs::exists(out + f)) << f;
    EXPECT_NE(gerar.out.find("Arquivos Gerados Com Sucesso!"), std::string::npos);
    EXPECT_NE(gerar.out.find("Receita da Administração Direta - Exercicio 2017: Gerado com Sucesso ("),
              std::string::npos)
        << gerar.out;
    EXPECT_EQ(gerar.out.find("\r"), std::string::npos);  // no progress line when not on a terminal
    // The run ends with the conferência's summary line; the demo leaves money out.
    EXPECT_NE(gerar.out.find("\nConferência: "), std::string::npos) << gerar.out;
    EXPECT_NE(gerar.out.find(" fora dos arquivos\n"), std::string::npos) << gerar.out;

    // The values given are remembered: a second run needs only the bimester.
    fs::remove_all(out);
    fs::create_directories(out);
    Result again = siops("--config-dir " + inst + " gerar --bimestre 1");
    EXPECT_EQ(again.exit, 0) << again.out;
    EXPECT_TRUE(fs::exists(out + "EXP_17_M221100_1612312_Receita.IMPT"));

    struct Case {
        const char* args;
        int exit;
        const char* says;
    };
    for (const Case& c :
         {Case{"gerar", 1, "Escolha o Bimestre de Referência !"}, Case{"gerar --bimestre 7", 2, "de 1 a 6"},
          Case{"gerar --bimestre 2 --versao v.", 1, "Informe o Número da Versão"},
          Case{"gerar --bimestre 2 --empresa \"1 OR 1=1\"", 3, "Data ou Número Inválido."},
          Case{"gerar --bimestre 2 --versao 3.1.2 --saida /nao/existe/", 1,
               "A pasta onde salvar os arquivos não existe"},
          Case{"gerar --nada", 2, "Opção desconhecida"}}) {
        Result r = siops("--config-dir " + inst + " " + c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
    Result help = siops("gerar --help");
    EXPECT_EQ(help.exit, 0);
    EXPECT_NE(help.out.find("--bimestre N"), std::string::npos);
}

}  // namespace
}  // namespace siops
