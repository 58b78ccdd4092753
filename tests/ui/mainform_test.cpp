// The main window: start-up, the rule tree, the modified mark and the file commands.
#include <sys/stat.h>

#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <cerrno>

#include "uEditorTestKit.h"

namespace {

const QString kTitle = QStringLiteral("Редактор правил ЯРТ");

// Builds the whole expected caption, so tests compare it exactly. The asterisk of a modified set
// goes inside the brackets and comes from the caller: Title("*noname.rules") ends in
// [*noname.rules].
QString Title(const QString& inBrackets) {
    return kTitle + " [" + inBrackets + "]";
}

// Gives an empty array both for an empty file and for one that cannot be opened.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// QVERIFY returns from the function it stands in, so this helper must return void, and a failed
// open ends the helper while the calling test goes on. The explicit length keeps zero bytes inside
// the data, and the destructor of QFile closes the file before the caller reads it.
void WriteAll(const QString& path, const std::string& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
}

// Saves a set as a file the way another tool would have written it.
QString SaveSample(const QTemporaryDir& dir, const QString& name, TRuleSet& rs) {
    QString path = dir.filePath(name);
    WriteAll(path, rs.SaveToBytes());
    return path;
}

}  // namespace

// Drives the real window through TEditor: a test prepares the global rule set, builds the editor,
// queues the answers of the coming dialogs in e.dialogs, then clicks buttons by object name.
// Results are read from the caption, the flags of RuleSet() and the lists in which the dialogs
// record what was asked. Answers have to be queued before the click that needs them.
class MainFormTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this before each test and before each data row. The rule set is global and
    // outlives a TEditor, so without the reset an edit or file name would carry over into the next
    // test. Tests that need content replace the set again before they build the editor.
    void init() { ResetRuleSet(); }

    void startUp() {
        TEditor e;
        QCOMPARE(e.Caption(), Title("noname.rules"));
        // The size depends on the screen the test runs on, so the expectation is chosen the same
        // way: 96 dpi after rounding gives the small window, and another value gives the large
        // one.
        bool standard = qRound(e.form->screen()->logicalDotsPerInch()) == 96;
        QSize expected = standard ? QSize(652, 460) : QSize(790, 564);
        QCOMPARE(e.form->size(), expected);
        QCOMPARE(e.form->minimumSize(), expected);
        // Kind 20 is the node value of the first root, the general data. The roots after it have
        // the values 1 to 11, so a value is not a row number.
        QCOMPARE(e.form->CurrentKind, 20);
        QCOMPARE(NodeText(e.Current()), QStringLiteral("Общие данные"));
        QVERIFY(e.Get<QWidget>("ceBaseBox2")->isVisible());
        QVERIFY(e.Get<QWidget>("ceAdvBox12")->isVisible());
        QVERIFY(!e.Get<QWidget>("ceBaseBox1")->isVisible());
        QVERIFY(!e.form->AskBeforeOpen);
        QVERIFY(!e.form->SignAnimated);
        QVERIFY(e.Get<QLabel>("lbMaster")->isHidden());
        QCOMPARE(e.Get<QToolButton>("sbLoad")->toolTip(),
                 QStringLiteral("Открыть набор правил (Ctrl+O)"));
        // Save is enabled at start but does nothing for an untouched set.
        QVERIFY(e.Get<QToolButton>("sbSave")->isEnabled());
        e.Click("sbSave");
        QCOMPARE(e.dialogs->Total(), 0);
        QVERIFY(!RuleSet().Modified);
        // The sign toggles on click and is still again after the second one.
        QVERIFY(e.Get<QLabel>("AnimSign")->movie()->isValid());
        e.form->AnimSignClick();
        QVERIFY(e.form->SignAnimated);
        e.form->AnimSignClick();
        QVERIFY(!e.form->SignAnimated);
        // Frame 0 shows that stopping also rewinds the sign and does not merely pause it where it
        // was.
        QCOMPARE(e.Get<QLabel>("AnimSign")->movie()->currentFrameNumber(), 0);
    }

    void currentRuleSetIsReplaced() {
        auto next = std::make_unique<TRuleSet>();
        next->Name = "next";
        // The address is taken before the move, because next is null afterwards. Comparing
        // addresses proves that the very same object became the current set, not a copy of it.
        TRuleSet* raw = next.get();
        ReplaceRuleSet(std::move(next));
        QCOMPARE(&RuleSet(), raw);
        QCOMPARE(QString::fromStdString(RuleSet().Name), QStringLiteral("next"));
    }

    void windowSizeByResolution() {
        QCOMPARE(TRuleEditForm::WindowSizeForDpi(96), QSize(652, 460));
        QCOMPARE(TRuleEditForm::WindowSizeForDpi(120), QSize(790, 564));
        // 72 dpi is below 96 and still gets the large size: the small one belongs to 96 exactly,
        // not to a range up to it.
        QCOMPARE(TRuleEditForm::WindowSizeForDpi(72), QSize(790, 564));
    }

    void treeOfSampleSet() {
        ResetRuleSet(SampleSet());
        TEditor e;
        const QStringList roots = {"Общие данные",
                                   "Характеристики",
                                   "Свойства",
                                   "Таблицы критических событий",
                                   "Призы и особенности",
                                   "Умения",
                                   "Расы",
                                   "Классы",
                                   "Оружие",
                                   "Броня",
                                   "Предметы",
                                   "Заклинания"};
        // Runs parallel to roots: entry i is the value of the root in row i, so a new root needs
        // an entry in both lists at the same position.
        const QList<int> values = {20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        QCOMPARE(e.RootCount(), roots.size());
        for (int i = 0; i < roots.size(); ++i) {
            QCOMPARE(NodeText(e.Root(i)), roots[i]);
            QCOMPARE(TRuleEditForm::NodeValue(e.Root(i)), values[i]);
        }
        using namespace sample;
        // A path holds node values from the root down, not rows. {5, kMagic, 3} means the root
        // with value 5, its child with value kMagic, and below that the child with value 3, which
        // is the skill "Вода".
        struct Case {
            std::initializer_list<int32_t> path;
            const char* text;
        };
        const Case cases[] = {
            {{1, 1, kStrength}, "Сила"},
            {{1, 1, kStdAttr}, "Стандартная"},
            {{1, 2, kAgility}, "Ловкость"},
            {{1, 3, kMaximum}, "Максимум характеристик"},
            {{1, 4}, "Действия"},
            {{2, 1, kTrait}, "Ночное зрение"},
            {{3, 0}, "Таблица критических промахов"},
            {{3, 1}, "Рубящие удары"},
            {{4, 6, kPrize3}, "Приз третьего уровня"},
            {{5, kCombat, kSwords}, "Мечи"},
            {{5, kMagic, 3}, "Вода"},
            {{6, 3}, "Гномы"},
            {{9, 3, 1}, "Шлем"},
            {{11, 1}, "Огненный шар"},
        };
        for (const Case& c : cases) {
            QModelIndex node = e.Node(c.path);
            // Checked before the text is compared, so that a broken path is reported with the name
            // of the node that was expected there.
            QVERIFY2(node.isValid(), c.text);
            QCOMPARE(NodeText(node), QString::fromUtf8(c.text));
        }
        // Skills keep list order inside their group; a prize of level 0 has no node.
        QCOMPARE(ChildCount(e.Node({5, kMagic})), 3);
        QCOMPARE(NodeText(Child(e.Node({5, kMagic}), 0)), QStringLiteral("Огонь"));
        // The hidden prize is looked for in each folder value from 1 to 9, since a wrong placement
        // could put it under any of them.
        for (int folder = 1; folder <= 9; ++folder)
            QVERIFY(!e.Node({4, folder, kHiddenPrize}).isValid());
        QCOMPARE(NodeText(e.Node({4, 9})), QStringLiteral("Особенности предметов"));
        QCOMPARE(NodeText(e.Node({9, 6})), QStringLiteral("Тяжелая броня торса"));
    }

    void clickingNodesDoesNotModify() {
        ResetRuleSet(SampleSet());
        TEditor e;
        // Selecting a node stores the panel being left and fills the next one, and neither step
        // may count as an edit. Only the first path spells out its type: the element type of the
        // outer list is deduced from it, as a bare {1, 2} gives nothing to deduce from.
        for (auto path : {std::initializer_list<int32_t>{1, 1, sample::kStrength},
                          {1, 2},
                          {5, sample::kMagic},
                          {5, sample::kMagic, 2},
                          {6, 2},
                          {3, 0},
                          {20}})
            e.Select(path);
        QVERIFY(!RuleSet().Modified);
        QCOMPARE(e.Caption(), Title("noname.rules"));
        QCOMPARE(e.dialogs->Total(), 0);
    }

    void longTextsShowFromTheirStart() {
        auto rs = SampleSet();
        const std::string longName(120, '\xC0');  // far wider than the edit
        rs->Name = W("Начало ") + longName;
        rs->Attributes.FindByCode(sample::kStrength)->Formula = W("Ловк+") + std::string(200, '1');
        ResetRuleSet(std::move(rs));
        TEditor e;
        e.Select({1, 1, sample::kStrength});
        auto* formula = e.Get<QLineEdit>("ceAttrFormula");
        // The formula has 5 + 200 = 205 characters, so a size above 200 also shows that the text
        // was not cut.
        QVERIFY(formula->isVisible() && formula->text().size() > 200);
        // QLineEdit::setText() leaves the cursor at the end, which scrolls a long text to its
        // tail. Position 0 is what makes the beginning visible.
        QCOMPARE(formula->cursorPosition(), 0);
        e.Select({20});
        auto* name = e.Get<QLineEdit>("ceMainName");
        QVERIFY(name->isVisible() && name->text().startsWith(QStringLiteral("Начало")));
        QCOMPARE(name->cursorPosition(), 0);
        QVERIFY(!RuleSet().Modified);
    }

    void modifiedMarkOnFirstEditOnly() {
        TEditor e;
        // setText() emits textChanged() but not textEdited(), and the window has to take it as an
        // edit all the same. The mark must appear at once, without another node being selected.
        e.Get<QLineEdit>("ceMainAuthor")->setText(QStringLiteral("Я"));
        QCOMPARE(e.Caption(), Title("*noname.rules"));
        QVERIFY(RuleSet().Modified);
        // A later edit leaves the caption alone even when the file name has changed meanwhile.
        RuleSet().FileName = "other.rules";
        e.Get<QLineEdit>("ceMainAuthor")->setText(QStringLiteral("Мы"));
        QCOMPARE(e.Caption(), Title("*noname.rules"));
    }

    void saveAsksForNameOnlyWhenUnnamed() {
        QTemporaryDir dir;
        TEditor e;
        e.Get<QLineEdit>("ceMainName")->setText(QStringLiteral("Мой набор"));
        // Cancelling the dialog keeps the flags and the caption.
        e.Click("sbSave");
        // With no name queued in saveNames the dialog counts as cancelled, but its title is still
        // recorded, so this list also tells how many save dialogs were shown.
        QCOMPARE(e.dialogs->saveTitles, QStringList{"Сохранить"});
        QVERIFY(RuleSet().Modified);
        QCOMPARE(e.Caption(), Title("*noname.rules"));

        QString path = dir.filePath("my.rules");
        e.dialogs->saveNames << path;
        e.Click("sbSave");
        QCOMPARE(e.Caption(), Title(path));
        QVERIFY(!RuleSet().Modified && !RuleSet().Unnamed);
        // Save is disabled only now that the set is saved; at start-up it was enabled although
        // there was nothing to save.
        QVERIFY(!e.Get<QToolButton>("sbSave")->isEnabled());
        QVERIFY(e.form->AskBeforeOpen);
        // Reading the file into a separate set proves that the name reached the disk. The general
        // data panel was not left after the edit, so saving itself has to take in what the open
        // panel holds.
        TRuleSet back;
        QVERIFY(back.LoadFromFile(path.toStdString()));
        QCOMPARE(Cp(back.Name), QStringLiteral("Мой набор"));

        // A named, modified set is saved without a dialog; Save As always asks.
        e.Get<QLineEdit>("ceMainAuthor")->setText(QStringLiteral("Автор"));
        e.Click("sbSave");
        // Still two titles, the cancelled dialog and the successful one: this third save used the
        // known file name.
        QCOMPARE(e.dialogs->saveTitles.size(), 2);
        QCOMPARE(ReadAll(path), QByteArray::fromStdString(RuleSet().SaveToBytes()));
        e.Click("sbSaveAs");
        QCOMPARE(e.dialogs->saveTitles.last(), QStringLiteral("Сохранить как"));
        // Save As offers the current path as its preset. No name is queued for it, so it is
        // cancelled and the caption stays as it was.
        QCOMPARE(e.dialogs->savePresets.last(), path);
        QCOMPARE(e.Caption(), Title(path));
    }

    // A failed save shows why, keeps the old file, the caption and the flags, and the caller
    // (here: closing the window) does not go on.
    void failedSaveKeepsEverything() {
        QTemporaryDir dir;
        TEditor e;
        QString good = dir.filePath("good.rules");
        e.dialogs->saveNames << good;
        // Save As writes even an untouched set, unlike Save. This gives the set a file name and
        // puts a good file on disk to compare with later.
        e.Click("sbSaveAs");
        QByteArray before = ReadAll(good);
        e.Get<QLineEdit>("ceMainName")->setText(QStringLiteral("Изменённый"));
        QString caption = e.Caption();
        bool askBeforeOpen = e.form->AskBeforeOpen;

        // The parent folder does not exist, so the write fails for any user, whatever the
        // permissions.
        e.dialogs->saveNames << dir.filePath("missing/folder/x.rules");
        e.Click("sbSaveAs");
        QCOMPARE(e.dialogs->errors.size(), 1);
        QVERIFY(e.dialogs->errors[0].contains("missing/folder/x.rules"));
        QCOMPARE(e.Caption(), caption);
        QVERIFY(RuleSet().Modified);
        QVERIFY(!RuleSet().Unnamed);
        QCOMPARE(QString::fromStdString(RuleSet().FileName), good);
        QCOMPARE(e.form->AskBeforeOpen, askBeforeOpen);
        QCOMPARE(ReadAll(good), before);

        // Closing: Yes in the prompt, the save fails, the window stays open.
        RuleSet().FileName = dir.filePath("missing/y.rules").toStdString();
        // The set is modified and already has a name, so Yes leads straight to a write without a
        // save dialog, and that write fails on the absent folder. No entry in saveNames is needed.
        e.dialogs->confirmAnswers << TDialogs::Yes;
        // close() returns false when the window refuses the close event.
        QVERIFY(!e.form->close());
        QVERIFY(e.form->isVisible());
        // One error comes from the failed Save As, the second from the save during closing.
        QCOMPARE(e.dialogs->errors.size(), 2);
    }

    void openGoodFile() {
        QTemporaryDir dir;
        auto sample = SampleSet();
        sample->Version = "100";  // an older format: set to the current one on open
        sample->Stamp = 500;      // a reserved stamp: replaced without a message
        QString path = SaveSample(dir, "sample.rules", *sample);
        TEditor e;
        e.dialogs->openNames << path;
        e.Click("sbLoad");
        QCOMPARE(e.dialogs->Total(), 1);  // the open dialog only: no changes, no prompt
        QCOMPARE(e.Caption(), Title(path));
        QCOMPARE(Cp(RuleSet().Name), QStringLiteral("Пробный набор"));
        QCOMPARE(RuleSet().Version, std::string("101"));
        // A replaced stamp lies from 1000 up to and including 999999.
        QVERIFY(RuleSet().Stamp >= 1000 && RuleSet().Stamp < 1000 + 999000);
        // The version and the stamp were changed while opening, yet Save is disabled: these
        // adjustments do not count as edits by the user.
        QVERIFY(!e.Get<QToolButton>("sbSave")->isEnabled());
        QVERIFY(e.form->AskBeforeOpen);
        QCOMPARE(e.form->CurrentKind, 20);
        QVERIFY(e.Node({6, 3}).isValid());

        // 1000 is the lowest stamp that is kept, so this catches a comparison that is off by one.
        // The second open asks nothing, although AskBeforeOpen is set, because the set is
        // unmodified.
        sample->Stamp = 1000;
        QString exact = SaveSample(dir, "exact.rules", *sample);
        e.form->OpenFile(exact);
        QCOMPARE(RuleSet().Stamp, 1000u);
    }

    void openDamagedFileKeepsCurrentSet() {
        QTemporaryDir dir;
        std::string bytes = SampleSet()->SaveToBytes();
        QString cut = dir.filePath("cut.rules");
        // Only the last three bytes are gone, so nearly all of the data is intact. The current set
        // must therefore stay untouched until a load has succeeded as a whole.
        WriteAll(cut, bytes.substr(0, bytes.size() - 3));
        ResetRuleSet(SampleSet());
        TEditor e;
        e.Select({6, 2});
        e.dialogs->openNames << cut;
        e.Click("sbLoad");
        QCOMPARE(e.dialogs->errors,
                 QStringList{"Файл " + cut +
                             " не является файлом набора правил ЯРТ или поврежден! Загрузка "
                             "невозможна"});
        QCOMPARE(e.Caption(), Title("noname.rules"));
        QCOMPARE(RuleSet().Races.Count(), 3);
        // The selection survives too: a failed open does not rebuild the view or jump back to the
        // general data.
        QCOMPARE(e.Current(), e.Node({6, 2}));
        QVERIFY(!e.form->AskBeforeOpen);
    }

    void openUnreadableFileShowsTheError() {
        // A file that exists but cannot be read: one without read permission, or, where
        // permissions do not stop this user, a file whose reading fails with an I/O error.
        QTemporaryDir dir;
        QString path = SaveSample(dir, "locked.rules", *SampleSet());
        QFile::setPermissions(path, QFileDevice::Permissions());
        // Tries a real read instead of looking at the permission bits, because a privileged user
        // can read the file in spite of them.
        auto unreadable = [](const QString& p) {
            try {
                ReadWholeFile(p.toStdString());
            } catch (const TFileError&) {
                return true;
            }
            return false;
        };
        // On Linux this file can be opened by its own process, but a read from offset 0 fails with
        // an I/O error, since nothing is mapped at that address.
        if (!unreadable(path)) path = QStringLiteral("/proc/self/mem");
        if (!unreadable(path)) QSKIP("no unreadable file on this system");
        TEditor e;
        e.form->OpenFile(path);
        QCOMPARE(e.dialogs->errors.size(), 1);
        QVERIFY2(e.dialogs->errors[0].contains(path), qPrintable(e.dialogs->errors[0]));
        // A file that cannot be read must not be reported as damaged or as no rule set; that
        // message belongs to contents that were read and rejected.
        QVERIFY(!e.dialogs->errors[0].contains("не является"));
        // The reason is in Russian, not the system's English text.
        const QString error = e.dialogs->errors[0];
        // Either reason is accepted because two files are possible here: EACCES belongs to the
        // locked one, EIO to the substitute.
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось ")) &&
                     (error.endsWith(QString::fromStdString(FileErrorReason(EACCES))) ||
                      error.endsWith(QString::fromStdString(FileErrorReason(EIO)))),
                 qPrintable(error));
        QCOMPARE(e.Caption(), Title("noname.rules"));
        QCOMPARE(RuleSet().Races.Count(), 0);
    }

    // A FIFO or a device is refused at once with the load error: nothing waits for a writer
    // or reads /dev/zero until memory runs out.
    void openNoRegularFileIsRefusedAtOnce() {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo.rules"));
        // Mode 0644 lets the owner read the FIFO, so the refusal comes from the kind of file and
        // not from its permissions.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
        for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
            ResetRuleSet(SampleSet());
            TEditor e;
            e.form->OpenFile(path);
            QCOMPARE(e.dialogs->errors,
                     QStringList{"Файл " + path +
                                 " не является файлом набора правил ЯРТ или поврежден! Загрузка "
                                 "невозможна"});
            QCOMPARE(RuleSet().Races.Count(), 3);
        }
    }

    // After an open, unsaved changes are offered for saving before the next open.
    void openPromptAnswers_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("saved");
        // Here opened tells whether the second set replaces the first, and saved whether the edit
        // reached the first file. Yes does both, No drops the edit, and Cancel leaves the edited
        // set in the window and the file as it was.
        QTest::newRow("yes") << int(TDialogs::Yes) << true << true;
        QTest::newRow("no") << int(TDialogs::No) << true << false;
        QTest::newRow("cancel") << int(TDialogs::Cancel) << false << false;
    }
    void openPromptAnswers() {
        QFETCH(int, answer);
        QFETCH(bool, opened);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        auto first = SampleSet();
        QString firstPath = SaveSample(dir, "first.rules", *first);
        TRuleSet second;
        second.Name = W("Второй");
        QString secondPath = SaveSample(dir, "second.rules", second);

        TEditor e;
        // Opening gives the set a file name, so the answer Yes saves to firstPath without a save
        // dialog, and no name has to be queued.
        e.form->OpenFile(firstPath);
        e.Get<QLineEdit>("ceMainAuthor")->setText(QStringLiteral("Правка"));
        e.dialogs->openNames << secondPath;
        e.dialogs->confirmAnswers << TDialogs::Answer(answer);
        e.Click("sbLoad");
        QCOMPARE(e.dialogs->confirms, QStringList{"Сохранить набор правил \"Пробный набор\"?"});
        QCOMPARE(Cp(RuleSet().Name),
                 opened ? QStringLiteral("Второй") : QStringLiteral("Пробный набор"));
        QCOMPARE(e.Caption(), opened ? Title(secondPath) : Title("*" + firstPath));
        // The first file is read back from disk because RuleSet() may already be the second set by
        // now.
        TRuleSet onDisk;
        QVERIFY(onDisk.LoadFromFile(firstPath.toStdString()));
        QCOMPARE(Cp(onDisk.Author),
                 saved ? QStringLiteral("Правка") : QStringLiteral("Неизвестный мастер"));
    }

    // Edits to the start-up set are not thrown away by an open without a question.
    void openAfterEditingStartUpSetAsks() {
        QTemporaryDir dir;
        TRuleSet other;
        QString path = SaveSample(dir, "other.rules", other);
        TEditor e;
        e.Get<QLineEdit>("ceMainAuthor")->setText(QStringLiteral("Правка"));
        // The flag is still false here, so the question asked below is due to the changes alone.
        QVERIFY(!e.form->AskBeforeOpen);
        e.dialogs->openNames << path;
        e.dialogs->confirmAnswers << TDialogs::Cancel;
        e.Click("sbLoad");
        QCOMPARE(e.dialogs->confirms.size(), 1);
        QCOMPARE(Cp(RuleSet().Author), QStringLiteral("Правка"));
    }

    void closeWithUnsavedChanges() {
        TEditor e;
        e.Get<QLineEdit>("ceMainAuthor")->setText(QStringLiteral("Правка"));
        e.dialogs->confirmAnswers << TDialogs::Cancel;
        e.Click("sbExit");
        QVERIFY(e.form->isVisible());
        e.dialogs->confirmAnswers << TDialogs::No;
        e.Click("sbExit");
        QVERIFY(!e.form->isVisible());
        QCOMPARE(e.dialogs->confirms.size(), 2);
        // The set has no file name, so a save would have had to ask for one. No save dialog means
        // that neither Cancel nor No tried to save.
        QCOMPARE(e.dialogs->saveTitles.size(), 0);
    }

    void closeWithoutChangesDoesNotAsk() {
        TEditor e;
        // The start-up set is unnamed but unmodified, and being unnamed is no reason to ask.
        QVERIFY(e.form->close());
        QCOMPARE(e.dialogs->Total(), 0);
    }
};

QTEST_MAIN(MainFormTest)
#include "mainform_test.moc"
