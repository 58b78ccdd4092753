// The editor on a desktop: files named on the command line, the recent files, files dropped onto
// the window, the keys of the commands, the toolkit's Russian texts, and the places of the windows
// kept from one run to the next.
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "uApplication.h"
#include "uDesktop.h"
#include "uEditorTestKit.h"
#include "uRecentFiles.h"
#include "uValidateForm.h"
#include "uWindowPlace.h"

namespace {

QString Title(const QString& inBrackets) {
    return QStringLiteral("Редактор правил ЯРТ [") + inBrackets + QStringLiteral("]");
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
}

QString WriteSet(const QTemporaryDir& dir, const QString& name, const char* setName) {
    auto rs = SampleSet();
    rs->Name = W(setName);
    return WriteFile(dir, name, QByteArray::fromStdString(rs->SaveToBytes()));
}

// A store of settings for one test, never the user's. Use() opens it afresh, as a new run would.
struct TTestSettings {
    QTemporaryDir dir;
    TTestSettings() { Use(); }
    ~TTestSettings() { SetEditorSettings(nullptr); }
    void Use() {
        SetEditorSettings(std::make_unique<QSettings>(dir.filePath(QStringLiteral("editor.conf")),
                                                      QSettings::IniFormat));
    }
};

// Acts on the next modal window or pop-up menu of the class T once it is shown (a message box or a
// dialog run by exec(), which would otherwise wait for a person).
template <class T>
void WhenShown(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto tries = std::make_shared<int>(500);
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
        QWidget* shown = QApplication::activePopupWidget();
        if (!shown) shown = QApplication::activeModalWidget();
        T* window = qobject_cast<T*>(shown);
        if (!window && --*tries > 0) return;
        timer->stop();
        timer->deleteLater();
        if (window) act(window);
    });
    timer->start();
}

// The recent-files menu as the user opens it.
QList<QAction*> RecentEntries(TEditor& e) {
    QMenu* menu = e.form->Desktop()->RecentMenu();
    emit menu->aboutToShow();
    QList<QAction*> entries;
    for (QAction* a : menu->actions())
        if (a->data().isValid()) entries << a;
    return entries;
}

// A splitter of the window, as a window of two resizable parts has.
QSplitter* AddSplitter(QWidget* window) {
    auto* splitter = new QSplitter(window);
    splitter->setObjectName(QStringLiteral("TestSplitter"));
    splitter->addWidget(new QWidget);
    splitter->addWidget(new QWidget);
    splitter->resize(200, 50);
    splitter->show();
    return splitter;
}

// Makes the window the active one (a dialog counts as active while its parent is, which is not
// enough for its own keys).
void Activate(QWidget* window) {
    window->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), window);
}

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { SetUpApplication(*qApp); }
    void init() { ResetRuleSet(); }

    // ---- the recent-files list ----------------------------------------------------------------

    void recentListKeepsTenNewestFirst() {
        TRecentFiles recent;
        for (int i = 1; i <= 12; ++i)
            recent.Add(QStringLiteral("/sets/f%1.rules").arg(i));
        QStringList files = recent.Files();
        QCOMPARE(files.size(), 10);
        QCOMPARE(files.first(), QStringLiteral("/sets/f12.rules"));
        QCOMPARE(files.last(), QStringLiteral("/sets/f3.rules"));
        // A listed file moves up instead of appearing twice; a path is kept in one form.
        recent.Add(QStringLiteral("/sets/f5.rules"));
        recent.Add(QStringLiteral("/sets/old/../f7.rules"));
        recent.Add(QStringLiteral("relative.rules"));
        files = recent.Files();
        QCOMPARE(files.size(), 10);
        QCOMPARE(files.mid(0, 3),
                 QStringList({QDir::current().absoluteFilePath(QStringLiteral("relative.rules")),
                              QStringLiteral("/sets/f7.rules"), QStringLiteral("/sets/f5.rules")}));
        QCOMPARE(files.count(QStringLiteral("/sets/f5.rules")), 1);
        recent.Remove(QStringLiteral("/sets/f7.rules"));
        QVERIFY(!recent.Files().contains(QStringLiteral("/sets/f7.rules")));
        QCOMPARE(recent.Files().size(), 9);
        // Without settings the list lives for this run and this list only.
        QVERIFY(TRecentFiles().Files().isEmpty());
    }

    void recentListIsKeptBetweenRuns() {
        TTestSettings settings;
        TRecentFiles(EditorSettings()).Add(QStringLiteral("/sets/a.rules"));
        TRecentFiles(EditorSettings()).Add(QStringLiteral("/sets/b.rules"));
        settings.Use();
        TRecentFiles next(EditorSettings());
        QCOMPARE(next.Files(), QStringList({"/sets/b.rules", "/sets/a.rules"}));
        // A list edited by hand: no empty entries, no repeats, ten at most.
        QStringList edited = {"/x.rules", "", "/x.rules"};
        for (int i = 0; i < 12; ++i)
            edited << QStringLiteral("/y%1.rules").arg(i);
        EditorSettings()->setValue(QStringLiteral("RecentFiles"), edited);
        QCOMPARE(next.Files().size(), 10);
        QCOMPARE(next.Files().mid(0, 2), QStringList({"/x.rules", "/y0.rules"}));
        next.Clear();
        QVERIFY(next.Files().isEmpty());
    }

    // Files opened and saved come into the menu; an entry opens its file with the save prompt, and
    // an entry whose file is gone is said so and leaves the list.
    void recentMenuOpensFiles() {
        TTestSettings settings;
        QTemporaryDir dir;
        const QString first = WriteSet(dir, QStringLiteral("first.rules"), "Первый");
        const QString saved = dir.filePath(QStringLiteral("saved.rules"));
        TEditor e;
        QCOMPARE(RecentEntries(e).size(), 0);
        QVERIFY(!e.form->Desktop()->RecentMenu()->actions().first()->isEnabled());

        e.dialogs->openNames << first;
        e.Click("sbLoad");
        e.Get<QLineEdit>("ceMainAuthor")->setText(QStringLiteral("Я"));
        e.dialogs->saveNames << saved;
        e.Click("sbSaveAs");
        QList<QAction*> entries = RecentEntries(e);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0]->data().toString(), saved);
        QCOMPARE(entries[0]->toolTip(), saved);
        QVERIFY(entries[0]->text().startsWith(QStringLiteral("&1 ")));
        QCOMPARE(entries[1]->data().toString(), first);

        // Unsaved changes are offered for saving before the file of an entry replaces them.
        e.Get<QLineEdit>("ceMainAuthor")->setText(QStringLiteral("Мы"));
        e.dialogs->confirmAnswers << TDialogs::No;
        entries[1]->trigger();
        QTRY_COMPARE(e.Caption(), Title(first));
        QCOMPARE(e.dialogs->confirms, QStringList{"Сохранить набор правил \"Первый\"?"});
        QCOMPARE(RecentEntries(e)[0]->data().toString(), first);

        QVERIFY(QFile::remove(saved));
        RecentEntries(e)[1]->trigger();
        QTRY_COMPARE(e.dialogs->errors.size(), 1);
        QCOMPARE(e.dialogs->errors[0], QStringLiteral("Файл ") + saved +
                                           QStringLiteral(" не найден. Он убран из списка "
                                                          "недавних файлов."));
        QCOMPARE(e.Caption(), Title(first));
        QCOMPARE(TRecentFiles(EditorSettings()).Files(), QStringList{first});
    }

    // ---- the command line ---------------------------------------------------------------------

    void commandLineOpensTheFile() {
        QTemporaryDir dir;
        const QString path = WriteSet(dir, QStringLiteral("named.rules"), "С командной строки");
        // A name relative to the current folder is opened and shown as its full path.
        const QString home = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const auto form = StartEditor(QStringLiteral("named.rules"));
        QDir::setCurrent(home);
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), Title(path));
        QCOMPARE(Cp(RuleSet().Name), QStringLiteral("С командной строки"));
        QVERIFY(form->AskBeforeOpen);
    }

    void commandLineWithABadFile_data() {
        QTest::addColumn<QByteArray>("bytes");  // empty: no file at all
        QTest::addColumn<QString>("message");   // after "Файл " and the file's name
        QTest::newRow("not a rule set") << QByteArray("plain text")
                                        << " не является файлом набора правил ЯРТ или поврежден! "
                                           "Загрузка невозможна";
        QTest::newRow("cut short") << QByteArray("\x33\xBA\xDC\xFE", 4)
                                   << " не является файлом набора правил ЯРТ или поврежден! "
                                      "Загрузка невозможна";
        QTest::newRow("missing") << QByteArray() << " не найден";
    }
    // The error box is shown over the window, and the editor goes on with its new set.
    void commandLineWithABadFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = bytes.isEmpty() ? dir.filePath(QStringLiteral("gone.rules"))
                                             : WriteFile(dir, QStringLiteral("bad.rules"), bytes);
        QString shown;
        QList<QMessageBox::StandardButton> buttons;
        WhenShown<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            for (QAbstractButton* b : box->buttons())
                buttons << box->standardButton(b);
            box->reject();
        });
        const auto form = StartEditor(path);
        // The path is not broken across lines: a word joiner follows each of its slashes.
        QVERIFY(shown.contains(QStringLiteral("/\u2060")));
        QCOMPARE(QString(shown).remove(QChar(0x2060)), QStringLiteral("Файл ") + path + message);
        QCOMPARE(buttons, QList<QMessageBox::StandardButton>{QMessageBox::Cancel});
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), Title(QStringLiteral("noname.rules")));
        QVERIFY(RuleSet().Unnamed);
        QVERIFY(!RuleSet().Modified);
    }

    // ---- dropped files ------------------------------------------------------------------------

    void droppedFileOpensWithTheSavePrompt_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("an edit, which takes text") << "ceMainAuthor";
        QTest::newRow("the tree") << "Tree";
    }
    void droppedFileOpensWithTheSavePrompt() {
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QString path = WriteSet(dir, QStringLiteral("dropped.rules"), "Брошенный");
        TEditor e;
        auto* author = e.Get<QLineEdit>("ceMainAuthor");
        author->setText(QStringLiteral("Я"));
        QWidget* widget = e.form->findChild<QWidget*>(target);
        QVERIFY(widget);

        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt"))),
                       QUrl::fromLocalFile(path)});
        const QPoint at = widget->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        e.dialogs->confirmAnswers << TDialogs::No;
        QApplication::sendEvent(widget, &drop);
        QVERIFY(drop.isAccepted());
        QTRY_COMPARE(e.Caption(), Title(path));
        QCOMPARE(e.dialogs->confirms.size(), 1);
        QCOMPARE(Cp(RuleSet().Name), QStringLiteral("Брошенный"));
        QVERIFY(!author->text().contains(QStringLiteral("dropped")));
    }

    void otherDroppedFilesAreRefused() {
        TEditor e;
        QMimeData text;
        text.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/notes.txt")),
                      QUrl(QStringLiteral("https://yart.example.org/set.rules"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(e.Tree()->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        QCOMPARE(TDesktop::RulesFileOf(&text), QString());
    }

    // ---- keys ---------------------------------------------------------------------------------

    void hintsShowTheKeys() {
        TEditor e;
        const std::pair<const char*, const char*> hints[] = {
            {"sbNew", "Создать новый набор правил (Ctrl+N)"},
            {"sbLoad", "Открыть набор правил (Ctrl+O)"},
            {"sbSave", "Сохранить набор правил (Ctrl+S)"},
            {"sbSaveAs", "Сохранить набор правил под новым именем (Ctrl+Shift+S)"},
            {"sbValidate", "Проверить корректность набора правил (F9)"},
            {"sbAbout", "О программе (F1)"},
        };
        for (const auto& [button, hint] : hints)
            QCOMPARE(e.Get<QToolButton>(button)->toolTip(), QString::fromUtf8(hint));
    }

    // The keys work from any control of the main window; Escape closes the secondary windows.
    void keysOpenAndEscapeCloses_data() {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("window");
        QTest::newRow("new set") << QKeySequence(QStringLiteral("Ctrl+N")) << "CreateForm";
        QTest::newRow("about") << QKeySequence(QStringLiteral("F1")) << "AboutForm";
        QTest::newRow("validate") << QKeySequence(QStringLiteral("F9")) << "ValidateForm";
    }
    void keysOpenAndEscapeCloses() {
        QFETCH(QKeySequence, key);
        QFETCH(QString, window);
        TEditor e;
        Activate(e.form.get());
        auto* author = e.Get<QLineEdit>("ceMainAuthor");
        author->setFocus();
        QTest::keySequence(author, key);
        auto* shown = e.form->findChild<QWidget*>(window);
        QVERIFY(shown->isVisible());
        QCOMPARE(author->text(), Cp(RuleSet().Author));  // the key typed nothing
        Activate(shown);
        QTest::keyClick(shown->focusWidget() ? shown->focusWidget() : shown, Qt::Key_Escape);
        QVERIFY(!shown->isVisible());
    }

    void fileKeysRunTheFileCommands() {
        TEditor e;
        Activate(e.form.get());
        QWidget* tree = e.Tree();
        tree->setFocus();
        QTest::keySequence(tree, QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(e.dialogs->openCalls, 1);
        e.Get<QLineEdit>("ceMainAuthor")->setText(QStringLiteral("Я"));
        QTest::keySequence(tree, QKeySequence(QStringLiteral("Ctrl+S")));
        QTest::keySequence(tree, QKeySequence(QStringLiteral("Ctrl+Shift+S")));
        QCOMPARE(e.dialogs->saveTitles, QStringList({"Сохранить", "Сохранить как"}));

        bool menuShown = false;
        WhenShown<QMenu>([&](QMenu* menu) {
            menuShown = menu == e.form->Desktop()->RecentMenu();
            menu->close();
        });
        QTest::keySequence(tree, QKeySequence(QStringLiteral("Ctrl+Shift+O")));
        QVERIFY(menuShown);
    }

    // Enter on a message jumps to its element as a double click does.
    void enterOnAMessageJumps() {
        ResetRuleSet(SampleSet());
        TEditor e;
        e.Select({7, 1});
        auto* form = e.Get<TValidateForm>("ValidateForm");
        TMessageList lines;
        lines.Add("x", "first", TAnchor{});
        lines.Add("x", "race", TAnchor{8, 6, 2, 0});
        form->ShowMessages(std::move(lines));
        form->show();
        Activate(form);
        QListView* list = form->ErrorList();
        list->setFocus();
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(e.Current(), e.Node({6, 2}));
        e.Select({7, 1});
        QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(e.Current(), e.Node({6, 2}));
        QVERIFY(form->isVisible());
    }

    // ---- the toolkit's Russian texts ----------------------------------------------------------

    // The save dialog asks before it overwrites a file, in Russian, as its columns and buttons are.
    void saveDialogSpeaksRussian() {
        QTemporaryDir dir;
        const QString taken = WriteFile(dir, QStringLiteral("taken.rules"), "x");
        QDir(dir.path()).mkdir(QStringLiteral("папка"));
        QString question, nameColumn, cancel, folderType, size;
        int width = 0;
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            width = dialog->width();
            if (auto* view = dialog->findChild<QTreeView*>()) {
                nameColumn = view->model()->headerData(0, Qt::Horizontal).toString();
                // The list in the program's locale, whatever the system's: the folder's type,
                // a file's size.
                QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) == 2);
                for (int row = 0; row < 2; ++row) {
                    const QModelIndex name = view->model()->index(row, 0, view->rootIndex());
                    if (name.data().toString() == QStringLiteral("папка"))
                        folderType = name.siblingAtColumn(2).data().toString();
                    else
                        size = name.siblingAtColumn(1).data().toString();
                }
            }
            QPushButton* save = nullptr;
            for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
                if (b->text() == QStringLiteral("Отмена")) cancel = b->text();
                if (b->text() == QStringLiteral("Сохранить")) save = b;
            }
            QVERIFY(save);
            WhenShown<QMessageBox>([&](QMessageBox* box) {
                question = box->text();
                box->button(QMessageBox::No)->click();
            });
            save->click();     // the file exists: the question comes first
            dialog->reject();  // answered No: the dialog is still there
        });
        TStdDialogs dialogs;
        const QString chosen =
            dialogs.SaveFileName(nullptr, QStringLiteral("Сохранить как"), taken);
        QCOMPARE(chosen, QString());
        QVERIFY2(question.startsWith(QStringLiteral("taken.rules уже существует")),
                 qPrintable(question));
        QCOMPARE(nameColumn, QStringLiteral("Имя"));
        QCOMPARE(folderType, QStringLiteral("Папка"));
        QCOMPARE(size, QStringLiteral("1 байт"));
        QVERIFY(width >= 100 * QFontMetrics(QApplication::font()).averageCharWidth());
        QCOMPARE(cancel, QStringLiteral("Отмена"));
    }

    // ---- window places ------------------------------------------------------------------------

    void placeBeside_data() {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        const QSize strip(610, 220);
        QTest::newRow("below") << QRect(100, 100, 652, 480) << strip << QPoint(100, 580);
        QTest::newRow("below, slid onto the screen")
            << QRect(700, 100, 652, 480) << strip << QPoint(670, 580);
        QTest::newRow("right") << QRect(0, 300, 652, 700) << strip << QPoint(652, 300);
        QTest::newRow("left") << QRect(628, 300, 652, 700) << strip << QPoint(18, 300);
        QTest::newRow("above") << QRect(100, 500, 652, 480) << strip << QPoint(100, 280);
        QTest::newRow("centred on a full-screen window")
            << QRect(0, 0, 1280, 1024) << strip << QPoint(335, 402);
        QTest::newRow("wider than the screen")
            << QRect(0, 0, 1280, 1024) << QSize(1400, 300) << QPoint(0, 362);
    }
    void placeBeside() {
        QFETCH(QRect, main);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        const QRect screen(0, 0, 1280, 1024);
        const QRect place = PlaceBeside(main, size, screen);
        QCOMPARE(place.topLeft(), expected);
        QCOMPARE(place.size(), size);
    }

    // The validation window comes beside the main window the first time, then where it was put,
    // in this run and the next.
    void validationWindowKeepsItsPlace() {
        TTestSettings settings;
        QPoint put;
        {
            TEditor e;
            e.Click("sbValidate");
            auto* form = e.Get<TValidateForm>("ValidateForm");
            QVERIFY(form->isVisible());
            const QRect available = e.form->screen()->availableGeometry();
            const QRect expected =
                PlaceBeside(e.form->frameGeometry(), form->frameGeometry().size(), available);
            QCOMPARE(form->frameGeometry().topLeft(), expected.topLeft());
            QVERIFY(available.contains(form->frameGeometry()));
            put = form->pos() + QPoint(-17, -11);
            form->move(put);
            e.Click("sbValidate");  // shown already: stays
            form->findChild<QToolButton*>(QStringLiteral("SpeedButton2"))->click();
            e.Click("sbValidate");
            QCOMPARE(form->pos(), put);
        }
        settings.Use();
        TEditor e;
        e.Click("sbValidate");
        QCOMPARE(e.Get<TValidateForm>("ValidateForm")->pos(), put);
    }

    void mainWindowKeepsItsPlace() {
        TTestSettings settings;
        QList<int> split;
        {
            TEditor e;
            e.form->setGeometry(QRect(QPoint(31, 27), e.form->minimumSize() + QSize(40, 30)));
            QSplitter* splitter = AddSplitter(e.form.get());
            splitter->setSizes({150, 50});
            split = splitter->sizes();
        }  // closing the window keeps its place
        settings.Use();
        {
            TEditor e;
            QCOMPARE(e.form->geometry(),
                     QRect(QPoint(31, 27), e.form->minimumSize() + QSize(40, 30)));
            QSplitter* splitter = AddSplitter(e.form.get());
            QVERIFY(splitter->sizes() != split);
            e.form->Desktop()->RestoreWindowState();
            QCOMPARE(splitter->sizes(), split);
        }
        // A place kept from a smaller window (another resolution) keeps the least size.
        QWidget small;
        small.setGeometry(20, 20, 300, 200);
        EditorSettings()->setValue(QStringLiteral("MainWindow/geometry"), small.saveGeometry());
        TEditor e;
        QCOMPARE(e.form->size(), e.form->minimumSize());
    }
};

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
