#pragma once
// The walk of a kind's code table against the rows of a pass query: which code-table row makes which
// staging record with which query row's values, and why every other query row stays out. The
// passes of a run build their staging records from it and the conferência reads the same record:
// the rule of the walk is written here and nowhere else.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "collector/collector_file.h"
#include "shell/mem_table.h"

namespace siops {

// A query row of a pass, after the entity filter, in the result's order.
struct WalkRow {
    std::optional<std::string> key;  // the SIOPS code or the sub-function; none: NULL
    std::vector<double> values;      // the pass's columns, unrounded, as the query gives them
};

// Why no staging record took a query row.
enum class LeftOutReason {
    NoCode,          // its key is NULL: an account or category without a code
    CodeNotInTable,  // the code table holds no row of its code
    LaterRow,        // a later row of a code whose first row the walk took
    CategoryInFile,  // expense: a record of a longer code made before holds this code as its category
};

// A code-table row of the walk taking a query row.
struct WalkStep {
    size_t position = 0;     // of the code-table row in the walk's order
    size_t codeRow = 0;      // the code-table row (in the table's own order)
    size_t queryRow = 0;     // in the pass's rows
    size_t record = 0;       // the staging record the values go to, in the order records are made
    bool newRecord = false;  // made by this step; otherwise the step sets a value of an earlier record
};

// One pass: the bimester pass or the sixth bimester's following-year pass.
struct PassWalk {
    bool following = false;
    std::vector<std::string> columns;  // the query columns the records take, in the staging order
    std::vector<WalkRow> rows;
    std::vector<WalkStep> steps;                        // in the walk's order
    std::vector<std::optional<LeftOutReason>> leftOut;  // per row; none: a record took it
};

// A code-table row as the collector file line takes it.
struct CodeTableRow {
    std::string tipo, codigo, chave, tag;
    bool heading() const;  // no TAG: a title row, whose values the collector does not take
};

// The walk of one kind's code table through its passes: the bimester pass, then, in the sixth
// bimester, the following-year pass, which adds to the records of the first.
class CodeTableWalk {
public:
    // table: the kind's code table as loaded; inCodeOrder: walked in CODIGO order (otherwise in the
    // table's order); categoryRule: in the bimester pass a code is taken only when no record made
    // before holds it as its category (the first 9 characters of the record's code).
    CodeTableWalk(MemTable& table, bool inCodeOrder, bool categoryRule);

    size_t size() const { return order_.size(); }  // the code-table rows walked
    const std::vector<CodeTableRow>& codeRows() const { return codeRows_; }
    // The code-table row of each staging record, in the order the records are made.
    const std::vector<size_t>& recordRows() const { return recordRows_; }

    PassWalk bimester(std::vector<WalkRow> rows, std::vector<std::string> columns);
    PassWalk following(std::vector<WalkRow> rows, std::vector<std::string> columns);

private:
    PassWalk walk(std::vector<WalkRow> rows, std::vector<std::string> columns, bool following);

    bool categoryRule_;
    std::vector<size_t> order_;
    std::vector<CodeTableRow> codeRows_;
    std::vector<size_t> recordRows_;
    std::unordered_map<std::string, size_t> byCode_;  // a code -> its first record
    std::unordered_set<std::string> categories_;      // the categories the records hold
    std::unordered_set<std::string> tableCodes_;
};

// The rows of a query result as a pass walks them: those of the entity when one is chosen (a row
// without EMPRESA then belongs to none), each with its key and the values of the columns.
std::vector<WalkRow> walkRowsOf(const MemTable& result, const char* keyColumn,
                                const std::vector<std::string>& columns, std::optional<long long> entity);

// What one kind of a run walked.
struct KindWalkRecord {
    CollectorKind collector = CollectorKind::Revenue;
    std::vector<CodeTableRow> codeRows;  // the code table, in its own order
    std::vector<size_t> recordRows;      // the code-table row of each staging record, in their order
    PassWalk bimester;
    std::optional<PassWalk> following;  // the sixth bimester's
};

// What a run walked: the record the conferência, the summary line and the report read.
struct RunRecord {
    int year = 0;
    int bimester = 0;                 // 1..6
    std::optional<long long> entity;  // none: consolidated
    bool revenue = true, expense = true;
    std::vector<KindWalkRecord> kinds;  // the kinds asked for that have a code table, in run order
    bool empty() const { return bimester == 0; }
};

}  // namespace siops
