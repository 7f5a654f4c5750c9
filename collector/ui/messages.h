#pragma once
// Texts of the generation window's status list and legend, byte for byte.

namespace siops::uitext {

inline constexpr const char* kColumnFile = "Arquivo Gerado";
inline constexpr const char* kColumnCount = "Ocorrência";
inline constexpr const char* kColumnDate = "Data";
inline constexpr const char* kColumnErrors = "Erros";
inline constexpr const char* kLegendDone = "Gerado com Sucesso";
inline constexpr const char* kLegendBad = "Dados incorretos no arquivo";
inline constexpr const char* kLegendRunning = "Sendo Preenchido";
inline constexpr const char* kLegendEmpty = "Nenhuma Informação Encontrada";

}  // namespace siops::uitext
