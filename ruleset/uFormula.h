// The formula language: classification of the formulas of attributes, skills and spells.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "uText.h"

class TRuleSet;

enum FormulaClass : int {
    fcInvalid = 0,
    fcUnknownNames = 1,
    fcBlank = 2,
    fcConstant = 3,
    fcValid = 4,
};

// Formulas are judged on their first 255 characters.
inline constexpr size_t FormulaMaxLength = 255;

// True for a blank name, the level name, or the Ident of an attribute or a skill (exact case).
bool IsKnownName(const TRuleSet& ruleSet, std::string_view name);
// Classifies a formula; unknownNames receives the unknown names (", "-separated) for
// fcUnknownNames and is emptied in every case that reaches the checker.
FormulaClass ClassifyFormula(const TRuleSet& ruleSet, std::string_view formula,
                             std::string& unknownNames);
// Checks a formula of at most 255 characters by reduction; false when it is badly written.
bool CheckFormula(std::string_view formula, std::string& unknownNames, const TRuleSet& ruleSet);

// The names a formula may use, indexed once so that every look-up takes constant time on average:
// the level name and the Idents of every attribute and skill. It refers to the rule set's texts,
// so it is valid only while those texts stay as they were when it was built.
class TFormulaNames {
  public:
    // Built whole.
    explicit TFormulaNames(const TRuleSet& ruleSet);
    // Not built yet: Build makes it a part at a time, for a count that runs in slices.
    struct TInParts {};
    TFormulaNames(const TRuleSet& ruleSet, TInParts);
    // Goes on building over up to `budget` more elements (what is visited is taken off it); true
    // once the index is whole.
    bool Build(int64_t& budget);
    // Only once built.
    bool IsKnown(std::string_view name) const;

  private:
    // The identifiers sit in one open-addressed table with their hashes, so a lookup reads one
    // slot instead of a bucket, a node and the text. A name of up to kShort bytes (as nearly all
    // are) is kept in the slot itself, so in a table larger than the processor's cache a lookup
    // waits for one line from memory, not for the slot and then for the text.
    static constexpr size_t kShort = 12;
    struct TSlot {
        uint64_t Hash = 0;
        const char* Data = nullptr;  // nothing for an empty slot
        uint32_t Size = 0;
        std::array<char, kShort> Short{};  // the first bytes of the name
        bool Holds(std::string_view name, uint64_t hash) const;
    };
    static_assert(sizeof(void*) != 8 || sizeof(TSlot) == 32, "two slots a cache line");
    // An element's text, whose size always fits the slot's.
    void Insert(const TText& ident);
    // The slot holding the name, or the empty slot where it would go.
    size_t SlotOf(std::string_view name, uint64_t hash) const;

    const TRuleSet& rs_;
    std::string_view levelName_;
    std::vector<TSlot> slots_;  // a power of two of them, at most half used
    size_t mask_ = 0;
    // Of Build: the identifiers counted, then the table made, then filled; in each pass the
    // attributes, then the skills.
    int stage_ = 0;
    int32_t index_ = 0;
    size_t idents_ = 0;
};

// The same classification and check with the names taken from an index (for whole-set runs).
FormulaClass ClassifyFormula(const TFormulaNames& names, std::string_view formula,
                             std::string& unknownNames);
bool CheckFormula(std::string_view formula, std::string& unknownNames, const TFormulaNames& names);

// The whole text is a 32-bit integer: blanks (code 32) before it, an optional sign, then decimal
// digits within the signed 32-bit range, or hexadecimal digits after "$", "0x" or "0X" whose value
// fits in 32 bits (up to FFFFFFFF, read as the 32-bit pattern); nothing may follow.
bool IsIntegerText(std::string_view text);
// The text is a decimal number: blanks (code 32) at its ends, an optional sign, one or more
// digits, optionally "." and one or more digits, optionally "E" or "e", an optional sign and one
// or more digits. The separator is always "." so a formula is judged the same on every machine.
bool IsNumberText(std::string_view text);
