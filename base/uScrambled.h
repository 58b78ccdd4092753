// The packing loops of the scrambled strings, one per instruction set. WriteScrambledString and
// ReadScrambledString use the fastest one this processor runs; the tests run every one of them.
#pragma once

#include <cstddef>
#include <vector>

namespace scrambled {

enum class TCodecPath {
    Portable,  // plain C++, every processor
    Ssse3,     // x86-64 with SSSE3: 12 text bytes a step
    Avx2,      // x86-64 with AVX2: 24 text bytes a step
    Avx512,    // x86-64 with AVX-512 byte permutes: unpacks 48 text bytes a step, packs as Avx2
};

// The paths this processor runs, Portable first; the last one is the one in use.
std::vector<TCodecPath> AvailablePaths();

// Pads length text bytes with NUL bytes to whole groups of three, combines them with the key (text
// byte 0 with key character 2) and packs them into (length + 2) / 3 * 4 bytes in 48..111.
void PackText(TCodecPath path, const unsigned char* text, size_t length, char* out);

// Unpacks groups * 4 stored bytes into groups * 3 text bytes and removes the key from them.
// Stored bytes outside 48..111 are computed in integers and cut to 8 bits. It may read up to
// readable bytes from stored and write up to writable bytes to text (at least groups * 4 and
// groups * 3): with room past the groups, the last ones go in whole blocks like the others, and
// the bytes past groups * 3 in text are left meaningless.
void UnpackGroups(TCodecPath path, const unsigned char* stored, size_t groups, size_t readable,
                  char* text, size_t writable);

}  // namespace scrambled
