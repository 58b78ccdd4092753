// Generator of large, realistic rule sets for benchmarks, memory measurements and tests: every
// element kind, Russian names and descriptions, formulas over the set's own names and the level
// name, references that all name existing elements, full critical tables. The same element count
// and seed always give the same set, byte for byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "uRuleSetType.h"

inline constexpr uint64_t GeneratorSeed = 20240501;

// Small deterministic generator (splitmix64), the same on every platform and library.
class TGenRandom {
  public:
    explicit TGenRandom(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    // 0 <= r < bound; 0 when bound is 0.
    uint32_t Below(uint32_t bound);
    // lo <= r <= hi.
    int32_t Between(int32_t lo, int32_t hi);
    // True with a chance of perMille / 1000.
    bool Chance(uint32_t perMille) { return Below(1000) < perMille; }
    template <class C>
    const auto& Pick(const C& items) {
        return items[Below(static_cast<uint32_t>(items.size()))];
    }

  private:
    uint64_t state_;
};

// How many elements of each kind a generated set of a given total holds.
struct TKindCounts {
    int64_t Attributes = 0;
    int64_t Traits = 0;
    int64_t Perks = 0;
    int64_t SkillGroups = 0;
    int64_t Skills = 0;
    int64_t Races = 0;
    int64_t Classes = 0;
    int64_t Weapons = 0;
    int64_t Armors = 0;
    int64_t Items = 0;
    int64_t CritTables = 0;
    int64_t Spells = 0;
    int64_t Total() const;
};

// Splits a total over the kinds in the proportions of a real rule set; from 12 elements on every
// kind has at least one element. The counts add up to the total exactly.
TKindCounts SplitElements(int64_t elements);

struct TGenerateOptions {
    uint64_t Seed = GeneratorSeed;
    // Share, in thousandths, of elements that get one typical authoring fault (a blank name, an
    // unknown or badly written formula, an attack without a skill...), so the validation has
    // something to report. 0 gives a set without faults.
    uint32_t FaultsPerMille = 2;
};

// Fills a new rule set with `elements` elements; the set is expected to be fresh (no elements).
void FillRuleSet(TRuleSet& ruleSet, int64_t elements, const TGenerateOptions& options = {});
std::unique_ptr<TRuleSet> GenerateRuleSet(int64_t elements, const TGenerateOptions& options = {});

// A well-written formula of exactly `length` bytes (at least 1) over the given names and numbers,
// with at most one bracketed group, at its start.
std::string GenerateFormula(TGenRandom& random, const std::vector<std::string>& names,
                            size_t length);
