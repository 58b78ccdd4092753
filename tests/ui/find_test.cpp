// Finding elements, where an element is used, deleting an element others refer to, duplicating,
// following a reference and going back.
#include <QComboBox>
#include <QDockWidget>
#include <QListView>
#include <QListWidget>
#include <QToolTip>
#include <functional>

#include "uEditorTestKit.h"
#include "uFindPanel.h"
#include "uFinder.h"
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

const TElementRef kSwordsRef{rlSkills, 0};
const TElementRef kSwordRef{rlWeapons, 0};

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
                 return finder.Update(set, {rlSkills, 0});
             }},
            {"rename, longer",
             [&] {
                 set.Weapons.GetByIndex(0)->Name = W("Меч двуручный");
                 return finder.Update(set, {rlWeapons, 0});
             }},
            {"new code",
             [&] {
                 set.Skills.SetCode(set.Skills.GetByIndex(1), 4242);
                 return finder.Update(set, {rlSkills, 1});
             }},
            {"insert first",
             [&] {
                 set.Skills.InsertWithCode(0, 777)->Name = W("Мечник");
                 return finder.Insert(set, {rlSkills, 0});
             }},
            {"insert last",
             [&] {
                 set.Items.AddNew()->Name = W("Меченая верёвка");
                 return finder.Insert(set, {rlItems, set.Items.Count() - 1});
             }},
            {"remove first",
             [&] {
                 set.Skills.DeleteAt(0);
                 return finder.Remove({rlSkills, 0});
             }},
            {"remove last",
             [&] {
                 set.Items.DeleteAt(set.Items.Count() - 1);
                 return finder.Remove({rlItems, set.Items.Count()});
             }},
            {"many renames",  // the names replaced pile up until they are dropped
             [&] {
                 bool kept = true;
                 for (int i = 0; i < 600; ++i) {
                     set.Items.GetByIndex(0)->Name = W(i % 2 ? "Верёвка" : "Верёвка длинная");
                     kept = finder.Update(set, {rlItems, 0}) && kept;
                 }
                 return kept;
             }},
        };
        for (const TCase& c : cases) {
            QVERIFY2(c.change(), c.name);
            QVERIFY2(same(), c.name);
        }
        // Places the index does not have change nothing.
        QVERIFY(!finder.Insert(set, {rlSkills, set.Skills.Count() + 1}));
        QVERIFY(!finder.Remove({rlSkills, set.Skills.Count()}));
        QVERIFY(!finder.Update(set, {rlItems, set.Items.Count()}));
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
        doc.Add(rlSkills, [](TAtom& a) {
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

    // Ctrl+click on the class's feature goes to the perk; Back returns to the class.
    void followReference() {
        TEditor e;
        SelectElement(e, {rlClasses, 0});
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

    // A twin of the same code leaves the code naming the other: nothing is cleared.
    void deleteTwinKeepsReferences() {
        auto rs = ReferringSet();
        TSkill* twin = rs->Skills.AddNew();
        twin->Name = W("Мечи-двойник");
        twin->SkillGroup = kCombat;
        rs->Skills.SetCode(twin, kSwords);
        ResetRuleSet(std::move(rs));
        TEditor e;
        SelectElement(e, {rlSkills, RuleDocument().Set().Skills.Count() - 1});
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
        SelectElement(e, {rlItems, 0});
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
        QCOMPARE(e.form->TreeModel()->RefOf(e.Current()), (TElementRef{rlSkills, count}));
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
