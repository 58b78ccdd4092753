/*
 * Sets, reads and writes the record head that rule elements share; loading and saving must keep
 * one field order, because nothing in the record marks which field is which.
 */
#include "uAtomType.h"

void TAtom::SetDefaults() {
    Standard = false;
    Code = 0;
    static const std::string kNewName = W("Новый");
    Name = TText::Lasting(kNewName);
    Description.clear();
}

void TAtom::LoadFromFile(TReader& reader) {
    Standard = reader.ReadBool();
    Code = reader.ReadInt32();
    ReadScrambledString(reader, Name);
    ReadScrambledString(reader, Description);
}

void TAtom::SaveToFile(TWriter& writer) const {
    writer.WriteBool(Standard);
    writer.WriteInt32(Code);
    WriteScrambledString(writer, Name);
    WriteScrambledString(writer, Description);
}
