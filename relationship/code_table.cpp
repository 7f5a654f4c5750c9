/*
 * Defines the five-column layout of the code tables, loads them, indexes the codes whose CHAVE
 * begins with "#" for the valid-code test, and builds the picker's row filter from the two search
 * boxes.
 */
#include "relationship/code_table.h"

#include <algorithm>

#include "shell/data_packet.h"
#include "shell/encoding.h"

namespace siops {

std::vector<FieldDef> codeTableFields() {
    return {{"TIPO", FieldType::Text, 30},
            {"CODIGO", FieldType::Text, 30},
            {"DESCRICAO", FieldType::Text, 255},
            {"CHAVE", FieldType::Text, 30},
            {"TAG", FieldType::Text, 30}};
}

void loadCodeTable(MemTable& table, const std::string& path) {
    table.defineFields(codeTableFields());
    loadDataPacket(table, path);
}

ValidCodeIndex::ValidCodeIndex(const MemTable& codeTable) {
    const int codigo = codeTable.field("CODIGO");
    const int chave = codeTable.field("CHAVE");
    // Only the "#" rows are indexed; every other row can never make a code pass.
    for (std::size_t r = 0; r < codeTable.rowCount(); ++r)
        if (startsWith(asText(codeTable.value(r, chave)), "#"))
            codes_.push_back(asText(codeTable.value(r, codigo)));
    std::sort(codes_.begin(), codes_.end());
}

bool ValidCodeIndex::passes(std::string_view code) const {
    // Every code that begins with `code` sorts at or after it, and the first of them comes first.
    const auto it =
        std::lower_bound(codes_.begin(), codes_.end(), code,
                         [](const std::string& a, std::string_view b) { return std::string_view(a) < b; });
    // With codes_ {"1.1", "1.2"}, "1." lands on "1.1", which starts with it, so it passes. "1.3"
    // lands past the end and fails. "" lands on "1.1" and passes.
    return it != codes_.end() && startsWith(*it, code);
}

bool PickerSearch::matches(std::string_view codigo, std::string_view descricao) const {
    if (!codePrefix.empty() && !startsWith(codigo, codePrefix)) return false;
    // Both sides are upper-cased, so "saude" matches "SAUDE"; the match may be anywhere inside
    // DESCRICAO.
    if (!description.empty() && upperAscii(descricao).find(upperAscii(description)) == std::string::npos)
        return false;
    return true;
}

MemTable::Filter PickerSearch::filterFor(const MemTable& table) const {
    if (!filters()) return nullptr;
    const int codigo = table.field("CODIGO");
    const int descricao = table.field("DESCRICAO");
    // The lambda keeps its own copy of the search. Later edits to the boxes change nothing until
    // applyTo installs a new filter.
    return [search = *this, codigo, descricao](const RowRef& row) {
        return search.matches(asText(row[codigo]), asText(row[descricao]));
    };
}

void PickerSearch::applyTo(MemTable& table) const {
    // With both boxes empty, the filter is cleared so that the whole table is listed.
    if (filters())
        table.setFilter(filterFor(table));
    else
        table.clearFilter();
}

}  // namespace siops
