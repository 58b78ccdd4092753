// The secondary windows: validation with the jump to an element, the new-rule-set dialog and the
// About box.
#include <QLabel>
#include <QListWidget>
#include <QMovie>
#include <QRadioButton>

#include "uAboutForm.h"
#include "uCreateForm.h"
#include "uEditorTestKit.h"
#include "uValidateForm.h"

using namespace sample;

namespace {

TAnchor Anchor(int32_t kind, int32_t node, int32_t subNode) {
    return {8, kind, node, subNode};
}

}  // namespace

class WindowsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { ResetRuleSet(SampleSet()); }

    void secondaryWindowsStartHidden() {
        TEditor e;
        for (const char* name : {"AboutForm", "ValidateForm", "CreateForm"}) {
            QWidget* w = e.Get<QWidget>(name);
            QVERIFY2(w->isWindow() && !w->isVisible(), name);
        }
    }

    // The validate command stores the open panel first and shows the messages.
    void validateCommandShowsMessages() {
        TEditor e;
        e.Select({6, 2});
        e.Get<QLineEdit>("ceName")->setText(QString());
        e.Click("sbValidate");
        auto* form = e.Get<TValidateForm>("ValidateForm");
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Проверка набора правил"));
        QListWidget* list = e.Get<QListWidget>("ceErrList");
        QCOMPARE(list->item(0)->text(), QStringLiteral("[Правила] Проверка ссылок..."));
        QVERIFY(list->count() >= 3);
        QVERIFY(list->item(list->count() - 1)->text().startsWith(QStringLiteral("[Правила] ")));
        // The unnamed race is reported, and its line leads back to it.
        QList<QListWidgetItem*> race =
            list->findItems(QStringLiteral("[Расы/] Не задано имя объекта"), Qt::MatchExactly);
        QCOMPARE(race.size(), 1);
        e.Select({6});
        list->setCurrentItem(race[0]);
        e.Get<QToolButton>("SpeedButton3")->click();
        QCOMPARE(e.Tree()->currentItem(), e.Node({6, 2}));

        // "Проверить" works on the set as stored: a name typed but not stored is not seen yet.
        e.Get<QLineEdit>("ceName")->setText(QStringLiteral("Эльфы"));
        form->findChild<QToolButton*>("SpeedButton1")->click();
        QCOMPARE(list->findItems(QStringLiteral("[Расы/] Не задано имя объекта"), Qt::MatchExactly)
                     .size(),
                 1);
        e.Click("sbValidate");
        QCOMPARE(list->findItems(QStringLiteral("[Расы/] Не задано имя объекта"), Qt::MatchExactly)
                     .size(),
                 0);

        // Closing empties the list; the next validation fills it afresh.
        e.Get<QToolButton>("SpeedButton2")->click();
        QVERIFY(!form->isVisible());
        QCOMPARE(list->count(), 0);
        e.Click("sbValidate");
        QVERIFY(form->isVisible());
        QCOMPARE(list->item(0)->text(), QStringLiteral("[Правила] Проверка ссылок..."));
    }

    void jumpByAnchor_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("node");
        QTest::addColumn<int>("subNode");
        QTest::addColumn<QList<int>>("expected");  // empty: nothing is selected
        QTest::newRow("skill in its group") << 5 << kMagic << 3 << QList<int>{5, kMagic, 3};
        QTest::newRow("prize of level III") << 4 << 6 << kPrize3 << QList<int>{4, 6, kPrize3};
        QTest::newRow("race") << 6 << 2 << 0 << QList<int>{6, 2};
        QTest::newRow("general data") << 20 << 0 << 0 << QList<int>{20};
        QTest::newRow("summary line") << 0 << 0 << 0 << QList<int>{};
        QTest::newRow("unknown element") << 6 << 99 << 0 << QList<int>{};
        QTest::newRow("unknown sub-node") << 5 << kMagic << 99 << QList<int>{};
    }
    void jumpByAnchor() {
        QFETCH(int, kind);
        QFETCH(int, node);
        QFETCH(int, subNode);
        QFETCH(QList<int>, expected);
        TEditor e;
        e.Select({7, 1});
        auto* form = e.Get<TValidateForm>("ValidateForm");
        TStringList lines;
        lines.AddAnchored("[x] first", TAnchor{});
        lines.AddAnchored("[x] target", Anchor(kind, node, subNode));
        form->ShowMessages(lines);
        form->ErrorList()->setCurrentRow(1);
        form->ceErrListDblClick();
        QTreeWidgetItem* want = expected.isEmpty() ? e.Node({7, 1}) : e.Node(expected);
        QCOMPARE(e.Tree()->currentItem(), want);
    }

    // With no line selected the first line is taken: the all-zero opening line selects nothing.
    void jumpWithoutSelectionTakesTheFirstLine() {
        TEditor e;
        e.Select({7, 1});
        auto* form = e.Get<TValidateForm>("ValidateForm");
        form->ceErrListDblClick();  // empty list: nothing happens
        TStringList lines;
        lines.AddAnchored("[x] first", TAnchor{});
        lines.AddAnchored("[x] second", Anchor(6, 1, 0));
        form->ShowMessages(lines);
        form->ErrorList()->clearSelection();
        e.Get<QToolButton>("SpeedButton3")->click();
        QCOMPARE(e.Tree()->currentItem(), e.Node({7, 1}));
    }

    // The jump stores the panel of the node it leaves; a deleted element is not found.
    void jumpAfterDeleteSelectsNothing() {
        TEditor e;
        auto* form = e.Get<TValidateForm>("ValidateForm");
        TStringList lines;
        lines.AddAnchored("[x] race", Anchor(6, 2, 0));
        form->ShowMessages(lines);
        e.Select({6, 2});
        e.dialogs->warningAnswers << true;
        e.Click("sbDelete");
        e.Select({7, 1});
        e.Get<QLineEdit>("ceName")->setText(QStringLiteral("Маг"));
        form->ErrorList()->setCurrentRow(0);
        form->ceErrListDblClick();
        QCOMPARE(e.Tree()->currentItem(), e.Node({7, 1}));
        QCOMPARE(Cp(RuleSet().Classes.FindByCode(1)->Name), QStringLiteral("Воин"));
        lines.Clear();
        lines.AddAnchored("[x] race", Anchor(6, 1, 0));
        form->ShowMessages(lines);
        form->ErrorList()->setCurrentRow(0);
        form->ceErrListDblClick();
        QCOMPARE(e.Tree()->currentItem(), e.Node({6, 1}));
        QCOMPARE(Cp(RuleSet().Classes.FindByCode(1)->Name), QStringLiteral("Маг"));
    }

    void newEmptySetWithoutChangesAsksNothing() {
        TEditor e;
        e.Click("sbNew");
        auto* form = e.Get<TCreateForm>("CreateForm");
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Новый набор правил"));
        QVERIFY(e.Get<QRadioButton>("rbKernel2")->isChecked());
        e.Get<QRadioButton>("rbKernel1")->setChecked(true);
        e.Get<QToolButton>("sbOK")->click();
        QCOMPARE(e.dialogs->Total(), 0);
        QVERIFY(!form->isVisible());
        QCOMPARE(RuleSet().Attributes.Count(), 0);
        QCOMPARE(RuleSet().Races.Count(), 0);
        QCOMPARE(Cp(RuleSet().BaseVersion), QStringLiteral("нет"));
        QCOMPARE(e.Get<QLineEdit>("ceMainBaseVersion")->text(), QStringLiteral("нет"));
        // Roots and folders only, with the critical-fault table.
        QCOMPARE(e.Node({1})->childCount(), 4);
        QCOMPARE(e.Node({3})->childCount(), 1);
        QCOMPARE(e.Node({6})->childCount(), 0);
        QCOMPARE(e.Tree()->currentItem(), e.Node({20}));
        QVERIFY(e.Get<QToolButton>("sbSave")->isEnabled());
        QCOMPARE(e.Caption(), QStringLiteral("Редактор правил ЯРТ [*noname.rules]"));
        // The dialog keeps the last choice.
        e.Click("sbNew");
        QVERIFY(e.Get<QRadioButton>("rbKernel1")->isChecked());
    }

    void newSetWithTheStandardKernel() {
        TEditor e;
        e.Click("sbNew");
        e.Get<QToolButton>("sbOK")->click();
        QCOMPARE(RuleSet().Attributes.Count(), 124);
        QCOMPARE(RuleSet().Traits.Count(), 35);
        QCOMPARE(Cp(RuleSet().BaseVersion), QStringLiteral("ядро 2.01"));
        QVERIFY(RuleSet().Modified && RuleSet().Unnamed);
        int nodes = 0;
        for (int folder = 1; folder <= 4; ++folder)
            nodes += e.Node({1, folder})->childCount();
        QCOMPARE(nodes, 124);
    }

    void newSetWithUnsavedChanges_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("created");
        QTest::newRow("cancel") << int(TDialogs::Cancel) << false;
        QTest::newRow("no") << int(TDialogs::No) << true;
    }
    void newSetWithUnsavedChanges() {
        QFETCH(int, answer);
        QFETCH(bool, created);
        TEditor e;
        e.Select({6, 1});
        e.Get<QLineEdit>("ceName")->setText(QStringLiteral("Орки"));
        e.Click("sbNew");
        e.Get<QRadioButton>("rbKernel1")->setChecked(true);
        e.dialogs->confirmAnswers << TDialogs::Answer(answer);
        e.Get<QToolButton>("sbOK")->click();
        QCOMPARE(e.dialogs->confirms, QStringList{"Сохранить набор правил \"Пробный набор\"?"});
        QCOMPARE(e.Get<QWidget>("CreateForm")->isVisible(), !created);
        QCOMPARE(RuleSet().Races.Count(), created ? 0 : 3);
        if (!created) QCOMPARE(Cp(RuleSet().Races.FindByCode(1)->Name), QStringLiteral("Орки"));
    }

    void aboutBox() {
        TEditor e;
        e.Click("sbAbout");
        auto* about = e.Get<TAboutForm>("AboutForm");
        QVERIFY(about->isVisible());
        QCOMPARE(about->windowTitle(), QStringLiteral("О программе"));
        QCOMPARE(e.Get<QLabel>("lbVersion")->text(), QStringLiteral(YART_VERSION));
        QVERIFY(e.Get<QLabel>("imgSign")->movie()->isValid());
        QCOMPARE(e.Get<TLinkLabel>("Label7")->Address(), e.Get<TLinkLabel>("Label7")->text());
        QVERIFY(e.Get<TLinkLabel>("Label8")->Address().startsWith("mailto:"));
        QCOMPARE(e.Get<TLinkLabel>("Label8")->Address(), e.Get<TLinkLabel>("Label14")->Address());
        QCOMPARE(e.Get<TLinkLabel>("Label9")->Address(), e.Get<TLinkLabel>("Label17")->Address());
        QVERIFY(e.Get<TLinkLabel>("Label8")->Address() != e.Get<TLinkLabel>("Label9")->Address());
        about->findChild<QToolButton*>("SpeedButton1")->click();
        QVERIFY(!about->isVisible());
    }
};

QTEST_MAIN(WindowsTest)
#include "windows_test.moc"
