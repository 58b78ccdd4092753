/*
 * Gives attributes their defaults and their file record, installs the standard attributes and
 * selects attributes by group. Loading and saving walk the fields in the same order after the
 * TAtom part, and nothing in the record marks where a field starts, so that order is the format.
 * DefineStandard can be run over a list that already holds attributes, since it looks up the code
 * before appending.
 */
#include "uAttributeType.h"

void TAttribute::SetDefaults() {
    TAtom::SetDefaults();
    Fixed = false;
    StartOnly = false;
    Group = agSecondary;
    Ident.clear();
    Formula = TText::Lasting("0");
    AbsMin = 0;
    Measure.clear();
    Min = 0;
    Max = 0;
}

void TAttribute::LoadFromFile(TReader& reader) {
    TAtom::LoadFromFile(reader);
    Fixed = reader.ReadBool();
    StartOnly = reader.ReadBool();
    Group = reader.ReadByte();
    ReadScrambledString(reader, Ident);
    ReadScrambledString(reader, Formula);
    AbsMin = reader.ReadInt32();
    ReadScrambledString(reader, Measure);
    Min = reader.ReadInt32();
    Max = reader.ReadInt32();
}

void TAttribute::SaveToFile(TWriter& writer) const {
    TAtom::SaveToFile(writer);
    writer.WriteBool(Fixed);
    writer.WriteBool(StartOnly);
    writer.WriteByte(Group);
    WriteScrambledString(writer, Ident);
    WriteScrambledString(writer, Formula);
    writer.WriteInt32(AbsMin);
    WriteScrambledString(writer, Measure);
    writer.WriteInt32(Min);
    writer.WriteInt32(Max);
}

// Overwrites the attribute in its place when the code is already in the list, so calling it twice
// with one code leaves a single entry.
void TAttributeList::DefineStandard(int32_t code, uint8_t group, const std::string& name,
                                    const std::string& ident, const std::string& formula,
                                    const std::string& measure, bool startOnly, int32_t absMin,
                                    int32_t min, int32_t max) {
    TAttribute* a = FindByCode(code);
    if (!a) a = AppendWithCode(code);
    // LastCode is only ever raised here: at 299, code 12 leaves it alone and code 305 moves it to
    // 305.
    if (code > LastCode) LastCode = code;
    a->Standard = true;
    a->Fixed = true;
    a->StartOnly = startOnly;
    a->Group = group;
    a->Name = name;
    a->Ident = ident;
    a->Formula = formula;
    a->Measure = measure;
    a->AbsMin = absMin;
    a->Min = min;
    a->Max = max;
}

TStringList* TAttributeList::FillGroup(TStringList* list, uint8_t group) const {
    return FillWhere(list, [group](const TAttribute& a) { return a.Group == group; });
}

// Uses the same test as FillGroup, so both pick the same attributes.
DynIntArray TAttributeList::CodesOfGroup(uint8_t group) const {
    return CodesWhere([group](const TAttribute& a) { return a.Group == group; });
}
