/*
 * Builds a list of grid rows sorted by account code, then uses its prefix ranges to write SIOPS
 * codes into rows. A single prefix, a mapping file's rows, or many overlapping automatic
 * candidates can drive the writes. Every write goes through setCode's edit, setField and post
 * sequence. mappingFileRefusal and applyMappingFile locate the file's two columns through the same
 * lookup. The cell-style functions stand apart and derive colours from the record number, the
 * code's validity and the selection.
 */
#include "relationship/relationship_rules.h"

#include <algorithm>

#include "relationship/messages.h"
#include "shell/encoding.h"
#include "shell/errors.h"

namespace siops {

bool isEmptyCode(const Value& code) { return isNull(code) || trimBlanks(asText(code)).empty(); }

// Counts every byte that is not a continuation byte (10xxxxxx), so "ção" is 5 bytes but 3
// characters.
std::size_t utf8Length(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

CodeRangeIndex::CodeRangeIndex(const MemTable& table, int codeField,
                               const std::vector<std::size_t>& rowsInTableOrder) {
    entries_.reserve(rowsInTableOrder.size());
    for (std::size_t r : rowsInTableOrder) entries_.emplace_back(asText(table.value(r, codeField)), r);
    // The stable sort keeps rows with equal codes in table order, which lets lower_bound in
    // findExact return the first of them.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::pair<std::size_t, std::size_t> CodeRangeIndex::prefixRange(std::string_view prefix) const {
    // Every code that begins with prefix sorts at or after it, and they all come together.
    const auto first =
        std::lower_bound(entries_.begin(), entries_.end(), prefix,
                         [](const auto& e, std::string_view p) { return std::string_view(e.first) < p; });
    // partition_point is valid because the matching codes form one run starting at first. For
    // prefix "41" over "41", "4101", "42", the run stops at "42". An empty prefix spans the whole
    // index.
    const auto last = std::partition_point(first, entries_.end(),
                                           [prefix](const auto& e) { return startsWith(e.first, prefix); });
    return {static_cast<std::size_t>(first - entries_.begin()),
            static_cast<std::size_t>(last - entries_.begin())};
}

std::optional<std::size_t> CodeRangeIndex::findExact(std::string_view code) const {
    const auto it =
        std::lower_bound(entries_.begin(), entries_.end(), code,
                         [](const auto& e, std::string_view c) { return std::string_view(e.first) < c; });
    // lower_bound may land on a longer code that merely begins with code, so equality is checked.
    if (it == entries_.end() || it->first != code) return std::nullopt;
    return it->second;
}

namespace {

void setCode(MemTable& table, std::size_t row, int siopsField, const Value& code) {
    table.edit(row);
    // setField takes a field name, so the column index is turned into its name.
    table.setField(table.fields()[static_cast<std::size_t>(siopsField)].name, code);
    table.post();
}

}  // namespace

int fillEmptyInRange(MemTable& table, const CodeRangeIndex& index, int siopsField, std::string_view prefix,
                     const Value& code) {
    const auto [first, last] = index.prefixRange(prefix);
    int filled = 0;
    for (std::size_t p = first; p < last; ++p) {
        const std::size_t row = index.rowAt(p);
        if (!isEmptyCode(table.value(row, siopsField))) continue;
        setCode(table, row, siopsField, code);
        ++filled;
    }
    return filled;
}

int applyAutomaticRelationship(MemTable& table, const CodeRangeIndex& index, int siopsField,
                               const std::vector<Candidate>& candidates, const ValidCodeIndex& validCodes) {
    // next[p] leads to the first position at or after p whose row is still empty (union-find with
    // path halving): a filled row is skipped for good, so overlapping ranges cost nothing twice.
    const std::size_t n = index.size();
    std::vector<std::size_t> next(n + 1);
    for (std::size_t p = 0; p < n; ++p)
        next[p] = isEmptyCode(table.value(index.rowAt(p), siopsField)) ? p : p + 1;
    next[n] = n;
    const auto firstEmpty = [&next](std::size_t p) {
        while (next[p] != p) {
            // Path halving: with positions 0 and 1 filled and 2 empty, next is [1, 2, 2].
            // firstEmpty(0) sets next[0] to 2 and returns 2.
            next[p] = next[next[p]];
            p = next[p];
        }
        return p;
    };

    int filled = 0;
    for (const Candidate& c : candidates) {
        // An empty codigo would give the whole index as its range, so it is skipped here.
        if (c.codigo.empty() || isEmptyCode(c.siops)) continue;
        if (!validCodes.passes(c.siops)) continue;
        const auto [first, last] = index.prefixRange(c.codigo);
        const Value code = c.siops;
        // firstEmpty(p + 1) can return last or beyond, which ends the range.
        for (std::size_t p = firstEmpty(first); p < last; p = firstEmpty(p + 1)) {
            setCode(table, index.rowAt(p), siopsField, code);
            // Marks the position filled, so later candidates whose ranges overlap never return to
            // it.
            next[p] = p + 1;
            ++filled;
        }
    }
    return filled;
}

std::string pickerStartPrefix(RelationshipMode mode, std::string_view accountCode) {
    if (mode == RelationshipMode::Revenue)
        return std::string(accountCode.substr(0, startsWith(accountCode, "9") ? 4 : 1));
    std::string digits;
    for (char c : accountCode)
        if (c != '.') digits += c;
    return digits.substr(0, 6);
}

std::string mappingFileName(const std::string& chosen) {
    // "map.Xml.bak" is kept as it is, because ".XML" is found in the middle.
    return upperAscii(chosen).find(".XML") == std::string::npos ? chosen + ".xml" : chosen;
}

CellStyle editorCellStyle(std::size_t recordNumber, bool codeColumn, const Value& code,
                          const ValidCodeIndex* codeTable, bool selected) {
    // recordNumber counts from 1, so the first row takes the odd-row colour.
    CellStyle s{recordNumber % 2 == 1 ? kEditorOddRow : kEvenRow, kBlack, false};
    // With no codeTable, only an empty code is flagged.
    if (codeColumn && (isEmptyCode(code) || (codeTable && !codeTable->passes(asText(code)))))
        s.background = kCodeMissing;
    if (selected) {
        // A selected code cell keeps its background, so the missing-code colour stays visible.
        if (!codeColumn) s.background = kEditorSelection;
        s.bold = true;
    }
    return s;
}

CellStyle pickerCellStyle(std::size_t recordNumber, std::string_view chave, bool selected) {
    const bool heading = chave.empty() || chave == "N";
    CellStyle s{recordNumber % 2 == 1 ? kPickerOddRow : kEvenRow, kBlack, false};
    if (heading) s.background = kPickerHeading;
    if (selected) {
        s.background = kPickerSelection;
        s.bold = heading;
    }
    return s;
}

CellStyle markChanged(CellStyle style, bool codeColumn) {
    if (codeColumn) {
        style.changedMark = true;
        style.text = kChangedCode;
    }
    return style;
}

namespace {
struct MappingColumns {
    int code, account;
};
MappingColumns mappingColumns(const MemTable& file, const std::string& path) {
    const int code = file.fieldIndex("CONTA_SIOPS_2016");
    const int account = file.fieldIndex("CODIGO");
    // The error names the given path, which applyMappingFile passes empty.
    if (code < 0) throw otherError(msg::mappingColumnMissing(path, "CONTA_SIOPS_2016"));
    if (account < 0) throw otherError(msg::mappingColumnMissing(path, "CODIGO"));
    return {code, account};
}
}  // namespace

std::optional<std::string> mappingFileRefusal(const MemTable& file, const std::string& path) {
    const MappingColumns c = mappingColumns(file, path);
    for (std::size_t r = 0; r < file.rowCount(); ++r) {
        const Value& code = file.value(r, c.code);
        if (isEmptyCode(code)) continue;
        const std::string text = asText(code);
        // Length is measured in characters, not bytes, against the column width of 25.
        if (utf8Length(text) > kSiopsCodeWidth)
            return msg::importCodeTooLong(text, asText(file.value(r, c.account)), utf8Length(text),
                                          kSiopsCodeWidth);
        if (const auto ch = firstOutsideWin1252(text))
            return msg::importCodeCharacter(text, asText(file.value(r, c.account)), *ch);
    }
    return std::nullopt;
}

int applyMappingFile(MemTable& grid, const CodeRangeIndex& index, int siopsField, RelationshipMode mode,
                     const MemTable& file) {
    const MappingColumns c = mappingColumns(file, {});
    int coded = 0;
    for (std::size_t r = 0; r < file.rowCount(); ++r) {
        const Value& code = file.value(r, c.code);
        const std::string account = asText(file.value(r, c.account));
        if (isEmptyCode(code) || account.empty()) continue;
        if (mode == RelationshipMode::Revenue) {
            const auto row = index.findExact(account);
            if (!row) continue;
            const Value value = asText(code);
            // A row already holding this exact code is neither rewritten nor counted.
            if (grid.value(*row, siopsField) == value) continue;
            setCode(grid, *row, siopsField, value);
            ++coded;
        } else {
            // The range holds the category itself and every code that begins with it; only the
            // empty ones are written.
            coded += fillEmptyInRange(grid, index, siopsField, account, asText(code));
        }
    }
    return coded;
}

}  // namespace siops
