/*
 * Connects text fields and drop-down lists to rule data kept as Windows-1251 bytes. Edits are
 * limited by a validator, while memos are cleaned after each insertion. SetMemoText and MemoText
 * work as a pair: both bring line breaks to one form, which lets the second tell an untouched text
 * from an edited one. The choice model turns rows into element codes and asks for a name only when
 * an entry's text is wanted.
 */
#include "uQtUtils.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <limits>

#include "uUtils.h"

void GuardEdit(QLineEdit* edit) {
    edit->setValidator(new TCp1251Validator(edit));
    // Texts of a rule set have no length limit; the edit's own limit would cut a long one short.
    edit->setMaxLength(std::numeric_limits<int>::max());
}

void GuardMemo(QPlainTextEdit* memo) {
    // Tab moves on to the next field, as in every other field; a tab typed into a text would
    // only end up in the rule set.
    memo->setTabChangesFocus(true);
    QTextDocument* doc = memo->document();
    QObject::connect(
        doc, &QTextDocument::contentsChange, memo, [memo, doc](int position, int, int added) {
            // A pure removal brings in no characters to check.
            if (added <= 0) return;
            // Walk the inserted range backwards so removals keep the positions true.
            QTextCursor cursor(doc);
            bool removed = false;
            for (int p = position + added - 1; p >= position; --p) {
                // characterAt gives a null character outside the document, and the two separators
                // are Qt's own line ends, so none of these is removed.
                QChar ch = doc->characterAt(p);
                if (ch.isNull() || ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator ||
                    TCp1251Validator::Representable(QString(ch)))
                    continue;
                // The edit block opens at the first character to be removed, which makes all
                // removals of one insertion a single undo step and leaves a good insertion without
                // one.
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
    // The pair has to go first; otherwise "\r\n" would turn into two line breaks.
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
    // An original "a\nb" left alone comes back with its bare "\n", but once edited to "a\nc" it is
    // stored as "a\r\nc".
    if (text == NormalizeBreaks(ToQt(original))) return std::string(original);
    text.replace(u'\n', QStringLiteral("\r\n"));
    return FromQt(text);
}

TElementChoiceModel::TElementChoiceModel(QObject* parent, const QString& zeroEntry)
    : QAbstractListModel(parent), zeroEntry_(zeroEntry) {}

int TElementChoiceModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(entries_.size()) + (zeroEntry_.isNull() ? 0 : 1);
}

// With a zero entry, row 0 gives 0 and row 3 gives the code of entries_[2]. The row must be below
// rowCount().
int32_t TElementChoiceModel::CodeAt(int row) const {
    const int first = zeroEntry_.isNull() ? 0 : 1;
    return row < first ? 0 : entries_[static_cast<size_t>(row - first)].Code;
}

QVariant TElementChoiceModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int first = zeroEntry_.isNull() ? 0 : 1;
    if (role == Qt::UserRole) return CodeAt(index.row());
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (index.row() < first) return zeroEntry_;
    const TEntry& entry = entries_[static_cast<size_t>(index.row() - first)];
    // name_ is empty until the first Fill, and it returns null for an element that is gone; both
    // give an empty text.
    const TText* name = name_ ? name_(entry.Code, entry.Element) : nullptr;
    return name ? ToQt(*name) : QString();
}

QModelIndexList TElementChoiceModel::match(const QModelIndex& start, int role,
                                           const QVariant& value, int hits,
                                           Qt::MatchFlags flags) const {
    const Qt::MatchFlags how = flags & Qt::MatchTypeMask;
    // Only an exact search for an int code among top-level rows takes the short way; everything
    // else goes to the base class.
    if (role != Qt::UserRole || how != Qt::MatchExactly || value.typeId() != QMetaType::Int ||
        start.parent().isValid())
        return QAbstractListModel::match(start, role, value, hits, flags);
    const int32_t code = value.toInt();
    const int rows = rowCount();
    const int from = std::max(0, start.row());
    QModelIndexList found;
    auto scan = [&](int begin, int end) {
        // A negative hits asks for all matches.
        for (int row = begin; row < end && (hits < 0 || found.size() < hits); ++row)
            if (CodeAt(row) == code) found.append(index(row));
    };
    scan(from, rows);
    // From row 5 of 8 the search covers rows 5 to 7, then 0 to 4, so no row is visited twice.
    if (flags & Qt::MatchWrap) scan(0, from);
    return found;
}

void PrepareCombo(QComboBox* combo, QAbstractItemModel* model) {
    combo->setEditable(false);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    combo->setMaxVisibleItems(20);
    if (model) combo->setModel(model);
    // The open list lays out one row height for all entries instead of measuring each.
    if (auto* list = qobject_cast<QListView*>(combo->view())) list->setUniformItemSizes(true);
}
