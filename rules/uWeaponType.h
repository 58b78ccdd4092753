// Weapons with their fixed-size attack records.
#pragma once

#include <array>

#include "uAtomType.h"

enum AttackKind : uint8_t {
    akStrike = 0,
    akShot = 1,
    akThrow = 2,
    akBlock = 3,
    akPunch = 4,
    akKick = 5,
    akHeadButt = 6,
};

// Texts of the attack kinds 0..6, Windows-1251.
const std::array<std::string, 7>& AttackKindNames();

// One attack: an 80-byte record in the file. The name holds at most 30 bytes; the unused bytes
// of the name field and the padding are written as zero.
struct TWeaponAttack {
    TText Name;
    uint8_t Kind = akStrike;
    uint8_t Hold = 0;
    int32_t Skill = 0;
    int32_t MinStrength = 3;
    int32_t DmgCount = 1;
    int32_t DmgDice = 4;
    int32_t DmgBonus = 0;
    int32_t Range = 1;
    int32_t Bonus = 0;
    int32_t CritBonus = 0;
    int32_t CritTable = 0;
    int32_t AP = 3;
    int32_t ReloadAP = 0;

    static constexpr size_t NameMax = 30;
    static constexpr size_t RecordSize = 80;
    // Cuts the name to the 30 bytes the record can hold.
    void SetName(std::string_view name) { Name = name.substr(0, NameMax); }
    bool operator==(const TWeaponAttack&) const = default;

    void Load(TReader& reader);
    void Save(TWriter& writer) const;
};

class TWeapon : public TAtom {
  public:
    TWeapon() : TAtom(TDefaultsFollow{}) { TWeapon::SetDefaults(); }

    std::vector<TWeaponAttack> Attacks;
    int32_t Price = 0;
    int32_t Weight = 0;
    int32_t Perk = 0;

    void SetDefaults() override;
    void LoadFromFile(TReader& reader) override;
    void SaveToFile(TWriter& writer) const override;

    int32_t AttackCount() const { return static_cast<int32_t>(Attacks.size()); }
    bool IsAttackIndex(int32_t index) const { return index >= 0 && index < AttackCount(); }
    int32_t AddAttack();
    void DeleteAttack(int32_t index);
    TWeaponAttack GetAttack(int32_t index) const { return Attacks.at(static_cast<size_t>(index)); }
    void SetAttack(int32_t index, const TWeaponAttack& attack) {
        Attacks.at(static_cast<size_t>(index)) = attack;
    }

    static constexpr size_t MinRecordSize = MinHeadSize + 16;
};

class TWeaponList : public TAtomList<TWeapon> {};
