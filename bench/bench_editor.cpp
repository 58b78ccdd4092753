// Benchmarks of the editor window on large rule sets: opening a file to a usable tree, moving the
// selection between nodes of every kind (each move stores the node left and shows the new one),
// showing an element in its kind box, undoing a step, opening a reference cell's drop-down in
// a sheet, and adding and deleting at the end of a large list. Runs offscreen.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "uBenchDialogs.h"
#include "uData.h"
#include "uFindPanel.h"
#include "uFinder.h"
#include "uFixtureSet.h"
#include "uGenerate.h"
#include "uKindPanel.h"
#include "uMainForm.h"
#include "uNavigation.h"
#include "uPanelUtils.h"
#include "uProblemCount.h"
#include "uRecovery.h"
#include "uRuleDocument.h"
#include "uRuleTree.h"
#include "uSheetView.h"
#include "uValidation.h"
#include "uWhereUsed.h"

namespace {

// ---- the editor under test -------------------------------------------------------------------

// The resident set size of this process in bytes (0 where it cannot be read).
int64_t ResidentBytes() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return static_cast<int64_t>(resident) * 4096;
}

// One rule-set file per size, written once, and one editor window for all benchmarks.
struct TFixture {
    QTemporaryDir dir;
    std::map<int64_t, QString> files;
    std::map<int64_t, int64_t> fileBytes;
    std::unique_ptr<TRuleEditForm> form;

    QString File(int64_t elements) {
        auto it = files.find(elements);
        if (it != files.end()) return it->second;
        QString path = dir.filePath(QStringLiteral("set%1.rules").arg(elements));
        std::string bytes = GenerateRuleSet(elements)->SaveToBytes();
        WriteFileAtomically(QFile::encodeName(path).toStdString(), bytes);
        fileBytes[elements] = static_cast<int64_t>(bytes.size());
        return files[elements] = path;
    }
    TRuleEditForm& Form() {
        if (!form) {
            form = std::make_unique<TRuleEditForm>();
            form->SetDialogs(std::make_unique<TYesDialogs>());
            form->show();
            QApplication::processEvents();
        }
        return *form;
    }
    // Opens the set of that size unless it is already the one shown.
    void Open(int64_t elements) {
        QString path = File(elements);
        if (opened_ == elements) return;
        Form().OpenFile(path);
        QApplication::processEvents();
        opened_ = elements;
    }
    void Forget() { opened_ = -1; }

  private:
    int64_t opened_ = -1;
};

TFixture& Fixture() {
    static TFixture fixture;
    return fixture;
}

// The root of a kind, and the first or last element node under a node (through folders and skill
// groups).
QModelIndex Root(const TRuleEditForm& form, int32_t kind) {
    return form.ChildWithValue(QModelIndex(), kind);
}

QModelIndex Leaf(QModelIndex node, bool last) {
    const QAbstractItemModel* model = node.model();
    while (node.isValid() && model->rowCount(node) > 0)
        node = model->index(last ? model->rowCount(node) - 1 : 0, 0, node);
    return node;
}

int64_t CountNodes(const QAbstractItemModel* model, const QModelIndex& parent) {
    int64_t count = 0;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex child = model->index(row, 0, parent);
        count +=
            1 + (model->flags(child) & Qt::ItemNeverHasChildren ? 0 : CountNodes(model, child));
    }
    return count;
}

// ---- benchmarks --------------------------------------------------------------------------------

// Opening a file: reading it, replacing the set, building the tree, showing the general data,
// and the window's first paint of the new tree.
void BM_OpenToTree(benchmark::State& state) {
    TFixture& fx = Fixture();
    const int64_t elements = state.range(0);
    QString path = fx.File(elements);
    TRuleEditForm& form = fx.Form();
    // Start from an empty set with the heap given back, so the memory figure is that of the
    // large set alone.
    ReplaceRuleSet(std::make_unique<TRuleSet>());
    form.BuildTree(RuleSet());
    QApplication::processEvents();
    malloc_trim(0);
    const int64_t before = ResidentBytes();
    int64_t opened = before;
    bool first = true;
    for (auto _ : state) {
        form.OpenFile(path);
        QApplication::processEvents();
        if (first) {
            state.PauseTiming();
            malloc_trim(0);  // the file's bytes, read whole, are freed by now
            opened = ResidentBytes();
            state.ResumeTiming();
            first = false;
        }
    }
    fx.Forget();
    state.counters["elements"] = static_cast<double>(RuleSet().ElementCount());
    state.counters["nodes"] = static_cast<double>(CountNodes(form.TreeModel(), QModelIndex()));
    state.counters["file_MB"] = static_cast<double>(fx.fileBytes[elements]) / 1e6;
    // What the open set costs: the resident set after the first open less that with an empty set,
    // in MB and as a multiple of the file's size.
    state.counters["set_MB"] = static_cast<double>(opened - before) / 1e6;
    state.counters["set_per_file"] =
        static_cast<double>(opened - before) / static_cast<double>(fx.fileBytes[elements]);
}

// Moving the selection between two nodes of one kind: each move stores the panels into the
// element left and shows the next one. Kind 5 is measured for skills and skill groups apart.
struct TSelectCase {
    const char* name;
    int32_t kind;
    bool secondLevel;  // a skill group instead of a skill
};

const TSelectCase kSelectCases[] = {
    {"general", 20, false},  {"attribute", 1, false}, {"property", 2, false},
    {"crittable", 3, false}, {"perk", 4, false},      {"skillgroup", 5, true},
    {"skill", 5, false},     {"race", 6, false},      {"class", 7, false},
    {"weapon", 8, false},    {"armour", 9, false},    {"item", 10, false},
    {"spell", 11, false},
};

void BM_Select(benchmark::State& state, TSelectCase c) {
    TFixture& fx = Fixture();
    fx.Open(state.range(0));
    TRuleEditForm& form = fx.Form();
    const QAbstractItemModel* model = form.TreeModel();
    const QModelIndex root = Root(form, c.kind);
    QModelIndex a, b;
    if (c.kind == 20) {
        // The general data is a root: move between it and an attribute, and count both moves.
        a = root;
        b = Leaf(Root(form, 1), false);
    } else if (c.secondLevel) {
        a = model->index(0, 0, root);
        b = model->index(model->rowCount(root) - 1, 0, root);
    } else {
        a = Leaf(root, false);
        b = Leaf(root, true);
    }
    bool flip = false;
    for (auto _ : state) {
        form.SelectNode(flip ? a : b);
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations());
}

// A tour of every kind, one selection a kind, as a user browsing the whole tree would.
void BM_SelectTour(benchmark::State& state) {
    TFixture& fx = Fixture();
    fx.Open(state.range(0));
    TRuleEditForm& form = fx.Form();
    std::vector<QModelIndex> tour;
    for (const TSelectCase& c : kSelectCases) {
        const QModelIndex root = Root(form, c.kind);
        if (c.kind == 20)
            tour.push_back(root);
        else
            tour.push_back(c.secondLevel ? form.TreeModel()->index(0, 0, root) : Leaf(root, true));
    }
    size_t i = 0;
    for (auto _ : state) {
        form.SelectNode(tour[i]);
        i = (i + 1) % tour.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// Showing an element in its kind box, without the tree: the first and the last element of a list
// in turn, the box filled from each as the window fills it (the drop-down lists of other
// elements included). The cost should not grow with the size of the set.
struct TShowCase {
    const char* name;
    RuleList list;
    const char* box;
};
const TShowCase kShowCases[] = {{"weapon", rlWeapons, "ceAdvBox8"},
                                {"spell", rlSpells, "ceAdvBox11"},
                                {"perk", rlPerks, "ceAdvBox4"},
                                {"item", rlItems, "ceAdvBox10"},
                                {"race", rlRaces, "ceAdvBox6"}};

void BM_ShowElement(benchmark::State& state, const TShowCase& c) {
    TFixture& fx = Fixture();
    fx.Open(state.range(0));
    auto* box = fx.Form().findChild<TKindPanel*>(QString::fromLatin1(c.box));
    const TRuleDocument& doc = fx.Form().Document();
    const int32_t count = VisitList(doc.Set(), c.list, [](const auto& l) { return l.Count(); });
    const TAtom* first = doc.Element({c.list, 0});
    const TAtom* last = doc.Element({c.list, count - 1});
    if (!box || !first || !last) return state.SkipWithError("no box or no elements");
    bool flip = false;
    for (auto _ : state) {
        box->ShowElement(flip ? *first : *last);
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations());
}

// Opening the drop-down editor of a reference cell in the sheet of the items (the perk an item
// lends): the choice of every perk, the cell's perk selected in it.
void BM_SheetReferenceEditor(benchmark::State& state) {
    TFixture& fx = Fixture();
    fx.Open(state.range(0));
    TRuleEditForm& form = fx.Form();
    form.SelectNode(Root(form, 10));
    auto* table = form.findChild<TSheetTable*>(QStringLiteral("ceSheet"));
    const int column = table ? table->Sheet()->ColumnOfName(QStringLiteral("Perk")) : -1;
    if (column < 0) return state.SkipWithError("no sheet of the items with their perks");
    const QModelIndex cell = table->Sheet()->index(table->Sheet()->rowCount() / 2, column);
    QAbstractItemDelegate* delegate = table->itemDelegate();
    QStyleOptionViewItem option;
    int entries = 0;
    for (auto _ : state) {
        QWidget* editor = delegate->createEditor(table->viewport(), option, cell);
        delegate->setEditorData(editor, cell);
        entries = static_cast<QComboBox*>(editor)->count();
        delete editor;
    }
    state.counters["entries"] = entries;
    state.SetItemsProcessed(state.iterations());
}

// Adding an element at the end of the largest list and deleting it again (with the question
// answered Yes): two selections, one list append, one list delete and two tree changes.
void BM_AddDelete(benchmark::State& state) {
    TFixture& fx = Fixture();
    fx.Open(state.range(0));
    TRuleEditForm& form = fx.Form();
    form.SelectNode(Leaf(Root(form, 10), true));  // items, the longest flat list
    const int32_t count = RuleSet().Items.Count();
    for (auto _ : state) {
        form.sbAddClick();
        form.sbDeleteClick();
    }
    if (RuleSet().Items.Count() != count) state.SkipWithError("add and delete did not pair up");
    state.SetItemsProcessed(state.iterations());
}

// One keystroke in the find box, as the user sees it: the search over every element's name and
// the list of results filled (at most the shown number). The two texts alternate, so each
// keystroke searches anew.
void BM_FindKeystroke(benchmark::State& state) {
    TFixture& fx = Fixture();
    fx.Open(state.range(0));
    QLineEdit* box = fx.Form().FindPanel()->Box();
    const QString name = ToQt(RuleSet().Skills.GetByIndex(0)->Name);
    const QString texts[] = {name.left(2).toUpper(), name.left(3)};
    int i = 0;
    for (auto _ : state)
        box->setText(texts[i++ % 2]);
    state.counters["results"] = fx.Form().FindPanel()->Results()->count();
    box->clear();
    state.SetItemsProcessed(state.iterations());
}

// The first keystroke in the find box after a change of the set: an element renamed, added or
// taken out, or that step undone (every other round). The change is made with the box empty and
// outside the measured time; the keystroke then searches the set as it is now.
struct TChangeCase {
    const char* name;
    void (*change)(TRuleDocument& doc, bool undo);
};
const TChangeCase kChangeCases[] = {
    {"rename",
     [](TRuleDocument& doc, bool undo) {
         if (undo) return doc.Undo();
         doc.Edit({rlSkills, 0}, QStringLiteral("имя"),
                  [](TAtom& e) { e.Name = FromQt(ToQt(e.Name) + QStringLiteral("ов")); });
     }},
    {"add",
     [](TRuleDocument& doc, bool undo) {
         if (undo) return doc.Undo();
         doc.Add(rlItems);
     }},
    {"delete",
     [](TRuleDocument& doc, bool undo) {
         if (undo) return doc.Undo();
         doc.Remove({{rlItems, 0}}, QStringLiteral("удаление"));
     }},
};

void BM_FindAfterChange(benchmark::State& state, const TChangeCase& c) {
    TFixture& fx = Fixture();
    fx.Open(state.range(0));
    TRuleDocument& doc = fx.Form().Document();
    QLineEdit* box = fx.Form().FindPanel()->Box();
    const QString name = ToQt(RuleSet().Skills.GetByIndex(0)->Name);
    const QString texts[] = {name.left(2).toUpper(), name.left(3)};
    const int32_t items = RuleSet().Items.Count();
    box->setText(texts[1]);  // the index made once, as by an earlier search
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        box->clear();
        c.change(doc, i % 2 == 1);
        state.ResumeTiming();
        box->setText(texts[i++ % 2]);
    }
    if (i % 2 == 1) c.change(doc, true);
    if (RuleSet().Items.Count() != items) state.SkipWithError("the changes did not pair up");
    box->clear();
    state.SetItemsProcessed(state.iterations());
}

// Making the find index from the whole set, as the find box does once for a set just opened.
void BM_FindIndex(benchmark::State& state) {
    Fixture().Open(state.range(0));
    TElementFinder finder;
    for (auto _ : state)
        finder.Build(RuleSet());
    state.SetItemsProcessed(state.iterations());
}

// The panel "Где используется" for a skill: every reference found and each told in words.
void BM_WhereUsed(benchmark::State& state) {
    Fixture().Open(state.range(0));
    const TRuleSet& set = RuleSet();
    size_t lines = 0;
    for (auto _ : state) {
        const std::vector<TUsage> usages = FindUsages(set, {rlSkills, 0});
        for (const TUsage& usage : usages)
            benchmark::DoNotOptimize(UsageText(set, usage));
        lines = usages.size();
    }
    state.counters["references"] = static_cast<double>(lines);
    state.SetItemsProcessed(state.iterations());
}

// The panel "Где используется" kept open while an element is selected: the references found and
// the list shown and painted, as the user sees it. A skill is named in a few places, a critical
// table by weapons' attacks, a skill group by its skills and spells, and a primary attribute by
// the formulas of many attributes and skills.
struct TUsedCase {
    const char* name;
    RuleList list;
    bool named;  // the first element with an Ident formulas can use, else the first one
};
const TUsedCase kUsedCases[] = {{"skill", rlSkills, false},
                                {"table", rlCritTables, false},
                                {"group", rlSkillGroups, false},
                                {"attribute", rlAttributes, true}};

void BM_WhereUsedPanel(benchmark::State& state, const TUsedCase& c) {
    TFixture& fx = Fixture();
    fx.Open(state.range(0));
    TRuleEditForm& form = fx.Form();
    TElementRef target{c.list, 0};
    if (c.named)
        while (target.Index < RuleSet().Attributes.Count() &&
               IsBlank(RuleSet().Attributes.GetByIndex(target.Index)->Ident))
            ++target.Index;
    form.SelectNode(form.TreeModel()->NodeOf(target));
    form.sbWhereUsedClick();
    TWhereUsedPanel* panel = form.WhereUsedPanel();
    for (auto _ : state) {
        panel->ShowFor(target);
        panel->repaint();
    }
    state.counters["references"] = panel->List()->model()->rowCount();
    panel->hide();
    state.SetItemsProcessed(state.iterations());
}

// The processor time this thread has used, in seconds.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The window thread's share of work that runs between its events: the event loop is run until
// `done` holds, and each of its passes is timed, by the clock and by the thread's processor time
// (on a busy machine the clock also counts the time other programs had the processor). The
// longest pass is how long the window was held at once; the sums are all the time the work took
// from it.
struct TGuiTime {
    double Total = 0;  // seconds by the clock
    double Longest = 0;
    double Cpu = 0;  // seconds of processor time
    double LongestCpu = 0;
    int64_t Passes = 0;

    void Add(double wall, double cpu) {
        Total += wall;
        Longest = std::max(Longest, wall);
        Cpu += cpu;
        LongestCpu = std::max(LongestCpu, cpu);
        ++Passes;
    }
    void Add(const TGuiTime& other) {
        Total += other.Total;
        Longest = std::max(Longest, other.Longest);
        Cpu += other.Cpu;
        LongestCpu = std::max(LongestCpu, other.LongestCpu);
        Passes += other.Passes;
    }
};

// Times one call on this thread into the sums.
template <class Work>
void Timed(TGuiTime& time, Work work) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ThreadSeconds();
    work();
    time.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
             ThreadSeconds() - cpu);
}

template <class Done>
void RunEventsUntil(TGuiTime& time, Done done) {
    while (!done()) {
        const int64_t passes = time.Passes;
        const double total = time.Total;
        Timed(time, [] { QApplication::processEvents(); });
        // Nothing to do on this thread (the other thread is at work): let it have the processor.
        if (time.Passes > passes && time.Total - total < 50e-6)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ReportGuiTime(benchmark::State& state, const TGuiTime& time) {
    const auto runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["longest_event_ms"] = time.Longest * 1e3;
    state.counters["longest_event_cpu_ms"] = time.LongestCpu * 1e3;
    state.counters["gui_cpu_ms"] = time.Cpu * 1e3 / runs;
    state.counters["events"] = static_cast<double>(time.Passes) / runs;
}

// What an autosave costs the window: the set made into bytes on the GUI thread, in slices between
// its events; the file itself is written by the recovery thread. The time is the window thread's
// time per autosave; longest_event_ms is the longest it was held at once.
void BM_AutosaveGuiThread(benchmark::State& state) {
    TFixture& fx = Fixture();
    fx.Open(state.range(0));
    TGuiTime opening;  // the count of the opening is not the autosave's
    RunEventsUntil(opening, [&] { return !fx.Form().Problems()->Pending(); });
    TRecovery recovery(RuleDocument(), fx.dir.filePath(QStringLiteral("recovery")));
    int64_t written = 0;
    QObject::connect(&recovery, &TRecovery::Written, [&written] { ++written; });
    TGuiTime all;
    for (auto _ : state) {
        TGuiTime time;
        const int64_t before = written;
        Timed(time, [&] { recovery.WriteNow(); });  // the first slice runs at once
        RunEventsUntil(time, [&] { return written > before; });
        state.SetIterationTime(time.Total);
        all.Add(time);
    }
    ReportGuiTime(state, all);
    state.SetItemsProcessed(state.iterations());
}

// A recount after an edit, as the window lives it: the edit of an item's name (not timed), then
// the pause, the count (on the window thread up to the inline limit; above it, the copy in slices
// and the count on the other thread) and the counter and the tree's marks shown. The time is the
// window thread's time per recount; longest_event_ms the longest it was held at once; latency_ms
// the time from the edit to the count shown, the pause before the count included; count_cpu_ms
// what the count alone costs.
void BM_Recount(benchmark::State& state) {
    TFixture& fx = Fixture();
    fx.Open(state.range(0));
    TRuleEditForm& form = fx.Form();
    TProblemCounter* counter = form.Problems();
    TRuleDocument& doc = form.Document();
    TGuiTime opening;  // the count of the opening first
    RunEventsUntil(opening, [&] { return !counter->Pending(); });
    const TElementRef item{rlItems, RuleSet().Items.Count() / 2};
    const std::string name = RuleSet().Items.GetByIndex(item.Index)->Name.Str();
    bool flip = false;
    int64_t counted = 0;
    const QMetaObject::Connection connection =
        QObject::connect(counter, &TProblemCounter::Counted, [&counted] { ++counted; });
    TGuiTime all;
    double latency = 0;
    for (auto _ : state) {
        doc.Edit(item, QStringLiteral("имя"),
                 [&](TAtom& a) { a.Name = flip ? name : std::string("X"); });
        flip = !flip;
        const int64_t before = counted;
        const auto start = std::chrono::steady_clock::now();
        TGuiTime time;
        RunEventsUntil(time, [&] { return counted > before && !counter->Pending(); });
        latency += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(time.Total);
        all.Add(time);
    }
    QObject::disconnect(connection);
    fx.Forget();
    ReportGuiTime(state, all);
    // What the count itself costs, on whichever thread it runs.
    TGuiTime count;
    Timed(count, [&] { benchmark::DoNotOptimize(CountProblems(doc.Set(), true)); });
    state.counters["count_cpu_ms"] = count.Cpu * 1e3;
    state.counters["latency_ms"] = latency * 1e3 / static_cast<double>(state.iterations());
    state.counters["problems"] = static_cast<double>(counter->Count());
    state.SetItemsProcessed(state.iterations());
}

// The panels' edit of an element made a step: the name typed into the common panel, then the
// commit that stores the panel and puts the step on the history (the tree node follows).
void BM_CommitEdit(benchmark::State& state) {
    TFixture& fx = Fixture();
    fx.Open(state.range(0));
    TRuleEditForm& form = fx.Form();
    form.SelectNode(Leaf(Root(form, 10), true));
    auto* name = form.findChild<QLineEdit*>(QStringLiteral("ceName"));
    bool flip = false;
    for (auto _ : state) {
        name->setText(flip ? QStringLiteral("Верёвка") : QStringLiteral("Канат"));
        form.TreeChanging();
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations());
}

// Undoing and redoing that step: each puts the element's record back, tells the tree and shows
// the element again. Counted per undo or redo. An item by default, a weapon, a spell or a perk
// by the kind given (their boxes have the most drop-down lists of other elements).
void BM_UndoRedoEdit(benchmark::State& state, int32_t kind) {
    TFixture& fx = Fixture();
    fx.Open(state.range(0));
    TRuleEditForm& form = fx.Form();
    form.SelectNode(Leaf(Root(form, kind), true));
    form.findChild<QLineEdit*>(QStringLiteral("ceName"))->setText(QStringLiteral("Фонарь"));
    form.TreeChanging();
    TRuleDocument& doc = form.Document();
    for (auto _ : state) {
        doc.Undo();
        doc.Redo();
    }
    if (!doc.History().canUndo()) state.SkipWithError("no step to undo");
    state.SetItemsProcessed(2 * state.iterations());
}

// Undoing and redoing the delete of an item in the middle of the largest flat list: the element
// goes back to its place in the list and its node to its row in the tree, then out again.
void BM_UndoRedoDelete(benchmark::State& state) {
    TFixture& fx = Fixture();
    fx.Open(state.range(0));
    TRuleEditForm& form = fx.Form();
    const QModelIndex items = Root(form, 10);
    form.SelectNode(form.TreeModel()->index(form.TreeModel()->rowCount(items) / 2, 0, items));
    form.sbDeleteClick();
    TRuleDocument& doc = form.Document();
    const int32_t count = RuleSet().Items.Count();
    for (auto _ : state) {
        doc.Undo();
        doc.Redo();
    }
    if (RuleSet().Items.Count() != count) state.SkipWithError("undo and redo did not pair up");
    doc.Undo();
    state.SetItemsProcessed(2 * state.iterations());
}

// The memory of the history after 1,000 steps of every kind of element (the panel's commit of a
// typed name, turn by turn over the kinds' last elements): the bytes its steps hold, in total
// and per step, and the growth of the resident set.
void BM_HistoryMemory(benchmark::State& state) {
    TFixture& fx = Fixture();
    fx.Open(state.range(0));
    TRuleEditForm& form = fx.Form();
    auto* name = form.findChild<QLineEdit*>(QStringLiteral("ceName"));
    std::vector<QModelIndex> nodes;
    for (const TSelectCase& c : kSelectCases)
        if (c.kind != 20 && !c.secondLevel) nodes.push_back(Leaf(Root(form, c.kind), true));
    TRuleDocument& doc = form.Document();
    malloc_trim(0);
    const int64_t before = ResidentBytes();
    for (auto _ : state) {
        for (int step = 0; step < 1000; ++step) {
            form.SelectNode(nodes[size_t(step) % nodes.size()]);
            name->setText(QStringLiteral("Шаг %1").arg(step));
            form.TreeChanging();
        }
    }
    malloc_trim(0);
    const size_t bytes = doc.HistoryBytes();
    state.counters["steps"] = doc.History().count();
    state.counters["history_KB"] = static_cast<double>(bytes) / 1e3;
    state.counters["bytes_per_step"] =
        static_cast<double>(bytes) / std::max(1, doc.History().count());
    state.counters["rss_growth_MB"] = static_cast<double>(ResidentBytes() - before) / 1e6;
    fx.Forget();  // the set was changed: the next benchmark opens it afresh
}

// The peak resident memory of opening a set, its first problem count and an autosave, against
// its file's size. The kernel's high-water mark of the process is reset once the file is made
// (and the generator's memory given back), so the peak is that of the editor's work alone, with
// the window and an empty set already there (rss_before_MB). Run it alone, on a fresh process.
int64_t PeakResidentBytes() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return static_cast<int64_t>(kb) * 1024;
}

void BM_OpenCountAutosavePeak(benchmark::State& state) {
    TFixture& fx = Fixture();
    fx.File(state.range(0));
    fx.Form();
    malloc_trim(0);
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);  // resets the high-water mark to the resident set as it is now
        std::fclose(f);
    }
    const int64_t before = ResidentBytes();
    for (auto _ : state) {
        fx.Open(state.range(0));
        TGuiTime count;
        RunEventsUntil(count, [&] { return !fx.Form().Problems()->Pending(); });
        TRecovery recovery(RuleDocument(), fx.dir.filePath(QStringLiteral("recovery")));
        bool written = false;
        QObject::connect(&recovery, &TRecovery::Written, [&written] { written = true; });
        recovery.WriteNow();
        TGuiTime autosave;
        RunEventsUntil(autosave, [&] { return written; });
    }
    const double file = static_cast<double>(fx.fileBytes[state.range(0)]);
    const double peak = static_cast<double>(PeakResidentBytes());
    state.counters["file_MB"] = file / 1e6;
    state.counters["rss_before_MB"] = static_cast<double>(before) / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_x_file"] = peak / file;
    fx.Forget();
}

// 1,000 to 100,000 elements; with YART_BENCH_HUGE set in the environment also 1,000,000.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
    if (qEnvironmentVariableIsSet("YART_BENCH_HUGE")) b->Arg(1000000);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    benchmark::RegisterBenchmark("BM_OpenToTree", BM_OpenToTree)->Apply(Sizes)->Iterations(3);
    for (const TSelectCase& c : kSelectCases)
        benchmark::RegisterBenchmark((std::string("BM_Select/") + c.name).c_str(), BM_Select, c)
            ->Apply(Sizes)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_SelectTour", BM_SelectTour)
        ->Apply(Sizes)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_AddDelete", BM_AddDelete)
        ->Apply(Sizes)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_CommitEdit", BM_CommitEdit)
        ->Apply(Sizes)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_UndoRedoEdit", BM_UndoRedoEdit, 10)
        ->Apply(Sizes)
        ->Unit(benchmark::kMicrosecond);
    for (const auto& [name, kind] : {std::pair{"weapon", 8}, {"spell", 11}, {"perk", 4}})
        benchmark::RegisterBenchmark((std::string("BM_UndoRedoEdit/") + name).c_str(),
                                     BM_UndoRedoEdit, kind)
            ->Apply(Sizes)
            ->Unit(benchmark::kMicrosecond);
    for (const TShowCase& c : kShowCases)
        benchmark::RegisterBenchmark((std::string("BM_ShowElement/") + c.name).c_str(),
                                     BM_ShowElement, c)
            ->Apply(Sizes)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_SheetReferenceEditor", BM_SheetReferenceEditor)
        ->Apply(Sizes)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_UndoRedoDelete", BM_UndoRedoDelete)
        ->Apply(Sizes)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_HistoryMemory", BM_HistoryMemory)->Apply(Sizes)->Iterations(1);
    benchmark::RegisterBenchmark("BM_OpenCountAutosavePeak", BM_OpenCountAutosavePeak)
        ->Apply(Sizes)
        ->Iterations(1);

    benchmark::RegisterBenchmark("BM_AutosaveGuiThread", BM_AutosaveGuiThread)
        ->Apply(Sizes)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Recount", BM_Recount)
        ->Apply(Sizes)
        ->UseManualTime()
        ->Iterations(4)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FindKeystroke", BM_FindKeystroke)
        ->Apply(Sizes)
        ->Unit(benchmark::kMillisecond);
    for (const TChangeCase& c : kChangeCases)
        benchmark::RegisterBenchmark((std::string("BM_FindAfterChange/") + c.name).c_str(),
                                     BM_FindAfterChange, c)
            ->Apply(Sizes)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FindIndex", BM_FindIndex)
        ->Apply(Sizes)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_WhereUsed", BM_WhereUsed)
        ->Apply(Sizes)
        ->Unit(benchmark::kMillisecond);
    for (const TUsedCase& c : kUsedCases)
        benchmark::RegisterBenchmark((std::string("BM_WhereUsedPanel/") + c.name).c_str(),
                                     BM_WhereUsedPanel, c)
            ->Apply(Sizes)
            ->Unit(benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    Fixture().form.reset();
    benchmark::Shutdown();
    return 0;
}
