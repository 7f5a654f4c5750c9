#pragma once
// Texts of the configuration file's faults that the user sees, byte for byte. Each says first what
// is wrong and where (the folder searched or the file read), then what to do.

#include <string>

namespace siops::msg {

inline constexpr const char* kConfigurationCaption = "Erro na Configuração";

inline constexpr const char* kConfigDirHint =
    " Indique a pasta da instalação (a que tem o NUVA.INI) com --config-dir PASTA.";

inline std::string configFolderMissing(const std::string& folder) {
    return "O arquivo de configuração NUVA.INI não foi encontrado: a pasta \"" + folder +
           "\", onde ele é procurado, não existe." + kConfigDirHint;
}
inline std::string configFolderNotAFolder(const std::string& folder) {
    return "O arquivo de configuração NUVA.INI não foi encontrado: \"" + folder +
           "\", onde ele é procurado, não é uma pasta." + kConfigDirHint;
}
inline std::string configFolderNoAccess(const std::string& folder) {
    return "O arquivo de configuração NUVA.INI não pôde ser procurado na pasta \"" + folder +
           "\": este usuário não tem permissão para abri-la. Peça ao administrador permissão de leitura "
           "para a pasta da instalação.";
}
inline std::string configFileMissing(const std::string& folder) {
    return "O arquivo de configuração NUVA.INI não foi encontrado na pasta \"" + folder +
           "\". Coloque nela o NUVA.INI da instalação ou indique a pasta da instalação (a que tem o "
           "NUVA.INI) com --config-dir PASTA.";
}

// The reasons a file that is there cannot be read.
inline constexpr const char* kConfigNoPermission =
    "este usuário não tem permissão para lê-lo. Peça ao administrador permissão de leitura para o arquivo.";
inline constexpr const char* kConfigLinkLoop = "o link simbólico aponta para si mesmo (um ciclo de links).";

inline std::string configFileUnreadable(const std::string& file, const std::string& reason) {
    return "O arquivo de configuração \"" + file + "\" não pôde ser lido: " + reason;
}

// The reasons a file that was read is no configuration file.
inline constexpr const char* kConfigNotText = "não é um arquivo de texto";
inline constexpr const char* kConfigNoSection = "falta a seção [NUVA]";
inline constexpr const char* kConfigNoYear = "falta o exercício (Ano)";
inline std::string configYearNotAYear(const std::string& year) {
    return "o exercício (Ano=" + year + ") não é um ano";
}
inline constexpr const char* kConfigNoDataPath = "falta a pasta das bases de dados (Caminho_Base_Dados)";
inline constexpr const char* kConfigNoWorkstationPath =
    "falta a pasta das bases de dados vista desta estação (Diretorio_Servidor), que o modo servidor exige";

inline std::string configFileDamaged(const std::string& file, const std::string& reason) {
    return "O arquivo de configuração \"" + file + "\" está danificado ou incompleto: " + reason +
           ". Corrija-o ou restaure uma cópia do NUVA.INI da instalação.";
}

}  // namespace siops::msg
