/*
 * Implements the Value conversions and the in-memory table. Rows stay in rows_ in physical order;
 * view() builds the filtered, ordered list of row indices, and locate searches that list. Edits
 * use a single buffer: edit copies a row, setField changes the copy, and post writes it back.
 * While logging is on, post also keeps each row's first original in originals_. applyChanges hands
 * every pending row to a callback with its original, and only mergeChanges, cancelChanges, clear
 * and defineFields empty originals_.
 */
#include "shell/mem_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "shell/encoding.h"
#include "shell/errors.h"

namespace siops {

bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

double asDouble(const Value& v) {
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* s = std::get_if<std::string>(&v)) {
        // Text is trimmed before it is parsed, and blank text reads 0. from_chars must use the
        // whole trimmed text, so "1.5x" raises the conversion error, which quotes the untrimmed
        // text.
        const std::string t = trimBlanks(*s);
        if (t.empty()) return 0.0;
        double d = 0;
        const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
        if (ec != std::errc() || ptr != t.data() + t.size())
            throw conversionError("'" + *s + "' is not a valid floating point value");
        return d;
    }
    return 0.0;
}

std::int64_t asInteger(const Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    // Rounds to the nearest integer, with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(std::llround(*d));
    if (const auto* s = std::get_if<std::string>(&v)) return trimBlanks(*s).empty() ? 0 : toInteger(*s);
    return 0;
}

std::string asText(const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) {
        char buf[64];
        // With no format given, to_chars writes the shortest text that reads back as the same
        // double: 0.1 gives "0.1", and 1e20 gives "1e+20". A failure gives empty text.
        const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, *d);
        return ec == std::errc() ? std::string(buf, ptr) : std::string();
    }
    return {};
}

const Value& RowRef::operator[](std::string_view field) const { return table_.value(row_, field); }
const Value& RowRef::operator[](int field) const { return table_.value(row_, field); }

// Clearing here means no row of the old shape outlives the new fields.
void MemTable::defineFields(std::vector<FieldDef> fields) {
    fields_ = std::move(fields);
    clear();
}

int MemTable::fieldIndex(std::string_view name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (equalsNoCase(fields_[i].name, name)) return static_cast<int>(i);
    return -1;
}

int MemTable::field(std::string_view name) const {
    const int i = fieldIndex(name);
    if (i < 0) throw datasetError(name_ + ": Field '" + std::string(name) + "' not found");
    return i;
}

// An edit in progress is dropped here, not posted.
void MemTable::clear() {
    rows_.clear();
    filter_ = nullptr;
    orderField_ = -1;
    editRow_.reset();
    editBuffer_.clear();
    originals_.clear();
}

std::size_t MemTable::appendRow(Row row) {
    if (row.size() != fields_.size())
        throw datasetError(name_ + ": row with " + std::to_string(row.size()) + " values for " +
                           std::to_string(fields_.size()) + " fields");
    rows_.push_back(std::move(row));
    return rows_.size() - 1;
}

std::size_t MemTable::appendEmptyRow() { return appendRow(Row(fields_.size())); }

// Bounds are checked with at(). This bypasses the edit buffer, so if row r is being edited, a
// later post writes the buffer over the value set here.
void MemTable::setValue(std::size_t r, int f, Value v) { rows_.at(r).at(f) = std::move(v); }

void MemTable::setFilter(Filter filter) { filter_ = std::move(filter); }
void MemTable::clearFilter() { filter_ = nullptr; }

// An unknown name throws before the assignment, so the previous ordering stays.
void MemTable::orderBy(std::string_view field) { orderField_ = this->field(field); }

namespace {
// NULL < numbers < text; numbers numerically; text by bytes.
bool valueLess(const Value& a, const Value& b) {
    // An int and a double compare as numbers, so int 2 sorts before double 2.5. Other mixed kinds
    // follow the variant's index: NULL, then int, then double, then text. Any number therefore
    // comes before any text.
    if (a.index() != b.index()) {
        const bool an = std::holds_alternative<std::int64_t>(a) || std::holds_alternative<double>(a);
        const bool bn = std::holds_alternative<std::int64_t>(b) || std::holds_alternative<double>(b);
        if (an && bn) return asDouble(a) < asDouble(b);
        return a.index() < b.index();
    }
    if (const auto* s = std::get_if<std::string>(&a)) return *s < std::get<std::string>(b);
    // Two NULLs are never less than each other, so the stable sort keeps their physical order.
    if (std::holds_alternative<std::monostate>(a)) return false;
    return asDouble(a) < asDouble(b);
}

// int 3 equals double 3.0. Other pairs use the variant's own equality, so the text "3" does not
// equal the int 3, and two NULLs are equal.
bool valueEquals(const Value& a, const Value& b) {
    const bool an = std::holds_alternative<std::int64_t>(a) || std::holds_alternative<double>(a);
    const bool bn = std::holds_alternative<std::int64_t>(b) || std::holds_alternative<double>(b);
    if (an && bn) return asDouble(a) == asDouble(b);
    return a == b;
}
}  // namespace

std::vector<std::size_t> MemTable::view() const {
    std::vector<std::size_t> out;
    out.reserve(rows_.size());
    for (size_t r = 0; r < rows_.size(); ++r)
        if (!filter_ || filter_(RowRef(*this, r))) out.push_back(r);
    if (orderField_ >= 0) {
        const int f = orderField_;
        std::stable_sort(out.begin(), out.end(),
                         [&](size_t x, size_t y) { return valueLess(rows_[x][f], rows_[y][f]); });
    }
    return out;
}

std::optional<std::size_t> MemTable::locate(const std::vector<std::string>& fields,
                                            const std::vector<Value>& values) const {
    std::vector<int> idx;
    idx.reserve(fields.size());
    // Every name is resolved before the search, so an unknown field throws even when the table is
    // empty.
    for (const auto& f : fields) idx.push_back(field(f));
    for (size_t r : view()) {
        bool all = true;
        // values.at throws when there are fewer values than fields, and extra values are ignored.
        // An empty field list matches the first row of the view. The index returned is physical.
        for (size_t k = 0; k < idx.size() && all; ++k) all = valueEquals(rows_[r][idx[k]], values.at(k));
        if (all) return r;
    }
    return std::nullopt;
}

void MemTable::edit(std::size_t r) {
    // Posting the previous edit first means switching rows never loses its changes.
    if (editRow_) post();
    editRow_ = r;
    editBuffer_ = rows_.at(r);
}

void MemTable::setField(std::string_view f, Value v) {
    if (!editRow_) throw datasetError(name_ + ": Dataset not in edit or insert mode");
    editBuffer_[field(f)] = std::move(v);
}

void MemTable::post() {
    if (!editRow_) return;
    const size_t r = *editRow_;
    // A buffer equal to the row logs nothing. Only the first post of a row keeps an original. If a
    // later post brings the row back to that original, the row stops being pending: 10 edited to
    // 12 is pending, and 12 edited back to 10 is not.
    if (editBuffer_ != rows_[r]) {
        if (logChanges_ && !originals_.count(r)) originals_.emplace(r, rows_[r]);
        rows_[r] = std::move(editBuffer_);
        if (logChanges_ && originals_.at(r) == rows_[r]) originals_.erase(r);
    }
    editRow_.reset();
    editBuffer_.clear();
}

void MemTable::cancel() {
    editRow_.reset();
    editBuffer_.clear();
}

bool MemTable::hasPendingChanges() const {
    // An unposted edit counts only when its buffer differs from the row.
    return !originals_.empty() || (editRow_ && editBuffer_ != rows_[*editRow_]);
}

std::vector<std::size_t> MemTable::pendingRows() const {
    std::vector<std::size_t> out;
    for (const auto& [r, _] : originals_) out.push_back(r);
    // originals_ is unordered, hence the sort.
    std::sort(out.begin(), out.end());
    return out;
}

const Row& MemTable::originalRow(std::size_t r) const {
    const auto it = originals_.find(r);
    // A row with no pending change is its own original.
    return it == originals_.end() ? rows_.at(r) : it->second;
}

// The edit is dropped first, then each pending row gets its original back. Appended rows stay,
// since appending is never logged.
void MemTable::cancelChanges() {
    cancel();
    for (auto& [r, original] : originals_) rows_[r] = original;
    originals_.clear();
}

int MemTable::applyChanges(const std::function<bool(std::size_t, const Row&, const Row&)>& apply) {
    // Posting first puts an open edit among the rows that are sent. Each pending row then reaches
    // the callback once, in ascending index order.
    post();
    int failed = 0;
    for (size_t r : pendingRows())
        if (!apply(r, originals_.at(r), rows_[r])) ++failed;
    return failed;
}

void MemTable::mergeChanges() {
    // Posting first keeps an open edit from staying in the buffer after the originals are
    // forgotten.
    post();
    originals_.clear();
}

}  // namespace siops
