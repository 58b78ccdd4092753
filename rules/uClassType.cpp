/*
 * Stores a class as the TAtom part, a counted run of skill group allowances and a perk. The
 * lookup, add and remove methods all go through IndexOfSkillGroup, a linear search that returns
 * the first match or -1.
 */
#include "uClassType.h"

void TClass::SetDefaults() {
    TAtom::SetDefaults();
    Skills.clear();
    Perk = 0;
}

void TClass::LoadFromFile(TReader& reader) {
    TAtom::LoadFromFile(reader);
    int32_t n = reader.ReadCount(AllowanceRecordSize);
    // Replaces the old allowances with n blank ones, which the loop then fills in file order.
    Skills.assign(static_cast<size_t>(n), SkillAllowance{});
    for (auto& s : Skills) {
        s.SkillGroup = reader.ReadInt32();
        s.Available = reader.ReadInt32();
    }
    Perk = reader.ReadInt32();
}

void TClass::SaveToFile(TWriter& writer) const {
    TAtom::SaveToFile(writer);
    writer.WriteInt32(SkillsCount());
    for (const auto& s : Skills) {
        writer.WriteInt32(s.SkillGroup);
        writer.WriteInt32(s.Available);
    }
    writer.WriteInt32(Perk);
}

int32_t TClass::IndexOfSkillGroup(int32_t skillGroup) const {
    for (size_t i = 0; i < Skills.size(); ++i)
        if (Skills[i].SkillGroup == skillGroup) return static_cast<int32_t>(i);
    return -1;
}

// The search before the append keeps a group from being added twice; an existing allowance is left
// unchanged.
int32_t TClass::AddSkills(int32_t skillGroup, int32_t available) {
    if (IndexOfSkillGroup(skillGroup) != -1) return -1;
    Skills.push_back({skillGroup, available});
    return SkillsCount() - 1;
}

void TClass::RemoveSkills(int32_t skillGroup) {
    int32_t i = IndexOfSkillGroup(skillGroup);
    // Erasing moves later allowances down by one, so indexes held by a caller may go stale.
    if (i >= 0) Skills.erase(Skills.begin() + i);
}

// A result of 0 can mean either no allowance for the group or an allowance of 0.
int32_t TClass::AvailableIn(int32_t skillGroup) const {
    int32_t i = IndexOfSkillGroup(skillGroup);
    return i < 0 ? 0 : Skills[static_cast<size_t>(i)].Available;
}
