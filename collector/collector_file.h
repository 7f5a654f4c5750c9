#pragma once
// The collector import files (".IMPT"): one line per staging record, in CODIGO order, each item
// followed by ";", value items written "V<n>:[>" amount "<]", Windows-1252 text, CR LF line ends.

#include <optional>
#include <string>
#include <string_view>

#include "shell/errors.h"
#include "shell/mem_table.h"

namespace siops {

enum class CollectorKind { Revenue, Expense, SubFunction };

// A collector file could not be written. Its text is the warning the user sees
// (msg::kCollectorWriteFailed); detail() holds the system's reason, naming the file.
class CollectorWriteError : public AppError {
public:
    explicit CollectorWriteError(std::string detail);
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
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

// The whole file for a staging dataset (the expense file ends with its two fixed lines). The
// staging table's rows and view are not changed.
std::string collectorFileBytes(CollectorKind kind, const MemTable& staging, int bimester);

// Writes the collector file when the staging dataset holds at least one record and returns true;
// without records writes nothing, leaves a file of that name alone and returns false.
// The file is complete or absent: on any failure the temporary file is removed, an older file of
// that name is removed as well (so that no file from an earlier run passes for this run's), and
// CollectorWriteError is raised.
bool writeCollectorFile(CollectorKind kind, const MemTable& staging, int bimester, const std::string& path);

}  // namespace siops
