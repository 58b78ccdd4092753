// Spells: demands, circle, cost, support, casting speed, range, targets and components.
#pragma once

#include <array>

#include "uAtomType.h"

// Target bits of a spell's region and component bits of a spell.
enum SpellTarget : uint8_t { stCaster = 1, stCreature = 2, stObject = 4, stZone = 8 };
// Values are single bits to be combined: words with a material make 1 + 4 = 5.
enum SpellComponent : uint8_t { scWords = 1, scGestures = 2, scMaterial = 4 };

const std::array<std::string, 5>& SpellSupportNames();
const std::array<std::string, 5>& SpellSpeedUnitNames();
const std::array<std::string, 5>& SpellAreaNames();

struct TSpellDemand {
    int32_t Skill = 0;
    int32_t Value = 0;
    bool operator==(const TSpellDemand&) const = default;
};

struct TSpellRegion {
    uint8_t Targets = 0;
    uint8_t Area = 0;
    TText Radius = TText::Lasting("0");
    bool operator==(const TSpellRegion&) const = default;
};

class TSpell : public TAtom {
  public:
    // Member initialisers run before this body, so SetDefaults has the last word; Cost and Range
    // get their starting text only there.
    TSpell() : TAtom(TDefaultsFollow{}) { TSpell::SetDefaults(); }

    std::vector<TSpellDemand> Demands;
    int32_t SkillGroup = 0;
    int32_t Circle = 0;
    TText Cost;
    uint8_t Support = 0;
    uint8_t SpeedUnit = 0;
    int32_t Speed = 1;
    TText Range;
    TSpellRegion Region;
    uint8_t Components = 0;
    int32_t Material = 0;

    void SetDefaults() override;
    void LoadFromFile(TReader& reader) override;
    void SaveToFile(TWriter& writer) const override;

    int32_t DemandCount() const { return static_cast<int32_t>(Demands.size()); }
    // Throws std::out_of_range for a bad index; a negative one becomes a huge size_t and is caught
    // too.
    TSpellDemand GetDemand(int32_t index) const { return Demands.at(static_cast<size_t>(index)); }
    int32_t IndexOfDemand(int32_t skill) const;
    int32_t DemandValue(int32_t skill) const;
    // Appends without looking for the same skill; call IndexOfDemand first if there should be one
    // demand per skill.
    void AddDemand(int32_t skill, int32_t value) { Demands.push_back({skill, value}); }
    void DeleteDemand(int32_t index);
    void ClearDemands() { Demands.clear(); }

    static constexpr size_t DemandRecordSize = 8;
    // Adds up to 40 bytes in file order, with no demands and each string counted as 4. Every
    // demand adds DemandRecordSize, so two demands bring it to 56. A field added to the record
    // must be added here as well.
    static constexpr size_t MinRecordSize = MinHeadSize + 4 + 8 + 4 + 1 + 8 + 4 + 2 + 4 + 1 + 4;
};

class TSpellList : public TAtomList<TSpell> {};
