#include "uFormula.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#include "uRuleSetType.h"

namespace {

constexpr std::string_view kSeparator = ", ";

bool IsSpace(char c) {
    return c == ' ';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Characters that end an operand: the boundary mark and the four operators.
bool IsBoundary(char c) {
    return c == '#' || c == '+' || c == '-' || c == '*' || c == '/';
}

// Removes every character with a code of 32 or below from both ends.
std::string_view TrimBlanks(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && static_cast<unsigned char>(text[first]) <= 32)
        ++first;
    size_t last = text.size();
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32)
        --last;
    return text.substr(first, last - first);
}

// Judges one operand: a name is looked up (an unknown one is listed), anything else must be a
// number. False only when the operand is neither a name nor a number.
template <class Known>
bool CheckOperand(std::string_view operand, std::string& unknownNames, const Known& known) {
    if (IsLettersOnly(operand)) {
        if (!known(operand)) {
            unknownNames += operand;
            unknownNames += kSeparator;
        }
        return true;
    }
    return IsNumberText(operand);
}

// Reduces every operation of one priority, leftmost first, replacing each by the constant 1.
template <class Known>
bool ReduceOperators(std::string& d, std::string_view operators, std::string& unknownNames,
                     const Known& known) {
    for (;;) {
        size_t p = d.find_first_of(operators);
        if (p == std::string::npos) return true;
        // The working text starts and ends with "#", so both boundaries exist; the loops are
        // bounded all the same.
        size_t left = p;
        while (left > 0 && !IsBoundary(d[left - 1]))
            --left;
        size_t right = p + 1;
        while (right < d.size() && !IsBoundary(d[right]))
            ++right;
        std::string_view view(d);
        if (!CheckOperand(TrimBlanks(view.substr(left, p - left)), unknownNames, known))
            return false;
        if (!CheckOperand(TrimBlanks(view.substr(p + 1, right - p - 1)), unknownNames, known))
            return false;
        d.replace(left, right - left, "1");
    }
}

// One level of the reduction. Every recursion works on a text at least two characters shorter
// than its caller's, so the depth is bounded by half the length.
template <class Known>
bool Reduce(std::string_view text, std::string& unknownNames, const Known& known) {
    std::string d;
    d.reserve(text.size() + 2);
    if (text.empty() || text.front() != '#') d += '#';
    d += text;
    if (d.back() != '#') d += '#';

    // One group per level: from the first "(" to the last ")".
    size_t p1 = d.find('(');
    if (p1 != std::string::npos) {
        size_t p2 = d.rfind(')');
        if (p2 == std::string::npos) return false;
        std::string_view inner;
        if (p2 > p1 + 1) inner = std::string_view(d).substr(p1 + 1, p2 - p1 - 1);
        if (!Reduce(inner, unknownNames, known)) return false;
        // When the last ")" lies before the first "(", prefix and suffix overlap.
        std::string replaced;
        replaced.reserve(p1 + 1 + (d.size() - p2 - 1));
        replaced.append(d, 0, p1);
        replaced += '1';
        replaced.append(d, p2 + 1, std::string::npos);
        d = std::move(replaced);
    }

    if (!ReduceOperators(d, "*/", unknownNames, known)) return false;
    if (!ReduceOperators(d, "+-", unknownNames, known)) return false;

    // The final operand, between the first and the last character, is tested untrimmed.
    std::string_view last = d.size() >= 2 ? std::string_view(d).substr(1, d.size() - 2) : "";
    return CheckOperand(last, unknownNames, known);
}

template <class Known>
bool Check(std::string_view formula, std::string& unknownNames, const Known& known) {
    size_t before = unknownNames.size();
    bool ok = Reduce(formula, unknownNames, known);
    // Every name was listed with a separator after it; the list ends without one.
    if (unknownNames.size() > before) unknownNames.resize(unknownNames.size() - kSeparator.size());
    return ok;
}

template <class Known>
FormulaClass Classify(std::string_view formula, std::string& unknownNames, const Known& known) {
    if (IsBlank(formula)) return fcBlank;
    if (IsIntegerText(formula)) return fcConstant;
    unknownNames.clear();
    if (!Check(formula.substr(0, FormulaMaxLength), unknownNames, known)) {
        unknownNames.clear();
        return fcInvalid;
    }
    return IsBlank(unknownNames) ? fcValid : fcUnknownNames;
}

}  // namespace

bool IsIntegerText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool negative = i > 0 && text[i - 1] == '-';
    size_t digitsFrom;
    if (i < text.size() && text[i] == '$') {
        digitsFrom = i + 1;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        digitsFrom = i + 2;
    } else {
        // Decimal: the magnitude may reach 2^31 only with a minus sign.
        const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
        uint64_t value = 0;
        size_t start = i;
        for (; i < text.size(); ++i) {
            if (!IsDigit(text[i])) return false;
            value = value * 10 + static_cast<uint64_t>(text[i] - '0');
            if (value > limit) return false;
        }
        return i > start;
    }
    uint64_t value = 0;
    for (i = digitsFrom; i < text.size(); ++i) {
        int h = HexValue(text[i]);
        if (h < 0) return false;
        value = value * 16 + static_cast<uint64_t>(h);
        if (value > 0xFFFFFFFFu) return false;
    }
    return i > digitsFrom;
}

bool IsNumberText(std::string_view text) {
    size_t i = 0;
    size_t end = text.size();
    while (i < end && IsSpace(text[i]))
        ++i;
    while (end > i && IsSpace(text[end - 1]))
        --end;
    auto digits = [&] {
        size_t start = i;
        while (i < end && IsDigit(text[i]))
            ++i;
        return i > start;
    };
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
    if (i < end && text[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < end && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == end;
}

bool IsKnownName(const TRuleSet& ruleSet, std::string_view name) {
    if (IsBlank(name)) return true;
    if (name == ruleSet.LevelName) return true;
    for (const TAttribute& a : ruleSet.Attributes)
        if (a.Ident == name) return true;
    for (const TSkill& s : ruleSet.Skills)
        if (s.Ident == name) return true;
    return false;
}

TFormulaNames::TFormulaNames(const TRuleSet& ruleSet) : TFormulaNames(ruleSet, TInParts{}) {
    int64_t all = std::numeric_limits<int64_t>::max();
    Build(all);
}

TFormulaNames::TFormulaNames(const TRuleSet& ruleSet, TInParts)
    : rs_(ruleSet), levelName_(ruleSet.LevelName) {}

bool TFormulaNames::Build(int64_t& budget) {
    // Visits the identifiers of one list from index_ on; false when the budget ran out first.
    auto over = [&](const auto& list, auto&& use) {
        for (; index_ < list.Count(); ++index_) {
            if (budget-- <= 0) return false;
            const TText& ident = list.GetByIndex(index_)->Ident;
            if (!ident.empty()) use(ident);
        }
        index_ = 0;
        return true;
    };
    auto count = [this](const TText&) { ++idents_; };
    auto insert = [this](const TText& ident) { Insert(ident); };
    for (;;) {
        switch (stage_) {
            case 0:
                if (!over(rs_.Attributes, count)) return false;
                break;
            case 1:
                if (!over(rs_.Skills, count)) return false;
                break;
            case 2: {
                // Most elements have no identifier, so the table is sized by those that have
                // one: a table sized by the elements would be several times larger and miss the
                // cache more often.
                size_t size = 16;
                while (size < 2 * idents_)
                    size *= 2;
                // A large table is read at random: with large pages its lookups do not also miss
                // the processor's table of pages.
                slots_.reserve(size);
                AdviseLargeBuffer(slots_.data(), size * sizeof(TSlot));
                slots_.resize(size);
                mask_ = size - 1;
                break;
            }
            case 3:
                if (!over(rs_.Attributes, insert)) return false;
                break;
            case 4:
                if (!over(rs_.Skills, insert)) return false;
                break;
            default:
                return true;
        }
        ++stage_;
    }
}

bool TFormulaNames::TSlot::Holds(std::string_view name, uint64_t hash) const {
    if (Hash != hash || Size != name.size()) return false;
    if (name.size() <= kShort) return std::memcmp(Short.data(), name.data(), name.size()) == 0;
    return std::memcmp(Data, name.data(), name.size()) == 0;
}

size_t TFormulaNames::SlotOf(std::string_view name, uint64_t hash) const {
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
        const TSlot& slot = slots_[i];
        if (!slot.Data || slot.Holds(name, hash)) return i;
    }
}

void TFormulaNames::Insert(const TText& ident) {
    const uint64_t hash = std::hash<std::string_view>{}(ident);
    TSlot& slot = slots_[SlotOf(ident, hash)];
    if (slot.Data) return;
    slot.Hash = hash;
    slot.Data = ident.data();
    slot.Size = static_cast<uint32_t>(ident.size());
    std::memcpy(slot.Short.data(), ident.data(), std::min(ident.size(), kShort));
}

bool TFormulaNames::IsKnown(std::string_view name) const {
    if (IsBlank(name) || name == levelName_) return true;
    return slots_[SlotOf(name, std::hash<std::string_view>{}(name))].Data != nullptr;
}

FormulaClass ClassifyFormula(const TRuleSet& ruleSet, std::string_view formula,
                             std::string& unknownNames) {
    return Classify(formula, unknownNames,
                    [&ruleSet](std::string_view name) { return IsKnownName(ruleSet, name); });
}

bool CheckFormula(std::string_view formula, std::string& unknownNames, const TRuleSet& ruleSet) {
    return Check(formula.substr(0, FormulaMaxLength), unknownNames,
                 [&ruleSet](std::string_view name) { return IsKnownName(ruleSet, name); });
}

FormulaClass ClassifyFormula(const TFormulaNames& names, std::string_view formula,
                             std::string& unknownNames) {
    return Classify(formula, unknownNames,
                    [&names](std::string_view name) { return names.IsKnown(name); });
}

bool CheckFormula(std::string_view formula, std::string& unknownNames, const TFormulaNames& names) {
    return Check(formula.substr(0, FormulaMaxLength), unknownNames,
                 [&names](std::string_view name) { return names.IsKnown(name); });
}
