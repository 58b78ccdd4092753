/*
 * Connects text controls and combo boxes to Windows-1251 data. The guards keep characters without
 * a byte out of line edits and memos. SetMemoText and MemoText form a pair: the first shows a text
 * with plain line feeds, the second compares against the same normalised form to tell whether the
 * user changed it.
 */
#include "uQtUtils.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTextCursor>
#include <QTextDocument>

#include "uUtils.h"

void GuardEdit(QLineEdit* edit) {
    // setValidator takes no ownership; having the edit as parent is what gets the validator
    // deleted.
    edit->setValidator(new TCp1251Validator(edit));
}

void GuardMemo(QPlainTextEdit* memo) {
    QTextDocument* doc = memo->document();
    QObject::connect(
        doc, &QTextDocument::contentsChange, memo, [memo, doc](int position, int, int added) {
            if (added <= 0) return;
            // Walk the inserted range backwards so removals keep the positions true.
            QTextCursor cursor(doc);
            bool removed = false;
            for (int p = position + added - 1; p >= position; --p) {
                QChar ch = doc->characterAt(p);
                // The document stores line breaks as separators that Windows-1251 lacks, so they
                // must be exempt. A null character means a position past the end.
                if (ch.isNull() || ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator ||
                    TCp1251Validator::Representable(QString(ch)))
                    continue;
                // The block opens at the first removal only, and joins all removals of one
                // insertion into a single undo step.
                if (!removed) {
                    cursor.beginEditBlock();
                    removed = true;
                }
                cursor.setPosition(p);
                cursor.setPosition(p + 1, QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
            }
            if (removed) cursor.endEditBlock();
            (void)memo;
        });
}

namespace {

QString NormalizeBreaks(QString text) {
    // Pairs go first; otherwise each "\r\n" would turn into two line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

}  // namespace

void SetMemoText(QPlainTextEdit* memo, const std::string& cp1251) {
    memo->setPlainText(NormalizeBreaks(ToQt(cp1251)));
}

std::string MemoText(const QPlainTextEdit* memo, const std::string& original) {
    QString text = memo->toPlainText();
    // Unchanged text returns the original bytes, so "a\nb" keeps its lone line feed; after an edit
    // every break is written as "\r\n".
    if (text == NormalizeBreaks(ToQt(original))) return original;
    text.replace(u'\n', QStringLiteral("\r\n"));
    return FromQt(text);
}

void FillComboModel(QStandardItemModel* model, const TStringList& lines, const QString& zeroEntry) {
    model->clear();
    QList<QStandardItem*> items;
    items.reserve(lines.Count() + 1);
    // A null zeroEntry means no such entry, while an empty but non-null one still adds a blank
    // line carrying 0.
    if (!zeroEntry.isNull()) {
        auto* item = new QStandardItem(zeroEntry);
        item->setData(0, Qt::UserRole);
        items.append(item);
    }
    for (const TStringItem& line : lines) {
        auto* item = new QStandardItem(ToQt(line.Text));
        item->setData(line.Value, Qt::UserRole);
        items.append(item);
    }
    // clear() also dropped the columns, so this one becomes column 0, the column a combo box shows
    // by default.
    if (!items.isEmpty()) model->appendColumn(items);
}

void PrepareCombo(QComboBox* combo, QStandardItemModel* model) {
    combo->setEditable(false);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    combo->setMaxVisibleItems(20);
    if (model) combo->setModel(model);
}
