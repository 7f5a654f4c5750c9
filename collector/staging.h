#pragma once
// The staging datasets of a generation: one record per SIOPS code-table row for which figures were
// found, kept in insertion order and saved as XML data packets in the data directory ("D").

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/mem_table.h"

namespace siops {

// Staging file names: the plain name (written when the dataset is created and after a
// following-year pass) and the bimester name (after a bimester pass).
inline constexpr const char* kRevenueStagingFile = "IMPORTAR_RECEITA_SIOPS.XML";
inline constexpr const char* kRevenueStagingFileBim = "IMPORTAR_RECEITA_SIOPS_BIM.XML";
inline constexpr const char* kExpenseStagingFile = "IMPORTAR_DESPESA_SIOPS.XML";
inline constexpr const char* kExpenseStagingFileBim = "IMPORTAR_DESPESA_SIOPS_BIM.XML";
inline constexpr const char* kSubFunctionStagingFile = "IMPORTAR_DESPESA_SUB_SIOPS.XML";
inline constexpr const char* kSubFunctionStagingFileBim = "IMPORTAR_DESPESA_SUB_SIOPS_BIM.XML";

// The kinds of records and of collector files.
enum class CollectorKind { Revenue, Expense, SubFunction };

// A value of a staging record: none until a pass assigns it (NULL in the data packet; the collector
// file writes it as 0).
using StagingAmount = std::optional<double>;

// A record of cdsGERAR_REC: a revenue code-table row with its figures.
struct RevenueRecord {
    std::string tipo, codigo, chave, tag;
    StagingAmount orcadaInicial;          // VALOR1
    StagingAmount orcadaAtual;            // VALOR2
    StagingAmount realizado;              // VALOR3
    StagingAmount deducoes;               // VALOR4
    StagingAmount fundeb;                 // VALOR6
    StagingAmount orcadaInicialSeguinte;  // VALOR7: the following year's budget, 6th bimester
    // VALOR5, VALOR8 and VALOR9: no pass assigns them; kept as a data packet read back holds them,
    // since the collector line carries VALOR5 and VALOR8.
    StagingAmount valor5, valor8, valor9;
};

// A record of cdsGERAR_DES: an expense code-table row, its category (the first 9 characters of its
// code) and its figures.
struct ExpenseRecord {
    std::string tipo, codigo, catec, chave, tag;
    StagingAmount previsaoInicial;  // VALOR1
    StagingAmount previsaoAtual;    // VALOR2
    StagingAmount empenhado;        // VALOR3
    StagingAmount liquidado;        // VALOR4
    StagingAmount pago;             // VALOR5
    StagingAmount dotacaoSeguinte;  // VALOR7
    StagingAmount valor6;           // no pass assigns it; the collector line carries it
};

// A record of cdsGERAR_DES_SUB: a sub-function with its figures.
struct SubFunctionRecord {
    std::string tipo, codigo, chave, tag;
    StagingAmount previsaoAtual;    // VALOR1
    StagingAmount empenhado;        // VALOR2
    StagingAmount liquidado;        // VALOR3
    StagingAmount pago;             // VALOR4
    StagingAmount dotacaoSeguinte;  // VALOR5
};

// The records of a run, per kind, in the order the passes made them.
struct StagingRecords {
    std::vector<RevenueRecord> revenue;
    std::vector<ExpenseRecord> expense;
    std::vector<SubFunctionRecord> subFunction;

    std::size_t count(CollectorKind kind) const;
    void clear(CollectorKind kind);
};

// The records as their staging dataset holds them for its data packet: the table's rows are
// replaced by one row per record (its fields as CRIA_XML_* defines them; a value not assigned NULL).
void fillStagingTable(const StagingRecords& records, CollectorKind kind, MemTable& staging);
// A staging dataset read back (from a data packet): the kind's records of it, in its row order.
StagingRecords stagingRecordsOf(CollectorKind kind, const MemTable& staging);
// The three staging datasets read back. A dataset never created (no fields) has no records.
StagingRecords stagingRecordsOf(const MemTable& cdsGERAR_REC, const MemTable& cdsGERAR_DES,
                                const MemTable& cdsGERAR_DES_SUB);

// Fields, in order; text fields are 30 characters wide, value fields (VALORn) are floats.
std::vector<FieldDef> revenueStagingFields();      // TIPO, CODIGO, VALOR1..VALOR9, CHAVE, TAG
std::vector<FieldDef> expenseStagingFields();      // TIPO, CODIGO, CATEC, VALOR1..VALOR7, CHAVE, TAG
std::vector<FieldDef> subFunctionStagingFields();  // TIPO, CODIGO, VALOR1..VALOR5, CHAVE, TAG

// Create a staging dataset empty: delete its plain-named staging file in dataDir (a directory
// ending with its separator, as RETORNA_CAMINHO("D") gives it) if it exists, name the table
// (cdsGERAR_REC, cdsGERAR_DES, cdsGERAR_DES_SUB) and define its fields (no records), and save the
// empty packet at once under the plain name. A value field stays NULL until a pass assigns it.
void CRIA_XML_RECEITA(MemTable& cdsGERAR_REC, const std::string& dataDir);
void CRIA_XML_DESPESA(MemTable& cdsGERAR_DES, const std::string& dataDir);
void CRIA_XML_DESPESA_SUB(MemTable& cdsGERAR_DES_SUB, const std::string& dataDir);

// The records in CODIGO order (the bytes of the text; records of equal codes keep their order): the
// order of the collector file and of the report. The records themselves are left as they are.
template <class Record>
std::vector<std::size_t> codigoOrder(const std::vector<Record>& records) {
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return records[a].codigo < records[b].codigo; });
    return order;
}

// The first record (physical order) whose text field (CODIGO or CATEC) equals the value exactly.
std::optional<std::size_t> findStagingRecord(const MemTable& staging, std::string_view field,
                                             std::string_view value);

}  // namespace siops
