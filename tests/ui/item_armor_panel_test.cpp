// The item and armour panels: the item feature, the price and the weight, driven through their
// widgets. Both panels share one shape, so every case runs against each of them.
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "uArmorPanel.h"
#include "uData.h"
#include "uItemPanel.h"

namespace {

// Item features "Острота" (1) and "Легкость" (3); perk 2 is a racial perk.
void PlaceRuleSet() {
    auto set = std::make_unique<TRuleSet>();
    const std::pair<const char*, uint8_t> perks[] = {
        {"Острота", pgItem}, {"Ночное зрение", pgRacial}, {"Легкость", pgItem}};
    // Codes follow the order of adding, starting at 1. The racial perk stands between the two item
    // features on purpose: a panel that skips it has perk 3 in row 2, so a mix-up of row and code
    // shows.
    for (const auto& [name, group] : perks) {
        TPerk* perk = set->Perks.AddNew();
        perk->Name = W(name);
        perk->Group = group;
    }
    set->Items.AddNew()->Name = W("Веревка");
    set->Armors.AddNew()->Name = W("Кольчуга");
    // The set has to be in place before Gear runs, which looks up code 1 in it.
    ReplaceRuleSet(std::move(set));
}

// The fields both kinds share, seen through either element.
struct TGear {
    // These point into the element held by the rule set, so writing through them changes the
    // element itself, and they hold only until the set is replaced.
    int32_t* Perk;
    int32_t* Price;
    int32_t* Weight;
    TAtom* Element;
};

TGear Gear(const QString& prefix) {
    if (prefix == QLatin1String("ceItem")) {
        TItem& item = *RuleSet().Items.FindByCode(1);
        return {&item.Perk, &item.Price, &item.Weight, &item};
    }
    TArmor& armor = *RuleSet().Armors.FindByCode(1);
    return {&armor.Perk, &armor.Price, &armor.Weight, &armor};
}

// Tells the kinds apart by the same prefix as Gear. The two must agree, or a panel would be handed
// an element of the other kind.
std::unique_ptr<TKindPanel> MakePanel(const QString& prefix) {
    if (prefix == QLatin1String("ceItem")) return std::make_unique<TItemPanel>();
    return std::make_unique<TArmorPanel>();
}

// Goes through key events because setText would not count as typing: QLineEdit emits textEdited
// only for user input. The character travels as the event's text, so Cyrillic letters need no key
// code. An empty text just clears the field.
void TypeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

}  // namespace

class TItemArmorPanelTest : public QObject {
    Q_OBJECT

  private:
    // Owns the widgets that perk_, price_ and weight_ point to. Those pointers are stale once
    // cleanup has run, until the next Open.
    std::unique_ptr<TKindPanel> panel_;
    TGear gear_{};
    QComboBox* perk_ = nullptr;
    QLineEdit* price_ = nullptr;
    QLineEdit* weight_ = nullptr;

    // Every test function takes the panel from its data row; the rows of the test's own data
    // function are crossed with both panels.
    void Open() {
        QFETCH(QString, prefix);
        PlaceRuleSet();
        panel_ = MakePanel(prefix);
        panel_->resize(390, 270);
        panel_->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
        gear_ = Gear(prefix);
        // The child widgets are found by name, made of the prefix and the field: "ceItem" gives
        // "ceItemPerk".
        perk_ = panel_->findChild<QComboBox*>(prefix + QStringLiteral("Perk"));
        price_ = panel_->findChild<QLineEdit*>(prefix + QStringLiteral("Price"));
        weight_ = panel_->findChild<QLineEdit*>(prefix + QStringLiteral("Weight"));
        QVERIFY(perk_ && price_ && weight_);
    }
    void Show() {
        // The spy is set up before the element is shown, to prove that filling the fields does not
        // itself report a modification.
        QSignalSpy modified(panel_.get(), &TKindPanel::Modified);
        panel_->ShowElement(*gear_.Element);
        QCOMPARE(modified.count(), 0);
    }
    static void AddPanels() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("box");
        QTest::newRow("item") << "ceItem"
                              << "ceAdvBox10";
        QTest::newRow("armour") << "ceArmor"
                                << "ceAdvBox9";
    }
  private slots:
    // Runs after each data row, so the old panel is gone before the next Open replaces the rule
    // set.
    void cleanup() { panel_.reset(); }

    void showsTheFields_data() { AddPanels(); }
    void showsTheFields() {
        QFETCH(QString, box);
        Open();
        QCOMPARE(panel_->objectName(), box);
        *gear_.Perk = 3;
        *gear_.Price = 250;
        *gear_.Weight = 12;
        Show();
        // The entry for no feature plus the two item features; the racial perk is left out.
        QCOMPARE(perk_->count(), 3);
        QCOMPARE(perk_->itemText(0), QStringLiteral("(отсутствует)"));
        QCOMPARE(perk_->itemText(1), QStringLiteral("Острота"));
        QCOMPARE(perk_->itemText(2), QStringLiteral("Легкость"));
        QCOMPARE(perk_->itemData(0).toInt(), 0);
        QCOMPARE(perk_->currentText(), QStringLiteral("Легкость"));
        QCOMPARE(price_->text(), QStringLiteral("250"));
        QCOMPARE(weight_->text(), QStringLiteral("12"));
    }

    void storesTheChoices_data() { AddPanels(); }
    void storesTheChoices() {
        Open();
        Show();
        QCOMPARE(perk_->currentIndex(), 0);
        QSignalSpy modified(panel_.get(), &TKindPanel::Modified);
        perk_->setCurrentIndex(1);
        TypeInto(price_, QStringLiteral("75"));
        TypeInto(weight_, QStringLiteral("4"));
        // One signal for the choice, two for "75" and one for "4" make four. Clearing the fields
        // may add more, hence a lower bound.
        QVERIFY(modified.count() >= 4);
        QCOMPARE(*gear_.Price, 0);  // nothing is written before the store
        panel_->StoreElement(*gear_.Element);
        QCOMPARE(*gear_.Perk, 1);
        QCOMPARE(*gear_.Price, 75);
        QCOMPARE(*gear_.Weight, 4);
        perk_->setCurrentIndex(0);
        panel_->StoreElement(*gear_.Element);
        QCOMPARE(*gear_.Perk, 0);
    }

    void numbersAreReadAtLeastZero_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        // The whole text must be a number: "12a" gives 0, not 12. Outer blanks, a plus sign and
        // leading zeros are accepted. Negative numbers give 0, and so does 2147483648, one past
        // the largest int32_t, instead of wrapping round.
        const std::pair<const char*, int> cases[] = {
            {"12a", 0},        {"-5", 0}, {"-10", 0},
            {"12кг", 0},       {"", 0},   {"-", 0},
            {" 40 ", 40},      {"+8", 8}, {"2147483647", 2147483647},
            {"2147483648", 0}, {"007", 7}};
        for (const char* prefix : {"ceItem", "ceArmor"})
            for (const auto& [typed, stored] : cases)
                QTest::addRow("%s %s", prefix, typed)
                    << QString::fromLatin1(prefix) << QString::fromUtf8(typed) << stored;
    }
    void numbersAreReadAtLeastZero() {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        Open();
        *gear_.Price = 99;
        *gear_.Weight = 99;
        // Starting from 99 tells a stored 0 from a field left alone. In the row with empty text,
        // deleting the 99 is itself the edit that makes the store write 0.
        Show();
        TypeInto(price_, typed);
        TypeInto(weight_, typed);
        panel_->StoreElement(*gear_.Element);
        QCOMPARE(*gear_.Price, stored);
        QCOMPARE(*gear_.Weight, stored);
    }

    // A file may hold what the panel never writes; untouched, it stays as it was.
    void oddValuesKeptWhenUntouched_data() { AddPanels(); }
    void oddValuesKeptWhenUntouched() {
        Open();
        const int32_t codes[] = {2, 42, -1};  // a racial perk, no perk, a negative code
        for (int32_t code : codes) {
            *gear_.Perk = code;
            *gear_.Price = -5;
            *gear_.Weight = -1;
            Show();
            if (code == 2)  // shown by its name, marked
                QVERIFY(perk_->currentText().endsWith(QStringLiteral(" (другая группа)")));
            else
                QCOMPARE(perk_->currentIndex(), -1);
            QCOMPARE(price_->text(), QStringLiteral("-5"));
            // With codes 42 and -1 no row is selected, yet the store must keep the code and not
            // write 0 for the missing choice.
            panel_->StoreElement(*gear_.Element);
            QCOMPARE(*gear_.Perk, code);
            QCOMPARE(*gear_.Price, -5);
            QCOMPARE(*gear_.Weight, -1);
        }
        TypeInto(price_, QStringLiteral("-5"));  // typed by the user: stored at least 0
        panel_->StoreElement(*gear_.Element);
        QCOMPARE(*gear_.Price, 0);
        // Edits are tracked for each field by itself: typing in the price leaves the untouched
        // weight at -1.
        QCOMPARE(*gear_.Weight, -1);
    }

    void refusesCharactersOutsideTheCodePage_data() { AddPanels(); }
    void refusesCharactersOutsideTheCodePage() {
        Open();
        *gear_.Price = 3;
        Show();
        // Puts the cursor behind the "3", so an accepted character is appended. The star is
        // dropped and the euro sign stays.
        price_->setCursorPosition(1);
        QTest::sendKeyEvent(QTest::Press, price_, Qt::Key_unknown, QStringLiteral("€"), {});
        QTest::sendKeyEvent(QTest::Press, price_, Qt::Key_unknown, QStringLiteral("★"), {});
        QCOMPARE(price_->text(), QStringLiteral("3€"));  // the euro sign is in the code page
    }

    void showingAnotherElementStartsAfresh_data() { AddPanels(); }
    void showingAnotherElementStartsAfresh() {
        Open();
        Show();
        TypeInto(price_, QStringLiteral("10"));
        *gear_.Price = -3;
        Show();  // shown again: the earlier typing no longer counts as an edit
        // Had the edit mark from typing "10" survived the second Show, the store would turn -3
        // into 0.
        panel_->StoreElement(*gear_.Element);
        QCOMPARE(*gear_.Price, -3);
    }
};

// Supplies main with a QApplication, which widgets need. The .moc include below is required
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TItemArmorPanelTest)
#include "item_armor_panel_test.moc"
