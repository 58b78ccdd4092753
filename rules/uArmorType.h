// Armour: equipment with the body part it covers, a price, a weight and the perk it lends.
#pragma once

#include "uAtomType.h"

enum ArmorGroup : uint8_t {
    arHeadArmor = 0,
    arArmArmor = 1,
    arLegArmor = 2,
    arLightTorso = 3,
    arMediumTorso = 4,
    arHeavyTorso = 5,
};

// Tree folder (1..6, the order under "Броня") of an armour group, 0 for a group with no folder.
int32_t ArmorFolderOfGroup(int32_t group);
// Armour group of a tree folder 1..6, -1 for anything else.
int32_t ArmorGroupOfFolder(int32_t folder);

class TArmor : public TAtom {
  public:
    TArmor() : TAtom(TDefaultsFollow{}) { TArmor::SetDefaults(); }

    uint8_t Group = arLightTorso;
    int32_t Price = 0;
    int32_t Weight = 0;
    int32_t Perk = 0;

    void SetDefaults() override;
    void LoadFromFile(TReader& reader) override;
    void SaveToFile(TWriter& writer) const override;

    static constexpr size_t MinRecordSize = MinHeadSize + 13;
};

class TArmorList : public TAtomList<TArmor> {
  public:
    DynIntArray CodesOfGroup(uint8_t group) const;
};
