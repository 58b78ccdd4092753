/*
 * Resets, loads and saves the fields a trait adds to its base atom, and queries trait lists by
 * group. Loading and saving share one order: base part, Fixed, Group.
 */
#include "uTraitType.h"

void TTrait::SetDefaults() {
    TAtom::SetDefaults();
    Fixed = false;
    Group = tgCharacter;
}

void TTrait::LoadFromFile(TReader& reader) {
    TAtom::LoadFromFile(reader);
    Fixed = reader.ReadBool();
    Group = reader.ReadByte();
}

void TTrait::SaveToFile(TWriter& writer) const {
    TAtom::SaveToFile(writer);
    writer.WriteBool(Fixed);
    writer.WriteByte(Group);
}

void TTraitList::DefineStandard(int32_t code, uint8_t group, const std::string& name) {
    // A code already listed is redefined in place, not added twice.
    TTrait* t = FindByCode(code);
    if (!t) t = AppendWithCode(code);
    // LastCode only rises here, so standards may be defined in any order.
    if (code > LastCode) LastCode = code;
    t->Standard = true;
    t->Fixed = true;
    t->Group = group;
    t->Name = name;
}

DynIntArray TTraitList::CodesOfGroup(uint8_t group) const {
    return CodesWhere([group](const TTrait& t) { return t.Group == group; });
}

TStringList* TTraitList::FillGroup(TStringList* list, uint8_t group) const {
    return FillWhere(list, [group](const TTrait& t) { return group == 0 || t.Group == group; });
}
