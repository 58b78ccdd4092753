// The formula tools of the editor as the window thread lives them: a keystroke in a formula field
// of a large set (judged, coloured, the live line), completion's list after a letter, and the
// graph window of the standard kernel laid out by Graphviz and painted. Runs offscreen.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "uData.h"
#include "uFormulaField.h"
#include "uFormulaGraphWindow.h"
#include "uGenerate.h"
#include "uKernel.h"
#include "uPanelUtils.h"

namespace {

void UseSet(std::unique_ptr<TRuleSet> set) {
    set->Modified = false;
    ReplaceRuleSet(std::move(set));
}

// A formula field on its own, as a panel holds it.
struct TFieldFixture {
    QWidget panel;
    QLineEdit* edit;
    TFormulaField* field;
    TFieldFixture() {
        auto* layout = new QVBoxLayout(&panel);
        edit = new QLineEdit(&panel);
        edit->setObjectName(QStringLiteral("ceAttrFormula"));
        field = new TFormulaField(edit, true);
        layout->addWidget(edit);
        layout->addWidget(field->Line());
        panel.resize(600, 80);
        panel.show();
        edit->setFocus();
        QApplication::processEvents();
    }
};

void Type(QWidget* widget, const QString& ch) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, ch);
    QApplication::sendEvent(widget, &release);
}

// One keystroke in the formula field of a set of 100,000 elements: the text judged with the
// set's names, its pieces coloured, the live line set; with Arg 1 as typed, so that a letter
// after a name also opens completion's list. The formula names the set's Idents and is typed to
// 255 characters, then begun again.
void BM_FormulaKeystroke(benchmark::State& state) {
    const bool typing = state.range(0) == 1;
    UseSet(GenerateRuleSet(100'000));
    std::vector<std::string> idents;
    for (const TAttribute& a : RuleSet().Attributes)
        if (!a.Ident.empty()) idents.emplace_back(a.Ident);
    TGenRandom random(11);
    const QString formula = ToQt(GenerateFormula(random, idents, 255));
    TFieldFixture f;
    int typed = 0;
    for (auto _ : state) {
        if (typed == formula.size()) {
            state.PauseTiming();
            f.edit->clear();
            typed = 0;
            state.ResumeTiming();
        }
        if (typing)
            Type(f.edit, formula.mid(typed++, 1));
        else
            f.edit->setText(formula.left(++typed));
    }
}
BENCHMARK(BM_FormulaKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The first letter of a name typed at 100,000 elements: the names that begin with it found and
// the completion list filled and opened.
void BM_CompletionAfterALetter(benchmark::State& state) {
    UseSet(GenerateRuleSet(100'000));
    QString first;
    for (const TAttribute& a : RuleSet().Attributes)
        if (first.isEmpty() && !a.Ident.empty()) first = ToQt(a.Ident).left(1);
    TFieldFixture f;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.field->Completer()->popup()->hide();
        f.edit->setText(QStringLiteral("1+"));
        state.ResumeTiming();
        Type(f.edit, first);
        rows = f.field->Completer()->popup()->model()->rowCount();
    }
    state.counters["offered"] = rows;
}
BENCHMARK(BM_CompletionAfterALetter)->Unit(benchmark::kMillisecond);

// The graph of the standard kernel laid out by Graphviz and shown: the window made, laid out
// and painted.
void BM_KernelGraphShown(benchmark::State& state) {
    auto kernel = std::make_unique<TRuleSet>();
    BuildStandardKernel(*kernel);
    UseSet(std::move(kernel));
    size_t nodes = 0;
    for (auto _ : state) {
        TFormulaGraphWindow window(RuleDocument());
        window.show();                            // lays the graph out
        benchmark::DoNotOptimize(window.grab());  // paints it
        nodes = window.Shown().Nodes.size();
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_KernelGraphShown)->Unit(benchmark::kMillisecond);

// A graph too large to show whole (100,000 elements): the part around a selected attribute laid
// out and painted.
void BM_LargeGraphAroundShown(benchmark::State& state) {
    UseSet(GenerateRuleSet(100'000));
    const TFormulaGraph graph = BuildFormulaGraph(RuleSet());
    // The attribute with the most edges.
    std::vector<int> degree(graph.Nodes.size(), 0);
    for (const auto& [from, to] : graph.Edges) {
        ++degree[static_cast<size_t>(from)];
        ++degree[static_cast<size_t>(to)];
    }
    size_t busiest = 0;
    for (size_t i = 0; i < degree.size(); ++i)
        if (graph.Nodes[i].List == rlAttributes && degree[i] > degree[busiest]) busiest = i;
    size_t nodes = 0;
    for (auto _ : state) {
        TFormulaGraphWindow window(RuleDocument());
        window.SetSelected({liAttributes, graph.Nodes[busiest].Index});
        window.show();
        benchmark::DoNotOptimize(window.grab());
        nodes = window.Shown().Nodes.size();
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_LargeGraphAroundShown)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
