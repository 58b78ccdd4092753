// Faults the monkey found, each as the short list of steps it shrank to, played on the real
// window.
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
};

QTEST_MAIN(MonkeyFindsTest)
#include "monkey_finds_test.moc"
