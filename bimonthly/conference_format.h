#pragma once
// The conferência written out: as text for a person (aligned columns, money in the report's
// format), and as JSON and CSV for other programs (amounts as numbers with two decimals, the same
// centavos as the text). The command line prints them; the conferência window saves the CSV.

#include <string>

#include "bimonthly/conference.h"
#include "bimonthly/report.h"

namespace siops {

// Lines of at most 100 characters, grouped by kind; `title` is the first line.
std::string conferenceText(const Conference& conference, const std::string& title);
std::string conferenceJson(const Conference& conference);
// One value a row: tipo,exercicio,registro,gravidade,motivo,codigo,chave,codigo_conta,descricao,
// coluna,valor (registro: total_base, total_arquivos, pendencia, conta, entre_arquivos).
std::string conferenceCsv(const Conference& conference);

// The section "CONFERÊNCIA" of the report: per kind and year a line with its column names, the
// totals na base, nos arquivos and their difference, each finding with its accounts; then the
// expense file against the sub-function file. Six columns, like the report's other sections.
ReportSection conferenceReportSection(const Conference& conference);
// The conferência alone as a report (the conferência window's PDF and spreadsheet).
BimonthlyReport conferenceReport(const Conference& conference, const std::string& subtitle);

class GenerationRun;
struct GenerationInput;

// The report of a run that has just ended: its three sections and, last, the section of the run's
// conferência (conferenceOfRun) when there is one (none when it failed: the run's report is printed
// all the same).
BimonthlyReport buildRunReport(const GenerationRun& run, const Conference* conference,
                               const std::string& subtitle);

}  // namespace siops
