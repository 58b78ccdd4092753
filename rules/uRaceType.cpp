/*
 * Gives races their defaults and their file record. A race holds a single allowance, written as
 * two plain integers with no count before them, followed by the perk.
 */
#include "uRaceType.h"

void TRace::SetDefaults() {
    TAtom::SetDefaults();
    Skills = {};
    Perk = 0;
}

void TRace::LoadFromFile(TReader& reader) {
    TAtom::LoadFromFile(reader);
    Skills.SkillGroup = reader.ReadInt32();
    Skills.Available = reader.ReadInt32();
    Perk = reader.ReadInt32();
}

void TRace::SaveToFile(TWriter& writer) const {
    TAtom::SaveToFile(writer);
    writer.WriteInt32(Skills.SkillGroup);
    writer.WriteInt32(Skills.Available);
    writer.WriteInt32(Perk);
}
