// Formula tools: the live line of a formula field per keystroke, completion's list, the rename of
// an Ident through every formula of a large set, and the graph of what formulas depend on.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "uFormulaGraph.h"
#include "uFormulaTokens.h"
#include "uGenerate.h"
#include "uKernel.h"
#include "uRenameIdent.h"

namespace {

TRuleSet& Set(int64_t elements) {
    static std::map<int64_t, std::unique_ptr<TRuleSet>> cache;
    auto& slot = cache[elements];
    if (!slot) slot = GenerateRuleSet(elements);
    return *slot;
}

// The idents of the set, for formulas that name them.
std::vector<std::string> Idents(const TRuleSet& rs) {
    std::vector<std::string> names;
    for (const TAttribute& a : rs.Attributes)
        if (!a.Ident.empty()) names.emplace_back(a.Ident);
    for (const TSkill& s : rs.Skills)
        if (!s.Ident.empty()) names.emplace_back(s.Ident);
    return names;
}

// One keystroke in a formula field: the text typed so far explained (pieces, fault, line) with
// the names of the set indexed once, as the editor keeps them between keystrokes. Arg: the
// length of the formula (255 is the longest that is judged).
void BM_LiveLine(benchmark::State& state) {
    const TRuleSet& rs = Set(100'000);
    const TFormulaNames names(rs);
    TGenRandom random(7);
    const std::string formula =
        GenerateFormula(random, Idents(rs), static_cast<size_t>(state.range(0)));
    size_t typed = 1;
    for (auto _ : state) {
        // A keystroke later in the text each time, as when typing it.
        typed = typed % formula.size() + 1;
        benchmark::DoNotOptimize(
            ExplainFormula(names, std::string_view(formula).substr(0, typed), true));
    }
}
BENCHMARK(BM_LiveLine)->Arg(40)->Arg(255)->Unit(benchmark::kMicrosecond);

// A badly written formula: the reduction stops early and the fault is looked for.
void BM_LiveLineInvalid(benchmark::State& state) {
    const TRuleSet& rs = Set(100'000);
    const TFormulaNames names(rs);
    TGenRandom random(7);
    std::string formula = "(" + GenerateFormula(random, Idents(rs), 120) + ")*(" +
                          GenerateFormula(random, Idents(rs), 120) + ")";
    for (auto _ : state)
        benchmark::DoNotOptimize(ExplainFormula(names, formula, true));
}
BENCHMARK(BM_LiveLineInvalid)->Unit(benchmark::kMicrosecond);

// The index the live line uses, made again after the set changed.
void BM_FormulaNamesIndex(benchmark::State& state) {
    const TRuleSet& rs = Set(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(TFormulaNames(rs));
}
BENCHMARK(BM_FormulaNamesIndex)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Completion's list after the first letter (the most names match) and after three.
void BM_CompletionList(benchmark::State& state) {
    const TRuleSet& rs = Set(100'000);
    const std::string first = Idents(rs).front();
    const std::string prefix = first.substr(0, static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(NamesStartingWith(rs, prefix, 200));
}
BENCHMARK(BM_CompletionList)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// Renaming an attribute's Ident: every formula field of the set looked at, those naming it
// rewritten. The Ident most formulas use is renamed, and back again.
void BM_RenameIdent(benchmark::State& state) {
    TRuleSet& rs = Set(100'000);
    // The attribute whose Ident the most formulas name.
    std::map<std::string, int32_t> uses;
    for (const TAttribute& a : rs.Attributes)
        ForEachFormulaName(a.Formula, [&](std::string_view name) { ++uses[std::string(name)]; });
    int32_t index = -1;
    int32_t best = -1;
    for (int32_t i = 0; i < rs.Attributes.Count(); ++i) {
        const std::string ident(rs.Attributes.GetByIndex(i)->Ident);
        if (ident.empty() || rs.Attributes.GetByIndex(i)->Standard) continue;
        if (uses[ident] > best) {
            best = uses[ident];
            index = i;
        }
    }
    const std::string names[2] = {std::string(rs.Attributes.GetByIndex(index)->Ident),
                                  W("Переименованное")};
    size_t rewritten = 0;
    int turn = 1;
    for (auto _ : state) {
        const TRenamePlan plan = PlanIdentRename(rs, rlAttributes, index, names[turn]);
        if (plan.Refusal != TRenameRefusal::None) {
            state.SkipWithError("refused");
            break;
        }
        ApplyIdentRename(rs, plan, names[turn]);
        rewritten = plan.Sites.size();
        turn = 1 - turn;
    }
    if (turn == 0) {  // leave the set as it was
        ApplyIdentRename(rs, PlanIdentRename(rs, rlAttributes, index, names[0]), names[0]);
    }
    state.counters["formulas"] = static_cast<double>(rewritten);
}
BENCHMARK(BM_RenameIdent)->Unit(benchmark::kMillisecond);

// The graph of formulas with its cycles, and its DOT text: the kernel and a large set.
void BM_FormulaGraph(benchmark::State& state) {
    TRuleSet kernel;
    BuildStandardKernel(kernel);
    const TRuleSet& rs = state.range(0) == 0 ? kernel : Set(state.range(0));
    size_t edges = 0;
    for (auto _ : state) {
        const TFormulaGraph graph = BuildFormulaGraph(rs);
        benchmark::DoNotOptimize(FormulaGraphDot(rs, graph));
        edges = graph.Edges.size();
    }
    state.counters["edges"] = static_cast<double>(edges);
}
BENCHMARK(BM_FormulaGraph)->Arg(0)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
