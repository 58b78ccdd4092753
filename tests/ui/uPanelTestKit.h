// What the kind-panel tests share: typing as a user does and finding controls by object name.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

inline QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Types text into a widget key by key (any character, not only Latin-1), so the widget's
// validator sees every key.
inline void KeyIn(QWidget* widget, const QString& text) {
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// Replaces an edit's text the way a user does: select all, delete, then type.
inline void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    KeyIn(edit, text);
}

// The control of that object name inside the panel; the test stops when there is none.
template <class T>
T* Control(const QWidget* panel, const QString& name) {
    auto* widget = panel->findChild<T*>(name);
    if (!widget) qFatal("no control %s", qPrintable(name));
    return widget;
}
