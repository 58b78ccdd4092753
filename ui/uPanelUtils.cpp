/*
 * Moves values between rule elements and the Qt controls that edit them. Texts pass through ToQt
 * and FromQt, numbers through ReadInt, and the two store functions compare an edit with its field
 * before writing. FillCombo gives a combo box a model of texts and codes, after which SelectCode
 * and SelectedCode work by code instead of by row. The validator refuses the characters that
 * FromQt could only replace.
 */
#include "uPanelUtils.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>

#include "uData.h"
#include "uUtils.h"

QString ToQt(const std::string& cp1251) {
    // Every Windows-1251 byte is one character of the basic plane.
    QString text(qsizetype(cp1251.size()), Qt::Uninitialized);
    QChar* out = text.data();
    // The cast to unsigned char matters: where char is signed, byte 0xC0 would arrive as -64
    // instead of 192, the code of U+0410.
    for (char byte : cp1251)
        *out++ = QChar(char16_t(Cp1251ToUnicode(static_cast<unsigned char>(byte))));
    return text;
}

std::string FromQt(const QString& text) {
    // The whole text is converted in one go if possible. Only a failure leads to the loop below,
    // which goes by code point, so a surrogate pair becomes one '?' and not two.
    if (auto converted = Utf8ToCp1251(text.toStdString())) return std::move(*converted);
    std::string out;
    for (char32_t ch : text.toUcs4()) {
        int byte = UnicodeToCp1251(ch);
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return out;
}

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
        // The size check comes before the multiplication, so value stays far below the 64-bit
        // limit however many digits follow. 2147483648 still passes here because with a minus sign
        // it is the smallest int32_t; without one the range test below turns it into 0.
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
    // The bound also applies to the 0 of unreadable text: with lowerBound 1, "abc" gives 1.
    return std::max(static_cast<int32_t>(value), lowerBound);
}

void StoreInt(const QLineEdit* edit, int32_t& field, int32_t lowerBound) {
    if (edit->text() != QString::number(field)) field = ReadInt(edit->text(), lowerBound);
}

void StoreText(const QLineEdit* edit, std::string& field) {
    if (edit->text() != ToQt(field)) field = FromQt(edit->text());
}

namespace {

// The entries of a choice box: texts with the values they carry, held in two plain arrays, so a
// box of many thousand entries is filled at once. It also takes the rows a box inserts and
// removes on its own (insertItem, removeItem, clear).
class TCodeListModel : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;

    // Row i is Texts[i] with Codes[i], so both arrays must keep the same length; inserts and
    // removals change them together.
    QVector<QString> Texts;
    QVector<int32_t> Codes;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(Texts.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= Texts.size()) return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole) return Texts[index.row()];
        if (role == Qt::UserRole) return Codes[index.row()];
        return {};
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || index.row() >= Texts.size()) return false;
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            Texts[index.row()] = value.toString();
        else if (role == Qt::UserRole)
            Codes[index.row()] = value.toInt();
        else
            return false;
        emit dataChanged(index, index, {role});
        return true;
    }
    bool insertRows(int row, int count, const QModelIndex& parent) override {
        // A row equal to the size is allowed and appends. New rows hold an empty text and code 0
        // until setData fills them.
        if (parent.isValid() || row < 0 || row > Texts.size() || count < 1) return false;
        beginInsertRows(parent, row, row + count - 1);
        Texts.insert(row, count, QString());
        Codes.insert(row, count, 0);
        endInsertRows();
        return true;
    }
    bool removeRows(int row, int count, const QModelIndex& parent) override {
        if (parent.isValid() || row < 0 || count < 1 || row + count > Texts.size()) return false;
        beginRemoveRows(parent, row, row + count - 1);
        Texts.remove(row, count);
        Codes.remove(row, count);
        endRemoveRows();
        return true;
    }
};

}  // namespace

void FillCombo(QComboBox* combo, const TStringList& list) {
    auto* model = new TCodeListModel(combo);
    model->Texts.reserve(list.Count());
    model->Codes.reserve(list.Count());
    for (const auto& entry : list) {
        model->Texts.append(ToQt(entry.Text));
        model->Codes.append(entry.Value);
    }
    combo->setModel(model);  // the box deletes the model it owned before
    // setModel selects the first entry by itself, which would pass for a choice nobody made.
    combo->setCurrentIndex(-1);
}

void FillPerkChoice(QComboBox* combo, uint8_t perkGroup) {
    TStringList perks;
    RuleSet().Perks.FillGroup(&perks, perkGroup, 0);
    FillCombo(combo, perks);
    combo->insertItem(0, QStringLiteral("(отсутствует)"), QVariant(0));
    // If the group has no perks, the new row lands in an empty box and Qt selects it, so the
    // selection is cleared again.
    combo->setCurrentIndex(-1);
}

bool SelectCode(QComboBox* combo, int32_t code) {
    const int index = combo->findData(QVariant(code));
    // findData returns -1 for an unknown code, and that same -1 clears the old selection.
    combo->setCurrentIndex(index);
    return index >= 0;
}

int32_t SelectedCode(const QComboBox* combo, int32_t fallback) {
    if (combo->currentIndex() < 0) return fallback;
    return combo->currentData().toInt();
}

int GridRowHeight(const QWidget* grid) {
    int designed = grid->logicalDpiY() == 96 ? 15 : 18;
    // At 96 dots per inch a font 13 pixels high gives 15, one 20 pixels high gives 22.
    return std::max(designed, grid->fontMetrics().height() + 2);
}

bool TCp1251Validator::Representable(const QString& text) {
    for (char32_t ch : text.toUcs4())
        if (UnicodeToCp1251(ch) < 0) return false;
    return true;
}

QValidator::State TCp1251Validator::validate(QString& input, int& /*pos*/) const {
    // Invalid, unlike Intermediate, makes a line edit reject the keystroke or paste outright.
    return Representable(input) ? Acceptable : Invalid;
}
