#pragma once
// The differences between two runs' collector files, line by line per kind and code, read back from
// the files' own lines (each value item "V<n>:[>1.234,56<]" taken as whole centavos).

#include <optional>
#include <string>
#include <vector>

#include "bimonthly/history/run_history.h"
#include "collector/formatting.h"

namespace siops::history {

// One line of a collector file as the comparison reads it.
struct FileLine {
    std::string code;
    std::string key;                   // code, and "#n" for its n-th repetition in the file
    std::string items;                 // the items that are no value (TIPO, CHAVE, TAG), joined
    std::vector<std::string> columns;  // "V0", "V1", ...
    std::vector<Cents> values;
};
// The lines of a collector file; a line that does not have the file's shape is skipped.
std::vector<FileLine> parseCollectorLines(const std::string& bytes);

// The value column that holds the following year's figure in a kind's file of the bimester
// ("V21", "V6", "V4" in the 6th), or nothing.
std::optional<std::string> followingYearColumn(const std::string& kind, int bimester);

// The totals of a file per year (one KindTotals, two in the 6th bimester).
std::vector<KindTotals> fileTotals(const std::string& kind, const std::string& bytes, int year, int bimester);

// A value column of a kind's file in the report's words ("ORC. INICIAL", "EMPENHADO", "20% ORC.
// ATUAL"), as the collector file's layout of the bimester places the run's figures; an item that
// carries no figure of the run (one the run never fills) keeps its own name ("V8").
std::string valueColumnTitle(const std::string& kind, int bimester, const std::string& column);

enum class Situation { Added, Removed, Changed };

struct LineDifference {
    std::string code;
    Situation situation = Situation::Changed;
    std::vector<Cents> before, after, difference;  // one per column of the kind and year
};

struct KindDifference {
    std::string kind;
    int year = 0;
    std::vector<std::string> columns;
    std::vector<std::string> titles;  // each column in the report's words (valueColumnTitle)
    std::vector<LineDifference> lines;
    std::vector<Cents> totalBefore, totalAfter;
};

// Whether a line's column is worth showing: for a changed line, a column that moved; for a line of
// one run only, a column with a figure.
bool columnMoved(const LineDifference& line, std::size_t column);

struct Differences {
    bool identical = true;  // every file of the kinds compared byte for byte the same
    std::vector<KindDifference> kinds;
    long long changedLines = 0;  // distinct lines added, removed or changed, over every kind
    // Per kind and year the largest column of the lines' differences (in absolute value), summed.
    Cents amount = 0;
};

// The differences from `before` to `after`, for the kinds both were asked for.
Differences compareFileSets(const FileSet& before, const FileSet& after, int year, int bimester);

// The usable run of the same set as `run` that ended before it, newest first, with its files read and
// checked (an entry whose files no longer match its manifest is skipped, as in every comparison).
struct KeptRun {
    Manifest manifest;
    FileSet files;
};
std::optional<KeptRun> previousKeptRun(const std::string& root, const std::vector<Entry>& entries,
                                       const Manifest& run);

// "Mudanças desde a geração anterior (...)", "Nenhuma mudança ..." or "Primeira geração deste
// bimestre": the run's files against the run before it of the same set in entries.
std::string changesSummary(const std::string& root, const std::vector<Entry>& entries, const Manifest& run,
                           const FileSet& runFiles);

// A comparison a person asks for: two kept runs of one set, taken from the older to the newer, or
// one run and what its output folder holds now (no second: `to` is then a manifest without id).
// Nothing, with the message, when a run's files are damaged or the two are not runs of one set.
struct Comparison {
    Manifest from, to;
    Differences differences;
};
std::optional<Comparison> compareRuns(const std::string& root, const Manifest& first,
                                      const std::optional<Manifest>& second, std::string& refusal);

// After a successful run: the run kept in root, and the summary line against the run before it.
struct AfterRun {
    std::optional<std::string> notKept;  // "Esta geração não foi guardada no histórico: ..."
    std::string summary;
    std::optional<Manifest> kept;
};
AfterRun keepAndCompare(const std::string& root, const RunToKeep& run);

const char* situationName(Situation situation);  // "incluida", "excluida", "alterada"

}  // namespace siops::history
