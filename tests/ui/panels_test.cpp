// The element panels: the common fields, the read-only standard elements, the general data, the
// attribute and skill panels, the code-page guard of the edits, and adding and deleting elements.
#include <QGroupBox>
#include <QLabel>

#include "uEditorTestKit.h"

using namespace sample;

// The tests here work in one pattern: change the widgets of the panel on show, select another tree
// node, then read the rule set, because leaving an element is what stores its panel. A path given
// to e.Select or e.Node goes down from the root: {4, 6, kPrize3} is root 4, its folder 6, then the
// element's code. Where a test needs other data than the sample, it sets that up before it builds
// TEditor.
class PanelsTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this before each test function and before each data row, so a test may change
    // the set freely. The counts expected below, such as 3 races, 4 skills and 5 attributes, rest
    // on this fresh sample.
    void init() { ResetRuleSet(SampleSet()); }

    // The common area keeps its notice; the kind area shows the sheet of the root's or the
    // folder's elements in place of its own.
    void rootsAndFoldersShowTheNotices() {
        TEditor e;
        // The first path spells out its type because a nested braced list gives the compiler
        // nothing to deduce from; the bare lists after it take the same type.
        for (auto path : {std::initializer_list<int32_t>{6}, {1, 2}, {4, 6}, {9}}) {
            e.Select(path);
            QVERIFY(e.Get<QWidget>("ceBaseBox0")->isVisible());
            QVERIFY(e.Get<QWidget>("pSheet")->isVisible());
            QVERIFY(!e.Get<QWidget>("pKindArea")->isVisible());
            QVERIFY(!e.Get<QWidget>("ceBaseBox1")->isVisible());
            QVERIFY(!e.Get<QWidget>("ceAdvBox1")->isVisible());
            QVERIFY(e.Get<QLineEdit>("ceName")->text().isEmpty());
            QVERIFY(e.Get<QPlainTextEdit>("ceDescription")->toPlainText().isEmpty());
        }
        // The folder keeps its caption.
        QCOMPARE(NodeText(e.Node({4, 6})), QStringLiteral("Призы III"));
    }

    // One editor runs through the cases, so each step also shows that the box of the step before
    // has been hidden again.
    void showsTheKindBoxAndCaption() {
        TEditor e;
        struct Case {
            std::initializer_list<int32_t> path;
            const char* box;
            const char* caption;
        };
        // The box number doesn't follow from the root number: a skill group under root 5 uses
        // ceAdvBox0, as a property of root 2 does, while a skill inside the group uses ceAdvBox5.
        const Case cases[] = {
            {{1, 1, kStrength}, "ceAdvBox1", " Первичная характеристика "},
            {{2, 1, kTrait}, "ceAdvBox0", " Свойство персонажа "},
            {{3, 0}, "ceAdvBox3", " Таблица критических событий "},
            {{4, 6, kPrize3}, "ceAdvBox4", " Приз III "},
            {{5, kMagic}, "ceAdvBox0", " Группа умений "},
            {{5, kMagic, 2}, "ceAdvBox5", " Умение "},
            {{6, 1}, "ceAdvBox6", " Раса "},
            {{9, 3, 1}, "ceAdvBox9", " Броня головы "},
            {{11, 1}, "ceAdvBox11", " Заклинание "},
        };
        for (const Case& c : cases) {
            e.Select(c.path);
            QVERIFY2(e.Get<QWidget>(c.box)->isVisible(), c.box);
            QCOMPARE(e.Get<QGroupBox>("ceBaseBox1")->title(), QString::fromUtf8(c.caption));
            // Checks the thirteen boxes 0 to 12, so that exactly the expected one is visible. The
            // comparison is by characters and not by pointer, since its left side is a QByteArray.
            for (int adv = 0; adv <= 12; ++adv) {
                QByteArray name = "ceAdvBox" + QByteArray::number(adv);
                QCOMPARE(e.Get<QWidget>(name.constData())->isVisible(), name == c.box);
            }
        }
        // The critical-fault table: no code, "Фиксирован" ticked and disabled.
        e.Select({3, 0});
        QVERIFY(e.Get<QLabel>("ceCode")->text().isEmpty());
        QVERIFY(e.Get<QCheckBox>("ceFixed")->isChecked());
        QVERIFY(!e.Get<QCheckBox>("ceFixed")->isEnabled());
    }

    // Both attributes are shown in the same widgets, so selecting the user's element after the
    // standard one proves that the lock is lifted again and not just set. ceStandart is checked in
    // the first list alone.
    void standardElementsAreReadOnly() {
        TEditor e;
        e.Select({1, 1, kStdAttr});
        QLabel* pStd = e.Get<QLabel>("pStd");
        QCOMPARE(pStd->text(), QStringLiteral("Стандартный элемент правил (не редактируется)"));
        for (const char* name : {"ceName", "ceDescription", "ceAttrFormula", "ceAttrMin",
                                 "ceAttrStartOnly", "ceStandart", "ceFixed"})
            QVERIFY2(!e.Get<QWidget>(name)->isEnabled(), name);
        e.Select({1, 1, kStrength});
        QCOMPARE(pStd->text(), QStringLiteral("Пользовательский элемент правил"));
        for (const char* name : {"ceName", "ceDescription", "ceAttrFormula", "ceAttrMin",
                                 "ceAttrStartOnly", "ceFixed"})
            QVERIFY2(e.Get<QWidget>(name)->isEnabled(), name);
        // The move from the first attribute to the second left a panel; without an edit that must
        // not mark the set as modified.
        QVERIFY(!RuleSet().Modified);
    }

    // Lists stay browsable and grids scrollable on a standard element; only editing stops.
    void standardElementsKeepListsAndGridsUsable() {
        // The flags are set straight in the set, before the editor exists, so that the panels see
        // them from the first selection. Race 2 stays a user's element and serves as the contrast
        // below.
        RuleSet().Perks.FindByCode(kPrize3)->Standard = true;
        RuleSet().Perks.FindByCode(kPrize3)->AddChange(ckLevelChange, 0, 1);
        RuleSet().Races.FindByCode(1)->Standard = true;
        TEditor e;
        e.Select({4, 6, kPrize3});
        QVERIFY(e.Get<QWidget>("ceChangeList")->isEnabled());
        QVERIFY(!e.Get<QWidget>("sbAddChange")->isEnabled());
        QVERIFY(!e.Get<QWidget>("rbChange1")->isEnabled());
        auto* grid = e.Get<QAbstractItemView>("ceRaceSkills");
        e.Select({6, 1});
        QVERIFY(grid->isEnabled());
        // A disabled view would refuse scrolling and selection too. Taking away the edit triggers
        // stops the typing alone, so the grid itself stays enabled.
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!e.Get<QWidget>("ceRacePerk")->isEnabled());
        e.Select({6, 2});
        QVERIFY(grid->editTriggers() != QAbstractItemView::NoEditTriggers);
        QVERIFY(e.Get<QWidget>("ceRacePerk")->isEnabled());
        // These two moves leave the race panel and then the prize panel, so the check of Modified
        // covers the storing of both.
        e.Select({4, 6, kPrize3});
        e.Select({4, 6});
        QVERIFY(!RuleSet().Modified);
    }

    void nameIsShownInTreeAtOnceAndStoredOnLeaving() {
        TEditor e;
        e.Select({6, 2});
        e.Get<QLineEdit>("ceName")->setText(QStringLiteral("Высокие эльфы"));
        QCOMPARE(NodeText(e.Node({6, 2})), QStringLiteral("Высокие эльфы"));
        // A typed name lives in two places for a while: the tree already shows the new text while
        // the race keeps "Эльфы" until the panel is left. Modified is raised at once, without
        // waiting for the storing.
        QCOMPARE(Cp(RuleSet().Races.FindByCode(2)->Name), QStringLiteral("Эльфы"));
        QVERIFY(RuleSet().Modified);
        e.Get<QPlainTextEdit>("ceDescription")->setPlainText(QStringLiteral("Строка 1\nСтрока 2"));
        e.Select({6, 1});
        const TRace* race = RuleSet().Races.FindByCode(2);
        QCOMPARE(Cp(race->Name), QStringLiteral("Высокие эльфы"));
        // The memo separates lines with a bare \n; an edited description is stored with \r\n.
        QCOMPARE(race->Description, W("Строка 1\r\nСтрока 2"));
    }

    // Visiting an element stores back exactly the bytes it had, whatever its line breaks.
    void untouchedTextsKeepTheirBytes() {
        // The text mixes \n, \r\n and a lone \r. The memo gives back \n for each of them, so a
        // description rebuilt from the widget would lose the difference; the bytes survive only if
        // an unedited text is not written back from it.
        RuleSet().Races.FindByCode(1)->Description = W("а\nб\r\nв\rг");
        TEditor e;
        e.Select({6, 1});
        e.Select({6, 2});
        QCOMPARE(RuleSet().Races.FindByCode(1)->Description, W("а\nб\r\nв\rг"));
    }

    // Characters that Windows-1251 cannot hold never get into a text.
    void foreignCharactersAreRefusedWhereTyped() {
        TEditor e;
        e.Select({6, 1});
        QLineEdit* name = e.Get<QLineEdit>("ceName");
        name->clear();
        // Ё, € and № have a place in Windows-1251 and stay, the other two go. The emoji is a
        // surrogate pair, two QChars in a QString, and neither half may be left behind.
        TypeText(name, QStringLiteral("Ё€漢😀№"));
        QCOMPARE(name->text(), QStringLiteral("Ё€№"));
        QPlainTextEdit* memo = e.Get<QPlainTextEdit>("ceDescription");
        memo->clear();
        TypeText(memo, QStringLiteral("а漢б"));
        // insertPlainText puts a whole string in without key presses, so the filter has to work on
        // the change of the text and not just on typing.
        memo->insertPlainText(QStringLiteral("✓в😀"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("абв"));
        e.Select({6, 2});
        QCOMPARE(RuleSet().Races.FindByCode(1)->Name, W("Ё€№"));
        QCOMPARE(RuleSet().Races.FindByCode(1)->Description, W("абв"));
    }

    // The rows sit around the lower limit: 999 is replaced and 1000 is kept. Text that is no
    // number is replaced like 0. "-1" is kept because it wraps to the unsigned 32-bit 4294967295,
    // far above the limit. The stamp column is not read in the replaced rows.
    void generalDataStamp_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<quint32>("stamp");
        QTest::newRow("999") << "999" << true << 0u;
        QTest::newRow("0") << "0" << true << 0u;
        QTest::newRow("text") << "abc" << true << 0u;
        QTest::newRow("1000") << "1000" << false << 1000u;
        QTest::newRow("-1") << "-1" << false << 4294967295u;
    }
    void generalDataStamp() {
        QFETCH(QString, typed);
        QFETCH(bool, replaced);
        QFETCH(quint32, stamp);
        TEditor e;
        // No selection comes first: the test relies on the editor opening with the general data on
        // show, and the move to root 6 then stores it.
        e.Get<QLineEdit>("ceMainStamp")->setText(typed);
        e.Select({6});
        if (replaced) {
            // The new number can't be known beforehand, so the test checks its range, 1000 to
            // 999999, and that the single warning names the same number the set now holds.
            QVERIFY(RuleSet().Stamp >= 1000 && RuleSet().Stamp < 1000000);
            QCOMPARE(e.dialogs->warnings, QStringList{" " + QString::number(RuleSet().Stamp)});
            // Coming back to the general data must show the replacement and not the text that was
            // typed.
            e.Select({20});
            QCOMPARE(e.Get<QLineEdit>("ceMainStamp")->text(), QString::number(RuleSet().Stamp));
        } else {
            QCOMPARE(RuleSet().Stamp, stamp);
            QVERIFY(e.dialogs->warnings.isEmpty());
        }
    }

    void generalDataFields() {
        TEditor e;
        QVERIFY(!e.Get<QLineEdit>("ceMainBaseVersion")->isEnabled());
        QCOMPARE(e.Get<QLineEdit>("ceMainStamp")->maxLength(), 12);
        QComboBox* armor = e.Get<QComboBox>("ceArmorSkill");
        QComboBox* hand = e.Get<QComboBox>("ceNaturalHand");
        QCOMPARE(armor->count(), 4);  // every skill, no "none" entry
        // An index of -1 stands for "no choice" and is stored as 0. As the list has no empty
        // entry, a preselected first skill would look like a choice nobody made.
        QCOMPARE(armor->currentIndex(), -1);
        QCOMPARE(hand->count(), 1);
        // Leaving without a choice keeps 0; a choice stores the code.
        e.Select({6});
        QCOMPARE(RuleSet().ArmorSkill, 0);
        e.Select({20});
        // The list position is not the code: position 2 is stored as skill code 3, and position 0
        // as code 1. CritSkill, whose list is left alone, must still be 0 afterwards.
        armor->setCurrentIndex(2);
        e.Get<QComboBox>("ceDodgeSkill")->setCurrentIndex(0);
        hand->setCurrentIndex(0);
        e.Get<QLineEdit>("ceMainLevel")->setText(QStringLiteral("Уровень"));
        e.Get<QPlainTextEdit>("ceMainDescription")->setPlainText(QStringLiteral("Описание"));
        e.Select({6});
        QCOMPARE(RuleSet().ArmorSkill, 3);
        QCOMPARE(RuleSet().DodgeSkill, 1);
        QCOMPARE(RuleSet().NaturalHand, 1);
        QCOMPARE(RuleSet().CritSkill, 0);
        QCOMPARE(RuleSet().LevelName, W("Уровень"));
        QCOMPARE(RuleSet().Description, W("Описание"));
        QVERIFY(RuleSet().Modified);
        e.Select({20});
        QCOMPARE(armor->currentIndex(), 2);
    }

    void primaryAttributeLimits() {
        TEditor e;
        e.Select({1, 1, kStrength});
        QComboBox* min = e.Get<QComboBox>("ceAttrMin");
        QComboBox* max = e.Get<QComboBox>("ceAttrMax");
        QVERIFY(min->isVisible() && e.Get<QLabel>("lbAttrMax")->isVisible());
        // Min and Max hold the codes of system attributes and not numbers, so both lists offer the
        // same kind of entry. AbsMin below is a plain number and may be negative.
        QCOMPARE(min->count(), 2);
        QCOMPARE(min->currentText(), QStringLiteral("Минимум характеристик"));
        QCOMPARE(max->currentText(), QStringLiteral("Максимум характеристик"));
        // Position 1 of the minimum list is the maximum attribute, so Min and Max end up with the
        // same code, kMaximum; the panel accepts that.
        min->setCurrentIndex(1);
        e.Get<QLineEdit>("ceAttrFormula")->setText(QStringLiteral("10"));
        e.Get<QLineEdit>("ceAttrIdent")->setText(QStringLiteral("СЛ"));
        e.Get<QLineEdit>("ceAttrMeasure")->setText(QStringLiteral("ед."));
        e.Get<QLineEdit>("ceAttrAbsMin")->setText(QStringLiteral("-5"));
        e.Get<QCheckBox>("ceAttrStartOnly")->setChecked(true);
        e.Select({1});
        const TAttribute* a = RuleSet().Attributes.FindByCode(kStrength);
        QCOMPARE(a->Min, kMaximum);
        QCOMPARE(a->Max, kMaximum);
        QCOMPARE(a->Formula, std::string("10"));
        QCOMPARE(a->Ident, W("СЛ"));
        QCOMPARE(a->Measure, W("ед."));
        QCOMPARE(a->AbsMin, -5);
        QVERIFY(a->StartOnly);

        // A secondary attribute hides both lists and keeps its Min and Max.
        e.Select({1, 2, kAgility});
        QVERIFY(min->isHidden() && max->isHidden() && e.Get<QLabel>("lbAttrMin")->isHidden());
        // The lists are shared widgets and now hold the choices of the primary attribute again.
        // Going back to the secondary one and leaving it must not write these hidden choices over
        // its own 7 and 8.
        e.Select({1, 1, kStrength});
        e.Select({1, 2, kAgility});
        e.Select({1});
        QCOMPARE(RuleSet().Attributes.FindByCode(kAgility)->Min, 7);
        QCOMPARE(RuleSet().Attributes.FindByCode(kAgility)->Max, 8);
    }

    // With no system attributes both lists are empty. Leaving the panel keeps a Min that names
    // nothing (browsing changes no value); the validation's reference check clears it.
    void primaryAttributeWithoutSystemAttributes() {
        // This set replaces the sample and holds a single attribute, to which AddNew gives code
        // 300; the paths below use it. No attribute has code 77, so Min points at nothing.
        auto rs = std::make_unique<TRuleSet>();
        TAttribute* a = rs->Attributes.AddNew();
        a->Group = agPrimary;
        a->Min = 77;
        ResetRuleSet(std::move(rs));
        TEditor e;
        e.Select({1, 1, 300});
        QCOMPARE(e.Get<QComboBox>("ceAttrMin")->count(), 0);
        e.Select({1});
        QCOMPARE(RuleSet().Attributes.FindByCode(300)->Min, 77);
        e.Click("sbValidate");
        QCOMPARE(RuleSet().Attributes.FindByCode(300)->Min, 0);
    }

    // Looking at an element leaves the texts it was loaded with where they are; only a text that
    // was edited is given again.
    void lookingAtAnElementKeepsItsLoadedTexts() {
        // The set is written to bytes and read back because the test is about texts that come from
        // loading, not about texts assigned in memory.
        TRuleSet source;
        TRace* written = source.Races.AddNew();
        written->Name = W("Эльфы");
        written->Description = W("Строка 1\r\nСтрока 2");
        auto rs = std::make_unique<TRuleSet>();
        QVERIFY(rs->LoadFromBytes(source.SaveToBytes()));
        ResetRuleSet(std::move(rs));
        TEditor e;
        const TRace* race = RuleSet().Races.GetByIndex(0);
        // The addresses of the characters are kept as witnesses: comparing contents could not tell
        // a text left in place from an equal one stored anew.
        const char* name = race->Name.data();
        const char* description = race->Description.data();
        e.Select({6, race->Code});
        e.Select({6});
        // Without the casts QCOMPARE would treat the two const char* as strings and compare their
        // characters; as const void* it compares the addresses.
        QCOMPARE(static_cast<const void*>(race->Name.data()), static_cast<const void*>(name));
        QCOMPARE(static_cast<const void*>(race->Description.data()),
                 static_cast<const void*>(description));
        QVERIFY(!RuleSet().Modified);

        e.Select({6, race->Code});
        // Just the name is edited here. The description must keep its address as well as its
        // contents, so the decision to store is made for each text by itself.
        e.Get<QLineEdit>("ceName")->setText(QStringLiteral("Высокие эльфы"));
        e.Select({6});
        QCOMPARE(Cp(race->Name), QStringLiteral("Высокие эльфы"));
        QCOMPARE(race->Description, W("Строка 1\r\nСтрока 2"));
        QCOMPARE(static_cast<const void*>(race->Description.data()),
                 static_cast<const void*>(description));
    }

    // The code typed for a non-fixed attribute: taken, refused or ignored.
    void attributeCode_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("tickFixed");
        QTest::addColumn<int>("expected");
        // The last column is the code under which the attribute is found after leaving. In the row
        // "taken code" the typed number already belongs to the minimum attribute, so the old code
        // stays; the same goes for zero, negatives and text.
        QTest::newRow("free code") << "500" << false << 500;
        QTest::newRow("taken code") << QString::number(kMinimum) << false << kStrength;
        QTest::newRow("zero") << "0" << false << kStrength;
        QTest::newRow("negative") << "-4" << false << kStrength;
        QTest::newRow("not a number") << "abc" << false << kStrength;
        QTest::newRow("fixed ticked") << "500" << true << kStrength;
    }
    void attributeCode() {
        QFETCH(QString, typed);
        QFETCH(bool, tickFixed);
        QFETCH(int, expected);
        TEditor e;
        e.Select({1, 1, kStrength});
        QLineEdit* code = e.Get<QLineEdit>("ceEnterCode");
        QVERIFY(!code->isHidden());
        QVERIFY(e.Get<QLabel>("ceCode")->isHidden());
        code->setText(typed);
        // The tick comes after the typing and before the leaving: an attribute that is fixed when
        // the panel is stored keeps its code, even though a free 500 stands in the field.
        if (tickFixed) e.Get<QCheckBox>("ceFixed")->click();
        e.Select({1});
        TAttributeList& list = RuleSet().Attributes;
        QVERIFY(list.FindByCode(expected));
        QCOMPARE(Cp(list.FindByCode(expected)->Name), QStringLiteral("Сила"));
        QVERIFY(e.Node({1, 1, expected}).isValid());
        // The count is unchanged in each row: a new code moves the attribute and leaves no copy
        // under the old one.
        QCOMPARE(list.Count(), 5);
        if (expected == 500) {
            QVERIFY(!list.Exists(kStrength));
            // LastCode has to follow the renumbering up to 500. Otherwise codes handed out later
            // would start below it and could one day reach 500 again.
            QCOMPARE(list.LastCode, 500);
            // A new attribute gets a code of its own after the renumbered one.
            e.Select({1, 1});
            e.Click("sbAdd");
            QCOMPARE(e.form->NodeValue(e.Current()), 501);
        }
        // A fixed attribute shows its code read-only.
        if (tickFixed) {
            e.Select({1, 1, kStrength});
            QVERIFY(code->isHidden());
            QCOMPARE(e.Get<QLabel>("ceCode")->text(), QString::number(kStrength));
        }
    }

    void skillPanel() {
        // The skill starts with a penalty of 4 so that the outcome of typing -3 is clear: the
        // stored 0 is neither the typed value nor the old one kept.
        RuleSet().Skills.FindByCode(2)->Penalty = 4;
        TEditor e;
        e.Select({5, kMagic, 2});
        QComboBox* resist = e.Get<QComboBox>("ceSkillResist");
        // The list has a "none" entry in front, unlike the skill lists of the general data, and so
        // position 1 is the first attribute, here kAgility.
        QCOMPARE(resist->count(), 2);
        QCOMPARE(resist->currentText(), QStringLiteral("(отсутствует)"));
        QCOMPARE(e.Get<QLineEdit>("ceSkillPenalty")->text(), QStringLiteral("4"));
        resist->setCurrentIndex(1);
        e.Get<QLineEdit>("ceSkillPenalty")->setText(QStringLiteral("-3"));
        e.Get<QLineEdit>("ceSkillFormula")->setText(QStringLiteral("Ур*2"));
        e.Get<QLineEdit>("ceSkillIdent")->setText(QStringLiteral("Огонь"));
        e.Select({5, kMagic, 3});
        e.Get<QLineEdit>("ceSkillPenalty")->setText(QStringLiteral("2"));
        e.Select({5});
        const TSkill* fire = RuleSet().Skills.FindByCode(2);
        QCOMPARE(fire->Resist, kAgility);
        QCOMPARE(fire->Penalty, 0);
        QCOMPARE(fire->Formula, W("Ур*2"));
        QCOMPARE(fire->Ident, W("Огонь"));
        QCOMPARE(RuleSet().Skills.FindByCode(3)->Penalty, 2);
    }

    // ---- add and delete ----------------------------------------------------------------------

    void addFollowsTheSelection() {
        TEditor e;
        struct Case {
            std::initializer_list<int32_t> selected;
            int32_t parentKind;
            int32_t parentValue;  // 0: the root
        };
        // Prize folder III and a prize inside it; head armour; a skill group and a skill; a race.
        const Case cases[] = {{{4, 6}, 4, 6},
                              {{4, 6, kPrize3}, 4, 6},
                              {{9, 3}, 9, 3},
                              {{5, kMagic}, 5, kMagic},
                              {{5, kMagic, 3}, 5, kMagic},
                              {{6, 2}, 6, 0},
                              {{5}, 5, 0}};
        // The cases share one set and their additions pile up, which the counts at the end rely
        // on: races go from 3 to 4, and skill groups from 2 to 3.
        for (const Case& c : cases) {
            e.Select(c.selected);
            e.Click("sbAdd");
            QModelIndex node = e.Current();
            QModelIndex parent =
                c.parentValue ? e.Node({c.parentKind, c.parentValue}) : e.Node({c.parentKind});
            QCOMPARE(node.parent(), parent);
            QCOMPARE(node.row(), ChildCount(parent) - 1);
            QCOMPARE(NodeText(node), QStringLiteral("Новый"));
            QCOMPARE(e.Get<QLineEdit>("ceName")->text(), QStringLiteral("Новый"));
        }
        TRuleSet& rs = RuleSet();
        // The new prize takes its group and its level from the folder it was added to: folder 6,
        // "Призы III", gives pgPrize with level 3. The armour and the skill get their groups from
        // the parent node in the same way.
        const TPerk* prize = rs.Perks.GetByIndex(rs.Perks.Count() - 1);
        QCOMPARE(prize->Group, uint8_t(pgPrize));
        QCOMPARE(prize->PrizeLevel, 3);
        QCOMPARE(rs.Armors.GetByIndex(1)->Group, uint8_t(arHeadArmor));
        QCOMPARE(rs.Skills.GetByIndex(rs.Skills.Count() - 1)->SkillGroup, kMagic);
        QCOMPARE(rs.Races.Count(), 4);
        QCOMPARE(rs.SkillGroups.Count(), 3);
        QVERIFY(rs.Modified);
    }

    void addDoesNothingWithoutAFolder() {
        TEditor e;
        // Under roots 1, 4 and 9 elements live in folders, so the root alone doesn't tell which
        // group a new one would have; 20 is the general data.
        for (auto path : {std::initializer_list<int32_t>{1}, {4}, {9}, {20}}) {
            e.Select(path);
            e.Click("sbAdd");
            QCOMPARE(e.Current(), e.Node(path));
        }
        QVERIFY(!RuleSet().Modified);
    }

    void deleteRefusals_data() {
        // A path is a QList here because a test data column needs a type that can be stored and
        // copied with its contents; an initializer_list doesn't own its numbers.
        QTest::addColumn<QList<int>>("path");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("attribute folder")
            << QList<int>{1, 1} << "Группы характеристик не удаляются.";
        QTest::newRow("property folder") << QList<int>{2, 2} << "Группы свойств не удаляются.";
        QTest::newRow("perk folder")
            << QList<int>{4, 6} << "Группы призов и особенностей не удаляются.";
        QTest::newRow("armour folder") << QList<int>{9, 3} << "Группы брони не удаляются.";
        QTest::newRow("fixed attribute")
            << QList<int>{1, 2, kAgility} << "Нельзя! Характеристика фиксирована.";
        QTest::newRow("fixed property")
            << QList<int>{2, 1, kTrait} << "Нельзя! Свойство фиксировано.";
        QTest::newRow("fault table") << QList<int>{3, 0} << "Нельзя! Таблица фиксирована.";
    }
    void deleteRefusals() {
        QFETCH(QList<int>, path);
        QFETCH(QString, refusal);
        // Both flags are set in every row, also in those that don't need them; init restores the
        // sample before the next row.
        RuleSet().Attributes.FindByCode(kAgility)->Fixed = true;
        RuleSet().Traits.FindByCode(kTrait)->Fixed = true;
        RuleSet().CritFaultTable.Standard = false;  // as a loaded file may have it
        TEditor e;
        QModelIndex node = e.Node(path);
        QVERIFY(node.isValid());
        e.form->SelectNode(node);
        // The question comes before the refusal, so a "yes" has to be queued for the click to get
        // as far as the error message. Both lists are then compared whole, which rules out a
        // second dialog of either sort.
        e.dialogs->warningAnswers << true;
        e.Click("sbDelete");
        QCOMPARE(e.dialogs->asks,
                 QStringList{"Вы действительно хотите удалить " + NodeText(node) + "?"});
        QCOMPARE(e.dialogs->errors, QStringList{refusal});
        QCOMPARE(e.Current(), node);
        QVERIFY(!RuleSet().Modified);
    }

    void standardElementsAreNotDeleted() {
        TEditor e;
        // In contrast to the fixed elements above, a standard element or a root is turned down
        // silently: no answer is queued, and Total must stay 0.
        for (auto path : {std::initializer_list<int32_t>{3, 0}, {1, 1, kStdAttr}, {6}}) {
            e.Select(path);
            e.Click("sbDelete");
        }
        QCOMPARE(e.dialogs->Total(), 0);
        QCOMPARE(RuleSet().Attributes.Count(), 5);
    }

    void deleteAnswerNoKeepsTheElement() {
        TEditor e;
        e.Select({6, 2});
        // The answer is queued before the click, since the question is asked and answered inside
        // it.
        e.dialogs->warningAnswers << false;
        e.Click("sbDelete");
        QCOMPARE(e.dialogs->asks, QStringList{"Вы действительно хотите удалить Эльфы?"});
        QCOMPARE(RuleSet().Races.Count(), 3);
        QVERIFY(!RuleSet().Modified);
    }

    void deleteSelectsTheNeighbour() {
        TEditor e;
        e.Select({6, 2});
        // One answer for each of the three clicks below. Races 1, 2 and 3 go in the order 2, 3, 1,
        // which takes the selection through a next neighbour, a previous one and the root.
        e.dialogs->warningAnswers << true << true << true;
        e.Click("sbDelete");  // the middle race: the next one is selected
        QCOMPARE(e.Current(), e.Node({6, 3}));
        QVERIFY(!RuleSet().Races.Exists(2));
        e.Click("sbDelete");  // the last race: the previous one
        QCOMPARE(e.Current(), e.Node({6, 1}));
        e.Click("sbDelete");  // the only race: the root
        QCOMPARE(e.Current(), e.Node({6}));
        QCOMPARE(RuleSet().Races.Count(), 0);
        QCOMPARE(ChildCount(e.Node({6})), 0);
        QVERIFY(RuleSet().Modified);
        // The asterisk in the caption marks the unsaved change.
        QCOMPARE(e.Caption(), QStringLiteral("Редактор правил ЯРТ [*noname.rules]"));
    }

    void deleteSkillGroupTakesItsSkills() {
        TEditor e;
        // A skill of the group is shown first, so the panel has already held one of the elements
        // that vanish with the group.
        e.Select({5, kMagic, 2});
        e.Select({5, kMagic});
        e.dialogs->warningAnswers << true;
        e.Click("sbDelete");
        // Of 2 groups and 4 skills, one each is left: the three skills of magic go with their
        // group, and the selection moves to the neighbouring group.
        QCOMPARE(RuleSet().SkillGroups.Count(), 1);
        QCOMPARE(RuleSet().Skills.Count(), 1);
        QVERIFY(RuleSet().Skills.Exists(kSwords));
        QCOMPARE(ChildCount(e.Node({5})), 1);
        QCOMPARE(e.Current(), e.Node({5, kCombat}));
    }

    void treeKeys() {
        TEditor e;
        e.Select({6, 1});
        // The tree acts on the release of a key, and just without modifiers: Ctrl+Insert leaves 3
        // races, while Insert alone makes 4.
        QTest::keyRelease(e.Tree(), Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(RuleSet().Races.Count(), 3);
        QTest::keyRelease(e.Tree(), Qt::Key_Insert);
        QCOMPARE(RuleSet().Races.Count(), 4);
        QCOMPARE(NodeText(e.Current()), QStringLiteral("Новый"));
        e.dialogs->warningAnswers << true;
        QTest::keyRelease(e.Tree(), Qt::Key_Delete, Qt::ShiftModifier);
        // The queued "yes" is still unused at this point: Shift+Delete asks nothing, and the plain
        // Delete below takes the answer.
        QCOMPARE(e.dialogs->asks.size(), 0);
        QTest::keyRelease(e.Tree(), Qt::Key_Delete);
        QCOMPARE(e.dialogs->asks, QStringList{"Вы действительно хотите удалить Новый?"});
        QCOMPARE(RuleSet().Races.Count(), 3);
    }
};

// The macro supplies main() with the application object that widgets need. The moc output is
// included after it because a class with Q_OBJECT that is declared in a .cpp file needs its
// generated code in the same translation unit.
QTEST_MAIN(PanelsTest)
#include "panels_test.moc"
