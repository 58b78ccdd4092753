// The helpers the kind panels share: codec at the widget edge, coded choice boxes, numbers.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "uPanelUtils.h"
#include "uUtils.h"

class PanelUtilsTest : public QObject {
    Q_OBJECT

  private slots:
    void everyByteSurvivesTheWidgetEdge() {
        std::string all;
        for (int byte = 0; byte < 256; ++byte)
            all.push_back(static_cast<char>(byte));
        const QString text = ToQt(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(text.at(0xC0), QChar(0x0410));  // А
        QCOMPARE(text.at(0x98), QChar(0x0098));
        QCOMPARE(FromQt(text), all);
    }

    void foreignCharactersAreRefusedAndNeverStored() {
        TCp1251Validator validator;
        int pos = 0;
        QString ok = QString::fromUtf8("Меч №1 — «€»");
        QCOMPARE(validator.validate(ok, pos), QValidator::Acceptable);
        QString bad = QString::fromUtf8("Меч 日");
        QCOMPARE(validator.validate(bad, pos), QValidator::Invalid);
        QString emoji = QString::fromUtf8("Меч 😀");
        QCOMPARE(validator.validate(emoji, pos), QValidator::Invalid);
        QCOMPARE(FromQt(bad), W("Меч ?"));
    }

    void readIntTakesDecimal32BitNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bound");
        QTest::addColumn<int>("value");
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
        QTest::newRow("beyond 32 bits") << "2147483648" << none << 0;
        QTest::newRow("raised to 1") << "-3" << 1 << 1;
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
        StoreInt(&edit, price, 0);
        QCOMPARE(price, -7);
        edit.setText(QStringLiteral("-8"));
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
        list.Add(W("Меч"), 7);
        list.Add(W("Лук"), 3);
        QComboBox combo;
        FillCombo(&combo, list);
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(SelectedCode(&combo, 99), 99);
        QVERIFY(SelectCode(&combo, 3));
        QCOMPARE(combo.currentText(), QString::fromUtf8("Лук"));
        QCOMPARE(SelectedCode(&combo, 99), 3);
        QVERIFY(!SelectCode(&combo, 5));
        QCOMPARE(combo.currentIndex(), -1);

        // The box's own editing of its entries still works on a filled box.
        combo.insertItem(0, QString::fromUtf8("(отсутствует)"), 0);
        QCOMPARE(combo.itemText(0), QString::fromUtf8("(отсутствует)"));
        QCOMPARE(combo.itemData(0).toInt(), 0);
        QCOMPARE(combo.itemData(2).toInt(), 3);
        combo.removeItem(1);
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.findData(3), 1);
        combo.clear();
        QCOMPARE(combo.count(), 0);
        FillCombo(&combo, TStringList{});
        QCOMPARE(combo.count(), 0);
        QCOMPARE(SelectedCode(&combo, 4), 4);
    }
};

QTEST_MAIN(PanelUtilsTest)
#include "panel_utils_test.moc"
