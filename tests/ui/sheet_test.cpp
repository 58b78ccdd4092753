// The sheets of whole lists: every column of every kind reads and writes its field, one edit of
// many rows is one step, pastes from spreadsheets and their refusals, sorting and the filter, and
// the sheet driven by keys in the main window.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QTabBar>
#include <QUndoStack>
#include <array>

#include "uEditorTestKit.h"
#include "uRuleDocument.h"
#include "uSheetView.h"

using namespace sample;

namespace {

// The sample set with a row in every array and prices to sort by.
std::unique_ptr<TRuleSet> SheetSet() {
    auto rs = SampleSet();
    rs->Classes.GetByIndex(0)->Skills.push_back({kCombat, 2});
    rs->Perks.GetByIndex(0)->Changes.push_back({ckAttributeChange, kStrength, 1});
    TWeapon* sword = rs->Weapons.GetByIndex(0);
    sword->Price = 50;
    sword->Attacks.emplace_back();
    for (auto [name, price] : {std::pair{"Лук", 150}, std::pair{"Топор", 120}}) {
        TWeapon* w = rs->Weapons.AddNew();
        w->Name = W(name);
        w->Price = price;
    }
    rs->Spells.GetByIndex(0)->Demands.push_back({kSwords, 2});
    rs->Modified = false;
    return rs;
}

std::string Bytes(const TRuleDocument& doc) {
    std::string all;
    ForEachList(doc.Set(), [&](TListId, const auto& list) {
        for (int32_t i = 0; i < list.Count(); ++i)
            all += TRuleDocument::Snapshot(*list.GetByIndex(i)) + '|';
    });
    return all;
}

// A value for a cell other than the one it holds, as it would be typed.
QString OtherValue(const TSheetModel& sheet, int row, int column) {
    const TColumn* c = sheet.ColumnAt(column);
    const TFieldInfo& f = *c->Field;
    const TCellValue now = c->Read(*sheet.ElementAt(row), sheet.ArrayRowAt(row));
    if (f.Type == TFieldType::Bool) return now.Int ? QStringLiteral("нет") : QStringLiteral("да");
    if (f.Choices) {
        const auto words = f.Choices();
        const int64_t next = (now.Int - f.ChoiceBase + 1) % static_cast<int64_t>(words.size());
        return ToQt(words[static_cast<size_t>(next)]).trimmed();
    }
    if (c->RefOf) {
        // Any other element of the list the cell names, by its name.
        const auto choices = sheet.ReferenceChoices(row, column);
        for (const auto& [name, code] : choices)
            if (code != now.Int && !name.isEmpty()) return QString::number(code);
        return {};
    }
    if (f.IsNumber()) return QString::number(now.Int == f.Max ? now.Int - 1 : now.Int + 1);
    return f.Type == TFieldType::ShortText ? QStringLiteral("Удар")
                                           : QStringLiteral("Проба\nвторая");
}

}  // namespace

class SheetTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { ResetRuleSet(SheetSet()); }

    // Every column of every list and array reads its field, takes a new value as one step and
    // gives the record's bytes back on undo.
    void everyColumnReadsAndWritesItsField() {
        TEditor e;
        TRuleDocument& doc = e.form->Document();
        TSheetModel sheet(doc);
        int checked = 0;
        for (int32_t l = 0; l < RuleListCount; ++l) {
            const RuleList list = static_cast<RuleList>(l);
            std::vector<const TTableInfo*> tables{&ListTable(list)};
            for (const TTableInfo& t : ArrayTables())
                if (t.List == list) tables.push_back(&t);
            for (const TTableInfo* table : tables) {
                sheet.Show(ListIdOfRuleList(list), 0, table);
                // The first row of an element the user may change.
                int row = 0;
                while (row < sheet.rowCount() && !sheet.RowEditable(row))
                    ++row;
                QVERIFY2(row < sheet.rowCount(), table->Name.c_str());
                for (int column = 0; column < sheet.columnCount(); ++column) {
                    const TColumn* c = sheet.ColumnAt(column);
                    if (!c) continue;
                    const TCellValue read = c->Read(*sheet.ElementAt(row), sheet.ArrayRowAt(row));
                    const QString plain = sheet.PlainText(row, column);
                    if (c->Field->IsText())
                        QCOMPARE(plain, ToQt(read.Text));
                    else if (c->Field->Type != TFieldType::Bool)
                        QCOMPARE(plain, QString::number(read.Int));
                    if (!sheet.ColumnEditable(column)) continue;
                    const QString value = OtherValue(sheet, row, column);
                    if (value.isEmpty()) continue;
                    const std::string before = Bytes(doc);
                    const int steps = doc.History().index();
                    const QString error = sheet.SetText({row}, column, value);
                    const QByteArray what = (table->Name + " " + c->Path).c_str();
                    QVERIFY2(error.isEmpty(), qPrintable(error + ' ' + what));
                    QCOMPARE(doc.History().index(), steps + 1);
                    QVERIFY2(Bytes(doc) != before, what);
                    doc.Undo();
                    QVERIFY2(Bytes(doc) == before, what);
                    ++checked;
                }
            }
        }
        QVERIFY(checked > 60);
    }

    // Typing one value into many rows is one step that names the field and the count.
    void oneValueForManyRowsIsOneStep() {
        TEditor e;
        TRuleDocument& doc = e.form->Document();
        TSheetModel sheet(doc);
        sheet.Show(liWeapons, 0, &ListTable(rlWeapons));
        const int price = sheet.ColumnOfName(QStringLiteral("Price"));
        QVERIFY(price >= 0);
        const std::string before = Bytes(doc);
        QCOMPARE(sheet.SetText({0, 1, 2}, price, QStringLiteral("75")), QString());
        QCOMPARE(doc.History().count(), 1);
        QCOMPARE(doc.History().text(0),
                 QStringLiteral("Изменить «%1» у 3 элементов").arg(sheet.Caption(price)));
        for (int32_t i = 0; i < 3; ++i)
            QCOMPARE(doc.Set().Weapons.GetByIndex(i)->Price, 75);
        QVERIFY(doc.Modified());
        doc.Undo();
        QVERIFY(Bytes(doc) == before);
        QVERIFY(!doc.Modified());
        // A value a field cannot take changes nothing.
        QVERIFY(!sheet.SetText({0, 1}, price, QStringLiteral("дорого")).isEmpty());
        QVERIFY(!sheet.SetText({0}, price, QStringLiteral("-1")).isEmpty());  // the panel's bound
        QVERIFY(Bytes(doc) == before);
    }

    // Standard elements' rows are read-only, as their panels are.
    void standardRowsAreReadOnly() {
        TEditor e;
        TSheetModel sheet(e.form->Document());
        sheet.Show(liAttributes, 0, &ListTable(rlAttributes));
        int standard = -1;
        for (int row = 0; row < sheet.rowCount(); ++row)
            if (sheet.ElementAt(row)->Standard) standard = row;
        QVERIFY(standard >= 0);
        const int name = sheet.ColumnOfName(QStringLiteral("Name"));
        QVERIFY(!(sheet.flags(sheet.index(standard, name)) & Qt::ItemIsEditable));
        QVERIFY(!sheet.SetText({standard}, name, QStringLiteral("Другое")).isEmpty());
        QCOMPARE(e.form->Document().History().count(), 0);
    }

    // A grid from a spreadsheet: cells from the current one on, whole rows matched by code
    // through a header line, lines beyond the last adding elements; one refusal changes nothing.
    void pastesAsOneStepOrNotAtAll() {
        TEditor e;
        TRuleDocument& doc = e.form->Document();
        TSheetModel sheet(doc);
        sheet.Show(liWeapons, 0, &ListTable(rlWeapons));
        const int price = sheet.ColumnOfName(QStringLiteral("Price"));
        const int weight = sheet.ColumnOfName(QStringLiteral("Weight"));
        QCOMPARE(weight, price + 1);
        QCOMPARE(sheet.Paste(1, price, {{"10", "1"}, {"20", "2"}}, false), QString());
        QCOMPARE(doc.History().count(), 1);
        QCOMPARE(doc.Set().Weapons.GetByIndex(1)->Price, 10);
        QCOMPARE(doc.Set().Weapons.GetByIndex(2)->Weight, 2);

        const int32_t code = doc.Set().Weapons.GetByIndex(0)->Code;
        const int32_t last = doc.Set().Weapons.LastCode;
        QCOMPARE(sheet.Paste(0, 0,
                             {{"Weight", "Code", "Name"},
                              {"7", QString::number(code), "Меч"},
                              {"3", "", "Праща"}},
                             true),
                 QString());
        QCOMPARE(doc.History().count(), 2);
        QCOMPARE(doc.Set().Weapons.GetByIndex(0)->Weight, 7);
        QCOMPARE(doc.Set().Weapons.Count(), 4);
        QCOMPARE(doc.Set().Weapons.GetByIndex(3)->Code, last + 1);
        QCOMPARE(Cp(doc.Set().Weapons.GetByIndex(3)->Name.View()), QStringLiteral("Праща"));

        const std::string before = Bytes(doc);
        const QString error = sheet.Paste(0, price, {{"5"}, {"много"}}, false);
        QVERIFY(error.contains(QStringLiteral("Строка 2")));
        QVERIFY(error.contains(sheet.Caption(price)));
        QVERIFY(Bytes(doc) == before);
        QCOMPARE(doc.History().count(), 2);
        doc.Undo();
        QCOMPARE(doc.Set().Weapons.Count(), 3);
    }

    // Sorting orders the view only; the filter takes words and conditions on columns.
    void sortsAndFilters() {
        TEditor e;
        TRuleDocument& doc = e.form->Document();
        TSheetModel sheet(doc);
        sheet.Show(liWeapons, 0, &ListTable(rlWeapons));
        const int price = sheet.ColumnOfName(QStringLiteral("Price"));
        sheet.sort(price, Qt::DescendingOrder);
        QCOMPARE(sheet.PlainText(0, price), QStringLiteral("150"));
        QCOMPARE(sheet.PlainText(2, price), QStringLiteral("50"));
        QCOMPARE(Cp(doc.Set().Weapons.GetByIndex(0)->Name.View()), QStringLiteral("Меч"));

        const QString caption = sheet.Caption(price);
        QCOMPARE(sheet.SetFilter(caption + QStringLiteral(" > 100")), QString());
        QCOMPARE(sheet.rowCount(), 2);
        QCOMPARE(sheet.SetFilter(caption + QStringLiteral(">100 топ")), QString());
        QCOMPARE(sheet.rowCount(), 1);
        QCOMPARE(sheet.PlainText(0, sheet.ColumnOfName(QStringLiteral("Name"))),
                 QStringLiteral("Топор"));
        QVERIFY(!sheet.SetFilter(QStringLiteral("Нечто > 1")).isEmpty());
        QCOMPARE(sheet.SetFilter(QString()), QString());
        QCOMPARE(sheet.rowCount(), 3);
        // An edit through a sorted view reaches the element of that row.
        QCOMPARE(sheet.SetText({0}, price, QStringLiteral("151")), QString());
        QCOMPARE(doc.Set().Weapons.GetByIndex(1)->Price, 151);
    }

    // "Изменить выбранные…": add, multiply (rounded to the nearest) and a sequence.
    void changeSelectedAddsMultipliesAndFills() {
        TEditor e;
        TRuleDocument& doc = e.form->Document();
        e.Select({8});
        auto* table = e.Get<TSheetTable>("ceSheet");
        TSheetModel* sheet = table->Sheet();
        const int price = sheet->ColumnOfName(QStringLiteral("Price"));
        table->selectAll();
        table->setCurrentIndex(sheet->index(0, price));
        table->selectAll();
        struct Case {
            const char* mode;
            const char* value;
            std::array<int32_t, 3> prices;
        };
        const Case cases[] = {{"rbChangeAdd", "5", {55, 155, 125}},
                              {"rbChangeMultiply", "1,5", {83, 233, 188}},
                              {"rbChangeSequence", "10", {10, 20, 30}}};
        for (const Case& c : cases) {
            TSheetChangeDialog dialog(table);
            dialog.findChild<QRadioButton*>(c.mode)->setChecked(true);
            dialog.findChild<QLineEdit*>("ceChangeValue")->setText(c.value);
            dialog.findChild<QLineEdit*>("ceChangeStep")->setText("10");
            QCOMPARE(dialog.Apply(), QString());
            for (int32_t i = 0; i < 3; ++i)
                QCOMPARE(doc.Set().Weapons.GetByIndex(i)->Price, c.prices[static_cast<size_t>(i)]);
        }
        QCOMPARE(doc.History().count(), 3);
    }

    // In the window: a root shows its sheet; typing into a selection of rows sets them all;
    // Ctrl+C copies whole rows with the header; Enter goes to the element's panel and back to
    // the folder the sheet shows that element's row.
    void drivenByKeys() {
        TEditor e;
        TRuleDocument& doc = e.form->Document();
        e.Select({8});
        auto* table = e.Get<TSheetTable>("ceSheet");
        QVERIFY(table->isVisible());
        TSheetModel* sheet = table->Sheet();
        QCOMPARE(sheet->rowCount(), 3);
        QVERIFY(e.Get<QTabBar>("ceSheetTabs")->isVisible());  // "Атаки"
        const int price = sheet->ColumnOfName(QStringLiteral("Price"));
        table->setFocus();
        table->setCurrentIndex(sheet->index(0, price));
        table->selectionModel()->select(
            QItemSelection(sheet->index(0, price), sheet->index(1, price)),
            QItemSelectionModel::ClearAndSelect);
        // The first key opens the cell's editor with it, the rest goes into that editor.
        QTest::keyClick(table, Qt::Key_9);
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_9);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        QCOMPARE(doc.Set().Weapons.GetByIndex(0)->Price, 99);
        QCOMPARE(doc.Set().Weapons.GetByIndex(1)->Price, 99);
        QCOMPARE(doc.Set().Weapons.GetByIndex(2)->Price, 120);
        QCOMPARE(doc.History().count(), 1);

        table->selectRow(2);
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
        // The columns shown, the standard mark hidden as the panels hide it.
        QVERIFY(lines[0].startsWith(QStringLiteral("Code\tName\tDescription\t")));
        QVERIFY(lines[1].contains(QStringLiteral("\tТопор\t")));

        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(e.form->TreeModel()->RefOf(e.Current()), (TElementRef{liWeapons, 2}));
        QVERIFY(e.Get<QWidget>("ceAdvBox8")->isVisible());
        e.Select({8});
        QCOMPARE(table->currentIndex().row(), 2);

        // Ctrl+V of one value sets the current column of the selected rows.
        QApplication::clipboard()->setText(QStringLiteral("12"));
        table->setCurrentIndex(sheet->index(0, price));
        table->selectAll();
        QTest::keyClick(table, Qt::Key_V, Qt::ControlModifier);
        for (int32_t i = 0; i < 3; ++i)
            QCOMPARE(doc.Set().Weapons.GetByIndex(i)->Price, 12);
        // Undo in the window gives the sheet its values back.
        doc.Undo();
        QCOMPARE(sheet->PlainText(2, price), QStringLiteral("120"));
    }

    // Choices and flag sets are typed as the words they show; an unknown word changes nothing.
    void choicesAndFlagsReadAsWords() {
        TEditor e;
        TRuleDocument& doc = e.form->Document();
        TSheetModel sheet(doc);
        sheet.Show(liCritTables, 0, ArrayTable(rlCritTables, "Events"));
        const int flags = sheet.ColumnOfName(QStringLiteral("Events.Flags"));
        const auto words = sheet.ColumnAt(flags)->Field->Flags();
        const QString two =
            ToQt(words[0]).trimmed() + QStringLiteral(", ") + ToQt(words[2]).trimmed();
        QCOMPARE(sheet.SetText({0}, flags, two), QString());
        QCOMPARE(doc.Set().CritTables.GetByIndex(0)->Events[0].Flags, 5);
        QCOMPARE(sheet.PlainText(0, flags), QStringLiteral("5"));
        QVERIFY(!sheet.SetText({0}, flags, QStringLiteral("нечто")).isEmpty());
        QCOMPARE(doc.Set().CritTables.GetByIndex(0)->Events[0].Flags, 5);

        sheet.Show(liWeapons, 0, ArrayTable(rlWeapons, "Attacks"));
        const int kind = sheet.ColumnOfName(QStringLiteral("Attacks.Kind"));
        const auto kinds = sheet.ColumnAt(kind)->Field->Choices();
        QCOMPARE(sheet.SetText({0}, kind, ToQt(kinds[1]).trimmed()), QString());
        QCOMPARE(doc.Set().Weapons.GetByIndex(0)->Attacks[0].Kind,
                 1 + sheet.ColumnAt(kind)->Field->ChoiceBase);
    }

    // Whole rows copied are elements too: pasted into a sheet they come as copies of the
    // elements, in one step; the text of the clipboard stays the cells.
    void wholeRowsCopyAsElements() {
        TEditor e;
        TRuleDocument& doc = e.form->Document();
        e.Select({8});
        auto* table = e.Get<TSheetTable>("ceSheet");
        table->setFocus();
        table->selectionModel()->select(
            QItemSelection(table->Sheet()->index(0, 0), table->Sheet()->index(1, 0)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        QVERIFY(mime->hasFormat(QLatin1String(kElementsMimeType)));
        QVERIFY(mime->text().contains(QStringLiteral("\tМеч\t")));
        QTest::keyClick(table, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(doc.Set().Weapons.Count(), 5);
        QCOMPARE(Cp(doc.Set().Weapons.GetByIndex(3)->Name.View()), QStringLiteral("Меч"));
        QCOMPARE(doc.History().count(), 1);
        // Cells alone are no elements: their paste is the cells'.
        table->selectionModel()->select(table->Sheet()->index(0, 1),
                                        QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(
            !QApplication::clipboard()->mimeData()->hasFormat(QLatin1String(kElementsMimeType)));
    }

    // Deleting the selected rows asks once, counting the references to all of them, and is one
    // step.
    void deletesASelectionAsOneStep() {
        TEditor e;
        TRuleDocument& doc = e.form->Document();
        e.Select({5});  // the skills
        auto* table = e.Get<TSheetTable>("ceSheet");
        TSheetModel* sheet = table->Sheet();
        QCOMPARE(sheet->rowCount(), 4);
        table->selectionModel()->select(
            QItemSelection(sheet->index(1, 0), sheet->index(2, 0)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        e.dialogs->warningAnswers << true;
        QTest::keyClick(table, Qt::Key_Delete);
        QCOMPARE(doc.Set().Skills.Count(), 2);
        QCOMPARE(doc.History().count(), 1);
        QCOMPARE(sheet->rowCount(), 2);
        doc.Undo();
        QCOMPARE(doc.Set().Skills.Count(), 4);
    }
};

QTEST_MAIN(SheetTest)
#include "sheet_test.moc"
