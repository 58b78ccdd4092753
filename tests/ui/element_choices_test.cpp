// The kept choices of elements: they follow the document's steps, their undo and redo row by row
// (never a reset for one element), come out as a choice made anew from the set would after any
// run of steps, find every code where a walk would, and keep the combo boxes that show them on
// the entry they show.
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>
#include <random>

#include "uData.h"
#include "uElementChoices.h"
#include "uFixtureSet.h"
#include "uPanelTestKit.h"
#include "uPanelUtils.h"
#include "uSheetView.h"
#include "uWeaponPanel.h"

namespace {

// Two skill groups; skills of both, of none and of a group past the groups' LastCode; perks of
// three groups; two critical tables.
std::unique_ptr<TRuleSet> SmallSet() {
    auto rs = std::make_unique<TRuleSet>();
    rs->SkillGroups.AddNew()->Name = W("Бой");       // 1
    rs->SkillGroups.AddNew()->Name = W("Стрельба");  // 2
    auto skill = [&](const char* name, int32_t group) {
        TSkill* s = rs->Skills.AddNew();
        s->Name = W(name);
        s->SkillGroup = group;
    };
    skill("Луки", 2);          // 1
    skill("Мечи", 1);          // 2
    skill("Без группы", 0);    // 3
    skill("Чужая группа", 7);  // 4
    skill("Дубины", 1);        // 5
    auto perk = [&](const char* name, uint8_t group) {
        TPerk* p = rs->Perks.AddNew();
        p->Name = W(name);
        p->Group = group;
    };
    perk("Кольцо", pgItem);           // 1
    perk("Ночное зрение", pgRacial);  // 2
    perk("Амулет", pgItem);           // 3
    perk("Клич", pgClassFeature);     // 4
    rs->CritTables.AddNew()->Name = W("Рубящее");
    rs->CritTables.AddNew()->Name = W("Колющее");
    rs->Modified = false;
    return rs;
}

// The entries of a model as "name=code".
QStringList Entries(const QAbstractItemModel& model) {
    QStringList entries;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        entries << index.data().toString() + QLatin1Char('=') +
                       QString::number(index.data(Qt::UserRole).toInt());
    }
    return entries;
}

QString Entry(const char* name, int32_t code) {
    return Q(name) + QLatin1Char('=') + QString::number(code);
}

// One step on the document, made through it as the editor makes its steps.
using TStep = std::function<void(TRuleDocument&)>;

void Rename(TRuleDocument& doc, TElementRef ref, const char* name) {
    doc.Edit(ref, QStringLiteral("имя"), [name](TAtom& e) { e.Name = W(name); });
}

void Recode(TRuleDocument& doc, TElementRef ref, int32_t code) {
    TRuleChange change(doc, QStringLiteral("код"));
    change.SetCode(ref, code);
    change.Commit();
}

void SetPerkGroup(TRuleDocument& doc, int32_t index, uint8_t group) {
    doc.Edit({rlPerks, index}, QStringLiteral("группа"),
             [group](TAtom& e) { static_cast<TPerk&>(e).Group = group; });
}

void SetSkillGroup(TRuleDocument& doc, int32_t index, int32_t group) {
    doc.Edit({rlSkills, index}, QStringLiteral("группа"),
             [group](TAtom& e) { static_cast<TSkill&>(e).SkillGroup = group; });
}

// A set of every kind of element with codes, names and groups at random (a few codes twice).
std::unique_ptr<TRuleSet> RandomSet(std::mt19937& random) {
    auto rs = std::make_unique<TRuleSet>();
    auto below = [&random](uint32_t n) { return static_cast<int32_t>(random() % n); };
    for (int i = 0; i < 4; ++i)
        rs->SkillGroups.AddNew()->Name = W("Группа ") + std::to_string(i);
    for (int i = 0; i < 30; ++i) {
        TSkill* s = rs->Skills.AddNew();
        s->Name = W("Умение ") + std::to_string(i);
        s->SkillGroup = below(7) - 1;
        TPerk* p = rs->Perks.AddNew();
        p->Name = W("Черта ") + std::to_string(i);
        p->Group = static_cast<uint8_t>(below(5));
        TAttribute* a = rs->Attributes.AddNew();
        a->Name = W("Хар ") + std::to_string(i);
        a->Group = static_cast<uint8_t>(below(4));
    }
    rs->Perks.SetCode(rs->Perks.GetByIndex(20), rs->Perks.GetByIndex(3)->Code);
    rs->Skills.SetCode(rs->Skills.GetByIndex(25), rs->Skills.GetByIndex(2)->Code);
    rs->Modified = false;
    return rs;
}

// A copy of a set through its bytes.
std::unique_ptr<TRuleSet> Copy(const TRuleSet& set) {
    auto copy = std::make_unique<TRuleSet>();
    if (!copy->LoadFromBytes(set.SaveToBytes(), true)) qFatal("the set does not load");
    return copy;
}

}  // namespace

Q_DECLARE_METATYPE(TStep)

class ElementChoicesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TRuleDocument> doc;

    TElementChoices& Choices() { return TElementChoices::Of(*doc); }

  private slots:
    void init() {
        doc = std::make_unique<TRuleDocument>();
        doc->Replace(SmallSet());
    }

    // Each step shows at once in the kept choice, row by row; its undo and its redo too.
    void followsEveryStepAndItsUndo_data() {
        QTest::addColumn<int>("choice");  // 0 item perks, 1 skills by group
        QTest::addColumn<TStep>("step");
        QTest::addColumn<QStringList>("after");
        const QStringList none{Entry("(отсутствует)", 0)};
        QTest::newRow("perk added") << 0 << TStep([](TRuleDocument& d) {
            d.Add(rlPerks, [](TAtom& e) {
                e.Name = W("Серьги");
                static_cast<TPerk&>(e).Group = pgItem;
            });
        }) << none + QStringList{Entry("Кольцо", 1), Entry("Амулет", 3), Entry("Серьги", 5)};
        QTest::newRow("two perks added and one taken out in one step")
            << 0 << TStep([](TRuleDocument& d) {
                   TRuleChange change(d, QStringLiteral("+"));
                   for (const char* name : {"Серьги", "Пояс"}) {
                       TAtom& perk = change.Append(rlPerks);
                       perk.Name = W(name);
                       static_cast<TPerk&>(perk).Group = pgItem;
                   }
                   change.Remove({rlPerks, 0});
                   change.Commit();
               })
            << none + QStringList{Entry("Амулет", 3), Entry("Серьги", 5), Entry("Пояс", 6)};
        QTest::newRow("perk of another group added")
            << 0 << TStep([](TRuleDocument& d) { d.Add(rlPerks); })
            << none + QStringList{Entry("Кольцо", 1), Entry("Амулет", 3)};
        QTest::newRow("perk taken out") << 0 << TStep([](TRuleDocument& d) {
            d.Remove({{rlPerks, 0}}, QStringLiteral("-"));
        }) << none + QStringList{Entry("Амулет", 3)};
        QTest::newRow("perk renamed") << 0 << TStep([](TRuleDocument& d) {
            Rename(d, {rlPerks, 2}, "Оберег");
        }) << none + QStringList{Entry("Кольцо", 1), Entry("Оберег", 3)};
        QTest::newRow("perk given another code") << 0 << TStep([](TRuleDocument& d) {
            Recode(d, {rlPerks, 0}, 40);
        }) << none + QStringList{Entry("Кольцо", 40), Entry("Амулет", 3)};
        QTest::newRow("perk into the group") << 0 << TStep([](TRuleDocument& d) {
            SetPerkGroup(d, 1, pgItem);
        }) << none + QStringList{Entry("Кольцо", 1), Entry("Ночное зрение", 2), Entry("Амулет", 3)};
        QTest::newRow("perk out of the group")
            << 0 << TStep([](TRuleDocument& d) { SetPerkGroup(d, 0, pgRacial); })
            << none + QStringList{Entry("Амулет", 3)};
        QTest::newRow("skill added to the first group")
            << 1 << TStep([](TRuleDocument& d) {
                   d.Add(rlSkills, [](TAtom& e) {
                       e.Name = W("Копья");
                       static_cast<TSkill&>(e).SkillGroup = 1;
                   });
               })
            << QStringList{Entry("Мечи", 2), Entry("Дубины", 5), Entry("Копья", 6),
                           Entry("Луки", 1)};
        QTest::newRow("skill moved to a later group")
            << 1 << TStep([](TRuleDocument& d) { SetSkillGroup(d, 1, 2); })
            << QStringList{Entry("Дубины", 5), Entry("Луки", 1), Entry("Мечи", 2)};
        QTest::newRow("skill moved to an earlier group")
            << 1 << TStep([](TRuleDocument& d) { SetSkillGroup(d, 0, 1); })
            << QStringList{Entry("Луки", 1), Entry("Мечи", 2), Entry("Дубины", 5)};
        QTest::newRow("skill into a group")
            << 1 << TStep([](TRuleDocument& d) { SetSkillGroup(d, 2, 2); })
            << QStringList{Entry("Мечи", 2), Entry("Дубины", 5), Entry("Луки", 1),
                           Entry("Без группы", 3)};
        QTest::newRow("skill taken out") << 1 << TStep([](TRuleDocument& d) {
            d.Remove({{rlSkills, 1}}, QStringLiteral("-"));
        }) << QStringList{Entry("Дубины", 5), Entry("Луки", 1)};
        QTest::newRow("skill group added: its skills come in")
            << 1 << TStep([](TRuleDocument& d) {
                   for (int i = 0; i < 5; ++i)
                       d.Add(rlSkillGroups);
               })
            << QStringList{Entry("Мечи", 2), Entry("Дубины", 5), Entry("Луки", 1),
                           Entry("Чужая группа", 4)};
    }
    void followsEveryStepAndItsUndo() {
        QFETCH(int, choice);
        QFETCH(TStep, step);
        QFETCH(QStringList, after);
        TKeptChoices* model =
            choice == 0 ? Choices().PerksOfGroup(pgItem) : Choices().SkillsByGroup();
        const QStringList before = Entries(*model);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        step(*doc);
        QCOMPARE(Entries(*model), after);
        const int steps = doc->History().count();
        for (int i = 0; i < steps; ++i)
            doc->Undo();
        QCOMPARE(Entries(*model), before);
        for (int i = 0; i < steps; ++i)
            doc->Redo();
        QCOMPARE(Entries(*model), after);
        QCOMPARE(resets.count(), 0);
    }

    // A replaced set empties the kept choices; the next use makes them from the new set.
    void followsAReplacedSet() {
        TKeptChoices* model = Choices().PerksOfGroup(pgItem);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        auto other = std::make_unique<TRuleSet>();
        other->Perks.AddNew()->Name = W("Единственная");
        other->Perks.GetByIndex(0)->Group = pgItem;
        doc->Replace(std::move(other));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(Choices().PerksOfGroup(pgItem), model);
        QCOMPARE(Entries(*model),
                 QStringList({Entry("(отсутствует)", 0), Entry("Единственная", 1)}));
    }

    // Random steps of every kind, undone and redone: every kept choice stays what a choice made
    // anew from the set is, and finds every code at the first row a walk finds it.
    void matchesAChoiceMadeAnew() {
        std::mt19937 random(20240501);
        auto below = [&random](int32_t n) { return static_cast<int32_t>(random() % uint32_t(n)); };
        doc->Replace(RandomSet(random));
        const std::vector<TKeptChoices*> models = {
            Choices().PerksOfGroup(pgItem), Choices().PerksOfGroup(pgRacial),
            Choices().SkillsByGroup(), Choices().AttributesOfGroup(agSystem),
            Choices().Whole(rlSkillGroups, std::nullopt, QStringLiteral("(свободный выбор)"))};
        for (int round = 0; round < 300; ++round) {
            const int kind = below(9);
            const RuleList list =
                std::array{rlPerks, rlSkills, rlAttributes, rlSkillGroups}[size_t(below(4))];
            const int32_t count =
                VisitList(doc->Set(), list, [](const auto& l) { return l.Count(); });
            const TElementRef ref{list, count > 0 ? below(count) : 0};
            if (kind == 0 || count == 0) {
                doc->Add(list);
            } else if (kind == 1) {
                doc->Remove({ref}, QStringLiteral("-"));
            } else if (kind == 2) {
                Rename(*doc, ref, below(2) ? "Альфа" : "Бета");
            } else if (kind == 3) {
                Recode(*doc, ref, below(40) + 1);
            } else if (kind == 4 || kind == 5) {
                const int32_t group = below(6) - 1;
                doc->Edit(ref, QStringLiteral("группа"), [group](TAtom& e) {
                    if (auto* p = dynamic_cast<TPerk*>(&e)) p->Group = uint8_t(group + 1);
                    if (auto* s = dynamic_cast<TSkill*>(&e)) s->SkillGroup = group;
                    if (auto* a = dynamic_cast<TAttribute*>(&e)) a->Group = uint8_t(group % 4);
                });
            } else if (kind == 6) {
                doc->Undo();
            } else if (kind == 7) {
                doc->Redo();
            } else if (ref.Index > 0) {
                // Two elements taken out in one step.
                doc->Remove({ref, {list, 0}}, QStringLiteral("-"));
            }
            TRuleDocument fresh;
            fresh.Replace(Copy(doc->Set()));
            for (TKeptChoices* model : models) {
                const TKeptChoices* anew = TElementChoices::Of(fresh).Choice(model->Shape());
                QCOMPARE(Entries(*model), Entries(*anew));
                for (int row = 0; row < model->rowCount(); ++row) {
                    const int32_t code = model->CodeOfRow(row);
                    int first = 0;
                    while (model->CodeOfRow(first) != code)
                        ++first;
                    QCOMPARE(model->RowOfCode(code), first);
                }
            }
        }
    }

    // A box on a kept choice stays on the element it shows while others come and go, and tells
    // of no change of selection the user did not make; when its element goes it shows nothing.
    void aBoxKeepsItsEntry() {
        QComboBox combo;
        ShowChoices(&combo, Choices().PerksOfGroup(pgItem));
        QVERIFY(SelectCode(&combo, 3));
        QSignalSpy changes(&combo, &QComboBox::currentIndexChanged);
        doc->Remove({{rlPerks, 0}}, QStringLiteral("-"));  // the entry before it goes
        QCOMPARE(combo.currentText(), Q("Амулет"));
        doc->Undo();  // and comes back
        QCOMPARE(combo.currentText(), Q("Амулет"));
        Rename(*doc, {rlPerks, 2}, "Оберег");
        QCOMPARE(combo.currentText(), Q("Оберег"));
        QCOMPARE(changes.count(), 0);
        doc->Remove({{rlPerks, 2}}, QStringLiteral("-"));  // its own element
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(changes.count(), 0);
        doc->Undo();  // back in the list, not chosen again on its own
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(changes.count(), 0);
    }

    void aBoxOnSortedSkillsFollowsAMove() {
        QComboBox combo;
        ShowChoices(&combo, Choices().SkillsByGroup());
        QVERIFY(SelectCode(&combo, 2));  // Мечи, first of group 1
        SetSkillGroup(*doc, 1, 2);
        QCOMPARE(combo.currentText(), Q("Мечи"));
        QCOMPARE(combo.currentIndex(), 2);
        doc->Undo();
        QCOMPARE(combo.currentIndex(), 0);
        QCOMPARE(combo.currentData().toInt(), 2);
    }

    // An empty box filled shows nothing rather than its first entry.
    void anEmptyBoxFilledShowsNothing() {
        doc->Replace(std::make_unique<TRuleSet>());
        QComboBox combo;
        ShowChoices(&combo, Choices().Whole(rlItems));
        QCOMPARE(combo.count(), 0);
        QSignalSpy changes(&combo, &QComboBox::currentIndexChanged);
        doc->Add(rlItems);
        QCOMPARE(combo.count(), 1);
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(changes.count(), 0);
    }

    // The held perk of another group, marked, follows its element: renamed, into the group (the
    // box then shows it there), taken out.
    void theHeldPerkOfAnotherGroupFollowsIt() {
        QComboBox combo;
        ShowPerkChoice(&combo, *doc, pgItem, 2);
        QVERIFY(SelectCode(&combo, 2));
        QCOMPARE(combo.currentText(), Q("Ночное зрение (другая группа)"));
        Rename(*doc, {rlPerks, 1}, "Зоркость");
        QCOMPARE(combo.currentText(), Q("Зоркость (другая группа)"));
        SetPerkGroup(*doc, 1, pgItem);
        QCOMPARE(Entries(*combo.model()),
                 QStringList({Entry("(отсутствует)", 0), Entry("Кольцо", 1), Entry("Зоркость", 2),
                              Entry("Амулет", 3)}));
        QCOMPARE(combo.currentIndex(), 2);
        doc->Undo();
        QCOMPARE(combo.currentIndex(), -1);  // its entry went from the group's
        ShowPerkChoice(&combo, *doc, pgItem, 2);
        QCOMPARE(combo.count(), 4);
        doc->Remove({{rlPerks, 1}}, QStringLiteral("-"));
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.findData(2), -1);
    }

    // The set changed past the document (a test's fixture): the next show makes the choice anew
    // and the box goes back to the code it showed.
    void aChoiceIsMadeAnewWhenTheSetChangedUnseen() {
        QComboBox combo;
        ShowChoices(&combo, Choices().PerksOfGroup(pgItem));
        QVERIFY(SelectCode(&combo, 3));
        TPerk* added = const_cast<TRuleSet&>(doc->Set()).Perks.AddNew();
        added->Group = pgItem;
        added->Name = W("Новая");
        ShowChoices(&combo, Choices().PerksOfGroup(pgItem));
        QCOMPARE(combo.count(), 4);
        QCOMPARE(combo.currentText(), Q("Амулет"));
    }

    // The weapon panel: the perk it shows renamed or taken out by another step; the box shows
    // the new name or nothing, and storing the panel keeps the weapon's perk.
    void aPanelShowsWhatItExpects() {
        ReplaceRuleSet(SmallSet());
        TRuleDocument& document = RuleDocument();
        TWeapon* weapon = RuleSet().Weapons.AddNew();
        weapon->Perk = 3;
        TWeaponPanel panel(document);
        QSignalSpy modified(&panel, &TKindPanel::Modified);
        panel.ShowElement(*weapon);
        auto* perk = Control<QComboBox>(&panel, QStringLiteral("ceWeaponPerk"));
        QCOMPARE(perk->currentText(), Q("Амулет"));
        Rename(document, {rlPerks, 2}, "Оберег");
        QCOMPARE(perk->currentText(), Q("Оберег"));
        document.Remove({{rlPerks, 2}}, QStringLiteral("-"));
        QCOMPARE(perk->currentIndex(), -1);
        QCOMPARE(modified.count(), 0);
        panel.StoreElement(*weapon);
        QCOMPARE(weapon->Perk, 3);
    }

    // The drop-down of a reference cell in a sheet offers the kept choice of its list and opens
    // on the element the cell names by its code, also among elements of one name: closed again,
    // it leaves the cell naming that element.
    void aSheetReferenceEditorOpensOnTheCode() {
        ReplaceRuleSet(SmallSet());
        TPerk* twin = RuleSet().Perks.AddNew();
        twin->Name = W("Кольцо");
        TItem* item = RuleSet().Items.AddNew();
        item->Perk = twin->Code;
        TSheetView view(RuleDocument());
        view.ShowList(rlItems, 0);
        TSheetTable* table = view.Table();
        const QModelIndex cell =
            table->Sheet()->index(0, table->Sheet()->ColumnOfName(QStringLiteral("Perk")));
        QAbstractItemDelegate* delegate = table->itemDelegate();
        std::unique_ptr<QWidget> editor(delegate->createEditor(table->viewport(), {}, cell));
        auto* box = qobject_cast<QComboBox*>(editor.get());
        QVERIFY(box);
        delegate->setEditorData(box, cell);
        QCOMPARE(Entries(*box->model()),
                 QStringList({Entry("", 0), Entry("Кольцо", 1), Entry("Ночное зрение", 2),
                              Entry("Амулет", 3), Entry("Клич", 4), Entry("Кольцо", 5)}));
        QCOMPARE(box->currentIndex(), 5);
        // Left as it opened: the cell still names its own element, and nothing changed.
        const int steps = RuleDocument().History().count();
        delegate->setModelData(box, table->model(), cell);
        QCOMPARE(item->Perk, twin->Code);
        QCOMPARE(RuleDocument().History().count(), steps);
        QVERIFY(SelectCode(box, 3));
        delegate->setModelData(box, table->model(), cell);
        QCOMPARE(item->Perk, 3);
    }
};

QTEST_MAIN(ElementChoicesTest)
#include "element_choices_test.moc"
