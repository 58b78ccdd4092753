// The Windows-1251 codec, the text tests, version numbers and the kind group names.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "uUtils.h"

namespace {

// The system's own converter, as an independent reference for the code page table.
std::string SystemCp1251ToUtf8(unsigned char byte) {
    // The target encoding comes first in iconv_open and the source second. An empty result stands
    // for failure, either because the converter is missing or because it refuses the byte.
    iconv_t cd = ::iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    char in[1] = {static_cast<char>(byte)};
    // One byte gives one character, and UTF-8 needs at most four bytes for that, so eight leave
    // room to spare.
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    // iconv moves outp forward and lowers outLeft by what it writes. For 0xC0 it writes D0 90, so
    // outLeft drops from 8 to 6 and the result is two bytes long.
    size_t rc = ::iconv(cd, &inp, &inLeft, &outp, &outLeft);
    ::iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return {};
    // The explicit length matters for byte 0: its result is a one-character string holding NUL,
    // which stays distinct from the empty string used for failure.
    return std::string(out, sizeof out - outLeft);
}

TEST(Codec, EveryByteRoundTripsThroughUtf8) {
    for (int b = 0; b < 256; ++b) {
        // The count-and-character constructor gives a one-byte string even for b = 0, where a C
        // string would end at once.
        std::string one(1, static_cast<char>(b));
        std::string utf8 = Cp1251ToUtf8(one);
        auto back = Utf8ToCp1251(utf8);
        // ASSERT leaves the test here on failure, so the next line never dereferences an empty
        // optional.
        ASSERT_TRUE(back.has_value()) << "byte " << b;
        EXPECT_EQ(*back, one) << "byte " << b;
    }
    // All the bytes joined check what single bytes cannot: that neighbouring sequences of
    // different lengths are split in the right places, and that the NUL at the front does not end
    // the conversion early.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
}

TEST(Codec, TableMatchesTheSystemConverter) {
    // 0xC0 is an assigned letter, so an empty answer here means the converter is missing, not that
    // the byte is a hole. Without the skip the comparisons below would run against empty strings.
    if (SystemCp1251ToUtf8(0xC0).empty()) GTEST_SKIP() << "no CP1251 converter on this system";
    for (int b = 0; b < 256; ++b) {
        // Converters need not agree on this byte, so it is left out here;
        // UnassignedByteIsUPlus0098 fixes the expected answer instead.
        if (b == 0x98) continue;  // unassigned in the code page
        std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Cp1251ToUtf8(one), SystemCp1251ToUtf8(static_cast<unsigned char>(b)))
            << "byte " << b;
    }
}

TEST(Codec, UnassignedByteIsUPlus0098) {
    // U+0098 takes two bytes in UTF-8: the top bits of 0x98 go into C2 and the low six, 0x18, into
    // 98.
    EXPECT_EQ(Cp1251ToUtf8("\x98"), "\xC2\x98");
    EXPECT_EQ(Utf8ToCp1251("\xC2\x98"), std::string("\x98"));
    EXPECT_EQ(Cp1251ToUnicode(0x98), U'\u0098');
    EXPECT_EQ(UnicodeToCp1251(U'\u0098'), 0x98);
}

TEST(Codec, KnownLetters) {
    // W turns the UTF-8 of the source into code page bytes. А to я fill 0xC0 to 0xFF without a
    // gap, while Ё and ё lie outside that run and need checks of their own.
    EXPECT_EQ(W("А"), "\xC0");
    EXPECT_EQ(W("я"), "\xFF");
    EXPECT_EQ(W("Ё"), "\xA8");
    EXPECT_EQ(W("ё"), "\xB8");
    EXPECT_EQ(W("№"), "\xB9");
    EXPECT_EQ(W("€"), "\x88");
    EXPECT_EQ(Cp1251ToUtf8(W("Новый")), "Новый");
}

struct RefusedUtf8 {
    const char* what;
    std::string bytes;
};

TEST(Codec, RefusesWhatTheCodePageCannotHoldAndInvalidUtf8) {
    // The first five rows are valid UTF-8 for characters with no byte in the code page; the others
    // are malformed. The overlong slash C0 AF would decode to 0x2F if the shortest form were not
    // demanded, and F4 90 80 80 would give 0x110000, one past the last code point.
    const RefusedUtf8 cases[] = {
        {"Latin é", "\xC3\xA9"},
        {"Greek alpha", "\xCE\xB1"},
        {"C1 control U+0080", "\xC2\x80"},
        {"CJK", "\xE4\xB8\xAD"},
        {"emoji", "\xF0\x9F\x98\x80"},
        {"lone continuation byte", "\x80"},
        {"truncated two-byte form", "a\xD0"},
        {"truncated three-byte form", "\xE2\x82"},
        {"bad continuation", "\xD0\x41"},
        {"overlong slash", "\xC0\xAF"},
        {"overlong three-byte", "\xE0\x80\xAF"},
        {"surrogate", "\xED\xA0\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80"},
        {"five-byte leader", "\xF8\x88\x80\x80\x80"},
        {"0xFF", "\xFF"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Utf8ToCp1251(c.bytes).has_value()) << c.what;
    // W reports the same refusal by throwing, so a test literal that cannot be converted stops the
    // test instead of turning into an empty string.
    EXPECT_THROW(W("é"), std::invalid_argument);
}

TEST(Codec, EmptyAndAscii) {
    EXPECT_EQ(Cp1251ToUtf8(""), "");
    // The optional must hold an empty string here; an optional without a value would mean refusal.
    EXPECT_EQ(Utf8ToCp1251(""), std::string());
    std::string ascii;
    for (int b = 0; b < 128; ++b)
        ascii.push_back(static_cast<char>(b));
    EXPECT_EQ(Cp1251ToUtf8(ascii), ascii);
}

// The text is held in code page bytes, which is why failures print it through Cp1251ToUtf8.
struct TextCase {
    std::string text;
    bool expected;
};

TEST(TextTests, IsBlank) {
    // Text is blank when it has no byte above 32, so control characters and an inner NUL count as
    // blank, and so does empty text. The length 4 keeps the NUL in the string.
    const TextCase cases[] = {
        {"", true},        {"   ", true},
        {"\t\r\n", true},  {std::string("\x01\x1F \x00", 4), true},
        {" a ", false},    {"a", false},
        {"\x7F", false},   {"\xA0", false},  // no-break space is above 32
        {W("  Я"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBlank(c.text), c.expected) << Cp1251ToUtf8(c.text);
}

TEST(TextTests, IsLettersOnly) {
    // Letters are A to Z, a to z and 192 to 255. The single-character rows sit right beside those
    // ranges to catch a bound that is off by one. Empty text passes, as it holds nothing else.
    const TextCase cases[] = {
        {"", true},         {W("Сила"), true},   {"Str", true},
        {"AZaz", true},     {W("АЯаяЖж"), true}, {"Str2", false},
        {"a_b", false},     {"a b", false},      {W("Ёж"), false},  // Ё is 168
        {W("ёж"), false},                                           // ё is 184
        {"@", false},                                               // just below A
        {"[", false},                                               // just above Z
        {"`", false},                                               // just below a
        {"{", false},                                               // just above z
        {"\xBF", false},                                            // just below 192
        {"\xC0\xFF", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLettersOnly(c.text), c.expected) << Cp1251ToUtf8(c.text);
}

TEST(TextTests, VersionNumber) {
    // The whole text must be a number that fits 32 signed bits; otherwise the result is 0. So
    // "10a" gives 0 and not 10, and 2147483648, one past the maximum, gives 0 instead of wrapping.
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"101", 101},
        {"100", 100},
        {"0101", 101},
        {"-5", -5},
        {"", 0},
        {"-", 0},
        {"abc", 0},
        {"1.01", 0},
        {"10a", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", 0},
        {"99999999999999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionNumber(c.text), c.expected) << c.text;
}

TEST(Constants, KindGroupNames) {
    EXPECT_EQ(KindGroupNames(rkAttribute), W("Характеристики"));
    EXPECT_EQ(KindGroupNames(rkTrait), W("Свойства"));
    EXPECT_EQ(KindGroupNames(rkCritTable), W("Таблицы критических событий"));
    EXPECT_EQ(KindGroupNames(rkPerk), W("Особенности и призы"));
    EXPECT_EQ(KindGroupNames(rkSkill), W("Умения"));
    EXPECT_EQ(KindGroupNames(rkRace), W("Расы"));
    EXPECT_EQ(KindGroupNames(rkClass), W("Классы"));
    EXPECT_EQ(KindGroupNames(rkWeapon), W("Оружие"));
    EXPECT_EQ(KindGroupNames(rkArmor), W("Броня"));
    EXPECT_EQ(KindGroupNames(rkItem), W("Предметы"));
    EXPECT_EQ(KindGroupNames(rkSpell), W("Заклинания"));
    // Codes without a group name give an empty string instead of failing, and so do 0, 21 and -1
    // below.
    for (int32_t k = 12; k <= 19; ++k)
        EXPECT_EQ(KindGroupNames(k), "") << k;
    EXPECT_EQ(KindGroupNames(rkGeneral), W("Общие"));
    EXPECT_EQ(KindGroupNames(0), "");
    EXPECT_EQ(KindGroupNames(21), "");
    EXPECT_EQ(KindGroupNames(-1), "");
}

TEST(Constants, FormatVersionAndKey) {
    EXPECT_EQ(FormatVersion, "101");
    ASSERT_EQ(StringKey.size(), 14u);
    // IsLettersOnly also accepts 192 to 255; where char is signed those are negative, so c > 0
    // narrows the key to ASCII letters.
    for (char c : StringKey)
        EXPECT_TRUE(IsLettersOnly(std::string(1, c)) && c > 0) << c;
}

TEST(Random, StampsStayInTheirRange) {
    for (int i = 0; i < 1000; ++i) {
        // The range is half open: 1000 may come up, 1000000 may not.
        uint32_t s = NewStamp();
        EXPECT_GE(s, 1000u);
        EXPECT_LT(s, 1000000u);
    }
    EXPECT_EQ(RandomBelow(1), 0u);
    // No number lies below 0, so this call has no proper answer and is expected to return 0.
    EXPECT_EQ(RandomBelow(0), 0u);
}

TEST(Messages, AddMessageFormatsAndAnchors) {
    TMessageList list;
    // The last four arguments become the anchor in the same order, and the place is put in
    // brackets before the message.
    AddMessage(&list, W("Расы"), W("Нет имени"), 3, rkRace, 4, 5);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Text(0), W("[Расы] Нет имени"));
    EXPECT_EQ(list[0].Anchor, (TAnchor{3, rkRace, 4, 5}));
    AddMessage(nullptr, "x", "y", 0, 0, 0, 0);  // no list: nothing happens, nothing breaks
}

// Lines share a place only with the lines next to them that have it too; a place begun without a
// line is given up for the next one. A message is its head and its tail.
TEST(Messages, LinesKeepTheirOwnPlacesAndMessages) {
    TMessageList list;
    list.Add("a", "1", TAnchor{1, 0, 0, 0});
    list.Add("a", "2", TAnchor{2, 0, 0, 0});
    list.BeginPlace("unused");
    list.BeginPlace("b");
    // Head and tail are joined under the place begun last, giving "[b] row 3". The next line has
    // an empty tail and keeps the space that ends its head.
    list.AddAtPlace("row ", "3", TAnchor{3, 0, 0, 0});
    list.AddAtPlace("row ", "", TAnchor{4, 0, 0, 0});
    list.AddAtPlace("other ", "x", TAnchor{5, 0, 0, 0});
    // The head "row " returns after "other ", so a line must find its own head and not just the
    // latest one.
    list.AddAtPlace("row ", "6", TAnchor{6, 0, 0, 0});
    list.Add("a", "7", TAnchor{7, 0, 0, 0});
    list.Add("", "8", TAnchor{8, 0, 0, 0});
    std::vector<std::string> texts;
    for (const TMessageLine& line : list)
        texts.push_back(line.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"[a] 1", "[a] 2", "[b] row 3", "[b] row ",
                                               "[b] other x", "[b] row 6", "[a] 7", "[] 8"}));
    // The anchors were numbered from 1 in the order of adding, so a lost or shifted line shows up
    // here.
    for (int32_t i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.Anchor(i).Check, i + 1);
    EXPECT_EQ(list.Place(2), "b");
    EXPECT_EQ(list.Message(5), "row 6");
    // Texts are put together from stored parts, so the moved list must still find the places and
    // heads of its lines.
    TMessageList moved = std::move(list);
    EXPECT_EQ(moved.Text(4), "[b] other x");
    moved.Clear();
    EXPECT_EQ(moved.Count(), 0);
    // No place was begun since Clear, so the line gets an empty one; the earlier "b" must not come
    // back.
    moved.AddAtPlace("", "alone", TAnchor{});
    EXPECT_EQ(moved.Text(0), "[] alone");
}

}  // namespace
