// Faults the monkey found, each as the short list of steps it shrank to, played on the real
// window.
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "uEditorTestKit.h"
#include "uValidation.h"

class MonkeyFindsTest : public QObject {
    Q_OBJECT
  private slots:
    // validate, save as, undo ×2: the undo takes back the repair the saved file holds, so the set
    // differs from the file and is modified again (it was shown unmodified, and Save did nothing).
    void undoingASavedRepairIsAChange() {
        auto set = SampleSet();
        set->Races.GetByIndex(0)->Skills.SkillGroup = 77;  // names no skill group
        ResetRuleSet(std::move(set));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("набор.rules"));
        TEditor e;
        TRuleDocument& doc = e.form->Document();
        e.Click("sbValidate");
        QVERIFY(!doc.Modified());  // a repair alone is no change
        e.dialogs->saveNames = {file};
        e.Click("sbSaveAs");
        QVERIFY(!doc.Modified());
        const std::string saved = doc.Set().SaveToBytes();
        e.Click("sbUndo");
        e.Click("sbUndo");
        QVERIFY(doc.Set().SaveToBytes() != saved);
        QCOMPARE(doc.Set().Races.GetByIndex(0)->Skills.SkillGroup, 77);
        QVERIFY(doc.Modified());
        QVERIFY(e.Caption().contains(QStringLiteral("[*")));
        e.Click("sbRedo");  // the repair again: the set is the file's once more
        QVERIFY(doc.Set().SaveToBytes() == saved);
        QVERIFY(!doc.Modified());
    }

    // A cell of the demands opened (F2) and left as it was, then the spell stored (shrunk from
    // validate, undo ×2, F2 on a demand): the demands the grid does not show (of a skill of
    // another group, of a skill that is not there) stay. They were dropped, as if the user had
    // edited the demands.
    void aCellLeftAsItWasKeepsTheHiddenDemands() {
        auto set = SampleSet();
        TSpell* spell = set->Spells.GetByIndex(0);
        spell->SkillGroup = sample::kMagic;
        spell->AddDemand(set->Skills.GetByIndex(1)->Code, 3);  // of the group
        spell->AddDemand(sample::kSwords, 2);                  // of another group
        spell->AddDemand(88, 1);                               // of no skill
        const std::vector<TSpellDemand> demands = spell->Demands;
        ResetRuleSet(std::move(set));
        TEditor e;
        e.form->resize(1200, 950);
        e.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e.form.get()));
        e.Select({rkSpell, RuleSet().Spells.GetByIndex(0)->Code});
        auto* grid = e.Get<QTableView>("ceSpellDemands");
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QTest::keyClick(grid, Qt::Key_F2);
        QVERIFY(grid->viewport()->findChild<QLineEdit*>());
        auto* name = e.Get<QLineEdit>("ceName");
        name->setFocus();
        QTest::keyClick(name, Qt::Key_End);
        TypeText(name, QStringLiteral("!"));
        e.Select({rkRace});
        const TSpell& stored = *RuleSet().Spells.GetByIndex(0);
        QCOMPARE(Cp(stored.Name), QStringLiteral("Огненный шар!"));
        QCOMPARE(stored.DemandCount(), int32_t(demands.size()));
        for (size_t i = 0; i < demands.size(); ++i) {
            QCOMPARE(stored.Demands[i].Skill, demands[i].Skill);
            QCOMPARE(stored.Demands[i].Value, demands[i].Value);
        }
    }

    // The window destroyed while it is shown and active, the focus in its tree (the end of every
    // monkey session): the tree hears of losing the focus while the window is half destroyed,
    // and the copy-and-paste keys' filter asked the window (no longer one) for its tree, which
    // the sanitizers report. This program runs under them too.
    void destroyedWithTheFocusInTheTree() {
        ResetRuleSet(SampleSet());
        auto e = std::make_unique<TEditor>();
        e->form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e->form.get()));
        e->Tree()->setFocus();
        QCOMPARE(QApplication::focusWidget(), e->Tree());
        e.reset();
        QVERIFY(!QApplication::activeWindow() ||
                QApplication::activeWindow()->objectName() != QStringLiteral("RuleEditForm"));
    }
};

QTEST_MAIN(MonkeyFindsTest)
#include "monkey_finds_test.moc"
