#pragma once
// The history written out: the list of kept runs and the differences between two of them, as text
// for a person (money in the report's format) and as JSON and CSV for other programs (amounts as
// numbers with two decimals, the same centavos as the text).

#include <optional>
#include <string>
#include <vector>

#include "bimonthly/history/history_diff.h"
#include "bimonthly/history/run_history.h"
#include "bimonthly/report.h"

namespace siops::history {

// Each entry on two or three lines: its id; when, who, entity, version, bimester, municipality
// code; the first value column's total of each kind (a damaged entry: the reason instead).
std::string entriesText(const std::vector<Entry>& entries);
// A list of the manifests, each with its "id"; a damaged entry as {"id", "danificada"}.
std::string entriesJson(const std::vector<Entry>& entries);
// One entry a row: id,fim,usuario,empresa,versao,bimestre,codigo_municipio,receita,despesa,subfuncao,
// situacao.
std::string entriesCsv(const std::vector<Entry>& entries);

// The entity of a manifest as the lists show it: "consolidado" or "empresa N".
std::string entityText(const Manifest& manifest);
// The total a list shows for a kind of a run: the first value column of the run's year, or nothing
// when the run has no file of that kind.
std::optional<Cents> listedTotal(const Manifest& manifest, const std::string& kind);
// A run as the comparisons name it: its id, when it ended and who ran it; the files of an output
// folder (a manifest without id) as "arquivos atuais da pasta (FOLDER)".
std::string runLabel(const Manifest& manifest);
// "Receita - exercício 2016" for a kind and year of the differences.
std::string kindYearTitle(const KindDifference& kind);
// A situation as a person reads it: "incluída", "excluída", "alterada".
const char* situationTitle(Situation situation);

std::string differencesText(const Manifest& from, const Manifest& to, const Differences& differences);
// {"de": manifest, "para": manifest, "tipos": [{"tipo", "exercicio", "colunas", "nomes", "linhas":
// [{"codigo", "situacao", "antes", "depois", "diferenca"}], "total_antes", "total_depois"}]}, where
// "colunas" are the file's items (V0, V1, ...) and "nomes" the same columns in the report's words.
std::string differencesJson(const Manifest& from, const Manifest& to, const Differences& differences);
// One value a row: tipo,exercicio,codigo,situacao,coluna,antes,depois,diferenca,nome_coluna (codigo
// "TOTAL" and situacao empty for the totals; nome_coluna the column in the report's words).
std::string differencesCsv(const Differences& differences);

// The differences as a report of their own (the history window's PDF and spreadsheet): one section,
// the two runs named at its top, then per kind and year each line listed with a row for each of its
// columns that moved (before, after, difference), then the totals that moved.
BimonthlyReport differencesReport(const Manifest& from, const Manifest& to, const Differences& differences,
                                  const std::string& subtitle);

// The section "MUDANÇAS DESDE A GERAÇÃO ANTERIOR" that ends a run's report when the user asks for
// it: the files the run has just written against the newest kept run of the same set (the run itself
// is not kept yet), in the form of differencesReport; when there is none, one line saying that this
// is the bimester's first generation. Never raises: a comparison that cannot be made says why.
ReportSection changesSinceLastRunSection(const std::string& root, const RunToKeep& run);

}  // namespace siops::history
