// The spell panel: requirements with the demand grid, casting fields, region and components.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include "uData.h"
#include "uFixtureSet.h"
#include "uPanelTestKit.h"
#include "uPanelUtils.h"
#include "uSpellPanel.h"

namespace {

// The bytes a spell is saved as: equal bytes, equal spells.
std::string Bytes(const TSpell& spell) {
    TWriter writer;
    spell.SaveToFile(writer);
    return writer.Take();
}

// Writes a number cell as the grid's cell editor does when the user commits a value.
void SetCell(TStringGrid* grid, int row, const QString& text) {
    // Goes through the model instead of painting text into the cell, so the panel sees an edit and
    // sends Modified. Column 1 is fixed because column 0 holds the skill names and is read-only.
    grid->model()->setData(grid->model()->index(row, 1), text);
}

// Reads from the top row down, so comparing the result with a list checks the row count and the
// row order as well as the texts.
QStringList Column(const TStringGrid* grid, int column) {
    QStringList texts;
    for (int row = 0; row < grid->RowCount(); ++row)
        texts << grid->Cell(row, column);
    return texts;
}

}  // namespace

// Each test sets fields straight on the spell, calls ShowElement to fill the controls, works the
// controls by object name, and calls StoreElement to copy them back. The spell itself stays
// unchanged until that store, so checks made before it look at the controls and checks made after
// it look at the spell.
class SpellPanelTest : public QObject {
    Q_OBJECT

    template <class T>
    T* Find(const QString& name) {
        // Looks the control up at every call, so it is always found in the panel that init has
        // just made.
        return Control<T>(panel.get(), name);
    }
    TStringGrid* Grid() { return Find<TStringGrid>(QStringLiteral("ceSpellDemands")); }
    QComboBox* Combo(const char* name) { return Find<QComboBox>(QString::fromLatin1(name)); }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(QString::fromLatin1(name)); }
    QCheckBox* Check(const char* name) { return Find<QCheckBox>(QString::fromLatin1(name)); }

  private slots:
    // Qt Test runs this before every test function and every data row, so no test sees another's
    // edits.
    void init() {
        // A new set makes the codes start afresh; the tests rely on the groups having codes 1, 2
        // and 3.
        ReplaceRuleSet(std::make_unique<TRuleSet>());
        TRuleSet& r = RuleSet();
        r.SkillGroups.AddNew()->Name = W("Огонь");  // 1
        r.SkillGroups.AddNew()->Name = W("Вода");   // 2
        r.SkillGroups.AddNew()->Name = W("Пусто");  // 3, no skills
        auto skill = [&](const char* name, int32_t group) {
            TSkill* s = r.Skills.AddNew();
            s->Name = W(name);
            s->SkillGroup = group;
            return s->Code;
        };
        // The two groups alternate, so filtering by group has to skip rows: group 1 gives the
        // first and third skill, group 2 the second and fourth.
        flame = skill("Пламя", 1);
        wave = skill("Волна", 2);
        ember = skill("Искра", 1);
        ice = skill("Лед", 2);
        TItem* item = r.Items.AddNew();
        item->Name = W("Сера");
        sulfur = item->Code;
        // A second item, so that a test can pick an entry other than the first.
        r.Items.AddNew()->Name = W("Перо");
        spell = r.Spells.AddNew();
        spell->Name = W("Огненный шар");
        panel = std::make_unique<TSpellPanel>(RuleDocument());
    }
    // The panel goes before the next init replaces the rule set, so it never outlives the set it
    // was made for.
    void cleanup() { panel.reset(); }

    void showFillsControlsWithoutModified() {
        spell->SkillGroup = 1;
        spell->Circle = 3;
        spell->Cost = W("10 маны");
        spell->Support = 2;
        spell->SpeedUnit = 1;
        spell->Speed = 2;
        spell->Range = W("Уровень*10");
        spell->Region.Targets = stCreature | stZone;
        spell->Region.Area = 4;
        spell->Region.Radius = W("3");
        spell->Components = scWords | scMaterial;
        spell->Material = sulfur;
        // Only one of the two skills in group 1 gets a demand; the other has to appear in the grid
        // with 0.
        spell->AddDemand(ember, 5);

        // The spy is connected before ShowElement so that it would count signals sent while the
        // controls are being filled.
        QSignalSpy modified(panel.get(), &TKindPanel::Modified);
        panel->ShowElement(*spell);
        QCOMPARE(modified.count(), 0);
        QCOMPARE(panel->objectName(), QStringLiteral("ceAdvBox11"));

        QComboBox* group = Combo("ceSpellSkillGroup");
        // Three groups plus the free choice, which comes last and carries the value 0 that
        // SkillGroup holds when no group is set.
        QCOMPARE(group->count(), 4);
        QCOMPARE(group->itemText(3), Q("(свободный выбор)"));
        QCOMPARE(group->itemData(3).toInt(), 0);
        QCOMPARE(group->currentText(), Q("Огонь"));
        QCOMPARE(Column(Grid(), 0), QStringList({Q("Пламя"), Q("Искра")}));
        QCOMPARE(Column(Grid(), 1), QStringList({"0", "5"}));
        // The panel is not shown in this test, so isVisible would be false for every child;
        // isHidden tells whether the control itself was hidden.
        QVERIFY(!Grid()->isHidden());
        QCOMPARE(Grid()->currentIndex().row(), 0);
        const QAbstractItemModel* model = Grid()->model();
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);

        QCOMPARE(Edit("ceSpellCircle")->text(), QStringLiteral("3"));
        QCOMPARE(Edit("ceSpellCost")->text(), Q("10 маны"));
        // The entry's index is the stored number: Support 2 selects entry 2.
        QCOMPARE(Combo("ceSpellSupport")->currentText(), Q("Средняя"));
        QCOMPARE(Edit("ceSpellSpeed")->text(), QStringLiteral("2"));
        QCOMPARE(Combo("ceSpellSpeed2")->currentText(), Q("раундов"));
        QCOMPARE(Edit("ceSpellRange")->text(), Q("Уровень*10"));
        QCOMPARE(Combo("ceSpellArea")->currentText(), QStringLiteral("Cфера"));  // Latin C
        QCOMPARE(Combo("ceSpellArea")->itemText(0), QString());
        QCOMPARE(Edit("ceSpellRadius")->text(), QStringLiteral("3"));
        QCOMPARE(Combo("ceSpellMaterial")->currentText(), Q("Сера"));
        // Boxes 1 to 4 in order. stCreature belongs to box 2 and stZone to box 4, so just those
        // two are ticked.
        const bool targets[] = {false, true, false, true};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(Check(qPrintable(QStringLiteral("ceSpellTarget%1").arg(i + 1)))->isChecked(),
                     targets[i]);
        QVERIFY(Check("ceSpellComp1")->isChecked());
        QVERIFY(!Check("ceSpellComp2")->isChecked());
        QVERIFY(Check("ceSpellComp3")->isChecked());
        QVERIFY(!Combo("ceSpellArea")->isHidden());
        QVERIFY(!Combo("ceSpellMaterial")->isHidden());

        // Storing what was shown changes nothing.
        const std::string before = Bytes(*spell);
        panel->StoreElement(*spell);
        // Comparing the saved bytes also covers saved fields that are not checked one by one
        // above.
        QCOMPARE(Bytes(*spell), before);
        QCOMPARE(modified.count(), 0);
    }

    // SkillGroup 0 selects the last entry and lists all four skills in rule set order. Group 3 has
    // no skills, so the grid is left with no rows and is hidden. The second ShowElement also
    // proves that the old rows are dropped when a panel is reused.
    void freeChoiceShowsEverySkillAndEmptyGroupNoGrid() {
        panel->ShowElement(*spell);  // SkillGroup 0
        QCOMPARE(Combo("ceSpellSkillGroup")->currentIndex(), 3);
        QCOMPARE(Column(Grid(), 0), QStringList({Q("Пламя"), Q("Волна"), Q("Искра"), Q("Лед")}));
        QVERIFY(!Grid()->isHidden());
        spell->SkillGroup = 3;
        panel->ShowElement(*spell);
        QCOMPARE(Grid()->RowCount(), 0);
        QVERIFY(Grid()->isHidden());
    }

    void clearingADemandRemovesIt() {
        spell->SkillGroup = 1;
        spell->AddDemand(flame, 5);
        panel->ShowElement(*spell);
        QSignalSpy modified(panel.get(), &TKindPanel::Modified);
        // Row 0 is the skill with demand 5. Emptying its cell counts as one change, and an empty
        // cell is stored as no demand.
        SetCell(Grid(), 0, QString());
        QCOMPARE(modified.count(), 1);
        SetCell(Grid(), 1, QStringLiteral("-4"));  // negative counts as no demand
        panel->StoreElement(*spell);
        QCOMPARE(spell->DemandCount(), 0);
    }

    // The demands start as 5 for a skill of group 1 and 2 for a skill of group 2, which the first
    // grid doesn't list. After the switch to group 2 the hidden 2 appears, and the store writes
    // only the rows now in the grid, in grid order: 7 and 2. The demand of 5 is dropped with its
    // group.
    void changingTheGroupRebuildsTheGrid() {
        spell->SkillGroup = 1;
        spell->AddDemand(flame, 5);
        spell->AddDemand(ice, 2);
        panel->ShowElement(*spell);
        QSignalSpy modified(panel.get(), &TKindPanel::Modified);
        Combo("ceSpellSkillGroup")->setCurrentIndex(1);  // Вода
        QCOMPARE(modified.count(), 1);
        QCOMPARE(Column(Grid(), 0), QStringList({Q("Волна"), Q("Лед")}));
        QCOMPARE(Column(Grid(), 1), QStringList({"0", "2"}));
        QCOMPARE(spell->SkillGroup, 1);  // nothing reaches the spell before the store
        SetCell(Grid(), 0, QStringLiteral("7"));
        panel->StoreElement(*spell);
        QCOMPARE(spell->SkillGroup, 2);
        QVERIFY(spell->Demands == std::vector<TSpellDemand>({{wave, 7}, {ice, 2}}));
    }

    // The text is typed into an open cell editor and never committed, so StoreElement has to take
    // it over itself. The spell has no group, so row 2 is the third of all four skills. The other
    // rows stay at 0 and add no demand.
    void valueInOpenCellEditorIsStored() {
        panel->ShowElement(*spell);
        panel->show();
        TStringGrid* grid = Grid();
        grid->SetCurrentRow(2);  // Искра
        grid->edit(grid->currentIndex());
        // Item views make their cell editors children of the viewport, so the search starts there.
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("4"));
        panel->StoreElement(*spell);
        QVERIFY(spell->Demands == std::vector<TSpellDemand>({{ember, 4}}));
    }

    // Visibility follows the boxes and not the values: area and radius are set, yet their fields
    // stay hidden until box 4 is ticked. Hiding them again must not clear them, so the store still
    // gives area 3 and radius 5. The panel is shown because isVisible needs visible parents.
    void zoneAndMaterialFieldsFollowTheirBoxes() {
        spell->Region.Area = 3;
        spell->Region.Radius = W("5");
        spell->Material = sulfur;
        panel->ShowElement(*spell);
        panel->show();
        const char* zoneFields[] = {"lbSpellArea", "ceSpellArea", "lbSpellRadius", "ceSpellRadius"};
        for (const char* name : zoneFields)
            QVERIFY(!Find<QWidget>(QString::fromLatin1(name))->isVisible());
        QVERIFY(!Combo("ceSpellMaterial")->isVisible());

        QSignalSpy modified(panel.get(), &TKindPanel::Modified);
        Check("ceSpellTarget4")->click();
        Check("ceSpellComp3")->click();
        // One signal for each click; making the dependent fields appear adds none.
        QCOMPARE(modified.count(), 2);
        for (const char* name : zoneFields)
            QVERIFY(Find<QWidget>(QString::fromLatin1(name))->isVisible());
        QVERIFY(Combo("ceSpellMaterial")->isVisible());
        QCOMPARE(Combo("ceSpellArea")->currentText(), Q("Круг"));

        Check("ceSpellTarget4")->click();
        for (const char* name : zoneFields)
            QVERIFY(!Find<QWidget>(QString::fromLatin1(name))->isVisible());
        panel->StoreElement(*spell);
        QCOMPARE(spell->Region.Targets, uint8_t{0});
        QCOMPARE(spell->Components, uint8_t{scMaterial});
        QCOMPARE(spell->Region.Area, uint8_t{3});
        QCOMPARE(spell->Region.Radius, W("5"));
    }

    // Each row gives the typed circle and speed, then the numbers expected in the spell. Negative
    // numbers, words and empty text all become 0.
    void storeReadsEveryControl_data() {
        QTest::addColumn<QString>("circle");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<int>("storedCircle");
        QTest::addColumn<int>("storedSpeed");
        QTest::newRow("plain") << "4"
                               << "12" << 4 << 12;
        QTest::newRow("negative to 0") << "-3"
                                       << "-1" << 0 << 0;
        QTest::newRow("not a number") << "три"
                                      << "" << 0 << 0;
    }
    void storeReadsEveryControl() {
        QFETCH(QString, circle);
        QFETCH(QString, speed);
        QFETCH(int, storedCircle);
        QFETCH(int, storedSpeed);
        panel->ShowElement(*spell);
        QSignalSpy modified(panel.get(), &TKindPanel::Modified);
        Type(Edit("ceSpellCircle"), circle);
        Type(Edit("ceSpellSpeed"), speed);
        Type(Edit("ceSpellCost"), Q("Кровь дракона"));
        Type(Edit("ceSpellRange"), Q("Уровень+2"));
        // Ticked before the radius is entered, as a user would have to do, since the zone fields
        // appear only with this box.
        Check("ceSpellTarget4")->click();
        Type(Edit("ceSpellRadius"), Q("2*Уровень"));
        Combo("ceSpellSupport")->setCurrentIndex(4);
        Combo("ceSpellSpeed2")->setCurrentIndex(3);
        Combo("ceSpellArea")->setCurrentIndex(2);
        Check("ceSpellComp2")->click();
        Check("ceSpellComp3")->click();
        Combo("ceSpellMaterial")->setCurrentIndex(1);
        const auto changes = modified.count();
        // Twelve controls are changed above. Typing may signal more than once for a field, so this
        // is a lower bound.
        QVERIFY(changes >= 12);
        KeyIn(Edit("ceSpellCost"), Q("☃"));  // outside the code page: refused
        QCOMPARE(modified.count(), changes);

        panel->StoreElement(*spell);
        QCOMPARE(spell->Circle, storedCircle);
        QCOMPARE(spell->Speed, storedSpeed);
        QCOMPARE(spell->Cost, W("Кровь дракона"));
        QCOMPARE(spell->Range, W("Уровень+2"));
        QCOMPARE(spell->Region.Radius, W("2*Уровень"));
        QCOMPARE(spell->Support, uint8_t{4});
        QCOMPARE(spell->SpeedUnit, uint8_t{3});
        QCOMPARE(spell->Region.Area, uint8_t{2});
        QCOMPARE(spell->Region.Targets, uint8_t{stZone});
        QCOMPARE(spell->Components, uint8_t{scGestures | scMaterial});
        // Entry 1 is the second item, and the spell gets that item's code, not the index.
        QCOMPARE(spell->Material, RuleSet().Items.GetByIndex(1)->Code);
    }

    // Values that fit no entry, box or skill must come back byte for byte when the user doesn't
    // touch their control.
    void oddLoadedValuesShowAndSurviveUntouched() {
        spell->SkillGroup = 99;  // names no group
        spell->Support = 7;
        spell->SpeedUnit = 9;
        spell->Region.Area = 5;
        spell->Region.Targets = 0xF0 | stCaster;
        spell->Components = 0x80 | scWords;
        spell->Material = 999;
        spell->Circle = -2;
        spell->Speed = -1;
        spell->AddDemand(wave, 3);
        spell->AddDemand(wave, 4);  // twice
        spell->AddDemand(flame, 0);
        spell->AddDemand(555, 2);  // no such skill
        const std::string before = Bytes(*spell);

        QSignalSpy modified(panel.get(), &TKindPanel::Modified);
        panel->ShowElement(*spell);
        QCOMPARE(modified.count(), 0);
        // An index of -1 means that nothing is selected, so an unknown value isn't passed off as a
        // real entry.
        for (const char* name : {"ceSpellSkillGroup", "ceSpellSupport", "ceSpellSpeed2",
                                 "ceSpellArea", "ceSpellMaterial"})
            QCOMPARE(Combo(name)->currentIndex(), -1);
        // The unknown group lists all skills, as 0 does. The second row has demands 3 and 4, and
        // the first one is shown; the demand for skill 555 has no row.
        QCOMPARE(Column(Grid(), 1), QStringList({"0", "3", "0", "0"}));  // every skill
        panel->StoreElement(*spell);
        QCOMPARE(Bytes(*spell), before);

        // Changing the cost and a target box changes those and nothing else.
        Type(Edit("ceSpellCost"), Q("Жизнь"));
        Check("ceSpellTarget2")->click();
        panel->StoreElement(*spell);
        QCOMPARE(spell->Cost, W("Жизнь"));
        // The click adds the bit of box 2 and leaves the high bits 0xF0 as loaded.
        QCOMPARE(spell->Region.Targets, uint8_t(0xF0 | stCaster | stCreature));
        QCOMPARE(spell->Components, uint8_t(0x80 | scWords));
        QCOMPARE(spell->Support, uint8_t{7});
        QCOMPARE(spell->SpeedUnit, uint8_t{9});
        QCOMPARE(spell->Region.Area, uint8_t{5});
        QCOMPARE(spell->Material, 999);
        QCOMPARE(spell->SkillGroup, 99);
        QCOMPARE(spell->Circle, -2);
        QCOMPARE(spell->Speed, -1);
        // The grid wasn't edited, so the duplicate, the zero and the unknown skill are all still
        // in the list.
        QCOMPARE(spell->DemandCount(), 4);
    }

    void storeTouchesOnlyTheShownSpell() {
        TSpell* other = RuleSet().Spells.AddNew();
        other->Cost = W("Ничего");
        panel->ShowElement(*spell);
        Type(Edit("ceSpellCost"), Q("Всё"));
        // The store is given a different spell from the one shown, so the typed cost must not
        // reach it.
        panel->StoreElement(*other);
        QCOMPARE(other->Cost, W("Ничего"));
    }

  private:
    std::unique_ptr<TSpellPanel> panel;
    // Owned by the rule set, not by the test; init points it at the new spell each time.
    TSpell* spell = nullptr;
    int32_t flame = 0, wave = 0, ember = 0, ice = 0, sulfur = 0;
};

// Creates the application object that widgets need and runs the private slots. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(SpellPanelTest)
#include "spell_panel_test.moc"
