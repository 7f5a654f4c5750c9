#pragma once
// The texts of the history of generations, as the user sees them.

#include <string>

namespace siops::msg {

// The folder of the history, in the year's data directory.
inline constexpr const char* kHistoryFolderName = "HISTORICO_SIOPS";

// A successful run that could not be kept: the run stands, its entry is not written.
inline std::string runNotKept(const std::string& reason) {
    return "Esta geração não foi guardada no histórico: " + reason;
}
inline constexpr const char* kHistoryCannotCreateFolder = "não foi possível criar a pasta ";
inline constexpr const char* kHistoryCannotReadFile = "não foi possível ler o arquivo gravado ";

// The summary line after a run.
inline std::string changesSinceLastRun(const std::string& when, const std::string& user, long long lines,
                                       const std::string& amount) {
    return "Mudanças desde a geração anterior (" + when + ", " + user + "): " + std::to_string(lines) +
           (lines == 1 ? " linha, R$ " : " linhas, R$ ") + amount;
}
inline std::string noChangeSinceLastRun(const std::string& when) {
    return "Nenhuma mudança desde a geração anterior (" + when + ")";
}
inline constexpr const char* kFirstRunOfBimester = "Primeira geração deste bimestre";

// Why an entry of the history is not used.
inline constexpr const char* kDamagedPrefix = "danificada: ";
inline constexpr const char* kDamagedNotAFolder = "não é uma pasta de geração";
inline constexpr const char* kDamagedNoManifest = "sem manifesto (manifesto.json)";
inline std::string damagedManifest(const std::string& why) { return "manifesto ilegível: " + why; }
inline std::string damagedMissingFile(const std::string& name) { return "falta o arquivo " + name; }
inline std::string damagedFileSize(const std::string& name) {
    return "tamanho diferente do manifesto: " + name;
}
inline std::string damagedFileHash(const std::string& name) {
    return "conteúdo diferente do manifesto: " + name;
}
inline std::string damagedForeignFile(const std::string& name) { return "arquivo estranho: " + name; }
inline constexpr const char* kDamagedBadName = "nome de arquivo inválido no manifesto";

// The differences.
inline constexpr const char* kNoDifference = "nenhuma diferença";
inline constexpr const char* kSituationAdded = "incluida";
inline constexpr const char* kSituationRemoved = "excluida";
inline constexpr const char* kSituationChanged = "alterada";
inline constexpr const char* kKindRevenue = "receita";
inline constexpr const char* kKindExpense = "despesa";
inline constexpr const char* kKindSubFunction = "subfuncao";
inline constexpr const char* kKindRevenueTitle = "Receita";
inline constexpr const char* kKindExpenseTitle = "Despesa";
inline constexpr const char* kKindSubFunctionTitle = "Despesa por Subfunção";
inline constexpr const char* kCurrentFiles = "arquivos atuais da pasta";
inline constexpr const char* kConsolidated = "consolidado";
inline std::string entityNumber(long long entity) { return "empresa " + std::to_string(entity); }

}  // namespace siops::msg
