/*
 * Holds every fixed text of the bimonthly generation window, the report preview, the conferência
 * window and the history window, plus one function that builds the history window's replace
 * question from a folder, a list of names and a count. Most texts use "\r" to start a new line
 * inside a message. Some are prefixes that the caller completes with a path or an error. Others
 * carry "%1" and "%2" placeholders that the caller fills in.
 */
#pragma once
// Texts of the bimonthly generation window and of the report preview, byte for byte.

#include <string>

namespace siops::uitext {

inline constexpr const char* kGenerationTitle = "SIOPS - BIMESTRAL";
inline constexpr const char* kTitleRightTop = "SIOPS";
inline constexpr const char* kTitleRightBottom = "Versão 1.3.0";
// The group-box titles keep their leading and trailing spaces as written, so the caption sits
// apart from the frame line; trimming them changes what is shown.
inline constexpr const char* kGroupBimester = " Selecione o Bimestre";
// Shown under the progress bars while the conferência reads the database.
inline constexpr const char* kConferring = "Conferindo os arquivos...";
inline constexpr const char* kPreparingReport = "Montando o relatório...";
inline constexpr const char* kGroupFolder = " Salvo Arquivos em: ";
inline constexpr const char* kGroupEntity = " Entidade Contábil: ";
inline constexpr const char* kGroupMunicipality = " Código Município SIOPS:";
inline constexpr const char* kGroupVersion = " Versão do SIOPS:";
inline constexpr const char* kHelpHint = "Qual valor preencher?";
inline constexpr const char* kExportRevenue = "Exportar Receitas";
inline constexpr const char* kExportExpense = "Exportar Despesas";
inline constexpr const char* kPrintReports = "Imprimir Relatórios";
// The note names the empty-entity rule: leaving the entity blank exports the consolidated data.
inline constexpr const char* kConsolidatedNote =
    "* - Deixe o campo entidade sem preencher para Exportar os Dados Consolidados.";
inline constexpr const char* kGenerate = "Gerar Arquivos";
inline constexpr const char* kSelectDirectory = "Selecione o Diretório";
// A three-dot caption, distinct from kSelectDirectory and kFolderHint, which are separate texts.
inline constexpr const char* kDesignTimeDots = "...";
inline constexpr const char* kFolderHint = "Escolher a pasta";
inline constexpr const char* kEntityHint = "Pesquisar a entidade";

// The line under the report's page header.

// The report preview.
inline constexpr const char* kPreviewTitle = "Visualização do Relatório";
inline constexpr const char* kPreviewPrint = "Imprimir";
inline constexpr const char* kPreviewPdf = "Salvar PDF";
inline constexpr const char* kPreviewXlsx = "Salvar Planilha";
inline constexpr const char* kPreviewZoomIn = "Aumentar";
inline constexpr const char* kPreviewZoomOut = "Diminuir";
inline constexpr const char* kPreviewZoom100 = "Tamanho real";
inline constexpr const char* kPreviewClose = "Fechar";
inline constexpr const char* kSavePdfTitle = "Salvar o Relatório em PDF";
inline constexpr const char* kSaveXlsxTitle = "Salvar o Relatório em Planilha";
// Each filter is a label and a pattern separated by "|", for example "Arquivos PDF" and "*.pdf";
// kXlsxFilter and kCsvFilter keep the same shape, so code reading them can split on that
// character.
inline constexpr const char* kPdfFilter = "Arquivos PDF|*.pdf";
inline constexpr const char* kXlsxFilter = "Planilhas do Excel|*.xlsx";
inline constexpr const char* kPdfDefaultName = "SIOPS_BIMESTRAL.pdf";
// "%1" is the zoom number, written just before the literal percent sign; with 150 the text reads
// "Zoom: 150%".
inline constexpr const char* kPreviewZoomShown = "Zoom: %1%";
// "%1" is the page shown and "%2" the page count, for example "Página 3 de 12".
inline constexpr const char* kPreviewPageOf = "Página %1 de %2";
inline constexpr const char* kPreviewSearchHint = "Pesquisar no relatório (Ctrl+F)";
inline constexpr const char* kPreviewFindPrevious = "Anterior";
inline constexpr const char* kPreviewFindNext = "Próximo";
// "%1" is the position of the current match and "%2" the number of matches; kPreviewMatchCount has
// only the count, and kPreviewNoMatch has none.
inline constexpr const char* kPreviewMatchOf = "%1 de %2";
inline constexpr const char* kPreviewMatchCount = "%1 ocorrência(s)";
inline constexpr const char* kPreviewNoMatch = "Nenhuma ocorrência";
// The caller appends the reason the report could not be shown after the colon and space.
inline constexpr const char* kPreviewCannotShow = "Não foi possível mostrar o relatório: ";

// Sending the report by e-mail (the caption of its messages is the action's text).
inline constexpr const char* kPreviewEmail = "Enviar por e-mail";
// Each of the three e-mail failure texts ends by pointing the user to saving a PDF and attaching
// it by hand. In each, "\r" breaks the explanation from that advice.
inline constexpr const char* kEmailToolMissing =
    "Não foi possível abrir o programa de e-mail: o xdg-email (pacote xdg-utils) não está instalado "
    "neste computador.\rSalve o relatório em PDF e anexe-o à mensagem no seu programa de e-mail.";
inline constexpr const char* kEmailNoClient =
    "Nenhum programa de e-mail está configurado neste computador.\rConfigure um programa de e-mail "
    "padrão ou salve o relatório em PDF e anexe-o à mensagem.";
// "%1" receives the exit code with which xdg-email ended.
inline constexpr const char* kEmailFailed =
    "O programa de e-mail não pôde ser aberto (o xdg-email terminou com o código %1).\rSalve o "
    "relatório em PDF e anexe-o à mensagem no seu programa de e-mail.";
inline constexpr const char* kXlsxDefaultName = "SIOPS_BIMESTRAL.xlsx";
// After "Salvar PDF" and "Salvar Planilha": the file written (+ its path) and the button that opens
// its folder.
inline constexpr const char* kReportSaved = "Relatório salvo em:\r";
inline constexpr const char* kOpenFolder = "Abrir a Pasta";

// The conferência: its button in the generation window, its window, and the summary under the
// status list.
inline constexpr const char* kConference = "Conferir";
inline constexpr const char* kConferenceHint =
    "Mostra o que os arquivos do coletor deixariam de fora, sem gerar nada";
inline constexpr const char* kConferenceTitle = "SIOPS - Conferência";
inline constexpr const char* kConferenceTotalsItem = "Totais";
inline constexpr const char* kConferenceFindingsItem = "Pendência / conta";
inline constexpr const char* kConferenceFindingsLabel =
    "Pendências (duplo clique numa conta abre o relacionamento)";
inline constexpr const char* kConferenceNothingHere = "Nenhuma pendência";
inline constexpr const char* kConferenceColumn = "Coluna";
// The "&" marks the next letter as the button's keyboard shortcut and is not displayed.
inline constexpr const char* kConferenceRecheck = "Conferir &novamente";
inline constexpr const char* kConferenceCopy = "Copiar";
inline constexpr const char* kConferenceCopied = "Copiado";
// After a save of the conferência: the file written (+ its path), with "Abrir a Pasta".
inline constexpr const char* kConferenceSaved = "Conferência salva em:\r";
inline constexpr const char* kConferenceSaveCsv = "Salvar CSV";
inline constexpr const char* kConferenceSaveCsvTitle = "Salvar a Conferência em CSV";
inline constexpr const char* kCsvFilter = "Arquivos CSV|*.csv";
inline constexpr const char* kConferenceCsvDefaultName = "SIOPS_CONFERENCIA.csv";
inline constexpr const char* kConferencePdfDefaultName = "SIOPS_CONFERENCIA.pdf";
inline constexpr const char* kConferenceXlsxDefaultName = "SIOPS_CONFERENCIA.xlsx";
inline constexpr const char* kConferenceDoubleClickHint = "Duplo clique: abrir esta conta no relacionamento";

// The history of generations: its button in the generation window, the box that adds the
// changes to the report, and its window.
inline constexpr const char* kHistory = "Histórico";
inline constexpr const char* kHistoryHint =
    "Lista as gerações guardadas deste bimestre e entidade, compara e restaura os arquivos";
inline constexpr const char* kChangesInReport = "Mudanças no relatório";
inline constexpr const char* kChangesInReportHint =
    "O relatório termina com o que mudou nos arquivos desde a geração anterior";
inline constexpr const char* kHistoryTitle = "SIOPS - Histórico de Gerações";
inline constexpr const char* kHistoryRunsLabel = "Gerações guardadas";
// The hint gives the window's selection rule. One chosen run is compared with its folder's present
// files; two chosen runs compare the older with the newer.
inline constexpr const char* kHistorySelectHint =
    "Selecione uma geração para comparar com os arquivos que estão agora na pasta dela, ou duas (Ctrl "
    "ou Shift com o clique ou as setas) para comparar a mais antiga com a mais nova.";
inline constexpr const char* kHistoryNoRuns = "Nenhuma geração guardada deste bimestre e entidade.";
inline constexpr const char* kHistoryWhen = "Data e hora";
inline constexpr const char* kHistoryUser = "Usuário";
inline constexpr const char* kHistoryVersion = "Versão";
inline constexpr const char* kHistoryRevenue = "Receita";
inline constexpr const char* kHistoryExpense = "Despesa";
inline constexpr const char* kHistorySubFunction = "Subfunção";
inline constexpr const char* kHistoryNote = "Observação";
inline constexpr const char* kHistoryDifferencesLabel = "Diferenças";
inline constexpr const char* kHistoryLineOrColumn = "Linha / coluna";
inline constexpr const char* kHistorySituation = "Situação";
inline constexpr const char* kHistoryBefore = "Antes";
inline constexpr const char* kHistoryAfter = "Depois";
inline constexpr const char* kHistoryDifference = "Diferença";
inline constexpr const char* kHistoryTotal = "Total";
inline constexpr const char* kHistoryNothingCompared = "Selecione as gerações e use Comparar.";
inline constexpr const char* kHistoryComparing = "Comparando os arquivos...";
inline constexpr const char* kHistoryCompare = "Comparar";
// The caption ends in a single ellipsis character, not three dots.
inline constexpr const char* kHistoryRestore = "Restaurar Arquivos…";
inline constexpr const char* kHistoryRestoreTitle = "Restaurar os Arquivos na Pasta";
// Builds the question asked before restoring over existing files. folder and names are inserted as
// given, and count chooses the wording.
inline std::string historyWouldReplace(const std::string& folder, const std::string& names,
                                       std::size_t count) {
    // A count of exactly 1 gives the singular sentence with no number. Any other count, 0
    // included, gives the count followed by the plural. For example, count 3 with folder "/x"
    // yields "3 arquivos já existem em /x:\r", then the names, then a blank line and the question.
    return (count == 1 ? "Este arquivo já existe em " : std::to_string(count) + " arquivos já existem em ") +
           folder + ":\r" + names + "\r\rSubstituir pelos arquivos da geração guardada?";
}
// The trailing "\r" puts the first restored path on its own line.
inline constexpr const char* kHistoryRestored = "Arquivos restaurados em:\r";  // + each path
// Unlike kHistoryRestored, this prefix ends in a space, so the single path follows on the same
// line.
inline constexpr const char* kHistoryNotReplaced = "O arquivo já existe e não foi substituído: ";  // + path
inline constexpr const char* kHistorySaved = "Diferenças salvas em:\r";                            // + path
inline constexpr const char* kHistorySaveCsvTitle = "Salvar as Diferenças em CSV";
inline constexpr const char* kHistoryCsvDefaultName = "SIOPS_DIFERENCAS.csv";
inline constexpr const char* kHistoryPdfDefaultName = "SIOPS_DIFERENCAS.pdf";
inline constexpr const char* kHistoryXlsxDefaultName = "SIOPS_DIFERENCAS.xlsx";

}  // namespace siops::uitext
