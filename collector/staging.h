#pragma once
// The staging datasets of a generation: one record per SIOPS code-table row for which figures were
// found, kept in insertion order and saved as XML data packets in the data directory ("D").

#include <cstddef>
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
// order of the collector file and of the report. The table itself is left as it is.
std::vector<std::size_t> codigoOrder(const MemTable& staging);

// The first record (physical order) whose text field (CODIGO or CATEC) equals the value exactly.
std::optional<std::size_t> findStagingRecord(const MemTable& staging, std::string_view field,
                                             std::string_view value);

}  // namespace siops
