#pragma once
// Texts of the two programs' entry points (the desktop program `siops-nuva` and the command line
// `siops`) that both show, and the desktop program's own usage, byte for byte.

#include <string>

namespace siops::app::msg {

// The --config-dir option in the usage texts of both programs.
inline constexpr const char* kConfigDirOption =
    "  --config-dir PASTA  pasta onde está o NUVA.INI (sem ela: a variável de ambiente\n"
    "                      NUVA_CONFIG_DIR, a pasta do programa ou a instalação escolhida\n"
    "                      da última vez no siops-nuva)\n";

// Where the installation was looked for when none was found, one place a line: the folder named on
// purpose (none), the program's folder, and the installation chosen last time (remembered: the
// folder the per-user setting names, empty when there is none; unreadable: why the setting could not
// be read, empty when it could).
inline std::string installationPlaces(const std::string& programFolder, const std::string& settingsFile,
                                      const std::string& remembered, const std::string& unreadable = {}) {
    std::string lastTime =
        !unreadable.empty()  ? "desconhecida. " + unreadable
        : remembered.empty() ? "nenhuma" + (settingsFile.empty() ? std::string() : " (" + settingsFile + ")")
                             : remembered + " (não tem mais o NUVA.INI)";
    return "  - a opção --config-dir e a variável de ambiente NUVA_CONFIG_DIR: não informadas\n"
           "  - a pasta do programa: " +
           programFolder + " (sem NUVA.INI)\n" + "  - a instalação escolhida da última vez: " + lastTime +
           "\n";
}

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
