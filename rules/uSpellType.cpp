/*
 * Supplies the display names for spell settings, and gives spells their defaults, file record and
 * demand lookups. A record starts with the TAtom part and a counted run of demands, followed by
 * the remaining fields in a fixed order shared by loading and saving. Demands are searched
 * linearly by skill, and DemandValue relies on IndexOfDemand for that.
 */
#include "uSpellType.h"

const std::array<std::string, 5>& SpellSupportNames() {
    static const std::array<std::string, 5> names = {W("Нет"), W("Слабая"), W("Средняя"),
                                                     W("Сильная"), W("Полная")};
    return names;
}

const std::array<std::string, 5>& SpellSpeedUnitNames() {
    static const std::array<std::string, 5> names = {W("ПД"), W("раундов"), W("минут"), W("часов"),
                                                     W("дней")};
    return names;
}

// The Latin letter gives the last name different bytes from the all-Cyrillic spelling, so a
// comparison with text typed in Cyrillic fails.
const std::array<std::string, 5>& SpellAreaNames() {
    // "Cфера" starts with the Latin C.
    static const std::array<std::string, 5> names = {"", W("Клетка"), W("Объемная клетка"),
                                                     W("Круг"), W("Cфера")};
    return names;
}

void TSpell::SetDefaults() {
    TAtom::SetDefaults();
    // Static, so the string passed to Lasting below still exists after this call returns.
    static const std::string kNoCost = W("Нет");
    Demands.clear();
    SkillGroup = 0;
    Circle = 0;
    Cost = TText::Lasting(kNoCost);
    Support = 0;
    SpeedUnit = 0;
    Speed = 1;
    Range = TText::Lasting("0");
    // A fresh region also puts the radius back to "0".
    Region = TSpellRegion{};
    Components = 0;
    Material = 0;
}

void TSpell::LoadFromFile(TReader& reader) {
    TAtom::LoadFromFile(reader);
    int32_t n = reader.ReadCount(DemandRecordSize);
    // Drops earlier demands, so loading into a used spell doesn't mix old and new ones.
    Demands.assign(static_cast<size_t>(n), TSpellDemand{});
    for (auto& d : Demands) {
        d.Skill = reader.ReadInt32();
        d.Value = reader.ReadInt32();
    }
    SkillGroup = reader.ReadInt32();
    Circle = reader.ReadInt32();
    ReadScrambledString(reader, Cost);
    Support = reader.ReadByte();
    unsigned char speedBlock[8];  // unit, three padding bytes, speed
    // Unit and speed are read as one 8-byte block: byte 0 is the unit, bytes 1 to 3 are passed
    // over, and bytes 4 to 7 are decoded by a second reader over the same buffer.
    reader.ReadBytes(speedBlock, sizeof speedBlock);
    SpeedUnit = speedBlock[0];
    TReader speed(std::string_view(reinterpret_cast<const char*>(speedBlock + 4), 4));
    Speed = speed.ReadInt32();
    ReadScrambledString(reader, Range);
    Region.Targets = reader.ReadByte();
    Region.Area = reader.ReadByte();
    ReadScrambledString(reader, Region.Radius);
    Components = reader.ReadByte();
    Material = reader.ReadInt32();
}

void TSpell::SaveToFile(TWriter& writer) const {
    TAtom::SaveToFile(writer);
    writer.WriteInt32(DemandCount());
    for (const auto& d : Demands) {
        writer.WriteInt32(d.Skill);
        writer.WriteInt32(d.Value);
    }
    writer.WriteInt32(SkillGroup);
    writer.WriteInt32(Circle);
    WriteScrambledString(writer, Cost);
    writer.WriteByte(Support);
    writer.WriteByte(SpeedUnit);
    // These zeros keep the speed at byte 4 of its block, where LoadFromFile expects it; without
    // them the fields after the unit would be read from the wrong place.
    writer.WriteByte(0);
    writer.WriteByte(0);
    writer.WriteByte(0);
    writer.WriteInt32(Speed);
    WriteScrambledString(writer, Range);
    writer.WriteByte(Region.Targets);
    writer.WriteByte(Region.Area);
    WriteScrambledString(writer, Region.Radius);
    writer.WriteByte(Components);
    writer.WriteInt32(Material);
}

// Returns the first match, so when a skill has been added twice the earlier demand is the one
// found.
int32_t TSpell::IndexOfDemand(int32_t skill) const {
    for (size_t i = 0; i < Demands.size(); ++i)
        if (Demands[i].Skill == skill) return static_cast<int32_t>(i);
    return -1;
}

// With demands 5:30 and 7:50, skill 7 gives 50 and skill 9 gives 0, the same as a demand whose
// value is 0.
int32_t TSpell::DemandValue(int32_t skill) const {
    int32_t i = IndexOfDemand(skill);
    return i < 0 ? 0 : Demands[static_cast<size_t>(i)].Value;
}

// An index out of range is ignored, unlike in GetDemand; later demands move down by one.
void TSpell::DeleteDemand(int32_t index) {
    if (index < 0 || index >= DemandCount()) return;
    Demands.erase(Demands.begin() + index);
}
