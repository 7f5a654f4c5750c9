#pragma once
// Texts of the two programs' entry points (the desktop program `siops-nuva` and the command line
// `siops`) that both show, and the desktop program's own usage, byte for byte.

#include <string>

namespace siops::app::msg {

// The --config-dir option in the usage texts of both programs.
inline constexpr const char* kConfigDirOption =
    "  --config-dir PASTA  pasta onde está o NUVA.INI (padrão: a pasta do programa,\n"
    "                      ou a variável de ambiente NUVA_CONFIG_DIR)\n";
inline constexpr const char* kConfigDirNeedsFolder = "A opção --config-dir precisa de uma pasta.";

// `siops-nuva --help`.
inline std::string nuvaUsage() {
    return std::string(
               "Uso: siops-nuva [--config-dir PASTA] [ARGUMENTO USUÁRIO]\n"
               "\n") +
           kConfigDirOption +
           "  --help              mostra esta ajuda\n"
           "  USUÁRIO             nome do usuário do módulo principal, mostrado na barra de status\n"
           "                      (o segundo argumento, como o módulo principal o passa; o primeiro não é "
           "lido)\n";
}

}  // namespace siops::app::msg
