// "Conferir" right after a run: the conferência window made from the run's own conferência (no
// database work) and shown, for a conferência of a large city's size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <string>

#include "bimonthly/conference.h"
#include "bimonthly/ui/conference_window.h"
#include "shell/action_guard.h"
#include "shell/ui/dialog_service.h"

namespace siops {
namespace {

// Creates the QApplication only once for every benchmark in the process. The offscreen platform is
// set only when QT_QPA_PLATFORM is unset, so the benchmark needs no display. argc and argv are
// static because QApplication keeps referring to them.
void ensureApplication() {
    if (QApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_conference_window";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives until the process ends
}

// The demo's large city (siops demo --escala 20), 6th bimester, consolidated: six kinds, eight
// findings, 1,154 accounts behind them (about 300 without a code in each kind and year).
Conference largeCity() {
    Conference c;
    c.year = 2016;
    c.bimester = 6;
    // Each row with accountsWithoutCode above zero adds one finding holding that many accounts,
    // and titled adds that many heading-code warnings of one account each. 4 + 4 = 8 findings, and
    // 306+310+266+268 + 1+1+2 = 1154 accounts.
    const struct {
        ConferenceKind kind;
        bool following;
        std::vector<std::string> columns;
        int accountsWithoutCode;
        int titled;
    } kinds[] = {
        {ConferenceKind::Revenue,
         false,
         {"ORCADA_INICIAL", "ORCADA_ATUAL", "REALIZADO", "DEDUCOES", "FUNDEB"},
         306,
         1},
        {ConferenceKind::Revenue, true, {"ORCADA_INICIAL_ATUAL"}, 310, 1},
        {ConferenceKind::Expense,
         false,
         {"PREV_INICIAL", "PREV_ATUAL", "EMPENHADO", "LIQUIDADO", "PAGO"},
         266,
         2},
        {ConferenceKind::Expense, true, {"DOTACAO"}, 268, 0},
        {ConferenceKind::SubFunction, false, {"PREV_ATUAL", "EMPENHADO", "LIQUIDADO", "PAGO"}, 0, 0},
        {ConferenceKind::SubFunction, true, {"DOTACAO"}, 0, 0},
    };
    for (const auto& k : kinds) {
        KindConference kc;
        kc.kind = k.kind;
        kc.following = k.following;
        // Following-year kinds are dated 2017, the others 2016.
        kc.year = k.following ? 2017 : 2016;
        kc.columns = k.columns;
        // Both totals get the same value in every column, so base and files agree.
        const std::vector<Cents> values(k.columns.size(), 123456789);
        kc.totalBase = kc.totalFiles = values;
        if (k.accountsWithoutCode > 0) {
            Finding f;
            f.values = values;
            // For a = 0 the account is "100000" with code "172110000000"; a rises by one per
            // account.
            for (int a = 0; a < k.accountsWithoutCode; ++a)
                f.accounts.push_back(
                    {std::to_string(100000 + a), "1721" + std::to_string(10000000 + a),
                     "Transferências de Recursos do Sistema Único de Saúde - conta " + std::to_string(a),
                     std::vector<Cents>(k.columns.size(), 1234567 + a)});
            kc.findings.push_back(std::move(f));
        }
        for (int t = 0; t < k.titled; ++t) {
            Finding f;
            f.severity = Severity::Warning;
            f.reason = FindingReason::HeadingCode;
            // t = 0 gives "1110000000", t = 1 gives "1110000001".
            f.code = "111000000" + std::to_string(t);
            f.values = values;
            f.accounts.push_back({"7", "1110000000", "Impostos", values});
            kc.findings.push_back(std::move(f));
        }
        c.kinds.push_back(std::move(kc));
    }
    return c;
}

void BM_ConferirAfterARun(benchmark::State& state) {
    ensureApplication();
    QtDialogService dialogs;
    ActionGuard guard(dialogs);
    // Built once, so only making, showing and deleting the window is timed.
    const Conference conference = largeCity();
    for (auto _ : state) {
        auto* window = new ConferenceWindow(conference, "Exercício 2016 - 6º Bimestre - Dados Consolidados",
                                            dialogs, guard);
        window->show();
        // Layout and painting happen inside the timed loop because events are processed before the
        // window is deleted.
        QApplication::processEvents();  // laid out and painted
        benchmark::DoNotOptimize(window->findingsTree);
        delete window;
    }
}
// Each run lasts at least 2 seconds of timing.
BENCHMARK(BM_ConferirAfterARun)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace siops
