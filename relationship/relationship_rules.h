#pragma once
// The in-memory rules of the relationship between accounts and SIOPS codes: prefix ranges over a
// grid table, the propagation of a code to the empty sub-accounts, the automatic relationship's
// walk, the picker's starting prefix, the mapping file's name and the cell colours. No database
// here: the relationship model feeds these from its queries, the benchmark from generated rows.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "relationship/code_table.h"
#include "shell/mem_table.h"

namespace siops {

enum class RelationshipMode { Revenue, Expense };

// The database column that holds the code: VARCHAR(25).
inline constexpr std::size_t kSiopsCodeWidth = 25;

// A code is empty when it is NULL or holds only blanks.
bool isEmptyCode(const Value& code);

// Characters (not bytes) of a UTF-8 text.
std::size_t utf8Length(std::string_view text);

// The rows of a grid table ordered by their account code (CODRE or CATEC), bytewise, built once per
// load: the codes never change while the table is open. Rows with equal codes keep the order in
// which they were handed in, so "the first row in the table's order" is the first of its range.
class CodeRangeIndex {
public:
    CodeRangeIndex() = default;
    // rowsInTableOrder: the table's rows in its own order (its view).
    CodeRangeIndex(const MemTable& table, int codeField, const std::vector<std::size_t>& rowsInTableOrder);

    std::size_t size() const { return entries_.size(); }
    // Positions [first, last) of the rows whose code begins with prefix (plain text: no wildcard).
    std::pair<std::size_t, std::size_t> prefixRange(std::string_view prefix) const;
    // The first row whose code equals code exactly.
    std::optional<std::size_t> findExact(std::string_view code) const;
    std::size_t rowAt(std::size_t position) const { return entries_[position].second; }
    const std::string& codeAt(std::size_t position) const { return entries_[position].first; }

private:
    std::vector<std::pair<std::string, std::size_t>> entries_;  // code, physical row
};

// Writes code into every row of the range of prefix whose code field is empty, through edit/post
// (pending changes). Rows that have a code keep it. Returns how many rows received the code.
int fillEmptyInRange(MemTable& table, const CodeRangeIndex& index, int siopsField, std::string_view prefix,
                     const Value& code);

// One row of the automatic relationship's query: the account code and the candidate SIOPS code.
struct Candidate {
    std::string codigo;
    std::string siops;
};

// The automatic relationship over a grid table. For each candidate in order: a SIOPS code that
// fails the valid-code test is skipped; one that passes goes to every row whose code begins with
// CODIGO and whose SIOPS code is empty. So the first passing candidate that reaches a row gives it
// its code, and codes already there are never changed. An empty candidate (an account without a
// level-7 code) leaves its accounts without a code, and an empty CODIGO reaches no row. Each row is
// visited at most once however the ranges overlap. Returns how many rows received a code.
int applyAutomaticRelationship(MemTable& table, const CodeRangeIndex& index, int siopsField,
                               const std::vector<Candidate>& candidates, const ValidCodeIndex& validCodes);

// The picker's starting code prefix for a row. Revenue: the first four characters of a code that
// begins with "9", else its first character. Expense: the category without its dots, six characters.
std::string pickerStartPrefix(RelationshipMode mode, std::string_view accountCode);

// A mapping file (a data packet with CONTA_SIOPS_2016 and CODIGO) checked before anything changes:
// the message of the first code that the database cannot take (longer than the column, or with a
// character outside Windows-1252), or nothing when every code can be imported. A file without one of
// the two columns raises an error of kind Other naming the file.
std::optional<std::string> mappingFileRefusal(const MemTable& file, const std::string& path);
// Writes the file's codes into a grid table through edit/post. Revenue: the account whose code equals
// the row's CODIGO takes the row's code, whether it had one or not. Expense: the category CODIGO and
// its sub-categories that have no code take it. Rows with an empty code or CODIGO are skipped.
// Returns how many rows received a code.
int applyMappingFile(MemTable& grid, const CodeRangeIndex& index, int siopsField, RelationshipMode mode,
                     const MemTable& file);

// The mapping file's name: ".xml" is appended unless the name holds ".XML" in any case, anywhere.
std::string mappingFileName(const std::string& chosen);

// Colours, as the grids draw them.
struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct CellStyle {
    Rgb background;
    Rgb text;
    bool bold = false;
    bool changedMark = false;  // a mark at the cell's left edge: the row's code is changed, not saved
    bool operator==(const CellStyle&) const = default;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kEditorOddRow{223, 223, 206};
inline constexpr Rgb kEvenRow{249, 249, 247};
inline constexpr Rgb kCodeMissing{255, 128, 128};  // no code, or a code that cannot receive accounts
inline constexpr Rgb kEditorSelection{255, 177, 100};
inline constexpr Rgb kPickerOddRow{218, 218, 197};
inline constexpr Rgb kPickerHeading{106, 181, 181};
inline constexpr Rgb kPickerSelection{255, 182, 108};
inline constexpr Rgb kCurrentYearTab{179, 231, 255};
inline constexpr Rgb kFollowingYearTab{193, 255, 193};
inline constexpr Rgb kChangedCode{0, 70, 180};  // the code of a row changed and not yet saved, and its mark

// A cell of the editor's grids. recordNumber counts from 1 in the table's order; codeColumn is the
// first column (the SIOPS code); codeTable is null when the mode's code table file is missing, and
// then a code that is not empty is not tried.
CellStyle editorCellStyle(std::size_t recordNumber, bool codeColumn, const Value& code,
                          const ValidCodeIndex* codeTable, bool selected);

// A row whose code is changed and not yet saved: its code cell gets the mark and the code's colour.
CellStyle markChanged(CellStyle style, bool codeColumn);

// A cell of the picker's grid: heading rows (CHAVE empty or exactly "N") in their own colour.
CellStyle pickerCellStyle(std::size_t recordNumber, std::string_view chave, bool selected);

}  // namespace siops
