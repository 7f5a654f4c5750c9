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

}  // namespace siops::msg
