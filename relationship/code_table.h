#pragma once
// The SIOPS code tables: reference lists of SIOPS revenue and expense codes, XML data packets
// installed in the table-definition directory ("TD") and only ever read.

#include <string>
#include <string_view>
#include <vector>

#include "shell/mem_table.h"

namespace siops {

// File names, fixed (the "2016" does not follow the fiscal year).
inline constexpr const char* kRevenueCodeTable = "SIOPS_RECEITA_2016.XML";
inline constexpr const char* kRevenueCodeTable1 = "SIOPS_RECEITA_2016_1.XML";
inline constexpr const char* kRevenueCodeTable6 = "SIOPS_RECEITA_2016_6.XML";
inline constexpr const char* kExpenseCodeTable = "SIOPS_DESPESA_2016.XML";
inline constexpr const char* kExpenseCodeTable1 = "SIOPS_DESPESA_2016_1.XML";
inline constexpr const char* kExpenseCodeTable6 = "SIOPS_DESPESA_2016_6.XML";
inline constexpr const char* kSubFunctionCodeTable = "SIOPS_DESPESA_SUB_2016.XML";
inline constexpr const char* kSubFunctionCodeTable6 = "SIOPS_DESPESA_SUB_2016_6.XML";

// TIPO(30) CODIGO(30) DESCRICAO(255) CHAVE(30) TAG(30), all text, in this order.
std::vector<FieldDef> codeTableFields();

// Declares the five columns and loads the file: a code table that lacks one of them raises the
// dataset error "<table>: Field '<column>' not found".
void loadCodeTable(MemTable& table, const std::string& path);

// The valid-code test over a loaded code table: a code passes when some row's CODIGO begins with it
// and that row's CHAVE begins with "#" (both case-sensitive). So the first digits of a code that
// passes pass as well, and an empty code passes when any row's CHAVE begins with "#".
// Built once; each test is a binary search.
class ValidCodeIndex {
public:
    explicit ValidCodeIndex(const MemTable& codeTable);
    bool passes(std::string_view code) const;

private:
    std::vector<std::string> codes_;  // CODIGO of the "#" rows, sorted by bytes
};

// The code picker's search: CODIGO begins with codePrefix (case-sensitive) and DESCRICAO contains
// description, both sides upper-cased by upperAscii (a to z only; accented letters as typed). An
// empty box does not filter. The typed texts are plain characters: a quote or "%" is just that.
struct PickerSearch {
    std::string codePrefix;
    std::string description;

    bool filters() const { return !codePrefix.empty() || !description.empty(); }
    bool matches(std::string_view codigo, std::string_view descricao) const;
    // The filter for the table's view (its columns looked up once); empty when filters() is false.
    MemTable::Filter filterFor(const MemTable& table) const;
    // Sets or clears the table's filter.
    void applyTo(MemTable& table) const;
};

}  // namespace siops
