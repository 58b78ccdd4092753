// What changed between two rule sets, value by value, with the elements of each list matched by
// their codes; and the matching by code that the three-way merge shares.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "uFields.h"

// ---- matching by code --------------------------------------------------------------------------

// Elements of two sequences matched by code: the k-th element with a code in A matches the k-th
// with that code in B. -1 marks an element without a match.
struct TCodeMatch {
    std::vector<int32_t> AToB;
    std::vector<int32_t> BToA;
};

// codeA(i) and codeB(j) give the codes; firstInB(code) the index of the first element of B with
// that code, or -1.
template <class CodeA, class CodeB, class FirstInB>
TCodeMatch MatchByCode(int32_t countA, CodeA codeA, int32_t countB, CodeB codeB,
                       FirstInB firstInB) {
    TCodeMatch match{std::vector<int32_t>(static_cast<size_t>(countA), -1),
                     std::vector<int32_t>(static_cast<size_t>(countB), -1)};
    // next[j]: the next element of B with the code of j. cursor[f], for the first element f of a
    // code: while B is walked, the last element with that code so far; then the element of B
    // that the next element of A with that code takes.
    std::vector<int32_t> next(static_cast<size_t>(countB), -1);
    std::vector<int32_t> cursor(static_cast<size_t>(countB), -1);
    for (int32_t j = 0; j < countB; ++j) {
        const auto first = static_cast<size_t>(firstInB(codeB(j)));
        if (first != static_cast<size_t>(j)) next[static_cast<size_t>(cursor[first])] = j;
        cursor[first] = j;
    }
    for (int32_t j = 0; j < countB; ++j)
        cursor[static_cast<size_t>(j)] = j;  // only those of first elements are read
    for (int32_t i = 0; i < countA; ++i) {
        const int32_t first = firstInB(codeA(i));
        if (first < 0) continue;
        const int32_t j = cursor[static_cast<size_t>(first)];
        if (j < 0) continue;
        match.AToB[static_cast<size_t>(i)] = j;
        match.BToA[static_cast<size_t>(j)] = i;
        cursor[static_cast<size_t>(first)] = next[static_cast<size_t>(j)];
    }
    return match;
}

// The elements of two lists of one kind matched by code.
template <class L>
TCodeMatch MatchByCode(const L& a, const L& b) {
    return MatchByCode(
        a.Count(), [&a](int32_t i) { return a.GetByIndex(i)->Code; }, b.Count(),
        [&b](int32_t j) { return b.GetByIndex(j)->Code; },
        [&b](int32_t code) { return b.IndexOfCode(code); });
}

// Two sequences of codes matched.
TCodeMatch MatchCodes(const std::vector<int32_t>& a, const std::vector<int32_t>& b);

// ---- differences -------------------------------------------------------------------------------

enum class TChangeOp : uint8_t { Changed, Added, Removed, Order };

// One difference. Changed: a value at a path ("Name", "Attacks[0].Range", "CritFaultTable.Name",
// "LastCode"; a row only one side has is a change of the whole row with the other side none).
// Added and removed: a whole element. Order: the matched elements of a list stand in another
// order. Values point into the two rule sets, which must outlive the changes.
struct TDiffChange {
    TChangeOp Op = TChangeOp::Changed;
    RuleList List = rlGeneral;       // rlGeneral for the general data
    const TAtom* Element = nullptr;  // the new set's for a change or an addition, the old set's
                                     // for a removal; nothing for the general data, a list's
                                     // LastCode and an order
    std::string Field;               // empty for additions, removals and orders
    TValue Old;
    TValue New;
};

// Every difference between two sets, in order: the general data (fields in the order of the JSON
// form, the critical-fault table field by field), then each list in the order of the JSON form:
// its LastCode, its elements in the old order (removals, and the changes of matched elements in
// field order), the additions in the new order, and last an order entry when the matched elements
// changed their relative order.
std::vector<TDiffChange> DiffRuleSets(const TRuleSet& older, const TRuleSet& newer);
