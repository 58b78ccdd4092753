#include "uPanelUtils.h"

#include <QComboBox>
#include <algorithm>

#include "uData.h"
#include "uUtils.h"

QString ToQt(const std::string& cp1251) {
    return QString::fromStdString(Cp1251ToUtf8(cp1251));
}

std::string FromQt(const QString& text) {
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

void FillCombo(QComboBox* combo, const TStringList& list) {
    combo->clear();
    for (const auto& item : list)
        combo->addItem(ToQt(item.Text), QVariant(item.Value));
}

void FillPerkChoice(QComboBox* combo, uint8_t perkGroup) {
    TStringList perks;
    RuleSet().Perks.FillGroup(&perks, perkGroup, 0);
    FillCombo(combo, perks);
    combo->insertItem(0, QStringLiteral("(отсутствует)"), QVariant(0));
}

bool SelectCode(QComboBox* combo, int32_t code) {
    const int index = combo->findData(QVariant(code));
    combo->setCurrentIndex(index);
    return index >= 0;
}

int32_t SelectedCode(const QComboBox* combo, int32_t fallback) {
    if (combo->currentIndex() < 0) return fallback;
    return combo->currentData().toInt();
}

bool TCp1251Validator::Representable(const QString& text) {
    for (char32_t ch : text.toUcs4())
        if (UnicodeToCp1251(ch) < 0) return false;
    return true;
}

QValidator::State TCp1251Validator::validate(QString& input, int& /*pos*/) const {
    return Representable(input) ? Acceptable : Invalid;
}
