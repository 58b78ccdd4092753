#include "uQtUtils.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTextCursor>
#include <QTextDocument>

#include "uUtils.h"

QString ToQ(std::string_view cp1251) {
    QString out;
    out.reserve(static_cast<qsizetype>(cp1251.size()));
    for (char c : cp1251) {
        char32_t cp = Cp1251ToUnicode(static_cast<unsigned char>(c));
        out.append(QChar(static_cast<char16_t>(cp)));  // the code page lies inside the BMP
    }
    return out;
}

std::string FromQ(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar ch : text) {
        if (ch.isSurrogate()) continue;
        int byte = UnicodeToCp1251(ch.unicode());
        if (byte >= 0) out.push_back(static_cast<char>(byte));
    }
    return out;
}

bool IsCp1251Text(const QString& text) {
    for (QChar ch : text)
        if (ch.isSurrogate() || UnicodeToCp1251(ch.unicode()) < 0) return false;
    return true;
}

int32_t ParseInt(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return 0;
    qsizetype i = 0;
    bool negative = false;
    if (t[0] == u'-' || t[0] == u'+') {
        negative = t[0] == u'-';
        i = 1;
    }
    if (i == t.size()) return 0;
    int64_t value = 0;
    for (; i < t.size(); ++i) {
        char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9') return 0;
        value = value * 10 + (c - u'0');
        if (value > (int64_t{1} << 31)) return 0;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<int32_t>(value);
}

QValidator::State TCp1251Validator::validate(QString& input, int&) const {
    return IsCp1251Text(input) ? Acceptable : Invalid;
}

void GuardEdit(QLineEdit* edit) {
    edit->setValidator(new TCp1251Validator(edit));
}

void GuardMemo(QPlainTextEdit* memo) {
    QTextDocument* doc = memo->document();
    QObject::connect(doc, &QTextDocument::contentsChange, memo,
                     [memo, doc](int position, int, int added) {
                         if (added <= 0) return;
                         // Walk the inserted range backwards so removals keep the positions true.
                         QTextCursor cursor(doc);
                         bool removed = false;
                         for (int p = position + added - 1; p >= position; --p) {
                             QChar ch = doc->characterAt(p);
                             if (ch.isNull() || ch == QChar::ParagraphSeparator ||
                                 ch == QChar::LineSeparator || IsCp1251Text(QString(ch)))
                                 continue;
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
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

}  // namespace

void SetMemoText(QPlainTextEdit* memo, const std::string& cp1251) {
    memo->setPlainText(NormalizeBreaks(ToQ(cp1251)));
}

std::string MemoText(const QPlainTextEdit* memo, const std::string& original) {
    QString text = memo->toPlainText();
    if (text == NormalizeBreaks(ToQ(original))) return original;
    text.replace(u'\n', QStringLiteral("\r\n"));
    return FromQ(text);
}

void FillComboModel(QStandardItemModel* model, const TStringList& lines, const QString& zeroEntry) {
    model->clear();
    QList<QStandardItem*> items;
    items.reserve(lines.Count() + 1);
    if (!zeroEntry.isNull()) {
        auto* item = new QStandardItem(zeroEntry);
        item->setData(0, Qt::UserRole);
        items.append(item);
    }
    for (const TStringItem& line : lines) {
        auto* item = new QStandardItem(ToQ(line.Text));
        item->setData(line.Value, Qt::UserRole);
        items.append(item);
    }
    if (!items.isEmpty()) model->appendColumn(items);
}

void SelectCode(QComboBox* combo, int32_t code) {
    int index = -1;
    const QAbstractItemModel* model = combo->model();
    int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        if (model->index(row, 0).data(Qt::UserRole).toInt() == code) {
            index = row;
            break;
        }
    }
    combo->setCurrentIndex(index);
}

int32_t SelectedCode(const QComboBox* combo, int32_t fallback) {
    int index = combo->currentIndex();
    if (index < 0) return fallback;
    return combo->itemData(index, Qt::UserRole).toInt();
}

void PrepareCombo(QComboBox* combo, QStandardItemModel* model) {
    combo->setEditable(false);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    combo->setMaxVisibleItems(20);
    if (model) combo->setModel(model);
}
