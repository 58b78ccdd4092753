/*
 * Sorts perks into tree folders, keeps their list of changes, and loads, saves and selects them. A
 * perk record ends with a counted run of 12-byte changes, which loading rebuilds in file order.
 * The two selection methods of the list treat group 0 and the prize level differently, so one
 * can't stand in for the other.
 */
#include "uPerkType.h"

int32_t PerkFolder(const TPerk& perk) {
    switch (perk.Group) {
        case pgRacial:
        case pgClassFeature:
        case pgCharacter:
            return perk.Group;
        case pgPrize:
            // Level 1 gives folder 4 and level 5 gives folder 8; level 6 falls outside the range
            // and gives 0.
            return perk.PrizeLevel >= 1 && perk.PrizeLevel <= 5 ? 3 + perk.PrizeLevel : 0;
        case pgItem:
            return 9;
        default:
            return 0;
    }
}

void TPerk::SetDefaults() {
    TAtom::SetDefaults();
    Group = pgPrize;
    PrizeLevel = 1;
    Count = 1;
    Changes.clear();
}

void TPerk::LoadFromFile(TReader& reader) {
    TAtom::LoadFromFile(reader);
    Group = reader.ReadByte();
    PrizeLevel = reader.ReadInt32();
    Count = reader.ReadInt32();
    int32_t n = reader.ReadCount(ChangeRecordSize);
    Changes.assign(static_cast<size_t>(n), PerkChange{});
    for (auto& c : Changes) {
        uint8_t raw[ChangeRecordSize];
        // Takes the whole 12-byte change from the file at once, then decodes it through a second
        // reader over raw: kind at byte 0, object at byte 4, delta at byte 8.
        reader.ReadBytes(raw, sizeof raw);
        TReader record(std::string_view(reinterpret_cast<const char*>(raw), sizeof raw));
        c.Kind = record.ReadByte();
        uint8_t reserved[3];  // read apart from raw: copying raw into itself overlaps
        record.ReadBytes(reserved, sizeof reserved);
        c.Object = record.ReadInt32();
        c.Delta = record.ReadInt32();
    }
}

void TPerk::SaveToFile(TWriter& writer) const {
    TAtom::SaveToFile(writer);
    writer.WriteByte(Group);
    writer.WriteInt32(PrizeLevel);
    writer.WriteInt32(Count);
    writer.WriteInt32(ChangeCount());
    for (const auto& c : Changes) {
        writer.WriteByte(c.Kind);
        // Three zero bytes fill the reserved space. Loading doesn't keep what was there, so other
        // values are not carried through a load and save.
        writer.WriteByte(0);
        writer.WriteByte(0);
        writer.WriteByte(0);
        writer.WriteInt32(c.Object);
        writer.WriteInt32(c.Delta);
    }
}

int32_t TPerk::AddChange(uint8_t kind, int32_t object, int32_t delta) {
    Changes.push_back({kind, object, delta});
    return ChangeCount() - 1;
}

// An index out of range is ignored; otherwise later changes move down by one.
void TPerk::DeleteChange(int32_t index) {
    if (!IsChangeIndex(index)) return;
    Changes.erase(Changes.begin() + index);
}

// The level is compared whatever the group, and group 0 is matched literally rather than meaning
// every group.
DynIntArray TPerkList::CodesOfGroup(uint8_t group, int32_t level) const {
    return CodesWhere([group, level](const TPerk& p) {
        return p.Group == group && (level == 0 || p.PrizeLevel == level);
    });
}

TStringList* TPerkList::FillGroup(TStringList* list, uint8_t group, int32_t level) const {
    return FillWhere(list, [group, level](const TPerk& p) {
        if (group != 0 && p.Group != group) return false;
        // Tests the requested group, not the perk's own, so with group 0 prizes of every level
        // pass even if a level is given.
        return !(group == pgPrize && level != 0 && p.PrizeLevel != level);
    });
}
