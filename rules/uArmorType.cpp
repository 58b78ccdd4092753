/*
 * Maps armour groups to tree folders and back, and gives armour its defaults and its file record.
 * Loading and saving both handle the TAtom part first and then group, price, weight and perk, so a
 * change to one must be matched in the other.
 */
#include "uArmorType.h"

int32_t ArmorFolderOfGroup(int32_t group) {
    switch (group) {
        case arArmArmor:
            return 1;
        case arLegArmor:
            return 2;
        case arHeadArmor:
            return 3;
        case arLightTorso:
            return 4;
        case arMediumTorso:
            return 5;
        case arHeavyTorso:
            return 6;
        default:
            return 0;
    }
}

// The failure value is -1 because 0 is a real group, arHeadArmor: folder 3 gives 0 here, and
// ArmorFolderOfGroup(0) gives 3 back.
int32_t ArmorGroupOfFolder(int32_t folder) {
    switch (folder) {
        case 1:
            return arArmArmor;
        case 2:
            return arLegArmor;
        case 3:
            return arHeadArmor;
        case 4:
            return arLightTorso;
        case 5:
            return arMediumTorso;
        case 6:
            return arHeavyTorso;
        default:
            return -1;
    }
}

void TArmor::SetDefaults() {
    TAtom::SetDefaults();
    Group = arLightTorso;
    Price = 0;
    Weight = 0;
    Perk = 0;
}

void TArmor::LoadFromFile(TReader& reader) {
    TAtom::LoadFromFile(reader);
    // One byte and three 4-byte integers make up the 13 bytes that MinRecordSize adds to the head.
    Group = reader.ReadByte();
    Price = reader.ReadInt32();
    Weight = reader.ReadInt32();
    Perk = reader.ReadInt32();
}

void TArmor::SaveToFile(TWriter& writer) const {
    TAtom::SaveToFile(writer);
    writer.WriteByte(Group);
    writer.WriteInt32(Price);
    writer.WriteInt32(Weight);
    writer.WriteInt32(Perk);
}

DynIntArray TArmorList::CodesOfGroup(uint8_t group) const {
    return CodesWhere([group](const TArmor& a) { return a.Group == group; });
}
