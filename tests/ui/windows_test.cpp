// The secondary windows: validation with the jump to an element, the new-rule-set dialog and the
// About box.
#include <QLabel>
#include <QListView>
#include <QMovie>
#include <QRadioButton>

#include "uAboutForm.h"
#include "uCreateForm.h"
#include "uEditorTestKit.h"
#include "uValidateForm.h"

using namespace sample;

namespace {

// Builds an anchor for a message line. The first field stays at 8 in these tests, which vary only
// the kind, node and sub-node; a default TAnchor{} serves as the line that leads nowhere.
TAnchor Anchor(int32_t kind, int32_t node, int32_t subNode) {
    return {8, kind, node, subNode};
}

QString Line(const QListView* list, int row) {
    return list->model()->index(row, 0).data().toString();
}

int LineCount(const QListView* list) {
    return list->model()->rowCount();
}

// The rows whose text is exactly this.
QModelIndexList Find(const QListView* list, const QString& text) {
    QAbstractItemModel* model = list->model();
    // An empty model has no row 0 to start the search from. Below, -1 asks match for every hit
    // instead of the first one, so the size of the result also shows a message reported twice.
    if (model->rowCount() == 0) return {};
    return model->match(model->index(0, 0), Qt::DisplayRole, text, -1, Qt::MatchExactly);
}

void SetCurrentRow(QListView* list, int row) {
    list->setCurrentIndex(list->model()->index(row, 0));
}

}  // namespace

// Each test builds its own TEditor over the sample set, finds windows and controls by object name,
// and compares tree positions as paths: {6, 2} is root 6 and under it the race with code 2. The
// rule set is global, so a test can check what was really stored, not just what a widget displays.
class WindowsTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this before every test function and again for each data row, so a test may
    // rename, delete or replace elements without affecting the next one.
    void init() { ResetRuleSet(SampleSet()); }

    void secondaryWindowsStartHidden() {
        TEditor e;
        for (const char* name : {"AboutForm", "ValidateForm", "CreateForm"}) {
            QWidget* w = e.Get<QWidget>(name);
            // The name is passed as the failure message, since the line number alone would not
            // tell which pass of the loop failed.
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
        QListView* list = e.Get<QListView>("ceErrList");
        QCOMPARE(Line(list, 0), QStringLiteral("[Правила] Проверка ссылок..."));
        QVERIFY(LineCount(list) >= 3);
        QVERIFY(Line(list, LineCount(list) - 1).startsWith(QStringLiteral("[Правила] ")));
        // The unnamed race is reported, and its line leads back to it.
        QModelIndexList race = Find(list, QStringLiteral("[Расы/] Не задано имя объекта"));
        QCOMPARE(race.size(), 1);
        // Moves away from the race first; otherwise the jump would end where it began and the
        // check would prove nothing.
        e.Select({6});
        list->setCurrentIndex(race[0]);
        e.Get<QToolButton>("SpeedButton3")->click();
        QCOMPARE(e.Current(), e.Node({6, 2}));

        // "Проверить" works on the set as stored: a name typed but not stored is not seen yet.
        e.Get<QLineEdit>("ceName")->setText(QStringLiteral("Эльфы"));
        // Looked up below the form itself, because the About box has a button of the same name and
        // a search by name alone could find that one.
        form->findChild<QToolButton*>("SpeedButton1")->click();
        QCOMPARE(Find(list, QStringLiteral("[Расы/] Не задано имя объекта")).size(), 1);
        e.Click("sbValidate");
        QCOMPARE(Find(list, QStringLiteral("[Расы/] Не задано имя объекта")).size(), 0);

        // Closing empties the list; the next validation fills it afresh.
        e.Get<QToolButton>("SpeedButton2")->click();
        QVERIFY(!form->isVisible());
        // Closing goes further than hiding: the view's model has to be empty as well, so no line
        // about an outdated set remains.
        QCOMPARE(LineCount(list), 0);
        e.Click("sbValidate");
        QVERIFY(form->isVisible());
        QCOMPARE(Line(list, 0), QStringLiteral("[Правила] Проверка ссылок..."));
    }

    // A perk with a long name and many faulty changes: one line for each change, each led by the
    // perk's place and made when asked for; each line leads to the perk; closing lets the lines go.
    void manyLinesAboutOneElement() {
        TPerk* perk = RuleSet().Perks.AddNew();
        perk->Name = std::string(30000, 'N');
        // Each change names object 0, which is what gets reported. With a place of 30000
        // characters before each of 20000 messages, the full texts would come to over 600 million
        // characters, hence lines made on request.
        perk->Changes.assign(20000, PerkChange{ckAttributeChange, 0, 0});
        TEditor e;
        e.Click("sbValidate");
        auto* form = e.Get<TValidateForm>("ValidateForm");
        QListView* list = form->ErrorList();
        QVERIFY(LineCount(list) > 20000);
        const QModelIndexList last =
            Find(list, QStringLiteral("[Особенности и призы/") + QString(30000, QLatin1Char('N')) +
                           QStringLiteral("] Не задан объект  изменения 20000"));
        QCOMPARE(last.size(), 1);
        // The messages of one perk stand in the order of its changes, so 19999 rows above the line
        // for change 20000 is the line for change 1. The form's own text and the view's must agree
        // there.
        QCOMPARE(form->LineText(last[0].row() - 19999), Line(list, last[0].row() - 19999));
        QVERIFY(form->LineText(last[0].row() - 19999).endsWith(QStringLiteral("изменения 1")));
        e.Select({20});
        list->setCurrentIndex(last[0]);
        form->ceErrListDblClick();
        // A perk sits one level deeper than a race: root 4, then the folder worked out from the
        // perk, then its code.
        QCOMPARE(e.Current(), e.Node({4, PerkFolder(*perk), perk->Code}));
        form->close();
        QCOMPARE(form->LineCount(), 0);
    }

    // Each row gives the three numbers of an anchor and the tree path the jump should end on. A
    // sub-node of 0 adds no step to the path: 6, 2, 0 leads to {6, 2}, and 20, 0, 0 to {20}.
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
        // The group exists and only the skill is missing; the jump must not settle for the group's
        // folder instead.
        QTest::newRow("unknown sub-node") << 5 << kMagic << 99 << QList<int>{};
    }
    void jumpByAnchor() {
        QFETCH(int, kind);
        QFETCH(int, node);
        QFETCH(int, subNode);
        QFETCH(QList<int>, expected);
        TEditor e;
        // A starting node that no data row expects, so staying put and jumping can be told apart.
        e.Select({7, 1});
        auto* form = e.Get<TValidateForm>("ValidateForm");
        TMessageList lines;
        lines.Add("x", "first", TAnchor{});
        // The target is the second line, so a form that ignored the current row and took the first
        // would fail the rows that expect a jump.
        lines.Add("x", "target", Anchor(kind, node, subNode));
        form->ShowMessages(std::move(lines));
        SetCurrentRow(form->ErrorList(), 1);
        form->ceErrListDblClick();
        QModelIndex want = expected.isEmpty() ? e.Node({7, 1}) : e.Node(expected);
        QCOMPARE(e.Current(), want);
    }

    // With no line selected the first line is taken: the all-zero opening line selects nothing.
    void jumpWithoutSelectionTakesTheFirstLine() {
        TEditor e;
        e.Select({7, 1});
        auto* form = e.Get<TValidateForm>("ValidateForm");
        form->ceErrListDblClick();  // empty list: nothing happens
        TMessageList lines;
        lines.Add("x", "first", TAnchor{});
        // This line leads to a real race, so taking it by mistake would move the selection and
        // fail the test.
        lines.Add("x", "second", Anchor(6, 1, 0));
        form->ShowMessages(std::move(lines));
        form->ErrorList()->clearSelection();
        e.Get<QToolButton>("SpeedButton3")->click();
        QCOMPARE(e.Current(), e.Node({7, 1}));
    }

    // The jump stores the panel of the node it leaves; a deleted element is not found.
    void jumpAfterDeleteSelectsNothing() {
        TEditor e;
        auto* form = e.Get<TValidateForm>("ValidateForm");
        TMessageList lines;
        lines.Add("x", "race", Anchor(6, 2, 0));
        form->ShowMessages(std::move(lines));
        e.Select({6, 2});
        // The answer is queued before the click, because the question is asked while the click is
        // being handled.
        e.dialogs->warningAnswers << true;
        e.Click("sbDelete");
        e.Select({7, 1});
        e.Get<QLineEdit>("ceName")->setText(QStringLiteral("Маг"));
        SetCurrentRow(form->ErrorList(), 0);
        form->ceErrListDblClick();
        QCOMPARE(e.Current(), e.Node({7, 1}));
        // The jump found no element, so the class panel was never left and the typed name is not
        // in the set yet.
        QCOMPARE(Cp(RuleSet().Classes.FindByCode(1)->Name), QStringLiteral("Воин"));
        // The list was moved from above, which leaves its content unspecified; clearing it gives a
        // known empty list to fill again.
        lines.Clear();
        lines.Add("x", "race", Anchor(6, 1, 0));
        form->ShowMessages(std::move(lines));
        SetCurrentRow(form->ErrorList(), 0);
        form->ceErrListDblClick();
        QCOMPARE(e.Current(), e.Node({6, 1}));
        // This jump succeeds and leaves the class node, so the name typed before the failed jump
        // is stored now.
        QCOMPARE(Cp(RuleSet().Classes.FindByCode(1)->Name), QStringLiteral("Маг"));
    }

    void newEmptySetWithoutChangesAsksNothing() {
        TEditor e;
        e.Click("sbNew");
        auto* form = e.Get<TCreateForm>("CreateForm");
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Новый набор правил"));
        // The second choice is preset, so the empty set has to be picked explicitly here, while
        // newSetWithTheStandardKernel just presses OK.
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
        QCOMPARE(ChildCount(e.Node({1})), 4);
        QCOMPARE(ChildCount(e.Node({3})), 1);
        QCOMPARE(ChildCount(e.Node({6})), 0);
        QCOMPARE(e.Current(), e.Node({20}));
        // A set just created counts as modified although nothing was edited: saving is enabled and
        // the caption carries the asterisk before the placeholder name.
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
        // Attributes are spread over four folders below root 1; their sum must match the 124 in
        // the list, so a tree that left some out would show up here.
        int nodes = 0;
        for (int folder = 1; folder <= 4; ++folder)
            nodes += ChildCount(e.Node({1, folder}));
        QCOMPARE(nodes, 124);
    }

    // Each opening of the dialog starts with the focus on the kernel choice, whatever had it the
    // last time; Enter creates the set.
    void newSetDialogTakesEnterAndStartsAtTheChoice() {
        TEditor e;
        e.Click("sbNew");
        auto* form = e.Get<TCreateForm>("CreateForm");
        // Without an active window QApplication reports no focus widget, so the focus checks have
        // to wait for activation.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QCOMPARE(QApplication::focusWidget(), e.Get<QWidget>("rbKernel2"));
        // Leaves the focus on Cancel when the dialog closes. If opening did not set the focus
        // itself, the second opening would find it here and not on the kernel choice.
        e.Get<QToolButton>("sbCancel")->setFocus();
        QTest::keyClick(e.Get<QToolButton>("sbCancel"), Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        e.Click("sbNew");
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QCOMPARE(QApplication::focusWidget(), e.Get<QWidget>("rbKernel2"));
        // The key goes to the focused radio button, not to OK, so Enter has to work from the
        // choice itself. The 124 attributes checked below show that the standard kernel was used.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!form->isVisible());
        QCOMPARE(RuleSet().Attributes.Count(), 124);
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
        // The name is only typed, never stored by hand; sbNew or sbOK has to bring it into the set
        // for the question about unsaved changes to appear.
        e.Get<QLineEdit>("ceName")->setText(QStringLiteral("Орки"));
        e.Click("sbNew");
        e.Get<QRadioButton>("rbKernel1")->setChecked(true);
        e.dialogs->confirmAnswers << TDialogs::Answer(answer);
        e.Get<QToolButton>("sbOK")->click();
        QCOMPARE(e.dialogs->confirms, QStringList{"Сохранить набор правил \"Пробный набор\"?"});
        // After Cancel the dialog stays open and the three sample races remain; after No it closes
        // and the empty set has none.
        QCOMPARE(e.Get<QWidget>("CreateForm")->isVisible(), !created);
        QCOMPARE(RuleSet().Races.Count(), created ? 0 : 3);
        // Cancel keeps the old set, but the typed name has been stored in it by then.
        if (!created) QCOMPARE(Cp(RuleSet().Races.FindByCode(1)->Name), QStringLiteral("Орки"));
    }

    void aboutBox() {
        TEditor e;
        e.Click("sbAbout");
        auto* about = e.Get<TAboutForm>("AboutForm");
        QVERIFY(about->isVisible());
        QCOMPARE(about->windowTitle(), QStringLiteral("О программе"));
        QCOMPARE(e.Get<QLabel>("lbVersion")->text(), QStringLiteral(YART_VERSION));
        // A movie is valid only if its image data could be found and read, so this catches a
        // missing or broken resource.
        QVERIFY(e.Get<QLabel>("imgSign")->movie()->isValid());
        QCOMPARE(e.Get<TLinkLabel>("Label7")->Address(), e.Get<TLinkLabel>("Label7")->text());
        QVERIFY(e.Get<TLinkLabel>("Label8")->Address().startsWith("mailto:"));
        // Two pairs of labels share an address each, and the check after them makes sure that the
        // pairs themselves differ.
        QCOMPARE(e.Get<TLinkLabel>("Label8")->Address(), e.Get<TLinkLabel>("Label14")->Address());
        QCOMPARE(e.Get<TLinkLabel>("Label9")->Address(), e.Get<TLinkLabel>("Label17")->Address());
        QVERIFY(e.Get<TLinkLabel>("Label8")->Address() != e.Get<TLinkLabel>("Label9")->Address());
        about->findChild<QToolButton*>("SpeedButton1")->click();
        QVERIFY(!about->isVisible());
    }
};

// Supplies a main with the QApplication that widgets need. The moc output is included after it
// because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(WindowsTest)
#include "windows_test.moc"
