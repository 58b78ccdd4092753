// A paste in the editor's window: 1,000 or 10,000 elements of another 100,000-element set, with
// what they refer to, into a window showing a set of 100,000 elements. Measured: the plan, the
// one step on the document and the window following it (the tree), as long as the window thread
// is held; the step is undone outside the measured time (its time is the counter undo_ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <memory>

#include "uCopy.h"
#include "uData.h"
#include "uElementTransfer.h"
#include "uGenerate.h"
#include "uMainForm.h"

namespace {

std::unique_ptr<TRuleEditForm> form;  // one window for every run, gone before the application

void BM_PasteInWindow(benchmark::State& state) {
    const auto every = static_cast<int32_t>(state.range(0));
    if (!form) {
        ReplaceRuleSet(GenerateRuleSet(100000));
        form = std::make_unique<TRuleEditForm>();
        form->show();
        QApplication::processEvents();
    }
    TGenerateOptions other;
    other.Seed = GeneratorSeed + 1;
    const std::unique_ptr<TRuleSet> from = GenerateRuleSet(100000, other);
    std::vector<TCopyItem> items;
    ForEachRuleList(*from, [&](RuleList list, const auto& elements) {
        for (int32_t i = 0; i < elements.Count(); i += every)
            items.push_back({list, i});
    });
    const TCopySource source = ExtractForCopy(*from, items);
    TRuleDocument& doc = form->Document();
    size_t copies = 0;
    double undoMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const TCopyPlan plan = PlanCopy(*source.Set, doc.Set(), source.Items);
        PasteElements(doc, *source.Set, plan, QStringLiteral("вставка"), form.get());
        QApplication::processEvents();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        copies = plan.Copies.size();
        const auto undo = std::chrono::steady_clock::now();
        doc.Undo();
        QApplication::processEvents();
        undoMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - undo)
                     .count();
    }
    state.counters["items"] = static_cast<double>(items.size());
    state.counters["copies"] = static_cast<double>(copies);
    state.counters["undo_ms"] = undoMs;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BM_PasteInWindow", BM_PasteInWindow)
        ->ArgName("every")
        ->Arg(100)
        ->Arg(10)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    form.reset();
    benchmark::Shutdown();
    return 0;
}
