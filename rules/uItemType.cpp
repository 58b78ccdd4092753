/*
 * Gives items their defaults and their file record: the TAtom part, then price, weight and perk,
 * loaded and saved in the same order.
 */
#include "uItemType.h"

void TItem::SetDefaults() {
    TAtom::SetDefaults();
    Price = 0;
    Weight = 0;
    Perk = 0;
}

void TItem::LoadFromFile(TReader& reader) {
    TAtom::LoadFromFile(reader);
    Price = reader.ReadInt32();
    Weight = reader.ReadInt32();
    Perk = reader.ReadInt32();
}

void TItem::SaveToFile(TWriter& writer) const {
    TAtom::SaveToFile(writer);
    writer.WriteInt32(Price);
    writer.WriteInt32(Weight);
    writer.WriteInt32(Perk);
}
