// The Windows-1251 codec of every text and the tests of texts that the rules use.
#include <stdexcept>
#include <unordered_map>

#include "uUtils.h"

namespace {

// Upper half of Windows-1251; 0x98 has no character and maps to U+0098 so every byte round-trips.
constexpr std::array<char32_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// Built from kHigh on the first call, so the two directions of the codec cannot disagree. The
// index gives the byte: 0x20AC stands at index 8 and so maps back to 0x88.
const std::unordered_map<char32_t, unsigned char>& ReverseHigh() {
    static const std::unordered_map<char32_t, unsigned char> map = [] {
        std::unordered_map<char32_t, unsigned char> m;
        for (size_t i = 0; i < kHigh.size(); ++i)
            m.emplace(kHigh[i], static_cast<unsigned char>(0x80 + i));
        return m;
    }();
    return map;
}

// Writes one to three bytes, enough for this codec, whose characters all lie below U+10000. For
// 0x041D the top bits give 0xC0 | 0x10 = 0xD0 and the low six give 0x80 | 0x1D = 0x9D.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

// ---- codec -------------------------------------------------------------------------------------

char32_t Cp1251ToUnicode(unsigned char byte) {
    if (byte < 0x80) return byte;
    // The bytes from 0xC0 up follow Unicode in one unbroken run, so an offset replaces a table:
    // 0xCD becomes 0x0410 + 0x0D = 0x041D. UnicodeToCp1251 undoes the same offset.
    if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
    return kHigh[byte - 0x80];
}

int UnicodeToCp1251(char32_t ch) {
    if (ch < 0x80) return static_cast<int>(ch);
    if (ch >= 0x0410 && ch <= 0x044F) return static_cast<int>(ch - 0x0410 + 0xC0);
    const auto& rev = ReverseHigh();
    auto it = rev.find(ch);
    // -1 tells the caller that the character has no byte; it cannot be mistaken for a result, as
    // those are 0 to 255.
    return it == rev.end() ? -1 : it->second;
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
    std::string out;
    out.reserve(cp1251.size() * 2);
    for (char c : cp1251)
        AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// All or nothing: one malformed sequence or one character without a byte refuses the whole text,
// and the part converted so far is dropped. An empty text converts to an empty one.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        unsigned char b = *p;
        char32_t cp;
        int extra;
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++p;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            return std::nullopt;
        }
        // The lead byte and all its continuation bytes must still be there before p[i] is read.
        // With a three-byte lead and two bytes left, 2 <= 2 refuses the text.
        if (end - p <= extra) return std::nullopt;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not valid UTF-8.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // The shortest legal value is looked up by the number of continuation bytes: C1 81 decodes
        // to 0x41, below kMin[1] = 0x80, and is refused.
        if (cp < kMin[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return std::nullopt;
        int byte = UnicodeToCp1251(cp);
        if (byte < 0) return std::nullopt;
        out.push_back(static_cast<char>(byte));
        p += extra + 1;
    }
    return out;
}

std::string W(std::string_view utf8) {
    auto converted = Utf8ToCp1251(utf8);
    if (!converted) throw std::invalid_argument("text outside Windows-1251");
    // The optional is only a holder here, so its string is moved out instead of copied.
    return std::move(*converted);
}

// ---- text tests --------------------------------------------------------------------------------

bool IsBlank(std::string_view text) {
    // The cast matters: where char is signed, bytes from 0x80 up would be negative and count as
    // blank. An empty text is blank.
    for (char c : text)
        if (static_cast<unsigned char>(c) > 32) return false;
    return true;
}

bool IsLettersOnly(std::string_view text) {
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        bool latin = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        // From 192 (0xC0) up lies the run of Cyrillic letters; a digit, a space or any other byte
        // below it that is not a Latin letter fails the text. An empty text passes.
        if (!latin && b < 192) return false;
    }
    return true;
}

// Gives 0 for whatever is not a plain decimal Int32, so a caller cannot tell a bad text from "0".
// A lone minus, a plus sign or a space also gives 0.
int32_t VersionNumber(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    if (i == text.size()) return 0;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps the 64-bit value from overflowing however many digits follow.
        // Exactly 2^31 is let through because "-2147483648" needs it; without the minus the range
        // check below refuses it.
        if (value > int64_t{1} << 31) return 0;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<int32_t>(value);
}
