/*
 * Defines the field layouts of the three staging datasets, creates their files, and converts
 * between MemTable rows and the typed records. Each kind's mapping is written once as
 * member-pointer lists, textFields for the texts and valueFields for the amounts. fill uses them
 * to write records into a table, and read uses them to turn a table back into records, so both
 * directions agree. An amount without a value is not set when filling, and a null cell leaves the
 * amount empty when reading. StagingRecords holds one vector per kind, and the switch functions
 * pick the vector for a CollectorKind.
 */
#include "collector/staging.h"

#include <algorithm>
#include <filesystem>
#include <type_traits>
#include <utility>

#include "shell/data_packet.h"

namespace siops {
namespace {

// Every text field is declared with size 30.
FieldDef text(const char* name) { return {name, FieldType::Text, 30}; }

void addValues(std::vector<FieldDef>& fields, int count) {
    // Adds fields VALOR1..VALOR<count> as floats with size 0; a count of 9 gives VALOR1..VALOR9.
    for (int i = 1; i <= count; ++i) fields.push_back({"VALOR" + std::to_string(i), FieldType::Float, 0});
}

void createStaging(MemTable& table, const char* name, std::vector<FieldDef> fields,
                   const std::string& dataDir, const char* fileName) {
    const std::filesystem::path path = dataDir + fileName;
    // Filesystem errors go into ec and are not examined; a missing file is simply left missing.
    std::error_code ec;
    // Only a file is deleted; a folder of that name stays and makes the save below fail.
    if (!std::filesystem::is_directory(path, ec)) std::filesystem::remove(path, ec);
    table.setName(name);
    table.defineFields(std::move(fields));
    // The table gets its name and field list before it is saved to the path.
    saveDataPacket(table, path.string());
}

}  // namespace

std::vector<FieldDef> revenueStagingFields() {
    // The revenue layout is TIPO, CODIGO, VALOR1..VALOR9, CHAVE, TAG: 13 fields.
    std::vector<FieldDef> f{text("TIPO"), text("CODIGO")};
    addValues(f, 9);
    f.push_back(text("CHAVE"));
    f.push_back(text("TAG"));
    return f;
}

std::vector<FieldDef> expenseStagingFields() {
    // The expense layout adds CATEC after CODIGO and has VALOR1..VALOR7: 12 fields.
    std::vector<FieldDef> f{text("TIPO"), text("CODIGO"), text("CATEC")};
    addValues(f, 7);
    f.push_back(text("CHAVE"));
    f.push_back(text("TAG"));
    return f;
}

std::vector<FieldDef> subFunctionStagingFields() {
    // The subfunction layout has VALOR1..VALOR5: 9 fields.
    std::vector<FieldDef> f{text("TIPO"), text("CODIGO")};
    addValues(f, 5);
    f.push_back(text("CHAVE"));
    f.push_back(text("TAG"));
    return f;
}

void CRIA_XML_RECEITA(MemTable& cdsGERAR_REC, const std::string& dataDir) {
    // The table's name and the staging file name are fixed per kind; the data folder comes from
    // the caller.
    createStaging(cdsGERAR_REC, "cdsGERAR_REC", revenueStagingFields(), dataDir, kRevenueStagingFile);
}

void CRIA_XML_DESPESA(MemTable& cdsGERAR_DES, const std::string& dataDir) {
    createStaging(cdsGERAR_DES, "cdsGERAR_DES", expenseStagingFields(), dataDir, kExpenseStagingFile);
}

void CRIA_XML_DESPESA_SUB(MemTable& cdsGERAR_DES_SUB, const std::string& dataDir) {
    createStaging(cdsGERAR_DES_SUB, "cdsGERAR_DES_SUB", subFunctionStagingFields(), dataDir,
                  kSubFunctionStagingFile);
}

std::optional<std::size_t> findStagingRecord(const MemTable& staging, std::string_view field,
                                             std::string_view value) {
    const int f = staging.field(field);
    // A linear scan that returns the first row whose text equals value, so later duplicates are
    // never returned.
    for (std::size_t r = 0; r < staging.rowCount(); ++r) {
        if (asText(staging.value(r, f)) == value) return r;  // an empty text is NULL, as in the packet
    }
    return std::nullopt;
}

namespace {

// Where each kind keeps its values among the VALORn fields: written once, for the data packet both
// ways.
template <class Record>
using ValueFields = std::vector<std::pair<const char*, StagingAmount Record::*>>;

// The overload is chosen by a null pointer of the record type, so fill and read can select it from
// their template parameter.
const ValueFields<RevenueRecord>& valueFields(const RevenueRecord*) {
    // Entries are matched by field name, so their order (VALOR5 after VALOR7) only changes the
    // order in which fields are visited.
    static const ValueFields<RevenueRecord> f{
        {"VALOR1", &RevenueRecord::orcadaInicial}, {"VALOR2", &RevenueRecord::orcadaAtual},
        {"VALOR3", &RevenueRecord::realizado},     {"VALOR4", &RevenueRecord::deducoes},
        {"VALOR6", &RevenueRecord::fundeb},        {"VALOR7", &RevenueRecord::orcadaInicialSeguinte},
        {"VALOR5", &RevenueRecord::valor5},        {"VALOR8", &RevenueRecord::valor8},
        {"VALOR9", &RevenueRecord::valor9}};
    return f;
}
const ValueFields<ExpenseRecord>& valueFields(const ExpenseRecord*) {
    // VALOR6 maps to valor6 and VALOR7 maps to dotacaoSeguinte.
    static const ValueFields<ExpenseRecord> f{{"VALOR1", &ExpenseRecord::previsaoInicial},
                                              {"VALOR2", &ExpenseRecord::previsaoAtual},
                                              {"VALOR3", &ExpenseRecord::empenhado},
                                              {"VALOR4", &ExpenseRecord::liquidado},
                                              {"VALOR5", &ExpenseRecord::pago},
                                              {"VALOR7", &ExpenseRecord::dotacaoSeguinte},
                                              {"VALOR6", &ExpenseRecord::valor6}};
    return f;
}
const ValueFields<SubFunctionRecord>& valueFields(const SubFunctionRecord*) {
    // Subfunction's VALOR1 is previsaoAtual; this record has no previsaoInicial.
    static const ValueFields<SubFunctionRecord> f{{"VALOR1", &SubFunctionRecord::previsaoAtual},
                                                  {"VALOR2", &SubFunctionRecord::empenhado},
                                                  {"VALOR3", &SubFunctionRecord::liquidado},
                                                  {"VALOR4", &SubFunctionRecord::pago},
                                                  {"VALOR5", &SubFunctionRecord::dotacaoSeguinte}};
    return f;
}

// The text fields of a record (the category only for expense).
template <class Record>
std::vector<std::pair<const char*, std::string Record::*>> textFields() {
    std::vector<std::pair<const char*, std::string Record::*>> f{{"TIPO", &Record::tipo},
                                                                 {"CODIGO", &Record::codigo},
                                                                 {"CHAVE", &Record::chave},
                                                                 {"TAG", &Record::tag}};
    // Decided at compile time, because only ExpenseRecord has a catec member to point to.
    if constexpr (std::is_same_v<Record, ExpenseRecord>) f.emplace_back("CATEC", &ExpenseRecord::catec);
    return f;
}

template <class Record>
void fill(const std::vector<Record>& records, MemTable& table) {
    // Existing rows are dropped before the records are appended.
    table.clear();
    table.reserve(records.size());
    std::vector<std::pair<int, std::string Record::*>> texts;
    // Field indices are looked up once here, not once per row.
    for (const auto& [name, member] : textFields<Record>()) texts.emplace_back(table.field(name), member);
    std::vector<std::pair<int, StagingAmount Record::*>> values;
    for (const auto& [name, member] : valueFields(static_cast<const Record*>(nullptr)))
        values.emplace_back(table.field(name), member);
    for (const Record& rec : records) {
        const std::size_t r = table.appendEmptyRow();
        for (const auto& [f, member] : texts) table.setValue(r, f, rec.*member);
        for (const auto& [f, member] : values)
            if (rec.*member) table.setValue(r, f, *(rec.*member));
    }
}

template <class Record>
std::vector<Record> read(const MemTable& table) {
    if (table.empty()) return {};  // a dataset never created has no fields either
    // Creates one default-constructed record per row, then fills them column by column.
    std::vector<Record> out(table.rowCount());
    for (const auto& [name, member] : textFields<Record>()) {
        const int f = table.field(name);
        for (std::size_t r = 0; r < out.size(); ++r) out[r].*member = asText(table.value(r, f));
    }
    for (const auto& [name, member] : valueFields(static_cast<const Record*>(nullptr))) {
        const int f = table.field(name);
        for (std::size_t r = 0; r < out.size(); ++r)
            if (const Value& v = table.value(r, f); !isNull(v)) out[r].*member = asDouble(v);
    }
    return out;
}

}  // namespace

std::size_t StagingRecords::count(CollectorKind kind) const {
    switch (kind) {
        case CollectorKind::Revenue:
            return revenue.size();
        case CollectorKind::Expense:
            return expense.size();
        case CollectorKind::SubFunction:
            return subFunction.size();
    }
    // Reached only by a value outside the three listed kinds.
    return 0;
}

void StagingRecords::clear(CollectorKind kind) {
    switch (kind) {
        case CollectorKind::Revenue:
            revenue.clear();
            break;
        case CollectorKind::Expense:
            expense.clear();
            break;
        case CollectorKind::SubFunction:
            subFunction.clear();
            break;
    }
}

// Replaces the table's rows with the records of the one kind.
void fillStagingTable(const StagingRecords& records, CollectorKind kind, MemTable& staging) {
    switch (kind) {
        case CollectorKind::Revenue:
            fill(records.revenue, staging);
            break;
        case CollectorKind::Expense:
            fill(records.expense, staging);
            break;
        case CollectorKind::SubFunction:
            fill(records.subFunction, staging);
            break;
    }
}

// Only the chosen kind's vector is filled; the other two stay empty.
StagingRecords stagingRecordsOf(CollectorKind kind, const MemTable& staging) {
    StagingRecords out;
    switch (kind) {
        case CollectorKind::Revenue:
            out.revenue = read<RevenueRecord>(staging);
            break;
        case CollectorKind::Expense:
            out.expense = read<ExpenseRecord>(staging);
            break;
        case CollectorKind::SubFunction:
            out.subFunction = read<SubFunctionRecord>(staging);
            break;
    }
    return out;
}

StagingRecords stagingRecordsOf(const MemTable& cdsGERAR_REC, const MemTable& cdsGERAR_DES,
                                const MemTable& cdsGERAR_DES_SUB) {
    // Reads all three tables; an empty table gives an empty vector for its kind.
    StagingRecords out;
    out.revenue = read<RevenueRecord>(cdsGERAR_REC);
    out.expense = read<ExpenseRecord>(cdsGERAR_DES);
    out.subFunction = read<SubFunctionRecord>(cdsGERAR_DES_SUB);
    return out;
}

}  // namespace siops
