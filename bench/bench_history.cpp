// Listing the history of generations when it holds a thousand kept runs (siops historico).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "bimonthly/history/history_format.h"
#include "bimonthly/history/run_history.h"

namespace siops {
namespace {
namespace fs = std::filesystem;

constexpr int kRuns = 1000;

// A collector file of n lines of a 6th bimester's revenue (22 value items each).
std::string revenueFile(int n, int seed) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += "01;1.1." + std::to_string(i) + ";";
        for (int v = 0; v <= 21; ++v)
            out += "V" + std::to_string(v) + ":[>" + std::to_string(seed + i * 7 + v) + ",50<];";
        out += "#L1;#C1;\r\n";
    }
    return out;
}

// One run kept through the history itself, then copied to a thousand entries, each with a time of
// its own (copies are much faster to make than entries written and synced one by one).
class ThousandRuns {
public:
    ThousandRuns() {
        root_ = (fs::temp_directory_path() / ("siops-bench-history-" + std::to_string(::getpid()))).string() +
                "/";
        const std::string out = root_ + "out/";
        fs::create_directories(out);
        history::RunToKeep run;
        run.year = 2016;
        run.bimester = 6;
        run.municipalityCode = "221100";
        run.version = "3.1.2";
        run.user = "maria";
        run.kindsAsked = {"receita"};
        const std::string file = out + "EXP_17_M221100_1602312_Receita.IMPT";
        std::ofstream(file, std::ios::binary) << revenueFile(250, 1);
        run.files = {file};
        run.started = run.finished = "2026-01-01T00:00:00.000Z";
        const std::string history = root_ + "HISTORICO_SIOPS/";
        const history::KeepResult k = history::keepRun(history, run);
        if (!k.kept) throw std::runtime_error(k.notKeptReason);
        std::ifstream in(history + k.kept->id + "/manifesto.json", std::ios::binary);
        const std::string manifest((std::istreambuf_iterator<char>(in)), {});
        for (int i = 1; i < kRuns; ++i) {
            char when[32];
            std::snprintf(when, sizeof when, "2026-%02d-%02dT%02d:%02d:00.000Z", 1 + i % 12, 1 + i % 28,
                          i % 24, i % 60);
            std::string copy = manifest;
            copy.replace(copy.find("2026-01-01T00:00:00.000Z", copy.find("\"fim\"")), 24, when);
            const std::string entry = history + k.kept->id.substr(0, 13) + std::to_string(100000 + i);
            fs::create_directories(entry);
            fs::copy_file(history + k.kept->id + "/EXP_17_M221100_1602312_Receita.IMPT",
                          entry + "/EXP_17_M221100_1602312_Receita.IMPT");
            std::ofstream(entry + "/manifesto.json", std::ios::binary) << copy;
        }
        history_ = history;
    }
    ~ThousandRuns() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const std::string& history() const { return history_; }

private:
    std::string root_, history_;
};

// siops historico's work: every entry read and checked, sorted, and the text written.
void BM_ListThousandRuns(benchmark::State& state) {
    static const ThousandRuns runs;
    std::size_t listed = 0, usable = 0;
    for (auto _ : state) {
        const std::vector<history::Entry> entries = history::listEntries(runs.history());
        benchmark::DoNotOptimize(history::entriesText(entries));
        listed = entries.size();
        usable = static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(),
                                                        [](const history::Entry& e) { return e.usable(); }));
    }
    state.counters["runs"] = static_cast<double>(listed);
    state.counters["usable"] = static_cast<double>(usable);  // a damaged copy would be listed faster
}
BENCHMARK(BM_ListThousandRuns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace siops
