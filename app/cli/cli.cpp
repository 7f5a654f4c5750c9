#include "app/cli/cli.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "app/cli/terminal_ui.h"
#include "shell/error_translation.h"
#include "shell/errors.h"

namespace siops::cli {
namespace {

const std::vector<Command>& commands() {
    static const std::vector<Command> list = {
        {"caminho", "mostra os diretórios e bases de dados que os códigos dão (ex.: B BS D TD)", cmdCaminho},
        {"gerar", "gera os arquivos do coletor do SIOPS de um bimestre (receita, despesa, subfunção)",
         cmdGerar},
        {"demo", "cria uma instalação de demonstração com bases de dados e tabelas do SIOPS", cmdDemo},
        {"relacionamento", "relaciona contas aos códigos do SIOPS: automatico, exportar, importar",
         cmdRelacionamento},
    };
    return list;
}

void printHelp(std::ostream& out) {
    out << "Uso: siops [--config-dir PASTA] COMANDO [opções]\n"
           "\n"
           "Gera os arquivos de importação do coletor do SIOPS a partir das bases de dados do NUVA.\n"
           "\n"
           "Opções gerais:\n"
           "  --config-dir PASTA  pasta onde está o NUVA.INI (padrão: a pasta do programa,\n"
           "                      ou a variável de ambiente NUVA_CONFIG_DIR)\n"
           "  --help              mostra esta ajuda\n"
           "\n"
           "Comandos:\n";
    for (const auto& c : commands()) {
        std::string name = c.name;
        name.resize(std::max<size_t>(name.size(), 18), ' ');
        out << "  " << name << c.summary << "\n";
    }
    out << "\nUse \"siops COMANDO --help\" para as opções de cada comando.\n";
}

}  // namespace

void printError(std::ostream& err, const std::exception& e) {
    const UserMessage m = translateException(e);
    if (m.show) err << terminalText(m.text) << "\n";
}

int run(int argc, char** argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    for (; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            printHelp(out);
            return kOk;
        } else if (args[i] == "--config-dir") {
            if (i + 1 >= args.size()) {
                err << "A opção --config-dir precisa de uma pasta.\n";
                return kUsage;
            }
            setenv("NUVA_CONFIG_DIR", args[++i].c_str(), 1);
        } else if (args[i].rfind("--config-dir=", 0) == 0) {
            setenv("NUVA_CONFIG_DIR", args[i].substr(13).c_str(), 1);
        } else {
            break;
        }
    }
    if (i >= args.size()) {
        printHelp(err);
        return kUsage;
    }
    for (const auto& c : commands()) {
        if (args[i] != c.name) continue;
        Context ctx{std::vector<std::string>(args.begin() + i + 1, args.end()), out, err,
                    isatty(STDOUT_FILENO) == 1};
        return c.run(ctx);
    }
    err << "Comando desconhecido: " << args[i] << "\n";
    printHelp(err);
    return kUsage;
}

}  // namespace siops::cli
