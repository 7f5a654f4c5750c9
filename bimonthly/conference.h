#pragma once
// The conferência: what the collector files of a run leave out. It reads the walk record of a run
// (the run's own, or one made as the run would make it, writing nothing) and tells, per kind and
// year, the totals of the query rows ("na base") against those of the staging records ("nos
// arquivos"), and every finding behind the difference, with the accounts that cause it. Every
// amount is in centavos: each query row's amount is taken to the centavo as the collector file
// writes it, and every total, finding and difference is a sum of those.

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "bimonthly/walk.h"
#include "collector/formatting.h"
#include "shell/data_module.h"

namespace siops {

enum class ConferenceKind { Revenue, Expense, SubFunction };
enum class Severity {
    Error,    // "erro": money left out of the files
    Warning,  // "aviso": a line the collector may refuse
};
enum class FindingReason {
    NoCode,                 // the rows of the accounts without a SIOPS code
    CodeNotInTable,         // a code that the kind's code table does not hold
    HeadingCode,            // a code whose table row is a heading (empty TAG)
    CategoryNotInTabcatec,  // expense records whose category TABCATEC does not hold
    RowPassedOver,          // a later query row of a code whose first row the passes took
    RepeatedTableRow,       // a code the code table holds more than once: its money in the files twice
    CategoryInFile,         // expense: a code whose category a record of a longer code already holds
};

// An account behind a finding: revenue FICHA, CODRE and NOMRE; expense CATEC and NOME.
struct FindingAccount {
    std::string key;
    std::string accountCode;
    std::string description;
    std::vector<Cents> values;  // in the order of the kind's columns
};

struct Finding {
    Severity severity = Severity::Error;
    FindingReason reason = FindingReason::NoCode;
    std::optional<std::string> code;  // none for NoCode
    // In the order of the kind's columns: the money the files lack for it (negative: the money
    // they hold more than once).
    std::vector<Cents> values;
    std::vector<FindingAccount> accounts;  // with an amount in the period
};

// One kind and one year of a run.
struct KindConference {
    ConferenceKind kind = ConferenceKind::Revenue;
    int year = 0;            // the year whose database was read
    bool following = false;  // the following year's budget of the sixth bimester
    std::vector<std::string> columns;
    std::vector<Cents> totalBase, totalFiles;
    std::vector<Finding> findings;
    std::vector<std::string> notes;  // objects of the database that were missing, and what that means

    Cents difference(size_t column) const { return totalBase[column] - totalFiles[column]; }
    std::vector<Cents> differences() const;  // one per column
    Cents largestDifference() const;         // the largest of the columns' differences, in absolute value
};

// Expense file against sub-function file, one value column.
struct CrossFileRow {
    std::string column;
    int year = 0;  // the following year for its appropriation (DOTACAO)
    Cents expense = 0, subFunction = 0;
    Cents difference() const { return expense - subFunction; }
};

struct Conference {
    int year = 0;
    int bimester = 0;                 // 1..6
    std::optional<long long> entity;  // none: consolidated
    std::vector<KindConference> kinds;
    std::vector<CrossFileRow> crossFile;

    int findingCount() const;
    bool hasErrors() const;
    // The money left out: of each kind and year, the largest difference of its columns, summed.
    Cents amountLeftOut() const;
};

struct GenerationInput;

struct ConferenceInput {
    int bimesterPosition = -1;  // 0..5
    std::string entity;         // blank: consolidated
    bool revenue = true;
    bool expense = true;

    // The conferência of what a run is given: its bimester, entity and kinds.
    static ConferenceInput of(const GenerationInput& run);
};

// The conferência of a run with these inputs, on a walk made as the run would make it, writing
// nothing. A missing code table raises the run's message (as an error of kind Other); a year other
// than the one the run accepts, a bimester out of range and an entity that is not a number raise
// their errors; database errors pass unchanged.
Conference CONFERIR(Tdm& dm, const ConferenceInput& input);
// The conferência of a run that has just ended, on its own walk record: the database is read again
// only for the accounts behind the findings, when there are findings.
Conference conferenceOfRun(Tdm& dm, const RunRecord& record);

// The conferência of one run, computed on its first use and kept: the summary line, the report's
// section and the conferência window read the same figures. A failure is kept too, and raised
// again at each use.
class RunConference {
public:
    const Conference& of(Tdm& dm, const RunRecord& record);
    void reset();

private:
    std::optional<Conference> conference_;
    std::exception_ptr error_;
};

// "Conferência: nenhuma pendência" or "Conferência: N pendências, R$ X fora dos arquivos".
std::string conferenceSummary(const Conference& conference);

// An account as a person reads it: its key, its code when that is not the key, and its
// description, joined by `gap`.
std::string accountLabel(const FindingAccount& account, const std::string& gap = "  ");

// The names of the exchange formats.
const char* kindName(ConferenceKind kind);     // "receita", "despesa", "subfuncao"
const char* severityName(Severity severity);   // "erro", "aviso"
const char* reasonName(FindingReason reason);  // "sem_codigo", ...
// What a person reads.
const char* kindTitle(ConferenceKind kind);
const char* reasonTitle(FindingReason reason);
// A column in the report's words ("ORC. INICIAL", "DEDUÇÕES"); an unknown column as it is.
std::string columnTitle(const std::string& column);
std::vector<std::string> columnTitles(const std::vector<std::string>& columns);

}  // namespace siops
