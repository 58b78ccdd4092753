// The scrambled strings of .rules files: the portable packing and its vector forms for x86-64
// processors, chosen in one place (BestPath) while the program runs.
#include "uScrambled.h"

#include <cstring>
#include <memory>

#include "uUtils.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define YART_SCRAMBLE_X86 1
#include <immintrin.h>
#else
#define YART_SCRAMBLE_X86 0
#endif

// ---- scrambled strings -------------------------------------------------------------------------

namespace {

using scrambled::TCodecPath;

// Text byte i (counted from 1) is combined with key character (i mod K) + 1, so entry j of this
// table is the key byte of text byte j + 1. It runs K entries and then 64 more, so the key bytes
// of up to 64 text bytes can be loaded at once from any place k < K of the key's cycle. Without a
// key nothing is written at all; reading then leaves the bytes as they are.
constexpr size_t kKeyLength = StringKey.empty() ? 1 : StringKey.size();
constexpr std::array<unsigned char, kKeyLength + 64> kKeyBytes = [] {
    std::array<unsigned char, kKeyLength + 64> bytes{};
    if (!StringKey.empty())
        for (size_t j = 0; j < bytes.size(); ++j)
            bytes[j] = static_cast<unsigned char>(StringKey[(j + 1) % StringKey.size()]);
    return bytes;
}();

// The place in the key's cycle after n more text bytes.
template <size_t n>
inline size_t KeyStep(size_t k) {
    k += n % kKeyLength;
    return k >= kKeyLength ? k - kKeyLength : k;
}

// Packs three text bytes, combined with their key bytes, into four bytes in 48..111.
inline void PackGroup(unsigned char b1, unsigned char b2, unsigned char b3,
                      const unsigned char* key, char* out) {
    b1 = static_cast<unsigned char>(b1 ^ key[0]);
    b2 = static_cast<unsigned char>(b2 ^ key[1]);
    b3 = static_cast<unsigned char>(b3 ^ key[2]);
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
    out[2] = static_cast<char>((((c3 & 3) << 6) | c4) ^ key[2]);
}

// Group by group from place k of the key's cycle: the reference every other path agrees with.
void PackPortable(const unsigned char* in, size_t groups, char* out, size_t k) {
    for (size_t g = 0; g < groups; ++g, in += 3, out += 4) {
        PackGroup(in[0], in[1], in[2], &kKeyBytes[k], out);
        k = KeyStep<3>(k);
    }
}

void UnpackPortable(const unsigned char* in, size_t groups, char* out, size_t k) {
    for (size_t g = 0; g < groups; ++g, in += 4, out += 3) {
        UnpackGroup(in, &kKeyBytes[k], out);
        k = KeyStep<3>(k);
    }
}

void PackTextPortable(const unsigned char* in, size_t length, char* out) {
    const size_t full = length / 3;
    PackPortable(in, full, out, 0);
    if (full * 3 < length) {
        const unsigned char* last = in + full * 3;
        const size_t rest = length - full * 3;  // 1 or 2, padded with NUL bytes
        PackGroup(last[0], rest > 1 ? last[1] : 0, 0, &kKeyBytes[full * 3 % kKeyLength],
                  out + full * 4);
    }
}

#if YART_SCRAMBLE_X86

// Vector forms of the groups: a 128-bit block holds four groups, 12 text bytes or 16 stored ones.
// Each function carries the instruction set it needs, so the rest of the program still runs on
// any x86-64 processor and these run only where the processor has that set. Most texts are short,
// so the last bytes of a text are loaded and stored in pieces straight from and to their place,
// never through a copy that a whole block is then loaded from.

inline __m128i LoadBlock(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

inline __m128i LoadKey(size_t k) {
    return LoadBlock(&kKeyBytes[k]);
}

inline int32_t Load32(const unsigned char* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Masks that move the n bytes LoadPartial loaded to bytes 0..n-1 and clear the others.
constexpr auto kGather = [] {
    std::array<std::array<char, 16>, 16> masks{};
    for (size_t n = 0; n < 16; ++n) {
        for (size_t j = 0; j < 16; ++j) {
            size_t from = j;
            if (n >= 8 && j >= 8) from = j + 16 - n;
            if (n >= 4 && n < 8 && j >= 4) from = j + 8 - n;
            masks[n][j] = static_cast<char>(j < n ? from : 0x80);
        }
    }
    return masks;
}();

// The n < 16 bytes at p in bytes 0..n-1 of a block and zero after them, reading only those bytes:
// two loads of 8 (or of 4) bytes that overlap, put together.
__attribute__((target("ssse3"))) inline __m128i LoadPartial(const unsigned char* p, size_t n) {
    __m128i v;
    if (n >= 8) {
        v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8)));
    } else if (n >= 4) {
        v = _mm_unpacklo_epi32(_mm_cvtsi32_si128(Load32(p)), _mm_cvtsi32_si128(Load32(p + n - 4)));
    } else {
        uint32_t x = n > 0 ? p[0] : 0u;
        if (n > 1) x |= uint32_t{p[1]} << 8;
        if (n > 2) x |= uint32_t{p[2]} << 16;
        return _mm_cvtsi32_si128(static_cast<int32_t>(x));
    }
    return _mm_shuffle_epi8(v, LoadBlock(kGather[n].data()));
}

// Stores the first n < 16 bytes of a block.
inline void StorePartial(char* out, __m128i v, size_t n) {
    auto word = static_cast<uint64_t>(_mm_cvtsi128_si64(v));
    if (n & 8) {
        std::memcpy(out, &word, 8);
        out += 8;
        word = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
    }
    if (n & 4) {
        const auto piece = static_cast<uint32_t>(word);
        std::memcpy(out, &piece, 4);
        out += 4;
        word >>= 32;
    }
    if (n & 2) {
        const auto piece = static_cast<uint16_t>(word);
        std::memcpy(out, &piece, 2);
        out += 2;
        word >>= 16;
    }
    if (n & 1) *out = static_cast<char>(word);
}

// Four groups of combined text bytes b1 b2 b3 (the first 12 bytes) to their 16 packed bytes.
// Each group is spread over a 32-bit lane as b2 b1 b3 b2, where one multiply moves the first and
// third 6-bit fields into their bytes and another the second and fourth.
__attribute__((target("ssse3"))) inline __m128i PackBlock(__m128i x) {
    x = _mm_shuffle_epi8(x, _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
    const __m128i odd =
        _mm_mulhi_epu16(_mm_and_si128(x, _mm_set1_epi32(0x0FC0FC00)), _mm_set1_epi32(0x04000040));
    const __m128i even =
        _mm_mullo_epi16(_mm_and_si128(x, _mm_set1_epi32(0x003F03F0)), _mm_set1_epi32(0x01000010));
    return _mm_add_epi8(_mm_or_si128(odd, even), _mm_set1_epi8(48));
}

// Four groups of 6-bit fields (stored bytes less 48) to their 12 text bytes, key not removed,
// in the first 12 bytes. Pairs of fields join into 12 bits, pairs of those into 24 per lane.
__attribute__((target("ssse3"))) inline __m128i UnpackBlock(__m128i fields) {
    const __m128i pairs = _mm_maddubs_epi16(fields, _mm_set1_epi32(0x01400140));
    const __m128i lanes = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    return _mm_shuffle_epi8(lanes,
                            _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
}

// One bit a field, set when the field is 64 or more, i.e. its stored byte was outside 48..111.
inline int BadFields(__m128i fields) {
    return _mm_movemask_epi8(_mm_or_si128(fields, _mm_slli_epi16(fields, 1)));
}

// Packs the length text bytes at in, the key from place k of its cycle, 12 bytes a step while 16
// can be loaded, then the last up to 15 bytes with their NUL padding in one or two blocks.
__attribute__((target("ssse3"))) inline void PackRest(const unsigned char* in, size_t length,
                                                      char* out, size_t k) {
    for (; length >= 16; in += 12, length -= 12, out += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         PackBlock(_mm_xor_si128(LoadBlock(in), LoadKey(k))));
        k = KeyStep<12>(k);
    }
    if (length == 0) return;
    // Bytes past the text are zero: the padding, combined with the key like the text.
    const __m128i x = _mm_xor_si128(LoadPartial(in, length), LoadKey(k));
    const size_t packed = (length + 2) / 3 * 4;  // 4..20
    if (packed < 16) {
        StorePartial(out, PackBlock(x), packed);
        return;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), PackBlock(x));
    if (packed > 16) StorePartial(out + 16, PackBlock(_mm_srli_si128(x, 12)), 4);
}

// Unpacks the groups at in, the key from place k of its cycle, four a step. A block loads and
// stores 16 bytes whole where the caller's room allows (readEnd, writeEnd), and in pieces
// otherwise. A block with a stored byte outside 48..111 goes group by group instead.
__attribute__((target("ssse3"))) inline void UnpackRest(const unsigned char* in, size_t groups,
                                                        const unsigned char* readEnd, char* out,
                                                        const char* writeEnd, size_t k) {
    const __m128i zero = _mm_set1_epi8(48);
    while (groups > 0) {
        const size_t n = std::min<size_t>(groups, 4);
        const __m128i fields =
            _mm_sub_epi8(readEnd - in >= 16 ? LoadBlock(in) : LoadPartial(in, n * 4), zero);
        if ((BadFields(fields) & ((1 << (n * 4)) - 1)) != 0) {
            UnpackPortable(in, n, out, k);
        } else {
            const __m128i text = _mm_xor_si128(UnpackBlock(fields), LoadKey(k));
            if (writeEnd - out >= 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), text);
            else
                StorePartial(out, text, n * 3);
        }
        in += n * 4, out += n * 3, groups -= n;
        k = KeyStep<12>(k);  // after a part of a block, nothing follows
    }
}

__attribute__((target("ssse3"))) void PackTextSsse3(const unsigned char* in, size_t length,
                                                    char* out) {
    PackRest(in, length, out, 0);
}

__attribute__((target("ssse3"))) void UnpackSsse3(const unsigned char* in, size_t groups,
                                                  const unsigned char* readEnd, char* out,
                                                  const char* writeEnd) {
    UnpackRest(in, groups, readEnd, out, writeEnd, 0);
}

// AVX2 takes eight groups a step, two 128-bit blocks side by side, and leaves the rest to the
// 128-bit steps.
__attribute__((target("avx2"))) void PackTextAvx2(const unsigned char* in, size_t length,
                                                  char* out) {
    size_t k = 0;
    // The second block starts 12 bytes on, so a step reads 28 text bytes and writes 32.
    for (; length >= 28; in += 24, length -= 24, out += 32) {
        const __m128i lo = _mm_xor_si128(LoadBlock(in), LoadKey(k));
        const __m128i hi = _mm_xor_si128(LoadBlock(in + 12), LoadKey(k + 12));
        __m256i x = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
        x = _mm256_shuffle_epi8(
            x, _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0, 2, 1, 4, 3,
                                5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
        const __m256i odd = _mm256_mulhi_epu16(_mm256_and_si256(x, _mm256_set1_epi32(0x0FC0FC00)),
                                               _mm256_set1_epi32(0x04000040));
        const __m256i even = _mm256_mullo_epi16(_mm256_and_si256(x, _mm256_set1_epi32(0x003F03F0)),
                                                _mm256_set1_epi32(0x01000010));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_add_epi8(_mm256_or_si256(odd, even), _mm256_set1_epi8(48)));
        k = KeyStep<24>(k);
    }
    PackRest(in, length, out, k);
}

// Eight groups of fields (stored bytes less 48, all below 64) to their 24 text bytes, the key
// from place k removed, in the first 24 bytes.
__attribute__((target("avx2"))) inline __m256i UnpackBlock8(__m256i fields, size_t k) {
    const __m256i pairs = _mm256_maddubs_epi16(fields, _mm256_set1_epi32(0x01400140));
    const __m256i lanes = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    __m256i text = _mm256_shuffle_epi8(
        lanes, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6,
                                5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    // The 12 bytes of each half side by side.
    text = _mm256_permutevar8x32_epi32(text, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    return _mm256_xor_si256(text,
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&kKeyBytes[k])));
}

__attribute__((target("avx2"))) inline __m256i Fields8(const unsigned char* in) {
    return _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)),
                           _mm256_set1_epi8(48));
}

// One bit a field, set when its stored byte was outside 48..111.
__attribute__((target("avx2"))) inline uint32_t BadFields8(__m256i fields) {
    return static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_or_si256(fields, _mm256_slli_epi16(fields, 1))));
}

__attribute__((target("avx2"))) void UnpackAvx2(const unsigned char* in, size_t groups,
                                                const unsigned char* readEnd, char* out,
                                                const char* writeEnd) {
    // Up to 16 groups with room around them, as most texts are: two whole steps, whatever the
    // length, so no branch depends on it.
    if (groups > 0 && groups <= 16 && readEnd - in >= 64 && writeEnd - out >= 64) {
        const __m256i first = Fields8(in), second = Fields8(in + 32);
        const uint64_t bad = BadFields8(first) | uint64_t{BadFields8(second)} << 32;
        if ((bad & (~uint64_t{0} >> (64 - groups * 4))) == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), UnpackBlock8(first, 0));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 24),
                                UnpackBlock8(second, KeyStep<24>(0)));
            return;
        }
    }
    size_t k = 0;
    // A step reads 32 stored bytes and writes 32 text bytes, of which it keeps 24.
    for (; groups >= 8 && writeEnd - out >= 32; in += 32, groups -= 8, out += 24) {
        const __m256i fields = Fields8(in);
        if (BadFields8(fields) != 0)
            UnpackPortable(in, 8, out, k);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), UnpackBlock8(fields, k));
        k = KeyStep<24>(k);
    }
    UnpackRest(in, groups, readEnd, out, writeEnd, k);
}

// AVX-512 takes sixteen groups a step: one byte permute puts the three text bytes of every group
// in place. A step loads and stores 64 bytes whole where the caller's room allows (readEnd,
// writeEnd), and under a mask otherwise, which touches no byte outside it.
constexpr std::array<char, 64> kUnpackOrder16 = [] {
    // Text byte j of a step is byte 2 - j % 3 of the 32-bit lane of group j / 3.
    std::array<char, 64> order{};
    for (size_t j = 0; j < 48; ++j)
        order[j] = static_cast<char>(j / 3 * 4 + 2 - j % 3);
    return order;
}();

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void UnpackAvx512(
    const unsigned char* in, size_t groups, const unsigned char* readEnd, char* out,
    const char* writeEnd) {
    const __m512i order = _mm512_loadu_si512(kUnpackOrder16.data());
    constexpr __mmask64 kStep48 = (__mmask64{1} << 48) - 1;  // the text bytes of a whole step
    size_t k = 0;
    while (groups > 0) {
        const size_t n = std::min<size_t>(groups, 16);
        const __mmask64 stored = n == 16 ? ~__mmask64{0} : (__mmask64{1} << (n * 4)) - 1;
        const __m512i fields = _mm512_sub_epi8(
            readEnd - in >= 64 ? _mm512_loadu_si512(in) : _mm512_maskz_loadu_epi8(stored, in),
            _mm512_set1_epi8(48));
        if (_mm512_mask_cmpge_epu8_mask(stored, fields, _mm512_set1_epi8(64)) != 0) {
            UnpackPortable(in, n, out, k);
        } else {
            // Pairs of 6-bit fields into 12 bits, pairs of those into 24 a lane, as in AVX2.
            const __m512i pairs = _mm512_maddubs_epi16(fields, _mm512_set1_epi32(0x01400140));
            const __m512i lanes = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
            const __m512i bytes = _mm512_maskz_permutexvar_epi8(kStep48, order, lanes);
            const __m512i text = _mm512_xor_si512(bytes, _mm512_loadu_si512(&kKeyBytes[k]));
            if (writeEnd - out >= 64)
                _mm512_storeu_si512(out, text);
            else
                _mm512_mask_storeu_epi8(out, (__mmask64{1} << (n * 3)) - 1, text);
        }
        in += n * 4, out += n * 3, groups -= n;
        k = KeyStep<48>(k);  // after a part of a step, nothing follows
    }
}

#endif  // YART_SCRAMBLE_X86

TCodecPath DetectPath() {
#if YART_SCRAMBLE_X86
    __builtin_cpu_init();
    // The AVX-512 path packs with AVX2, so it asks for both.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi"))
        return TCodecPath::Avx512;
    if (__builtin_cpu_supports("avx2")) return TCodecPath::Avx2;
    if (__builtin_cpu_supports("ssse3")) return TCodecPath::Ssse3;
#endif
    return TCodecPath::Portable;
}

TCodecPath BestPath() {
    static const TCodecPath path = DetectPath();
    return path;
}

}  // namespace

namespace scrambled {

std::vector<TCodecPath> AvailablePaths() {
    // Each path's processor runs every path before it.
    std::vector<TCodecPath> paths{TCodecPath::Portable};
    for (TCodecPath path : {TCodecPath::Ssse3, TCodecPath::Avx2, TCodecPath::Avx512})
        if (path <= BestPath()) paths.push_back(path);
    return paths;
}

void PackText(TCodecPath path, const unsigned char* text, size_t length, char* out) {
    switch (path) {
#if YART_SCRAMBLE_X86
        case TCodecPath::Avx512:
        case TCodecPath::Avx2:
            return PackTextAvx2(text, length, out);
        case TCodecPath::Ssse3:
            return PackTextSsse3(text, length, out);
#endif
        default:
            return PackTextPortable(text, length, out);
    }
}

void UnpackGroups(TCodecPath path, const unsigned char* stored, size_t groups,
                  [[maybe_unused]] size_t readable, char* text, [[maybe_unused]] size_t writable) {
    switch (path) {
#if YART_SCRAMBLE_X86
        case TCodecPath::Avx512:
            return UnpackAvx512(stored, groups, stored + readable, text, text + writable);
        case TCodecPath::Avx2:
            return UnpackAvx2(stored, groups, stored + readable, text, text + writable);
        case TCodecPath::Ssse3:
            return UnpackSsse3(stored, groups, stored + readable, text, text + writable);
#endif
        default:
            return UnpackPortable(stored, groups, text, 0);
    }
}

}  // namespace scrambled

void WriteScrambledString(TWriter& writer, std::string_view text) {
    if (StringKey.empty()) return;
    // Its length would not fit the Int32 before it: refused rather than written as a file that
    // cannot be read back.
    if (text.size() > MaxStoredText)
        throw std::length_error("текст длиной " + std::to_string(text.size()) +
                                " байт не помещается в файл набора правил (не более " +
                                std::to_string(MaxStoredText) + ")");
    // Padded with one or two NUL bytes to a multiple of 3.
    const size_t groups = (text.size() + 2) / 3;
    writer.WriteInt32(static_cast<int32_t>(groups * 3));
    char* out = writer.Extend(groups * 4);
    if (!out) return;  // a counting writer needs the size only
    scrambled::PackText(BestPath(), reinterpret_cast<const unsigned char*>(text.data()),
                        text.size(), out);
}

namespace {
// Texts of up to this many groups are read through a buffer on the stack when they have no store.
constexpr size_t kShortGroups = 32;
// Room the unpacking may use after the text, so the last groups are unpacked in whole blocks.
constexpr size_t kUnpackSpare = 64;

// The stored groups of the next text, or nothing when the text is empty or damaged; a damaged
// text leaves the reader at the end of the file, as the read fails there silently.
const unsigned char* ReadGroups(TReader& reader, size_t& groups) {
    if (reader.Remaining() < 4) {
        reader.SkipToEnd();  // not even the length is there
        return nullptr;
    }
    int32_t length = reader.ReadInt32();
    groups = length < 3 ? 0 : static_cast<size_t>(length) / 3;
    if (groups > reader.Remaining() / 4) {
        reader.SkipToEnd();  // the text runs past the end of the file
        return nullptr;
    }
    return groups == 0 ? nullptr : reader.ReadSpan(groups * 4);
}

// Unpacks the groups into text, which has room for groups * 3 + kUnpackSpare bytes, and gives
// the length of the text. NUL bytes at the end are padding (or were lost with it when written);
// there are at most two of padding, more come from the text itself, which is rare.
size_t UnpackText(TReader& reader, const unsigned char* in, size_t groups, char* text) {
    // The bytes after the string in the file let the last groups be unpacked in whole blocks.
    const size_t readable = groups * 4 + reader.Remaining();
    scrambled::UnpackGroups(BestPath(), in, groups, readable, text, groups * 3 + kUnpackSpare);
    size_t size = groups * 3;
    size -= text[size - 1] == '\0' ? (text[size - 2] == '\0' ? 2 : 1) : 0;
    while (size > 0 && text[size - 1] == '\0')
        --size;
    return size;
}

// Reads the next text through a buffer of the reader's own and hands a non-empty one to put.
template <class Put>
void ReadThroughBuffer(TReader& reader, Put put) {
    size_t groups = 0;
    const unsigned char* in = ReadGroups(reader, groups);
    if (!in) return;
    if (groups <= kShortGroups) {
        alignas(32) char text[kShortGroups * 3 + kUnpackSpare];
        const size_t size = UnpackText(reader, in, groups, text);
        if (size > 0) put(std::string_view(text, size));
    } else {
        auto text = std::make_unique_for_overwrite<char[]>(groups * 3 + kUnpackSpare);
        const size_t size = UnpackText(reader, in, groups, text.get());
        if (size > 0) put(std::string_view(text.get(), size));
    }
}

// A text only passed over: the reader ends where a read of it would.
bool PassedOver(TReader& reader) {
    if (!reader.PassTexts()) [[likely]]
        return false;
    size_t groups = 0;
    ReadGroups(reader, groups);
    return true;
}

}  // namespace

void ReadScrambledString(TReader& reader, std::string& dest) {
    if (PassedOver(reader)) return;
    if (reader.ExactTexts()) dest.clear();
    ReadThroughBuffer(reader, [&](std::string_view text) { dest.assign(text); });
}

namespace {
// A text read without a store goes through a buffer on the stack; kept out of the reading of
// loaded texts, which then needs no stack frame aligned for that buffer.
[[gnu::noinline]] void ReadOwnText(TReader& reader, TText& dest) {
    ReadThroughBuffer(reader, [&](std::string_view text) { dest = text; });
}
}  // namespace

void ReadScrambledString(TReader& reader, TText& dest) {
    if (PassedOver(reader)) [[unlikely]]
        return;
    if (reader.ExactTexts()) [[unlikely]]
        dest.clear();
    TTextStore* store = reader.Texts();
    if (!store) return ReadOwnText(reader, dest);
    // Unpacked straight into the store, which keeps as many bytes as the text has.
    size_t groups = 0;
    const unsigned char* in = ReadGroups(reader, groups);
    if (!in) return;
    char* text = store->Room(groups * 3 + kUnpackSpare);
    const size_t size = UnpackText(reader, in, groups, text);
    if (size > 0) dest.SetStored(store->Keep(size));
}

void ReadText(TReader& reader, TText& dest, std::string_view text) {
    if (reader.PassTexts()) return;
    TTextStore* store = reader.Texts();
    if (!store || text.empty()) {
        dest = text;
        return;
    }
    std::memcpy(store->Room(text.size()), text.data(), text.size());
    dest.SetStored(store->Keep(text.size()));
}
