// Benchmarks of the editor window on large rule sets: opening a file to a usable tree, moving the
// selection between nodes of every kind (each move stores the node left and shows the new one),
// and adding and deleting at the end of a large list. Runs offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "uData.h"
#include "uDialogs.h"
#include "uMainForm.h"
#include "uRuleTree.h"

namespace {

// Answers every question with Yes and never shows a window.
class TYesDialogs : public TDialogs {
  public:
    Answer Confirm(QWidget*, const QString&) override { return No; }
    bool AskWarning(QWidget*, const QString&) override { return true; }
    void Error(QWidget*, const QString&) override {}
    void Warning(QWidget*, const QString&) override {}
    QString OpenFileName(QWidget*) override { return {}; }
    QString SaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
};

// ---- a large rule set ------------------------------------------------------------------------

// A small deterministic generator, so every run measures the same set.
class TRandom {
  public:
    uint32_t Below(uint32_t bound) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return bound ? static_cast<uint32_t>((state_ >> 33) % bound) : 0;
    }
    int32_t Between(int32_t lo, int32_t hi) {
        return lo + static_cast<int32_t>(Below(static_cast<uint32_t>(hi - lo + 1)));
    }

  private:
    uint64_t state_ = 20240501;
};

std::string Text(const char* stem, int64_t n) {
    return W(stem) + " " + std::to_string(n);
}

// A set of `total` elements spread over the kinds about as in a real rule set, with names,
// descriptions, formulas, attacks, changes, critical rows and references that name existing
// elements.
std::unique_ptr<TRuleSet> MakeLargeSet(int64_t total) {
    auto rs = std::make_unique<TRuleSet>();
    rs->Name = W("Большой набор");
    rs->Author = W("Генератор");
    rs->Stamp = 123456;
    rs->LevelName = W("Уровень");
    TRandom random;
    auto share = [&](int perMille) { return std::max<int64_t>(1, total * perMille / 1000); };
    const std::string description =
        W("Подробное описание элемента правил, в котором автор объясняет его назначение.");

    std::vector<int32_t> systems, secondaries, skills, groups, perks, crits;
    for (int64_t i = 0; i < share(60); ++i) {
        TAttribute* a = rs->Attributes.AddNew();
        a->Group = static_cast<uint8_t>(i % 4);
        a->Name = Text("Характеристика", i);
        a->Description = description;
        a->Ident = "A" + std::to_string(i);
        a->Formula = "(A0+A1)/2+" + std::to_string(i % 7);
        a->Measure = W("очки");
        if (a->Group == agSystem) systems.push_back(a->Code);
        if (a->Group == agSecondary) secondaries.push_back(a->Code);
    }
    for (TAttribute& a : rs->Attributes)
        if (a.Group == agPrimary && !systems.empty()) {
            a.Min = systems[random.Below(static_cast<uint32_t>(systems.size()))];
            a.Max = systems[random.Below(static_cast<uint32_t>(systems.size()))];
        }
    for (int64_t i = 0; i < share(40); ++i) {
        TTrait* t = rs->Traits.AddNew();
        t->Group = static_cast<uint8_t>(1 + i % 2);
        t->Name = Text("Свойство", i);
        t->Description = description;
    }
    for (int64_t i = 0; i < share(10); ++i) {
        TSkillGroup* g = rs->SkillGroups.AddNew();
        g->Name = Text("Группа умений", i);
        groups.push_back(g->Code);
    }
    for (int64_t i = 0; i < share(150); ++i) {
        TSkill* s = rs->Skills.AddNew();
        s->SkillGroup = groups[static_cast<size_t>(i) % groups.size()];
        s->Name = Text("Умение", i);
        s->Description = description;
        s->Ident = "S" + std::to_string(i);
        s->Formula = "A0*2+" + std::to_string(i % 5);
        s->Penalty = static_cast<int32_t>(i % 3);
        if (!secondaries.empty() && i % 4 == 0)
            s->Resist = secondaries[static_cast<size_t>(i) % secondaries.size()];
        skills.push_back(s->Code);
    }
    for (int64_t i = 0; i < share(200); ++i) {
        TPerk* p = rs->Perks.AddNew();
        p->Group = static_cast<uint8_t>(1 + i % 5);
        p->PrizeLevel = static_cast<int32_t>(1 + i % 5);
        p->Name = Text("Особенность", i);
        p->Description = description;
        for (int32_t c = 0; c < 1 + static_cast<int32_t>(i % 4); ++c)
            p->AddChange(ckSkillChange, skills[random.Below(static_cast<uint32_t>(skills.size()))],
                         random.Between(-3, 5));
        perks.push_back(p->Code);
    }
    for (int64_t i = 0; i < share(20); ++i) {
        TCritTable* t = rs->CritTables.AddNew();
        t->Name = Text("Таблица", i);
        for (int32_t row = 0; row < CritRowCount; ++row) {
            t->Events[static_cast<size_t>(row)].Text = Text("Событие", row);
            t->Events[static_cast<size_t>(row)].Flags = static_cast<uint16_t>(random.Below(1024));
        }
        crits.push_back(t->Code);
    }
    for (int64_t i = 0; i < share(20); ++i) {
        TRace* r = rs->Races.AddNew();
        r->Name = Text("Раса", i);
        r->Description = description;
        r->Perk = perks[static_cast<size_t>(i) % perks.size()];
        r->Skills = {groups[static_cast<size_t>(i) % groups.size()], 3};
    }
    for (int64_t i = 0; i < share(20); ++i) {
        TClass* c = rs->Classes.AddNew();
        c->Name = Text("Класс", i);
        c->Description = description;
        c->Perk = perks[static_cast<size_t>(i) % perks.size()];
        for (int32_t k = 0; k < 3; ++k)
            c->AddSkills(groups[static_cast<size_t>(i + k) % groups.size()], 2 + k);
    }
    for (int64_t i = 0; i < share(100); ++i) {
        TWeapon* w = rs->Weapons.AddNew();
        w->Name = Text("Оружие", i);
        w->Description = description;
        w->Price = random.Between(1, 500);
        for (int32_t k = 0; k < 1 + static_cast<int32_t>(i % 3); ++k) {
            TWeaponAttack attack;
            attack.SetName(Text("Удар", k));
            attack.Skill = skills[random.Below(static_cast<uint32_t>(skills.size()))];
            attack.CritTable = crits[random.Below(static_cast<uint32_t>(crits.size()))];
            w->Attacks.push_back(attack);
        }
    }
    for (int64_t i = 0; i < share(100); ++i) {
        TArmor* a = rs->Armors.AddNew();
        a->Group = static_cast<uint8_t>(i % 6);
        a->Name = Text("Броня", i);
        a->Description = description;
        a->Perk = perks[static_cast<size_t>(i) % perks.size()];
    }
    for (int64_t i = 0; i < share(200); ++i) {
        TItem* it = rs->Items.AddNew();
        it->Name = Text("Предмет", i);
        it->Description = description;
        it->Price = random.Between(1, 100);
    }
    for (int64_t i = 0; i < share(80); ++i) {
        TSpell* s = rs->Spells.AddNew();
        s->Name = Text("Заклинание", i);
        s->Description = description;
        s->SkillGroup = groups[static_cast<size_t>(i) % groups.size()];
        s->Cost = std::to_string(1 + i % 9);
        s->Range = "10";
        for (int32_t k = 0; k < 2; ++k)
            s->AddDemand(skills[random.Below(static_cast<uint32_t>(skills.size()))], 1 + k);
    }
    rs->ArmorSkill = skills.front();
    rs->CritSkill = skills.back();
    rs->DodgeSkill = skills[skills.size() / 2];
    rs->NaturalHand = rs->Weapons.GetByIndex(0)->Code;
    rs->NaturalFoot = rs->Weapons.GetByIndex(rs->Weapons.LastIndex())->Code;
    rs->NaturalHead = rs->NaturalHand;
    return rs;
}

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
        std::string bytes = MakeLargeSet(elements)->SaveToBytes();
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
    // Start from a small set, so the memory figure is that of the large one alone.
    ReplaceRuleSet(std::make_unique<TRuleSet>());
    form.BuildTree(RuleSet());
    QApplication::processEvents();
    const int64_t before = ResidentBytes();
    int64_t after = before;
    for (auto _ : state) {
        form.OpenFile(path);
        QApplication::processEvents();
        after = std::max(after, ResidentBytes());
    }
    fx.Forget();
    state.counters["elements"] = static_cast<double>(RuleSet().ElementCount());
    state.counters["nodes"] = static_cast<double>(CountNodes(form.TreeModel(), QModelIndex()));
    state.counters["file_MB"] = static_cast<double>(fx.fileBytes[elements]) / 1e6;
    // Peak growth of the resident set while the set is open (the old set is freed on replace).
    state.counters["rss_growth_MB"] = static_cast<double>(after - before) / 1e6;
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

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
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

    benchmark::RunSpecifiedBenchmarks();
    Fixture().form.reset();
    benchmark::Shutdown();
    return 0;
}
