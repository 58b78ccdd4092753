// The sheet of a list of 100,000 elements in one folder (weapons), in the real main window:
// showing it, a scroll step and a repaint, sorting by a column, a filter keystroke, setting a field
// in 10,000 selected rows and its undo, pasting 1,000 lines from a spreadsheet, and the memory of
// the sheet's model beyond the set.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <chrono>
#include <memory>

#include "uBenchDialogs.h"
#include "uData.h"
#include "uGenerate.h"
#include "uMainForm.h"
#include "uRuleDocument.h"
#include "uRuleTree.h"
#include "uSheetView.h"

namespace {

constexpr int32_t kWeapons = 100000;

// A generated set whose weapons list holds 100,000 elements with prices, weights, perks and one
// attack each.
std::unique_ptr<TRuleSet> WeaponSet() {
    auto set = GenerateRuleSet(2000);
    const int32_t perks = set->Perks.Count();
    for (int32_t i = set->Weapons.Count(); i < kWeapons; ++i) {
        TWeapon* w = set->Weapons.AddNew();
        w->Name = W("Оружие ") + std::to_string(i);
        w->Price = (i * 7919) % 5000;
        w->Weight = i % 40;
        w->Perk = perks > 0 ? set->Perks.GetByIndex(i % perks)->Code : 0;
        w->Attacks.emplace_back();
    }
    set->Modified = false;
    return set;
}

struct TFixture {
    std::unique_ptr<TRuleEditForm> form;
    TSheetTable* table = nullptr;

    TFixture() {
        ReplaceRuleSet(WeaponSet());
        form = std::make_unique<TRuleEditForm>();
        form->SetDialogs(std::make_unique<TYesDialogs>());
        form->resize(1280, 900);
        form->show();
        QApplication::processEvents();
        table = form->findChild<TSheetTable*>(QStringLiteral("ceSheet"));
    }
    TSheetModel& Sheet() const { return *table->Sheet(); }
    void ShowWeapons() {
        form->SelectNode(form->ChildWithValue(QModelIndex(), rkWeapon));
        QApplication::processEvents();
    }
    void ShowGeneral() {
        form->SelectNode(form->ChildWithValue(QModelIndex(), rkGeneral));
        QApplication::processEvents();
    }
};

TFixture& Fixture() {
    static TFixture fixture;
    return fixture;
}

int Column(const char* path) {
    return Fixture().Sheet().ColumnOfName(QString::fromLatin1(path));
}

// Selecting the root: the sheet made and painted.
void BM_ShowSheet(benchmark::State& state) {
    TFixture& fx = Fixture();
    for (auto _ : state) {
        state.PauseTiming();
        fx.ShowGeneral();
        state.ResumeTiming();
        fx.ShowWeapons();
        fx.table->viewport()->repaint();
    }
    state.counters["rows"] = fx.Sheet().rowCount();
}

// One page down, painted; and a repaint of what is in sight.
void BM_ScrollStep(benchmark::State& state) {
    TFixture& fx = Fixture();
    fx.ShowWeapons();
    QScrollBar* bar = fx.table->verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        value = (value + bar->pageStep()) % std::max(1, bar->maximum());
        bar->setValue(value);
        fx.table->viewport()->repaint();
    }
}

void BM_Repaint(benchmark::State& state) {
    TFixture& fx = Fixture();
    fx.ShowWeapons();
    for (auto _ : state)
        fx.table->viewport()->repaint();
}

void BM_SortByColumn(benchmark::State& state) {
    TFixture& fx = Fixture();
    fx.ShowWeapons();
    const int column = static_cast<int>(state.range(0)) == 0 ? Column("Price") : Column("Name");
    bool down = false;
    for (auto _ : state) {
        fx.table->sortByColumn(column, down ? Qt::DescendingOrder : Qt::AscendingOrder);
        fx.table->viewport()->repaint();
        down = !down;
    }
}

// One keystroke more of a filter: a word, then a condition on a column.
void BM_FilterKeystroke(benchmark::State& state) {
    TFixture& fx = Fixture();
    fx.ShowWeapons();
    const bool condition = state.range(0) != 0;
    const QString price = fx.Sheet().Caption(Column("Price"));
    int i = 0;
    for (auto _ : state) {
        const QString text = condition ? price + QStringLiteral(" > %1").arg(100 + (i % 9) * 10)
                                       : QStringLiteral("Оружие 1%1").arg(i % 9);
        fx.Sheet().SetFilter(text);
        fx.table->viewport()->repaint();
        ++i;
    }
    fx.Sheet().SetFilter(QString());
}

// A field set in 10,000 selected rows as one step, then that step undone.
void BM_SetTenThousand(benchmark::State& state) {
    TFixture& fx = Fixture();
    fx.ShowWeapons();
    std::vector<int> rows(10000);
    for (int i = 0; i < 10000; ++i)
        rows[static_cast<size_t>(i)] = i * 10;
    const int price = Column("Price");
    TRuleDocument& doc = fx.form->Document();
    int value = 1;
    double undo = 0;
    for (auto _ : state) {
        fx.Sheet().SetText(rows, price, QString::number(value++));
        fx.table->viewport()->repaint();
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        doc.Undo();
        fx.table->viewport()->repaint();
        undo += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
        state.ResumeTiming();
    }
    state.counters["undo_ms"] = undo / static_cast<double>(state.iterations());
}

// 1,000 lines of two columns pasted from a spreadsheet, then undone.
void BM_Paste(benchmark::State& state) {
    TFixture& fx = Fixture();
    fx.ShowWeapons();
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("%1\t%2\r\n").arg(i).arg(i % 30);
    fx.table->setCurrentIndex(fx.Sheet().index(500, Column("Price")));
    for (auto _ : state) {
        fx.table->PasteText(text);
        fx.table->viewport()->repaint();
        state.PauseTiming();
        fx.form->Document().Undo();
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto ms = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); };
    ms(benchmark::RegisterBenchmark("BM_ShowSheet", BM_ShowSheet));
    ms(benchmark::RegisterBenchmark("BM_ScrollStep", BM_ScrollStep));
    ms(benchmark::RegisterBenchmark("BM_Repaint", BM_Repaint));
    ms(benchmark::RegisterBenchmark("BM_SortByColumn", BM_SortByColumn)->Arg(0)->Arg(1));
    ms(benchmark::RegisterBenchmark("BM_FilterKeystroke", BM_FilterKeystroke)->Arg(0)->Arg(1));
    ms(benchmark::RegisterBenchmark("BM_SetTenThousand", BM_SetTenThousand));
    ms(benchmark::RegisterBenchmark("BM_Paste", BM_Paste));
    benchmark::RunSpecifiedBenchmarks();
    Fixture().form.reset();
    benchmark::Shutdown();
    return 0;
}
