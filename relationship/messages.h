#pragma once
// Texts of the relationship editor, the code picker, the automatic relationship and the mapping
// files, byte for byte as the user sees them. "\r" is one carriage return: message boxes break lines
// there; "\r" in a button caption breaks the caption.

#include <string>
#include <vector>

#include "shell/messages.h"

namespace siops::msg {

// Caption of the plain message boxes (the program's title) and of the notices.
inline constexpr const char* kPlainCaption = kApplicationTitle;
inline constexpr const char* kAttention = "Atenção";

// The editor window.
inline constexpr const char* kEditorCaption = "(NUVA - SIOPS)";
inline constexpr const char* kEditorTitleRevenue = "Relacionamento dos Códigos SIOPS [RECEITA]";
inline constexpr const char* kEditorTitleExpense = "Relacionamento dos Códigos SIOPS [DESPESA]";
inline constexpr const char* kPageRevenue = "Receita";
inline constexpr const char* kPageExpense = "Despesa";
inline constexpr const char* kTabCurrentYear = "Bimestral/Anual - Exercicio Atual - ";  // + Y
inline constexpr const char* kTabFollowingYear =
    "Anual - Exercicio Seguinte (Valores Orçados) - ";                    // + (Y + 1)
inline constexpr const char* kRecordsFound = " Registro Encontrados...";  // after the row count
inline constexpr const char* kButtonAutomatic = "Executar o Relacionamento Automático";
inline constexpr const char* kButtonExport = "Exportar\rRelacionamento";
inline constexpr const char* kButtonImport = "Importar\rRelacionamento";
inline constexpr const char* kF2Hint = "F2 - Localizar a Conta do SIOPS";
inline constexpr const char* kButtonSave = "&Salvar";
inline constexpr const char* kButtonClose = "&Fechar";
inline constexpr const char* kClearField = "Limpar Campo [SIOPS]";
inline constexpr const char* kColumnCode = "Código SIOPS [F2]";
inline constexpr const char* kColumnFicha = "FICHA";
inline constexpr const char* kColumnAccount = "CÓDIGO";
inline constexpr const char* kColumnDescription = "DESCRIÇÃO";

// The editor's messages.
inline constexpr const char* kTabdefOutdated =
    "Tabdef está desatualizado! Atualize o Modulo \"Definição das Tabelas\"!\rO seguinte erro ocorreu: "
    "Arquivo "
    "XML não Encontrado";
inline constexpr const char* kHeadingRefused = "A Conta Relacionada Não Pode Ser Título!";
inline constexpr const char* kUnsavedChanges = "Existem Dados Sem Gravar, Deseja Gravar Antes de Fechar?";
inline constexpr const char* kSavedCurrentYear =
    "Alteração Salva Com Sucesso [Bimestral/Anual - Exercicio Atual]";
inline constexpr const char* kSavedFollowingYear = "Alteração Salva Com Sucesso [Anual - Exercicio Seguinte]";

// A save that did not go through: nothing was written, the changes stay pending.
inline constexpr const char* kSaveFailedCurrentYear =
    "A Alteração NÃO Foi Salva [Bimestral/Anual - Exercicio Atual]!";
inline constexpr const char* kSaveFailedFollowingYear =
    "A Alteração NÃO Foi Salva [Anual - Exercicio Seguinte]!";
inline constexpr const char* kSaveFailedNothingWritten =
    "Nenhuma conta foi gravada: a gravação foi desfeita por inteiro.";
inline constexpr const char* kSaveFailedRow = "Conta recusada: ";
inline constexpr const char* kSaveFailedRowsPrefix = "Contas que não puderam ser gravadas: ";
inline constexpr const char* kSaveFailedFirst = "Primeira delas: ";
inline constexpr const char* kSaveFailedReason = "Motivo: ";
inline constexpr const char* kSaveFailedRowGone =
    "a conta não existe mais na base de dados (pode ter sido excluída por outro usuário).";
// The accounts of a refused save that another user holds (their descriptions, joined).
inline std::string accountsInUse(const std::vector<std::string>& accounts) {
    constexpr std::size_t kShown = 20;
    std::string text = accounts.size() == 1
                           ? "Conta em uso por outro usuário: "
                           : "Contas em uso por outro usuário (" + std::to_string(accounts.size()) + "): ";
    for (std::size_t i = 0; i < accounts.size() && i < kShown; ++i) text += (i ? "; " : "") + accounts[i];
    if (accounts.size() > kShown) text += "; e mais " + std::to_string(accounts.size() - kShown);
    return text;
}
// Before a save with codes that the code table does not hold (each "code (account)"); Yes saves them.
inline std::string codesNotAccepted(const std::vector<std::string>& codes) {
    constexpr std::size_t kShown = 20;
    std::string text =
        codes.size() == 1
            ? std::string("1 conta com código que a tabela do SIOPS não aceita: ")
            : std::to_string(codes.size()) + " contas com código que a tabela do SIOPS não aceita: ";
    for (std::size_t i = 0; i < codes.size() && i < kShown; ++i) text += (i ? "; " : "") + codes[i];
    if (codes.size() > kShown) text += "; e mais " + std::to_string(codes.size() - kShown);
    return text + ".\r\rGravar assim mesmo?";
}
// With no one to ask: the codes that the code table does not hold, every one, each "code (account)".
inline std::string codesOutsideTableList(const std::vector<std::string>& codes) {
    std::string text = codes.size() == 1 ? std::string("1 conta com código que a tabela do SIOPS não tem:")
                                         : std::to_string(codes.size()) +
                                               " contas com código que a tabela do SIOPS não tem:";
    for (const std::string& code : codes) text += "\r  " + code;
    return text;
}
inline std::string codesOutsideTableNotSaved(const std::vector<std::string>& codes) {
    return codesOutsideTableList(codes) +
           "\r\rNada foi gravado: o valor dessas contas ficaria fora dos arquivos do SIOPS. Corrija os "
           "códigos, ou peça para gravá-los assim mesmo.";
}
inline std::string codesOutsideTableSaved(const std::vector<std::string>& codes) {
    return codesOutsideTableList(codes) + "\rGravados assim mesmo, como pedido.";
}
// The end of a failed save's message on the command line.
inline constexpr const char* kSaveFailedRunAgainWhenFree =
    "Execute o comando de novo quando o outro usuário terminar de alterar essas contas.";
inline constexpr const char* kSaveFailedRunAgain = "Corrija o motivo e execute o comando de novo.";
inline constexpr const char* kSaveFailedKeepPending =
    "As alterações continuam pendentes nesta aba: corrija o motivo e clique em Salvar novamente.";

// The automatic relationship and the mapping files.
inline constexpr const char* kAutomaticDone = "Relacionamento Automático Executado com Sucesso!";
inline constexpr const char* kExported = "Exportado Com Sucesso!";
inline constexpr const char* kImported = "Arquivo Importado Com Sucesso!";
inline constexpr const char* kImportNothingFound = "Nenhuma Conta Encontrada para Relacionamento no Arquivo!";
// The second line of the messages of the automatic relationship, the import and the save: how many
// accounts the operation changed (or, for a save, wrote).
inline std::string withAccountsChanged(const char* message, int count) {
    return std::string(message) + "\rContas alteradas: " + std::to_string(count);
}
inline std::string withAccountsSaved(const char* message, int count) {
    return std::string(message) + "\rContas gravadas: " + std::to_string(count);
}
inline constexpr const char* kExportDialogTitle = "Exportar Arquivos de Relacionamento";
inline constexpr const char* kImportDialogTitle = "Importar Arquivos de Relacionamento";
inline constexpr const char* kMappingFilterDescription = "Arquivos de Exportação";
inline constexpr const char* kMappingFilterPattern = "*.xml";

// A year read from the database that cannot go into the automatic relationship's query.
inline std::string invalidYear(const std::string& year) {
    return "O exercício lido da base de dados (\"" + year + "\") não é um ano de quatro dígitos.";
}

// A mapping file without one of its two columns.
inline std::string mappingColumnMissing(const std::string& path, const std::string& column) {
    return "O arquivo \"" + path + "\" não é um arquivo de relacionamento: falta a coluna " + column + ".";
}

// A code longer than the database column takes, and what it came with (where: "" or " (conta ...)").
inline constexpr const char* kNoAccountChanged = "Nenhuma conta foi alterada.";
inline std::string codeLengthOverLimit(const std::string& code, const std::string& where, std::size_t length,
                                       std::size_t limit) {
    return "O código SIOPS \"" + code + "\"" + where + " tem " + std::to_string(length) +
           " caracteres, e a base de dados aceita no máximo " + std::to_string(limit) + ".";
}

// A mapping file with a code longer than the database column takes: the whole import is refused.
inline std::string importCodeTooLong(const std::string& code, const std::string& account, std::size_t length,
                                     std::size_t limit) {
    return std::string("O Arquivo Não Foi Importado! ") + kNoAccountChanged + "\r\r" +
           codeLengthOverLimit(code, " (conta \"" + account + "\")", length, limit);
}

// A code chosen with F2 or typed in the grid that is longer than the database column takes.
inline std::string codeTooLong(const std::string& code, std::size_t length, std::size_t limit) {
    return std::string("O Código Não Foi Aceito! ") + kNoAccountChanged + "\r\r" +
           codeLengthOverLimit(code, "", length, limit);
}

// A code with a character that the database column (Windows-1252) cannot hold.
inline std::string codeCharacterNotHeld(const std::string& code, const std::string& where,
                                        const std::string& character) {
    return "O código SIOPS \"" + code + "\"" + where + " tem o caractere \"" + character +
           "\", que a base de dados não aceita.";
}
inline std::string codeCharacter(const std::string& code, const std::string& character) {
    return std::string("O Código Não Foi Aceito! ") + kNoAccountChanged + "\r\r" +
           codeCharacterNotHeld(code, "", character);
}
inline std::string importCodeCharacter(const std::string& code, const std::string& account,
                                       const std::string& character) {
    return std::string("O Arquivo Não Foi Importado! ") + kNoAccountChanged + "\r\r" +
           codeCharacterNotHeld(code, " (conta \"" + account + "\")", character);
}

// The undo history: the entries "Desfazer" and "Refazer" name what they would undo or redo, and
// each user operation has its name.
inline constexpr const char* kUndo = "Desfazer";
inline constexpr const char* kRedo = "Refazer";
inline constexpr const char* kEditTypedCode = "Código Digitado";
inline constexpr const char* kEditPickedCode = "Código Escolhido [F2]";
// (clearing a code is named by kClearField)
inline constexpr const char* kEditAutomatic = "Relacionamento Automático";
inline constexpr const char* kEditImport = "Importação do Relacionamento";
inline std::string undoEntry(const std::string& caption) {
    return caption.empty() ? std::string(kUndo) : std::string(kUndo) + " " + caption;
}
inline std::string redoEntry(const std::string& caption) {
    return caption.empty() ? std::string(kRedo) : std::string(kRedo) + " " + caption;
}
// Put before the window's caption while the active tab has changes that are not saved.
inline constexpr const char* kUnsavedMark = "*";

// Carrying the relationships into the following year: the editor's button, the preview, the
// groups of the plan and why a code is not carried.
// The button breaks its caption like its neighbours in the button row.
inline constexpr const char* kButtonCarryOver = "Copiar para o\rExercício Seguinte";
inline constexpr const char* kEditCarryOver = "Cópia para o Exercício Seguinte";
inline constexpr const char* kCarryPreviewCaption = "Copiar para o Exercício Seguinte";
inline constexpr const char* kCarryApply = "Aplicar";
// "Aplicar" when no account of the following year received a code.
inline constexpr const char* kCarryNothingToCopy =
    "Nada a copiar: nenhuma conta do exercício seguinte recebeu código.";
inline constexpr const char* kCarryCancel = "Cancelar";
inline constexpr const char* kCarryMarkAllDifferent = "Marcar todas as diferentes";
inline constexpr const char* kCarryOutcomeCopy = "copiar";
inline constexpr const char* kCarryOutcomeEqual = "já relacionada";
inline constexpr const char* kCarryOutcomeDifferent = "diferente";
inline constexpr const char* kCarryOutcomeNotAccepted = "código não aceito";
inline constexpr const char* kCarryOutcomeNoCounterpart = "sem correspondente";
inline constexpr const char* kCarryOutcomeNoCurrentCode = "sem código no exercício atual";
inline constexpr const char* kCarryColumnAccount = "CÓDIGO";
inline constexpr const char* kCarryColumnDescription = "DESCRIÇÃO";
inline constexpr const char* kCarryColumnReason = "MOTIVO";
inline std::string carryColumnCode(int year) { return "Código SIOPS " + std::to_string(year); }
inline std::string carryPreviewTitle(bool revenue, int year, int following) {
    return std::string(revenue ? "Receita" : "Despesa") + ": relacionamento de " + std::to_string(year) +
           " para " + std::to_string(following);
}
inline std::string carryGroupHeading(const std::string& group, std::size_t count) {
    return group + " (" + std::to_string(count) + ")";
}
inline std::string carryNotInTable(const std::string& table) { return "não existe na tabela " + table; }
inline std::string carryHeadingInTable(const std::string& table) {
    return "é título na tabela " + table + " (não recebe contas)";
}

// The code picker.
inline constexpr const char* kPickerCaption = "LISTA";
inline constexpr const char* kPickerTitleRevenue = "Lista de Códigos da Receita do SIOPS";
inline constexpr const char* kPickerTitleExpense = "Lista de Códigos da Despesa do SIOPS";
inline constexpr const char* kPickerCodeLabel = "Código:";
inline constexpr const char* kPickerDescriptionLabel = "Descrição:";
inline constexpr const char* kPickerSearch = "Pesquisa";
inline constexpr const char* kPickerColumnCode = "Código";
inline constexpr const char* kPickerColumnDescription = "Descrição";
inline constexpr const char* kPickerOk = "&OK";
inline constexpr const char* kPickerBack = "&Voltar";
inline constexpr const char* kPickerHelpCaption = "ATENÇÃO";
inline constexpr const char* kPickerHelp =
    "Atulize o Arquivo XML, faça o Download do Módulo:\r\rArquivos Auxiliares (Tabdef)\r\rInstale o "
    "Aplicativo ";

}  // namespace siops::msg
