/*
 * Keeps what is typed into the panels' fields within what a rule set can store. An edit is guarded
 * by a validator that filters the text before the edit accepts it, a memo by a handler that
 * deletes characters after they have entered its document; both show the tip of ReportUnstorable.
 * SetMemoText and MemoText work as a pair: the second recognises an untouched text by repeating
 * the conversion the first made.
 */
#include "uFieldEdits.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <array>
#include <functional>
#include <limits>

#include "uUtils.h"

int32_t ReadInt(const QString& text, int32_t lowerBound) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    bool number = i < t.size();
    for (; number && i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        // The test against 2^31 comes before the multiplication, so value cannot overflow 64 bits
        // however many digits follow. "2147483648" passes this loop and is turned into 0 by the
        // range check below, while "-2147483648" is the lowest number accepted.
        if (c < u'0' || c > u'9' || value > (int64_t{1} << 31)) {
            number = false;
            break;
        }
        value = value * 10 + (c - u'0');
    }
    if (negative) value = -value;
    if (!number || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        value = 0;
    return std::max(static_cast<int32_t>(value), lowerBound);
}

void StoreInt(const QLineEdit* edit, int32_t& field, int32_t lowerBound) {
    // setText clears the modified flag, so the comparison catches another number put there by
    // code. With a lower bound of 0, a loaded -5 left alone stays -5, but -5 typed again becomes
    // 0.
    if (edit->isModified() || edit->text() != QString::number(field))
        field = ReadInt(edit->text(), lowerBound);
}

int ControlRowHeight(const QWidget* widget) {
    return widget->fontMetrics().height() + 6;
}

void CompactControls(QWidget* panel) {
    const int height = ControlRowHeight(panel);
    // Only controls that exist at the time of the call are found, so the panel must be filled
    // first. The edit inside an editable choice box is passed over, since its box lays it out.
    for (QWidget* control : panel->findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(control) && !qobject_cast<QComboBox*>(control->parentWidget()))
            control->setFixedHeight(height);
        else if (qobject_cast<QComboBox*>(control) || qobject_cast<QPushButton*>(control))
            control->setFixedHeight(height + 2);
    }
}

const QString kUnstorableMessage =
    QStringLiteral("Символы, которых нет в кодировке Windows-1251, не сохраняются в наборе правил");

void ReportUnstorable(QWidget* field) {
    // The validator passes its parent through qobject_cast, which gives null when there is no
    // parent or it is no widget.
    if (!field) return;
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), kUnstorableMessage, field);
}

bool TCp1251Validator::Representable(const QString& text) {
    for (char32_t ch : text.toUcs4())
        if (UnicodeToCp1251(ch) < 0) return false;
    return true;
}

QString TCp1251Validator::Storable(const QString& text, int* pos) {
    QString kept;
    kept.reserve(text.size());
    // The loop counts in the original text, so it compares with the original position while *pos
    // shrinks: if ☺ has no byte, "a☺b" with the cursor at 2 gives "ab" and 1.
    const int before = pos ? *pos : 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t ch = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const int length = pair ? 2 : 1;
        if (UnicodeToCp1251(ch) >= 0)
            kept.append(QStringView(text).mid(i, length));
        else if (pos && i < before)
            *pos -= length;
        i += length - 1;
    }
    return kept;
}

QValidator::State TCp1251Validator::validate(QString& input, int& pos) const {
    if (!Representable(input)) {
        ReportUnstorable(qobject_cast<QWidget*>(parent()));
        // QLineEdit takes over the changed text and cursor when the answer is Acceptable. After
        // "ab", typing ☺ leaves "ab" and is refused, while pasting "☺c" gives "abc" and is let
        // through.
        QString kept = Storable(input, &pos);
        // An edit that brought nothing storable is turned away whole: the text stays as it was
        // and no change is reported.
        if (kept == accepted_) return Invalid;
        input = std::move(kept);
    }
    accepted_ = input;
    return Acceptable;
}

void GuardEdit(QLineEdit* edit) {
    edit->setValidator(new TCp1251Validator(edit));
    // Texts of a rule set have no length limit; the edit's own limit would cut a long one short.
    edit->setMaxLength(std::numeric_limits<int>::max());
}

void GuardMemo(QPlainTextEdit* memo) {
    // Tab moves on to the next field, as in every other field; a tab typed into a text would
    // only end up in the rule set.
    memo->setTabChangesFocus(true);
    // The handler is tied to the document the memo has now; one set later would go unguarded.
    QTextDocument* doc = memo->document();
    QObject::connect(
        doc, &QTextDocument::contentsChange, memo, [memo, doc](int position, int, int added) {
            if (added <= 0) return;
            // Walk the inserted range backwards so removals keep the positions true.
            QTextCursor cursor(doc);
            bool removed = false;
            for (int p = position + added - 1; p >= position; --p) {
                QChar ch = doc->characterAt(p);
                // Paragraph and line breaks have no byte in the code page but must stay, and a
                // null character means that nothing stands at this position.
                if (ch.isNull() || ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator ||
                    TCp1251Validator::Representable(QString(ch)))
                    continue;
                // The edit block opens at the first removal only and makes all removals one undo
                // step.
                if (!removed) {
                    cursor.beginEditBlock();
                    removed = true;
                }
                cursor.setPosition(p);
                cursor.setPosition(p + 1, QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
            }
            if (!removed) return;
            cursor.endEditBlock();
            ReportUnstorable(memo);
        });
}

namespace {

QString NormalizeBreaks(QString text) {
    // Pairs go first; otherwise "\r\n" would turn into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

}  // namespace

void SetMemoText(QPlainTextEdit* memo, std::string_view cp1251) {
    memo->setPlainText(NormalizeBreaks(ToQt(cp1251)));
}

std::string MemoText(const QPlainTextEdit* memo, std::string_view original) {
    QString text = memo->toPlainText();
    // An original "a\nb" left untouched returns as it was, but edited to "a\nbc" it is stored as
    // "a\r\nbc".
    if (text == NormalizeBreaks(ToQt(original))) return std::string(original);
    text.replace(u'\n', QStringLiteral("\r\n"));
    return FromQt(text);
}
