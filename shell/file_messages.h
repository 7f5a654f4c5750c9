#pragma once
// Texts of the errors raised while reading and writing files (data packets, files written whole).

#include <string>

namespace siops::msg {

inline std::string fileWriteFailed(const std::string& path, const std::string& reason) {
    return "Não foi possível gravar o arquivo \"" + path + "\": " + reason;
}

// The system's reason for a failed write, in the user's words for the usual ones.
inline const char* const kDiskFull = "não há espaço livre no disco";
inline const char* const kQuotaExceeded = "a cota de disco do usuário acabou";
inline const char* const kFileTooLarge = "o arquivo passou do tamanho permitido (disco cheio?)";
inline const char* const kReadOnlyDisk = "a pasta está num disco só de leitura";
inline const char* const kNoPermission = "sem permissão para gravar na pasta";
inline const char* const kFolderMissing = "a pasta não existe";
inline const char* const kNotAFolder = "o caminho da pasta não é uma pasta";
inline const char* const kFolderInTheWay = "existe uma pasta com o nome do arquivo";
inline const char* const kFileInUse = "o arquivo está em uso por outro programa";
inline const char* const kWriteError = "erro de gravação no disco";

// The system's reason for a failed read.
inline const char* const kNoReadPermission = "sem permissão para ler";
inline const char* const kReadError = "erro de leitura no disco";
inline const char* const kTooManyLinks = "o caminho tem ligações simbólicas demais (uma ligação em círculo?)";
inline const char* const kNameTooLong = "o nome é longo demais";

// What a file that is read whole turned out to be instead of a file.
inline const char* const kIsAFolder = "é uma pasta, não um arquivo";
inline const char* const kIsAPipe = "é um pipe (FIFO), não um arquivo comum";
inline const char* const kIsADevice = "é um dispositivo, não um arquivo comum";
inline const char* const kNotARegularFile = "não é um arquivo comum";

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

// What the XML reader found wrong, in the user's words (the reader's own texts are English).
inline const char* const kXmlNoDocumentElement = "nenhum elemento raiz encontrado";
inline const char* const kXmlMismatchedTag = "marcas de abertura e de fechamento não correspondem";
inline const char* const kXmlBadAttribute = "atributo mal formado";
inline const char* const kXmlBadTag = "marca mal formada";
inline const char* const kXmlBadText = "texto, comentário ou declaração mal formado";
inline const char* const kXmlFileUnreadable = "o arquivo não pôde ser lido";
inline const char* const kXmlOutOfMemory = "memória insuficiente para ler o arquivo";
inline const char* const kXmlOther = "erro de leitura do XML";

inline std::string packetNotWellFormed(const std::string& parserText, long long offset) {
    return "XML mal formado (" + parserText + ", posição " + std::to_string(offset) + ").";
}

}  // namespace siops::msg
