// Skills, each in one skill group, with the formula of their initial value.
#pragma once

#include "uAtomType.h"

class TSkill : public TAtom {
  public:
    TSkill() : TAtom(TDefaultsFollow{}) { TSkill::SetDefaults(); }

    int32_t SkillGroup = 0;
    int32_t Penalty = 0;
    TText Ident;
    TText Formula;
    int32_t Resist = 0;

    void SetDefaults() override;
    void LoadFromFile(TReader& reader) override;
    void SaveToFile(TWriter& writer) const override;

    static constexpr size_t MinRecordSize = MinHeadSize + 4 + 4 + 4 + 4 + 4;
};

class TSkillList : public TAtomList<TSkill> {
  public:
    // Codes of the skills of a group; 0 selects every skill.
    DynIntArray CodesOfGroup(int32_t skillGroup) const;
    // Names of the skills of a group, or of every skill for 0, carrying their codes.
    TStringList* FillGroup(TStringList* list, int32_t skillGroup) const;
    // Names grouped by ascending group code 1..highestGroup, list order within a group.
    TStringList* FillByGroupOrder(TStringList* list, int32_t highestGroup) const;
};
