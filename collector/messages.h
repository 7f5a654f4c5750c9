#pragma once
// Texts of the collector subsystem that the user sees, byte for byte.

namespace siops::msg {

// Shown as a warning when a collector file cannot be written; the generation stops.
inline constexpr const char* kCollectorWriteFailed =
    "Não foi possivel inserir registro no arquivo de importação \"SIOPS\".\r\n"
    "Se o aplicativo do \"SIOPS\" estiver em execução feche-o e tente novamente!";

// The municipality code goes into the collector file name as typed; these would leave the folder.
inline constexpr const char* kMunicipalityCodeUnsafe =
    "O Código do Município não pode conter \"/\", \"\\\" nem \"..\".";

inline constexpr const char* kInvalidBimester = "Bimestre inválido: ";
inline constexpr const char* kInvalidMonth = "Mês inválido: ";

// The states of the status list (its legend) and of the command line's status rows.
inline constexpr const char* kStatusGenerated = "Gerado com Sucesso";
inline constexpr const char* kStatusBadData = "Dados incorretos no arquivo";
inline constexpr const char* kStatusFilling = "Sendo Preenchido";
inline constexpr const char* kStatusNothingFound = "Nenhuma Informação Encontrada";

}  // namespace siops::msg
