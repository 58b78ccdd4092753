#include "uRuleSetType.h"

#include <sys/stat.h>

TRuleSet::TRuleSet()
    : Version(FormatVersion),
      Stamp(NewStamp()),
      FileName("noname.rules"),
      BaseVersion(W("нет")),
      Name(W("Новый набор правил")),
      Author(W("Неизвестный мастер")),
      LevelName(W("Ур")) {}

bool TRuleSet::LoadFromBytes(std::string_view bytes, bool exactTexts) {
    TReader reader(bytes);
    reader.SetExactTexts(exactTexts);
    try {
        if (reader.ReadUInt32() != StartMagic) return false;
        ReadScrambledString(reader, Version);
        Stamp = reader.ReadUInt32();
        ReadScrambledString(reader, BaseVersion);
        ReadScrambledString(reader, Name);
        ReadScrambledString(reader, Author);
        ReadScrambledString(reader, Description);
        ReadScrambledString(reader, LevelName);
        ArmorSkill = reader.ReadInt32();
        CritFaultTable.LoadFromFile(reader);
        if (VersionNumber(Version) > 100) {
            CritSkill = reader.ReadInt32();
            DodgeSkill = reader.ReadInt32();
            NaturalHand = reader.ReadInt32();
            NaturalFoot = reader.ReadInt32();
            NaturalHead = reader.ReadInt32();
        }
        Attributes.LoadFromFile(reader);
        Classes.LoadFromFile(reader);
        Races.LoadFromFile(reader);
        Perks.LoadFromFile(reader);
        Traits.LoadFromFile(reader);
        SkillGroups.LoadFromFile(reader);
        Skills.LoadFromFile(reader);
        Weapons.LoadFromFile(reader);
        Armors.LoadFromFile(reader);
        Items.LoadFromFile(reader);
        CritTables.LoadFromFile(reader);
        Spells.LoadFromFile(reader);
        if (reader.ReadUInt32() != EndMagic) return false;
    } catch (const TReadError&) {
        return false;
    }
    Modified = false;
    Unnamed = false;
    return true;
}

namespace {

void WriteRuleSet(const TRuleSet& rs, TWriter& writer) {
    writer.WriteUInt32(StartMagic);
    WriteScrambledString(writer, rs.Version);
    writer.WriteUInt32(rs.Stamp);
    WriteScrambledString(writer, rs.BaseVersion);
    WriteScrambledString(writer, rs.Name);
    WriteScrambledString(writer, rs.Author);
    WriteScrambledString(writer, rs.Description);
    WriteScrambledString(writer, rs.LevelName);
    writer.WriteInt32(rs.ArmorSkill);
    rs.CritFaultTable.SaveToFile(writer);
    if (VersionNumber(rs.Version) > 100) {
        writer.WriteInt32(rs.CritSkill);
        writer.WriteInt32(rs.DodgeSkill);
        writer.WriteInt32(rs.NaturalHand);
        writer.WriteInt32(rs.NaturalFoot);
        writer.WriteInt32(rs.NaturalHead);
    }
    rs.Attributes.SaveToFile(writer);
    rs.Classes.SaveToFile(writer);
    rs.Races.SaveToFile(writer);
    rs.Perks.SaveToFile(writer);
    rs.Traits.SaveToFile(writer);
    rs.SkillGroups.SaveToFile(writer);
    rs.Skills.SaveToFile(writer);
    rs.Weapons.SaveToFile(writer);
    rs.Armors.SaveToFile(writer);
    rs.Items.SaveToFile(writer);
    rs.CritTables.SaveToFile(writer);
    rs.Spells.SaveToFile(writer);
    writer.WriteUInt32(EndMagic);
}

}  // namespace

std::string TRuleSet::SaveToBytes() const {
    // Count first, then write into a buffer of the exact size: no regrowing and copying, and no
    // more memory than the file needs, which matters for sets of hundreds of megabytes.
    TWriter counter = TWriter::Counter();
    WriteRuleSet(*this, counter);
    TWriter writer;
    writer.Reserve(counter.Size());
    WriteRuleSet(*this, writer);
    return writer.Take();
}

bool TRuleSet::LoadFromFile(const std::string& fileName) {
    // No file, or no regular one (a folder, a FIFO, a device): not a rule-set file, and nothing
    // is opened or waited for.
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::string bytes = ReadWholeFile(fileName);
    if (!LoadFromBytes(bytes)) return false;
    FileName = fileName;
    return true;
}

TSaveMode TRuleSet::SaveToFile(const std::string& fileName) {
    TSaveMode mode = WriteFileAtomically(fileName, SaveToBytes());
    FileName = fileName;
    Modified = false;
    Unnamed = false;
    return mode;
}

int64_t TRuleSet::ElementCount() const {
    return int64_t{Attributes.Count()} + Classes.Count() + Races.Count() + Perks.Count() +
           Traits.Count() + SkillGroups.Count() + Skills.Count() + Weapons.Count() +
           Armors.Count() + Items.Count() + CritTables.Count() + Spells.Count();
}
