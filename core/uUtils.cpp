/*
 * Converts text between UTF-8 and Windows-1251, tests short texts, moves bytes through a reader
 * and a growing writer, and supplies messages and random numbers. WriteScrambledString combines a
 * text with a repeating key and packs three bytes into four printable ones through
 * TWriter::Extend; ReadScrambledString undoes this on a span taken from a TReader. Both use one
 * key table and one grouping, so they must change together. Failed reads raise TReadError, which
 * the string reader catches. The reverse code table, the group names and the random generator are
 * built on first use and then kept.
 */
#include "uUtils.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <unordered_map>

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

// Inverts kHigh, so the two directions cannot disagree: entry 0 makes U+0402 map back to 0x80.
const std::unordered_map<char32_t, unsigned char>& ReverseHigh() {
    static const std::unordered_map<char32_t, unsigned char> map = [] {
        std::unordered_map<char32_t, unsigned char> m;
        for (size_t i = 0; i < kHigh.size(); ++i)
            m.emplace(kHigh[i], static_cast<unsigned char>(0x80 + i));
        return m;
    }();
    return map;
}

// Three bytes are enough here because Cp1251ToUnicode yields nothing above U+2122. For example,
// U+20AC becomes E2 82 AC.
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

// One generator serves the whole program and is seeded from the clock once, at the first call;
// seeding per call could repeat values within one clock tick.
std::mt19937& Generator() {
    static std::mt19937 gen(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    return gen;
}

}  // namespace

// The names are Windows-1251 bytes, converted by W when first asked for. Kinds 12 to 19 and those
// outside 0..20 give an empty string, and the returned reference stays valid because both sources
// are static.
const std::string& KindGroupNames(int32_t kind) {
    static const std::array<std::string, 21> names = {
        "",
        W("Характеристики"),
        W("Свойства"),
        W("Таблицы критических событий"),
        W("Особенности и призы"),
        W("Умения"),
        W("Расы"),
        W("Классы"),
        W("Оружие"),
        W("Броня"),
        W("Предметы"),
        W("Заклинания"),
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        W("Общие"),
    };
    static const std::string empty;
    if (kind < 0 || kind > 20) return empty;
    return names[static_cast<size_t>(kind)];
}

// ---- codec -------------------------------------------------------------------------------------

char32_t Cp1251ToUnicode(unsigned char byte) {
    if (byte < 0x80) return byte;
    // The bytes 0xC0..0xFF run in the same order as U+0410..U+044F, so an offset replaces a table.
    if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
    return kHigh[byte - 0x80];
}

// Gives -1 for a character without a byte, so callers must test the sign before narrowing the
// result.
int UnicodeToCp1251(char32_t ch) {
    if (ch < 0x80) return static_cast<int>(ch);
    if (ch >= 0x0410 && ch <= 0x044F) return static_cast<int>(ch - 0x0410 + 0xC0);
    const auto& rev = ReverseHigh();
    auto it = rev.find(ch);
    return it == rev.end() ? -1 : it->second;
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
    std::string out;
    out.reserve(cp1251.size() * 2);
    for (char c : cp1251)
        AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// Gives no value both for malformed UTF-8 and for a character Windows-1251 lacks; an empty input
// gives an empty string. For example, D0 90 decodes to 0x10 << 6 | 0x10 = U+0410 and is stored as
// 0xC0.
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
        // The lead byte and its extra bytes must all lie before the end, or the loop below would
        // read past it.
        if (end - p <= extra) return std::nullopt;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not valid UTF-8.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // The minimum is picked by the number of extra bytes: C1 81 decodes to 0x41, below 0x80,
        // and is refused.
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
    return std::move(*converted);
}

// ---- text tests --------------------------------------------------------------------------------

bool IsBlank(std::string_view text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass for
    // blanks. Control characters, NUL included, count as blank, and so does an empty text.
    for (char c : text)
        if (static_cast<unsigned char>(c) > 32) return false;
    return true;
}

// Works on Windows-1251 bytes: those from 192 up are letters, while 128 to 191 are not. An empty
// text passes.
bool IsLettersOnly(std::string_view text) {
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        bool latin = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        if (!latin && b < 192) return false;
    }
    return true;
}

// Accepts only an optional minus and decimal digits; a space, a plus sign or a value out of range
// gives 0, which callers cannot tell from a real "0".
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
        // Stops long digit runs before the 64-bit value can overflow. 2147483648 itself must pass,
        // since "-2147483648" is valid; without the minus it is refused below.
        if (value > int64_t{1} << 31) return 0;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return 0;
    return static_cast<int32_t>(value);
}

// ---- reader and writer -------------------------------------------------------------------------

void TReader::PastTheEnd() {
    // Moving to the end first means that a caller that catches the error continues from the end of
    // the data, not from the middle of a broken field.
    pos_ = data_.size();
    throw TReadError("unexpected end of file");
}

void TReader::ReadBytes(void* dest, size_t count) {
    const auto* p = Take(count);
    if (count) std::memcpy(dest, p, count);
}

// recordSize is the least number of bytes one record takes in the file, so a damaged count is
// refused before anyone allocates for it: 1000 records of 8 bytes need 8000 bytes remaining. Zero
// turns that test off.
int32_t TReader::ReadCount(size_t recordSize) {
    int32_t n = ReadInt32();
    if (n < 0) throw TReadError("negative count");
    if (recordSize && static_cast<uint64_t>(n) * recordSize > Remaining())
        throw TReadError("count larger than the file");
    return n;
}

namespace {

void AdviseLargeBuffer(void* data, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLarge = uintptr_t{2} << 20;  // the size of a large page
    if (size < 4 * kLarge) return;
    // Rounds the start up and the end down, so the advice covers only whole large pages inside the
    // buffer. A 9 MiB buffer at 3 MiB gives the range from 4 to 12 MiB. The advice is only a hint,
    // so its result is ignored.
    uintptr_t from = (reinterpret_cast<uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    uintptr_t to = (reinterpret_cast<uintptr_t>(data) + size) & ~(kLarge - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

}  // namespace

// The new room is advised before the text is copied in, because the kernel chooses the page size
// when memory is first touched. Pointers into the old buffer are invalid after the swap.
void ReserveLarge(std::string& buf, size_t capacity) {
    if (capacity <= buf.capacity()) return;
    std::string room;
    room.reserve(capacity);
    AdviseLargeBuffer(room.data(), room.capacity());
    room.append(buf);
    buf.swap(room);
}

// Throws std::bad_alloc instead of returning null. The caller owns the block and must release it
// with FreeBlock.
void* AllocateBlock(size_t bytes) {
    void* block = ::operator new(bytes);
    AdviseLargeBuffer(block, bytes);
    return block;
}

void FreeBlock(void* block) noexcept {
    ::operator delete(block);
}

// Writes the low byte first whatever the machine's own order: 0x1234 becomes 34 12.
void TWriter::WriteWord(uint16_t value) {
    if (char* out = Extend(2)) {
        out[0] = static_cast<char>(value);
        out[1] = static_cast<char>(value >> 8);
    }
}

void TWriter::WriteBytes(const void* src, size_t count) {
    if (char* out = Extend(count)) std::memcpy(out, src, count);
}

// The size of buf_ is the room available, while pos_ counts the bytes written. The buffer is
// therefore cut to pos_, moved to larger storage and stretched again; the order keeps unused room
// out of the copy.
void TWriter::Reserve(size_t bytes) {
    if (counting_ || bytes <= buf_.size()) return;
    buf_.resize(pos_);  // only the written bytes are worth copying
    ReserveLarge(buf_, bytes);
    buf_.resize(bytes);
}

void TWriter::Grow(size_t count) {
    // Without a size given first, the room doubles as it would in a string.
    buf_.resize(std::max(pos_ + count, 2 * buf_.size()));
}

// ---- scrambled strings -------------------------------------------------------------------------

namespace {

// Text byte i (counted from 1) is combined with key character (i mod K) + 1. Over 3K bytes the
// key lines up with the groups of three again, so a table of 3K bytes serves whole groups:
// entry j is the key byte of text byte j + 1.
constexpr size_t kKeyCycle = 3 * StringKey.size();
constexpr std::array<unsigned char, kKeyCycle> kKeyBytes = [] {
    std::array<unsigned char, kKeyCycle> bytes{};
    for (size_t j = 0; j < kKeyCycle; ++j)
        bytes[j] = static_cast<unsigned char>(StringKey[(j + 1) % StringKey.size()]);
    return bytes;
}();

// Packs three text bytes, combined with their key bytes, into four bytes in 48..111.
inline void PackGroup(unsigned char b1, unsigned char b2, unsigned char b3,
                      const unsigned char* key, char* out) {
    b1 = static_cast<unsigned char>(b1 ^ key[0]);
    b2 = static_cast<unsigned char>(b2 ^ key[1]);
    b3 = static_cast<unsigned char>(b3 ^ key[2]);
    // If the combined bytes are 0x41 0x42 0x43, the six-bit parts are 16, 20, 9 and 3, stored as
    // 64, 68, 57 and 51.
    out[0] = static_cast<char>((b1 >> 2) + 48);
    out[1] = static_cast<char>((((b1 & 3) << 4) | (b2 >> 4)) + 48);
    out[2] = static_cast<char>((((b2 & 15) << 2) | (b3 >> 6)) + 48);
    out[3] = static_cast<char>((b3 & 63) + 48);
}

// Unpacks four stored bytes into three text bytes and removes the key from them. Stored bytes
// outside 48..111 are computed in integers and cut to 8 bits, as they always were.
inline void UnpackGroup(const unsigned char* c, const unsigned char* key, char* out) {
    int c1 = c[0] - 48, c2 = c[1] - 48, c3 = c[2] - 48, c4 = c[3] - 48;
    out[0] = static_cast<char>(((c1 << 2) | ((c2 & 48) >> 4)) ^ key[0]);
    out[1] = static_cast<char>((((c2 & 15) << 4) | ((c3 & 60) >> 2)) ^ key[1]);
    // c4 is used without a mask, so a stored byte outside the range also disturbs the upper bits;
    // adding a mask would change how such texts decode.
    out[2] = static_cast<char>((((c3 & 3) << 6) | c4) ^ key[2]);
}

}  // namespace

void WriteScrambledString(TWriter& writer, std::string_view text) {
    if (StringKey.empty()) return;
    // Padded with one or two NUL bytes to a multiple of 3.
    const size_t groups = (text.size() + 2) / 3;
    // The stored length is the padded one: a text of 4 bytes writes 6, followed by 8 packed bytes.
    // An empty text writes just a zero length.
    writer.WriteInt32(static_cast<int32_t>(groups * 3));
    char* out = writer.Extend(groups * 4);
    if (!out) return;  // a counting writer needs the size only
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const size_t full = text.size() / 3;
    size_t k = 0;
    for (size_t g = 0; g < full; ++g, in += 3, out += 4) {
        PackGroup(in[0], in[1], in[2], &kKeyBytes[k], out);
        k += 3;
        // kKeyCycle is a multiple of 3, so k lands on it exactly and three key bytes are always
        // available from k.
        if (k == kKeyCycle) k = 0;
    }
    if (full < groups) {
        size_t rest = text.size() - full * 3;  // 1 or 2
        // Padding bytes are combined with the key like text, so they become zero again only after
        // unpacking.
        PackGroup(in[0], rest > 1 ? in[1] : 0, 0, &kKeyBytes[k], out);
    }
}

// dest is assigned only when some text remains after decoding, so callers should put the default
// in it beforehand; an empty stored string does not clear it.
void ReadScrambledString(TReader& reader, std::string& dest) {
    try {
        int32_t length = reader.ReadInt32();
        if (length == 0) return;
        // A negative length, 1 or 2 gives no groups and consumes nothing beyond the length itself.
        // Other lengths round down: 7 reads 2 groups, 8 bytes.
        size_t groups = length < 3 ? 0 : static_cast<size_t>(length) / 3;
        // Tested before the buffer is sized, so a damaged length cannot ask for more memory than
        // the data justifies.
        if (groups > reader.Remaining() / 4) {
            // The text runs past the end of the file: the read fails there, silently.
            reader.SkipToEnd();
            return;
        }
        if (groups == 0) return;
        const unsigned char* in = reader.ReadSpan(groups * 4);
        // Short texts are decoded on the stack and copied once into the destination.
        char small[384];
        std::string large;
        char* text = small;
        if (groups * 3 > sizeof small) {
            large.resize(groups * 3);
            text = large.data();
        }
        size_t k = 0;
        for (size_t g = 0; g < groups; ++g) {
            UnpackGroup(in + g * 4, &kKeyBytes[k], text + g * 3);
            k += 3;
            if (k == kKeyCycle) k = 0;
        }
        // NUL bytes at the end are padding (or were lost with it when written).
        size_t size = groups * 3;
        while (size > 0 && text[size - 1] == '\0')
            --size;
        if (size == 0) return;
        if (text == small) {
            dest.assign(small, size);
        } else {
            large.resize(size);
            dest = std::move(large);
        }
    } catch (const TReadError&) {
        // A damaged string keeps the destination as it was.
    }
}

// ---- messages ----------------------------------------------------------------------------------

void AddMessage(TStringList* list, std::string_view place, std::string_view message, int32_t check,
                int32_t kind, int32_t node, int32_t subnode) {
    // A null list means the caller wants no messages, so no text is built.
    if (!list) return;
    std::string line;
    line.reserve(place.size() + message.size() + 3);
    line += '[';
    line += place;
    line += "] ";
    line += message;
    list->AddAnchored(std::move(line), TAnchor{check, kind, node, subnode});
}

// ---- random ------------------------------------------------------------------------------------

uint32_t RandomBelow(uint32_t bound) {
    // Without this test bound - 1 would wrap to the largest 32-bit value; the distribution
    // includes both its ends.
    if (bound == 0) return 0;
    std::uniform_int_distribution<uint32_t> dist(0, bound - 1);
    return dist(Generator());
}

// Yields 1000 to 999999. Nothing compares the result with earlier stamps, so two may be equal.
uint32_t NewStamp() {
    return 1000 + RandomBelow(999000);
}
