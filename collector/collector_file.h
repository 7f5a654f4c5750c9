#pragma once
// The collector import files (".IMPT"): one line per staging record, in CODIGO order, each item
// followed by ";", value items written "V<n>:[>" amount "<]", Windows-1252 text, CR LF line ends.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "collector/staging.h"
#include "shell/errors.h"
#include "shell/safe_file.h"

namespace siops {

// A collector file could not be written. Its text is what the user sees: the file and the
// system's reason first, then, only when another program holds the file, the advice to close the
// collector (msg::kCollectorWriteFailed).
class CollectorWriteError : public AppError {
public:
    explicit CollectorWriteError(const AppError& cause);
};

// What keeps a text from standing as one item of a collector line as it is: a ";" would add an item
// to the line, a line break (CR or LF) a line, and a character outside Windows-1252 would be written
// as "?". The code tables' TIPO, CODIGO, CHAVE and TAG go into the lines as they stand, so a table
// holding one of these is refused before anything is written.
struct LineTextFault {
    enum class Kind { Semicolon, LineBreak, Character } kind;
    std::string character;  // Character: the character, as its UTF-8 bytes
};
std::optional<LineTextFault> lineTextFault(std::string_view text);

// folder + prefix ("EXP_17_M", "EXP_18_M", "EXP_19_M") + municipality code + period code of the
// bimester (1..6: "_1612", "_1614", "_1601", "_1618", "_1620", "_1602") + SO_NUMEROS(version) + "_"
// + suffix ("Receita.IMPT", "Despesa.IMPT", "SubFunc.IMPT"). Folder and code are used as typed,
// except that a code holding "/", "\" or ".." is refused (msg::kMunicipalityCodeUnsafe): it would
// put the file outside the folder.
std::string collectorFilePath(CollectorKind kind, const std::string& folder,
                              const std::string& municipalityCode, int bimester, const std::string& version);

// The whole file of the kind's staging records (the expense file ends with its two fixed lines).
std::string collectorFileBytes(CollectorKind kind, const StagingRecords& records, int bimester);

// The collector file of the kind's staging records when there is at least one, written whole to a
// temporary file beside path and synced (SafeFile::prepare); the file named path is not touched
// until the caller puts it in place (SafeFile::putInPlace). Without records: nothing. On any failure
// the temporary file is removed, the file named path is left as it was, and CollectorWriteError is
// raised. `written`, when given, receives the bytes written.
std::unique_ptr<SafeFile> prepareCollectorFile(CollectorKind kind, const StagingRecords& records,
                                               int bimester, const std::string& path,
                                               std::string* written = nullptr);

// The same, put in place at once: true when a file was written, false without records (a file of
// that name is then left alone).
bool writeCollectorFile(CollectorKind kind, const StagingRecords& records, int bimester,
                        const std::string& path);

}  // namespace siops
