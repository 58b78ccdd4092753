// The editor's keys: every shortcut of the main window is in the list the manual page's KEYS
// section is made from, so the page cannot lag behind the window.
#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QSet>
#include <QShortcut>
#include <QTest>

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
};

QTEST_MAIN(KeysTest)
#include "keys_test.moc"
