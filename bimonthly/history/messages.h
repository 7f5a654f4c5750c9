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
// The history's folder made by another user, who did not open it to the installation's group.
inline std::string historyFolderOfAnotherUser(const std::string& folder, const std::string& owner,
                                              const std::string& command) {
    return "a pasta " + folder + " é do usuário " + owner +
           " e não permite gravação a este usuário. Para que o histórico guarde as gerações de todos os "
           "usuários, " +
           owner + " (ou o administrador) deve executar: " + command;
}

// The summary line after a run, and the count of the lines and the amount that moved.
inline std::string changedLinesAndAmount(long long lines, const std::string& amount) {
    return std::to_string(lines) + (lines == 1 ? " linha, R$ " : " linhas, R$ ") + amount;
}
inline std::string changesSinceLastRun(const std::string& when, const std::string& user, long long lines,
                                       const std::string& amount) {
    return "Mudanças desde a geração anterior (" + when + ", " + user +
           "): " + changedLinesAndAmount(lines, amount);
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
// Why the history's folder cannot be read, under historyNotRead or runNotKept.
inline std::string historyFolderUnreadable(const std::string& folder, const std::string& why) {
    return "a pasta " + folder + " não pôde ser lida: " + why;
}
inline std::string historyFolderDanglingLink(const std::string& folder, const std::string& target) {
    return "a pasta " + folder + " é uma ligação simbólica para \"" + target + "\", que não existe";
}
inline std::string historyNotRead(const std::string& why) {
    return "O histórico de gerações não pôde ser lido: " + why + ".";
}
inline std::string historyFolderNotAFolder(const std::string& folder) { return folder + " não é uma pasta"; }
inline std::string damagedUnreadable(const std::string& name, const std::string& why) {
    return name + " não pôde ser lido: " + why;
}
inline std::string damagedForeignFile(const std::string& name) { return "arquivo estranho: " + name; }
inline constexpr const char* kDamagedBadName = "nome de arquivo inválido no manifesto";
inline std::string entryDamaged(const std::string& id, const std::string& why) {
    return "A geração " + id + " está danificada: " + why;
}
inline constexpr const char* kNotOneSet =
    "As duas gerações não são do mesmo município, exercício, bimestre e entidade: não há o que comparar.";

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
// The revenue file's items from the 3rd bimester on: the deductions and 20 % of each stage.
inline std::string deductionsOf(const std::string& stage) { return "DEDUÇÕES (" + stage + ")"; }
inline std::string twentyPercentOf(const std::string& stage) { return "20% " + stage; }
// The differences written out: the two runs, the headings of the figures, the totals and the count.
inline constexpr const char* kFrom = "De:   ";
inline constexpr const char* kTo = "Para: ";
inline constexpr const char* kYearOf = " - exercício ";
inline constexpr const char* kLineHeading = "Linha";
inline constexpr const char* kTotalHeading = "Total";
inline constexpr const char* kTotalOf = "Total ";  // + a column's name
inline constexpr const char* kBefore = "antes";
inline constexpr const char* kAfter = "depois";
inline constexpr const char* kDifference = "diferença";
inline constexpr const char* kOnlyOtherItemsChanged = "nenhum valor mudou (mudou o tipo, a chave ou a marca)";
// The differences as a report (PDF and spreadsheet), and the section that may end a run's report.
inline constexpr const char* kDifferencesReportTitle = "SIOPS - Diferenças entre Gerações";
inline constexpr const char* kDifferencesSection = "DIFERENÇAS ENTRE GERAÇÕES";
inline constexpr const char* kChangesSection = "MUDANÇAS DESDE A GERAÇÃO ANTERIOR";
inline constexpr const char* kLineOrColumnHeading = "LINHA / COLUNA";
inline constexpr const char* kBeforeHeading = "ANTES";
inline constexpr const char* kAfterHeading = "DEPOIS";
inline constexpr const char* kDifferenceHeading = "DIFERENÇA";
inline std::string comparedWith(const std::string& when, const std::string& user,
                                const std::string& version) {
    return "Comparada com a geração anterior de " + when + " (" + user + ", versão " + version + ")";
}
inline std::string cannotCompare(const std::string& why) {
    return "Não foi possível comparar com a geração anterior: " + why;
}
// A situation as a person reads it.
inline constexpr const char* kSituationAddedTitle = "incluída";
inline constexpr const char* kSituationRemovedTitle = "excluída";
inline constexpr const char* kSituationChangedTitle = "alterada";
inline constexpr const char* kConsolidated = "consolidado";
inline std::string entityNumber(long long entity) { return "empresa " + std::to_string(entity); }

}  // namespace siops::msg
