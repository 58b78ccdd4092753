#include "uPanelUtils.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>

#include "uUtils.h"

QString ToQt(const std::string& cp1251) {
    return QString::fromStdString(Cp1251ToUtf8(cp1251));
}

std::string FromQt(const QString& text) {
    if (auto converted = Utf8ToCp1251(text.toStdString())) return std::move(*converted);
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (char32_t ch : text.toUcs4()) {
        int byte = UnicodeToCp1251(ch);
        if (byte >= 0) out.push_back(static_cast<char>(byte));
    }
    return out;
}

void FillCombo(QComboBox* combo, const TStringList& list) {
    combo->clear();
    for (const auto& item : list)
        combo->addItem(ToQt(item.Text), item.Value);
    combo->setCurrentIndex(-1);
}

bool SelectCode(QComboBox* combo, int32_t code) {
    int index = combo->findData(code);
    combo->setCurrentIndex(index);
    return index >= 0;
}

int32_t SelectedCode(const QComboBox* combo, int32_t fallback) {
    int index = combo->currentIndex();
    if (index < 0) return fallback;
    bool ok = false;
    int value = combo->itemData(index).toInt(&ok);
    return ok ? value : fallback;
}

int32_t ReadInt(const QString& text, int32_t lowerBound) {
    bool ok = false;
    int value = text.toInt(&ok, 10);
    if (!ok) value = 0;
    return std::max<int32_t>(value, lowerBound);
}

void StoreInt(const QLineEdit* edit, int32_t& field, int32_t lowerBound) {
    if (edit->text() != QString::number(field)) field = ReadInt(edit->text(), lowerBound);
}

void StoreText(const QLineEdit* edit, std::string& field) {
    if (edit->text() != ToQt(field)) field = FromQt(edit->text());
}

int GridRowHeight(const QWidget* grid) {
    int designed = grid->logicalDpiY() == 96 ? 15 : 18;
    return std::max(designed, grid->fontMetrics().height() + 2);
}

QValidator::State TCp1251Validator::validate(QString& input, int& /*pos*/) const {
    for (char32_t ch : input.toUcs4())
        if (UnicodeToCp1251(ch) < 0) return Invalid;
    return Acceptable;
}
