// The compare view: the tree's marks and the panel against the core's diff (and yart-rules diff),
// the filter "только изменённые", taking the other version's value of a field, of a whole element
// and of an element the document lost, each one step; and the comparison with the saved file.
#include <QCheckBox>
#include <QDockWidget>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>

#include "uCaptions.h"
#include "uCompareView.h"
#include "uEditorTestKit.h"
#include "uReports.h"
#include "uSpellType.h"
#include "uValueText.h"

namespace {

using namespace sample;

// The other version: the sample set. The document: a weapon's price changed and an attack
// added, an item added, a skill removed, the set's name and a row of the critical-fault table
// changed.
std::unique_ptr<TRuleSet> Older() {
    auto rs = SampleSet();
    // Older() is called anew for the file, the session and the start of Changed(), so a fixed
    // Stamp keeps the sets built here from differing in that field.
    rs->Stamp = 424242;
    return rs;
}

std::unique_ptr<TRuleSet> Changed() {
    // Starting from the same sample set leaves the edits below as the only differences between the
    // two versions.
    auto rs = Older();
    TWeapon* sword = rs->Weapons.GetByIndex(0);
    sword->Price += 5;
    sword->AddAttack();
    TItem* flask = rs->Items.AddNew();
    flask->Name = W("Фляга");
    // Removed by code, so the tests can later tell from FindByCode(kSwords) whether the skill is
    // gone or restored.
    rs->Skills.DeleteByCode(kSwords);
    rs->Name = W("Новое имя");
    rs->CritFaultTable.Events[1].Text = W("Упал");
    // The set is handed to the editor without a modified mark, whatever the direct edits above did
    // to it.
    rs->Modified = false;
    return rs;
}

// Each test builds its own editor and comparison, so the edits and undo steps of one do not reach
// the next. The expected values rest on the exact edits in Changed(): another edit there shifts
// the row counts and indexes checked below.
class CompareViewTest : public QObject {
    Q_OBJECT

    struct TCompare {
        TEditor e;
        // Found among the form's children and owned by them, so it must not be deleted here or
        // used after the editor is gone.
        TCompareMode* mode = nullptr;

        TCompare() {
            e.form->Document().Replace(Changed());
            mode = e.form->findChild<TCompareMode*>();
            mode->Start(Older(), QStringLiteral("old.rules"));
        }
        // Dereferences the mode's session, which is null once End() has been called; use it only
        // while a comparison runs.
        TCompareSession& Session() const { return *mode->Session(); }
        const TRuleSet& Set() const { return e.form->Document().Set(); }
        // Every element node of the tree with its mark, as "list code mark" lines.
        QStringList TreeMarks(bool visibleOnly) const {
            // Walks the tree depth first and reports rows by their background colour. A coloured
            // node without a valid reference, such as a list's root, gives list -1 and mark 0.
            // With visibleOnly, a visible element without a colour is reported as "unmarked"; a
            // root without one is not, since it may be shown only for the marked rows below it.
            QStringList marks;
            const auto* model = e.form->TreeModel();
            // A std::function captured by reference, so that the lambda can call itself for the
            // children.
            std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
                for (int row = 0; row < model->rowCount(parent); ++row) {
                    const QModelIndex node = model->index(row, 0, parent);
                    // Skipping a hidden row also skips its whole subtree, because the recursion
                    // comes after this line.
                    if (visibleOnly && e.Tree()->isRowHidden(row, parent)) continue;
                    const QVariant color = model->data(node, Qt::BackgroundRole);
                    const TElementRef ref = model->RefOf(node);
                    if (color.isValid())
                        marks << QStringLiteral("%1 %2 %3")
                                     .arg(ref.IsValid() ? int(ref.List) : -1)
                                     .arg(TRuleTreeModel::Value(node))
                                     .arg(int(
                                         ref.IsValid()
                                             ? Session().Mark(ref.List, TRuleTreeModel::Value(node))
                                             : TRuleTreeModel::TCompareMark::None));
                    else if (visibleOnly && ref.IsValid())
                        marks << QStringLiteral("unmarked %1").arg(NodeText(node));
                    walk(node);
                }
            };
            walk(QModelIndex());
            return marks;
        }
    };

  private slots:
    void initTestCase() { ResetRuleSet(); }

    void TheMarksFollowTheCoresDiff() {
        TCompare c;
        // The core's diff, as yart-rules prints it.
        QTemporaryDir dir;
        const std::string older = QFile::encodeName(dir.filePath("old.rules")).toStdString();
        const std::string newer = QFile::encodeName(dir.filePath("new.rules")).toStdString();
        // The tool reads freshly built sets, not the editor's, so equal output also needs Older()
        // and Changed() to build the same content on each call.
        Older()->SaveToFile(older);
        Changed()->SaveToFile(newer);
        QProcess tool;
        tool.start(QStringLiteral(YART_RULES_BIN),
                   {QStringLiteral("diff"), QFile::decodeName(older.c_str()),
                    QFile::decodeName(newer.c_str())});
        // Waits up to a minute; false also covers a tool that could not be started.
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(DiffText(c.Session().Changes())),
                 QString::fromUtf8(tool.readAllStandardOutput()));

        // Each element the diff names is marked, and nothing else: the general data, the
        // critical-fault table and the sword changed, the flask added, and the skills' root lost
        // one.
        const TRuleTreeModel* model = c.e.form->TreeModel();
        // The expected lines are worked out from the list of changes and the real ones from the
        // colours in the tree, so an element missed or marked in excess shows up as a difference.
        QStringList expected;
        for (const TDiffChange& change : c.Session().Changes()) {
            // A removed element has no node in the document's tree, and a change of order marks no
            // element.
            if (change.Op == TChangeOp::Removed || change.Op == TChangeOp::Order) continue;
            if (!change.Element && change.List != rlGeneral) continue;  // a LastCode
            QModelIndex node;
            // The diff lists the critical-fault table under the general data, but the tree has a
            // separate node for it; the field's prefix tells the two apart.
            if (change.List == rlGeneral && change.Field.starts_with("CritFaultTable"))
                node = model->NodeOf({liCritFault, 0});
            else if (change.List == rlGeneral)
                node = c.e.Root(0);
            else
                node = model->NodeOf(c.e.form->Document().RefOf(
                    EditorList(change.List), change.Element, change.Element->Code));
            QVERIFY(node.isValid());
            const TElementRef ref = model->RefOf(node);
            const QString line =
                QStringLiteral("%1 %2 %3")
                    .arg(ref.IsValid() ? int(ref.List) : -1)
                    .arg(TRuleTreeModel::Value(node))
                    .arg(int(
                        ref.IsValid()
                            ? c.Session().Mark(ref.List, change.Element ? change.Element->Code : 0)
                            : TRuleTreeModel::TCompareMark::None));
            // An element with several changes, like the sword with its price and its attack, still
            // has one node and so one line.
            if (!expected.contains(line)) expected << line;
        }
        expected << QStringLiteral("-1 %1 0").arg(rkSkill);  // the root that lost a skill
        QStringList marks = c.TreeMarks(false);
        marks.sort();
        // The changes and the tree come in different orders, so both lists are sorted before they
        // are compared.
        expected.sort();
        QCOMPARE(marks, expected);
        QCOMPARE(c.Session().Mark(liWeapons, c.Set().Weapons.GetByIndex(0)->Code),
                 TRuleTreeModel::TCompareMark::Changed);
        QCOMPARE(
            c.Session().Mark(liItems, c.Set().Items.GetByIndex(c.Set().Items.LastIndex())->Code),
            TRuleTreeModel::TCompareMark::Added);
        QCOMPARE(c.Session().LostInKind(rkSkill), 1);

        // Only the changed: every row left shown is marked or holds one that is.
        c.mode->Panel()->OnlyChanged()->setChecked(true);
        for (const QString& line : c.TreeMarks(true))
            QVERIFY2(!line.startsWith(QLatin1String("unmarked")), qPrintable(line));
        // The same number of marked rows as without the filter: it must not hide a changed one.
        QCOMPARE(c.TreeMarks(true).size(), marks.size());
        c.mode->Panel()->OnlyChanged()->setChecked(false);
        // Unmarked elements come back, which also shows that the filter had hidden something.
        QVERIFY(!c.TreeMarks(true).filter(QStringLiteral("unmarked")).isEmpty());
    }

    void TheOtherVersionIsTakenInSteps() {
        TCompare c;
        const TElementRef sword{liWeapons, 0};
        c.e.form->SelectNode(c.e.form->TreeModel()->NodeOf(sword));
        QTreeWidget* fields = c.mode->Panel()->Fields();
        // Column 0 names the field, column 1 holds the document's value and column 2 the other
        // version's. The added attack exists only in the document, hence "(нет)" in column 2.
        QCOMPARE(fields->topLevelItemCount(), 2);
        QCOMPARE(fields->topLevelItem(0)->text(0), QStringLiteral("Атака 1"));
        QCOMPARE(fields->topLevelItem(0)->text(2), QStringLiteral("(нет)"));
        const int price = SampleSet()->Weapons.GetByIndex(0)->Price;
        QCOMPARE(fields->topLevelItem(1)->text(1), QString::number(price + 5));
        QCOMPARE(fields->topLevelItem(1)->text(2), QString::number(price));

        // The price from the other version, by its key; one step, undone by one undo.
        fields->setCurrentItem(fields->topLevelItem(1));
        // A key shortcut is delivered only in an active window, so the test waits for activation
        // before it sends Ctrl+3.
        c.e.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c.e.form.get()));
        fields->setFocus();
        QTest::keyClick(fields, Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(c.Set().Weapons.GetByIndex(0)->Price, price);
        // Equal values leave the list, so only the attack's row remains, at index 0.
        QCOMPARE(fields->topLevelItemCount(), 1);
        // A row only one side has: the whole array.
        fields->setCurrentItem(fields->topLevelItem(0));
        c.e.Get<QPushButton>("sbTakeOtherValue")->click();
        QCOMPARE(c.Set().Weapons.GetByIndex(0)->Attacks.size(),
                 SampleSet()->Weapons.GetByIndex(0)->Attacks.size());
        // With price and attacks both taken, nothing differs and the mark goes.
        QCOMPARE(c.Session().Mark(liWeapons, c.Set().Weapons.GetByIndex(0)->Code),
                 TRuleTreeModel::TCompareMark::None);
        // Two values were taken, so two undos are needed: the first brings the attack back, the
        // second the price.
        c.e.Click("sbUndo");
        c.e.Click("sbUndo");
        QCOMPARE(c.Set().Weapons.GetByIndex(0)->Price, price + 5);

        // The whole element.
        c.e.form->SelectNode(c.e.form->TreeModel()->NodeOf(sword));
        // Takes the price and the attacks together, where the field button needed two clicks.
        c.e.Get<QPushButton>("sbTakeOtherElement")->click();
        QCOMPARE(c.Session().Mark(liWeapons, c.Set().Weapons.GetByIndex(0)->Code),
                 TRuleTreeModel::TCompareMark::None);

        // The skill the document lost comes back with its code.
        QListWidget* removed = c.mode->Panel()->RemovedList();
        QCOMPARE(removed->count(), 1);
        QCOMPARE(removed->item(0)->text(), QStringLiteral("Умение «Мечи»"));
        removed->setCurrentRow(0);
        c.e.Get<QPushButton>("sbRestoreRemoved")->click();
        QVERIFY(c.Set().Skills.FindByCode(kSwords) != nullptr);
        QCOMPARE(c.Session().LostInKind(rkSkill), 0);
        QCOMPARE(removed->count(), 0);
        c.e.Click("sbUndo");
        QVERIFY(c.Set().Skills.FindByCode(kSwords) == nullptr);
        QCOMPARE(c.Session().LostInKind(rkSkill), 1);
    }

    // Choices are told in their words, flags by the words of their bits.
    void ChoicesAreToldInWords() {
        TEditor e;
        auto older = Older();
        auto newer = Older();
        TSpell* spell = newer->Spells.GetByIndex(0);
        spell->SpeedUnit = 1;
        // Bits 0 and 2 are set, so the panel must show captions 0 and 2 joined by a comma; 0 on
        // the other side reads "(нет)".
        spell->Components = 0b101;
        older->Spells.GetByIndex(0)->SpeedUnit = 0;
        older->Spells.GetByIndex(0)->Components = 0;
        e.form->Document().Replace(std::move(newer));
        auto* mode = e.form->findChild<TCompareMode*>();
        mode->Start(std::move(older), QStringLiteral("old.rules"));
        e.form->SelectNode(e.form->TreeModel()->NodeOf({liSpells, 0}));
        QTreeWidget* fields = mode->Panel()->Fields();
        QStringList rows;
        for (int i = 0; i < fields->topLevelItemCount(); ++i)
            rows << fields->topLevelItem(i)->text(1) + QStringLiteral(" | ") +
                        fields->topLevelItem(i)->text(2);
        const auto components = SpellComponentCaptions();
        QCOMPARE(rows, (QStringList{ToQt(SpellSpeedUnitNames()[1]).trimmed() + " | " +
                                        ToQt(SpellSpeedUnitNames()[0]).trimmed(),
                                    ToQt(components[0]).trimmed() + ", " +
                                        ToQt(components[2]).trimmed() + " | (нет)"}));
    }

    // Deleting the changed element on show, and undoing it, while the panel shows its fields.
    void DeletingTheElementOnShowKeepsThePanelTrue() {
        TCompare c;
        c.e.form->SelectNode(c.e.form->TreeModel()->NodeOf({liWeapons, 0}));
        QCOMPARE(c.mode->Panel()->Fields()->topLevelItemCount(), 2);
        const QString sword = ToQt(c.Set().Weapons.GetByIndex(0)->Name);
        // The scripted answers must be queued before the click that asks for them.
        c.e.dialogs->warningAnswers = {true, true};
        c.e.Click("sbDelete");
        QVERIFY(c.Set().Weapons.Count() == SampleSet()->Weapons.Count() - 1);
        QVERIFY(!c.Session().Stale());
        // At least the skill missing from the start and the sword just deleted.
        QVERIFY(c.mode->Panel()->RemovedList()->count() >= 2);
        // Matched by part of the text, since an entry puts the kind before the name, as in "Умение
        // «Мечи»".
        QVERIFY(!c.mode->Panel()->RemovedList()->findItems(sword, Qt::MatchContains).isEmpty());
        c.e.Click("sbUndo");
        QCOMPARE(c.Set().Weapons.Count(), SampleSet()->Weapons.Count());
        c.e.form->SelectNode(c.e.form->TreeModel()->NodeOf({liWeapons, 0}));
        QCOMPARE(c.mode->Panel()->Fields()->topLevelItemCount(), 2);
    }

    void ComparesWithTheSavedFile() {
        TEditor e;
        QTemporaryDir dir;
        auto rs = SampleSet();
        rs->FileName = QFile::encodeName(dir.filePath("set.rules")).toStdString();
        rs->Unnamed = false;
        // Written before the set moves into the document, so file and document start equal and the
        // author's change is the only difference.
        rs->SaveToFile(rs->FileName);
        e.form->Document().Replace(std::move(rs));
        auto* mode = e.form->findChild<TCompareMode*>();
        {
            // The braces end the step's life before the comparison starts.
            TRuleChange step(e.form->Document(), QStringLiteral("имя"));
            step.General().Author = W("Другой");
            step.Commit();
        }
        mode->CompareWithSaved();
        QVERIFY(mode->Session());
        QCOMPARE(int(mode->Session()->Changes().size()), 1);
        QCOMPARE(mode->Session()->Mark(liGeneral, 0), TRuleTreeModel::TCompareMark::Changed);
        // Saved: nothing changed since.
        e.Click("sbSave");
        // Saving keeps the session open but compares anew, so its list of changes becomes empty.
        QVERIFY(mode->Session());
        QVERIFY(mode->Session()->Changes().empty());
        mode->End();
        QVERIFY(!mode->Session());
        // Ending the comparison must also clear the colours from the tree.
        QVERIFY(!e.form->TreeModel()->data(e.Root(0), Qt::BackgroundRole).isValid());
    }
};

}  // namespace

QTEST_MAIN(CompareViewTest)
#include "compare_view_test.moc"
