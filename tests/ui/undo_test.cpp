// Undo and redo in the running editor: what was typed into a panel and committed comes back with
// Ctrl+Z and clears the modified mark, a field undoes its own typing first, adding and deleting
// are undone in the tree, the sub-editors' steps, the pause in typing, the attribute's code and
// the tool-bar buttons.
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>

#include "uEditorTestKit.h"
#include "uRuleDocument.h"
#include "uValidateForm.h"

using namespace sample;

namespace {

const QString kTitle = QStringLiteral("Редактор правил ЯРТ");

}  // namespace

class UndoTest : public QObject {
    Q_OBJECT

    // The editor, shown and active, so its keys reach the window's shortcuts.
    std::unique_ptr<TEditor> Editor() {
        auto e = std::make_unique<TEditor>();
        e->form->activateWindow();
        if (!QTest::qWaitForWindowActive(e->form.get())) qFatal("the window is not active");
        return e;
    }
    static void Press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(widget, key, modifiers);
    }
    static void Undo(TEditor& e) { Press(e.Tree(), Qt::Key_Z, Qt::ControlModifier); }
    static void Redo(TEditor& e) {
        Press(e.Tree(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    // The hint without the key it ends with.
    static QString Hint(TEditor& e, const char* button) {
        QString hint = e.Get<QToolButton>(button)->toolTip();
        for (const QString& key : {QStringLiteral(" (Ctrl+Z)"), QStringLiteral(" (Ctrl+Shift+Z)")})
            if (hint.endsWith(key)) hint.chop(key.size());
        return hint;
    }

  private slots:
    void init() { ResetRuleSet(SampleSet()); }

    // Typed, left, undone: the element, its node and its panel are as before, the mark goes; a
    // redo (either key) brings it all back with the mark.
    void typedNameComesBackAndTheMarkGoes() {
        auto e = Editor();
        e->Select({6, 2});
        QLineEdit* name = e->Get<QLineEdit>("ceName");
        name->selectAll();
        TypeText(name, QStringLiteral("Высокие эльфы"));
        QCOMPARE(e->Caption(), kTitle + " [*noname.rules]");
        e->Select({6, 1});
        QCOMPARE(Cp(RuleSet().Races.FindByCode(2)->Name), QStringLiteral("Высокие эльфы"));
        QVERIFY(e->Get<QToolButton>("sbUndo")->isEnabled());
        QCOMPARE(Hint(*e, "sbUndo"), QStringLiteral("Отменить: изменение «Высокие эльфы»"));
        QVERIFY(!e->Get<QToolButton>("sbRedo")->isEnabled());

        Undo(*e);
        QCOMPARE(Cp(RuleSet().Races.FindByCode(2)->Name), QStringLiteral("Эльфы"));
        QCOMPARE(e->Current(), e->Node({6, 2}));
        QCOMPARE(NodeText(e->Node({6, 2})), QStringLiteral("Эльфы"));
        QCOMPARE(name->text(), QStringLiteral("Эльфы"));
        QCOMPARE(e->Caption(), kTitle + " [noname.rules]");
        QVERIFY(!RuleSet().Modified);
        QVERIFY(!e->Get<QToolButton>("sbSave")->isEnabled());
        QVERIFY(!e->Get<QToolButton>("sbUndo")->isEnabled());
        QCOMPARE(Hint(*e, "sbRedo"), QStringLiteral("Повторить: изменение «Высокие эльфы»"));

        Redo(*e);
        QCOMPARE(name->text(), QStringLiteral("Высокие эльфы"));
        QCOMPARE(e->Caption(), kTitle + " [*noname.rules]");
        QVERIFY(e->Get<QToolButton>("sbSave")->isEnabled());
        Undo(*e);
        Press(e->Tree(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Cp(RuleSet().Races.FindByCode(2)->Name), QStringLiteral("Высокие эльфы"));
        QVERIFY(RuleSet().Modified);
    }

    // Ctrl+Z in a field whose typing is already a step (after a pause) undoes that step: no
    // step is recorded for the typing undone, and the next Ctrl+Z undoes the step before it.
    void undoInAFieldAfterAPauseTakesBackTheTypingOnce() {
        auto e = Editor();
        e->form->SetIdleCommitDelay(20);
        TRuleDocument& doc = e->form->Document();
        e->Get<QLineEdit>("ceMainAuthor")->setText(QStringLiteral("Автор"));
        e->Select({6, 2});  // the general data is stored: one step
        QCOMPARE(doc.History().count(), 1);
        QLineEdit* name = e->Get<QLineEdit>("ceName");
        name->setFocus();
        QTest::keyClick(name, Qt::Key_End);
        TypeText(name, QStringLiteral("ы"));
        QTRY_COMPARE(doc.History().count(), 2);  // the pause made the typing a step
        QCOMPARE(Cp(RuleSet().Races.FindByCode(2)->Name), QStringLiteral("Эльфыы"));

        Press(name, Qt::Key_Z, Qt::ControlModifier);
        QTest::qWait(60);  // longer than the pause: nothing more is recorded
        QCOMPARE(name->text(), QStringLiteral("Эльфы"));
        QCOMPARE(Cp(RuleSet().Races.FindByCode(2)->Name), QStringLiteral("Эльфы"));
        QCOMPARE(doc.History().count(), 2);
        QCOMPARE(doc.History().index(), 1);

        Press(name, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(doc.History().index(), 0);
        QCOMPARE(Cp(RuleSet().Author), QStringLiteral("Неизвестный мастер"));
        QVERIFY(!RuleSet().Modified);
        // And redo brings both back in order.
        Press(e->Tree(), Qt::Key_Y, Qt::ControlModifier);
        Press(e->Tree(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Cp(RuleSet().Races.FindByCode(2)->Name), QStringLiteral("Эльфыы"));
        QCOMPARE(doc.History().index(), 2);
    }

    // A field with typing of its own not yet a step: Ctrl+Z makes it one and takes it back at
    // once; the next Ctrl+Z undoes the step before it.
    void aFieldUndoesItsOwnTypingFirst() {
        auto e = Editor();
        e->Get<QLineEdit>("ceMainAuthor")->setText(QStringLiteral("Автор"));
        e->Select({6, 2});  // the general data is stored: one step
        QCOMPARE(e->form->Document().History().count(), 1);

        QLineEdit* name = e->Get<QLineEdit>("ceName");
        name->setFocus();
        TypeText(name, QStringLiteral("ы"));
        Press(name, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(name->text(), QStringLiteral("Эльфы"));
        QCOMPARE(e->form->Document().History().index(), 1);  // the step before is still there

        Press(name, Qt::Key_Z, Qt::ControlModifier);  // nothing of its own left: the history
        QCOMPARE(e->form->Document().History().index(), 0);
        QCOMPARE(Cp(RuleSet().Author), QStringLiteral("Неизвестный мастер"));
        QCOMPARE(e->Current(), e->Node({20}));
        QCOMPARE(e->Get<QLineEdit>("ceMainAuthor")->text(), QStringLiteral("Неизвестный мастер"));
    }

    // Undoing an add takes its node away; undoing a delete puts the element back where it stood,
    // in its list and in the tree, selected and shown; a skill group comes back with its skills.
    void addAndDeleteAreUndoneInTheTree() {
        auto e = Editor();
        e->Select({6, 2});
        e->Click("sbAdd");
        const int32_t added = TRuleEditForm::NodeValue(e->Current());
        QCOMPARE(ChildCount(e->Node({6})), 4);
        QCOMPARE(Hint(*e, "sbUndo"), QStringLiteral("Отменить: добавление «Новый»"));
        Undo(*e);
        QCOMPARE(ChildCount(e->Node({6})), 3);
        QCOMPARE(RuleSet().Races.Count(), 3);
        QCOMPARE(e->Current(), e->Node({6, 3}));
        Redo(*e);
        QCOMPARE(e->Current(), e->Node({6, added}));
        QCOMPARE(e->Get<QLineEdit>("ceName")->text(), QStringLiteral("Новый"));
        Undo(*e);

        e->Select({6, 2});
        e->dialogs->warningAnswers << true << true;
        e->Click("sbDelete");
        QCOMPARE(Hint(*e, "sbUndo"), QStringLiteral("Отменить: удаление «Эльфы»"));
        Undo(*e);
        QCOMPARE(Cp(RuleSet().Races.GetByIndex(1)->Name), QStringLiteral("Эльфы"));
        QCOMPARE(NodeText(Child(e->Node({6}), 1)), QStringLiteral("Эльфы"));
        QCOMPARE(e->Current(), Child(e->Node({6}), 1));
        QCOMPARE(e->Get<QLineEdit>("ceName")->text(), QStringLiteral("Эльфы"));

        e->Select({5, kMagic});
        e->Click("sbDelete");
        QCOMPARE(ChildCount(e->Node({5})), 1);
        Undo(*e);
        QCOMPARE(RuleSet().Skills.Count(), 4);
        QCOMPARE(RuleSet().SkillGroups.Count(), 2);
        const QModelIndex magic = e->Node({5, kMagic});
        QCOMPARE(magic.row(), 0);
        QCOMPARE(ChildCount(magic), 3);
        QCOMPARE(NodeText(Child(magic, 0)), QStringLiteral("Огонь"));
        QCOMPARE(NodeText(Child(magic, 2)), QStringLiteral("Воздух"));
        QCOMPARE(e->Current(), magic);
        QVERIFY(!RuleSet().Modified);
    }

    // In lists far longer than the tree looks about a node's row, elements taken out and put
    // back here and there, one step each, leave the tree's nodes in the list's order every time:
    // races straight under their root, and skills of a group whose rows stand far from their
    // places in the list (another group's skills come first).
    void stepsInALongListKeepTheTreeInOrder() {
        auto set = std::make_unique<TRuleSet>();
        for (int i = 0; i < 300; ++i)
            set->Races.AddNew()->Name = "r" + std::to_string(i);
        for (const char* group : {"A", "B"})
            set->SkillGroups.AddNew()->Name = group;
        for (int i = 0; i < 500; ++i) {
            TSkill* skill = set->Skills.AddNew();
            skill->Name = "s" + std::to_string(i);
            skill->SkillGroup = i < 200 ? 1 : 2;
        }
        ResetRuleSet(std::move(set));
        TEditor e;
        TRuleDocument& doc = e.form->Document();

        struct TCase {
            RuleList list;
            QModelIndex node;
            int first;  // the list index of the node's first child
        };
        const TCase cases[] = {{rlRaces, e.Root(6), 0}, {rlSkills, Child(e.Root(5), 1), 200}};
        for (const TCase& c : cases) {
            auto inOrder = [&] {
                const int count = VisitList(RuleSet(), c.list, [](auto& l) { return l.Count(); });
                if (ChildCount(c.node) != count - c.first) return false;
                for (int row = 0; row < ChildCount(c.node); ++row) {
                    const TAtom* element = doc.Element({c.list, c.first + row});
                    if (TRuleEditForm::NodeValue(Child(c.node, row)) != element->Code) return false;
                }
                return true;
            };
            QVERIFY(inOrder());
            const int rows[] = {150, 20, 280, 151, 0, 150};
            for (const int row : rows) {
                doc.Remove({TElementRef{c.list, c.first + row}}, "remove");
                QVERIFY2(inOrder(), qPrintable(QString::number(row)));
            }
            for (size_t i = 0; i < std::size(rows); ++i) {
                doc.Undo();
                QVERIFY(inOrder());
            }
            for (size_t i = 0; i < std::size(rows); ++i) {
                doc.Redo();
                QVERIFY(inOrder());
            }
            doc.Undo();
            doc.Undo();
            QVERIFY(inOrder());
        }
    }

    // Each edit of a sub-editor is a step: typing an attack's name is one, adding the attack
    // another; a critical row's tick is one.
    void subEditorStepsAreUndone() {
        auto e = Editor();
        e->Select({8, 1});
        e->Get<QPushButton>("sbAddAttack")->click();
        QLineEdit* attackName = e->Get<QLineEdit>("ceAttackName");
        attackName->setFocus();
        TypeText(attackName, QStringLiteral("Рубить"));
        const TWeapon* sword = RuleSet().Weapons.FindByCode(1);
        QCOMPARE(Cp(sword->GetAttack(0).Name), QStringLiteral("Рубить"));
        QCOMPARE(e->form->Document().History().count(), 2);
        QCOMPARE(Hint(*e, "sbUndo"), QStringLiteral("Отменить: изменение «Меч»"));

        e->Tree()->setFocus();
        Undo(*e);
        QCOMPARE(sword->AttackCount(), 1);
        QCOMPARE(sword->GetAttack(0).Name, "");
        auto* attacks = e->Get<QListWidget>("ceAttackList");
        QCOMPARE(attacks->item(0)->text(), QStringLiteral("Удар"));
        QCOMPARE(Hint(*e, "sbUndo"), QStringLiteral("Отменить: добавление атаки в «Меч»"));
        Undo(*e);
        QCOMPARE(sword->AttackCount(), 0);
        QCOMPARE(attacks->count(), 0);
        QVERIFY(e->Get<QWidget>("ceAttackBox")->isHidden());
        Redo(*e);
        Redo(*e);
        QCOMPARE(Cp(sword->GetAttack(0).Name), QStringLiteral("Рубить"));
        QCOMPARE(attacks->item(0)->text(), QStringLiteral("Рубить"));

        e->Select({3, 1});
        auto* rows = e->Get<QTableWidget>("ceCritEvents");
        rows->setCurrentCell(3, 1);
        e->Get<QCheckBox>("ceCh2")->click();
        const TCritTable* table = RuleSet().CritTables.FindByCode(1);
        QCOMPARE(table->Events[3].Flags, uint16_t(chThroughArmor));
        Undo(*e);
        QCOMPARE(table->Events[3].Flags, uint16_t(0));
        QCOMPARE(rows->currentRow(), 3);  // the panel stays at the row it showed
        QVERIFY(!e->Get<QCheckBox>("ceCh2")->isChecked());
    }

    // After a pause in typing what was typed is a step; an attribute's code and a stamp being
    // typed wait until the element is left, so LastCode moves once, with the step that moved
    // it, and the stamp is judged once.
    void pauseInTypingMakesAStep() {
        auto e = Editor();
        e->form->SetIdleCommitDelay(20);
        TRuleDocument& doc = e->form->Document();
        e->Select({6, 2});
        QTest::keyClick(e->Get<QLineEdit>("ceName"), Qt::Key_End);
        TypeText(e->Get<QLineEdit>("ceName"), QStringLiteral("ы"));
        QTRY_VERIFY(doc.History().canUndo());
        QCOMPARE(Cp(RuleSet().Races.FindByCode(2)->Name), QStringLiteral("Эльфыы"));
        QCOMPARE(e->Current(), e->Node({6, 2}));

        e->Select({1, 1, kStrength});
        const int32_t lastCode = RuleSet().Attributes.LastCode;
        QLineEdit* code = e->Get<QLineEdit>("ceEnterCode");
        code->selectAll();
        TypeText(code, QStringLiteral("7"));
        QTest::qWait(100);
        TypeText(code, QStringLiteral("00"));
        TypeText(e->Get<QLineEdit>("ceAttrIdent"), QStringLiteral("С"));
        QTRY_COMPARE(RuleSet().Attributes.FindByCode(kStrength)->Ident, W("С"));
        QVERIFY(RuleSet().Attributes.Exists(kStrength));
        QCOMPARE(RuleSet().Attributes.LastCode, lastCode);
        e->Select({1, 1});
        QVERIFY(RuleSet().Attributes.Exists(700));
        QCOMPARE(RuleSet().Attributes.LastCode, 700);
        QVERIFY(e->Node({1, 1, 700}).isValid());
        Undo(*e);
        QVERIFY(RuleSet().Attributes.Exists(kStrength));
        QCOMPARE(RuleSet().Attributes.LastCode, lastCode);
        QCOMPARE(e->Current(), e->Node({1, 1, kStrength}));
        QCOMPARE(code->text(), QString::number(kStrength));

        e->Select({20});
        const uint32_t stamp = RuleSet().Stamp;
        QLineEdit* stampEdit = e->Get<QLineEdit>("ceMainStamp");
        stampEdit->selectAll();
        TypeText(stampEdit, QStringLiteral("12"));
        QTest::qWait(100);
        QCOMPARE(RuleSet().Stamp, stamp);
        QVERIFY(e->dialogs->warnings.isEmpty());
        e->Select({6});
        QCOMPARE(e->dialogs->warnings.size(), 1);
        QVERIFY(RuleSet().Stamp >= 1000);
    }

    // "Проверить" in the validation window checks through the history, as the tool-bar button
    // does: the references it clears come back with one undo.
    void validationWindowChecksThroughTheHistory() {
        auto e = Editor();
        e->Click("sbValidate");
        auto* form = e->Get<TValidateForm>("ValidateForm");
        TRuleChange dangling(e->form->Document(), QStringLiteral("armour"));
        dangling.General().ArmorSkill = 9999;  // names no skill
        dangling.Commit();

        form->findChild<QToolButton*>("SpeedButton1")->click();
        QVERIFY(RuleSet().ArmorSkill != 9999);
        QVERIFY(form->LineCount() > 0);
        QCOMPARE(e->form->Document().History().undoText(),
                 QStringLiteral("очистка ссылок на несуществующие элементы"));
        Undo(*e);
        QCOMPARE(RuleSet().ArmorSkill, 9999);
    }

    // The buttons come after "Удалить", start disabled with their plain hints, and a new set or
    // an opened one starts an empty history.
    void buttonsAndAFreshHistory() {
        auto e = Editor();
        QList<QString> order;
        for (QToolButton* button :
             e->form->findChild<QToolBar*>("ToolBar")->findChildren<QToolButton*>(
                 Qt::FindDirectChildrenOnly))
            order << button->objectName();
        const qsizetype del = order.indexOf("sbDelete");
        QVERIFY(del >= 0);
        QCOMPARE(order.mid(del, 3), (QList<QString>{"sbDelete", "sbUndo", "sbRedo"}));
        QVERIFY(!e->Get<QToolButton>("sbUndo")->isEnabled());
        QCOMPARE(Hint(*e, "sbUndo"), QStringLiteral("Отменить"));
        QCOMPARE(Hint(*e, "sbRedo"), QStringLiteral("Повторить"));

        e->Select({6, 2});
        e->Get<QLineEdit>("ceName")->setText(QStringLiteral("Новые"));
        e->Select({6, 1});
        QVERIFY(e->Get<QToolButton>("sbUndo")->isEnabled());
        e->dialogs->confirmAnswers << TDialogs::No;
        e->Click("sbNew");
        e->Get<QToolButton>("sbOK")->click();
        QVERIFY(!e->Get<QToolButton>("sbUndo")->isEnabled());
        QVERIFY(!e->form->Document().History().canUndo());
        QCOMPARE(Hint(*e, "sbUndo"), QStringLiteral("Отменить"));
    }
};

QTEST_MAIN(UndoTest)
#include "undo_test.moc"
