// The perk panel: the prize count and the change editor, which writes every edit into the perk at
// once, driven through its widgets.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "uData.h"
#include "uFixtureSet.h"
#include "uPanelUtils.h"
#include "uPerkPanel.h"

// Drives a perk panel through its real widgets against a small rule set and compares the perk, the
// list captions and the Modified signal after each step. A test puts changes straight into a perk,
// shows it, clicks or types in the controls that init looked up, then reads the perk back from the
// global rule set. Edits of a change land in the perk at once, while the prize count reaches it
// only through StoreElement. Registering PerkChange here lets it serve as a column type in the
// test data.
Q_DECLARE_METATYPE(PerkChange)

namespace {

// Attribute 1 "ПД" and 2 "Сила", skill 1 "Ножи", character property 10 "Концентратор" and item
// property 11 "Посеребренное"; perk 1 is a prize, perk 2 an item feature.
void PlaceRuleSet() {
    // AddNew is given no code, so the tests rely on the order here: the first skill is 1, the
    // first perk 1 and the second perk 2.
    auto set = std::make_unique<TRuleSet>();
    set->Attributes.DefineStandard(1, agSecondary, W("ПД"), "", "0", "", false, 0, 0, 0);
    set->Attributes.DefineStandard(2, agPrimary, W("Сила"), "", "0", "", false, 0, 0, 0);
    set->Skills.AddNew()->Name = W("Ножи");
    set->Traits.DefineStandard(10, tgCharacter, W("Концентратор"));
    set->Traits.DefineStandard(11, tgItem, W("Посеребренное"));
    // The group is left at its default, which the tests treat as the prize group.
    TPerk* prize = set->Perks.AddNew();
    prize->Name = W("Приз");
    prize->Count = 3;
    TPerk* feature = set->Perks.AddNew();
    feature->Name = W("Острота");
    feature->Group = pgItem;
    // Hands ownership over; the raw perk pointers above belong to the set and are not used past
    // this point.
    ReplaceRuleSet(std::move(set));
}

// Looks the perk up afresh on each call and dereferences the result unchecked, so the code must
// exist. A reference kept from an earlier call dies with the perk or the set.
TPerk& Perk(int32_t code) {
    return *RuleSet().Perks.FindByCode(code);
}

// Reads the rows from top to bottom, so one comparison covers their number, order and text.
QStringList Lines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// Reads what the combo offers, whatever is selected, so a test can tell an offered object from a
// merely missing selection.
QStringList Entries(const QComboBox* combo) {
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    return entries;
}

// Types any text key by key (QTest::keyClicks takes Latin-1 only).
void Type(QWidget* widget, const QString& text) {
    // The key code is unknown on purpose: a line edit inserts the text carried by the event. The
    // loop goes by UTF-16 unit, so a character outside the basic plane would arrive as two halves.
    for (QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Passes through the empty text first: typing "-2" over "9" shows the panel "", "-" and "-2" in
// turn.
void TypeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    Type(edit, text);
}

}  // namespace

class TPerkPanelTest : public QObject {
    Q_OBJECT

  private:
    // Owns every widget the raw pointers below refer to, so they are valid only between init and
    // cleanup.
    std::unique_ptr<TPerkPanel> panel_;
    QListWidget* list_ = nullptr;
    QWidget* changeBox_ = nullptr;
    QComboBox* objects_ = nullptr;
    QLineEdit* delta_ = nullptr;
    QLineEdit* count_ = nullptr;

    // A missing control aborts the whole program through qFatal, since QVERIFY cannot return from
    // a function with a result. Callers can therefore use the pointer unchecked.
    template <class T>
    T* Find(const char* name) {
        T* widget = panel_->findChild<T*>(QString::fromLatin1(name));
        if (!widget) qFatal("no control %s", name);
        return widget;
    }
    // Kind 2 gives the name "rbChange2". The temporary byte array lives until the full expression
    // ends, so the pointer holds for the whole of Find.
    QRadioButton* Kind(int kind) {
        return Find<QRadioButton>(QStringLiteral("rbChange%1").arg(kind).toLatin1().constData());
    }
    // Clicks a kind button on its round mark, where the user would.
    void ClickKind(int kind) {
        QRadioButton* button = Kind(kind);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    // Every show also checks that loading a perk is not reported as an edit. A failed comparison
    // leaves only this helper; the test is marked failed but its caller runs on.
    void Show(TPerk& perk) {
        QSignalSpy modified(panel_.get(), &TKindPanel::Modified);
        panel_->ShowElement(perk);
        QCOMPARE(modified.count(), 0);
    }
    // Replaces the perk's whole change list before the panel reads it. Each change is written as
    // kind, object code and delta; code 1 is the prize, 2 the item feature.
    void ShowWithChanges(std::initializer_list<PerkChange> changes, int32_t code = 1) {
        Perk(code).Changes = changes;
        Show(Perk(code));
    }

  private slots:
    // Runs before each test function and each data row. The rule set has to be in place before the
    // panel is built on the document.
    void init() {
        PlaceRuleSet();
        panel_ = std::make_unique<TPerkPanel>(RuleDocument());
        panel_->resize(390, 270);
        panel_->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
        list_ = Find<QListWidget>("ceChangeList");
        changeBox_ = Find<QWidget>("pChange");
        objects_ = Find<QComboBox>("ceChangeObjSelect");
        delta_ = Find<QLineEdit>("ceChangeDelta");
        count_ = Find<QLineEdit>("cePerkCount");
    }
    // Destroys the panel before the next init replaces the rule set it was showing.
    void cleanup() { panel_.reset(); }

    void captions_data() {
        QTest::addColumn<PerkChange>("change");
        QTest::addColumn<QString>("caption");
        // A plus sign is put before positive deltas only; zero stands bare.
        QTest::newRow("attribute, plus") << PerkChange{1, 1, 1} << "ПД +1";
        QTest::newRow("attribute, zero") << PerkChange{1, 1, 0} << "ПД 0";
        QTest::newRow("attribute, minus") << PerkChange{1, 2, -3} << "Сила -3";
        QTest::newRow("skill") << PerkChange{2, 1, 4} << "Умение \"Ножи\" +4";
        // A property is granted, not added to, so its delta of 7 does not appear in the caption.
        QTest::newRow("property") << PerkChange{3, 10, 7} << "Концентратор";
        QTest::newRow("level") << PerkChange{4, 0, -1} << "Уровень -1";
        QTest::newRow("unknown attribute") << PerkChange{1, 99, 1} << "(неизвестно)";
        QTest::newRow("no skill") << PerkChange{2, 0, 1} << "(неизвестно)";
        // Code 2 exists as an attribute but not as a property: the lookup must go by kind and not
        // accept a code from another list.
        QTest::newRow("property code of an attribute") << PerkChange{3, 2, 0} << "(неизвестно)";
        QTest::newRow("kind 0") << PerkChange{0, 1, 1} << "(неизвестно)";
        QTest::newRow("kind 200") << PerkChange{200, 1, 1} << "(неизвестно)";
    }
    void captions() {
        QFETCH(PerkChange, change);
        QFETCH(QString, caption);
        ShowWithChanges({change});
        QCOMPARE(Lines(list_), QStringList{caption});
    }

    void showsFirstChangeWithoutReporting() {
        ShowWithChanges({{2, 1, 4}, {1, 2, 1}});
        QCOMPARE(list_->currentRow(), 0);
        QVERIFY(!changeBox_->isHidden());
        QVERIFY(Kind(2)->isChecked());
        QCOMPARE(objects_->currentText(), QStringLiteral("Ножи"));
        QCOMPARE(delta_->text(), QStringLiteral("4"));

        QSignalSpy modified(panel_.get(), &TKindPanel::Modified);
        list_->setCurrentRow(1);  // browsing the changes is no edit
        QVERIFY(Kind(1)->isChecked());
        QCOMPARE(objects_->currentText(), QStringLiteral("Сила"));
        QCOMPARE(delta_->text(), QStringLiteral("1"));
        QCOMPARE(modified.count(), 0);
        // Compares the whole list, so neither browsing nor filling the controls may have written
        // anything back.
        QCOMPARE(Perk(1).Changes, (std::vector<PerkChange>{{2, 1, 4}, {1, 2, 1}}));
    }

    void perkWithoutChangesHidesTheParameters() {
        // The first show makes the parameters visible, so the second has something to hide.
        ShowWithChanges({{1, 1, 1}});
        ShowWithChanges({}, 2);
        QCOMPARE(list_->count(), 0);
        QVERIFY(changeBox_->isHidden());
    }

    void controlsFollowTheKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("objectShown");
        QTest::addColumn<bool>("deltaShown");
        QTest::addColumn<QStringList>("objects");
        QTest::newRow("attribute") << 1 << true << true << QStringList{"ПД", "Сила"};
        QTest::newRow("skill") << 2 << true << true << QStringList{"Ножи"};
        // Perk 1 is a prize, so item property 11 is not offered to it.
        QTest::newRow("property") << 3 << true << false << QStringList{"Концентратор"};
        QTest::newRow("level") << 4 << false << true << QStringList{};
    }
    void controlsFollowTheKind() {
        QFETCH(int, kind);
        QFETCH(bool, objectShown);
        QFETCH(bool, deltaShown);
        QFETCH(QStringList, objects);
        // The column holds an int, and brace initialisation refuses to narrow it without the cast.
        ShowWithChanges({{static_cast<uint8_t>(kind), 1, 5}});
        QVERIFY(Kind(kind)->isChecked());
        // isHidden reads the widget's own state, so the answer does not depend on whether its
        // parents are visible.
        QCOMPARE(!objects_->isHidden(), objectShown);
        QCOMPARE(!delta_->isHidden(), deltaShown);
        QCOMPARE(!Find<QLabel>("lbChangeDelta")->isHidden(), deltaShown);
        QCOMPARE(Entries(objects_), objects);
    }

    void itemFeatureMayGrantAnyProperty() {
        ShowWithChanges({{3, 11, 0}}, 2);
        QCOMPARE(Entries(objects_), (QStringList{"Концентратор", "Посеребренное"}));
        QCOMPARE(objects_->currentText(), QStringLiteral("Посеребренное"));
        QCOMPARE(Lines(list_), QStringList{"Посеребренное"});
    }

    void addAppendsAndSelects() {
        ShowWithChanges({{4, 0, 2}});
        QSignalSpy modified(panel_.get(), &TKindPanel::Modified);
        QTest::mouseClick(Find<QPushButton>("sbAddChange"), Qt::LeftButton);
        // A new change starts as attribute 1 with delta 0, which the list shows as "ПД 0".
        QCOMPARE(Perk(1).Changes, (std::vector<PerkChange>{{4, 0, 2}, {1, 1, 0}}));
        QCOMPARE(Lines(list_), (QStringList{"Уровень +2", "ПД 0"}));
        QCOMPARE(list_->currentRow(), 1);
        QVERIFY(Kind(1)->isChecked());
        QCOMPARE(objects_->currentText(), QStringLiteral("ПД"));
        QCOMPARE(delta_->text(), QStringLiteral("0"));
        // One click is one report: selecting the new line and filling the controls adds none.
        QCOMPARE(modified.count(), 1);
    }

    void addWithoutAttributeOneIsUnknown() {
        // The new change still names attribute 1, which no longer exists, so it has no caption and
        // no entry to select.
        RuleSet().Attributes.DeleteByCode(1);
        ShowWithChanges({});
        QTest::mouseClick(Find<QPushButton>("sbAddChange"), Qt::LeftButton);
        QCOMPARE(Lines(list_), QStringList{"(неизвестно)"});
        QCOMPARE(objects_->currentIndex(), -1);
        QVERIFY(!changeBox_->isHidden());
    }

    // After a deletion the last remaining line is selected, not the neighbour: removing row 0 from
    // deltas 1, 2, 3 leaves 2, 3 and selects row 1, with delta 3.
    void deleteSelectsTheLastLine_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("delta");
        QTest::newRow("last of three") << 2 << QStringList{"Уровень +1", "Уровень +2"} << 1 << "2";
        QTest::newRow("middle of three")
            << 1 << QStringList{"Уровень +1", "Уровень +3"} << 1 << "3";
        QTest::newRow("first of three") << 0 << QStringList{"Уровень +2", "Уровень +3"} << 1 << "3";
    }
    void deleteSelectsTheLastLine() {
        QFETCH(int, row);
        QFETCH(QStringList, lines);
        QFETCH(int, selected);
        QFETCH(QString, delta);
        ShowWithChanges({{4, 0, 1}, {4, 0, 2}, {4, 0, 3}});
        // Selected before the spy is made, so the spy counts the deletion alone.
        list_->setCurrentRow(row);
        QSignalSpy modified(panel_.get(), &TKindPanel::Modified);
        QTest::mouseClick(Find<QPushButton>("sbDeleteChange"), Qt::LeftButton);
        QCOMPARE(Lines(list_), lines);
        QCOMPARE(Perk(1).ChangeCount(), 2);
        QCOMPARE(list_->currentRow(), selected);
        QCOMPARE(delta_->text(), delta);
        QCOMPARE(modified.count(), 1);
    }

    void deletingTheOnlyChangeHidesTheParameters() {
        ShowWithChanges({{1, 1, 1}});
        QTest::mouseClick(Find<QPushButton>("sbDeleteChange"), Qt::LeftButton);
        QVERIFY(Perk(1).Changes.empty());
        QCOMPARE(list_->count(), 0);
        QVERIFY(changeBox_->isHidden());
    }

    void deleteWithoutSelectionDeletesNothing() {
        ShowWithChanges({{1, 1, 1}});
        list_->setCurrentRow(-1);
        QSignalSpy modified(panel_.get(), &TKindPanel::Modified);
        QTest::mouseClick(Find<QPushButton>("sbDeleteChange"), Qt::LeftButton);
        QCOMPARE(Perk(1).ChangeCount(), 1);
        QCOMPARE(list_->count(), 1);
        QCOMPARE(modified.count(), 0);
    }

    void switchingKindResetsObjectAndKeepsDelta() {
        ShowWithChanges({{1, 2, 1}});
        QSignalSpy modified(panel_.get(), &TKindPanel::Modified);
        ClickKind(4);
        // {1, 2, 1} becomes {4, 1, 1}: the object code falls back to 1 even though a level has no
        // object, and the delta of 1 stays.
        QCOMPARE(Perk(1).GetChange(0), (PerkChange{4, 1, 1}));
        QCOMPARE(Lines(list_), QStringList{"Уровень +1"});
        QVERIFY(objects_->isHidden());
        QVERIFY(!delta_->isHidden());

        ClickKind(3);
        QCOMPARE(Perk(1).GetChange(0), (PerkChange{3, 1, 1}));  // the delta stays in the perk
        QVERIFY(delta_->isHidden());
        QVERIFY(!objects_->isHidden());
        QCOMPARE(objects_->currentIndex(), -1);  // no character property has code 1
        QCOMPARE(Lines(list_), QStringList{"(неизвестно)"});

        ClickKind(1);
        QCOMPARE(objects_->currentText(), QStringLiteral("ПД"));
        QCOMPARE(Lines(list_), QStringList{"ПД +1"});
        // One report for each of the three clicks; refilling or hiding the object combo reports
        // nothing of its own.
        QCOMPARE(modified.count(), 3);
    }

    void choosingAnObjectWritesItAtOnce() {
        ShowWithChanges({{1, 1, 2}});
        QSignalSpy modified(panel_.get(), &TKindPanel::Modified);
        // setCurrentIndex does not emit activated, so the panel has to follow the change of index
        // itself.
        objects_->setCurrentIndex(objects_->findText(QStringLiteral("Сила")));
        QCOMPARE(Perk(1).GetChange(0), (PerkChange{1, 2, 2}));
        QCOMPARE(Lines(list_), QStringList{"Сила +2"});
        QCOMPARE(modified.count(), 1);
    }

    void deltaIsWrittenWhileTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("caption");
        // Text that is no whole number counts as 0, so a half-typed "-" is already written as 0.
        QTest::newRow("lone minus") << "-" << 0 << "Умение \"Ножи\" 0";
        QTest::newRow("negative") << "-2" << -2 << "Умение \"Ножи\" -2";
        QTest::newRow("positive") << "15" << 15 << "Умение \"Ножи\" +15";
        QTest::newRow("not a number") << "3x" << 0 << "Умение \"Ножи\" 0";
        // 2147483648 is one above the largest 32-bit signed value; it becomes 0 rather than
        // wrapping or stopping at the limit.
        QTest::newRow("beyond 32 bits") << "2147483648" << 0 << "Умение \"Ножи\" 0";
    }
    void deltaIsWrittenWhileTyped() {
        QFETCH(QString, typed);
        QFETCH(int, delta);
        QFETCH(QString, caption);
        // Starts from 9, so an expected 0 proves that the text was written and not ignored.
        ShowWithChanges({{2, 1, 9}});
        QSignalSpy modified(panel_.get(), &TKindPanel::Modified);
        TypeInto(delta_, typed);
        QCOMPARE(Perk(1).GetChange(0), (PerkChange{2, 1, delta}));
        QCOMPARE(Lines(list_), QStringList{caption});
        // A lower bound, as clearing the field first may report too.
        QVERIFY(modified.count() >= typed.size());
    }

    void deltaRefusesCharactersOutsideTheCodePage() {
        ShowWithChanges({{4, 0, 5}});
        Type(delta_, QStringLiteral("★"));
        QCOMPARE(delta_->text(), QStringLiteral("5"));
        QCOMPARE(Perk(1).GetChange(0).Delta, 5);
    }

    void countOnlyForPrizes() {
        Show(Perk(2));
        QVERIFY(count_->isHidden());
        QVERIFY(Find<QLabel>("lbPerkCount")->isHidden());
        // The count is hidden for an item feature, so storing must leave the value in the perk and
        // not overwrite it from the unseen field.
        Perk(2).Count = 4;
        panel_->StoreElement(Perk(2));
        QCOMPARE(Perk(2).Count, 4);

        Show(Perk(1));
        QVERIFY(!count_->isHidden());
        QVERIFY(!Find<QLabel>("lbPerkCount")->isHidden());
        QCOMPARE(count_->text(), QStringLiteral("3"));
        QSignalSpy modified(panel_.get(), &TKindPanel::Modified);
        TypeInto(count_, QStringLiteral("7"));
        QVERIFY(modified.count() > 0);
        QCOMPARE(Perk(1).Count, 3);  // the count waits for the store
        panel_->StoreElement(Perk(1));
        QCOMPARE(Perk(1).Count, 7);
        // Text that is no number is stored as 0, not as the previous 7.
        TypeInto(count_, QStringLiteral("много"));
        panel_->StoreElement(Perk(1));
        QCOMPARE(Perk(1).Count, 0);
    }

    void oddChangesAreKeptUntilEdited() {
        // An unknown kind, an attribute that does not exist, and an item property on a prize.
        const std::vector<PerkChange> odd{{9, 5, 2}, {1, 77, 3}, {3, 11, 0}};
        Perk(1).Changes = odd;
        Show(Perk(1));
        for (int kind = 1; kind <= 4; ++kind)
            QVERIFY(!Kind(kind)->isChecked());
        QVERIFY(!changeBox_->isHidden());
        // No kind button is checked for kind 9, yet its delta can still be seen and edited.
        QCOMPARE(delta_->text(), QStringLiteral("2"));
        list_->setCurrentRow(1);
        QCOMPARE(objects_->currentIndex(), -1);
        list_->setCurrentRow(2);  // an item property on a prize: shown by name, not offered
        QCOMPARE(objects_->currentIndex(), -1);
        QCOMPARE(Lines(list_), (QStringList{"(неизвестно)", "(неизвестно)", "Посеребренное"}));
        // Storing writes the count but must not rebuild the changes from controls that cannot show
        // them.
        panel_->StoreElement(Perk(1));
        QCOMPARE(Perk(1).Changes, odd);

        list_->setCurrentRow(0);
        TypeInto(delta_, QStringLiteral("4"));  // an edit of the delta keeps the unknown kind
        QCOMPARE(Perk(1).GetChange(0), (PerkChange{9, 5, 4}));
    }

    void editsNeverReachAPerkThatIsGone() {
        ShowWithChanges({{1, 1, 1}});
        RuleSet().Perks.DeleteByCode(1);  // the perk on show is gone
        QSignalSpy modified(panel_.get(), &TKindPanel::Modified);
        // The list still shows the old change, so each of these edits has a line to act on and
        // must be dropped for want of a perk.
        QTest::mouseClick(Find<QPushButton>("sbAddChange"), Qt::LeftButton);
        QTest::mouseClick(Find<QPushButton>("sbDeleteChange"), Qt::LeftButton);
        TypeInto(delta_, QStringLiteral("3"));
        ClickKind(2);
        QCOMPARE(modified.count(), 0);
        QCOMPARE(list_->count(), 1);
        // The remaining perk must not receive the edits in place of the deleted one.
        QCOMPARE(Perk(2).ChangeCount(), 0);
    }
};

// Supplies main with a QApplication. The moc file is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(TPerkPanelTest)
#include "perk_panel_test.moc"
