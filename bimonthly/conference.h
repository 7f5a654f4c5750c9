#pragma once
// The conferência: what the collector files of a run leave out. For the inputs of a run it pairs the
// run's queries with the run's code tables exactly as the passes do, and tells, per kind and year,
// the totals of the query rows ("na base") against those of the rows that reach the staging
// datasets ("nos arquivos"), and every finding behind the difference, with the accounts that cause
// it. It reads the database and the code tables only: it writes nothing.

#include <optional>
#include <string>
#include <vector>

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
    RowPassedOver,          // a second row of a code the passes already took
};

// An account behind a finding: revenue FICHA, CODRE and NOMRE; expense CATEC and NOME.
struct FindingAccount {
    std::string key;
    std::string accountCode;
    std::string description;
    std::vector<double> values;  // in the order of the kind's columns
};

struct Finding {
    Severity severity = Severity::Error;
    FindingReason reason = FindingReason::NoCode;
    std::optional<std::string> code;  // none for NoCode
    std::vector<double> values;       // in the order of the kind's columns
    std::vector<FindingAccount> accounts;
};

// One kind and one year of a run.
struct KindConference {
    ConferenceKind kind = ConferenceKind::Revenue;
    int year = 0;            // the year whose database was read
    bool following = false;  // the following year's budget of the sixth bimester
    std::vector<std::string> columns;
    std::vector<double> totalBase, totalFiles;
    std::vector<Finding> findings;
    std::vector<std::string> notes;  // objects of the database that were missing, and what that means

    double difference(size_t column) const { return totalBase[column] - totalFiles[column]; }
    std::vector<double> differences() const;  // one per column
    double largestDifference() const;         // the largest of the columns' differences, in absolute value
};

// Expense file against sub-function file, one value column.
struct CrossFileRow {
    std::string column;
    int year = 0;  // the following year for its appropriation (DOTACAO)
    double expense = 0, subFunction = 0;
    double difference() const { return expense - subFunction; }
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
    double amountLeftOut() const;
};

struct GenerationInput;

struct ConferenceInput {
    int bimesterPosition = -1;  // 0..5
    std::string entity;         // blank: consolidated
    bool revenue = true;
    bool expense = true;
    // Right after a run with the same inputs: take the results the run left in the data module's
    // query slots instead of asking the database again.
    bool reuseRunResults = false;
    // False: the totals and findings without the accounts behind them, and with the run's results
    // no query of its own (the summary line after a run). The records outside TABCATEC are then
    // told by the difference between the sub-function and the expense results, in the columns
    // they share (PREV_INICIAL, which the sub-function query lacks, stays out of that finding).
    bool withAccounts = true;

    // The conferência of what a run is given: its bimester, entity and kinds.
    static ConferenceInput of(const GenerationInput& run);
    // Right after that run: its own results, no accounts (the summary line).
    static ConferenceInput afterRun(const GenerationInput& run);
};

// The conferência of a run with these inputs. A missing code table raises the run's message (as
// an error of kind Other); a year other than the one the run accepts, a bimester out of range and
// an entity that is not a number raise their errors; database errors pass unchanged.
Conference CONFERIR(Tdm& dm, const ConferenceInput& input);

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

}  // namespace siops
