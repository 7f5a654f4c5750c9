#pragma once
// Texts of the errors raised while reading and writing files (data packets, files written whole).

#include <string>

namespace siops::msg {

inline std::string fileWriteFailed(const std::string& path, const std::string& reason) {
    return "Não foi possível gravar o arquivo \"" + path + "\": " + reason;
}

inline std::string fileReadFailed(const std::string& path, const std::string& reason) {
    return "Não foi possível ler o arquivo \"" + path + "\": " + reason;
}

// A file that is not a data packet; `reason` says what is wrong with it.
inline std::string notADataPacket(const std::string& path, const std::string& reason) {
    return "O arquivo \"" + path + "\" não é um pacote de dados XML válido: " + reason;
}

inline const char* const kPacketMissingDataPacket = "falta o elemento DATAPACKET.";
inline const char* const kPacketMissingFields = "falta a lista de campos (METADATA/FIELDS).";
inline const char* const kPacketMissingRowData = "falta o elemento ROWDATA.";
inline const char* const kPacketHasDoctype = "declarações DOCTYPE não são aceitas.";

inline std::string packetUnknownEncoding(const std::string& encoding) {
    return "a codificação \"" + encoding + "\" não é suportada.";
}

inline std::string packetNotWellFormed(const std::string& parserText, long long offset) {
    return "XML mal formado (" + parserText + ", posição " + std::to_string(offset) + ").";
}

}  // namespace siops::msg
