#pragma once
// Texts of the generation window's status list and legend, byte for byte.

namespace siops::uitext {

inline constexpr const char* kColumnFile = "Arquivo Gerado";
inline constexpr const char* kColumnCount = "Ocorrência";
inline constexpr const char* kColumnDate = "Data";
inline constexpr const char* kColumnErrors = "Erros";
// The list's name for screen readers.
inline constexpr const char* kStatusListName = "Situação da geração";

}  // namespace siops::uitext
