/*
 * Matches a kind's code table against a pass query's rows. The constructor reads the table once
 * into code rows, a walk order and the set of its codes. Each call of bimester or following walks
 * that order and joins every code to the first query row that holds it. The records made, the
 * record of each code and the categories taken stay in the object. The following-year pass must
 * therefore run on the same walk after the bimester pass to add to its records. walkRowsOf turns a
 * query result into the rows a pass takes.
 */
#include "bimonthly/walk.h"

#include "shell/encoding.h"

namespace siops {

// A tag of blanks only counts as empty, so such a row is a heading.
bool CodeTableRow::heading() const { return trimBlanks(tag).empty(); }

CodeTableWalk::CodeTableWalk(MemTable& table, bool inCodeOrder, bool categoryRule)
    : categoryRule_(categoryRule) {
    // An empty table leaves the order empty: no step is ever made, and every query row is left out
    // as NoCode or CodeNotInTable.
    if (table.empty()) return;
    // Sorting changes the caller's table before the view is taken, so order_ follows CODIGO.
    if (inCodeOrder) table.orderBy("CODIGO");
    order_ = table.view();
    const int tipo = table.field("TIPO"), codigo = table.field("CODIGO"), chave = table.field("CHAVE"),
              tag = table.field("TAG");
    codeRows_.reserve(table.rowCount());
    for (size_t r = 0; r < table.rowCount(); ++r) {
        codeRows_.push_back({asText(table.value(r, tipo)), asText(table.value(r, codigo)),
                             asText(table.value(r, chave)), asText(table.value(r, tag))});
        tableCodes_.insert(codeRows_.back().codigo);
    }
}

PassWalk CodeTableWalk::bimester(std::vector<WalkRow> rows, std::vector<std::string> columns) {
    return walk(std::move(rows), std::move(columns), false);
}

PassWalk CodeTableWalk::following(std::vector<WalkRow> rows, std::vector<std::string> columns) {
    return walk(std::move(rows), std::move(columns), true);
}

// Each code-table row, in the walk's order, takes the first query row of its code. In the bimester
// pass every such row makes a record of its own (a code the table holds twice gives two records),
// unless the category rule keeps it out; in the following-year pass a code that already has a
// record sets the value of its first record, and only a code without one makes a record.
PassWalk CodeTableWalk::walk(std::vector<WalkRow> rows, std::vector<std::string> columns, bool following) {
    PassWalk pass;
    pass.following = following;
    pass.columns = std::move(columns);
    pass.rows = std::move(rows);
    std::unordered_map<std::string, size_t> firstRow;
    firstRow.reserve(pass.rows.size() * 2);
    // try_emplace keeps the first row of each key: keys A, B, A give A→0 and B→1, and row 2 ends
    // as LaterRow.
    for (size_t r = 0; r < pass.rows.size(); ++r)
        if (pass.rows[r].key) firstRow.try_emplace(*pass.rows[r].key, r);

    std::vector<bool> taken(pass.rows.size(), false);
    for (size_t position = 0; position < order_.size(); ++position) {
        const size_t codeRow = order_[position];
        const std::string& code = codeRows_[codeRow].codigo;
        const auto q = firstRow.find(code);
        if (q == firstRow.end()) continue;
        WalkStep step{.position = position, .codeRow = codeRow, .queryRow = q->second};
        const auto existing = byCode_.find(code);
        if (following && existing != byCode_.end()) {
            step.record = existing->second;
        } else {
            // A record of code 1234567890 adds category 123456789, so a later code 123456789 is
            // skipped and its query row ends as CategoryInFile. The check runs only in the
            // bimester pass, yet records made in the following pass still add their categories.
            if (!following && categoryRule_ && categories_.count(code)) continue;
            step.record = recordRows_.size();
            step.newRecord = true;
            recordRows_.push_back(codeRow);
            // try_emplace keeps the first record of a code the table holds twice, and the
            // following pass sets that record.
            byCode_.try_emplace(code, step.record);
            if (categoryRule_) categories_.insert(code.substr(0, 9));
        }
        // Two code-table rows of the same code both take that code's one first query row.
        taken[q->second] = true;
        pass.steps.push_back(step);
    }

    pass.leftOut.resize(pass.rows.size());
    for (size_t r = 0; r < pass.rows.size(); ++r) {
        if (taken[r]) continue;
        const auto& key = pass.rows[r].key;
        // The reasons are tried in order. A first row of a table code that no step took is put
        // down to the category rule.
        if (!key)
            pass.leftOut[r] = LeftOutReason::NoCode;
        else if (!tableCodes_.count(*key))
            pass.leftOut[r] = LeftOutReason::CodeNotInTable;
        else if (firstRow.at(*key) != r)
            pass.leftOut[r] = LeftOutReason::LaterRow;
        else
            pass.leftOut[r] = LeftOutReason::CategoryInFile;
    }
    return pass;
}

std::vector<WalkRow> walkRowsOf(const MemTable& result, const char* keyColumn,
                                const std::vector<std::string>& columns, std::optional<long long> entity) {
    const int key = result.field(keyColumn);
    const int empresa = result.field("EMPRESA");
    std::vector<int> fields;
    fields.reserve(columns.size());
    for (const auto& c : columns) fields.push_back(result.field(c));
    std::vector<WalkRow> rows;
    rows.reserve(result.rowCount());
    for (size_t r = 0; r < result.rowCount(); ++r) {
        if (entity) {
            const Value& e = result.value(r, empresa);
            // With an entity chosen, a row whose EMPRESA is NULL or another number is dropped;
            // without one, every row is kept.
            if (isNull(e) || asInteger(e) != *entity) continue;
        }
        WalkRow row;
        const Value& k = result.value(r, key);
        // A NULL key stays empty, which the walk reports as NoCode.
        if (!isNull(k)) row.key = asText(k);
        row.values.reserve(fields.size());
        for (const int f : fields) row.values.push_back(asDouble(result.value(r, f)));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace siops
