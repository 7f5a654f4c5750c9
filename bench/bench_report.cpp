// The bimonthly report of a large city, from the end of a run to its first page on the screen: the
// report built from the three staging datasets, its PDF written, and the PDF opened and its first page
// rendered at 100 % the way the preview shows it.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPdfDocument>
#include <filesystem>
#include <string>

#include "bimonthly/report.h"
#include "bimonthly/report_files/report_output.h"
#include "collector/staging.h"

namespace siops {
namespace {

// A large city's 6th bimester, as the demo's large city (siops demo --escala 20) gives it: 1,444
// revenue, 2,723 expense and 8 sub-function records, a report of 79 pages.
constexpr int kRevenue = 1444;
constexpr int kExpense = 2723;
constexpr int kSubFunction = 8;

void ensureApplication() {
    if (QGuiApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_report";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives until the process ends
}

MemTable staging(std::vector<FieldDef> fields, int n, int digits) {
    MemTable t("staging");
    t.defineFields(std::move(fields));
    for (int i = 0; i < n; ++i) {
        const size_t r = t.appendEmptyRow();
        t.setValue(r, t.field("CODIGO"), std::to_string(1000000000LL + i * 7919LL).substr(0, digits));
        for (int v = 1; v <= 5; ++v)
            t.setValue(r, t.field("VALOR" + std::to_string(v)), i * 1234.5678 + v * 98765.4321);
    }
    return t;
}

struct LargeCity {
    MemTable rec = staging(revenueStagingFields(), kRevenue, 10);
    MemTable des = staging(expenseStagingFields(), kExpense, 8);
    MemTable sub = staging(subFunctionStagingFields(), kSubFunction, 3);
    StagingRecords records = stagingRecordsOf(rec, des, sub);
    BimonthlyReport report() const {
        return buildBimonthlyReport(records, "Exercício 2016 - 6º Bimestre - Dados Consolidados");
    }
};

std::string pdfPath() { return (std::filesystem::temp_directory_path() / "siops-bench-report.pdf").string(); }

// A4 at 100 % on a 96 dpi screen, as QPdfView draws it.
QImage firstPage(QPdfDocument& doc) {
    const QSize size = (doc.pagePointSize(0) * 96.0 / 72.0).toSize();
    return doc.render(0, size);
}

// From the staging datasets to the first page: what the user waits for after the run.
void BM_ReportFirstPageAfterRun(benchmark::State& state) {
    ensureApplication();
    const LargeCity city;
    const std::string path = pdfPath();
    int pages = 0;
    for (auto _ : state) {
        writeReportPdf(city.report(), path);
        QPdfDocument doc;
        doc.load(QString::fromStdString(path));
        pages = doc.pageCount();
        benchmark::DoNotOptimize(firstPage(doc).bits());
    }
    state.counters["pages"] = pages;
    state.counters["lines"] = kRevenue + kExpense + kSubFunction;
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReportFirstPageAfterRun)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Its parts: building the report, writing the PDF, opening it and rendering the first page.
void BM_BuildReport(benchmark::State& state) {
    const LargeCity city;
    for (auto _ : state) benchmark::DoNotOptimize(city.report().sections.size());
}
BENCHMARK(BM_BuildReport)->Unit(benchmark::kMillisecond);

void BM_WriteReportPdf(benchmark::State& state) {
    ensureApplication();
    const BimonthlyReport report = LargeCity().report();
    const std::string path = pdfPath();
    for (auto _ : state) writeReportPdf(report, path);
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteReportPdf)->Unit(benchmark::kMillisecond);

void BM_OpenPdfAndRenderFirstPage(benchmark::State& state) {
    ensureApplication();
    const std::string path = pdfPath();
    writeReportPdf(LargeCity().report(), path);
    for (auto _ : state) {
        QPdfDocument doc;
        doc.load(QString::fromStdString(path));
        benchmark::DoNotOptimize(firstPage(doc).bits());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenPdfAndRenderFirstPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace siops
