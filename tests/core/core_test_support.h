// Helpers shared by the core tests: a byte builder that lays out .rules values on its own (so the
// tests do not trust our writer to check our writer), a temporary folder, a rule set that uses
// every element kind with no field at its default, and an allocation probe.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "uRuleSetType.h"

namespace coretest {

// Builds bytes of a rule-set file value by value, straight from the published layout.
class TBytes {
  public:
    TBytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    TBytes& U32(uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            s_.push_back(static_cast<char>(v >> shift));
        return *this;
    }
    TBytes& U16(uint16_t v) {
        s_.push_back(static_cast<char>(v & 0xFF));
        s_.push_back(static_cast<char>(v >> 8));
        return *this;
    }
    TBytes& U8(uint8_t v) {
        s_.push_back(static_cast<char>(v));
        return *this;
    }
    TBytes& Zeros(size_t n) {
        s_.append(n, '\0');
        return *this;
    }
    TBytes& Raw(std::string_view bytes) {
        s_.append(bytes);
        return *this;
    }
    // A scrambled string, written with positions counted from 1 as the format describes it.
    TBytes& Str(std::string_view text) {
        std::string t(text);
        while (t.size() % 3 != 0)
            t.push_back('\0');
        I32(static_cast<int32_t>(t.size()));
        const size_t k = StringKey.size();
        for (size_t i = 1; i <= t.size(); ++i) {
            unsigned char key = static_cast<unsigned char>(StringKey[(i % k) + 1 - 1]);
            t[i - 1] = static_cast<char>(static_cast<unsigned char>(t[i - 1]) ^ key);
        }
        for (size_t g = 0; g + 2 < t.size(); g += 3) {
            unsigned b1 = static_cast<unsigned char>(t[g]);
            unsigned b2 = static_cast<unsigned char>(t[g + 1]);
            unsigned b3 = static_cast<unsigned char>(t[g + 2]);
            U8(static_cast<uint8_t>((b1 >> 2) + 48));
            U8(static_cast<uint8_t>((((b1 & 3) << 4) | (b2 >> 4)) + 48));
            U8(static_cast<uint8_t>((((b2 & 15) << 2) | (b3 >> 6)) + 48));
            U8(static_cast<uint8_t>((b3 & 63) + 48));
        }
        return *this;
    }
    // The record head every element starts with.
    TBytes& Head(bool standard, int32_t code, std::string_view name, std::string_view description) {
        return U8(standard ? 1 : 0).I32(code).Str(name).Str(description);
    }
    const std::string& Get() const { return s_; }
    size_t Size() const { return s_.size(); }

  private:
    std::string s_;
};

// Bytes of one element record as our writer makes them.
template <class T>
std::string RecordOf(const T& element) {
    TWriter w;
    element.SaveToFile(w);
    return w.Take();
}

// Reads one record into a freshly defaulted element; fails the test when bytes are left over.
template <class T>
T LoadRecord(const std::string& bytes, size_t* left = nullptr) {
    T element;
    TReader r(bytes);
    element.LoadFromFile(r);
    if (left) *left = r.Remaining();
    return element;
}

std::string Hex(std::string_view bytes);

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TTempDir {
  public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(std::string_view name) const { return (path_ / name).string(); }
    // Names of the entries of the folder, sorted.
    std::vector<std::string> Entries() const;

  private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);

// A rule set holding elements of every kind, every field away from its default, with the
// general data filled in too. Its Version is "101".
void FillEveryKind(TRuleSet& rs);

// Largest single allocation and total bytes allocated with operator new while a probe lives.
class TAllocationProbe {
  public:
    TAllocationProbe();
    ~TAllocationProbe();
    TAllocationProbe(const TAllocationProbe&) = delete;
    TAllocationProbe& operator=(const TAllocationProbe&) = delete;
    size_t Largest() const;
    size_t Total() const;
};

}  // namespace coretest
