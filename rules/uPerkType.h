// Perks and prizes with the ordered changes they make to a character.
#pragma once

#include "uAtomType.h"

enum PerkGroup : uint8_t {
    pgRacial = 1,
    pgClassFeature = 2,
    pgCharacter = 3,
    pgPrize = 4,
    pgItem = 5,
};

enum ChangeKind : uint8_t {
    ckAttributeChange = 1,
    ckSkillChange = 2,
    ckPropertyChange = 3,
    ckLevelChange = 4,
};

// One change of a perk; 12 bytes in the file (kind, three reserved bytes, object, delta).
struct PerkChange {
    uint8_t Kind = ckAttributeChange;
    int32_t Object = 0;
    int32_t Delta = 0;
    bool operator==(const PerkChange&) const = default;
};

class TPerk : public TAtom {
  public:
    TPerk() : TAtom(TDefaultsFollow{}) { TPerk::SetDefaults(); }

    uint8_t Group = pgPrize;
    int32_t PrizeLevel = 1;
    int32_t Count = 1;
    std::vector<PerkChange> Changes;

    void SetDefaults() override;
    void LoadFromFile(TReader& reader) override;
    void SaveToFile(TWriter& writer) const override;

    int32_t AddChange(uint8_t kind, int32_t object, int32_t delta);
    void DeleteChange(int32_t index);
    bool IsChangeIndex(int32_t index) const { return index >= 0 && index < ChangeCount(); }
    int32_t ChangeCount() const { return static_cast<int32_t>(Changes.size()); }
    PerkChange GetChange(int32_t index) const { return Changes.at(static_cast<size_t>(index)); }
    void SetChange(int32_t index, const PerkChange& change) {
        Changes.at(static_cast<size_t>(index)) = change;
    }

    static constexpr size_t ChangeRecordSize = 12;
    static constexpr size_t MinRecordSize = MinHeadSize + 1 + 4 + 4 + 4;
};

// Tree folder of a perk: groups 1 to 3 by group, prizes by level (4 to 8), item perks 9; 0 for a
// group or prize level the tree has no folder for.
int32_t PerkFolder(const TPerk& perk);

class TPerkList : public TAtomList<TPerk> {
  public:
    // Codes of the perks of a group; level 0 means any prize level.
    DynIntArray CodesOfGroup(uint8_t group, int32_t level) const;
    // Names of a group (0 for every group); the level matters only for prizes and when not 0.
    TStringList* FillGroup(TStringList* list, uint8_t group, int32_t level) const;
};
