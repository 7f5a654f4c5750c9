// The automatic relationship and the F2 propagation over a large chart of accounts, in memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "relationship/code_table.h"
#include "relationship/relationship_rules.h"
#include "shell/mem_table.h"

namespace siops {
namespace {

constexpr int kAccounts = 20000;    // grid rows
constexpr int kCandidates = 20000;  // rows of the automatic relationship's query

std::string nature(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "1%09d", 100000 + i * 37);
    return b;
}

// 5,000 natures, each a parent account and three detailed accounts under it; every other account
// without a code, as in a municipality that starts relating.
MemTable accounts() {
    MemTable t("cdsRECEITA");
    t.defineFields({{"CONTA_SIOPS_2016", FieldType::Text, 25},
                    {"FICHA", FieldType::Integer, 0, true},
                    {"CODRE", FieldType::Text, 25, true},
                    {"NOMRE", FieldType::Text, 60, true}});
    t.reserve(kAccounts);
    std::int64_t ficha = 1;
    for (int n = 0; static_cast<int>(t.rowCount()) < kAccounts; ++n) {
        const std::string code = nature(n);
        for (const std::string& c : {code, code + "01", code + "02", code + "03"})
            t.appendRow({ficha % 2 ? Value() : Value(code), ficha++, c, std::string("Receita ") + c});
    }
    t.setLogChanges(true);
    t.orderBy("CODRE");
    return t;
}

// The code table: every nature, two in three of them able to receive accounts.
MemTable codeTable() {
    MemTable t("cdsXML");
    t.defineFields(codeTableFields());
    for (int n = 0; n < kAccounts / 4; ++n)
        t.appendRow({std::string("1"), nature(n), std::string("d"), std::string(n % 3 ? "#L1" : "N"),
                     std::string(n % 3 ? "#C1" : "")});
    return t;
}

// One candidate per account: the account's own code and its nature's code, in an order unrelated
// to the codes, as the query returns them.
std::vector<Candidate> candidates() {
    std::vector<Candidate> out;
    out.reserve(kCandidates);
    for (int i = 0; i < kCandidates; ++i) {
        const int n = (i * 7919) % (kAccounts / 4);  // every nature once per 5,000 rows, shuffled
        const int child = i / (kAccounts / 4) % 4;   // the parent first, then its three children
        out.push_back({child ? nature(n) + "0" + std::to_string(child) : nature(n), nature(n)});
    }
    return out;
}

void BM_AutomaticRelationship(benchmark::State& state) {
    const MemTable base = accounts();
    const MemTable xml = codeTable();
    const ValidCodeIndex valid(xml);
    const std::vector<Candidate> rows = candidates();
    const CodeRangeIndex index(base, base.field("CODRE"), base.view());
    int filled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MemTable t = base;
        state.ResumeTiming();
        filled = applyAutomaticRelationship(t, index, 0, rows, valid);
        benchmark::DoNotOptimize(filled);
    }
    state.counters["accounts"] = kAccounts;
    state.counters["candidates"] = kCandidates;
    state.counters["coded"] = filled;
}
BENCHMARK(BM_AutomaticRelationship)->Unit(benchmark::kMillisecond);

// The same with the indexes built first (code table and grid table), as after a fresh load.
void BM_AutomaticRelationshipWithIndexes(benchmark::State& state) {
    const MemTable base = accounts();
    const MemTable xml = codeTable();
    const std::vector<Candidate> rows = candidates();
    for (auto _ : state) {
        state.PauseTiming();
        MemTable t = base;
        state.ResumeTiming();
        const ValidCodeIndex valid(xml);
        const CodeRangeIndex index(t, t.field("CODRE"), t.view());
        benchmark::DoNotOptimize(applyAutomaticRelationship(t, index, 0, rows, valid));
    }
}
BENCHMARK(BM_AutomaticRelationshipWithIndexes)->Unit(benchmark::kMillisecond);

// F2 on an account above every other one: the whole table is its range.
void BM_PropagationOverAllAccounts(benchmark::State& state) {
    const MemTable base = accounts();
    const CodeRangeIndex index(base, base.field("CODRE"), base.view());
    int filled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MemTable t = base;
        state.ResumeTiming();
        filled = fillEmptyInRange(t, index, 0, "1", Value(std::string("1112020000")));
        benchmark::DoNotOptimize(filled);
    }
    state.counters["accounts"] = kAccounts;
    state.counters["coded"] = filled;
}
BENCHMARK(BM_PropagationOverAllAccounts)->Unit(benchmark::kMillisecond);

// F2 on one nature: finding its range of four accounts and filling the empty ones.
void BM_PropagationOnOneNature(benchmark::State& state) {
    const MemTable base = accounts();
    const CodeRangeIndex index(base, base.field("CODRE"), base.view());
    MemTable t = base;
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            fillEmptyInRange(t, index, 0, nature(n++ % 5000), Value(std::string("1112020000"))));
}
BENCHMARK(BM_PropagationOnOneNature)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace siops
