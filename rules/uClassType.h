// Character classes: one feature perk and any number of permitted skill groups.
#pragma once

#include "uAtomType.h"
#include "uRaceType.h"

class TClass : public TAtom {
  public:
    TClass() : TAtom(TDefaultsFollow{}) { TClass::SetDefaults(); }

    std::vector<SkillAllowance> Skills;
    int32_t Perk = 0;

    void SetDefaults() override;
    void LoadFromFile(TReader& reader) override;
    void SaveToFile(TWriter& writer) const override;

    void ClearSkills() { Skills.clear(); }
    int32_t IndexOfSkillGroup(int32_t skillGroup) const;
    // Appends an allowance and returns its index; -1 when the group already has one.
    int32_t AddSkills(int32_t skillGroup, int32_t available);
    void RemoveSkills(int32_t skillGroup);
    int32_t AvailableIn(int32_t skillGroup) const;
    int32_t SkillsCount() const { return static_cast<int32_t>(Skills.size()); }
    SkillAllowance GetSkills(int32_t index) const { return Skills.at(static_cast<size_t>(index)); }

    static constexpr size_t AllowanceRecordSize = 8;
    static constexpr size_t MinRecordSize = MinHeadSize + 8;
};

class TClassList : public TAtomList<TClass> {};
