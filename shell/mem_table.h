#pragma once
// The in-memory table that stands for a client dataset everywhere: query slots, staging datasets,
// code tables and the relationship editor's grids.
//
// Rows keep their insertion (or query) order physically. A view over them applies the current
// filter (a typed predicate, never a parsed expression) and the current ordering. Changes can be
// logged as pending changes and applied later through a callback.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace siops {

enum class FieldType { Integer, Float, Text };

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Text;
    int width = 0;  // characters, for text fields
    bool required = false;
};

// NULL, integer, float or text (UTF-8).
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

bool isNull(const Value& v);
double asDouble(const Value& v);         // NULL reads 0; text is converted (conversion error if not a number)
std::int64_t asInteger(const Value& v);  // NULL reads 0
std::string asText(const Value& v);      // NULL reads empty; numbers in plain decimal form

using Row = std::vector<Value>;

class MemTable;

// Read access to one row by field name, handed to filters.
class RowRef {
public:
    RowRef(const MemTable& table, std::size_t row) : table_(table), row_(row) {}
    const Value& operator[](std::string_view field) const;
    const Value& operator[](int field) const;
    std::size_t index() const { return row_; }

private:
    const MemTable& table_;
    std::size_t row_;
};

class MemTable {
public:
    using Filter = std::function<bool(const RowRef&)>;

    explicit MemTable(std::string name = {}) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Structure. defineFields discards every row, the filter, the ordering and pending changes.
    void defineFields(std::vector<FieldDef> fields);
    const std::vector<FieldDef>& fields() const { return fields_; }
    int fieldIndex(std::string_view name) const;  // -1 when absent; names compared without case
    // The field's index, or the dataset error "<table>: Field '<name>' not found".
    int field(std::string_view name) const;
    void clear();  // discards rows, filter, ordering and pending changes; keeps the fields

    // Rows (physical order). Appending is not a pending change.
    std::size_t rowCount() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const Row& row(std::size_t r) const { return rows_[r]; }
    const Value& value(std::size_t r, int f) const { return rows_[r][f]; }
    const Value& value(std::size_t r, std::string_view f) const { return rows_[r][field(f)]; }
    std::size_t appendRow(Row row);  // the row must have one value per field
    std::size_t appendEmptyRow();    // every field NULL
    void reserve(std::size_t rows) { rows_.reserve(rows); }
    // Sets a value without logging it (staging records being filled, loaded data).
    void setValue(std::size_t r, int f, Value v);

    // The view: rows that pass the filter, in the current order.
    void setFilter(Filter filter);
    void clearFilter();
    bool filtered() const { return static_cast<bool>(filter_); }
    // Orders the view by a field (text: byte order; numbers: numeric; NULL first); stable.
    void orderBy(std::string_view field);
    std::vector<std::size_t> view() const;

    // First row of the view whose fields equal the values, compared exactly (case-sensitive text).
    std::optional<std::size_t> locate(const std::vector<std::string>& fields,
                                      const std::vector<Value>& values) const;

    // Pending changes. While logging is on, edits through post() are kept as pending changes with
    // the row's original values, until applied or cancelled.
    void setLogChanges(bool on) { logChanges_ = on; }
    void edit(std::size_t r);  // starts editing row r (an edit in progress is posted first)
    bool editing() const { return editRow_.has_value(); }
    void setField(std::string_view field, Value v);  // into the edit buffer
    void post();                                     // the edit buffer becomes the row; logged
    void cancel();                                   // drops the edit buffer
    bool hasPendingChanges() const;
    std::vector<std::size_t> pendingRows() const;  // in row order
    const Row& originalRow(std::size_t r) const;   // the row as it was before its pending changes
    void cancelChanges();                          // every pending row back to its original
    // Sends the pending changes: apply(r, original, current) returns false for a row that failed.
    // Returns the failed count. Nothing stops being pending here: the caller commits its
    // transaction and then calls mergeChanges(), or rolls back and keeps them for a retry.
    int applyChanges(const std::function<bool(std::size_t, const Row&, const Row&)>& apply);
    void mergeChanges();  // the current values become the original ones

private:
    std::string name_;
    std::vector<FieldDef> fields_;
    std::vector<Row> rows_;
    Filter filter_;
    int orderField_ = -1;
    bool logChanges_ = false;
    std::optional<std::size_t> editRow_;
    Row editBuffer_;
    std::unordered_map<std::size_t, Row> originals_;  // pending rows -> their original values
};

}  // namespace siops
