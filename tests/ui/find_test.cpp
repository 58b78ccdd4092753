// Finding elements, where an element is used, deleting an element others refer to, duplicating,
// following a reference and going back.
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QToolTip>
#include <QTreeView>
#include <functional>

#include "uEditorTestKit.h"
#include "uFindPanel.h"
#include "uFinder.h"
#include "uValidation.h"
#include "uWhereUsed.h"

namespace {

using namespace sample;

// The sample set with references to the skill "Мечи": a weapon's attack, the general data's
// armour skill and an attribute's formula through its Ident; the class names a class feature.
std::unique_ptr<TRuleSet> ReferringSet() {
    auto rs = SampleSet();
    TSkill* swords = rs->Skills.FindByCode(kSwords);
    swords->Ident = "Mech";
    TWeapon* sword = rs->Weapons.GetByIndex(0);
    TWeaponAttack attack;
    attack.Skill = kSwords;
    sword->Attacks.push_back(attack);
    rs->ArmorSkill = kSwords;
    rs->Attributes.FindByCode(kAgility)->Formula = "Mech*2";
    TPerk* feature = rs->Perks.AddNew();
    feature->Name = W("Ярость");
    feature->Group = pgClassFeature;
    rs->Classes.GetByIndex(0)->Perk = feature->Code;
    rs->Modified = false;
    return rs;
}

QString CurrentName(const TEditor& e) {
    const TAtom* element = e.form->TreeModel()->Element(e.Current());
    return element ? ToQt(element->Name) : QString();
}

void SelectElement(const TEditor& e, TElementRef ref) {
    e.form->SelectNode(e.form->TreeModel()->NodeOf(ref));
    QCOMPARE(e.form->TreeModel()->RefOf(e.Current()), ref);
}

// A key as the user presses it: the window active, the key to the widget with the focus, so the
// window's shortcuts see it.
void Press(const TEditor& e, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    e.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(e.form.get()));
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : e.form.get();
    QTest::keyClick(target, key, modifiers);
}

const TElementRef kSwordsRef{liSkills, 0};
const TElementRef kSwordRef{liWeapons, 0};

}  // namespace

class FindTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { ResetRuleSet(ReferringSet()); }

    // The search itself: any case of Latin and Cyrillic, Ё, a code, nothing for a blank text.
    void finder_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("upper Cyrillic") << "МЕЧ" << QStringList{"Мечи", "Меч"};
        QTest::newRow("mixed case") << "оГ" << QStringList{"Огонь", "Огненный шар"};
        QTest::newRow("Ё") << "ВЕРЁВ" << QStringList{"Верёвка"};
        QTest::newRow("code") << "300" << QStringList{"Сила", "Ночное зрение"};
        QTest::newRow("critical-fault table")
            << "промахов" << QStringList{"Таблица критических промахов"};
        QTest::newRow("blank") << "  " << QStringList{};
        QTest::newRow("none") << "щщщ" << QStringList{};
    }
    void finder() {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        const TRuleSet& set = RuleDocument().Set();
        TElementFinder finder(set);
        size_t total = 0;
        QStringList found;
        for (TElementRef ref : finder.Find(text, SIZE_MAX, &total))
            found << ToQt(RuleDocument().Element(ref)->Name);
        found.sort();
        names.sort();
        QCOMPARE(found, names);
        QCOMPARE(total, size_t(names.size()));
        QCOMPARE(finder.Find(text, 1).size(), std::min<size_t>(1, names.size()));
    }

    // Ctrl+F, typing, the kind and folder of each result, Enter selects; Escape clears.
    void findBox() {
        TEditor e;
        Press(e, Qt::Key_F, Qt::ControlModifier);
        auto* box = e.Get<QLineEdit>("FindBox");
        QCOMPARE(QApplication::focusWidget(), box);
        TypeText(box, QStringLiteral("мечи"));
        auto* results = e.Get<QListWidget>("FindResults");
        QCOMPARE(results->count(), 1);
        QVERIFY(results->item(0)->text().contains(QStringLiteral("Умения / Бой")));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(CurrentName(e), QStringLiteral("Мечи"));

        // The critical-fault table, which belongs to no list, is found and gone to as well.
        box->clear();
        TypeText(box, QStringLiteral("таблица критических пр"));
        QCOMPARE(results->count(), 1);
        QVERIFY(results->item(0)->text().contains(QStringLiteral("Таблицы критических событий")));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(CurrentName(e), QStringLiteral("Таблица критических промахов"));

        box->clear();
        TypeText(box, QStringLiteral("верёв"));
        QCOMPARE(results->count(), 1);
        results->itemClicked(results->item(0));
        QCOMPARE(CurrentName(e), QStringLiteral("Верёвка"));
        // The list follows a change of the set.
        box->clear();
        TypeText(box, QStringLiteral("мечи"));
        QTest::keyClick(box, Qt::Key_Return);
        e.form->sbDuplicateClick();
        QCOMPARE(results->count(), 2);

        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(box->text().isEmpty());
        QVERIFY(results->isHidden());
    }

    // The index kept in step element by element finds just what an index made anew finds, and
    // tells a place that does not fit it.
    void finderKeepsStep() {
        auto rs = ReferringSet();
        TRuleSet& set = *rs;
        TElementFinder finder(set);
        const QStringList texts{"меч", "сеч", "ве", "о", "4242", "777", "300"};
        auto same = [&] {
            const TElementFinder fresh(set);
            for (const QString& text : texts) {
                size_t total = 0, freshTotal = 0;
                if (finder.Find(text, SIZE_MAX, &total) !=
                        fresh.Find(text, SIZE_MAX, &freshTotal) ||
                    total != freshTotal)
                    return false;
            }
            return finder.Fits(set);
        };
        struct TCase {
            const char* name;
            std::function<bool()> change;
        };
        const TCase cases[] = {
            {"rename, same length",
             [&] {
                 set.Skills.GetByIndex(0)->Name = W("Сечи");
                 return finder.Update(set, {liSkills, 0});
             }},
            {"rename, longer",
             [&] {
                 set.Weapons.GetByIndex(0)->Name = W("Меч двуручный");
                 return finder.Update(set, {liWeapons, 0});
             }},
            {"new code",
             [&] {
                 set.Skills.SetCode(set.Skills.GetByIndex(1), 4242);
                 return finder.Update(set, {liSkills, 1});
             }},
            {"insert first",
             [&] {
                 set.Skills.InsertWithCode(0, 777)->Name = W("Мечник");
                 return finder.Insert(set, {liSkills, 0});
             }},
            {"insert last",
             [&] {
                 set.Items.AddNew()->Name = W("Меченая верёвка");
                 return finder.Insert(set, {liItems, set.Items.Count() - 1});
             }},
            {"remove first",
             [&] {
                 set.Skills.DeleteAt(0);
                 return finder.Remove({liSkills, 0});
             }},
            {"remove last",
             [&] {
                 set.Items.DeleteAt(set.Items.Count() - 1);
                 return finder.Remove({liItems, set.Items.Count()});
             }},
            {"many renames",  // the names replaced pile up until they are dropped
             [&] {
                 bool kept = true;
                 for (int i = 0; i < 600; ++i) {
                     set.Items.GetByIndex(0)->Name = W(i % 2 ? "Верёвка" : "Верёвка длинная");
                     kept = finder.Update(set, {liItems, 0}) && kept;
                 }
                 return kept;
             }},
        };
        for (const TCase& c : cases) {
            QVERIFY2(c.change(), c.name);
            QVERIFY2(same(), c.name);
        }
        // Places the index does not have change nothing.
        QVERIFY(!finder.Insert(set, {liSkills, set.Skills.Count() + 1}));
        QVERIFY(!finder.Remove({liSkills, set.Skills.Count()}));
        QVERIFY(!finder.Update(set, {liItems, set.Items.Count()}));
        QVERIFY(same());
        // A change it did not hear of shows in the counts.
        set.Items.AddNew();
        QVERIFY(!finder.Fits(set));
    }

    // The results follow each change of the set: a rename, an undo, an element added, one taken
    // out before the others (their places move) and a redo; Enter chooses the right one.
    void findFollowsChanges() {
        TEditor e;
        TRuleDocument& doc = e.form->Document();
        auto* box = e.Get<QLineEdit>("FindBox");
        auto* results = e.Get<QListWidget>("FindResults");
        TypeText(box, QStringLiteral("меч"));
        auto names = [&] {
            QStringList shown;
            for (int i = 0; i < results->count(); ++i)
                shown << results->item(i)->text().section(QStringLiteral(" ["), 0, 0);
            return shown;
        };
        QCOMPARE(names(), (QStringList{"Мечи", "Меч"}));
        doc.Edit(kSwordRef, QStringLiteral("имя"), [](TAtom& a) { a.Name = W("Клинок"); });
        QCOMPARE(names(), QStringList{"Мечи"});
        doc.Undo();
        QCOMPARE(names(), (QStringList{"Мечи", "Меч"}));
        doc.Add(liSkills, [](TAtom& a) {
            a.Name = W("Мечник");
            static_cast<TSkill&>(a).SkillGroup = kCombat;
        });
        QCOMPARE(names(), (QStringList{"Мечи", "Мечник", "Меч"}));
        doc.Remove({kSwordsRef}, QStringLiteral("удаление"));
        QCOMPARE(names(), (QStringList{"Мечник", "Меч"}));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(CurrentName(e), QStringLiteral("Мечник"));
        doc.Undo();
        QCOMPARE(names(), (QStringList{"Мечи", "Мечник", "Меч"}));
        doc.Redo();
        QCOMPARE(names(), (QStringList{"Мечник", "Меч"}));
        results->itemClicked(results->item(1));
        QCOMPARE(CurrentName(e), QStringLiteral("Меч"));
    }

    // Ctrl+U lists every reference in the editor's words; an entry goes to the referrer; Back
    // returns.
    void whereUsedJumpAndBack() {
        TEditor e;
        SelectElement(e, kSwordsRef);
        Press(e, Qt::Key_U, Qt::ControlModifier);
        auto* list = e.Get<QListView>("WhereUsedList");
        QVERIFY(e.Get<QDockWidget>("WhereUsedPanel")->isVisible());
        QStringList texts;
        for (int i = 0; i < list->model()->rowCount(); ++i)
            texts << list->model()->index(i, 0).data().toString();
        QCOMPARE(texts.size(), 3);
        QVERIFY(texts[0].contains(QStringLiteral("Умение ношения брони")));
        QVERIFY(texts.filter(QStringLiteral("«Ловкость»")).size() == 1);
        const QStringList weapon = texts.filter(QStringLiteral("«Меч» (Оружие"));
        QCOMPARE(weapon.size(), 1);
        QVERIFY(weapon[0].contains(QStringLiteral("Атака 1: Умение")));

        const QModelIndex entry = list->model()->index(int(texts.indexOf(weapon[0])), 0);
        list->scrollTo(entry);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(entry).center());
        QCOMPARE(e.form->TreeModel()->RefOf(e.Current()), kSwordRef);
        Press(e, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(e.form->TreeModel()->RefOf(e.Current()), kSwordsRef);
    }

    // Ctrl+U puts the focus into the list, where the arrows move and Enter goes to the entry;
    // Escape, or Ctrl+U again, closes the panel and the tree has the focus back. The panel
    // shows ten entries without a scroll bar.
    void whereUsedByKeys() {
        TEditor e;
        e.form->resize(e.form->minimumSize() + QSize(200, 300));  // room for it beside the panels
        SelectElement(e, kSwordsRef);
        e.Get<QTreeView>("Tree")->setFocus();
        Press(e, Qt::Key_U, Qt::ControlModifier);
        auto* panel = e.Get<QDockWidget>("WhereUsedPanel");
        auto* list = e.Get<QListView>("WhereUsedList");
        QVERIFY(panel->isVisible());
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->currentIndex().row(), 0);
        QVERIFY(list->height() >= 10 * list->sizeHintForRow(0));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 1);
        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(!panel->isVisible());
        QCOMPARE(QApplication::focusWidget(), e.Get<QWidget>("Tree"));

        Press(e, Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), list);
        Press(e, Qt::Key_U, Qt::ControlModifier);
        QVERIFY(!panel->isVisible());
        QCOMPARE(QApplication::focusWidget(), e.Get<QWidget>("Tree"));

        Press(e, Qt::Key_U, Qt::ControlModifier);
        const int weapon = [&] {
            for (int row = 0; row < list->model()->rowCount(); ++row)
                if (list->model()->index(row, 0).data().toString().contains(
                        QStringLiteral("«Меч»")))
                    return row;
            return -1;
        }();
        QVERIFY(weapon >= 0);
        list->setCurrentIndex(list->model()->index(weapon, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(e.form->TreeModel()->RefOf(e.Current()), kSwordRef);
    }

    // After a delete the panel speaks of the element now selected, not of the one that took the
    // old place of its own: a delete, its undo and its redo.
    void whereUsedFollowsTheSelectionAfterADelete() {
        TEditor e;
        const TRuleSet& set = RuleDocument().Set();
        const TElementRef fire{liSkills, 1};
        QCOMPARE(ToQt(set.Skills.GetByIndex(1)->Name), QStringLiteral("Огонь"));
        SelectElement(e, fire);
        Press(e, Qt::Key_U, Qt::ControlModifier);
        auto* title = e.Get<QLabel>("WhereUsedTitle");
        QVERIFY(title->text().contains(QStringLiteral("«Огонь»")));
        auto expectCurrent = [&] {
            const QString name = CurrentName(e);
            QVERIFY(!name.isEmpty());
            QVERIFY2(title->text().contains(QStringLiteral("«") + name + QStringLiteral("»")),
                     qPrintable(title->text() + QStringLiteral(" / ") + name));
        };
        e.dialogs->warningAnswers << true;
        e.Click("sbDelete");
        QCOMPARE(CurrentName(e), QStringLiteral("Вода"));
        expectCurrent();
        e.Click("sbUndo");
        expectCurrent();
        e.Click("sbRedo");
        expectCurrent();
    }

    // Back comes to the place left exactly: the weapon with the attack whose skill was followed,
    // not its first attack.
    void backRestoresTheSubListRow() {
        auto rs = ReferringSet();
        TWeaponAttack second;
        second.Skill = rs->Skills.GetByIndex(1)->Code;  // "Огонь"
        rs->Weapons.GetByIndex(0)->Attacks.push_back(second);
        ResetRuleSet(std::move(rs));
        TEditor e;
        SelectElement(e, kSwordRef);
        auto* attacks = e.Get<QListWidget>("ceAttackList");
        attacks->setCurrentRow(1);
        auto* skill = e.Get<QComboBox>("ceAttackSkill");
        QCOMPARE(skill->currentText(), QStringLiteral("Огонь"));
        QTest::mouseClick(skill, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(CurrentName(e), QStringLiteral("Огонь"));
        Press(e, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(e.form->TreeModel()->RefOf(e.Current()), kSwordRef);
        QCOMPARE(attacks->currentRow(), 1);
        QCOMPARE(skill->currentText(), QStringLiteral("Огонь"));
    }

    // Ctrl+click on the class's feature goes to the perk; Back returns to the class.
    void followReference() {
        TEditor e;
        SelectElement(e, {liClasses, 0});
        auto* combo = e.Get<QComboBox>("ceClassPerk");
        QCOMPARE(combo->currentText(), QStringLiteral("Ярость"));
        QTest::mouseClick(combo, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(CurrentName(e), QStringLiteral("Ярость"));
        Press(e, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(CurrentName(e), QStringLiteral("Воин"));
    }

    // The Ctrl+click hint shows where the click leads somewhere: on a choice of an element, not
    // on a list of fixed words; the skill of an attack, chosen in an order of its own, is followed.
    void followHintOnlyWhereItLeads() {
        TEditor e;
        e.form->show();
        SelectElement(e, kSwordRef);
        e.Get<QListWidget>("ceAttackList")->setCurrentRow(0);
        auto tip = [&](const char* name) {
            auto* combo = e.Get<QComboBox>(name);
            QToolTip::hideText();
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), combo->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(combo, &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        const QString hint = QStringLiteral("Ctrl+щелчок — перейти к элементу");
        QCOMPARE(e.Get<QComboBox>("ceAttackSkill")->currentText(), QStringLiteral("Мечи"));
        QVERIFY(!tip("ceAttackKind").contains(hint));  // first: a tip shown fades out slowly
        QVERIFY(tip("ceAttackSkill").endsWith(hint));
        QToolTip::hideText();
        // And the click goes there: the skill of a weapon's attack.
        QTest::mouseClick(e.Get<QComboBox>("ceAttackSkill"), Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(e.form->TreeModel()->RefOf(e.Current()), kSwordsRef);
    }

    // A referred element: the question names the references; No keeps everything; Yes deletes
    // and clears the code references in one step, leaving the formula; undo gives all back.
    void safeDelete() {
        TEditor e;
        SelectElement(e, kSwordsRef);
        e.dialogs->warningAnswers << false;
        e.Click("sbDelete");
        QCOMPARE(e.dialogs->asks.size(), 1);
        const QString question = e.dialogs->asks[0];
        QVERIFY(question.contains(QStringLiteral("ссылаются: 3")));
        QVERIFY(question.contains(QStringLiteral("«Меч»")));
        QVERIFY(question.contains(QStringLiteral("формулах")));
        QVERIFY(RuleDocument().Set().Skills.FindByCode(kSwords));
        QCOMPARE(RuleDocument().Set().ArmorSkill, kSwords);

        e.dialogs->warningAnswers << true;
        e.Click("sbDelete");
        const TRuleSet& set = RuleDocument().Set();
        QVERIFY(!set.Skills.FindByCode(kSwords));
        QCOMPARE(set.ArmorSkill, 0);
        QCOMPARE(set.Weapons.GetByIndex(0)->Attacks[0].Skill, 0);
        QCOMPARE(ToQt(set.Attributes.FindByCode(kAgility)->Formula), QStringLiteral("Mech*2"));

        e.Click("sbUndo");
        QVERIFY(set.Skills.FindByCode(kSwords));
        QCOMPARE(set.ArmorSkill, kSwords);
        QCOMPARE(set.Weapons.GetByIndex(0)->Attacks[0].Skill, kSwords);
        e.Click("sbRedo");
        QVERIFY(!set.Skills.FindByCode(kSwords));
        QCOMPARE(set.ArmorSkill, 0);
    }

    // The references are cleared as the reference check would clear them once the skill is gone:
    // a spell's demand for it is removed, not left naming no skill, so a validation afterwards
    // has nothing to repair.
    void safeDeleteLeavesTheCheckNothingToRepair() {
        auto rs = ReferringSet();
        TSpell* spell = rs->Spells.GetByIndex(0);
        spell->Demands.clear();
        spell->AddDemand(kSwords, 3);
        spell->AddDemand(rs->Skills.GetByIndex(1)->Code, 2);
        const TSpellDemand kept = spell->Demands[1];
        ResetRuleSet(std::move(rs));
        QVERIFY(!ReferencesNeedRepair(RuleDocument().Set()));
        TEditor e;
        SelectElement(e, kSwordsRef);
        e.dialogs->warningAnswers << true;
        e.Click("sbDelete");
        const TRuleSet& set = RuleDocument().Set();
        QVERIFY(!set.Skills.FindByCode(kSwords));
        QCOMPARE(set.Spells.GetByIndex(0)->Demands, std::vector<TSpellDemand>{kept});
        QVERIFY(!ReferencesNeedRepair(set));
        e.Click("sbUndo");
        QCOMPARE(set.Spells.GetByIndex(0)->Demands.size(), size_t(2));
        QCOMPARE(set.Spells.GetByIndex(0)->Demands[0].Skill, kSwords);
    }

    // A twin of the same code leaves the code naming the other: nothing is cleared.
    void deleteTwinKeepsReferences() {
        auto rs = ReferringSet();
        TSkill* twin = rs->Skills.AddNew();
        twin->Name = W("Мечи-двойник");
        twin->SkillGroup = kCombat;
        rs->Skills.SetCode(twin, kSwords);
        ResetRuleSet(std::move(rs));
        TEditor e;
        SelectElement(e, {liSkills, RuleDocument().Set().Skills.Count() - 1});
        e.dialogs->warningAnswers << true;
        e.Click("sbDelete");
        QCOMPARE(e.dialogs->asks,
                 QStringList{QStringLiteral("Вы действительно хотите удалить Мечи-двойник?")});
        QCOMPARE(RuleDocument().Set().ArmorSkill, kSwords);
        QCOMPARE(RuleDocument().Set().Weapons.GetByIndex(0)->Attacks[0].Skill, kSwords);
    }

    // Nobody refers to the rope: today's question.
    void deleteUnreferred() {
        TEditor e;
        SelectElement(e, {liItems, 0});
        e.dialogs->warningAnswers << true;
        e.Click("sbDelete");
        QCOMPARE(e.dialogs->asks,
                 QStringList{QStringLiteral("Вы действительно хотите удалить Верёвка?")});
        QCOMPARE(RuleDocument().Set().Items.Count(), 0);
    }

    // Ctrl+D: a new code, Standard off, the name with " (копия)", a unique Ident, selected with
    // its name ready to type; one undo takes it away. Roots are refused.
    void duplicate() {
        TEditor e;
        TRuleSet& set = const_cast<TRuleSet&>(RuleDocument().Set());
        set.Skills.FindByCode(kSwords)->Standard = true;
        set.Attributes.FindByCode(kStrength)->Ident = "MechA";  // taken: the copy goes further
        SelectElement(e, kSwordsRef);
        const int32_t count = set.Skills.Count();
        Press(e, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(set.Skills.Count(), count + 1);
        const TSkill* copy = set.Skills.GetByIndex(count);
        QCOMPARE(copy->Code, set.Skills.LastCode);
        QVERIFY(copy->Code != kSwords);
        QVERIFY(!copy->Standard);
        QCOMPARE(ToQt(copy->Name), QStringLiteral("Мечи (копия)"));
        QCOMPARE(ToQt(copy->Ident), QStringLiteral("MechB"));
        QCOMPARE(copy->SkillGroup, kCombat);
        QCOMPARE(e.form->TreeModel()->RefOf(e.Current()), (TElementRef{liSkills, count}));
        auto* name = e.Get<QLineEdit>("ceName");
        QCOMPARE(name->selectedText(), QStringLiteral("Мечи (копия)"));

        e.Click("sbUndo");
        QCOMPARE(set.Skills.Count(), count);

        e.form->SelectNode(e.Root(0));
        e.Click("sbDuplicate");
        QCOMPARE(set.Skills.Count(), count);
        QCOMPARE(e.form->Document().History().count(), 1);
    }
};

QTEST_MAIN(FindTest)
#include "find_test.moc"
