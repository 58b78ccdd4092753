// Races: one feature perk and at most one permitted skill group.
#pragma once

#include "uAtomType.h"

// One permitted skill group with the number of its skills available.
struct SkillAllowance {
    int32_t SkillGroup = 0;
    int32_t Available = 0;
    bool operator==(const SkillAllowance&) const = default;
};

class TRace : public TAtom {
  public:
    TRace() : TAtom(TDefaultsFollow{}) { TRace::SetDefaults(); }

    SkillAllowance Skills;
    int32_t Perk = 0;

    void SetDefaults() override;
    void LoadFromFile(TReader& reader) override;
    void SaveToFile(TWriter& writer) const override;

    static constexpr size_t MinRecordSize = MinHeadSize + 12;
};

class TRaceList : public TAtomList<TRace> {};
