// The live problem count: the tool bar's counter and the tree's marks follow every kind of change
// of the document, the count changes nothing, a large set is counted on the other thread, and a
// click on the counter opens the validation window.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "uEditorTestKit.h"
#include "uProblemCount.h"
#include "uRuleDocument.h"
#include "uSetCopy.h"
#include "uValidateForm.h"
#include "uValidation.h"

namespace {

QString CounterText(const TEditor& e) {
    return e.Get<QToolButton>("lbProblems")->text();
}

int64_t Expected() {
    return CountProblems(RuleDocument().Set()).Faults;
}

// The number of faults the validation reports for an exact copy of the current set.
int64_t Validated() {
    TRuleSet copy;
    if (!copy.LoadFromBytes(RuleDocument().Set().SaveToBytes(), true)) return -1;
    TMessageList list;
    if (Validate(copy, &list)) return 0;
    const std::string last = list.Text(list.Count() - 1);
    const std::string prefix = W("[Правила] Неудача. В текущем наборе правил обнаружено ");
    return last.starts_with(prefix) ? std::stoll(last.substr(prefix.size())) : -1;
}

bool Red(const QModelIndex& node) {
    return node.data(Qt::ForegroundRole).isValid();
}

}  // namespace

class ProblemsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { ResetRuleSet(SampleSet()); }

    void texts() {
        QCOMPARE(TProblemCounter::Text(0), QStringLiteral("Ошибок нет"));
        QCOMPARE(TProblemCounter::Text(3), QStringLiteral("Ошибок: 3"));
    }

    // Every kind of step moves the count, the marks follow, and nothing of the set changes by
    // being counted.
    void followsEveryKindOfChange() {
        TEditor e;
        TRuleDocument& doc = e.form->Document();
        TProblemCounter* counter = e.form->Problems();
        QTRY_VERIFY(!counter->Pending());
        const int64_t start = counter->Count();
        QCOMPARE(start, Expected());
        QVERIFY(start > 0);  // the sample set names no armour skill, no natural weapons...
        QCOMPARE(CounterText(e), TProblemCounter::Text(start));
        QVERIFY(counter->Marked(liGeneral, 0));
        QVERIFY(Red(e.Node({rkGeneral})));
        QVERIFY(!Red(e.Node({rkRace})));  // a folder is never marked

        const QByteArray before = QByteArray::fromStdString(doc.Set().SaveToBytes());
        counter->CountNow();
        QCOMPARE(QByteArray::fromStdString(doc.Set().SaveToBytes()), before);

        auto settle = [&] {
            QTRY_VERIFY(!counter->Pending());
            QCOMPARE(counter->Count(), Expected());
            QCOMPARE(CounterText(e), TProblemCounter::Text(counter->Count()));
        };
        // An edit: a skill loses its name.
        const TElementRef swords = doc.RefOfCode(liSkills, doc.Set().Skills.GetByIndex(0)->Code);
        const int32_t swordsCode = doc.Element(swords)->Code;
        QVERIFY(!counter->Marked(liSkills, swordsCode));
        doc.Edit(swords, QStringLiteral("имя"), [](TAtom& a) { a.Name.clear(); });
        settle();
        QCOMPARE(counter->Count(), start + 1);
        QVERIFY(counter->Marked(liSkills, swordsCode));
        const QModelIndex node = e.form->TreeModel()->NodeOf(swords);
        QVERIFY(Red(node));
        QVERIFY(!node.data(Qt::ToolTipRole).toString().isEmpty());
        // An undo and a redo.
        doc.Undo();
        settle();
        QCOMPARE(counter->Count(), start);
        QVERIFY(!Red(e.form->TreeModel()->NodeOf(swords)));
        doc.Redo();
        settle();
        QCOMPARE(counter->Count(), start + 1);
        // An add: a race without a name.
        doc.Add(liRaces, [](TAtom& a) { a.Name.clear(); });
        settle();
        QCOMPARE(counter->Count(), start + 2);
        // A delete: the nameless skill goes; a weapon attack naming it would now name nothing.
        TRuleChange arm(doc, QStringLiteral("атака"));
        TWeapon& sword = static_cast<TWeapon&>(arm.Edit({liWeapons, 0}));
        sword.AddAttack();
        sword.Attacks.back().Skill = swordsCode;
        sword.Attacks.back().CritTable = doc.Set().CritTables.GetByIndex(0)->Code;
        arm.Commit();
        settle();
        const int64_t armed = counter->Count();
        doc.Remove({swords}, QStringLiteral("удаление"));
        settle();
        // The nameless skill's fault is gone; the attack's skill is a dead reference which the
        // validation clears and then reports as an attack without a skill: one fault, as the
        // validation counts it.
        QCOMPARE(counter->Count(), armed - 1 + 1);
        QCOMPARE(counter->Count(), Validated());
        QVERIFY(counter->Marked(liWeapons, doc.Set().Weapons.GetByIndex(0)->Code));
        QCOMPARE(doc.Set().Weapons.GetByIndex(0)->Attacks.back().Skill, swordsCode);  // untouched
        // Another set.
        ResetRuleSet(SampleSet());
        settle();
        QCOMPARE(counter->Count(), start);
    }

    // A set above the limit is counted on the set itself, in slices between the window's events.
    void largeSetCountedInSlices() {
        TEditor e;
        TProblemCounter* counter = e.form->Problems();
        counter->SetInlineLimit(0);
        counter->SetDelay(10);
        TRuleDocument& doc = e.form->Document();
        doc.Edit({liRaces, 0}, QStringLiteral("имя"), [](TAtom& a) { a.Name.clear(); });
        QSignalSpy counted(counter, &TProblemCounter::Counted);
        for (int i = 0; i < 5; ++i)  // a burst: only the last state's count is shown
            doc.Add(liItems, [](TAtom& a) { a.Name.clear(); });
        QTRY_VERIFY_WITH_TIMEOUT(!counter->Pending(), 10'000);
        QCOMPARE(counter->Count(), Expected());
        QCOMPARE(counted.size(), 1);
        QVERIFY(counter->Marked(liRaces, doc.Set().Races.GetByIndex(0)->Code));
    }

    // A count at once that takes longer than its budget makes the next counts of a set that
    // large run in slices; they still give the same count.
    void slowCountMovesToSlices() {
        TEditor e;
        TProblemCounter* counter = e.form->Problems();
        counter->SetDelay(10);
        TRuleDocument& doc = e.form->Document();
        const int64_t elements = doc.Set().ElementCount();
        QVERIFY(counter->InlineLimit() >= elements);
        counter->SetInlineBudget(0);
        doc.Edit({liRaces, 0}, QStringLiteral("имя"), [](TAtom& a) { a.Name.clear(); });
        QTRY_VERIFY_WITH_TIMEOUT(!counter->Pending(), 10'000);
        QCOMPARE(counter->InlineLimit(), elements - 1);
        doc.Add(liItems, [](TAtom& a) { a.Name.clear(); });
        QTRY_VERIFY_WITH_TIMEOUT(!counter->Pending(), 10'000);
        QCOMPARE(counter->Count(), Expected());
    }

    // The copy made in slices is the set as it is when the copy is done: a change between two
    // slices starts it again, and no slice runs while a step is half made.
    void copyInSlices() {
        ResetRuleSet(SampleSet());
        TRuleDocument& doc = RuleDocument();
        TSetCopier copier(doc);
        copier.SetSliceBytes(1);  // a slice an element
        std::shared_ptr<TSetPieces> copy;
        int answers = 0;
        auto take = [&](std::shared_ptr<TSetPieces> pieces) {
            copy = std::move(pieces);
            ++answers;
        };
        copier.Request(take);  // its first slice is made
        QVERIFY(copier.Busy());
        doc.Edit({liRaces, 0}, QStringLiteral("имя"), [](TAtom& a) { a.Name = W("Другое"); });
        copier.Request(take);  // answered by the copy under way
        QTRY_VERIFY(!copier.Busy());
        QCOMPARE(answers, 2);
        QVERIFY(copy->size() > 10);
        QVERIFY(TSaveInPieces::Join(*copy) == doc.Set().SaveToBytes());

        const std::string before = doc.Set().SaveToBytes();
        {
            TRuleChange step(doc, QStringLiteral("шаг"));
            step.Edit({liRaces, 0}).Name = W("Наполовину");
            copier.Request(take);
            QTest::qWait(50);
            QVERIFY(copier.Busy());
            QCOMPARE(answers, 2);
        }  // dropped: the set is as it was
        QTRY_VERIFY(!copier.Busy());
        QCOMPARE(answers, 3);
        QVERIFY(TSaveInPieces::Join(*copy) == before);
    }

    // A count overtaken by a change is never shown: the count under way is dropped and only
    // the count of the set as it is now reaches the counter, once.
    void countOvertakenByAChangeIsNotShown() {
        TEditor e;
        TProblemCounter* counter = e.form->Problems();
        QTRY_VERIFY(!counter->Pending());
        const int64_t start = counter->Count();
        counter->SetInlineLimit(0);
        counter->SetSliceElements(1);
        TRuleDocument& doc = e.form->Document();
        QSignalSpy counted(counter, &TProblemCounter::Counted);
        doc.Add(liRaces, [](TAtom& a) { a.Name.clear(); });
        QElapsedTimer waited;
        waited.start();
        while (!counter->Counting() && waited.elapsed() < 10'000)
            QCoreApplication::processEvents();
        QVERIFY(counter->Counting());  // the count is under way, in slices
        doc.Add(liItems, [](TAtom& a) { a.Name.clear(); });
        QTRY_VERIFY_WITH_TIMEOUT(!counter->Pending(), 10'000);
        QCOMPARE(counter->Count(), start + 2);
        QCOMPARE(counted.size(), 1);
        QCOMPARE(counted[0][0].value<int64_t>(), start + 2);
    }

    void clickOpensTheValidationWindow() {
        TEditor e;
        QTRY_VERIFY(!e.form->Problems()->Pending());
        e.Click("lbProblems");
        auto* form = e.Get<TValidateForm>("ValidateForm");
        QVERIFY(form->isVisible());
        QVERIFY(form->LineCount() > 2);
    }
};

QTEST_MAIN(ProblemsTest)
#include "problems_test.moc"
