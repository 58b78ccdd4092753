// The element panels of perks, races, classes, items, armour, weapons, critical tables and spells
// inside the running editor: added through the tree, edited through their widgets, stored when
// the selection leaves them and shown again when it comes back; the sub-editors that write at
// once; read-only standard elements; odd loaded values; and a whole rule set built through the
// window, validated, saved and read back.
#include <QAbstractItemView>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "uCreateForm.h"
#include "uEditorTestKit.h"
#include "uPanelTestKit.h"
#include "uPanelUtils.h"
#include "uRuleSetJson.h"
#include "uValidateForm.h"

using namespace sample;

namespace {

// Codes of the elements this test adds to the sample set.
constexpr int32_t kRacial = 3;      // racial perk
// The four perk codes follow the order of the perks array in AddSampleExtras: "Ночное зрение" is
// 3, "Ярость" 4, "Острота" 5 and "Легкость" 6. Reordering that array, or adding a perk to the
// sample set before it, shifts them all and breaks the tests that compare stored codes.
constexpr int32_t kFeature = 4;     // class feature
constexpr int32_t kSharp = 5;       // item feature
constexpr int32_t kLight = 6;       // item feature
// The code the new attribute "Воля" gets in AddSampleExtras; criticalHitTable picks that attribute
// by its text and expects this number in the table row.
constexpr int32_t kPrimary2 = 304;  // second primary attribute

// Appends to the set that is current, so it must run after the sample set is put in place. The
// drop-down lists of the tests need one racial perk, one class feature and two item features to
// choose from, and a second primary attribute.
void AddSampleExtras() {
    TRuleSet& rs = RuleSet();
    const std::pair<const char*, uint8_t> perks[] = {{"Ночное зрение", pgRacial},
                                                     {"Ярость", pgClassFeature},
                                                     {"Острота", pgItem},
                                                     {"Легкость", pgItem}};
    for (const auto& [name, group] : perks) {
        TPerk* perk = rs.Perks.AddNew();
        perk->Name = W(name);
        perk->Group = group;
    }
    TAttribute* willpower = rs.Attributes.AddNew();
    willpower->Name = W("Воля");
    willpower->Group = agPrimary;
    // The additions are fixture, not edits: tests that expect an unmodified set after browsing
    // start from this cleared flag.
    rs.Modified = false;
}

// Picks the entry with this text in a drop-down list.
void Choose(QComboBox* combo, const QString& text) {
    // findText compares the whole text with case and returns the first match, or -1 when there is
    // none. A missing entry aborts the run, because going on with -1 would clear the box and let a
    // later comparison fail far from the cause.
    const int index = combo->findText(text);
    if (index < 0) qFatal("no entry %s in %s", qPrintable(text), qPrintable(combo->objectName()));
    combo->setCurrentIndex(index);
}

// Gives the row texts from top to bottom, so one comparison with a literal list checks the number
// of rows, their order and their wording together.
QStringList Lines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// In the two-column grids column 0 holds the names and column 1 the numbers, both as displayed
// text: an allowance that is not there reads as an empty string, a spell demand that is not there
// as "0".
QStringList Column(const TStringGrid* grid, int column) {
    QStringList cells;
    for (int row = 0; row < grid->RowCount(); ++row)
        cells << grid->Cell(row, column);
    return cells;
}

// Clicks a cell of a grid with the mouse.
void ClickCell(QTableView* grid, int row, int column) {
    const QModelIndex cell = grid->model()->index(row, column);
    // visualRect of a row scrolled out of view lies outside the viewport, and a click there would
    // miss the cell. The critical tables have 20 rows, so the lower ones may need this.
    grid->scrollTo(cell);
    // Item views take mouse events on their viewport, and visualRect is in viewport coordinates,
    // so the click goes there and not to the grid itself.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
}

// Opens the editor of a number cell as the user would and types the text over it.
void EditCell(QTableView* grid, int row, const QString& text) {
    // A click on the current cell would start the grid's delayed edit, which refuses F2.
    if (grid->currentIndex() != grid->model()->index(row, 1)) ClickCell(grid, row, 1);
    // F2 is the platform's edit key for item views; the line edit it opens is a child of the
    // viewport, which is where the next line looks for it.
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    if (!editor) qFatal("no cell editor in %s", qPrintable(grid->objectName()));
    // The old text is removed by a separate Delete rather than typed over, so that an empty text
    // works too: EditCell(classGrid, 0, QString()) types nothing and still leaves the cell
    // cleared.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    KeyIn(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The view disposes of a closed editor with deleteLater, and processEvents alone does not
    // deliver that deletion. Without this line the next findChild for a QLineEdit could return the
    // old, closed editor instead of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The whole rule set as its JSON form: equal texts mean equal rule sets, field for field.
QByteArray Json() {
    return QByteArray::fromStdString(ExportRuleSet(RuleSet()));
}

// The index is a position in the list's "Elements" array, counted from 0, and not a code: the
// second skill added is index 1 though its code is 2. It must lie inside the array.
QJsonObject Element(const QJsonObject& set, const char* list, int index) {
    return set[QLatin1String(list)]
        .toObject()[QLatin1String("Elements")]
        .toArray()[index]
        .toObject();
}

}  // namespace

// Drives the real editor window over the global rule set. Qt Test calls init before each test
// slot, so every test starts from the same set; a test then adjusts that set if it needs to,
// creates its own TEditor, works through widgets found by name, and compares the elements in
// RuleSet(). Two kinds of writing are told apart throughout: sub-editors (changes, attacks,
// critical rows) write at once, while the other fields wait until the selection leaves the
// element.
class ElementPanelsTest : public QObject {
    Q_OBJECT

    // Adds an element with the given node selected and names it; returns its tree node.
    QPersistentModelIndex AddNamed(TEditor& e, std::initializer_list<int32_t> selected,
                                   const QString& name) {
        // The path of codes leads to the group or parent node, and that node decides what sbAdd
        // creates: {4, 6} makes a prize perk of level III, {9, 3} a piece of head armour.
        e.Select(selected);
        e.Click("sbAdd");
        // The added element is expected to be current already. A persistent index is kept because
        // the tree can change while the test works, and a plain QModelIndex would then no longer
        // be reliable.
        QPersistentModelIndex node = e.Current();
        if (NodeText(node) != QStringLiteral("Новый")) qFatal("nothing was added");
        // The name is typed into the widget and not yet stored: the element in the set is still
        // called "Новый" until the selection leaves the node.
        Type(e.Get<QLineEdit>("ceName"), name);
        return node;
    }
    // Leaves the node for the general data (the store) and comes back to it (the show).
    void LeaveAndReturn(TEditor& e, const QPersistentModelIndex& node) {
        // Selecting another node is what makes the panel store its fields, and selecting the first
        // one again fills the widgets from the stored element. A check after this helper therefore
        // sees a full round trip and not text left over in a widget.
        e.Select({20});
        e.form->SelectNode(node);
        QCOMPARE(e.Current(), QModelIndex(node));
    }

  private slots:
    // The order matters: the reset replaces the whole set, so extras added before it would be
    // lost, and their codes continue from those of the sample set.
    void init() {
        ResetRuleSet(SampleSet());
        AddSampleExtras();
    }

    // Follows a perk through both ways of writing: its changes reach the element with each edit,
    // its name and count with the store.
    void perkWithItsChanges() {
        TEditor e;
        QPersistentModelIndex node = AddNamed(e, {4, 6}, QStringLiteral("Меткость"));
        QCOMPARE(e.Get<QGroupBox>("ceBaseBox1")->title(), QStringLiteral(" Приз III "));
        TPerk* perk = RuleSet().Perks.FindByCode(NodeCode(node));
        // The level comes from the node the perk was added under: node 6 gives level 3 here, and
        // node 5 gives level 2 in ruleSetBuiltThroughTheWindow.
        QCOMPARE(perk->PrizeLevel, 3);
        QVERIFY(e.Get<QLineEdit>("cePerkCount")->isVisible());
        Type(e.Get<QLineEdit>("cePerkCount"), QStringLiteral("2"));

        // The change editor writes every edit into the perk at once.
        auto* list = e.Get<QListWidget>("ceChangeList");
        e.Get<QPushButton>("sbAddChange")->click();
        QCOMPARE(perk->ChangeCount(), 1);
        QCOMPARE(Lines(list), QStringList{"(неизвестно)"});  // no attribute has code 1
        Choose(e.Get<QComboBox>("ceChangeObjSelect"), QStringLiteral("Ловкость"));
        Type(e.Get<QLineEdit>("ceChangeDelta"), QStringLiteral("2"));
        // Written with no store in between: the attribute chosen by its text arrives as its code,
        // the delta as a number, and the kind is still the one a new change starts with.
        QCOMPARE(perk->GetChange(0), (PerkChange{ckAttributeChange, kAgility, 2}));
        e.Get<QPushButton>("sbAddChange")->click();
        // The radio button switches the kind of the current change to a skill change, and with it
        // the entries of the object box: "Вода" is a skill and could not be chosen while the box
        // listed attributes. The button must therefore be clicked before the choice.
        e.Get<QRadioButton>("rbChange2")->click();
        Choose(e.Get<QComboBox>("ceChangeObjSelect"), QStringLiteral("Вода"));
        Type(e.Get<QLineEdit>("ceChangeDelta"), QStringLiteral("-1"));
        e.Get<QPushButton>("sbAddChange")->click();
        e.Get<QRadioButton>("rbChange4")->click();
        // A level change has no object to choose, so the box is hidden. The element still carries
        // an Object value of 1, as the comparison after the deletion below shows.
        QVERIFY(!e.Get<QComboBox>("ceChangeObjSelect")->isVisible());
        Type(e.Get<QLineEdit>("ceChangeDelta"), QStringLiteral("1"));
        QCOMPARE(perk->ChangeCount(), 3);
        QCOMPARE(perk->Count, 1);  // the count waits for the store
        QCOMPARE(Cp(perk->Name), QStringLiteral("Новый"));

        LeaveAndReturn(e, node);
        QCOMPARE(Cp(perk->Name), QStringLiteral("Меткость"));
        QCOMPARE(perk->Count, 2);
        QCOMPARE(Lines(list), (QStringList{"Ловкость +2", "Умение \"Вода\" -1", "Уровень +1"}));
        QCOMPARE(e.Get<QLineEdit>("cePerkCount")->text(), QStringLiteral("2"));
        // Coming back starts at the first change again, though the third was being edited before,
        // and the object box must follow that row.
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(e.Get<QComboBox>("ceChangeObjSelect")->currentText(), QStringLiteral("Ловкость"));

        // Deleting the middle change keeps the others, in the perk and on screen.
        list->setCurrentRow(1);
        // Deleting the middle of three is the telling case: a mix-up of row and index would take
        // away a neighbour, or leave the list and the perk in different orders.
        e.Get<QPushButton>("sbDeleteChange")->click();
        QCOMPARE(perk->Changes, (std::vector<PerkChange>{{ckAttributeChange, kAgility, 2},
                                                         {ckLevelChange, 1, 1}}));
        QCOMPARE(Lines(list), (QStringList{"Ловкость +2", "Уровень +1"}));
        // An asterisk right after the bracket marks unsaved changes; the unmodified title reads
        // "[noname.rules]".
        QVERIFY(e.Caption().contains(QStringLiteral("[*")));
    }

    // A race holds a single skill allowance and a class a vector of them, but both are edited in a
    // grid with one row per skill group, "Магия" in row 0 and "Бой" in row 1.
    void raceAndClassWithTheirSkillGroups() {
        TEditor e;
        QPersistentModelIndex race = AddNamed(e, {6, 2}, QStringLiteral("Орки"));
        Choose(e.Get<QComboBox>("ceRacePerk"), QStringLiteral("Ночное зрение"));
        auto* raceGrid = e.Get<TStringGrid>("ceRaceSkills");
        QCOMPARE(Column(raceGrid, 0), (QStringList{"Магия", "Бой"}));
        EditCell(raceGrid, 1, QStringLiteral("3"));
        LeaveAndReturn(e, race);
        const TRace* orcs = RuleSet().Races.FindByCode(NodeCode(race));
        QCOMPARE(Cp(orcs->Name), QStringLiteral("Орки"));
        QCOMPARE(orcs->Perk, kRacial);
        // The 3 typed in row 1 comes back as the pair of that row's group code and the number,
        // which shows that the row was translated to a code and not stored as a position.
        QCOMPARE(orcs->Skills, (SkillAllowance{kCombat, 3}));
        QCOMPARE(e.Get<QComboBox>("ceRacePerk")->currentText(), QStringLiteral("Ночное зрение"));
        QCOMPARE(Column(raceGrid, 1), (QStringList{"", "3"}));
        QCOMPARE(raceGrid->currentIndex().row(), 1);

        QPersistentModelIndex cls = AddNamed(e, {7}, QStringLiteral("Маг"));
        QCOMPARE(e.Get<QGroupBox>("ceBaseBox1")->title(), QStringLiteral(" Класс "));
        auto* classGrid = e.Get<TStringGrid>("ceClassSkills");
        Choose(e.Get<QComboBox>("ceClassPerk"), QStringLiteral("Ярость"));
        EditCell(classGrid, 0, QStringLiteral("4"));
        EditCell(classGrid, 1, QStringLiteral("1"));
        LeaveAndReturn(e, cls);
        const TClass* mage = RuleSet().Classes.FindByCode(NodeCode(cls));
        QCOMPARE(mage->Perk, kFeature);
        QCOMPARE(mage->Skills, (std::vector<SkillAllowance>{{kMagic, 4}, {kCombat, 1}}));
        QCOMPARE(Column(classGrid, 1), (QStringList{"4", "1"}));
        // Cleared again: the allowance goes at the next store.
        EditCell(classGrid, 0, QString());
        e.Select({7});
        QCOMPARE(mage->Skills, (std::vector<SkillAllowance>{{kCombat, 1}}));
    }

    // The grids keep the window's column rule: the number column a quarter of the grid's width,
    // the name column the rest less 2 pixels, also after the window is resized.
    void skillGridsKeepTheirColumns() {
        // Written straight into the field, which leaves the Modified flag alone; the last check of
        // this test relies on that to prove that showing and resizing do not set it.
        RuleSet().Spells.FindByCode(1)->SkillGroup = kMagic;
        TEditor e;
        const std::pair<QList<int32_t>, const char*> grids[] = {
            {{6, 1}, "ceRaceSkills"}, {{7, 1}, "ceClassSkills"}, {{11, 1}, "ceSpellDemands"}};
        // The same grids are measured at a small and a larger window size, so widths that were
        // computed once and never updated would fail in the second pass.
        for (QSize size : {QSize(652, 460), QSize(900, 700)}) {
            e.form->resize(size);
            for (const auto& [path, name] : grids) {
                e.form->SelectNode(e.Node(path));
                // Lets pending layout and resize events run first; the column widths would
                // otherwise be read before the grid has its final size.
                QCoreApplication::processEvents();
                auto* grid = e.Get<TStringGrid>(name);
                // The frame is added on both sides to get from the viewport to the full width.
                // With a width of 203 the number column is 203 / 4 = 50 and the name column 203 -
                // 50 - 2 = 151: the remainder of the whole-number division goes to the names.
                const int width = grid->viewport()->width() + 2 * grid->frameWidth();
                QVERIFY2(grid->isVisible(), name);
                QCOMPARE(grid->columnWidth(1), width / 4);
                QCOMPARE(grid->columnWidth(0), width - width / 4 - 2);
                QVERIFY(grid->horizontalHeader()->isHidden());
            }
        }
        // The header is hidden on screen, yet the model still carries the column titles, which
        // stay readable through headerData.
        QCOMPARE(e.Get<TStringGrid>("ceRaceSkills")->model()->headerData(0, Qt::Horizontal),
                 QVariant(QStringLiteral("Группа умений")));
        QCOMPARE(e.Get<TStringGrid>("ceClassSkills")->model()->headerData(1, Qt::Horizontal),
                 QVariant(QStringLiteral("Доступно")));
        QVERIFY(!RuleSet().Modified);
    }

    // Checks the simple panels, where everything waits for the store, and how typed numbers are
    // cleaned up on the way.
    void armourAndItem() {
        TEditor e;
        QPersistentModelIndex helmet = AddNamed(e, {9, 3}, QStringLiteral("Каска"));
        QCOMPARE(e.Get<QGroupBox>("ceBaseBox1")->title(), QStringLiteral(" Броня головы "));
        QCOMPARE(e.Get<QComboBox>("ceArmorPerk")->count(), 3);  // none and the two item features
        Choose(e.Get<QComboBox>("ceArmorPerk"), QStringLiteral("Легкость"));
        Type(e.Get<QLineEdit>("ceArmorPrice"), QStringLiteral("120"));
        Type(e.Get<QLineEdit>("ceArmorWeight"), QStringLiteral("-4"));
        LeaveAndReturn(e, helmet);
        const TArmor* armor = RuleSet().Armors.FindByCode(NodeCode(helmet));
        QCOMPARE(armor->Group, uint8_t(arHeadArmor));
        QCOMPARE(Cp(armor->Name), QStringLiteral("Каска"));
        QCOMPARE(armor->Perk, kLight);
        QCOMPARE(armor->Price, 120);
        QCOMPARE(armor->Weight, 0);  // typed negative: stored as 0
        QCOMPARE(e.Get<QLineEdit>("ceArmorWeight")->text(), QStringLiteral("0"));

        QPersistentModelIndex rope = AddNamed(e, {10}, QStringLiteral("Факел"));
        Choose(e.Get<QComboBox>("ceItemPerk"), QStringLiteral("Острота"));
        Type(e.Get<QLineEdit>("ceItemPrice"), QStringLiteral("3"));
        Type(e.Get<QLineEdit>("ceItemWeight"), QStringLiteral("1кг"));
        LeaveAndReturn(e, rope);
        const TItem* item = RuleSet().Items.FindByCode(NodeCode(rope));
        QCOMPARE(item->Perk, kSharp);
        QCOMPARE(item->Price, 3);
        // "1кг" is not a number as a whole, and the weight ends as 0; its leading digit is not
        // taken as 1.
        QCOMPARE(item->Weight, 0);
        // The first entry of a perk box stands for code 0. Choosing it must clear the earlier
        // perk, and selecting the list node below is enough to store that.
        Choose(e.Get<QComboBox>("ceItemPerk"), QStringLiteral("(отсутствует)"));
        e.Select({10});
        QCOMPARE(item->Perk, 0);
    }

    // The weapon's own fields are typed before its attacks are edited on purpose: they must
    // survive the attack edits in the widgets and still not reach the weapon before the store.
    void weaponWithItsAttacks() {
        TEditor e;
        QPersistentModelIndex node = AddNamed(e, {8}, QStringLiteral("Секира"));
        TWeapon* weapon = RuleSet().Weapons.FindByCode(NodeCode(node));
        // The attack box appears with the first attack; while the weapon has none there is nothing
        // for its fields to edit.
        QVERIFY(!e.Get<QGroupBox>("ceAttackBox")->isVisible());
        Choose(e.Get<QComboBox>("ceWeaponPerk"), QStringLiteral("Острота"));
        Type(e.Get<QLineEdit>("ceWeaponPrice"), QStringLiteral("40"));
        Type(e.Get<QLineEdit>("ceWeaponWeight"), QStringLiteral("6"));

        // Each attack edit reaches the weapon at once.
        e.Get<QPushButton>("sbAddAttack")->click();
        QVERIFY(e.Get<QGroupBox>("ceAttackBox")->isVisible());
        QCOMPARE(weapon->AttackCount(), 1);
        auto* list = e.Get<QListWidget>("ceAttackList");
        QCOMPARE(Lines(list), QStringList{"Удар"});
        Choose(e.Get<QComboBox>("ceAttackSkill"), QStringLiteral("Мечи"));
        Choose(e.Get<QComboBox>("ceAttackCritTable"), QStringLiteral("Рубящие удары"));
        e.Get<QCheckBox>("ceAttackHold")->click();
        // The list line is rebuilt with each edit from the attack's name, its skill after a slash
        // and a mark for the two-handed hold. With no skill and no hold it is just "Удар", and
        // with a hold of 0 the mark is missing.
        QCOMPARE(Lines(list), QStringList{"Удар / Мечи (дв. хват)"});
        Type(e.Get<QLineEdit>("ceAttackDmgCount"), QStringLiteral("2"));
        Type(e.Get<QLineEdit>("ceAttackDmgDice"), QStringLiteral("6"));
        Type(e.Get<QLineEdit>("ceAttackDmgBonus"), QStringLiteral("-1"));
        Type(e.Get<QLineEdit>("ceAttackRange"), QStringLiteral("0"));
        // A copy of the attack taken after the edits; the comparisons below read that state, and
        // later edits in the window do not change it.
        TWeaponAttack first = weapon->GetAttack(0);
        QCOMPARE(first.Skill, kSwords);
        QCOMPARE(first.CritTable, 1);
        QCOMPARE(first.Hold, uint8_t(1));
        QCOMPARE(first.DmgCount, 2);
        QCOMPARE(first.DmgDice, 6);
        QCOMPARE(first.DmgBonus, -1);
        QCOMPARE(first.Range, 1);  // at least 1

        // The new attack becomes the current one, so the edits that follow land in attack 1 and
        // leave attack 0 as it was.
        e.Get<QPushButton>("sbAddAttack")->click();
        Choose(e.Get<QComboBox>("ceAttackKind"), QStringLiteral("Бросок"));
        Type(e.Get<QLineEdit>("ceAttackName"), QStringLiteral("Метнуть"));
        Type(e.Get<QLineEdit>("ceAttackAP"), QStringLiteral("4"));
        // The kind is stored as a number, not as its text: "Бросок" is 2, and "Блок" is 3 in the
        // whole-set test below.
        QCOMPARE(weapon->GetAttack(1).Kind, uint8_t(2));
        QCOMPARE(weapon->GetAttack(1).AP, 4);
        QCOMPARE(weapon->Price, 0);  // the weapon's own fields wait for the store

        LeaveAndReturn(e, node);
        QCOMPARE(weapon->Perk, kSharp);
        QCOMPARE(weapon->Price, 40);
        QCOMPARE(weapon->Weight, 6);
        QCOMPARE(Lines(list), (QStringList{"Удар / Мечи (дв. хват)", "Метнуть"}));
        QCOMPARE(e.Get<QLineEdit>("ceAttackRange")->text(), QStringLiteral("1"));
        // After the return the fields show the first attack again. Moving to row 1 has to load the
        // second one into the same widgets, and the deletion then takes away that current row and
        // not the first.
        list->setCurrentRow(1);
        QCOMPARE(e.Get<QComboBox>("ceAttackKind")->currentText(), QStringLiteral("Бросок"));
        QCOMPARE(e.Get<QLineEdit>("ceAttackAP")->text(), QStringLiteral("4"));
        e.Get<QPushButton>("sbDeleteAttack")->click();
        QCOMPARE(weapon->AttackCount(), 1);
        QCOMPARE(Lines(list), QStringList{"Удар / Мечи (дв. хват)"});
    }

    // One grid row stands for one entry of Events, and one set of check boxes serves whichever row
    // is current. The test ticks two rows differently and returns to both, so boxes that kept the
    // state of another row would show.
    void criticalHitTable() {
        TEditor e;
        QPersistentModelIndex node = AddNamed(e, {3}, QStringLiteral("Колющие удары"));
        TCritTable* table = RuleSet().CritTables.FindByCode(NodeCode(node));
        auto* grid = e.Get<QTableWidget>("ceCritEvents");
        QVERIFY(e.Get<QWidget>("pCritHit")->isVisible());
        QVERIFY(!e.Get<QWidget>("pCritFault")->isVisible());
        QCOMPARE(grid->currentRow(), 0);
        // The first column counts from 1, padded with spaces on the left, while the grid and
        // Events count from 0: the row labelled 4 is row 3 and Events[3].
        QCOMPARE(grid->item(3, 0)->text(), QStringLiteral("    4"));

        // Ticks are written into the row at once and describe it.
        ClickCell(grid, 3, 1);
        e.Get<QCheckBox>("ceCh2")->click();
        e.Get<QCheckBox>("ceCh8")->click();
        // Each tick adds its own bit, so two clicks give the two flags joined with a bitwise or.
        QCOMPARE(table->Events[3].Flags, uint16_t(chThroughArmor | chLoseAP));
        QVERIFY(!grid->item(3, 1)->text().isEmpty());
        ClickCell(grid, 4, 1);
        e.Get<QCheckBox>("ceCh10")->click();
        // The attribute box is tied to the tenth flag, the loss of an attribute, and has to be
        // visible before an attribute can be chosen for the row.
        QVERIFY(e.Get<QComboBox>("ceCritAttr")->isVisible());
        Choose(e.Get<QComboBox>("ceCritAttr"), QStringLiteral("Воля"));
        QCOMPARE(table->Events[4].Attr, kPrimary2);
        QVERIFY(grid->item(4, 1)->text().endsWith(QStringLiteral("-1 Воля")));

        LeaveAndReturn(e, node);
        QCOMPARE(Cp(table->Name), QStringLiteral("Колющие удары"));
        QCOMPARE(grid->currentRow(), 0);  // a hit table opens at row 1
        ClickCell(grid, 3, 1);
        QVERIFY(e.Get<QCheckBox>("ceCh2")->isChecked());
        QVERIFY(e.Get<QCheckBox>("ceCh8")->isChecked());
        // Row 4 has this tick and row 3 does not; the check shows that the boxes were refreshed
        // for the row clicked and not left from the other one.
        QVERIFY(!e.Get<QCheckBox>("ceCh10")->isChecked());
        ClickCell(grid, 4, 1);
        QVERIFY(e.Get<QCheckBox>("ceCh10")->isChecked());
        QCOMPARE(e.Get<QComboBox>("ceCritAttr")->currentText(), QStringLiteral("Воля"));
    }

    // The critical-fault table is standard: it cannot be changed, but its rows still browse.
    void standardFaultTableIsReadOnlyButBrowses() {
        // The fault table is a member of its own beside the CritTables list and is shown under
        // code 0 of node 3. Two flags are set before the snapshot below, so that browsing has
        // something to display.
        RuleSet().CritFaultTable.Events[6].Flags = cfDropWeapon | cfSelfDamage;
        const QByteArray before = Json();
        TEditor e;
        e.Select({3, 0});
        QCOMPARE(e.Get<QLabel>("pStd")->text(),
                 QStringLiteral("Стандартный элемент правил (не редактируется)"));
        QVERIFY(e.Get<QWidget>("pCritFault")->isVisible());
        auto* grid = e.Get<QTableWidget>("ceCritEvents");
        // The grid stays enabled while the check boxes and text fields are disabled: a disabled
        // grid would ignore clicks and keys, and the rows could not be browsed.
        QVERIFY(grid->isEnabled());
        ClickCell(grid, 6, 1);
        QCOMPARE(grid->currentRow(), 6);
        QVERIFY(e.Get<QCheckBox>("ceCf2")->isChecked());
        QVERIFY(e.Get<QCheckBox>("ceCf6")->isChecked());
        QVERIFY(!e.Get<QCheckBox>("ceCf1")->isChecked());
        for (const char* name : {"ceCf1", "ceName", "ceDescription"})
            QVERIFY2(!e.Get<QWidget>(name)->isEnabled(), name);
        // A disabled widget drops mouse events, so this click must leave the flags alone; the
        // comparison of the whole set at the end would reveal a write.
        QTest::mouseClick(e.Get<QCheckBox>("ceCf1"), Qt::LeftButton);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->currentRow(), 7);
        e.Select({6, 1});
        e.Select({3, 0});
        // The fault table comes back at row 7, where the Down key had left it, while
        // criticalHitTable expects a hit table to open at row 0.
        QCOMPARE(grid->currentRow(), 7);  // the fault table keeps the current row
        QVERIFY(!e.Get<QCheckBox>("ceCf2")->isChecked());
        QCOMPARE(Json(), before);
        QVERIFY(!RuleSet().Modified);
        QVERIFY(!e.Caption().contains(QLatin1Char('*')));
    }

    // Standard elements of every kind with lists: the lists browse, nothing is edited.
    void standardElementsBrowseTheirLists() {
        TRuleSet& rs = RuleSet();
        TWeapon* sword = rs.Weapons.FindByCode(1);
        // The flag is set on sample elements because it is what makes the panels read-only. Each
        // of them also gets entries for its list, since an empty list would prove nothing about
        // browsing.
        sword->Standard = true;
        sword->AddAttack();
        sword->AddAttack();
        TSpell* spell = rs.Spells.FindByCode(1);
        spell->Standard = true;
        spell->SkillGroup = kMagic;
        spell->AddDemand(3, 2);
        TClass* warrior = rs.Classes.FindByCode(1);
        warrior->Standard = true;
        warrior->AddSkills(kCombat, 2);
        rs.Modified = false;
        const QByteArray before = Json();
        TEditor e;
        e.Select({8, 1});
        auto* attacks = e.Get<QListWidget>("ceAttackList");
        QVERIFY(attacks->isEnabled());
        attacks->setCurrentRow(1);
        QVERIFY(!e.Get<QWidget>("ceAttackName")->isEnabled());
        QVERIFY(!e.Get<QWidget>("sbAddAttack")->isEnabled());
        e.Select({7, 1});
        auto* classGrid = e.Get<TStringGrid>("ceClassSkills");
        ClickCell(classGrid, 1, 1);
        QTest::keyClick(classGrid, Qt::Key_F2);
        // F2 is the key EditCell uses to open a cell. Here it must create no line edit at all,
        // though the click before it did select the cell.
        QVERIFY(!classGrid->viewport()->findChild<QLineEdit*>());
        e.Select({11, 1});
        auto* demands = e.Get<TStringGrid>("ceSpellDemands");
        // The demand for skill 3 with value 2 shows in the row of that skill, the second of the
        // magic group; skills without a demand show "0".
        QCOMPARE(Column(demands, 1), (QStringList{"0", "2", "0"}));
        ClickCell(demands, 2, 1);
        QCOMPARE(demands->currentIndex().row(), 2);
        QVERIFY(!e.Get<QWidget>("ceSpellSkillGroup")->isEnabled());
        // Leaving the last element takes the same path that stores an edited one, so the
        // comparison below also covers what happens to a standard element there.
        e.Select({20});
        QCOMPARE(Json(), before);
        QVERIFY(!RuleSet().Modified);
    }

    // The spell panel as a whole waits for the store, its demand grid included, and the rows of
    // that grid depend on the skill group chosen.
    void spellWithItsDemands() {
        TEditor e;
        QPersistentModelIndex node = AddNamed(e, {11}, QStringLiteral("Ледяная стрела"));
        TSpell* spell = RuleSet().Spells.FindByCode(NodeCode(node));
        auto* group = e.Get<QComboBox>("ceSpellSkillGroup");
        auto* demands = e.Get<TStringGrid>("ceSpellDemands");
        QCOMPARE(group->currentText(), QStringLiteral("(свободный выбор)"));
        // With a free choice of group the grid offers the skills of both groups, four rows.
        // Choosing "Магия" leaves three, and the row numbers shift: "Вода" moves from row 2 to row
        // 1, so the group must be chosen before a row is edited.
        QCOMPARE(Column(demands, 0), (QStringList{"Мечи", "Огонь", "Вода", "Воздух"}));
        Choose(group, QStringLiteral("Магия"));
        QCOMPARE(Column(demands, 0), (QStringList{"Огонь", "Вода", "Воздух"}));
        EditCell(demands, 1, QStringLiteral("5"));
        Type(e.Get<QLineEdit>("ceSpellCircle"), QStringLiteral("2"));
        Type(e.Get<QLineEdit>("ceSpellCost"), QStringLiteral("3 ПМ"));
        Choose(e.Get<QComboBox>("ceSpellSupport"), QStringLiteral("Слабая"));
        Type(e.Get<QLineEdit>("ceSpellSpeed"), QStringLiteral("2"));
        Choose(e.Get<QComboBox>("ceSpellSpeed2"), QStringLiteral("раундов"));
        Type(e.Get<QLineEdit>("ceSpellRange"), QStringLiteral("10"));
        e.Get<QCheckBox>("ceSpellTarget2")->click();
        e.Get<QCheckBox>("ceSpellTarget4")->click();
        QVERIFY(e.Get<QComboBox>("ceSpellArea")->isVisible());
        Choose(e.Get<QComboBox>("ceSpellArea"), QStringLiteral("Круг"));
        Type(e.Get<QLineEdit>("ceSpellRadius"), QStringLiteral("3"));
        e.Get<QCheckBox>("ceSpellComp1")->click();
        e.Get<QCheckBox>("ceSpellComp3")->click();
        Choose(e.Get<QComboBox>("ceSpellMaterial"), QStringLiteral("Верёвка"));
        QVERIFY(spell->Demands.empty());  // everything waits for the store

        LeaveAndReturn(e, node);
        QCOMPARE(spell->SkillGroup, kMagic);
        // Of the three rows one had a value, and one demand is stored: skill 3 with 5. Rows left
        // at 0 make no entry.
        QVERIFY(spell->Demands == std::vector<TSpellDemand>({{3, 5}}));
        QCOMPARE(spell->Circle, 2);
        QCOMPARE(Cp(spell->Cost), QStringLiteral("3 ПМ"));
        QCOMPARE(spell->Support, uint8_t(1));
        QCOMPARE(spell->Speed, 2);
        QCOMPARE(spell->SpeedUnit, uint8_t(1));
        QCOMPARE(Cp(spell->Range), QStringLiteral("10"));
        // The boxes map to bits counted from 0: targets 2 and 4 give 0x02 + 0x08 = 0x0A, and
        // components 1 and 3 give 0x01 + 0x04 = 0x05 below.
        QCOMPARE(spell->Region.Targets, uint8_t(0x0A));
        QCOMPARE(spell->Region.Area, uint8_t(3));
        QCOMPARE(Cp(spell->Region.Radius), QStringLiteral("3"));
        QCOMPARE(spell->Components, uint8_t(0x05));
        QCOMPARE(spell->Material, 1);
        QCOMPARE(group->currentText(), QStringLiteral("Магия"));
        QCOMPARE(Column(demands, 1), (QStringList{"0", "5", "0"}));
        QCOMPARE(e.Get<QComboBox>("ceSpellMaterial")->currentText(), QStringLiteral("Верёвка"));
        QVERIFY(e.Get<QLineEdit>("ceSpellRadius")->isVisible());

        // Another skill group: the demands of the old group are dropped at the store.
        Choose(group, QStringLiteral("Бой"));
        // Row 0 now belongs to "Мечи", the one skill of the new group, so the same grid position
        // names another skill than it did before the choice.
        EditCell(demands, 0, QStringLiteral("1"));
        e.Select({11});
        QVERIFY(spell->Demands == std::vector<TSpellDemand>({{kSwords, 1}}));
    }

    // Clicking through every kind of element shows it without marking the set modified, and
    // stores it back unchanged.
    void showingNeverModifies() {
        // The perk, the weapon and the race get an entry each, so that their sub-editors have
        // something to load; loading a value into a widget is the moment when a change signal
        // could be taken for an edit.
        RuleSet().Perks.FindByCode(kPrize3)->AddChange(ckSkillChange, kSwords, 2);
        RuleSet().Weapons.FindByCode(1)->AddAttack();
        RuleSet().Races.FindByCode(1)->Skills = {kCombat, 2};
        RuleSet().Modified = false;
        const QByteArray before = Json();
        TEditor e;
        // The last number of a path is the code of the element itself, and the check in the loop
        // uses it to make sure the right node became current. The numbers before it are group
        // nodes.
        const QList<int32_t> paths[] = {{4, 6, kPrize3}, {4, 1, kRacial}, {4, 9, kSharp}, {6, 1},
                                        {7, 1},          {8, 1},          {9, 3, 1},      {10, 1},
                                        {3, 1},          {3, 0},          {11, 1},        {6, 2}};
        // The second round shows every element again after it has been left once, so a store that
        // altered something would also appear in what is shown next.
        for (int round = 0; round < 2; ++round)
            for (const auto& path : paths) {
                e.form->SelectNode(e.Node(path));
                QCOMPARE(NodeCode(e.Current()), path.last());
                QVERIFY(!RuleSet().Modified);
            }
        // The last element of the round is stored only when the selection leaves it, so this step
        // has to come before the whole set is compared.
        e.Select({20});
        QCOMPARE(e.Caption(), QStringLiteral("Редактор правил ЯРТ [noname.rules]"));
        QCOMPARE(Json(), before);
    }

    // Values the editor never writes but a file may hold: every panel shows them without harm,
    // and an element the user did not touch is stored back exactly as it was.
    void oddLoadedValuesShowAndStayUntouched() {
        TRuleSet& rs = RuleSet();
        TPerk* prize = rs.Perks.FindByCode(kPrize3);
        // Four ways for a change to be unreadable: two kinds outside the known ones, an attribute
        // code that does not exist and a property numbered 0. Each one must still take a line in
        // the list.
        prize->Changes = {
            {0, 5, 1}, {9, 300, -2}, {ckAttributeChange, 999, 4}, {ckPropertyChange, 0, 0}};
        prize->Count = -3;
        TRace* race = rs.Races.FindByCode(1);
        race->Perk = 77;
        race->Skills = {42, -5};
        TClass* cls = rs.Classes.FindByCode(1);
        cls->Perk = kRacial;  // a perk of another group
        // One group that does not exist and one that appears twice, with different numbers. A grid
        // with one row per group cannot show this, so storing it from the grid would lose entries.
        cls->Skills = {{42, 3}, {kMagic, -1}, {kMagic, 2}};
        TWeapon* weapon = rs.Weapons.FindByCode(1);
        weapon->Perk = -1;
        weapon->Price = -20;
        // AddAttack returns the index of the new attack and GetAttack gives a copy of it, so the
        // odd values take effect only with the SetAttack call below.
        TWeaponAttack attack = weapon->GetAttack(weapon->AddAttack());
        attack.Kind = 9;
        attack.Hold = 7;
        attack.Skill = 555;
        attack.CritTable = 66;
        attack.Range = -4;
        attack.SetName(std::string(30, 'x'));
        weapon->SetAttack(0, attack);
        TArmor* armor = rs.Armors.FindByCode(1);
        armor->Weight = -9;
        armor->Perk = kFeature;
        rs.Items.FindByCode(1)->Price = -1;
        TCritTable* table = rs.CritTables.FindByCode(1);
        // The upper six bits are set beside one known flag. The panel shows the known one, and the
        // others must not be cleared when the row is left.
        table->Events[0].Flags = 0xFC00 | chFall;
        table->Events[1].Flags = chLoseAttr;
        table->Events[1].Attr = 4242;
        rs.CritFaultTable.Events[2].Flags = 0x80;
        rs.CritFaultTable.Standard = false;
        TSpell* spell = rs.Spells.FindByCode(1);
        spell->Support = 7;
        spell->SpeedUnit = 7;
        spell->Region.Area = 7;
        // The lower four bits, the ones the target boxes show, are all clear, and the set bits lie
        // above them. The boxes appear empty although the stored value is not 0.
        spell->Region.Targets = 0xF0;
        spell->Components = 0xF8;
        spell->SkillGroup = 99;
        spell->Material = 31;
        spell->Circle = -2;
        spell->AddDemand(4, 3);  // a skill of another group than the spell names
        rs.Modified = false;
        // Taken after the odd values and before the window opens, so any difference found later
        // comes from showing or storing.
        const QByteArray before = Json();

        TEditor e;
        e.Select({4, 6, kPrize3});
        QCOMPARE(Lines(e.Get<QListWidget>("ceChangeList")),
                 (QStringList{"(неизвестно)", "(неизвестно)", "(неизвестно)", "(неизвестно)"}));
        // Making each row current loads it into the change editor, which writes edits at once;
        // loading a value it cannot represent must not count as such an edit.
        for (int row = 0; row < 4; ++row)
            e.Get<QListWidget>("ceChangeList")->setCurrentRow(row);
        e.Select({6, 1});
        // No perk has code 77, so the box shows nothing instead of falling back to its first
        // entry, which would read as a deliberate "no perk".
        QCOMPARE(e.Get<QComboBox>("ceRacePerk")->currentIndex(), -1);
        QCOMPARE(Column(e.Get<TStringGrid>("ceRaceSkills"), 1), (QStringList{"", ""}));
        e.Select({7, 1});
        // The class names a racial perk. It exists but is not among the class features, so the box
        // lists it with a mark, unlike a code that names no perk at all.
        QVERIFY(e.Get<QComboBox>("ceClassPerk")
                    ->currentText()
                    .endsWith(QStringLiteral(" (другая группа)")));
        e.Select({8, 1});
        QCOMPARE(e.Get<QComboBox>("ceAttackKind")->currentIndex(), -1);
        QCOMPARE(e.Get<QComboBox>("ceAttackSkill")->currentIndex(), -1);
        QCOMPARE(e.Get<QComboBox>("ceAttackCritTable")->currentIndex(), -1);
        QVERIFY(!e.Get<QCheckBox>("ceAttackHold")->isChecked());
        e.Select({9, 3, 1});
        // A loaded negative weight is shown as it is; the rule that turns it into 0 applies to
        // typed text, as armourAndItem shows.
        QCOMPARE(e.Get<QLineEdit>("ceArmorWeight")->text(), QStringLiteral("-9"));
        e.Select({10, 1});
        e.Select({3, 1});
        QVERIFY(e.Get<QCheckBox>("ceCh4")->isChecked());
        ClickCell(e.Get<QTableWidget>("ceCritEvents"), 1, 1);
        QVERIFY(e.Get<QCheckBox>("ceCh10")->isChecked());
        QCOMPARE(e.Get<QComboBox>("ceCritAttr")->currentIndex(), -1);
        e.Select({3, 0});
        ClickCell(e.Get<QTableWidget>("ceCritEvents"), 2, 1);
        e.Select({11, 1});
        QCOMPARE(e.Get<QComboBox>("ceSpellSkillGroup")->currentIndex(), -1);
        // A group that is not there: the grid offers every skill, as for a free choice.
        QCOMPARE(Column(e.Get<TStringGrid>("ceSpellDemands"), 1),
                 (QStringList{"0", "0", "0", "3"}));
        for (const char* name : {"ceSpellSupport", "ceSpellSpeed2", "ceSpellArea"})
            QCOMPARE(e.Get<QComboBox>(name)->currentIndex(), -1);
        QVERIFY(!e.Get<QCheckBox>("ceSpellTarget1")->isChecked());
        e.Select({20});
        // Every element visited above has been left and so gone through the store by now, and the
        // whole set is still equal field for field.
        QCOMPARE(Json(), before);
        QVERIFY(!RuleSet().Modified);

        // Touched fields are stored by the rules of the panel; the rest still stays.
        e.Select({9, 3, 1});
        // One field is touched in each of two elements. The rest of the same panel holds values
        // that its own rules would change if they were stored again, so the checks below show that
        // storing goes field by field.
        Type(e.Get<QLineEdit>("ceArmorPrice"), QStringLiteral("5"));
        e.Select({8, 1});
        Type(e.Get<QLineEdit>("ceAttackBonus"), QStringLiteral("2"));
        e.Select({20});
        QCOMPARE(armor->Price, 5);
        QCOMPARE(armor->Weight, -9);
        QCOMPARE(armor->Perk, kFeature);
        const TWeaponAttack edited = weapon->GetAttack(0);
        QCOMPARE(edited.Bonus, 2);
        QCOMPARE(edited.Kind, uint8_t(9));  // kinds and codes the boxes cannot show stay
        QCOMPARE(edited.Skill, 555);
        // A range typed as 0 becomes 1 in weaponWithItsAttacks, but this one was not typed and
        // stays at -4.
        QCOMPARE(edited.Range, -4);
    }

    // A whole rule set made through the window: the kernel, then a skill group with skills, a
    // critical table, weapons with attacks, perks with changes, a race, a class, armour, an item, a
    // spell with demands and the general data; it validates clean, is saved through the dialog
    // and, read back from the file, holds every value that was entered.
    void ruleSetBuiltThroughTheWindow() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Drops the sample set that init prepared. The codes compared at the end then start from 1
        // in the order in which the window adds the elements.
        ResetRuleSet();
        TEditor e;
        e.Click("sbNew");
        e.Get<QRadioButton>("rbKernel2")->setChecked(true);
        e.Get<QToolButton>("sbOK")->click();
        // Shows that the chosen kernel was really loaded; the attributes picked by name further
        // down come from it.
        QCOMPARE(RuleSet().Attributes.Count(), 124);

        AddNamed(e, {5}, QStringLiteral("Боевые"));
        // The code of the new group is part of the path to its skills, so it is read from the tree
        // before they are added. AddNamed leaves the added node current, which makes Current the
        // group here.
        const int32_t combat = NodeCode(e.Current());
        AddNamed(e, {5, combat}, QStringLiteral("Мечи"));
        AddNamed(e, {5, combat}, QStringLiteral("Уклонение"));
        // The field belongs to "Уклонение", added last and still selected. It is stored when the
        // next AddNamed selects another node, and so are the fields of the other elements built
        // below.
        Type(e.Get<QLineEdit>("ceSkillPenalty"), QStringLiteral("1"));

        // A critical-hit table with something in every row.
        AddNamed(e, {3}, QStringLiteral("Рубящие"));
        auto* events = e.Get<QTableWidget>("ceCritEvents");
        for (int row = 0; row < 20; ++row) {
            ClickCell(events, row, 1);
            // Even rows get the sixth flag and odd rows the first, so neighbours differ and a tick
            // written to the wrong row would show. Row 19 is odd and later gets the tenth flag as
            // well, hence two flags there at the end.
            e.Get<QCheckBox>(row % 2 ? "ceCh1" : "ceCh6")->click();
        }
        ClickCell(events, 19, 1);
        e.Get<QCheckBox>("ceCh10")->click();
        Choose(e.Get<QComboBox>("ceCritAttr"), QStringLiteral("Ловкость"));

        // The perks come before the weapons, race, class and item because those choose them by
        // name from drop-down lists. Their order gives the codes: "Заточка" is third, and the
        // sword and the candle are expected to hold perk 3.
        AddNamed(e, {4, 1}, QStringLiteral("Темное зрение"));
        AddNamed(e, {4, 2}, QStringLiteral("Боевой раж"));
        AddNamed(e, {4, 9}, QStringLiteral("Заточка"));
        AddNamed(e, {4, 5}, QStringLiteral("Крепость"));
        Type(e.Get<QLineEdit>("cePerkCount"), QStringLiteral("3"));
        e.Get<QPushButton>("sbAddChange")->click();
        Choose(e.Get<QComboBox>("ceChangeObjSelect"), QStringLiteral("Здоровье"));
        Type(e.Get<QLineEdit>("ceChangeDelta"), QStringLiteral("2"));
        e.Get<QPushButton>("sbAddChange")->click();
        e.Get<QRadioButton>("rbChange2")->click();
        Choose(e.Get<QComboBox>("ceChangeObjSelect"), QStringLiteral("Уклонение"));
        Type(e.Get<QLineEdit>("ceChangeDelta"), QStringLiteral("-1"));

        // Added first so that it has code 1, which the three natural weapons must hold at the end.
        // The next weapon, "Меч", stays selected and receives the fields typed below.
        AddNamed(e, {8}, QStringLiteral("Кулак"));
        AddNamed(e, {8}, QStringLiteral("Меч"));
        Choose(e.Get<QComboBox>("ceWeaponPerk"), QStringLiteral("Заточка"));
        Type(e.Get<QLineEdit>("ceWeaponPrice"), QStringLiteral("15"));
        Type(e.Get<QLineEdit>("ceWeaponWeight"), QStringLiteral("3"));
        e.Get<QPushButton>("sbAddAttack")->click();
        Type(e.Get<QLineEdit>("ceAttackName"), QStringLiteral("Рубящий удар"));
        Choose(e.Get<QComboBox>("ceAttackSkill"), QStringLiteral("Мечи"));
        Choose(e.Get<QComboBox>("ceAttackCritTable"), QStringLiteral("Рубящие"));
        Type(e.Get<QLineEdit>("ceAttackDmgDice"), QStringLiteral("8"));
        e.Get<QPushButton>("sbAddAttack")->click();
        // The block gets a kind, a skill and a bonus but no critical table; the file is expected
        // to hold 0 for that.
        Choose(e.Get<QComboBox>("ceAttackKind"), QStringLiteral("Блок"));
        Choose(e.Get<QComboBox>("ceAttackSkill"), QStringLiteral("Мечи"));
        Type(e.Get<QLineEdit>("ceAttackBonus"), QStringLiteral("-2"));

        AddNamed(e, {6}, QStringLiteral("Дварфы"));
        Choose(e.Get<QComboBox>("ceRacePerk"), QStringLiteral("Темное зрение"));
        EditCell(e.Get<TStringGrid>("ceRaceSkills"), 0, QStringLiteral("2"));
        AddNamed(e, {7}, QStringLiteral("Воин"));
        Choose(e.Get<QComboBox>("ceClassPerk"), QStringLiteral("Боевой раж"));
        EditCell(e.Get<TStringGrid>("ceClassSkills"), 0, QStringLiteral("5"));
        AddNamed(e, {9, 5}, QStringLiteral("Кольчуга"));
        Type(e.Get<QLineEdit>("ceArmorPrice"), QStringLiteral("150"));
        Type(e.Get<QLineEdit>("ceArmorWeight"), QStringLiteral("25"));
        AddNamed(e, {10}, QStringLiteral("Свеча"));
        Choose(e.Get<QComboBox>("ceItemPerk"), QStringLiteral("Заточка"));
        Type(e.Get<QLineEdit>("ceItemWeight"), QStringLiteral("1"));

        AddNamed(e, {11}, QStringLiteral("Свет"));
        Type(e.Get<QLineEdit>("ceSpellRange"), QStringLiteral("5"));
        Choose(e.Get<QComboBox>("ceSpellSkillGroup"), QStringLiteral("Боевые"));
        // Row 1 is "Уклонение", the second skill of the chosen group, so the stored demand is
        // skill 2 with value 4. The group is chosen first because it decides which rows the grid
        // has.
        EditCell(e.Get<TStringGrid>("ceSpellDemands"), 1, QStringLiteral("4"));
        Type(e.Get<QLineEdit>("ceSpellCircle"), QStringLiteral("1"));
        e.Get<QCheckBox>("ceSpellComp3")->click();
        Choose(e.Get<QComboBox>("ceSpellMaterial"), QStringLiteral("Свеча"));

        // The general data comes last, since its boxes refer to skills and weapons that had to
        // exist first. Leaving for this node also stores the spell.
        e.Select({20});
        Choose(e.Get<QComboBox>("ceArmorSkill"), QStringLiteral("Мечи"));
        Choose(e.Get<QComboBox>("ceCritSkill"), QStringLiteral("Мечи"));
        Choose(e.Get<QComboBox>("ceDodgeSkill"), QStringLiteral("Уклонение"));
        for (const char* natural : {"ceNaturalHand", "ceNaturalFoot", "ceNaturalHead"})
            Choose(e.Get<QComboBox>(natural), QStringLiteral("Кулак"));
        Type(e.Get<QLineEdit>("ceMainName"), QStringLiteral("Мир клинков"));

        e.Click("sbValidate");
        const TValidateForm* messages = e.form->ValidateForm();
        QStringList lines;
        for (int row = 0; row < messages->LineCount(); ++row)
            lines << messages->LineText(row);
        // The verdict is the closing line of the messages, so that one is compared; lines before
        // it do not matter to this check.
        QCOMPARE(lines.last(),
                 QStringLiteral("[Правила] ОК. В текущем наборе правил ошибок не обнаружено"));

        const QString path = dir.filePath(QStringLiteral("клинки.rules"));
        // The save dialog is answered from this list, so the name has to be in it before the
        // button is clicked.
        e.dialogs->saveNames << path;
        e.Click("sbSaveAs");
        QCOMPARE(e.dialogs->errors, QStringList());
        QVERIFY(!RuleSet().Modified);
        QVERIFY(!e.Caption().contains(QLatin1Char('*')));

        // A separate set, independent of the one in the editor, so what it holds can have come
        // from the file alone.
        TRuleSet loaded;
        QVERIFY(loaded.LoadFromFile(QFile::encodeName(path).toStdString()));
        const QByteArray json = QByteArray::fromStdString(ExportRuleSet(loaded));
        QCOMPARE(json, Json());  // the file holds the whole set as the editor has it
        // The comparison above proves that the file and the editor agree, but a value the window
        // never stored would be missing from both. The literals below are therefore checked
        // against what was typed.
        const QJsonObject set = QJsonDocument::fromJson(json).object();
        QCOMPARE(set["Name"].toString(), QStringLiteral("Мир клинков"));
        QCOMPARE(set["ArmorSkill"].toInt(), 1);
        QCOMPARE(set["CritSkill"].toInt(), 1);
        QCOMPARE(set["DodgeSkill"].toInt(), 2);
        for (const char* natural : {"NaturalHand", "NaturalFoot", "NaturalHead"})
            QCOMPARE(set[QLatin1String(natural)].toInt(), 1);

        QCOMPARE(Element(set, "SkillGroups", 0)["Name"].toString(), QStringLiteral("Боевые"));
        const QJsonObject dodge = Element(set, "Skills", 1);
        QCOMPARE(dodge["Name"].toString(), QStringLiteral("Уклонение"));
        QCOMPARE(dodge["SkillGroup"].toInt(), combat);
        QCOMPARE(dodge["Penalty"].toInt(), 1);

        const QJsonArray rows = Element(set, "CritTables", 0)["Events"].toArray();
        QCOMPARE(rows.size(), 20);
        QCOMPARE(rows[0].toObject()["Flags"].toInt(), int(chStun1));
        QCOMPARE(rows[1].toObject()["Flags"].toInt(), int(chCritHits));
        QCOMPARE(rows[19].toObject()["Flags"].toInt(), int(chCritHits | chLoseAttr));
        QCOMPARE(rows[19].toObject()["Attr"].toInt(), 4);  // Ловкость of the kernel

        const QJsonObject prize = Element(set, "Perks", 3);
        QCOMPARE(prize["Name"].toString(), QStringLiteral("Крепость"));
        QCOMPARE(prize["Group"].toInt(), int(pgPrize));
        QCOMPARE(prize["PrizeLevel"].toInt(), 2);
        QCOMPARE(prize["Count"].toInt(), 3);
        const QJsonArray changes = prize["Changes"].toArray();
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes[0].toObject()["Kind"].toInt(), int(ckAttributeChange));
        QCOMPARE(changes[0].toObject()["Object"].toInt(), 2);  // Здоровье
        QCOMPARE(changes[0].toObject()["Delta"].toInt(), 2);
        QCOMPARE(changes[1].toObject()["Kind"].toInt(), int(ckSkillChange));
        // The code of "Уклонение", the second skill added. The change before it also has object 2,
        // but there the kind makes it an attribute code.
        QCOMPARE(changes[1].toObject()["Object"].toInt(), 2);
        QCOMPARE(changes[1].toObject()["Delta"].toInt(), -1);
        QCOMPARE(Element(set, "Perks", 2)["Group"].toInt(), int(pgItem));

        const QJsonObject sword = Element(set, "Weapons", 1);
        QCOMPARE(sword["Name"].toString(), QStringLiteral("Меч"));
        QCOMPARE(sword["Perk"].toInt(), 3);
        QCOMPARE(sword["Price"].toInt(), 15);
        QCOMPARE(sword["Weight"].toInt(), 3);
        const QJsonArray attacks = sword["Attacks"].toArray();
        QCOMPARE(attacks.size(), 2);
        QCOMPARE(attacks[0].toObject()["Name"].toString(), QStringLiteral("Рубящий удар"));
        QCOMPARE(attacks[0].toObject()["Skill"].toInt(), 1);
        QCOMPARE(attacks[0].toObject()["CritTable"].toInt(), 1);
        QCOMPARE(attacks[0].toObject()["DmgDice"].toInt(), 8);
        QCOMPARE(attacks[1].toObject()["Kind"].toInt(), 3);  // Блок
        QCOMPARE(attacks[1].toObject()["CritTable"].toInt(), 0);
        QCOMPARE(attacks[1].toObject()["Bonus"].toInt(), -2);

        const QJsonObject dwarves = Element(set, "Races", 0);
        QCOMPARE(dwarves["Name"].toString(), QStringLiteral("Дварфы"));
        QCOMPARE(dwarves["Perk"].toInt(), 1);
        QCOMPARE(dwarves["Skills"].toObject()["SkillGroup"].toInt(), combat);
        QCOMPARE(dwarves["Skills"].toObject()["Available"].toInt(), 2);
        const QJsonObject warrior = Element(set, "Classes", 0);
        QCOMPARE(warrior["Perk"].toInt(), 2);
        QCOMPARE(warrior["Skills"].toArray()[0].toObject()["Available"].toInt(), 5);
        const QJsonObject mail = Element(set, "Armors", 0);
        // The group node in the tree path was 5 and the stored group is 4: the numbers of the tree
        // are not the stored values.
        QCOMPARE(mail["Group"].toInt(), 4);  // "Средняя броня торса"
        QCOMPARE(mail["Price"].toInt(), 150);
        QCOMPARE(mail["Weight"].toInt(), 25);
        const QJsonObject candle = Element(set, "Items", 0);
        QCOMPARE(candle["Perk"].toInt(), 3);
        QCOMPARE(candle["Weight"].toInt(), 1);

        const QJsonObject light = Element(set, "Spells", 0);
        QCOMPARE(light["Name"].toString(), QStringLiteral("Свет"));
        QCOMPARE(light["SkillGroup"].toInt(), combat);
        QCOMPARE(light["Range"].toString(), QStringLiteral("5"));
        QCOMPARE(light["Circle"].toInt(), 1);
        // The third component alone sets bit 2, which is 4.
        QCOMPARE(light["Components"].toInt(), 4);
        QCOMPARE(light["Material"].toInt(), 1);
        const QJsonArray demands = light["Demands"].toArray();
        // The grid had two rows and one was filled in; the row left at 0 is not saved as a demand.
        QCOMPARE(demands.size(), 1);
        QCOMPARE(demands[0].toObject()["Skill"].toInt(), 2);
        QCOMPARE(demands[0].toObject()["Value"].toInt(), 4);
    }

  private:
    // The value kept in a tree node is the element's code, which is why its result can go straight
    // to FindByCode and into a selection path.
    static int32_t NodeCode(const QModelIndex& node) { return TRuleEditForm::NodeValue(node); }
};

// Supplies main with a QApplication, which the widgets need, and runs the private slots. The moc
// output is included after it because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_MAIN(ElementPanelsTest)
#include "element_panels_test.moc"
