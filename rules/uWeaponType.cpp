/*
 * Moves weapons and their attacks between memory and the file. A weapon is its atom part, an
 * attack count, that many 80-byte attack records, then three integers; each load reads in exactly
 * the order its save writes, so a change to one needs the same change in the other.
 */
#include "uWeaponType.h"

#include <cstring>

const std::array<std::string, 7>& AttackKindNames() {
    static const std::array<std::string, 7> names = {
        W("Удар"),       W("Выстрел"),    W("Бросок"),       W("Блок"),
        W("Удар рукой"), W("Удар ногой"), W("Удар головой"),
    };
    return names;
}

void TWeaponAttack::Load(TReader& reader) {
    unsigned char raw[RecordSize];
    // Taking the whole record at once leaves the outer reader at the next record, whatever the
    // name length says.
    reader.ReadBytes(raw, RecordSize);
    TReader r(std::string_view(reinterpret_cast<const char*>(raw), RecordSize));
    size_t length = r.ReadByte();
    if (length > NameMax) length = NameMax;  // the field cannot hold more
    ReadText(reader, Name, std::string_view(reinterpret_cast<const char*>(raw + 1), length));
    unsigned char skip[NameMax + 3];
    // Skips the full field even for a short name, so Kind is read from offset 31: 1 length byte
    // plus 30.
    r.ReadBytes(skip, NameMax);
    Kind = r.ReadByte();
    Hold = r.ReadByte();
    r.ReadBytes(skip, 3);
    Skill = r.ReadInt32();
    MinStrength = r.ReadInt32();
    DmgCount = r.ReadInt32();
    DmgDice = r.ReadInt32();
    DmgBonus = r.ReadInt32();
    Range = r.ReadInt32();
    Bonus = r.ReadInt32();
    CritBonus = r.ReadInt32();
    CritTable = r.ReadInt32();
    AP = r.ReadInt32();
    ReloadAP = r.ReadInt32();
}

void TWeaponAttack::Save(TWriter& writer) const {
    char name[1 + NameMax] = {};
    size_t length = Name.size() < NameMax ? Name.size() : NameMax;
    name[0] = static_cast<char>(length);
    std::memcpy(name + 1, Name.data(), length);
    writer.WriteBytes(name, sizeof name);
    writer.WriteByte(Kind);
    writer.WriteByte(Hold);
    writer.WriteByte(0);
    writer.WriteByte(0);
    writer.WriteByte(0);
    // These 11 integers fill 44 bytes after the first 36, making 80.
    for (int32_t v : {Skill, MinStrength, DmgCount, DmgDice, DmgBonus, Range, Bonus, CritBonus,
                      CritTable, AP, ReloadAP})
        writer.WriteInt32(v);
}

void TWeapon::SetDefaults() {
    TAtom::SetDefaults();
    Attacks.clear();
    Price = 0;
    Weight = 0;
    Perk = 0;
}

void TWeapon::LoadFromFile(TReader& reader) {
    TAtom::LoadFromFile(reader);
    int32_t n = reader.ReadCount(TWeaponAttack::RecordSize);
    // Replaces attacks left from an earlier load.
    Attacks.assign(static_cast<size_t>(n), TWeaponAttack{});
    for (auto& a : Attacks)
        a.Load(reader);
    Price = reader.ReadInt32();
    Weight = reader.ReadInt32();
    Perk = reader.ReadInt32();
}

void TWeapon::SaveToFile(TWriter& writer) const {
    TAtom::SaveToFile(writer);
    writer.WriteInt32(AttackCount());
    for (const auto& a : Attacks)
        a.Save(writer);
    writer.WriteInt32(Price);
    writer.WriteInt32(Weight);
    writer.WriteInt32(Perk);
}

int32_t TWeapon::AddAttack() {
    Attacks.emplace_back();
    // The new attack is last: with two present, it gets index 2.
    return AttackCount() - 1;
}

void TWeapon::DeleteAttack(int32_t index) {
    // A bad index is ignored; otherwise later attacks move down one, so indices held for them go
    // stale.
    if (!IsAttackIndex(index)) return;
    Attacks.erase(Attacks.begin() + index);
}
