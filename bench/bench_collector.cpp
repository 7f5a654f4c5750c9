// Writing the collector files and loading a code table, at the size of a large city and beyond.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "collector/collector_file.h"
#include "collector/staging.h"
#include "relationship/code_table.h"
#include "shell/data_packet.h"

namespace siops {
namespace {

// Total records for the write benchmark, split 40/40/20 percent, and the row count of the code
// table.
constexpr int kRecords = 100000;

// The product is computed as long long before %, which binds tighter than +. For i = 1: 1000000000
// + 7919 = "1000007919", cut to "10000079" at 8 digits.
std::string code(int i, int digits) {
    std::string s = std::to_string(1000000000LL + i * 7919LL % 900000000LL);
    return s.substr(0, digits);
}

// A staging dataset of n records with every value field set, inserted out of code order.
MemTable staging(CollectorKind kind, int n) {
    MemTable t;
    t.defineFields(kind == CollectorKind::Revenue   ? revenueStagingFields()
                   : kind == CollectorKind::Expense ? expenseStagingFields()
                                                    : subFunctionStagingFields());
    // Reserving n rows up front keeps growth reallocations out of the data set-up.
    t.reserve(n);
    const int codigo = t.field("CODIGO");
    for (int i = 0; i < n; ++i) {
        Row row(t.fields().size());
        // Float fields get i*1234.5678 plus the field index; every other field gets "#L" followed
        // by i % 400, so only 400 distinct texts repeat.
        for (size_t f = 0; f < row.size(); ++f)
            row[f] = t.fields()[f].type == FieldType::Float
                         ? Value(i * 1234.5678 + static_cast<double>(f))
                         : Value(std::string("#L") + std::to_string(i % 400));
        // CODIGO is overwritten after the loop: 8 digits for expense, 10 for revenue and
        // sub-function.
        row[codigo] = code(i, kind == CollectorKind::Expense ? 8 : 10);
        t.appendRow(std::move(row));
    }
    return t;
}

// The three files of a 6th bimester from 100,000 staging records in all (40,000 revenue, 40,000
// expense, 20,000 by sub-function; a large city has about 5,000).
void BM_WriteThreeCollectorFiles(benchmark::State& state) {
    // 100000*4/10 = 40000 revenue and expense records each, 100000*2/10 = 20000 by sub-function.
    // They are built once, outside the timed loop.
    const StagingRecords records = stagingRecordsOf(staging(CollectorKind::Revenue, kRecords * 4 / 10),
                                                    staging(CollectorKind::Expense, kRecords * 4 / 10),
                                                    staging(CollectorKind::SubFunction, kRecords * 2 / 10));
    const std::string dir = (std::filesystem::temp_directory_path() / "siops-bench-collector/").string();
    std::filesystem::create_directories(dir);
    // Each iteration writes all three files for bimester 6, overwriting the same paths.
    for (auto _ : state) {
        writeCollectorFile(CollectorKind::Revenue, records, 6, dir + "EXP_17_M1_1602312_Receita.IMPT");
        writeCollectorFile(CollectorKind::Expense, records, 6, dir + "EXP_18_M1_1602312_Despesa.IMPT");
        writeCollectorFile(CollectorKind::SubFunction, records, 6, dir + "EXP_19_M1_1602312_SubFunc.IMPT");
    }
    state.counters["records"] = kRecords;
    // Removed only after the timing loop, so every iteration writes into an existing directory.
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteThreeCollectorFiles)->Unit(benchmark::kMillisecond);

void BM_LoadCodeTable(benchmark::State& state) {
    // The file is filled and saved once; only loadCodeTable runs inside the timed loop.
    MemTable t("SIOPS_RECEITA_2016.XML");
    t.defineFields(codeTableFields());
    for (int i = 0; i < kRecords; ++i)
        t.appendRow({std::string("1"), code(i, 10), "Receita de demonstração número " + std::to_string(i),
                     "#L" + std::to_string(i), "#C" + std::to_string(i % 7)});
    const std::string path = (std::filesystem::temp_directory_path() / "siops-bench-code-table.xml").string();
    saveDataPacket(t, path);
    for (auto _ : state) {
        MemTable loaded;
        loadCodeTable(loaded, path);
        // Using rowCount keeps the load from being optimised away.
        benchmark::DoNotOptimize(loaded.rowCount());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadCodeTable)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace siops
