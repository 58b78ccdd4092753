/*
 * Converts text both ways between Windows-1251 and Qt, with a table built on first use for the way
 * to Qt.
 */
#include "uQtText.h"

#include <array>

#include "uUtils.h"

namespace {

// The characters of the 256 Windows-1251 bytes, looked up once.
const std::array<char16_t, 256>& Cp1251Table() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> chars{};
        for (size_t byte = 0; byte < chars.size(); ++byte)
            chars[byte] = char16_t(Cp1251ToUnicode(static_cast<unsigned char>(byte)));
        return chars;
    }();
    return table;
}

}  // namespace

QString ToQt(std::string_view cp1251) {
    // Every Windows-1251 byte is one character of the basic plane.
    const auto& table = Cp1251Table();
    // The characters start uninitialised, so the loop must write each of them.
    QString text(qsizetype(cp1251.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (char byte : cp1251)
        *out++ = table[static_cast<unsigned char>(byte)];
    return text;
}

std::string FromQt(const QString& text) {
    // The whole text is tried first; the loop below runs only when that fails.
    if (auto converted = Utf8ToCp1251(text.toStdString())) return std::move(*converted);
    std::string out;
    // UCS-4 joins surrogate pairs, so a character beyond the basic plane becomes one '?' and not
    // two.
    for (char32_t ch : text.toUcs4()) {
        int byte = UnicodeToCp1251(ch);
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    }
    return out;
}
