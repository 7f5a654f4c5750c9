#pragma once
// The bimonthly report as plain data: three sections (revenue, expense, expense by sub-function),
// each listing every record of one staging dataset in the dataset's order, with the code and the
// first five values formatted for display ("#,0.00;-#,0.00": "." grouping, "," decimals). The
// desktop program draws it (preview, print, PDF), turns it into a spreadsheet, and the command line
// writes its PDF; none of them decides what goes into it.

#include <optional>
#include <string>
#include <vector>

#include "collector/staging.h"

namespace siops {

struct ReportCell {
    std::string text;              // as displayed; empty for a value that was never assigned
    std::optional<double> number;  // the value itself, for a spreadsheet; none for text cells
};

struct ReportSection {
    std::string title;
    std::vector<std::string> headings;  // left to right; the first column is the code
    std::vector<std::vector<ReportCell>> rows;
};

struct BimonthlyReport {
    std::string title;     // document title (PDF and spreadsheet properties)
    std::string subtitle;  // a line under the page header: entity, year, bimester; may be empty
    std::vector<ReportSection> sections;
    bool empty() const;  // no section holds a row
};

// The report of a run's staging records, each kind in CODIGO order (the order of its collector
// file), each section ending with a row "TOTAL" of its value columns (when it has rows). A value
// shows as "#,0.00;-#,0.00"; one not assigned shows nothing. A kind without records gives a section
// without rows.
BimonthlyReport buildBimonthlyReport(const StagingRecords& staging, const std::string& subtitle = {});

// The line under the page header: "Exercício 2016 - <bimester> - Dados Consolidados", or
// "... - Entidade 2 - <name>" for one entity (its name when known). The window's report and the
// command line's PDF say the same.
std::string reportSubtitle(const std::string& ano, int bimesterPosition, const std::string& entity,
                           const std::string& entityName);

// The texts of the report, byte for byte.
namespace msg {
inline constexpr const char* kReportTitle = "SIOPS - Relatório Bimestral";
inline constexpr const char* kRevenueSection = "RECEITA ";
inline constexpr const char* kExpenseSection = "DESPESA";
inline constexpr const char* kSubFunctionSection = "DESPESA POR SUBFUNÇÃO";
inline constexpr const char* kCodeCatecHeading = "CÓDIGO - CATEC";
inline constexpr const char* kCodeHeading = "CÓDIGO";
// Each section's value columns named for what they hold (the conferência's words); the
// sub-function's fifth is the following year's initial appropriation.
inline constexpr const char* kRevenueHeadings[5] = {"ORC. INICIAL", "ORC. ATUAL", "REALIZADO", "DEDUÇÕES",
                                                    "FUNDEB"};
inline constexpr const char* kExpenseHeadings[5] = {"DOT. INICIAL", "DOT. ATUAL", "EMPENHADO", "LIQUIDADO",
                                                    "PAGO"};
inline constexpr const char* kSubFunctionHeadings[5] = {"DOT. ATUAL", "EMPENHADO", "LIQUIDADO", "PAGO",
                                                        "DOT. SEG."};
inline constexpr const char* kReportYear = "Exercício ";
inline constexpr const char* kReportTotal = "TOTAL";
inline constexpr const char* kReportConsolidated = "Dados Consolidados";
inline constexpr const char* kReportEntity = "Entidade ";
inline constexpr const char* kReportAuthor = "Varentis Sociedade Civil Ltda. - Software";
inline constexpr const char* kReportApplication = "NUVA 8.0";
inline constexpr const char* kReportCannotWrite =
    "Não foi possível gravar o relatório em ";  // + path + ": " + reason
// Why a report file could not be written.
inline constexpr const char* kReportFolderNotWritable = "a pasta não existe ou não permite gravar";
inline constexpr const char* kReportWriteFailedDiskFull = "a gravação falhou (disco cheio?)";
inline constexpr const char* kReportNotReplaced =
    "o arquivo existente não pôde ser substituído (está aberto em outro programa?)";
inline constexpr const char* kReportWriteFailed = "a gravação falhou";
inline constexpr const char* kReportPdfNotStarted = "a gravação do PDF não pôde começar";
inline constexpr const char* kReportSheetNotCreated = "a planilha não pôde ser criada";
inline constexpr const char* kReportSheetNotWritten = "a planilha não pôde ser gravada (";  // + reason + ")"
// What the spreadsheet library could not do (its own texts are English).
inline constexpr const char* kSheetOutOfMemory = "memória insuficiente";
inline constexpr const char* kSheetFileNotCreated = "o arquivo não pôde ser criado";
inline constexpr const char* kSheetTemporaryNotCreated = "um arquivo temporário não pôde ser criado";
inline constexpr const char* kSheetNotCompressed = "a compactação do arquivo falhou";
inline std::string sheetLibraryError(int code) {
    return "erro " + std::to_string(code) + " da biblioteca de planilhas";
}
// A folder of the system's temporary folder that could not be made, and a copy that failed.
inline std::string temporaryFolderNotMade(const std::string& temporary) {
    return "não foi possível criar uma pasta temporária em " + temporary;
}
inline constexpr const char* kAttachmentNotCopied = "a cópia do relatório para o anexo falhou";
// The spreadsheet's sheet, the page head and foot.
inline constexpr const char* kReportSheetName = "Relatório";
inline constexpr const char* kReportIssuedOn = "Emitido em ";  // + date and time
inline constexpr const char* kReportPageOf = "Página %1 de %2";
}  // namespace msg

}  // namespace siops
