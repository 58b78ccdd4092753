// The editor's keys: every shortcut of the main window is in the list the manual page's KEYS
// section is made from, so the page cannot lag behind the window.
#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QSet>
#include <QShortcut>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "uEditorTestKit.h"

namespace {

// The keys of the list: the first column of each line that is no comment, split at ", ".
QSet<QString> ListedKeys() {
    QSet<QString> keys;
    QFile file(QStringLiteral(YART_KEYS_FILE));
    if (!file.open(QIODevice::ReadOnly)) return keys;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QString first = QString::fromUtf8(line.left(line.indexOf('\t')));
        // As the toolkit writes a key: the list's "Escape" is its "Esc".
        for (const QString& key : first.split(QStringLiteral(", ")))
            keys.insert(QKeySequence::fromString(key).toString(QKeySequence::PortableText));
    }
    return keys;
}

// Every key the window and its secondary windows answer to, as the list writes keys.
QStringList WindowKeys(const QWidget* window) {
    QStringList keys;
    for (const QAction* action : window->findChildren<QAction*>())
        for (const QKeySequence& key : action->shortcuts())
            keys << key.toString(QKeySequence::PortableText);
    for (const QShortcut* shortcut : window->findChildren<QShortcut*>())
        keys << shortcut->key().toString(QKeySequence::PortableText);
    keys.removeAll(QString());
    // The main keyboard's Return and the keypad's Enter are one key to the user: "Enter".
    keys.replaceInStrings(QStringLiteral("Return"), QStringLiteral("Enter"));
    return keys;
}

}  // namespace

class KeysTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { ResetRuleSet(SampleSet()); }

    void everyKeyIsInTheManualPage() {
        const QSet<QString> listed = ListedKeys();
        QVERIFY(listed.size() > 10);
        TEditor e;
        const QStringList keys = WindowKeys(e.form.get());
        QVERIFY(keys.size() > 10);
        for (const QString& key : keys)
            QVERIFY2(listed.contains(key), qPrintable(key + QStringLiteral(" is not in the list")));
    }

    // Every command of the tool bar has a key, named in its hint; the menu lists each with its
    // key, Alt alone and F10 open it, and an entry runs its command.
    void everyCommandHasAKeyAndIsInTheMenu() {
        TEditor e;
        e.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e.form.get()));
        const QSet<QString> listed = ListedKeys();
        auto* bar = e.Get<QToolBar>("ToolBar");
        QStringList commands;
        for (QAction* item : bar->actions()) {
            // A button the bar has no room for stands in its extension: it counts all the same.
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(item));
            const QString name = button ? button->objectName() : QString();
            if (!name.startsWith(QStringLiteral("sb")) || name == QStringLiteral("sbMenu") ||
                !item->isVisible())
                continue;
            commands << name;
            const QString hint = button->toolTip();
            QVERIFY2(hint.endsWith(QLatin1Char(')')) && hint.contains(QStringLiteral(" (")),
                     qPrintable(name + QStringLiteral(": ") + hint));
            const QString key = hint.mid(hint.lastIndexOf(QStringLiteral(" (")) + 2).chopped(1);
            QVERIFY2(listed.contains(QKeySequence::fromString(key).toString()),
                     qPrintable(name + QStringLiteral(": ") + key));
        }
        QVERIFY(commands.contains(QStringLiteral("sbBook")));
        QVERIFY(commands.contains(QStringLiteral("sbExit")));

        auto* menu = e.Get<QMenu>("CommandMenu");
        QTest::keyClick(e.form.get(), Qt::Key_Alt);
        QTRY_VERIFY(menu->isVisible());
        for (const QString& name : commands) {
            auto* entry = menu->findChild<QAction*>(QStringLiteral("menu_") + name);
            QVERIFY2(entry, qPrintable(name));
            QVERIFY2(entry->text().contains(QLatin1Char('\t')), qPrintable(entry->text()));
        }
        bool find = false;
        for (const QAction* entry : menu->actions())
            find = find || entry->text() == QStringLiteral("Найти\tCtrl+F");
        QVERIFY(find);
        menu->close();
        QTest::keyClick(e.form.get(), Qt::Key_F10);
        QTRY_VERIFY(menu->isVisible());
        menu->findChild<QAction*>(QStringLiteral("menu_sbAbout"))->trigger();
        QTRY_VERIFY(e.Get<QWidget>("AboutForm")->isVisible());
        menu->close();
        // Alt with another key is that key's shortcut, not the menu.
        QTest::keyClick(e.form.get(), Qt::Key_Left, Qt::AltModifier);
        QTest::qWait(20);
        QVERIFY(!menu->isVisible());
    }
};

QTEST_MAIN(KeysTest)
#include "keys_test.moc"
