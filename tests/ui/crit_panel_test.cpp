// The critical table panel: the event grid, the hit and fault flags, the lost attribute.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>

#include "uCritTabPanel.h"
#include "uData.h"
#include "uFixtureSet.h"
#include "uPanelTestKit.h"
#include "uPanelUtils.h"

namespace {

// What the main window does to a box of a standard element: grids other than the event grid lose
// cell editing, list boxes and labels stay, every other control (and, recursively, every nested
// group box) is disabled; a box holding check boxes directly is disabled itself.
void MakeReadOnly(QGroupBox* box) {
    // Only direct children are walked. Layouts and other non-widgets fail the cast and are
    // skipped.
    for (QObject* child : box->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || qobject_cast<QLabel*>(widget)) continue;
        if (auto* grid = qobject_cast<QTableWidget*>(widget)) {
            // The event grid is passed over untouched, so it stays enabled and its rows can still
            // be walked.
            if (grid->objectName() != QStringLiteral("ceCritEvents"))
                grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        } else if (qobject_cast<QCheckBox*>(widget)) {
            // Disabling the box disables everything inside it, so this must not reach the box that
            // holds the event grid, or its rows could no longer be selected.
            box->setEnabled(false);
        } else {
            // A nested box is disabled first and then walked too, so that grids inside it also
            // lose their edit triggers.
            widget->setEnabled(false);
            if (auto* inner = qobject_cast<QGroupBox*>(widget)) MakeReadOnly(inner);
        }
    }
}

}  // namespace

// Each test gets a fresh rule set and a fresh panel from init(), drives the panel through its
// named controls, and checks both what is shown and what is stored in the events. Most visibility
// checks use isHidden(), because the panel is shown in one test only and isVisible() would be
// false in the others whatever the panel did.
class CritPanelTest : public QObject {
    Q_OBJECT

    template <class T>
    T* Find(const QString& name) {
        return Control<T>(panel.get(), name);
    }
    // The number is part of the control's name and counts from 1. The tests tie 1 to chCritHits, 2
    // to chThroughArmor, 4 to chFall, 8 to chLoseAP and 10 to chLoseAttr.
    QCheckBox* Ch(int n) { return Find<QCheckBox>(QStringLiteral("ceCh%1").arg(n)); }
    QCheckBox* Cf(int n) { return Find<QCheckBox>(QStringLiteral("ceCf%1").arg(n)); }
    QTableWidget* Grid() { return Find<QTableWidget>(QStringLiteral("ceCritEvents")); }
    // Takes the row number as displayed, from 1, while Events and setCurrentCell() count from 0:
    // Description(3) reads grid row 2, which is Events[2].
    QString Description(int row) { return Grid()->item(row - 1, 1)->text(); }

  private slots:
    void init() {
        // The set is replaced first, as the table and the attributes below live in it and the
        // panel is built on its document.
        ReplaceRuleSet(std::make_unique<TRuleSet>());
        TRuleSet& r = RuleSet();
        // Returns the attribute's code, which is what an event's Attr holds, not its position in
        // the list.
        auto attribute = [&](const char* name, uint8_t group) {
            TAttribute* a = r.Attributes.AddNew();
            a->Name = W(name);
            a->Group = group;
            return a->Code;
        };
        strength = attribute("Сила", agPrimary);
        // A secondary attribute between the two primary ones makes list positions differ: agility
        // is third in the set but second in the panel's combo box.
        attribute("Здоровье", agSecondary);
        agility = attribute("Ловкость", agPrimary);
        table = r.CritTables.AddNew();
        table->Name = W("Рубящее");
        table->Events[0].Flags = chFall;
        table->Events[2].Flags = chCritHits | chLoseAttr;
        table->Events[2].Attr = agility;
        // Every row has a text, yet the descriptions expected below come from the flags alone; the
        // text must survive each edit of the flags.
        for (auto& event : table->Events)
            event.Text = W("текст строки");
        panel = std::make_unique<TCritTabPanel>(RuleDocument());
    }
    // Runs after every test, a failed one included, so no panel is left alive when the next init()
    // replaces the set.
    void cleanup() { panel.reset(); }

    void gridNumbersItsRowsAndIsNeverEditable() {
        QCOMPARE(panel->objectName(), QStringLiteral("ceAdvBox3"));
        QTableWidget* grid = Grid();
        QCOMPARE(grid->rowCount(), 20);
        QCOMPARE(grid->columnCount(), 2);
        QVERIFY(grid->horizontalHeader()->isHidden());
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString());
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), Q("Описание события"));
        // Rows of the grids' height: 15 pixels at 96 dots per inch, unless the font is taller.
        const int rowHeight = grid->logicalDpiY() == 96 ? 15 : 18;
        for (int row : {0, 19})
            QCOMPARE(grid->rowHeight(row), std::max(rowHeight, grid->fontMetrics().height() + 1));
        // One-digit numbers are padded with four spaces and two-digit numbers with two.
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("    1"));
        QCOMPARE(grid->item(8, 0)->text(), QStringLiteral("    9"));
        QCOMPARE(grid->item(9, 0)->text(), QStringLiteral("  10"));
        QCOMPARE(grid->item(19, 0)->text(), QStringLiteral("  20"));
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        for (int column : {0, 1})
            QVERIFY(!(grid->item(4, column)->flags() & Qt::ItemIsEditable));
    }

    void showsHitTableAtRowOneWithoutModified() {
        QSignalSpy modified(panel.get(), &TKindPanel::Modified);
        // Leaves the first row beforehand, so that finding row 0 current afterwards proves that
        // ShowElement() moved there.
        Grid()->setCurrentCell(6, 1);
        panel->ShowElement(*table);
        QCOMPARE(modified.count(), 0);
        QCOMPARE(Grid()->currentRow(), 0);
        QVERIFY(!Find<QGroupBox>(QStringLiteral("pCritHit"))->isHidden());
        QVERIFY(Find<QGroupBox>(QStringLiteral("pCritFault"))->isHidden());
        QCOMPARE(Description(1), Q("Падение"));
        QCOMPARE(Description(2), QString());
        QCOMPARE(Description(3), Q("Поражение крит. хитам, -1 Ловкость"));
        QVERIFY(Ch(4)->isChecked());
        QVERIFY(!Ch(1)->isChecked());
        QVERIFY(Find<QLabel>(QStringLiteral("lbCritAttr"))->isHidden());
        auto* attr = Find<QComboBox>(QStringLiteral("ceCritAttr"));
        QCOMPARE(attr->count(), 2);  // primary attributes only
        QCOMPARE(attr->itemText(0), Q("Сила"));
        QCOMPARE(attr->itemText(1), Q("Ловкость"));

        // Clicking through the rows shows their flags and changes nothing.
        const auto before = table->Events;
        // Row 3 carries chCritHits and chLoseAttr, so boxes 1 and 10 are ticked and the attribute
        // choice appears. The next row has no flags, so all of that must be undone.
        Grid()->setCurrentCell(2, 1);
        QVERIFY(Ch(1)->isChecked() && Ch(10)->isChecked());
        QVERIFY(!Find<QLabel>(QStringLiteral("lbCritAttr"))->isHidden());
        QCOMPARE(attr->currentText(), Q("Ловкость"));
        QTest::keyClick(Grid(), Qt::Key_Down);
        QCOMPARE(Grid()->currentRow(), 3);
        QVERIFY(!Ch(1)->isChecked() && !Ch(10)->isChecked());
        QVERIFY(Find<QLabel>(QStringLiteral("lbCritAttr"))->isHidden());
        // Filling the boxes from a row must not be taken for the user's ticking, which would write
        // to the events and emit Modified.
        QVERIFY(table->Events == before);
        QCOMPARE(modified.count(), 0);
    }

    void tickingFlagsWritesTheRowAtOnce() {
        panel->ShowElement(*table);
        // Created after ShowElement(), so the count covers the clicks alone: one signal for each.
        QSignalSpy modified(panel.get(), &TKindPanel::Modified);
        Grid()->setCurrentCell(3, 1);  // row 4
        QTest::mouseClick(Ch(2), Qt::LeftButton);
        QTest::mouseClick(Ch(8), Qt::LeftButton);
        // Combining flags with | gives an int, and QCOMPARE needs both sides of one type, hence
        // the cast to the field's type.
        QCOMPARE(table->Events[3].Flags, uint16_t(chThroughArmor | chLoseAP));
        QCOMPARE(table->Events[3].Text, W("текст строки"));
        QCOMPARE(Description(4), Q("Сквозь броню, -1 ПД"));
        QCOMPARE(modified.count(), 2);
        QTest::mouseClick(Ch(2), Qt::LeftButton);
        QCOMPARE(table->Events[3].Flags, uint16_t(chLoseAP));
        QCOMPARE(Description(4), Q("-1 ПД"));
    }

    void losingAnAttributeShowsTheChoiceAndStoresIt() {
        panel->ShowElement(*table);
        auto* label = Find<QLabel>(QStringLiteral("lbCritAttr"));
        auto* attr = Find<QComboBox>(QStringLiteral("ceCritAttr"));
        Grid()->setCurrentCell(4, 1);  // row 5
        QTest::mouseClick(Ch(10), Qt::LeftButton);
        QVERIFY(!label->isHidden() && !attr->isHidden());
        QCOMPARE(table->Events[4].Flags, uint16_t(chLoseAttr));
        // Zero stands for no attribute, and the description then falls back to a general wording
        // instead of a name.
        QCOMPARE(table->Events[4].Attr, 0);  // nothing chosen yet
        QCOMPARE(Description(5), Q("-1 пункт характ-ки"));

        attr->setCurrentIndex(0);
        QCOMPARE(table->Events[4].Attr, strength);
        QCOMPARE(Description(5), Q("-1 Сила"));

        // Unticking the flag also resets the stored attribute to 0, so no choice lingers without
        // its flag; the row's text is left alone.
        QTest::mouseClick(Ch(10), Qt::LeftButton);
        QVERIFY(label->isHidden() && attr->isHidden());
        QCOMPARE(table->Events[4].Flags, uint16_t{0});
        QCOMPARE(table->Events[4].Attr, 0);
        QCOMPARE(Description(5), QString());
        QCOMPARE(table->Events[4].Text, W("текст строки"));
    }

    void faultTableKeepsTheCurrentRow() {
        TCritFaultTable& faultTable = RuleSet().CritFaultTable;
        faultTable.Events[5].Flags = cfDropWeapon | cfRollAgain;
        faultTable.Events[5].Text = W("уронил");
        panel->ShowElement(*table);
        // A row other than the first is needed here, since row 0 would look the same whether the
        // panel kept the row or reset it.
        Grid()->setCurrentCell(5, 1);  // row 6
        QSignalSpy modified(panel.get(), &TKindPanel::Modified);
        panel->ShowElement(faultTable);
        QCOMPARE(modified.count(), 0);
        QCOMPARE(Grid()->currentRow(), 5);
        QVERIFY(Find<QGroupBox>(QStringLiteral("pCritHit"))->isHidden());
        QVERIFY(!Find<QGroupBox>(QStringLiteral("pCritFault"))->isHidden());
        // The test fills only row 6; the fall in row 1 comes with the new rule set's own fault
        // table.
        QCOMPARE(Description(1), Q("Падение"));
        QCOMPARE(Description(6), Q("Уронил оружие, определить еще одно событие"));
        QVERIFY(!Cf(1)->isChecked() && Cf(2)->isChecked() && Cf(7)->isChecked());

        QTest::mouseClick(Cf(5), Qt::LeftButton);
        // Ticking box 5 adds cfSkipNextTurn between the two flags already there, and the
        // description lists it in the middle as well.
        QCOMPARE(faultTable.Events[5].Flags, uint8_t(cfDropWeapon | cfSkipNextTurn | cfRollAgain));
        QCOMPARE(faultTable.Events[5].Text, W("уронил"));
        QCOMPARE(Description(6),
                 Q("Уронил оружие, пропуск следующего хода, определить еще одно событие"));
        QCOMPARE(modified.count(), 1);

        panel->ShowElement(*table);  // a hit table opens at row 1 again
        QCOMPARE(Grid()->currentRow(), 0);
    }

    void readOnlyTableStaysNavigable() {
        TCritFaultTable& faultTable = RuleSet().CritFaultTable;
        faultTable.Events[1].Flags = cfBreakWeapon;
        panel->ShowElement(faultTable);
        MakeReadOnly(panel.get());
        // A widget that is not shown cannot take the keyboard focus.
        panel->show();
        QVERIFY(Grid()->isEnabled());
        QVERIFY(!Cf(1)->isEnabled());
        Grid()->setFocus();
        // Starts on row 1 so that the Down key lands on row 2, the one with cfBreakWeapon, and box
        // 3 shows that the flags follow.
        Grid()->setCurrentCell(0, 1);
        QTest::keyClick(Grid(), Qt::Key_Down);
        QCOMPARE(Grid()->currentRow(), 1);
        QVERIFY(Cf(3)->isChecked() && !Cf(1)->isChecked());
        const auto before = faultTable.Events;
        QTest::mouseClick(Cf(1), Qt::LeftButton);
        QVERIFY(faultTable.Events == before);
    }

    void oddLoadedRowsShowAndKeepWhatTheUserDidNotChange() {
        // The panel has no boxes for the high bits, so they show nowhere but must stay in the
        // stored value.
        table->Events[0].Flags = uint16_t(0xFC00 | chFall | chLoseAttr);  // bits 10..15 set
        table->Events[0].Attr = 9999;                                     // names nothing
        table->Events[1].Flags = 0;
        table->Events[1].Attr = strength;  // an attribute without its flag
        TCritFaultTable& faultTable = RuleSet().CritFaultTable;
        faultTable.Events[0].Flags = uint8_t(0x80 | cfFall);

        QSignalSpy modified(panel.get(), &TKindPanel::Modified);
        panel->ShowElement(*table);
        // A code that matches no attribute reads like an unchosen one, and the combo box stays at
        // -1.
        QCOMPARE(Description(1), Q("Падение, -1 пункт характ-ки"));
        QCOMPARE(Description(2), QString());
        QCOMPARE(Find<QComboBox>(QStringLiteral("ceCritAttr"))->currentIndex(), -1);
        QCOMPARE(modified.count(), 0);

        QTest::mouseClick(Ch(2), Qt::LeftButton);
        // Ticking box 2 changes that one bit: rebuilding the value from the ten boxes would lose
        // 0xFC00. The unknown attribute 9999 is kept too, as its flag was not touched.
        QCOMPARE(table->Events[0].Flags, uint16_t(0xFC00 | chThroughArmor | chFall | chLoseAttr));
        QCOMPARE(table->Events[0].Attr, 9999);
        Grid()->setCurrentCell(1, 1);
        QCOMPARE(table->Events[1].Attr, strength);  // only shown, not stored

        panel->ShowElement(faultTable);
        // The fault table keeps the current row, which is still the second, so the first has to be
        // selected before the click.
        Grid()->setCurrentCell(0, 1);
        QTest::mouseClick(Cf(4), Qt::LeftButton);
        QCOMPARE(faultTable.Events[0].Flags, uint8_t(0x80 | cfFall | cfSkipRestOfTurn));
        QCOMPARE(Description(1), Q("Падение, пропуск остатка хода"));
    }

  private:
    std::unique_ptr<TCritTabPanel> panel;
    // Points into the current rule set, which owns the table; init() sets it anew for each test.
    TCritTable* table = nullptr;
    // Codes of the two primary attributes, for comparing with an event's Attr.
    int32_t strength = 0, agility = 0;
};

QTEST_MAIN(CritPanelTest)
#include "crit_panel_test.moc"
