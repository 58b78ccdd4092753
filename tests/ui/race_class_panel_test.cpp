// The race and class panels: the feature-perk choice and the grid of permitted skill groups,
// driven through their widgets.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "uClassPanel.h"
#include "uData.h"
#include "uFixtureSet.h"
#include "uPanelUtils.h"
#include "uRacePanel.h"
#include "uRuleDocument.h"

namespace {

// Skill groups "Воровские" (1), "Боевые" (2), "Магия" (3), "Знания" (4), "Ремесла" (5); racial
// perks 1 and 3, class feature 2.
void PlaceRuleSet(bool withSkillGroups = true) {
    // Codes follow the order of the AddNew calls. Passing false leaves the set without skill
    // groups, which makes the panels hide their grids.
    auto set = std::make_unique<TRuleSet>();
    if (withSkillGroups)
        for (const char* name : {"Воровские", "Боевые", "Магия", "Знания", "Ремесла"})
            set->SkillGroups.AddNew()->Name = W(name);
    // The racial perks get codes 1 and 3 with the class feature between them, so a perk's place in
    // a combo differs from its code.
    const std::pair<const char*, uint8_t> perks[] = {
        {"Ночное зрение", pgRacial}, {"Ярость", pgClassFeature}, {"Крепкий", pgRacial}};
    for (const auto& [name, group] : perks) {
        TPerk* perk = set->Perks.AddNew();
        perk->Name = W(name);
        perk->Group = group;
    }
    set->Races.AddNew();
    set->Classes.AddNew();
    // The document's set is replaced as a whole; references into the former set must not be used
    // afterwards.
    ReplaceRuleSet(std::move(set));
}

// Found anew on each call, so it still gives the right race after a test has placed another rule
// set.
TRace& Race() {
    return *RuleSet().Races.FindByCode(1);
}
TClass& Class() {
    return *RuleSet().Classes.FindByCode(1);
}

QStringList Entries(const QComboBox* combo) {
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    return entries;
}

// Reads one column from top to bottom; a cell without an allowance gives an empty string.
QStringList Column(const TStringGrid* grid, int column) {
    QStringList cells;
    for (int row = 0; row < grid->RowCount(); ++row)
        cells << grid->Cell(row, column);
    return cells;
}

// Opens the editor of a number cell as the user would and types the text over it.
void EditCell(TStringGrid* grid, int row, const QString& text) {
    // F2 opens the editor on the current cell, so the row has to be made current first.
    grid->SetCurrentRow(row);
    QTest::keyClick(grid, Qt::Key_F2);
    // An item view makes its editors children of the viewport, which is where the open one is
    // found.
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    QVERIFY2(editor, "no cell editor opened");
    // The old text is removed even when the new one is empty, so an empty string clears the cell.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    for (QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the grid commits the edit through a queued call
    // processEvents leaves deferred deletions pending here. Without this call the next EditCell
    // could find the closed editor and type into that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor
}

// In the order PlaceRuleSet adds them, so row n holds the group with code n + 1 until a test
// changes the groups.
const QStringList GroupNames{"Воровские", "Боевые", "Магия", "Знания", "Ремесла"};

}  // namespace

// Unlike changes in the perk panel, edits here stay in the widgets: a test has to call
// StoreElement before it reads the race or class back. Both panels are rebuilt for each test and
// are used through their common base type.
class TRaceClassPanelTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<TKindPanel> race_;
    std::unique_ptr<TKindPanel> class_;

    // Searches one panel by type and object name. A missing control ends the program, so the
    // callers below need no check.
    template <class T>
    T* Find(TKindPanel* panel, const char* name) {
        T* widget = panel->findChild<T*>(QString::fromLatin1(name));
        if (!widget) qFatal("no control %s", name);
        return widget;
    }
    QComboBox* RacePerk() { return Find<QComboBox>(race_.get(), "ceRacePerk"); }
    TStringGrid* RaceGrid() { return Find<TStringGrid>(race_.get(), "ceRaceSkills"); }
    QComboBox* ClassPerk() { return Find<QComboBox>(class_.get(), "ceClassPerk"); }
    TStringGrid* ClassGrid() { return Find<TStringGrid>(class_.get(), "ceClassSkills"); }

    // Showing an element must not count as editing it, whatever values it holds.
    void Show(TKindPanel* panel, TAtom& element) {
        QSignalSpy modified(panel, &TKindPanel::Modified);
        panel->ShowElement(element);
        QCOMPARE(modified.count(), 0);
    }

  private slots:
    void init() {
        PlaceRuleSet();
        race_ = std::make_unique<TRacePanel>(RuleDocument());
        class_ = std::make_unique<TClassPanel>(RuleDocument());
        // The window must be exposed before a test opens cell editors or clicks at a cell's
        // position.
        for (TKindPanel* panel : {race_.get(), class_.get()}) {
            panel->resize(390, 270);
            panel->show();
            QVERIFY(QTest::qWaitForWindowExposed(panel));
        }
    }
    // The panels go before the next init replaces the rule set they show.
    void cleanup() {
        race_.reset();
        class_.reset();
    }

    void layoutAndNames() {
        QCOMPARE(race_->objectName(), QStringLiteral("ceAdvBox6"));
        QCOMPARE(class_->objectName(), QStringLiteral("ceAdvBox7"));
        for (TStringGrid* grid : {RaceGrid(), ClassGrid()}) {
            QCOMPARE(qobject_cast<QGroupBox*>(grid->parentWidget())->title(),
                     QStringLiteral(" Разрешенные умения "));
            QCOMPARE(grid->model()->columnCount(), 2);
            // The header is hidden, but the model keeps its captions, which are read below.
            QVERIFY(grid->horizontalHeader()->isHidden());
            QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(),
                     QStringLiteral("Группа умений"));
            QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(),
                     QStringLiteral("Доступно"));
        }
    }

    void perkChoicesListTheirGroup() {
        // Entry 0 stands for no perk and the group's own perks follow, so code 3 is selected at
        // index 2.
        Race().Perk = 3;
        Show(race_.get(), Race());
        QCOMPARE(Entries(RacePerk()), (QStringList{"(отсутствует)", "Ночное зрение", "Крепкий"}));
        QCOMPARE(RacePerk()->currentText(), QStringLiteral("Крепкий"));
        Show(class_.get(), Class());
        QCOMPARE(Entries(ClassPerk()), (QStringList{"(отсутствует)", "Ярость"}));
        QCOMPARE(ClassPerk()->currentIndex(), 0);
    }

    void choosingPerkAndNoneAgain() {
        Show(race_.get(), Race());
        QCOMPARE(RacePerk()->currentText(), QStringLiteral("(отсутствует)"));
        QSignalSpy modified(race_.get(), &TKindPanel::Modified);
        RacePerk()->setCurrentIndex(1);
        race_->StoreElement(Race());
        QCOMPARE(Race().Perk, 1);
        // Going back to entry 0 has to store code 0, not leave the earlier choice in place.
        RacePerk()->setCurrentIndex(0);
        race_->StoreElement(Race());
        QCOMPARE(Race().Perk, 0);
        // Two picks give two reports; storing reports nothing.
        QCOMPARE(modified.count(), 2);
    }

    // A code the group's choice does not offer stays as it was until the user picks an entry: no
    // such perk shows no selection, a perk of the other group shows its name marked.
    void perkCodeNotOfferedIsKept_data() {
        QTest::addColumn<int>("raceCode");
        QTest::addColumn<int>("classCode");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no such perk") << 42 << 42 << false;
        // Perk 2 is a class feature given to the race, perk 1 a racial one given to the class.
        QTest::newRow("perk of the other group") << 2 << 1 << true;
        QTest::newRow("negative") << -7 << -7 << false;
    }
    void perkCodeNotOfferedIsKept() {
        QFETCH(int, raceCode);
        QFETCH(int, classCode);
        QFETCH(bool, shown);
        Race().Perk = raceCode;
        Class().Perk = classCode;
        Show(race_.get(), Race());
        Show(class_.get(), Class());
        for (const QComboBox* perk : {RacePerk(), ClassPerk()}) {
            if (shown)
                QVERIFY(perk->currentText().endsWith(QStringLiteral(" (другая группа)")));
            else
                QCOMPARE(perk->currentIndex(), -1);
        }
        race_->StoreElement(Race());
        class_->StoreElement(Class());
        QCOMPARE(Race().Perk, raceCode);
        QCOMPARE(Class().Perk, classCode);
        // Index 1 is still the class's own feature in every case, so a marked perk of the other
        // group does not push it down the list.
        ClassPerk()->setCurrentIndex(1);
        class_->StoreElement(Class());
        QCOMPARE(Class().Perk, 2);
    }

    void raceShowsItsOneGroup() {
        // A race has a single allowance of group code and number: {4, 2} puts "2" in row 3, the
        // row of code 4, and makes that row current.
        Race().Skills = {4, 2};
        Show(race_.get(), Race());
        QVERIFY(!RaceGrid()->isHidden());
        QCOMPARE(Column(RaceGrid(), 0), GroupNames);
        QCOMPARE(Column(RaceGrid(), 1), (QStringList{"", "", "", "2", ""}));
        QCOMPARE(RaceGrid()->currentIndex().row(), 3);
    }

    // Element after element, each shows its own numbers and no other; a change of the skill
    // groups through the document shows in the rows, and groups that share a code each show it.
    void gridShowsElementAfterElement() {
        struct TCase {
            SkillAllowance skills;
            QStringList cells;
            int current;
        };
        // All cases run on the same panel, so a number left over from the case before would show.
        // Group 9 has no row, which leaves the grid blank with no current row, while the 0 of {5,
        // 0} is displayed as a number.
        const TCase cases[] = {
            {{4, 2}, {"", "", "", "2", ""}, 3},
            {{1, 7}, {"7", "", "", "", ""}, 0},
            {{9, 1}, {"", "", "", "", ""}, -1},  // no such group
            {{5, 0}, {"", "", "", "", "0"}, 4},
        };
        for (const TCase& c : cases) {
            Race().Skills = c.skills;
            Show(race_.get(), Race());
            QCOMPARE(Column(RaceGrid(), 1), c.cells);
            QCOMPARE(RaceGrid()->currentIndex().row(), c.current);
        }

        TRuleDocument& doc = RuleDocument();
        // The reference goes by position, not code: position 1 is the second group, "Боевые" with
        // code 2.
        QVERIFY(doc.Edit({rlSkillGroups, 1}, "rename", [](TAtom& e) { e.Name = W("Бой"); }));
        Race().Skills = {2, 4};
        Show(race_.get(), Race());
        QCOMPARE(Column(RaceGrid(), 0).at(1), QStringLiteral("Бой"));
        QCOMPARE(Column(RaceGrid(), 1), (QStringList{"", "4", "", "", ""}));

        {
            TRuleChange change(doc, "twin");
            change.Append(rlSkillGroups).Name = W("Двойник");
            // The appended group sits at position 5 and takes over code 2, so positions 1 and 5
            // now share it.
            change.SetCode({rlSkillGroups, 5}, 2);
            QVERIFY(change.Commit());
        }
        Show(race_.get(), Race());
        QCOMPARE(Column(RaceGrid(), 1), (QStringList{"", "4", "", "", "", "4"}));
        // Of the two rows with the same code the later one becomes current.
        QCOMPARE(RaceGrid()->currentIndex().row(), 5);
        // {2, 3} fills both rows of code 2 and {1, 1} the first row, whatever their order in the
        // class.
        Class().Skills = {{2, 3}, {1, 1}};
        Show(class_.get(), Class());
        QCOMPARE(Column(ClassGrid(), 1), (QStringList{"1", "3", "", "", "", "3"}));
        Class().Skills = {{4, 2}};
        Show(class_.get(), Class());
        QCOMPARE(Column(ClassGrid(), 1), (QStringList{"", "", "", "2", "", ""}));
    }

    void raceKeepsOnlyTheFirstPositiveRow() {
        Show(race_.get(), Race());
        QSignalSpy modified(race_.get(), &TKindPanel::Modified);
        EditCell(RaceGrid(), 0, QStringLiteral("-3"));
        EditCell(RaceGrid(), 1, QStringLiteral("2"));
        EditCell(RaceGrid(), 3, QStringLiteral("5"));
        QVERIFY(modified.count() >= 3);
        QCOMPARE(Race().Skills, (SkillAllowance{0, 0}));  // the grid waits for the store
        race_->StoreElement(Race());
        // Rows 0, 1 and 3 hold -3, 2 and 5. The first positive one is row 1, so code 2 with number
        // 2 is stored and the 5 is dropped.
        QCOMPARE(Race().Skills, (SkillAllowance{2, 2}));
        // Showing the race again clears the -3 and the 5, which were never stored.
        Show(race_.get(), Race());
        QCOMPARE(Column(RaceGrid(), 1), (QStringList{"", "2", "", "", ""}));
    }

    void raceWithoutPositiveRowHasNoGroup() {
        Race().Skills = {2, 6};
        Show(race_.get(), Race());
        // Text that is no number counts as not positive. With no other row filled, code and number
        // both become 0.
        EditCell(RaceGrid(), 1, QStringLiteral("ноль"));
        race_->StoreElement(Race());
        QCOMPARE(Race().Skills, (SkillAllowance{0, 0}));
    }

    void classShowsEveryAllowance() {
        Class().Skills = {{5, 1}, {2, 3}};
        Show(class_.get(), Class());
        QCOMPARE(Column(ClassGrid(), 0), GroupNames);
        QCOMPARE(Column(ClassGrid(), 1), (QStringList{"", "3", "", "", "1"}));
        // The class grid starts at its first row, whereas the race grid goes to the row of its one
        // group.
        QCOMPARE(ClassGrid()->currentIndex().row(), 0);
    }

    void classStoresPositiveRowsInGroupOrder_data() {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<std::vector<SkillAllowance>>("skills");
        using V = std::vector<SkillAllowance>;
        // The result follows the rows, not the order {5, 1}, {2, 3} in which the class held its
        // allowances before.
        QTest::newRow("group order")
            << QStringList{"", "3", "", "2", "1"} << V{{2, 3}, {4, 2}, {5, 1}};
        QTest::newRow("cleared and zero") << QStringList{"", "", "", "0", ""} << V{};
        // Only "4" in row 2 is a positive number, and that row is code 3, hence {3, 4}.
        QTest::newRow("negative and text") << QStringList{"-3", "x", "4", "", ""} << V{{3, 4}};
        QTest::newRow("every row")
            << QStringList{"1", "2", "3", "4", "5"} << V{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    }
    void classStoresPositiveRowsInGroupOrder() {
        QFETCH(QStringList, cells);
        QFETCH(std::vector<SkillAllowance>, skills);
        Class().Skills = {{5, 1}, {2, 3}};
        Show(class_.get(), Class());
        // Blank cells are edited too, so the allowances the class began with are really removed.
        for (int row = 0; row < cells.size(); ++row)
            EditCell(ClassGrid(), row, cells[row]);
        class_->StoreElement(Class());
        QCOMPARE(Class().Skills, skills);
    }

    void nameColumnIsNotEditable() {
        Show(class_.get(), Class());
        const QAbstractItemModel* model = ClassGrid()->model();
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    }

    void gridClickReportsAnEdit() {
        Show(class_.get(), Class());
        QSignalSpy modified(class_.get(), &TKindPanel::Modified);
        // visualRect gives viewport coordinates, so the click has to be sent to the viewport and
        // not to the grid.
        const QRect cell = ClassGrid()->visualRect(ClassGrid()->model()->index(2, 1));
        QTest::mouseClick(ClassGrid()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(modified.count(), 1);
        class_->StoreElement(Class());  // a click alone changes no allowance
        QVERIFY(Class().Skills.empty());
        // A grid that cannot be edited (a standard element's) is only browsed: no edit.
        ClassGrid()->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QTest::mouseClick(ClassGrid()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(modified.count(), 1);
    }

    // Values a file may hold but the grid cannot show are kept while no cell is edited.
    void oddAllowancesKeptUntilEdited() {
        // Leaves codes 1, 2, 4 and 5 in rows 0 to 3, so the -1 of group 5 appears in the last row.
        RuleSet().SkillGroups.DeleteByCode(3);
        Race().Skills = {3, 4};  // a deleted group
        Class().Skills = {{3, 2}, {5, -1}, {1, 0}, {1, 7}};
        Show(race_.get(), Race());
        Show(class_.get(), Class());
        QCOMPARE(Column(RaceGrid(), 1), (QStringList{"", "", "", ""}));
        QCOMPARE(Column(ClassGrid(), 1), (QStringList{"", "", "", "-1"}));
        race_->StoreElement(Race());
        class_->StoreElement(Class());
        QCOMPARE(Race().Skills, (SkillAllowance{3, 4}));
        QCOMPARE(Class().Skills, (std::vector<SkillAllowance>{{3, 2}, {5, -1}, {1, 0}, {1, 7}}));

        // A single edit makes the store rebuild the whole list from the grid: row 1 gives {2, 2},
        // while the deleted group, the negative number and both entries of group 1 disappear.
        EditCell(ClassGrid(), 1, QStringLiteral("2"));
        class_->StoreElement(Class());
        QCOMPARE(Class().Skills, (std::vector<SkillAllowance>{{2, 2}}));
    }

    void noSkillGroupsHidesTheGrids() {
        // Replaces the set under panels that are already built, so the grids must be hidden when
        // the elements are shown.
        PlaceRuleSet(false);
        Race().Skills = {2, 3};
        Class().Skills = {{1, 1}};
        Show(race_.get(), Race());
        Show(class_.get(), Class());
        QVERIFY(RaceGrid()->isHidden());
        QVERIFY(ClassGrid()->isHidden());
        QCOMPARE(RaceGrid()->RowCount(), 0);
        // With no rows to read, storing must keep the allowances and not take the empty grid for
        // none.
        race_->StoreElement(Race());
        class_->StoreElement(Class());
        QCOMPARE(Race().Skills, (SkillAllowance{2, 3}));
        QCOMPARE(Class().Skills, (std::vector<SkillAllowance>{{1, 1}}));
    }

    void showingAgainForgetsEdits() {
        Show(race_.get(), Race());
        EditCell(RaceGrid(), 0, QStringLiteral("3"));
        // Group 9 does not exist, so the grid cannot show this allowance. Had the edit of the
        // first race still counted, the store would rebuild the value from the grid and lose {9,
        // 9}.
        RuleSet().Races.AddNew()->Skills = {9, 9};
        TRace& other = *RuleSet().Races.FindByCode(2);
        Show(race_.get(), other);
        race_->StoreElement(other);
        QCOMPARE(other.Skills, (SkillAllowance{9, 9}));
    }
};

// Supplies main with a QApplication, which the widgets need; the moc file below serves the
// Q_OBJECT class defined in this source file.
QTEST_MAIN(TRaceClassPanelTest)
#include "race_class_panel_test.moc"
