// Scrambled strings and the bounded reader and writer of .rules values.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "uScrambled.h"
#include "uUtils.h"

using coretest::Hex;
using coretest::TBytes;

namespace {

// Reads the first text of the bytes as a list reads its elements' texts: into a text store, with
// what the store already holds before it.
std::string ReadIntoStore(std::string_view bytes, const std::string& old) {
    TTextStore store;
    TReader r(bytes);
    TTextsInto keep(r, store);
    TText before;
    ReadText(r, before, "earlier text");
    TText text(old);
    ReadScrambledString(r, text);
    EXPECT_EQ(before, "earlier text");
    return text.Str();
}

std::string Scramble(std::string_view text) {
    TWriter w;
    WriteScrambledString(w, text);
    return w.Take();
}

// Key character (i mod K) + 1, for text positions i counted from 1.
unsigned char KeyAt(size_t i) {
    return static_cast<unsigned char>(StringKey[i % StringKey.size()]);
}

// A text whose bytes equal the key bytes they are combined with, XORed with mask.
std::string KeyText(size_t length, unsigned char mask) {
    std::string t;
    for (size_t i = 1; i <= length; ++i)
        t.push_back(static_cast<char>(KeyAt(i) ^ mask));
    return t;
}

int32_t LengthField(const std::string& bytes) {
    TReader r(bytes);
    return r.ReadInt32();
}

TEST(ScrambledString, EmptyIsFourZeroBytes) {
    EXPECT_EQ(Hex(Scramble("")), "00 00 00 00");
}

TEST(ScrambledString, PackingOfZeroAndAllOnesAfterTheKey) {
    // Text bytes equal to their key bytes XOR to zero: 00 00 00 packs to 30 30 30 30.
    EXPECT_EQ(Hex(Scramble(KeyText(3, 0x00))), "03 00 00 00 30 30 30 30");
    // The complement of the key XORs to FF FF FF, which packs to 6F 6F 6F 6F.
    EXPECT_EQ(Hex(Scramble(KeyText(3, 0xFF))), "03 00 00 00 6F 6F 6F 6F");
}

TEST(ScrambledString, KeyIndexWrapsAfterKeyLength) {
    // Over several rounds of the key every position uses key character (i mod K) + 1, so the
    // whole text XORs to zero only when every position is combined with the right character.
    const size_t length = StringKey.size() * 3 + 3;
    std::string bytes = Scramble(KeyText(length, 0x00));
    EXPECT_EQ(LengthField(bytes), static_cast<int32_t>(length));
    EXPECT_EQ(bytes.substr(4), std::string(length / 3 * 4, '\x30'));
}

TEST(ScrambledString, PaddingOfShortTexts) {
    const struct {
        size_t length;
        int32_t stored;
    } cases[] = {{1, 3}, {2, 3}, {3, 3}, {4, 6}, {5, 6}, {6, 6}, {7, 9}};
    for (const auto& c : cases) {
        std::string text = KeyText(c.length, 0x00);
        std::string bytes = Scramble(text);
        EXPECT_EQ(LengthField(bytes), c.stored) << c.length;
        ASSERT_EQ(bytes.size(), 4 + static_cast<size_t>(c.stored) / 3 * 4) << c.length;
        // The padding NULs go through the key like every other byte.
        EXPECT_EQ(Hex(bytes), Hex(TBytes().Str(text).Get())) << c.length;
        std::string out;
        TReader r(bytes);
        ReadScrambledString(r, out);
        EXPECT_EQ(out, text) << c.length;
    }
}

TEST(ScrambledString, EveryByteValueRoundTrips) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    all.insert(all.begin() + 10, '\0');  // a NUL inside the text survives
    all.insert(all.begin(), '\0');       // and so does a leading one
    for (size_t len = 1; len <= all.size(); len += 37) {
        std::string text = all.substr(all.size() - len);
        std::string out = "old";
        const std::string bytes = Scramble(text);
        TReader r(bytes);
        ReadScrambledString(r, out);
        EXPECT_EQ(out, text) << len;
        EXPECT_EQ(r.Remaining(), 0u);
    }
    std::string out;
    const std::string bytes = Scramble(all);
    TReader r(bytes);
    ReadScrambledString(r, out);
    EXPECT_EQ(out, all);
}

TEST(ScrambledString, TrailingNulsAreLost) {
    std::string out = "old";
    const std::string bytes = Scramble(std::string("ab\0\0", 4));
    TReader r(bytes);
    ReadScrambledString(r, out);
    EXPECT_EQ(out, "ab");

    out = "old";
    const std::string nuls = Scramble(std::string("\0\0\0\0", 4));
    TReader onlyNuls(nuls);
    ReadScrambledString(onlyNuls, out);
    EXPECT_EQ(out, "old");  // nothing remains: the destination keeps its value
    EXPECT_EQ(onlyNuls.Remaining(), 0u);
}

TEST(ScrambledString, LengthsThatHoldNoGroupConsumeOnlyTheirFourBytes) {
    for (int32_t length : {0, 1, 2, -1, -3, INT32_MIN}) {
        std::string bytes = TBytes().I32(length).Raw("0000").Get();
        std::string out = "old";
        TReader r(bytes);
        ReadScrambledString(r, out);
        EXPECT_EQ(out, "old") << length;
        EXPECT_EQ(r.Position(), 4u) << length;
    }
}

TEST(ScrambledString, LengthPastTheEndLeavesDestinationAndStopsAtTheEnd) {
    for (int32_t length : {6, 9, 300, INT32_MAX}) {
        std::string bytes = TBytes().I32(length).Raw("0000").Get();  // one group, not more
        std::string out = "old";
        TReader r(bytes);
        coretest::TAllocationProbe probe;
        ReadScrambledString(r, out);
        EXPECT_LT(probe.Largest(), 1024u) << length;  // nothing sized by the stored length
        EXPECT_EQ(out, "old") << length;
        EXPECT_EQ(r.Remaining(), 0u) << length;
        EXPECT_EQ(ReadIntoStore(bytes, "old"), "old") << length;
    }
}

TEST(ScrambledString, ShortReadsNeverRaise) {
    const std::string cases[] = {
        std::string(),                               // no length at all
        std::string("\x03", 1),                      // part of a length
        std::string("\x03\x00\x00", 3),              // still part of a length
        std::string("\x03\x00\x00\x00\x30\x30", 6),  // half a group
    };
    for (const auto& bytes : cases) {
        std::string out = "old";
        TReader r(bytes);
        EXPECT_NO_THROW(ReadScrambledString(r, out)) << Hex(bytes);
        EXPECT_EQ(out, "old") << Hex(bytes);
        EXPECT_EQ(r.Remaining(), 0u) << Hex(bytes);
    }
}

TEST(ScrambledString, LengthNotAMultipleOfThreeReadsWholeGroups) {
    // L = 4 reads one group of four bytes; the extra byte in L has no group to come from.
    std::string group = TBytes().Str("abc").Get().substr(4);
    std::string bytes = TBytes().I32(4).Raw(group).Raw("rest").Get();
    std::string out;
    TReader r(bytes);
    ReadScrambledString(r, out);
    EXPECT_EQ(out, "abc");
    EXPECT_EQ(r.Remaining(), 4u);
}

TEST(ScrambledString, BytesOutsideThePackedRangeStillDecode) {
    // Bytes below 48 or above 111 never come from a writer; they decode without trouble and the
    // read consumes exactly its group.
    std::string bytes = TBytes().I32(3).Raw(std::string("\x00\xFF\x10\x80", 4)).Raw("z").Get();
    std::string out = "old";
    TReader r(bytes);
    EXPECT_NO_THROW(ReadScrambledString(r, out));
    EXPECT_EQ(r.Remaining(), 1u);
}

// ---- every packing path against the rules ------------------------------------------------------

using scrambled::TCodecPath;

// Text bytes of stored groups straight from the rules: each byte computed in integers and cut to
// 8 bits, then byte i (from 1) XORed with key character (i mod K) + 1.
std::string ReferenceUnpack(std::string_view stored) {
    std::string text;
    for (size_t g = 0; g + 3 < stored.size(); g += 4) {
        int c1 = static_cast<unsigned char>(stored[g]) - 48;
        int c2 = static_cast<unsigned char>(stored[g + 1]) - 48;
        int c3 = static_cast<unsigned char>(stored[g + 2]) - 48;
        int c4 = static_cast<unsigned char>(stored[g + 3]) - 48;
        text.push_back(static_cast<char>(((c1 * 4) | ((c2 & 48) / 16)) & 255));
        text.push_back(static_cast<char>((((c2 & 15) * 16) | ((c3 & 60) / 4)) & 255));
        text.push_back(static_cast<char>((((c3 & 3) * 64) | c4) & 255));
    }
    for (size_t i = 1; i <= text.size(); ++i)
        text[i - 1] = static_cast<char>(text[i - 1] ^ KeyAt(i));
    return text;
}

// What a read of these stored groups leaves in a destination that held old.
std::string ReferenceRead(std::string_view stored, const std::string& old) {
    std::string text = ReferenceUnpack(stored);
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text.empty() ? old : text;
}

std::string RandomBytes(std::mt19937& random, size_t length, int low, int high) {
    std::uniform_int_distribution<int> byte(low, high);
    std::string bytes;
    for (size_t i = 0; i < length; ++i)
        bytes.push_back(static_cast<char>(byte(random)));
    return bytes;
}

// A byte that no writer stores: 0..47 or 112..255.
char OutsideByte(std::mt19937& random) {
    const int v = std::uniform_int_distribution<int>(0, 191)(random);
    return static_cast<char>(v < 48 ? v : v + 64);
}

// Group counts around every step width and tail length of the paths, and a few long texts.
std::vector<size_t> GroupCounts() {
    std::vector<size_t> counts;
    for (size_t n = 0; n <= 100; ++n)
        counts.push_back(n);
    for (size_t n : {333, 1334, 1335, 1337})
        counts.push_back(n);
    return counts;
}

// Text lengths: every one up to 300, past every step width and tail length, and a few long ones.
std::vector<size_t> TextLengths() {
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n)
        lengths.push_back(n);
    for (size_t n : {4000, 4001, 4002})
        lengths.push_back(n);
    return lengths;
}

// Stored bytes in 48..111 with bytes outside that range put in at the given places.
struct TDamage {
    const char* name;
    std::vector<size_t> (*places)(size_t size);
};
const TDamage kDamages[] = {
    {"none", [](size_t) { return std::vector<size_t>{}; }},
    {"first", [](size_t) { return std::vector<size_t>{0}; }},
    {"last", [](size_t size) { return std::vector<size_t>{size - 1}; }},
    {"middle", [](size_t size) { return std::vector<size_t>{size / 2}; }},
    {"every 37th",
     [](size_t size) {
         std::vector<size_t> places;
         for (size_t i = 5; i < size; i += 37)
             places.push_back(i);
         return places;
     }},
};

TEST(ScrambledPaths, PackLikeTheRules) {
    std::mt19937 random(20240611);
    for (TCodecPath path : scrambled::AvailablePaths()) {
        for (size_t length : TextLengths()) {
            const std::string text = RandomBytes(random, length, 0, 255);
            // Exactly sized input, so a sanitizer sees any read past it; guard bytes after the
            // output show any write past it.
            const std::vector<unsigned char> in(text.begin(), text.end());
            const size_t size = (length + 2) / 3 * 4;
            std::string out(size + 32, '\xAA');
            scrambled::PackText(path, in.data(), length, out.data());
            EXPECT_EQ(out.substr(0, size), TBytes().Str(text).Get().substr(4))
                << "path " << static_cast<int>(path) << ", length " << length;
            EXPECT_EQ(out.substr(size), std::string(32, '\xAA'))
                << "path " << static_cast<int>(path) << ", length " << length;
        }
    }
}

TEST(ScrambledPaths, UnpackLikeTheRulesWithAnyStoredBytes) {
    std::mt19937 random(77);
    for (TCodecPath path : scrambled::AvailablePaths()) {
        for (size_t groups : GroupCounts()) {
            for (const TDamage& damage : kDamages) {
                // With no room past the groups (exactly sized input, so a sanitizer sees any
                // read past it) and with room that holds any bytes at all.
                for (size_t room : {0, 70}) {
                    if (groups == 0) continue;
                    std::string stored = RandomBytes(random, groups * 4, 48, 111);
                    for (size_t place : damage.places(stored.size()))
                        stored[place] = OutsideByte(random);
                    const std::string after = RandomBytes(random, room, 0, 255);
                    std::vector<unsigned char> in(stored.begin(), stored.end());
                    in.insert(in.end(), after.begin(), after.end());
                    const size_t writable = groups * 3 + room;
                    std::string out(writable + 32, '\xAA');
                    scrambled::UnpackGroups(path, in.data(), groups, in.size(), out.data(),
                                            writable);
                    EXPECT_EQ(out.substr(0, groups * 3), ReferenceUnpack(stored))
                        << "path " << static_cast<int>(path) << ", groups " << groups << ", "
                        << damage.name << ", room " << room;
                    EXPECT_EQ(out.substr(writable), std::string(32, '\xAA'))
                        << "path " << static_cast<int>(path) << ", groups " << groups;
                }
            }
        }
        // Bytes of every value, in every place of a block.
        const std::string stored = RandomBytes(random, 4 * 400, 0, 255);
        const std::vector<unsigned char> in(stored.begin(), stored.end());
        std::string out(400 * 3, '\0');
        scrambled::UnpackGroups(path, in.data(), 400, in.size(), out.data(), out.size());
        EXPECT_EQ(out, ReferenceUnpack(stored)) << "path " << static_cast<int>(path);
    }
}

TEST(ScrambledString, WritesAndReadsLikeTheRules) {
    std::mt19937 random(5);
    for (size_t length : TextLengths()) {
        std::string text = RandomBytes(random, length, 0, 255);
        // Some texts end in NUL bytes, across a group's end or more than a group long.
        if (length % 4 == 1) text.append(length % 7, '\0');
        const std::string bytes = Scramble(text);
        ASSERT_EQ(bytes, TBytes().Str(text).Get()) << length;
        std::string out = "old";
        TReader r(bytes);
        ReadScrambledString(r, out);
        EXPECT_EQ(out, ReferenceRead(bytes.substr(4), "old")) << length;
        EXPECT_EQ(r.Remaining(), 0u) << length;
        EXPECT_EQ(ReadIntoStore(bytes, "old"), out) << length;
    }
}

TEST(ScrambledString, ReadsDamagedStoredBytesLikeTheRules) {
    std::mt19937 random(11);
    for (size_t groups : GroupCounts()) {
        for (const TDamage& damage : kDamages) {
            if (groups == 0) continue;
            std::string stored = RandomBytes(random, groups * 4, 48, 111);
            for (size_t place : damage.places(stored.size()))
                stored[place] = OutsideByte(random);
            // An old value longer than the text, to see it replaced, not overwritten in part.
            const std::string old(groups * 3 + 20, 'x');
            std::string out = old;
            const std::string bytes =
                TBytes().I32(static_cast<int32_t>(groups * 3)).Raw(stored).Raw("rest").Get();
            TReader r(bytes);
            ReadScrambledString(r, out);
            EXPECT_EQ(out, ReferenceRead(stored, old)) << groups << ", " << damage.name;
            EXPECT_EQ(ReadIntoStore(bytes, old), out) << groups << ", " << damage.name;
            EXPECT_EQ(r.Remaining(), 4u) << groups << ", " << damage.name;
        }
    }
}

TEST(ScrambledString, TextsThatAreAllNulKeepTheDestination) {
    for (size_t length : {1, 3, 4, 30, 31, 100, 4000}) {
        std::string out = "old";
        const std::string bytes = Scramble(std::string(length, '\0'));
        TReader r(bytes);
        ReadScrambledString(r, out);
        EXPECT_EQ(out, "old") << length;
        EXPECT_EQ(r.Remaining(), 0u) << length;
        EXPECT_EQ(ReadIntoStore(bytes, "old"), "old") << length;
        EXPECT_EQ(ReadIntoStore(bytes, "old"), "old") << length;
    }
}

// ---- reader and writer -------------------------------------------------------------------------

TEST(Reader, LittleEndianValues) {
    std::string bytes = TBytes().I32(-2).U32(0xFEDCBA33u).U16(0xBEEF).U8(0x80).Get();
    EXPECT_EQ(Hex(bytes), "FE FF FF FF 33 BA DC FE EF BE 80");
    TReader r(bytes);
    EXPECT_EQ(r.ReadInt32(), -2);
    EXPECT_EQ(r.ReadUInt32(), 0xFEDCBA33u);
    EXPECT_EQ(r.ReadWord(), 0xBEEF);
    EXPECT_EQ(r.ReadByte(), 0x80);
    EXPECT_THROW(r.ReadByte(), TReadError);

    TWriter w;
    w.WriteInt32(-2);
    w.WriteUInt32(0xFEDCBA33u);
    w.WriteWord(0xBEEF);
    w.WriteByte(0x80);
    EXPECT_EQ(w.Bytes(), bytes);
}

TEST(Reader, AnyNonZeroByteIsTrue) {
    std::string bytes("\x00\x01\x02\xFF", 4);
    TReader r(bytes);
    EXPECT_FALSE(r.ReadBool());
    EXPECT_TRUE(r.ReadBool());
    EXPECT_TRUE(r.ReadBool());
    EXPECT_TRUE(r.ReadBool());
    TWriter w;
    w.WriteBool(true);
    w.WriteBool(false);
    EXPECT_EQ(Hex(w.Bytes()), "01 00");
}

TEST(Reader, ShortReadsRaise) {
    for (size_t size = 0; size < 4; ++size) {
        std::string bytes(size, 'x');
        TReader r(bytes);
        EXPECT_THROW(r.ReadInt32(), TReadError) << size;
        TReader w(bytes);
        if (size < 2) {
            EXPECT_THROW(w.ReadWord(), TReadError) << size;
        }
    }
    const std::string five(5, 'x');
    TReader r(five);
    char buf[8];
    EXPECT_THROW(r.ReadBytes(buf, 6), TReadError);
}

TEST(Reader, CountsAreCheckedAgainstTheRemainingBytes) {
    const struct {
        int32_t count;
        size_t recordSize;
        size_t following;  // bytes after the count
        bool accepted;
    } cases[] = {
        {0, 8, 0, true},
        {2, 8, 16, true},
        {2, 8, 15, false},
        {-1, 8, 100, false},
        {INT32_MIN, 1, 100, false},
        {INT32_MAX, 8, 100, false},
        {INT32_MAX, 1, 100, false},
        {3, 13, 39, true},
        {3, 13, 38, false},
    };
    for (const auto& c : cases) {
        std::string bytes = TBytes().I32(c.count).Zeros(c.following).Get();
        TReader r(bytes);
        if (c.accepted) {
            EXPECT_EQ(r.ReadCount(c.recordSize), c.count) << c.count;
        } else {
            EXPECT_THROW(r.ReadCount(c.recordSize), TReadError) << c.count << "/" << c.following;
        }
    }
}

}  // namespace
