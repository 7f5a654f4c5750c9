#include "collector/staging.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

#include "shell/data_packet.h"

namespace siops {
namespace {

FieldDef text(const char* name) { return {name, FieldType::Text, 30}; }

void addValues(std::vector<FieldDef>& fields, int count) {
    for (int i = 1; i <= count; ++i) fields.push_back({"VALOR" + std::to_string(i), FieldType::Float, 0});
}

void createStaging(MemTable& table, const char* name, std::vector<FieldDef> fields,
                   const std::string& dataDir, const char* fileName) {
    const std::filesystem::path path = dataDir + fileName;
    std::error_code ec;
    // Only a file is deleted; a folder of that name stays and makes the save below fail.
    if (!std::filesystem::is_directory(path, ec)) std::filesystem::remove(path, ec);
    table.setName(name);
    table.defineFields(std::move(fields));
    saveDataPacket(table, path.string());
}

}  // namespace

std::vector<FieldDef> revenueStagingFields() {
    std::vector<FieldDef> f{text("TIPO"), text("CODIGO")};
    addValues(f, 9);
    f.push_back(text("CHAVE"));
    f.push_back(text("TAG"));
    return f;
}

std::vector<FieldDef> expenseStagingFields() {
    std::vector<FieldDef> f{text("TIPO"), text("CODIGO"), text("CATEC")};
    addValues(f, 7);
    f.push_back(text("CHAVE"));
    f.push_back(text("TAG"));
    return f;
}

std::vector<FieldDef> subFunctionStagingFields() {
    std::vector<FieldDef> f{text("TIPO"), text("CODIGO")};
    addValues(f, 5);
    f.push_back(text("CHAVE"));
    f.push_back(text("TAG"));
    return f;
}

void CRIA_XML_RECEITA(MemTable& cdsGERAR_REC, const std::string& dataDir) {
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
    for (std::size_t r = 0; r < staging.rowCount(); ++r) {
        if (asText(staging.value(r, f)) == value) return r;  // an empty text is NULL, as in the packet
    }
    return std::nullopt;
}

std::vector<std::size_t> codigoOrder(const MemTable& staging) {
    const int codigo = staging.field("CODIGO");
    std::vector<std::string> keys(staging.rowCount());
    for (std::size_t r = 0; r < keys.size(); ++r) keys[r] = asText(staging.value(r, codigo));
    std::vector<std::size_t> order(staging.rowCount());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

}  // namespace siops
