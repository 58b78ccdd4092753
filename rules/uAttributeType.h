// Attributes: named numeric parameters of a character with their value formulas.
#pragma once

#include "uAtomType.h"

enum AttributeGroup : uint8_t { agPrimary = 0, agSecondary = 1, agSystem = 2, agAction = 3 };

class TAttribute : public TAtom {
  public:
    TAttribute() : TAtom(TDefaultsFollow{}) { TAttribute::SetDefaults(); }

    TBoolByte Fixed;
    TBoolByte StartOnly;
    uint8_t Group = agSecondary;
    TText Ident;
    TText Formula;
    int32_t AbsMin = 0;
    TText Measure;
    int32_t Min = 0;
    int32_t Max = 0;

    void SetDefaults() override;
    void LoadFromFile(TReader& reader) override;
    void SaveToFile(TWriter& writer) const override;

    static constexpr size_t MinRecordSize = MinHeadSize + 3 + 4 + 4 + 4 + 4 + 4 + 4;
};

class TAttributeList : public TAtomList<TAttribute> {
  public:
    TAttributeList() : TAtomList(MasterEdition ? 0 : 299) {}

    void DefineStandard(int32_t code, uint8_t group, const std::string& name,
                        const std::string& ident, const std::string& formula,
                        const std::string& measure, bool startOnly, int32_t absMin, int32_t min,
                        int32_t max);
    // Names of the attributes of one group (0 is Primary, not every group), carrying their codes.
    TStringList* FillGroup(TStringList* list, uint8_t group) const;
    DynIntArray CodesOfGroup(uint8_t group) const;
};
