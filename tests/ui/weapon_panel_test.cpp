// The weapon panel and its attack editor, driven through its widgets by object name.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>

#include "uData.h"
#include "uPanelTestKit.h"
#include "uPanelUtils.h"
#include "uWeaponPanel.h"

namespace {

// A rule set with two skill groups, skills in both (and outside them), two item perks among
// others, and two critical-hit tables.
struct Fixture {
    // Codes of the elements made below, which the tests compare with stored values. loose, ghost
    // and racial belong to elements the panel's lists have to leave out.
    int32_t swords = 0, bows = 0, clubs = 0, loose = 0, ghost = 0;
    int32_t ring = 0, amulet = 0, racial = 0;
    int32_t table1 = 0, table2 = 0;

    // Replaces the global rule set, so weapons and elements of an earlier test are not in the set
    // the panel reads. The order of the calls matters: the skills refer to the groups by codes 1
    // and 2.
    Fixture() {
        ReplaceRuleSet(std::make_unique<TRuleSet>());
        TRuleSet& r = RuleSet();
        r.SkillGroups.AddNew()->Name = W("Ближний бой");  // code 1
        r.SkillGroups.AddNew()->Name = W("Стрельба");     // code 2
        // Adds a skill and returns its code. The group number is stored without a check, which
        // lets the fixture make skills of no group and of a group that does not exist.
        auto skill = [&](const char* name, int32_t group) {
            TSkill* s = r.Skills.AddNew();
            s->Name = W(name);
            s->SkillGroup = group;
            return s->Code;
        };
        // The skill of group 2 is added first on purpose: a list that kept the order of adding
        // would start with it, while the panel has to show both skills of group 1 before it.
        bows = skill("Луки", 2);
        swords = skill("Мечи", 1);
        loose = skill("Без группы", 0);
        // Group 7 is above the last group code, 2, so this skill falls under no group of the set.
        ghost = skill("Чужая группа", 7);
        clubs = skill("Дубины", 1);
        auto perk = [&](const char* name, uint8_t group) {
            TPerk* p = r.Perks.AddNew();
            p->Name = W(name);
            p->Group = group;
            return p->Code;
        };
        // The racial perk stands between the two item perks, so a filter that stopped at the first
        // foreign perk would lose the amulet.
        ring = perk("Кольцо", pgItem);
        racial = perk("Ночное зрение", pgRacial);
        amulet = perk("Амулет", pgItem);
        TCritTable* t = r.CritTables.AddNew();
        t->Name = W("Рубящее");
        table1 = t->Code;
        t = r.CritTables.AddNew();
        t->Name = W("Колющее");
        table2 = t->Code;
    }
};

// Texts of the combo's entries from top to bottom. Comparing whole lists checks the order and the
// absence of extra entries along with the texts.
QStringList Entries(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The same for a list widget: one text per attack line, in row order.
QStringList Lines(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

}  // namespace

// Each test makes its own weapon and panel over a fresh rule set. Two ways of saving are checked:
// the weapon's own fields wait in the edits until StoreElement, while changes in the attack editor
// go into the weapon at once.
class WeaponPanelTest : public QObject {
    Q_OBJECT

    template <class T>
    T* Find(const TWeaponPanel& panel, const char* name) {
        // Control stops the whole run when the name is missing, so the tests use the result
        // without checking it. The object names are therefore part of what the panel must keep.
        return Control<T>(&panel, QString::fromLatin1(name));
    }

  private slots:
    // Qt Test calls this before every test function and again for every data row, so no row sees
    // weapons left by the one before.
    void init() { fx = std::make_unique<Fixture>(); }

    // Showing a weapon, and then switching between its attacks, fills the controls but must
    // neither report a change nor write to the weapon.
    void showFillsEveryControlWithoutModified() {
        TWeapon* w = RuleSet().Weapons.AddNew();
        w->Perk = fx->amulet;
        w->Price = 120;
        w->Weight = 4;
        TWeaponAttack a;
        a.SetName(W("Рубящий удар"));
        a.Kind = akStrike;
        a.Skill = fx->swords;
        a.CritTable = fx->table2;
        a.MinStrength = 8;
        a.Bonus = -1;
        a.CritBonus = 2;
        a.AP = 4;
        a.ReloadAP = 1;
        a.Range = 2;
        a.DmgCount = 2;
        a.DmgDice = 6;
        a.DmgBonus = 3;
        // The attack goes straight into the vector, past the panel and AddAttack, so the test
        // alone decides what is loaded.
        w->Attacks.push_back(a);
        TWeaponAttack b;
        // This attack gets no name, so its list line has to be built from kind, skill and grip:
        // "Выстрел / Луки (дв. хват)".
        b.Kind = akShot;
        b.Skill = fx->bows;
        b.Hold = 1;
        w->Attacks.push_back(b);

        TWeaponPanel panel;
        // The spy is attached before ShowElement, so a signal sent while the controls are being
        // filled would be counted too.
        QSignalSpy modified(&panel, &TKindPanel::Modified);
        panel.ShowElement(*w);
        QCOMPARE(modified.count(), 0);
        QCOMPARE(panel.objectName(), QStringLiteral("ceAdvBox8"));

        auto* perk = Find<QComboBox>(panel, "ceWeaponPerk");
        QCOMPARE(Entries(perk), QStringList({Q("(отсутствует)"), Q("Кольцо"), Q("Амулет")}));
        // The entry for no perk carries code 0. The choice is read from the item data, not from
        // the row, since rows shift with the perks that are left out.
        QCOMPARE(perk->itemData(0).toInt(), 0);
        QCOMPARE(perk->currentData().toInt(), fx->amulet);
        QCOMPARE(Find<QLineEdit>(panel, "ceWeaponPrice")->text(), QStringLiteral("120"));
        QCOMPARE(Find<QLineEdit>(panel, "ceWeaponWeight")->text(), QStringLiteral("4"));

        // The order is part of the contract: the other tests pick a kind by using its ak value as
        // the row.
        QCOMPARE(Entries(Find<QComboBox>(panel, "ceAttackKind")),
                 QStringList({Q("Удар"), Q("Выстрел"), Q("Бросок"), Q("Блок"), Q("Удар рукой"),
                              Q("Удар ногой"), Q("Удар головой")}));
        // Skills by group 1, then 2; none of group 0 or of a group above the last code.
        QCOMPARE(Entries(Find<QComboBox>(panel, "ceAttackSkill")),
                 QStringList({Q("Мечи"), Q("Дубины"), Q("Луки")}));
        QCOMPARE(Entries(Find<QComboBox>(panel, "ceAttackCritTable")),
                 QStringList({Q("(отсутствует)"), Q("Рубящее"), Q("Колющее")}));

        auto* list = Find<QListWidget>(panel, "ceAttackList");
        QCOMPARE(Lines(list), QStringList({Q("Рубящий удар"), Q("Выстрел / Луки (дв. хват)")}));
        QCOMPARE(list->currentRow(), 0);
        QVERIFY(!Find<QGroupBox>(panel, "ceAttackBox")->isHidden());
        QCOMPARE(Find<QLineEdit>(panel, "ceAttackName")->text(), Q("Рубящий удар"));
        QCOMPARE(Find<QComboBox>(panel, "ceAttackKind")->currentText(), Q("Удар"));
        QCOMPARE(Find<QComboBox>(panel, "ceAttackSkill")->currentText(), Q("Мечи"));
        QCOMPARE(Find<QComboBox>(panel, "ceAttackCritTable")->currentText(), Q("Колющее"));
        QVERIFY(!Find<QCheckBox>(panel, "ceAttackHold")->isChecked());
        const std::pair<const char*, const char*> numbers[] = {
            {"ceAttackMinStrength", "8"}, {"ceAttackBonus", "-1"},   {"ceAttackCritBonus", "2"},
            {"ceAttackAP", "4"},          {"ceAttackReloadAP", "1"}, {"ceAttackRange", "2"},
            {"ceAttackDmgCount", "2"},    {"ceAttackDmgDice", "6"},  {"ceAttackDmgBonus", "3"},
        };
        // The texts are compared as shown, so a negative bonus must keep its sign. A failed
        // QCOMPARE leaves the whole test function, not just this pass of the loop.
        for (const auto& [name, text] : numbers)
            QCOMPARE(Find<QLineEdit>(panel, name)->text(), QString::fromLatin1(text));

        // Selecting the other attack shows it and changes nothing.
        const std::vector<TWeaponAttack> before = w->Attacks;
        // Selecting the row refills the attack controls. If that counted as editing, the second
        // attack could be written over with values of the first, or Modified would be sent.
        list->setCurrentRow(1);
        QCOMPARE(Find<QComboBox>(panel, "ceAttackKind")->currentText(), Q("Выстрел"));
        QVERIFY(Find<QCheckBox>(panel, "ceAttackHold")->isChecked());
        QCOMPARE(Find<QLineEdit>(panel, "ceAttackName")->text(), QString());
        QCOMPARE(Find<QComboBox>(panel, "ceAttackCritTable")->currentIndex(), 0);
        QVERIFY(w->Attacks == before);
        QCOMPARE(modified.count(), 0);
    }

    // Each row gives the two typed texts and the numbers expected in the weapon after the store.
    void storeReadsWeaponFieldsWithBounds_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<int>("storedPrice");
        QTest::addColumn<int>("storedWeight");
        QTest::newRow("plain") << "250"
                               << "3" << 250 << 3;
        QTest::newRow("negative to 0") << "-5"
                                       << "-1" << 0 << 0;
        // Text that is not a whole number gives 0; "1.5" is not cut down to 1.
        QTest::newRow("not a number") << "abc"
                                      << "1.5" << 0 << 0;
        // 3000000000 is above the 32-bit maximum of 2147483647 and gives 0, not the maximum.
        // Spaces around a number do no harm: " 7 " gives 7.
        QTest::newRow("beyond 32 bits") << "3000000000"
                                        << " 7 " << 0 << 7;
    }
    // Types into the weapon's own fields, checks that the weapon is still unchanged, then stores
    // and checks the bounded values.
    void storeReadsWeaponFieldsWithBounds() {
        QFETCH(QString, price);
        QFETCH(QString, weight);
        QFETCH(int, storedPrice);
        QFETCH(int, storedWeight);
        TWeapon* w = RuleSet().Weapons.AddNew();
        // Both fields start at 10, a value no row expects, so a stored 0 can be told from a field
        // that was never written.
        w->Price = 10;
        w->Weight = 10;
        TWeaponPanel panel;
        panel.ShowElement(*w);
        QSignalSpy modified(&panel, &TKindPanel::Modified);
        Type(Find<QLineEdit>(panel, "ceWeaponPrice"), price);
        Type(Find<QLineEdit>(panel, "ceWeaponWeight"), weight);
        // Row 0 is the entry for no perk, so row 1 is the ring.
        Find<QComboBox>(panel, "ceWeaponPerk")->setCurrentIndex(1);
        QVERIFY(modified.count() > 0);
        QCOMPARE(w->Price, 10);  // nothing reaches the weapon before the store
        panel.StoreElement(*w);
        QCOMPARE(w->Price, storedPrice);
        QCOMPARE(w->Weight, storedWeight);
        QCOMPARE(w->Perk, fx->ring);
    }

    // Adding an attack shows the box with the default values, and from then on each choice reaches
    // the weapon without a call to StoreElement.
    void addAttackShowsDefaultsAndWritesAtOnce() {
        TWeapon* w = RuleSet().Weapons.AddNew();
        TWeaponPanel panel;
        panel.ShowElement(*w);
        auto* box = Find<QGroupBox>(panel, "ceAttackBox");
        // isHidden is asked rather than isVisible because the panel itself is never shown here:
        // isVisible would be false for the box in either state.
        QVERIFY(box->isHidden());

        QSignalSpy modified(&panel, &TKindPanel::Modified);
        QTest::mouseClick(Find<QPushButton>(panel, "sbAddAttack"), Qt::LeftButton);
        // One click gives one signal, although it also adds a line, selects it and fills the
        // controls.
        QCOMPARE(modified.count(), 1);
        QCOMPARE(w->AttackCount(), 1);
        QVERIFY(!box->isHidden());
        auto* list = Find<QListWidget>(panel, "ceAttackList");
        QCOMPARE(Lines(list), QStringList({Q("Удар")}));
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(Find<QLineEdit>(panel, "ceAttackMinStrength")->text(), QStringLiteral("3"));
        QCOMPARE(Find<QLineEdit>(panel, "ceAttackDmgCount")->text(), QStringLiteral("1"));
        QCOMPARE(Find<QLineEdit>(panel, "ceAttackDmgDice")->text(), QStringLiteral("4"));
        QCOMPARE(Find<QLineEdit>(panel, "ceAttackDmgBonus")->text(), QStringLiteral("0"));
        QCOMPARE(Find<QLineEdit>(panel, "ceAttackRange")->text(), QStringLiteral("1"));
        QCOMPARE(Find<QLineEdit>(panel, "ceAttackAP")->text(), QStringLiteral("3"));
        QCOMPARE(Find<QLineEdit>(panel, "ceAttackReloadAP")->text(), QStringLiteral("0"));
        QCOMPARE(Find<QComboBox>(panel, "ceAttackCritTable")->currentIndex(), 0);
        // Unlike the critical tables, the skill list has no entry for "none", so an attack without
        // a skill shows no choice at all.
        QCOMPARE(Find<QComboBox>(panel, "ceAttackSkill")->currentIndex(), -1);
        // Comparing with a default-made attack proves that filling the controls wrote nothing
        // back, for instance the first skill of the list.
        QVERIFY(w->GetAttack(0) == TWeaponAttack{});

        // An unnamed attack's line follows its kind, skill and grip; a name replaces it.
        Find<QComboBox>(panel, "ceAttackSkill")->setCurrentIndex(0);  // Мечи
        QTest::mouseClick(Find<QCheckBox>(panel, "ceAttackHold"), Qt::LeftButton);
        QCOMPARE(w->GetAttack(0).Skill, fx->swords);
        QCOMPARE(w->GetAttack(0).Hold, uint8_t{1});
        QCOMPARE(list->item(0)->text(), Q("Удар / Мечи (дв. хват)"));
        Find<QComboBox>(panel, "ceAttackKind")->setCurrentIndex(akBlock);
        Find<QComboBox>(panel, "ceAttackCritTable")->setCurrentIndex(1);
        QCOMPARE(w->GetAttack(0).Kind, uint8_t{akBlock});
        QCOMPARE(w->GetAttack(0).CritTable, fx->table1);
        Type(Find<QLineEdit>(panel, "ceAttackName"), Q("Щитом"));
        QCOMPARE(w->GetAttack(0).Name, W("Щитом"));
        QCOMPARE(list->item(0)->text(), Q("Щитом"));
        // At least one signal for each step: the add, skill, grip, kind, critical table and name
        // make 6. Typing may send more than one, hence no exact count.
        QVERIFY(modified.count() >= 6);
    }

    // Each row names an edit, the text typed and the number the attack must hold. Range, strength
    // and AP have 1 as their lowest value, reload and dice 0, while the three bonuses may be
    // negative.
    void attackNumbersAreBoundedAndWrittenAtOnce_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("range 0 raised to 1") << "ceAttackRange"
                                             << "0" << 1;
        QTest::newRow("range 12") << "ceAttackRange"
                                  << "12" << 12;
        QTest::newRow("min strength -5 to 1") << "ceAttackMinStrength"
                                              << "-5" << 1;
        // Text that is no number still ends within the field's bounds: 1 here, but 0 for the dice
        // sides, whose lowest value is 0.
        QTest::newRow("min strength text to 1") << "ceAttackMinStrength"
                                                << "x" << 1;
        QTest::newRow("ap 0 to 1") << "ceAttackAP"
                                   << "0" << 1;
        QTest::newRow("reload -1 to 0") << "ceAttackReloadAP"
                                        << "-1" << 0;
        QTest::newRow("dice count -3 to 0") << "ceAttackDmgCount"
                                            << "-3" << 0;
        QTest::newRow("dice sides 8") << "ceAttackDmgDice"
                                      << "8" << 8;
        QTest::newRow("dice sides text to 0") << "ceAttackDmgDice"
                                              << "k6" << 0;
        QTest::newRow("damage bonus -2") << "ceAttackDmgBonus"
                                         << "-2" << -2;
        QTest::newRow("bonus -4") << "ceAttackBonus"
                                  << "-4" << -4;
        QTest::newRow("crit bonus 5") << "ceAttackCritBonus"
                                      << "5" << 5;
        // 2147483648 is one more than a 32-bit int holds; it counts as unreadable and gives 0
        // instead of the largest value.
        QTest::newRow("crit bonus overflow to 0") << "ceAttackCritBonus"
                                                  << "2147483648" << 0;
    }
    // Edits one field of the second attack and checks that only this field of only this attack
    // changed.
    void attackNumbersAreBoundedAndWrittenAtOnce() {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        // Ties each edit to the member it writes. A new data row needs its control here as well,
        // since at() throws for an unknown name.
        const std::map<QString, int32_t TWeaponAttack::*> fields = {
            {"ceAttackRange", &TWeaponAttack::Range},
            {"ceAttackMinStrength", &TWeaponAttack::MinStrength},
            {"ceAttackAP", &TWeaponAttack::AP},
            {"ceAttackReloadAP", &TWeaponAttack::ReloadAP},
            {"ceAttackDmgCount", &TWeaponAttack::DmgCount},
            {"ceAttackDmgDice", &TWeaponAttack::DmgDice},
            {"ceAttackDmgBonus", &TWeaponAttack::DmgBonus},
            {"ceAttackBonus", &TWeaponAttack::Bonus},
            {"ceAttackCritBonus", &TWeaponAttack::CritBonus},
        };
        TWeapon* w = RuleSet().Weapons.AddNew();
        w->AddAttack();
        w->AddAttack();
        TWeaponPanel panel;
        panel.ShowElement(*w);
        // The panel opens on the first attack; working on the second shows that writes follow the
        // selected row.
        Find<QListWidget>(panel, "ceAttackList")->setCurrentRow(1);
        QSignalSpy modified(&panel, &TKindPanel::Modified);
        auto* edit = panel.findChild<QLineEdit*>(control);
        Type(edit, typed);
        QVERIFY(modified.count() > 0);
        TWeaponAttack expected;
        expected.*fields.at(control) = stored;
        // The whole attack is compared, so a value written into a neighbouring field fails the
        // test too.
        QVERIFY(w->GetAttack(1) == expected);
        QVERIFY(w->GetAttack(0) == TWeaponAttack{});
        QCOMPARE(edit->text(), typed);  // the edit keeps what was typed
    }

    // A name is cut to 30 characters in the weapon and in the list, while the edit keeps all that
    // was typed; a character outside the code page never gets into the edit.
    void attackNameIsCutAndRefusesForeignCharacters() {
        TWeapon* w = RuleSet().Weapons.AddNew();
        w->AddAttack();
        TWeaponPanel panel;
        panel.ShowElement(*w);
        auto* name = Find<QLineEdit>(panel, "ceAttackName");
        const QString longName = Q("Удар тяжелой двуручной секирой сверху");
        Type(name, longName);
        // The text has 37 characters and the first 30 end exactly after "секирой".
        QCOMPARE(w->GetAttack(0).Name, FromQt(longName.left(30)));
        QCOMPARE(name->text(), longName);
        QCOMPARE(Find<QListWidget>(panel, "ceAttackList")->item(0)->text(), longName.left(30));
        Type(name, Q("Меч€"));  // the euro sign is in the code page
        QCOMPARE(w->GetAttack(0).Name, W("Меч€"));
        // KeyIn adds to the text already there. Type would clear the edit first, and the test
        // could not show that the old name survives the refused key.
        KeyIn(name, Q("日"));
        QCOMPARE(name->text(), Q("Меч€"));
        QCOMPARE(w->GetAttack(0).Name, W("Меч€"));
    }

    // Deletes three attacks one by one and follows the selection, the order of the rest and the
    // box.
    void deleteAttackKeepsOrderAndHidesBoxWhenEmpty() {
        TWeapon* w = RuleSet().Weapons.AddNew();
        for (const char* name : {"Первая", "Вторая", "Третья"}) {
            int i = w->AddAttack();
            TWeaponAttack a = w->GetAttack(i);
            a.SetName(W(name));
            // GetAttack's result is held in a copy here, so the new name reaches the weapon only
            // through SetAttack.
            w->SetAttack(i, a);
        }
        TWeaponPanel panel;
        panel.ShowElement(*w);
        auto* list = Find<QListWidget>(panel, "ceAttackList");
        auto* del = Find<QPushButton>(panel, "sbDeleteAttack");
        QSignalSpy modified(&panel, &TKindPanel::Modified);

        QTest::mouseClick(del, Qt::LeftButton);  // the first: the last line is selected
        QCOMPARE(modified.count(), 1);
        QCOMPARE(w->AttackCount(), 2);
        QCOMPARE(w->GetAttack(0).Name, W("Вторая"));
        QCOMPARE(w->GetAttack(1).Name, W("Третья"));
        QCOMPARE(Lines(list), QStringList({Q("Вторая"), Q("Третья")}));
        // Row 0 of three was deleted, and the selection goes to row 1, the last of the two left,
        // not to the line that moved up into row 0.
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(Find<QLineEdit>(panel, "ceAttackName")->text(), Q("Третья"));

        QTest::mouseClick(del, Qt::LeftButton);  // the last: the one before it is selected
        QCOMPARE(Lines(list), QStringList({Q("Вторая")}));
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(Find<QLineEdit>(panel, "ceAttackName")->text(), Q("Вторая"));

        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(w->AttackCount(), 0);
        QCOMPARE(list->count(), 0);
        QVERIFY(Find<QGroupBox>(panel, "ceAttackBox")->isHidden());
        // Three deletions, three signals: moving the selection and refilling the controls add
        // none.
        QCOMPARE(modified.count(), 3);

        // With nothing left to delete, nothing happens.
        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(modified.count(), 3);
    }

    // Values the panel could not have produced itself must survive being shown and stored, and
    // change only where the user edits.
    void oddLoadedValuesShowAndSurviveUntouched() {
        TWeapon* w = RuleSet().Weapons.AddNew();
        w->Perk = fx->racial;  // not an item perk: shown marked
        w->Price = -7;
        w->Weight = -1;
        TWeaponAttack odd;
        // The kinds fill rows 0 to 6, so 9 has no entry, and the skill and table codes name
        // nothing in the set.
        odd.Kind = 9;
        odd.Hold = 2;
        odd.Skill = 999;
        odd.CritTable = 999;
        odd.MinStrength = -5;
        odd.Range = 0;
        odd.AP = -3;
        odd.DmgDice = -1;
        w->Attacks.push_back(odd);
        // Taken before the panel sees the weapon, so a change made while showing it would be
        // noticed as well.
        const TWeapon original = *w;

        TWeaponPanel panel;
        QSignalSpy modified(&panel, &TKindPanel::Modified);
        panel.ShowElement(*w);
        QCOMPARE(modified.count(), 0);
        QCOMPARE(Find<QListWidget>(panel, "ceAttackList")->item(0)->text(), Q("(неизвестно)"));
        QVERIFY(Find<QComboBox>(panel, "ceWeaponPerk")
                    ->currentText()
                    .endsWith(QStringLiteral(" (другая группа)")));
        // No row is chosen instead of falling back to row 0, which would look like a real choice
        // and could then be stored.
        for (const char* name : {"ceAttackKind", "ceAttackSkill", "ceAttackCritTable"})
            QCOMPARE(Find<QComboBox>(panel, name)->currentIndex(), -1);
        QVERIFY(!Find<QCheckBox>(panel, "ceAttackHold")->isChecked());
        QCOMPARE(Find<QLineEdit>(panel, "ceAttackMinStrength")->text(), QStringLiteral("-5"));

        // Nothing was edited, so the store must leave even -7 alone, although a typed negative
        // price would become 0.
        panel.StoreElement(*w);
        QCOMPARE(w->Perk, original.Perk);
        QCOMPARE(w->Price, -7);
        QCOMPARE(w->Weight, -1);
        QVERIFY(w->Attacks == original.Attacks);

        // Renaming the attack changes the name and nothing else in it.
        Type(Find<QLineEdit>(panel, "ceAttackName"), Q("Странный"));
        // If a rename wrote back the whole attack from the controls, the strength of -5 would turn
        // into 1 and the lost codes would be replaced.
        TWeaponAttack expected = odd;
        expected.Name = W("Странный");
        QVERIFY(w->GetAttack(0) == expected);
        // A real choice replaces the odd value.
        Find<QComboBox>(panel, "ceAttackKind")->setCurrentIndex(akThrow);
        QCOMPARE(w->GetAttack(0).Kind, uint8_t{akThrow});
        // The box is not ticked for a grip of 2, so writing it back along with the kind would lose
        // the value.
        QCOMPARE(w->GetAttack(0).Hold, uint8_t{2});
    }

    // Storing into a weapon other than the shown one does nothing, and the typed 9 is not used up
    // by it: the next store into the shown weapon still writes it.
    void storeTouchesOnlyTheShownWeapon() {
        TWeapon* shown = RuleSet().Weapons.AddNew();
        TWeapon* other = RuleSet().Weapons.AddNew();
        other->Price = 55;
        TWeaponPanel panel;
        panel.ShowElement(*shown);
        Type(Find<QLineEdit>(panel, "ceWeaponPrice"), QStringLiteral("9"));
        panel.StoreElement(*other);
        QCOMPARE(other->Price, 55);
        panel.StoreElement(*shown);
        QCOMPARE(shown->Price, 9);
    }

  private:
    // Holds only the codes; the elements themselves live in the global rule set.
    std::unique_ptr<Fixture> fx;
};

// Makes the application object that widgets need and runs the private slots. The include after it
// is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(WeaponPanelTest)
#include "weapon_panel_test.moc"
