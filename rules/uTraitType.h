// Properties: features a character or an item has or has not.
#pragma once

#include "uAtomType.h"

enum TraitGroup : uint8_t { tgCharacter = 1, tgItem = 2 };

class TTrait : public TAtom {
  public:
    TTrait() : TAtom(TDefaultsFollow{}) { TTrait::SetDefaults(); }

    TBoolByte Fixed;
    uint8_t Group = tgCharacter;

    void SetDefaults() override;
    void LoadFromFile(TReader& reader) override;
    void SaveToFile(TWriter& writer) const override;

    static constexpr size_t MinRecordSize = MinHeadSize + 2;
};

class TTraitList : public TAtomList<TTrait> {
  public:
    TTraitList() : TAtomList(MasterEdition ? 0 : 299) {}

    void DefineStandard(int32_t code, uint8_t group, const std::string& name);
    // Codes of one group; 0 is no group here and yields nothing.
    DynIntArray CodesOfGroup(uint8_t group) const;
    // Names of one group, or of every property for 0, carrying their codes.
    TStringList* FillGroup(TStringList* list, uint8_t group) const;
};
