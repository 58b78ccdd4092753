// The helpers the kind panels share: codec at the widget edge, coded choice boxes, numbers.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "uPanelUtils.h"
#include "uSkillType.h"
#include "uUtils.h"

namespace {

// Flattens a box into "text=code" strings in row order, so that one comparison checks order, texts
// and codes together. An entry without a code would read as "=0", because toInt() gives 0 for an
// empty variant.
QStringList Entries(const QComboBox& combo) {
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts << combo.itemText(i) + QLatin1Char('=') + QString::number(combo.itemData(i).toInt());
    return texts;
}

}  // namespace

// Every slot builds its own widgets and lists, so no state passes from one test to the next. A
// slot whose name ends in _data supplies the rows for the slot of the same name without that
// ending.
class PanelUtilsTest : public QObject {
    Q_OBJECT

  private slots:
    void everyByteSurvivesTheWidgetEdge() {
        std::string all;
        for (int byte = 0; byte < 256; ++byte)
            all.push_back(static_cast<char>(byte));
        const QString text = ToQt(all);
        QCOMPARE(text.size(), 256);
        // Windows-1251 and Latin-1 part ways here: a byte-for-byte Latin-1 reading would give
        // U+00C0 instead of the Cyrillic letter.
        QCOMPARE(text.at(0xC0), QChar(0x0410));  // А
        // Windows-1251 assigns no character to 0x98. It has to pass as the code point of the same
        // number, or the way back through FromQt could not return the same byte.
        QCOMPARE(text.at(0x98), QChar(0x0098));
        QCOMPARE(FromQt(text), all);
    }

    void foreignCharactersAreLeftOutAndNeverStored() {
        TCp1251Validator validator;
        int pos = 0;
        QString ok = QString::fromUtf8("Меч №1 — «€»");
        QCOMPARE(validator.validate(ok, pos), QValidator::Acceptable);
        QCOMPARE(ok, QString::fromUtf8("Меч №1 — «€»"));
        // The cursor stays after what was typed: it moves back by what was taken before it.
        QString bad = QString::fromUtf8("Меч 日😀 x");
        // In UTF-16 units the text is four units of "Меч ", one for 日, two for the emoji, then "
        // x". Position 7 is thus just after the emoji, and losing three units before it gives 7 -
        // 3 = 4.
        pos = 7;
        QCOMPARE(validator.validate(bad, pos), QValidator::Acceptable);
        QCOMPARE(bad, QString::fromUtf8("Меч  x"));
        QCOMPARE(pos, 4);
        // What brings nothing storable is refused whole, so the edit reports no change.
        QString nothing = QString::fromUtf8("Меч  x😀");
        // The order of the calls matters: without the emoji this is exactly the text the same
        // validator produced just above, so the input adds nothing.
        QCOMPARE(validator.validate(nothing, pos), QValidator::Invalid);
        // FromQt does not rely on the validator: a character with no byte of its own becomes one
        // question mark.
        QCOMPARE(FromQt(QString::fromUtf8("Меч 日")), W("Меч ?"));
    }

    void readIntTakesDecimal32BitNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("value");
        // No 32-bit number lies below this bound, so rows that use it show the plain reading
        // without any raising.
        const int none = std::numeric_limits<int32_t>::min();
        QTest::newRow("plain") << "42" << none << 42;
        QTest::newRow("negative") << "-17" << none << -17;
        QTest::newRow("plus sign") << "+5" << none << 5;
        QTest::newRow("blanks around") << " 8 " << none << 8;
        QTest::newRow("empty") << "" << none << 0;
        QTest::newRow("letters") << "12a" << none << 0;
        QTest::newRow("hex is not decimal") << "0x10" << none << 0;
        QTest::newRow("fraction") << "1.5" << none << 0;
        QTest::newRow("largest") << "2147483647" << none << 2147483647;
        QTest::newRow("smallest") << "-2147483648" << none << none;
        // One more than the largest value counts as unreadable and gives 0; it neither wraps to
        // the smallest number nor stops at the largest.
        QTest::newRow("beyond 32 bits") << "2147483648" << none << 0;
        QTest::newRow("raised to 1") << "-3" << 1 << 1;
        // The bound is applied after reading: "abc" reads as 0, and 0 is then raised to 1.
        QTest::newRow("text raised to 1") << "abc" << 1 << 1;
        QTest::newRow("at bound") << "0" << 0 << 0;
    }
    void readIntTakesDecimal32BitNumbers() {
        QFETCH(QString, text);
        QFETCH(int, bound);
        QFETCH(int, value);
        QCOMPARE(ReadInt(text, bound), value);
    }

    void storeChangesOnlyWhatTheEditChanged() {
        QLineEdit edit;
        int32_t price = -7;
        edit.setText(QString::number(price));
        // The text still equals what the value shows, so -7 stays although it is below the bound
        // of 0. Opening and leaving a panel therefore does not correct old values.
        StoreInt(&edit, price, 0);
        QCOMPARE(price, -7);
        edit.setText(QStringLiteral("-8"));
        // Now the text differs from "-7", so it is read as -8 and raised to the bound, 0.
        StoreInt(&edit, price, 0);
        QCOMPARE(price, 0);
        std::string cost = W("Нет");
        edit.setText(ToQt(cost));
        StoreText(&edit, cost);
        QCOMPARE(cost, W("Нет"));
        edit.setText(QString::fromUtf8("Кровь"));
        StoreText(&edit, cost);
        QCOMPARE(cost, W("Кровь"));
    }

    void comboEntriesCarryTheirCodes() {
        TStringList list;
        // The codes differ from the row numbers and are not sorted, so confusing a row with a code
        // would show up below.
        list.Add(W("Меч"), 7);
        list.Add(W("Лук"), 3);
        QComboBox combo;
        FillCombo(&combo, list);
        QCOMPARE(combo.count(), 2);
        // A plain QComboBox selects its first entry when it stops being empty; a filled box must
        // leave the choice open.
        QCOMPARE(combo.currentIndex(), -1);
        // With nothing selected the second argument comes back, which lets a caller keep the value
        // it had.
        QCOMPARE(SelectedCode(&combo, 99), 99);
        QVERIFY(SelectCode(&combo, 3));
        QCOMPARE(combo.currentText(), QString::fromUtf8("Лук"));
        QCOMPARE(SelectedCode(&combo, 99), 3);
        // An unknown code also clears the earlier selection, so the box does not go on showing an
        // entry that was not asked for.
        QVERIFY(!SelectCode(&combo, 5));
        QCOMPARE(combo.currentIndex(), -1);

        // The box's own editing of its entries still works on a filled box.
        combo.insertItem(0, QString::fromUtf8("(отсутствует)"), 0);
        QCOMPARE(combo.itemText(0), QString::fromUtf8("(отсутствует)"));
        QCOMPARE(combo.itemData(0).toInt(), 0);
        QCOMPARE(combo.itemData(2).toInt(), 3);
        // The rows held codes 0, 7 and 3; removing row 1 takes code 7 and moves code 3 from row 2
        // to row 1.
        combo.removeItem(1);
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.findData(3), 1);
        combo.clear();
        QCOMPARE(combo.count(), 0);
        FillCombo(&combo, TStringList{});
        QCOMPARE(combo.count(), 0);
        QCOMPARE(SelectedCode(&combo, 4), 4);
    }

    // A box refilled with the same entries keeps its model; any change of the list (an element
    // gone, renamed, recoded or added) is shown at the next fill, never a stale entry.
    void refillKeepsOnlyWhatIsStillTrue() {
        TSkillList skills;
        for (const char* name : {"Мечи", "Луки", "Ножи"})
            skills.AddNew()->Name = W(name);
        QComboBox combo;
        FillComboFrom(&combo, skills, QString::fromUtf8("(отсутствует)"));
        QCOMPARE(Entries(combo),
                 QStringList({QString::fromUtf8("(отсутствует)=0"), QString::fromUtf8("Мечи=1"),
                              QString::fromUtf8("Луки=2"), QString::fromUtf8("Ножи=3")}));
        QVERIFY(SelectCode(&combo, 2));
        // The address is kept to tell a reused model from a new one with equal entries.
        const QAbstractItemModel* model = combo.model();
        FillComboFrom(&combo, skills, QString::fromUtf8("(отсутствует)"));
        QCOMPARE(combo.model(), model);
        QCOMPARE(combo.currentIndex(), -1);  // a fill selects nothing

        // The other codes do not move up: the box then holds 0, 1 and 3.
        skills.DeleteByCode(2);
        FillComboFrom(&combo, skills, QString::fromUtf8("(отсутствует)"));
        QCOMPARE(combo.findData(2), -1);
        QCOMPARE(combo.count(), 3);
        skills.FindByCode(3)->Name = W("Кинжалы");
        // Without the extra text the entry with code 0 disappears as well.
        FillComboFrom(&combo, skills);
        QCOMPARE(Entries(combo),
                 QStringList({QString::fromUtf8("Мечи=1"), QString::fromUtf8("Кинжалы=3")}));
        skills.SetCode(skills.FindByCode(1), 7);
        // The new skill gets code 4, although another skill now has the higher code 7.
        skills.AddNew()->Name = W("Топоры");
        FillComboFrom(&combo, skills, [](const TSkill& s) { return s.Code != 3; });
        QCOMPARE(Entries(combo),
                 QStringList({QString::fromUtf8("Мечи=7"), QString::fromUtf8("Топоры=4")}));
        QVERIFY(!SelectCode(&combo, 3));
        skills.DeleteByCode(4);  // the last entry goes, the ones before it stay
        FillComboFrom(&combo, skills, [](const TSkill& s) { return s.Code != 3; });
        QCOMPARE(Entries(combo), QStringList({QString::fromUtf8("Мечи=7")}));
    }

    // A box that switches between sources keeps one model for each, and still follows changes.
    void choiceModelsFollowTheirSources() {
        QComboBox combo;
        TChoiceModels models(&combo);
        TStringList first, second;
        // Both sources use code 1 with different texts, so showing the wrong model would be
        // noticed by its text.
        first.Add(W("Сила"), 1);
        second.Add(W("Мечи"), 1);
        second.Add(W("Луки"), 2);
        // The refill starts from the entries of one source and has to be applied to that same
        // source; Apply also makes the box show it.
        auto fill = [&](int source, const TStringList& list) {
            TEntryRefill refill(models.Entries(source));
            refill.AddAll(list);
            models.Apply(source, refill);
        };
        fill(1, first);
        const QAbstractItemModel* firstModel = combo.model();
        fill(2, second);
        QCOMPARE(combo.count(), 2);
        fill(1, first);
        QCOMPARE(combo.model(), firstModel);
        QCOMPARE(combo.itemText(0), QString::fromUtf8("Сила"));
        first.Add(W("Ловкость"), 2);
        fill(1, first);
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.itemText(1), QString::fromUtf8("Ловкость"));
        fill(1, TStringList());
        QCOMPARE(combo.count(), 0);
    }

    // The two-column grid: a quarter of the width for the numbers, the rest less 2 pixels for
    // the names, kept on resizing; rows 15 pixels high at 96 dots per inch; the header row filled
    // but hidden; only the number column editable, reporting edits but not its own filling.
    void gridFollowsTheColumnAndRowRules() {
        TStringGrid grid(QStringLiteral("ceGrid"), QString::fromUtf8("Группа умений"),
                         QString::fromUtf8("Доступно"));
        TStringList names;
        names.Add(W("Бой"), 4);
        names.Add(W("Магия"), 9);
        TEntryRefill rows(grid.Rows());
        rows.AddAll(names);
        QSignalSpy edited(&grid, &TStringGrid::CellEdited);
        grid.SetRows(rows, {QString(), QStringLiteral("3")});
        // Integer division gives 75 and 223 pixels for 300, 75 and 224 for 301, and 55 and 165 for
        // 222.
        for (int width : {300, 301, 222}) {
            grid.resize(width, 200);
            // Qt holds back the resize event of a hidden widget, so the widths can be measured
            // only once the grid is shown.
            grid.show();
            QVERIFY(QTest::qWaitForWindowExposed(&grid));
            QCOMPARE(grid.columnWidth(1), width / 4);
            QCOMPARE(grid.columnWidth(0), width - width / 4 - 2);
        }
        // The height of 15 is required only where the font leaves room for it; the check after
        // this one holds for any screen and font.
        if (grid.logicalDpiY() == 96 && grid.fontMetrics().height() <= 14)
            QCOMPARE(grid.rowHeight(1), 15);
        QVERIFY(grid.rowHeight(1) >= grid.fontMetrics().height());
        QVERIFY(grid.horizontalHeader()->isHidden());
        QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(),
                 QString::fromUtf8("Группа умений"));
        QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(),
                 QString::fromUtf8("Доступно"));
        QCOMPARE(grid.Cell(1, 0), QString::fromUtf8("Магия"));
        QCOMPARE(grid.RowCode(1), 9);
        QCOMPARE(grid.RowNumber(1), 3);
        QCOMPARE(edited.count(), 0);
        QVERIFY(!grid.model()->setData(grid.model()->index(0, 0), QStringLiteral("x")));
        QVERIFY(grid.model()->setData(grid.model()->index(0, 1), QStringLiteral("-2")));
        // One signal for two attempts: the refused edit of the name column reported nothing.
        QCOMPARE(edited.count(), 1);
        QCOMPARE(grid.RowNumber(0), 0);  // negative numbers count as 0

        // Many rows: a scroll bar takes its room from the name column, never from the numbers.
        TStringList many;
        for (int i = 1; i <= 100; ++i)
            many.Add(W("Группа"), i);
        TEntryRefill more(grid.Rows());
        more.AddAll(many);
        grid.SetRows(more, QVector<QString>(100));
        // Lets pending layout events run, so that the viewport width already allows for the scroll
        // bar.
        QTest::qWait(0);
        const int inside = grid.viewport()->width();
        // This is the earlier rule with the scroll bar taken off: viewport plus both frame edges,
        // less 2. With a frame of 1 pixel the columns fill the viewport exactly.
        QCOMPARE(grid.columnWidth(0) + grid.columnWidth(1), inside + 2 * grid.frameWidth() - 2);
        QVERIFY(grid.columnWidth(0) + grid.columnWidth(1) <= inside);
    }
};

QTEST_MAIN(PanelUtilsTest)
#include "panel_utils_test.moc"
