#pragma once
// The history written out: the list of kept runs and the differences between two of them, as text
// for a person (money in the report's format) and as JSON and CSV for other programs (amounts as
// numbers with two decimals, the same centavos as the text).

#include <string>
#include <vector>

#include "bimonthly/history/history_diff.h"
#include "bimonthly/history/run_history.h"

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

std::string differencesText(const Manifest& from, const Manifest& to, const Differences& differences);
// {"de": manifest, "para": manifest, "tipos": [{"tipo", "exercicio", "colunas", "linhas": [{"codigo",
// "situacao", "antes", "depois", "diferenca"}], "total_antes", "total_depois"}]}
std::string differencesJson(const Manifest& from, const Manifest& to, const Differences& differences);
// One value a row: tipo,exercicio,codigo,situacao,coluna,antes,depois,diferenca (codigo "TOTAL" and
// situacao empty for the totals).
std::string differencesCsv(const Differences& differences);

}  // namespace siops::history
