// The formula fields as their author uses them: colours and the live line judged as the validation
// judges, completion, Ctrl+click on a name and back, the tooltip, the rename of an Ident that
// formulas use as one undoable step, the panel "Зависимости" and the window of the graph.
#include <QAbstractItemView>
#include <QCompleter>
#include <QDockWidget>
#include <QGraphicsView>
#include <QLabel>
#include <QListWidget>
#include <QUndoStack>

#include "../core/formula_cases.h"
#include "uDependencyPanel.h"
#include "uEditorTestKit.h"
#include "uFormulaField.h"
#include "uFormulaGraphWindow.h"

namespace {

// These refs are positions in a list, not codes, so they hold only while the sample set and the
// case names keep these elements at the head of their lists. Every test here that inserts or
// reorders would have to look its elements up anew.
const TElementRef kStrength{liAttributes, 0};  // Ident С, formula 10
const TElementRef kAgility{liAttributes, 1};   // Ident Лв, formula С*2+Фех
const TElementRef kSwords{liSkills, 0};        // Ident Мч, formula Лв+С
const TElementRef kSpell{liSpells, 0};         // range Мч*2+С

// The sample set with the names of the core's formula table and a few formulas naming each other.
std::unique_ptr<TRuleSet> FormulaSet() {
    auto rs = SampleSet();
    // The case names go in first, and only then are the first attributes, skill and spell given
    // their own Idents and formulas. Фех, which Ловкость uses below, gets no element here, so it
    // has to exist already after these two calls.
    formulacases::AddCaseNames(*rs);
    TAttribute* strength = rs->Attributes.GetByIndex(0);
    strength->Ident = W("С");
    strength->Formula = "10";
    TAttribute* agility = rs->Attributes.GetByIndex(1);
    agility->Ident = W("Лв");
    agility->Formula = W("С*2+Фех");
    TSkill* swords = rs->Skills.GetByIndex(0);
    swords->Ident = W("Мч");
    swords->Formula = W("Лв+С");
    rs->Spells.GetByIndex(0)->Range = W("Мч*2+С");
    // The fixture starts with the modified flag down, so a test does not begin with a set that
    // already counts as changed.
    rs->Modified = false;
    return rs;
}

// Moves the selection by way of the tree and checks that it arrived. A failing QCOMPARE returns
// from this helper only: the calling test is marked as failed but runs on with the wrong element
// selected, so the first failure reported is the one to read. Tests also call this to leave an
// element, which is when a pending edit of its fields has to be stored.
void SelectElement(const TEditor& e, TElementRef ref) {
    e.form->SelectNode(e.form->TreeModel()->NodeOf(ref));
    QCOMPARE(e.form->TreeModel()->RefOf(e.Current()), ref);
}

// The formula field is looked up as a child object of the line edit it serves. The function
// returns a value, so QVERIFY, which expands to a plain return, cannot be used in it; qFatal ends
// the whole test program instead of handing back null.
TFormulaField* FieldOf(const TEditor& e, const char* edit) {
    auto* field = e.Get<QLineEdit>(edit)->findChild<TFormulaField*>();
    if (!field) qFatal("no formula field on %s", edit);
    return field;
}

// The middle of the character at a position of an edit's text.
QPoint CharPoint(QLineEdit* edit, int position) {
    // The distance is the width of the text before the position plus half the width of the
    // character there. For "Лв+С" and position 0 the first part is zero, so the point lies in the
    // middle of "Л". It is counted from the left edge, so it is right only for left-aligned text
    // that is not scrolled.
    const QFontMetrics fm = edit->fontMetrics();
    const QString text = edit->text();
    const int x =
        fm.horizontalAdvance(text.left(position)) + fm.horizontalAdvance(text.mid(position, 1)) / 2;
    return {edit->contentsRect().left() + edit->textMargins().left() + 2 + x, edit->height() / 2};
}

}  // namespace

class FormulaFieldsTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs init before each test function, so a test may change the set directly without
    // spoiling the next one. It also runs before the test makes its TEditor, which therefore opens
    // on the fresh set.
    void init() { ResetRuleSet(FormulaSet()); }

    void theFieldJudgesTheFormulaTableAsTheValidationDoes() {
        TEditor e;
        SelectElement(e, kAgility);
        auto* edit = e.Get<QLineEdit>("ceAttrFormula");
        TFormulaField* field = FieldOf(e, "ceAttrFormula");
        QLabel* line = e.Get<QLabel>("ceAttrFormulaLine");
        for (const formulacases::Case& c : formulacases::kCases) {
            const QString text = QString::fromUtf8(c.formula);
            edit->setText(text);
            std::string names;
            // The expected class comes from the classifier itself, not from a column of the table,
            // so the test holds the field to the same verdict for each formula. The names are an
            // output, declared inside the loop so that nothing is carried over from the case
            // before.
            const FormulaClass expected = ClassifyFormula(RuleSet(), FromQt(text), names);
            QCOMPARE(field->Report().Class, expected);
            // Only these three classes may show the line under the field; for any other class it
            // has to be hidden. Blank counts as a fault here because the field is an attribute's
            // formula.
            const bool fault =
                expected == fcInvalid || expected == fcUnknownNames || expected == fcBlank;
            QCOMPARE(line->isVisible(), fault);
            if (expected == fcUnknownNames)
                QCOMPARE(line->text(), QStringLiteral("неизвестные имена: ") + Cp(names));
            if (expected == fcInvalid)
                QVERIFY(line->text().startsWith(QStringLiteral("формула записана неверно")));
        }
        // A skill's formula may be empty; a spell's range may not.
        SelectElement(e, kSwords);
        e.Get<QLineEdit>("ceSkillFormula")->clear();
        QVERIFY(!e.Get<QLabel>("ceSkillFormulaLine")->isVisible());
        SelectElement(e, kSpell);
        e.Get<QLineEdit>("ceSpellRange")->clear();
        QCOMPARE(e.Get<QLabel>("ceSpellRangeLine")->text(), QStringLiteral("формула не задана"));
    }

    void typingAFormulaShowsWhatIsWrongAndWhere() {
        TEditor e;
        SelectElement(e, kAgility);
        auto* edit = e.Get<QLineEdit>("ceAttrFormula");
        TFormulaField* field = FieldOf(e, "ceAttrFormula");
        QLabel* line = e.Get<QLabel>("ceAttrFormulaLine");
        edit->setFocus();
        edit->clear();
        TypeText(edit, QStringLiteral("С*2+Хз"));
        QCOMPARE(edit->text(), QStringLiteral("С*2+Хз"));
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), QStringLiteral("неизвестные имена: Хз"));
        const std::vector<TFormulaToken> kinds = field->Report().Tokens;
        // "С*2+Хз" splits into С, *, 2, + and Хз, so the operators and the number are tokens too
        // and the unknown name is at index 4.
        QCOMPARE(kinds.size(), size_t{5});
        QCOMPARE(kinds[0].Kind, TTokenKind::KnownName);
        QCOMPARE(kinds[4].Kind, TTokenKind::UnknownName);
        edit->clear();
        TypeText(edit, QStringLiteral("(С+1)*(С+2)"));
        // The fault position counts characters from zero: "(С+1)" takes 0 to 4, the "*" is 5, and
        // the bracket opening the second group is 6.
        QCOMPARE(field->Report().FaultAt, 6);
        QCOMPARE(line->text(),
                 QStringLiteral("формула записана неверно: две группы в скобках на одном "
                                "уровне не разбираются"));
        edit->clear();
        TypeText(edit, QStringLiteral("С*2"));
        QVERIFY(!line->isVisible());
        QCOMPARE(field->Report().FaultAt, -1);
        // What was typed is stored as the formula.
        SelectElement(e, kStrength);
        // The check comes after another element is selected, so it holds whether the text is
        // stored while typing or on leaving the field.
        QCOMPARE(Cp(RuleSet().Attributes.GetByIndex(1)->Formula), QStringLiteral("С*2"));
    }

    void completionOffersTheKnownNamesAndTakesOne() {
        TEditor e;
        SelectElement(e, kAgility);
        auto* edit = e.Get<QLineEdit>("ceAttrFormula");
        QCompleter* completer = FieldOf(e, "ceAttrFormula")->Completer();
        e.form->activateWindow();
        // Activation is asynchronous. Until the window is active the edit does not really have the
        // focus, and the completion popup depends on it.
        QVERIFY(QTest::qWaitForWindowActive(e.form.get()));
        edit->setFocus();
        edit->clear();
        // Completion works on the name being typed, not on the whole text: "Си" is matched, and
        // taking Сил replaces just that part and keeps the "2+" before it.
        TypeText(edit, QStringLiteral("2+Си"));
        QVERIFY(completer->popup()->isVisible());
        QAbstractItemModel* names = completer->popup()->model();
        QCOMPARE(names->rowCount(), 1);
        QCOMPARE(names->index(0, 0).data().toString(),
                 QStringLiteral("Сил  —  Новый, характеристика"));
        QTest::keyClick(completer->popup(), Qt::Key_Return);
        QCOMPARE(edit->text(), QStringLiteral("2+Сил"));
        QVERIFY(!completer->popup()->isVisible());
        // Capitals as typed: a small letter offers nothing.
        TypeText(edit, QStringLiteral("*с"));
        QVERIFY(!completer->popup()->isVisible());
        // Ctrl+Space offers every name; Tab takes the one chosen.
        edit->clear();
        TypeText(edit, QStringLiteral("1+"));
        QTest::keyClick(edit, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(completer->popup()->isVisible());
        QVERIFY(names->rowCount() >= 6);
        // An entry reads as the Ident, a dash and a description, so the part before the first
        // space is the Ident.
        QCOMPARE(names->index(0, 0).data().toString().section(QLatin1Char(' '), 0, 0),
                 QStringLiteral("Std"));  // Latin letters come first
        QTest::keyClick(completer->popup(), Qt::Key_Down);
        QTest::keyClick(completer->popup(), Qt::Key_Down);
        QTest::keyClick(completer->popup(), Qt::Key_Tab);
        // Two steps down have to land on Лов. A name added to the case table that sorts ahead of
        // it would change this text.
        QCOMPARE(edit->text(), QStringLiteral("1+Лов"));
        // Tab normally moves the focus to the next widget; while it takes a completion the focus
        // has to stay in the edit.
        QCOMPARE(QApplication::focusWidget(), edit);
    }

    void ctrlClickOnANameGoesToItsElementAndAltLeftBack() {
        TEditor e;
        SelectElement(e, kSwords);
        auto* edit = e.Get<QLineEdit>("ceSkillFormula");
        // The click below aims at character 0, so it means Лв only while the formula starts with
        // that name.
        QCOMPARE(edit->text(), QStringLiteral("Лв+С"));
        QTest::mouseClick(edit, Qt::LeftButton, Qt::ControlModifier, CharPoint(edit, 0));
        QCOMPARE(e.form->TreeModel()->RefOf(e.Current()), kAgility);
        e.form->GoBack();
        QCOMPARE(e.form->TreeModel()->RefOf(e.Current()), kSwords);
        // The tooltip on a name: the element, its formula and where it is used.
        const QString tip = TFormulaField::NameTip(RuleSet(), W("Лв"));
        QVERIFY2(tip.contains(QStringLiteral("Ловкость (характеристика)")), qPrintable(tip));
        QVERIFY(tip.contains(QStringLiteral("Формула: С*2+Фех")));
        QVERIFY(tip.contains(QStringLiteral("Используется в формулах (1): Мечи")));
        QVERIFY(TFormulaField::NameTip(RuleSet(), W("Хз"))
                    .startsWith(QStringLiteral("Неизвестное имя")));
        // The kernel's formulas cannot be edited, but their names are followed all the same.
        const TElementRef standard{liAttributes, 4};
        // This is written straight into the set, before the element is selected, so the field
        // loads it. It has to come after the tooltip checks: it makes a second formula that uses
        // Лв, and the tooltip was expected to count one.
        RuleSet().Attributes.GetByIndex(4)->Formula = W("Лв*2");
        SelectElement(e, standard);
        auto* fixed = e.Get<QLineEdit>("ceAttrFormula");
        QVERIFY(!fixed->isEnabled() || fixed->isReadOnly());
        QTest::mouseClick(fixed, Qt::LeftButton, Qt::ControlModifier, CharPoint(fixed, 0));
        QCOMPARE(e.form->TreeModel()->RefOf(e.Current()), kAgility);
    }

    void renamingAnIdentRewritesTheFormulasInOneUndoableStep() {
        TEditor e;
        // The idle delay is cut to the minimum so that an idle commit has time to come due within
        // the wait below. With a long delay, finding no question asked would prove nothing.
        e.form->SetIdleCommitDelay(1);
        SelectElement(e, kStrength);
        auto* ident = e.Get<QLineEdit>("ceAttrIdent");
        e.form->activateWindow();
        ident->setFocus();
        ident->selectAll();
        TypeText(ident, QStringLiteral("Сл"));
        // While the field is being typed in, nothing is asked and the old Ident stays.
        QTest::qWait(30);
        QVERIFY(e.dialogs->questions.isEmpty());
        QCOMPARE(Cp(RuleSet().Attributes.GetByIndex(0)->Ident), QStringLiteral("С"));
        // The answer is queued beforehand because the question comes up while the selection is
        // leaving the element, inside the next call.
        e.dialogs->questionAnswers << true;
        SelectElement(e, kSwords);
        // The three are the formula of Ловкость, the formula of Мечи and the spell's range. The
        // formula of Сила itself is "10" and names nothing.
        QCOMPARE(e.dialogs->questions,
                 QStringList{QStringLiteral("Заменить «С» на «Сл» в 3 формулах?")});
        // This reference is read again after the undo and the later renames, so the test relies on
        // those steps changing the set in place.
        const TRuleSet& rs = RuleSet();
        QCOMPARE(Cp(rs.Attributes.GetByIndex(0)->Ident), QStringLiteral("Сл"));
        QCOMPARE(Cp(rs.Attributes.GetByIndex(1)->Formula), QStringLiteral("Сл*2+Фех"));
        QCOMPARE(Cp(rs.Skills.GetByIndex(0)->Formula), QStringLiteral("Лв+Сл"));
        QCOMPARE(Cp(rs.Spells.GetByIndex(0)->Range), QStringLiteral("Мч*2+Сл"));
        // The panel shown follows the step.
        QCOMPARE(e.Get<QLineEdit>("ceSkillFormula")->text(), QStringLiteral("Лв+Сл"));
        // One undo takes back the rename and every rewrite.
        RuleDocument().Undo();
        QCOMPARE(Cp(rs.Attributes.GetByIndex(0)->Ident), QStringLiteral("С"));
        QCOMPARE(Cp(rs.Attributes.GetByIndex(1)->Formula), QStringLiteral("С*2+Фех"));
        QCOMPARE(Cp(rs.Skills.GetByIndex(0)->Formula), QStringLiteral("Лв+С"));
        QCOMPARE(Cp(rs.Spells.GetByIndex(0)->Range), QStringLiteral("Мч*2+С"));
        // No: the Ident alone is renamed.
        SelectElement(e, kStrength);
        ident->setText(QStringLiteral("Сх"));
        e.dialogs->questionAnswers << false;
        SelectElement(e, kSwords);
        // The dialog double keeps all questions since the start of the test: the one answered Yes
        // and this one.
        QCOMPARE(e.dialogs->questions.size(), 2);
        QCOMPARE(Cp(rs.Attributes.GetByIndex(0)->Ident), QStringLiteral("Сх"));
        QCOMPARE(Cp(rs.Skills.GetByIndex(0)->Formula), QStringLiteral("Лв+С"));
        // A rename the set could not take (a name in use) asks nothing.
        SelectElement(e, kStrength);
        ident->setText(QStringLiteral("Мч"));
        SelectElement(e, kSwords);
        // Мч already belongs to the skill Мечи. The count stays at 2, and no answer is queued for
        // a third question.
        QCOMPARE(e.dialogs->questions.size(), 2);
    }

    void theDependencyPanelListsBothWaysAndNamesACycle() {
        // Сила becomes "Лв-1" while Ловкость is "С*2+Фех", which closes the cycle. Мечи uses both
        // names but nothing in the cycle uses Мечи, so it must not be named as part of it.
        RuleSet().Attributes.GetByIndex(0)->Formula = W("Лв-1");  // С and Лв use each other
        TEditor e;
        SelectElement(e, kAgility);
        e.Click("sbDependencies");
        auto* panel = e.form->DependencyPanel();
        QVERIFY(panel->isVisible());
        QListWidget* list = panel->List();
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text().trimmed();
        QCOMPARE(lines, (QStringList{QStringLiteral("Формула использует:"),
                                     QStringLiteral("С — Сила"), QStringLiteral("Фех — Новый"),
                                     QStringLiteral("Используется в формулах (2):"),
                                     QStringLiteral("Сила (формула значения)"),
                                     QStringLiteral("Мечи (формула начального значения)")}));
        QVERIFY(panel->CycleLine()->isVisible());
        QCOMPARE(panel->CycleLine()->text(),
                 QStringLiteral("Цикл формул: значения зависят сами от себя — Сила, Ловкость"));
        // Each line is a jump.
        list->itemClicked(list->item(5));
        QCOMPARE(e.form->TreeModel()->RefOf(e.Current()), kSwords);
        // Мечи depends on the cycle without being in it, so the warning has to go when it is
        // selected.
        QVERIFY(!panel->CycleLine()->isVisible());
    }

    void theGraphWindowShowsTheGraphSelectsAndSaves() {
        TEditor e;
        SelectElement(e, kAgility);
        e.Click("sbFormulaGraph");
        TFormulaGraphWindow* window = e.form->FormulaGraphWindow();
        QVERIFY(window->isVisible());
        // The graph is built here a second time to compare with the window's. The node index found
        // in it is then passed to the window, so both builds must number the nodes alike.
        const TFormulaGraph graph = BuildFormulaGraph(RuleSet());
        QCOMPARE(window->Shown().Nodes.size(), graph.Nodes.size());
        QVERIFY(window->Svg().contains("<svg"));
        // A click on the skill's node selects it.
        const auto node = static_cast<size_t>(graph.NodeOf(rlSkills, 0));
        const QRectF rect = window->NodeRect(node);
        QVERIFY(!rect.isEmpty());
        QGraphicsView* view = window->View();
        // The node may lie outside the visible part of the scene. Centring comes first so that the
        // mapped point falls inside the viewport, which is the widget that receives the view's
        // mouse events.
        view->centerOn(rect.center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(rect.center()));
        QCOMPARE(e.form->TreeModel()->RefOf(e.Current()), kSwords);
        // Saved as SVG where the user says.
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("граф.svg"));
        // Replacing the hook keeps a modal file dialog from blocking the test. The lambda holds
        // the name by reference, so it must not be called once the test has returned.
        window->AskFileName = [&](QWidget*) { return name; };
        window->findChild<QToolButton*>(QStringLiteral("sbGraphSave"))->click();
        QFile saved(name);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), window->Svg());
        // A new cycle is drawn red once the set changes.
        RuleDocument().Flush();
        SelectElement(e, kStrength);
        // Ловкость still has "С*2+Фех", so "Лв" here makes the two use each other: one cycle, as
        // the status line must say. Selecting Ловкость next gets the text stored before the window
        // is rebuilt.
        e.Get<QLineEdit>("ceAttrFormula")->setText(QStringLiteral("Лв"));
        SelectElement(e, kAgility);
        window->Rebuild();
        QVERIFY(window->Svg().contains("red"));
        QVERIFY(window->Status()->text().contains(QStringLiteral("циклов формул: 1")));
    }
};

QTEST_MAIN(FormulaFieldsTest)
#include "formula_fields_test.moc"
