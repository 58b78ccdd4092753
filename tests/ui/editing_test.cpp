// The editor as a user types, tabs and clicks through it: a new element waits for its name, the
// sub-editors' lists delete what is highlighted and keep a highlight, Tab leaves the memos,
// characters that a rule set cannot hold are dropped with a word, and the tree keeps its selection.
#include <QClipboard>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>

#include "uEditorTestKit.h"
#include "uPanelUtils.h"

using namespace sample;

// QTest keeps the columns of a data table in QVariants, so a type used with addColumn and QFETCH
// must be known to the meta-type system. Here that is the path of codes leading down the tree to a
// node.
Q_DECLARE_METATYPE(QList<int32_t>)

namespace {

// Compared letter for letter with the tooltip the fields show, so a new wording in the editor has
// to be repeated here.
const QString kUnstorable =
    QStringLiteral("Символы, которых нет в кодировке Windows-1251, не сохраняются в наборе правил");

// The sample set with two changes on the prize and two attacks on the sword.
std::unique_ptr<TRuleSet> ListsSet() {
    // The deltas differ so that each line can be told from its neighbour in the list: "Уровень +1"
    // and "Уровень +2".
    auto rs = SampleSet();
    TPerk* prize = rs->Perks.FindByCode(kPrize3);
    prize->AddChange(ckLevelChange, 0, 1);
    prize->AddChange(ckLevelChange, 0, 2);
    TWeapon* sword = rs->Weapons.FindByCode(1);
    for (const char* name : {"Рубить", "Колоть"}) {
        // AddAttack returns the index of the new attack. The attack is then edited as a local
        // value, so the name reaches the sword only through the SetAttack below.
        TWeaponAttack attack = sword->GetAttack(sword->AddAttack());
        attack.SetName(W(name));
        sword->SetAttack(sword->AttackCount() - 1, attack);
    }
    // The changes above are set-up, not work of the user. Tests check that Modified stays off and
    // that the caption has no mark, so the set has to start unmodified.
    rs->Modified = false;
    return rs;
}

// Clicks a view where it shows no line: below its last row, or with Ctrl on its highlighted line
// (which clears the highlight of a single-selection view).
void ClickOff(QAbstractItemView* view, const QString& how) {
    // This way needs a valid current index, because the point clicked is the middle of that line's
    // rectangle.
    if (how == QLatin1String("ctrl")) {
        const QRect line = view->visualRect(view->currentIndex());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, line.center());
        return;
    }
    // A view full of lines is made as tall as a large screen would make it.
    const QAbstractItemModel* model = view->model();
    // For the tree, rowCount() without a parent counts top-level nodes only, so this is the last
    // top-level node and not necessarily the lowest visible line. The indexAt check below covers
    // the difference.
    const QModelIndex last = model->index(model->rowCount() - 1, 0);
    // visualRect is measured in viewport coordinates, which move with scrolling. From the top
    // position, the bottom of the last row equals the height of all rows.
    view->scrollToTop();
    const int bottom = view->visualRect(last).bottom();
    // At least 20 pixels must stay free under the last row. With the bottom at 499 and a viewport
    // 300 high, 499 > 280, so the view becomes 539 pixels high plus its two frame edges. The
    // events are then processed so that the viewport has its new height before it is read again.
    if (bottom > view->viewport()->height() - 20) {
        view->setFixedHeight(bottom + 40 + 2 * view->frameWidth());
        QApplication::processEvents();
    }
    const QPoint empty(4, view->viewport()->height() - 4);
    // A click that landed on a line would select it and test something else, so the run is aborted
    // instead.
    if (view->indexAt(empty).isValid())
        qFatal("%s has no empty area", qPrintable(view->objectName()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, empty);
}

// Qt tracks the current index and the selection separately: a Ctrl+click can deselect a line that
// stays current. A line counts as highlighted only when both agree.
bool Highlighted(const QAbstractItemView* view) {
    return view->currentIndex().isValid() &&
           view->selectionModel()->isSelected(view->currentIndex());
}

}  // namespace

// The tests follow one pattern: init() installs the rule set, a test may adjust it through
// RuleSet(), and only then does Editor() open the window, so that the panels are filled from the
// adjusted data. Widgets are looked up by object name and nodes by their path of codes. Most panel
// fields reach the rule set when the selection leaves the node, which is why tests select {6}
// before they look at stored values.
class EditingTest : public QObject {
    Q_OBJECT

    // The editor, shown large (so its lists and grid have room below their lines) and active,
    // so keys reach the focus.
    static std::unique_ptr<TEditor> Editor() {
        // Built after the rule set is ready and handed to the test as its owner, so the window
        // goes away at the end of each test or data row.
        auto e = std::make_unique<TEditor>();
        e->form->resize(1200, 1000);
        e->form->activateWindow();
        // QVERIFY returns without a value and so cannot be used in a function that returns the
        // editor; qFatal ends the run instead.
        if (!QTest::qWaitForWindowActive(e->form.get())) qFatal("the window is not active");
        return e;
    }

  private slots:
    // QtTest calls init() before every test function and again for every data row, so no row sees
    // the edits of an earlier one.
    void init() { ResetRuleSet(ListsSet()); }

    // "from" is the node selected when the command is given and "name" the provisional name
    // expected in the field. The rows start from an element ({6, 1}, {6, 2}) as well as from a
    // group node ({4, 6}).
    void newElementWaitsForItsName_data() {
        QTest::addColumn<QList<int32_t>>("from");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name");
        QTest::newRow("add button") << QList<int32_t>{6, 1} << "button"
                                    << "Новый";
        QTest::newRow("Insert on the tree") << QList<int32_t>{4, 6} << "insert"
                                            << "Новый";
        // A copy takes the name of its source, here race 2 "Эльфы", with " (копия)" added.
        QTest::newRow("Ctrl+D") << QList<int32_t>{6, 2} << "duplicate"
                                << "Эльфы (копия)";
    }
    void newElementWaitsForItsName() {
        QFETCH(QList<int32_t>, from);
        QFETCH(QString, command);
        QFETCH(QString, name);
        auto e = Editor();
        e->form->SelectNode(e->Node(from));
        e->Tree()->setFocus();
        if (command == QLatin1String("button"))
            e->Click("sbAdd");
        else if (command == QLatin1String("insert"))
            QTest::keyClick(e->Tree(), Qt::Key_Insert);
        else
            QTest::keyClick(e->Tree(), Qt::Key_D, Qt::ControlModifier);
        // Held as a persistent index because it is used again after the rename and after the
        // selection has moved; a plain QModelIndex does not follow rows that shift.
        const QPersistentModelIndex added = e->Current();
        QVERIFY(added != e->Node(from));

        auto* field = e->Get<QLineEdit>("ceName");
        QCOMPARE(QApplication::focusWidget(), field);
        // The whole provisional name has to be selected, so that the first key typed replaces it:
        // the result is "Орки", not "НовыйОрки".
        QCOMPARE(field->selectedText(), name);
        TypeText(QApplication::focusWidget(), QStringLiteral("Орки"));
        QCOMPARE(e->Current(), QModelIndex(added));
        // The tree follows the name while it is being typed, before the element itself is stored.
        QCOMPARE(NodeText(added), QStringLiteral("Орки"));
        // Leaving the node stores the name; only after this does the element in the rule set carry
        // it.
        e->Select({6});
        QCOMPARE(Cp(e->form->TreeModel()->Element(added)->Name), QStringLiteral("Орки"));
    }

    // Deleting a change or an attack highlights the last line, whichever line went.
    void deleteHighlightsTheLastLine_data() {
        // "left" holds the lines expected after the first of three is deleted, "shown" the content
        // of the parameter field for the line then highlighted.
        QTest::addColumn<QList<int32_t>>("node");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("change") << QList<int32_t>{4, 6, kPrize3} << "ceChangeList"
                                << "sbDeleteChange" << QStringList{"Уровень +2", "Уровень +3"}
                                << "ceChangeDelta"
                                << "3";
        QTest::newRow("attack") << QList<int32_t>{8, 1} << "ceAttackList"
                                << "sbDeleteAttack" << QStringList{"Колоть", "Резать"}
                                << "ceAttackName"
                                << "Резать";
    }
    void deleteHighlightsTheLastLine() {
        QFETCH(QList<int32_t>, node);
        QFETCH(QString, list);
        QFETCH(QString, button);
        QFETCH(QStringList, left);
        QFETCH(QString, field);
        QFETCH(QString, shown);
        // A third line is needed to tell the rule apart from its neighbour: after row 0 of three
        // is deleted, the last line is row 1, while the line that moved into the gap would be row
        // 0.
        RuleSet().Perks.FindByCode(kPrize3)->AddChange(ckLevelChange, 0, 3);
        TWeapon* sword = RuleSet().Weapons.FindByCode(1);
        TWeaponAttack third = sword->GetAttack(sword->AddAttack());
        third.SetName(W("Резать"));
        // Index 2, since ListsSet() has already given the sword attacks 0 and 1.
        sword->SetAttack(2, third);
        auto e = Editor();
        e->form->SelectNode(e->Node(node));
        auto* lines = e->Get<QListWidget>(list.toLatin1().constData());
        QCOMPARE(lines->count(), 3);
        // The panel opens on its first line, so the button below deletes row 0 without any further
        // selection.
        QCOMPARE(lines->currentRow(), 0);
        e->Get<QPushButton>(button.toLatin1().constData())->click();
        QStringList texts;
        for (int row = 0; row < lines->count(); ++row)
            texts << lines->item(row)->text();
        QCOMPARE(texts, left);
        QCOMPARE(lines->currentRow(), 1);
        QVERIFY(Highlighted(lines));
        // The parameters shown are those of the highlighted line.
        QCOMPARE(e->Get<QLineEdit>(field.toLatin1().constData())->text(), shown);
        QVERIFY(e->form->Document().Modified());
    }

    // With no line highlighted the delete buttons do nothing: no step, no modified mark.
    void deleteWithoutHighlightDoesNothing_data() {
        // "empty" separates two cases: a list with no lines at all, and a list of two lines of
        // which none is highlighted.
        QTest::addColumn<QList<int32_t>>("node");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("empty");
        QTest::newRow("perk without changes") << QList<int32_t>{4, 6, kPrize3} << "ceChangeList"
                                              << "sbDeleteChange" << true;
        QTest::newRow("no change highlighted") << QList<int32_t>{4, 6, kPrize3} << "ceChangeList"
                                               << "sbDeleteChange" << false;
        QTest::newRow("weapon without attacks") << QList<int32_t>{8, 1} << "ceAttackList"
                                                << "sbDeleteAttack" << true;
        QTest::newRow("no attack highlighted") << QList<int32_t>{8, 1} << "ceAttackList"
                                               << "sbDeleteAttack" << false;
    }
    void deleteWithoutHighlightDoesNothing() {
        QFETCH(QList<int32_t>, node);
        QFETCH(QString, list);
        QFETCH(QString, button);
        QFETCH(bool, empty);
        // Cleared before the editor opens, so the panel is filled from empty lists. Both elements
        // are cleared, though each row looks at one.
        if (empty) {
            RuleSet().Perks.FindByCode(kPrize3)->Changes.clear();
            RuleSet().Weapons.FindByCode(1)->Attacks.clear();
        }
        // A copy of the whole vector, so that a changed delta or order is noticed too, not just a
        // missing line.
        const std::vector<PerkChange> changes = RuleSet().Perks.FindByCode(kPrize3)->Changes;
        const int32_t attacks = RuleSet().Weapons.FindByCode(1)->AttackCount();
        auto e = Editor();
        e->form->SelectNode(e->Node(node));
        auto* lines = e->Get<QListWidget>(list.toLatin1().constData());
        // Row -1 takes away the current line that the panel set when it was shown.
        lines->setCurrentRow(-1);
        QVERIFY(!Highlighted(lines));
        QTest::mouseClick(e->Get<QPushButton>(button.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(lines->count(), empty ? 0 : 2);
        QVERIFY(!e->form->Document().Modified());
        QCOMPARE(e->Caption(), QStringLiteral("Редактор правил ЯРТ [noname.rules]"));
        // Leaving the node runs the store, a second point at which a step or a modified mark could
        // appear, so the checks are repeated after it.
        e->Select({6});
        QCOMPARE(RuleSet().Perks.FindByCode(kPrize3)->Changes, changes);
        QCOMPARE(RuleSet().Weapons.FindByCode(1)->AttackCount(), attacks);
        QCOMPARE(e->form->Document().History().count(), 0);
        QVERIFY(!e->form->Document().Modified());
        QCOMPARE(e->Caption(), QStringLiteral("Редактор правил ЯРТ [noname.rules]"));
    }

    // A click beside the lines of a list, a grid or the tree, or a Ctrl+click on the highlighted
    // line, keeps the line highlighted that the panel edits.
    void clickingOffTheLinesKeepsTheHighlight_data() {
        QTest::addColumn<QList<int32_t>>("node");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("how");
        // A prize perk lies one level deeper than the others: section 4, group 6, then its own
        // code.
        const QList<int32_t> prize{4, 6, kPrize3}, sword{8, 1}, table{3, 1};
        QTest::newRow("change list, empty area") << prize << "ceChangeList"
                                                 << "empty";
        QTest::newRow("change list, Ctrl+click") << prize << "ceChangeList"
                                                 << "ctrl";
        QTest::newRow("attack list, empty area") << sword << "ceAttackList"
                                                 << "empty";
        QTest::newRow("event grid, empty area") << table << "ceCritEvents"
                                                << "empty";
        QTest::newRow("event grid, Ctrl+click") << table << "ceCritEvents"
                                                << "ctrl";
        QTest::newRow("tree, empty area") << QList<int32_t>{6, 2} << "Tree"
                                          << "empty";
        QTest::newRow("tree, Ctrl+click") << QList<int32_t>{6, 2} << "Tree"
                                          << "ctrl";
    }
    void clickingOffTheLinesKeepsTheHighlight() {
        QFETCH(QList<int32_t>, node);
        QFETCH(QString, view);
        QFETCH(QString, how);
        auto e = Editor();
        e->form->SelectNode(e->Node(node));
        auto* lines = e->Get<QAbstractItemView>(view.toLatin1().constData());
        // qobject_cast gives null for another kind of view, so the tree passes both lines and
        // keeps the node selected above. Row 19 is the last of the 20 events and row 1 the last of
        // two lines; neither is the row a panel opens on, so a fall back to the first line would
        // show.
        if (auto* grid = qobject_cast<QTableWidget*>(lines)) grid->setCurrentCell(19, 1);
        if (auto* list = qobject_cast<QListWidget*>(lines)) list->setCurrentRow(1);
        const QModelIndex current = lines->currentIndex();
        QVERIFY(Highlighted(lines));
        ClickOff(lines, how);
        QCOMPARE(lines->currentIndex(), current);
        QVERIFY(Highlighted(lines));
        // The node has to stay selected as well, whether the click went to a list beside the tree
        // or to the tree itself.
        QCOMPARE(e->Current(), QModelIndex(e->Node(node)));
    }

    void tabLeavesEveryMemo_data() {
        QTest::addColumn<QList<int32_t>>("node");
        QTest::addColumn<QString>("memo");
        QTest::newRow("element description") << QList<int32_t>{8, 1} << "ceDescription";
        QTest::newRow("general description") << QList<int32_t>{20} << "ceMainDescription";
    }
    void tabLeavesEveryMemo() {
        QFETCH(QList<int32_t>, node);
        QFETCH(QString, memo);
        auto e = Editor();
        // Every memo found under the form is checked, including any added later, while the typing
        // below covers only the two named in the data.
        for (const QPlainTextEdit* each : e->form->findChildren<QPlainTextEdit*>())
            QVERIFY2(each->tabChangesFocus(), qPrintable(each->objectName()));
        e->form->SelectNode(e->Node(node));
        auto* field = e->Get<QPlainTextEdit>(memo.toLatin1().constData());
        field->setFocus();
        TypeText(field, QStringLiteral("Длинный"));
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != field);
        // The bare word shows that Tab put no tab character into the text. It also relies on both
        // descriptions being empty in the sample set.
        QCOMPARE(field->toPlainText(), QStringLiteral("Длинный"));
        e->Select({6});
        // The two memos store to different places: one to the selected weapon, the other to the
        // rule set itself.
        const std::string stored = memo == QLatin1String("ceDescription")
                                       ? RuleSet().Weapons.FindByCode(1)->Description.Str()
                                       : RuleSet().Description;
        QCOMPARE(stored, W("Длинный"));
    }

    // Typed or pasted, into a line edit or a memo: what the code page holds stays, the rest goes,
    // and the field says why.
    void unstorableCharactersAreDroppedWithAWord_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("way");
        QTest::newRow("name, typed") << "ceName"
                                     << "typed";
        QTest::newRow("name, pasted") << "ceName"
                                      << "pasted";
        QTest::newRow("attack name, pasted") << "ceAttackName"
                                             << "pasted";
        QTest::newRow("description, typed") << "ceDescription"
                                            << "typed";
        QTest::newRow("description, pasted") << "ceDescription"
                                             << "pasted";
    }
    void unstorableCharactersAreDroppedWithAWord() {
        QFETCH(QString, field);
        QFETCH(QString, way);
        auto e = Editor();
        e->Select({8, 1});
        // Fetched as a plain QWidget because the field may be a line edit or a memo. One of the
        // two casts below has to succeed, as the later checks read the memo whenever there is no
        // line edit.
        QWidget* widget = e->Get<QWidget>(field.toLatin1().constData());
        auto* edit = qobject_cast<QLineEdit*>(widget);
        auto* memo = qobject_cast<QPlainTextEdit*>(widget);
        // The attack name already holds "Рубить"; without clearing, the comparison would see old
        // text mixed with the new.
        if (edit) edit->clear();
        if (memo) memo->clear();
        widget->setFocus();
        // A tip left from an earlier step would satisfy the visibility check further down.
        QToolTip::hideText();
        QVERIFY(!QToolTip::isVisible());
        // № « » and € exist in Windows-1251; the Chinese character and the emoji do not. Only
        // those two go and the spaces around them stay, so two spaces remain after "№1". The emoji
        // takes two UTF-16 units, and both must disappear.
        const QString text = QStringLiteral("Меч №1 漢 «€» 😀!");
        if (way == QLatin1String("typed")) {
            TypeText(widget, text);
        } else {
            QGuiApplication::clipboard()->setText(text);
            if (edit) edit->paste();
            if (memo) memo->paste();
        }
        QCOMPARE(edit ? edit->text() : memo->toPlainText(), QStringLiteral("Меч №1  «€» !"));
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), kUnstorable);
        // Text the code page holds says nothing.
        QToolTip::hideText();
        // hideText lets the tip go after a short delay, so this waits for it instead of checking
        // once.
        QTRY_VERIFY(!QToolTip::isVisible());
        TypeText(widget, QStringLiteral("ё"));
        QVERIFY(!QToolTip::isVisible());
        // The ending "!ё" also shows that the cursor stayed behind the text when characters were
        // dropped.
        QVERIFY((edit ? edit->text() : memo->toPlainText()).endsWith(QStringLiteral("!ё")));
    }
};

// The class with Q_OBJECT is declared in this source file, so its generated moc code is included
// here, after the class.
QTEST_MAIN(EditingTest)
#include "editing_test.moc"
