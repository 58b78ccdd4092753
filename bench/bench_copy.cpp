// Copying elements between rule sets: 10,000 elements of a 100,000-element set, with everything
// they refer to, into another set of 100,000 elements (the plan and the copy; the copy is undone
// outside the measured time before the next run).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "uCopy.h"
#include "uGenerate.h"

namespace {

// Every tenth element of every list, 10,000 of a 100,000-element set.
std::vector<TCopyItem> EveryTenth(const TRuleSet& rs) {
    std::vector<TCopyItem> items;
    ForEachRuleList(rs, [&](RuleList list, const auto& elements) {
        for (int32_t i = 0; i < elements.Count(); i += 10)
            items.push_back({list, i});
    });
    return items;
}

void BM_CopyWithDependencies(benchmark::State& state) {
    const auto deps = static_cast<TCopyDeps>(state.range(0));
    const std::unique_ptr<TRuleSet> from = GenerateRuleSet(100000);
    TGenerateOptions other;
    other.Seed = GeneratorSeed + 1;
    const std::unique_ptr<TRuleSet> into = GenerateRuleSet(100000, other);
    const std::vector<TCopyItem> items = EveryTenth(*from);
    int32_t lastCodes[RuleListCount];
    for (int32_t i = 0; i < RuleListCount; ++i)
        lastCodes[i] =
            WithList(*into, static_cast<RuleList>(i), [](auto& l) { return l.LastCode; });
    size_t copies = 0;
    for (auto _ : state) {
        TCopyPlan plan = PlanCopy(*from, *into, items, {deps, {}});
        ApplyCopy(*from, *into, plan);
        copies = plan.Copies.size();
        state.PauseTiming();
        UndoCopy(*into, plan, lastCodes);
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(items.size());
    state.counters["copies"] = static_cast<double>(copies);
}
BENCHMARK(BM_CopyWithDependencies)
    ->ArgName("clear")
    ->Arg(static_cast<int>(TCopyDeps::Copy))
    ->Arg(static_cast<int>(TCopyDeps::Clear))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
