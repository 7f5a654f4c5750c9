#include <exception>
#include <ostream>

#include "app/cli/cli.h"
#include "shell/config.h"

namespace siops::cli {
namespace {

void printUsage(std::ostream& out) {
    out << "Uso: siops [--config-dir PASTA] caminho CÓDIGO...\n"
           "\n"
           "Mostra, um por linha, o diretório ou a base de dados que cada código dá para o ano do\n"
           "NUVA.INI (maiúsculas ou minúsculas tanto faz). Códigos usados pelo programa:\n"
           "  D    diretório de dados do ano atual\n"
           "  B    base de dados do ano atual\n"
           "  BS   base de dados do ano seguinte\n"
           "  TD   diretório das tabelas do SIOPS (TABDEF)\n"
           "Outros: DA, DAn, BA, BAn, B2A, B3A, B4A, TB, BK, BKA, BKT, BKAD, BKAB, AP, TPD, TPB, DE, DI,\n"
           "RTM, EXE (alguns criam o diretório quando ele não existe).\n"
           "\n"
           "Um código que dá erro mostra a mensagem na saída de erros; os outros são mostrados\n"
           "assim mesmo e o comando termina com o código de saída 1.\n";
}

}  // namespace

int cmdCaminho(Context& ctx) {
    if (ctx.args.empty()) {
        printUsage(ctx.err);
        return kUsage;
    }
    for (const auto& a : ctx.args) {
        if (a == "--help" || a == "-h") {
            printUsage(ctx.out);
            return kOk;
        }
    }
    int status = kOk;
    for (const auto& code : ctx.args) {
        try {
            ctx.out << RETORNA_CAMINHO(code) << "\n";
        } catch (const std::exception& e) {
            ctx.out.flush();
            printError(ctx.err, e);
            status = kRefused;
        }
    }
    return status;
}

}  // namespace siops::cli
