// The rule book from the editor: the tool-bar button, its save dialog, the page written, the
// error box of a failed write and the offer to open the page in the browser.
#include <QDir>
#include <QFile>
#include <QUrl>

#include "uBook.h"
#include "uBookExport.h"
#include "uEditorTestKit.h"
#include "uValidation.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The sample set as if read from a file in the folder; with a dead reference the bound of a
// primary attribute names no attribute, which the validation clears.
void UseSample(const QTemporaryDir& dir, bool deadReference = false) {
    auto rs = SampleSet();
    if (deadReference) rs->Attributes.FindByCode(sample::kStrength)->Min = 999;
    rs->FileName = QFile::encodeName(dir.filePath("sample.rules")).toStdString();
    rs->Unnamed = false;
    ResetRuleSet(std::move(rs));
}

// The page the core writes for the editor's set as it is now.
QByteArray CorePage() {
    const std::string page = RuleBook(RuleSet());
    return QByteArray::fromStdString(page);
}

}  // namespace

class BookTest : public QObject {
    Q_OBJECT
  private slots:
    void buttonSitsAfterTheSaveButtons() {
        TEditor e;
        auto* book = e.Get<QToolButton>("sbBook");
        QCOMPARE(book->toolTip(), QStringLiteral("Сохранить как книгу правил (Ctrl+B)"));
        QVERIFY(!book->icon().isNull());
        QVERIFY(book->isVisible());
        const int saveAs = e.Get<QToolButton>("sbSaveAs")->geometry().right();
        QVERIFY(book->geometry().left() >= saveAs);
        QVERIFY(book->geometry().right() < e.Get<QToolButton>("sbAdd")->geometry().left());
    }

    void bookFileName_data() {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QString>("book");
        QTest::newRow("start-up") << "noname.rules"
                                  << "noname.html";
        QTest::newRow("path") << "/home/gm/sets/kernel.rules"
                              << "/home/gm/sets/kernel.html";
        QTest::newRow("two dots") << "/a/set.v2.rules"
                                  << "/a/set.v2.html";
        QTest::newRow("no extension") << "/a.b/set"
                                      << "/a.b/set.html";
        QTest::newRow("hidden file") << "/a/.rules"
                                     << "/a/.rules.html";
    }
    void bookFileName() {
        QFETCH(QString, rules);
        QFETCH(QString, book);
        QCOMPARE(TBookExport::BookFileName(rules), book);
    }

    // An edit still in the panels goes into the book; the page is the core's page of the set.
    void writesTheSetWithItsPendingEdit() {
        QTemporaryDir dir;
        UseSample(dir);
        TEditor e;
        e.Select({8});
        e.form->SelectNode(Child(e.Node({8}), 0));  // the weapon "Меч"
        auto* name = e.Get<QLineEdit>("ceName");
        name->selectAll();
        TypeText(name, QStringLiteral("Двуручный меч"));
        QVERIFY(e.form->Document().Pending());

        const QString out = dir.filePath("book.html");
        e.dialogs->bookNames << out;
        e.Click("sbBook");

        QCOMPARE(e.dialogs->bookPresets, QStringList{dir.filePath("sample.html")});
        QVERIFY(!e.form->Document().Pending());
        QCOMPARE(ToQt(RuleSet().Weapons.GetByIndex(0)->Name), QStringLiteral("Двуручный меч"));
        const QByteArray page = ReadAll(out);
        QVERIFY(page.contains(QStringLiteral("Двуручный меч").toUtf8()));
        QCOMPARE(page, CorePage());
        QVERIFY(e.dialogs->errors.isEmpty());
    }

    // Writing the book changes neither the set nor its history nor its modified mark, also when
    // the validation for the book's messages would repair a reference.
    void leavesTheSetUnmodified_data() {
        QTest::addColumn<bool>("deadReference");
        QTest::newRow("sound set") << false;
        QTest::newRow("dead reference") << true;
    }
    void leavesTheSetUnmodified() {
        QFETCH(bool, deadReference);
        QTemporaryDir dir;
        UseSample(dir, deadReference);
        TEditor e;
        const std::string before = RuleSet().SaveToBytes();
        // The fixture holds something the validation repairs only in the dead-reference case.
        TRuleSet copy;
        CopyRuleSet(RuleSet(), copy);
        TMessageList messages;
        Validate(copy, &messages);
        QCOMPARE(copy.SaveToBytes() != before, deadReference);
        const QString caption = e.Caption();
        const QString out = dir.filePath("book.html");
        e.dialogs->bookNames << out;
        e.Click("sbBook");

        QVERIFY(QFile::exists(out));
        QCOMPARE(RuleSet().SaveToBytes(), before);
        QVERIFY(!e.form->Document().Modified());
        QCOMPARE(e.form->Document().History().count(), 0);
        QCOMPARE(e.Caption(), caption);
        QCOMPARE(ReadAll(out), CorePage());
    }

    void cancelWritesNothing() {
        QTemporaryDir dir;
        UseSample(dir);
        TEditor e;
        e.Click("sbBook");  // the scripted dialog cancels
        QCOMPARE(e.dialogs->bookPresets.size(), 1);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(e.dialogs->questions.isEmpty());
        QVERIFY(e.dialogs->errors.isEmpty());
    }

    void failedWriteShowsTheError() {
        QTemporaryDir dir;
        UseSample(dir);
        TEditor e;
        bool opened = false;
        e.form->BookExport().SetOpener([&](const QUrl&) { return opened = true; });
        const QString out = dir.filePath("missing/book.html");
        e.dialogs->bookNames << out;
        e.dialogs->questionAnswers << true;
        e.Click("sbBook");
        QCOMPARE(e.dialogs->errors.size(), 1);
        QVERIFY(e.dialogs->errors[0].startsWith(QStringLiteral("Книга правил не сохранена.")));
        QVERIFY(e.dialogs->errors[0].contains(out));
        QVERIFY(!QFile::exists(out));
        QVERIFY(e.dialogs->questions.isEmpty());
        QVERIFY(!opened);
    }

    // The page is opened in the browser only on Yes; a browser that cannot be started is
    // reported.
    void offersToOpenTheBook_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("openerWorks");
        QTest::addColumn<int>("errors");
        QTest::newRow("no") << false << true << 0;
        QTest::newRow("yes") << true << true << 0;
        QTest::newRow("yes, no browser") << true << false << 1;
    }
    void offersToOpenTheBook() {
        QFETCH(bool, answer);
        QFETCH(bool, openerWorks);
        QFETCH(int, errors);
        QTemporaryDir dir;
        UseSample(dir);
        TEditor e;
        QList<QUrl> opened;
        e.form->BookExport().SetOpener([&](const QUrl& url) {
            opened << url;
            return openerWorks;
        });
        const QString out = dir.filePath("book.html");
        e.dialogs->bookNames << out;
        e.dialogs->questionAnswers << answer;
        e.Click("sbBook");
        QCOMPARE(e.dialogs->questions,
                 QStringList{QStringLiteral("Открыть книгу правил в браузере?")});
        QCOMPARE(opened, answer ? QList<QUrl>{QUrl::fromLocalFile(out)} : QList<QUrl>{});
        QCOMPARE(e.dialogs->errors.size(), errors);
        QVERIFY(QFile::exists(out));
    }
};

QTEST_MAIN(BookTest)
#include "book_test.moc"
