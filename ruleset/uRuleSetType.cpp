#include "uRuleSetType.h"

#include <sys/stat.h>

#include <algorithm>
#include <tuple>

TRuleSet::TRuleSet()
    : Version(FormatVersion),
      Stamp(NewStamp()),
      FileName("noname.rules"),
      BaseVersion(W("нет")),
      Name(W("Новый набор правил")),
      Author(W("Неизвестный мастер")),
      LevelName(W("Ур")) {}

bool ReadFileHead(TReader& reader, TRuleSet& rs) {
    if (reader.ReadUInt32() != StartMagic) return false;
    ReadScrambledString(reader, rs.Version);
    rs.Stamp = reader.ReadUInt32();
    ReadScrambledString(reader, rs.BaseVersion);
    ReadScrambledString(reader, rs.Name);
    ReadScrambledString(reader, rs.Author);
    ReadScrambledString(reader, rs.Description);
    ReadScrambledString(reader, rs.LevelName);
    rs.ArmorSkill = reader.ReadInt32();
    rs.CritFaultTable.LoadFromFile(reader);
    if (VersionNumber(rs.Version) > 100) {
        rs.CritSkill = reader.ReadInt32();
        rs.DodgeSkill = reader.ReadInt32();
        rs.NaturalHand = reader.ReadInt32();
        rs.NaturalFoot = reader.ReadInt32();
        rs.NaturalHead = reader.ReadInt32();
    }
    return true;
}

bool ReadFileEnd(TReader& reader) {
    return reader.ReadUInt32() == EndMagic;
}

bool TRuleSet::LoadFromBytes(std::string_view bytes, bool exactTexts) {
    TReader reader(bytes);
    reader.SetExactTexts(exactTexts);
    try {
        if (!ReadFileHead(reader, *this)) return false;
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
        if (!ReadFileEnd(reader)) return false;
    } catch (const TReadError&) {
        return false;
    }
    Modified = false;
    Unnamed = false;
    return true;
}

namespace {

// The rule set's head: the general data, the critical-fault table and, from version 101 on, the
// five later references.
void WriteHead(const TRuleSet& rs, TWriter& writer) {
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
}

constexpr int kFileLists = 12;
// The most room a piece is given before it is written.
constexpr size_t kMaxRoom = size_t{64} << 20;

// Calls f with the n-th list of the set in the order of the file.
template <class F>
void WithFileList(const TRuleSet& rs, int n, F&& f) {
    auto lists = std::tie(rs.Attributes, rs.Classes, rs.Races, rs.Perks, rs.Traits, rs.SkillGroups,
                          rs.Skills, rs.Weapons, rs.Armors, rs.Items, rs.CritTables, rs.Spells);
    static_assert(std::tuple_size_v<decltype(lists)> == kFileLists);
    std::apply(
        [&](const auto&... list) {
            int i = 0;
            ((i++ == n ? f(list) : void()), ...);
        },
        lists);
}

void WriteRuleSet(const TRuleSet& rs, TWriter& writer) {
    WriteHead(rs, writer);
    for (int n = 0; n < kFileLists; ++n)
        WithFileList(rs, n, [&](const auto& list) { list.SaveToFile(writer); });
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

TSaveInPieces::TSaveInPieces(const TRuleSet& ruleSet) : rs_(ruleSet) {}

bool TSaveInPieces::Step(size_t bytes) {
    if (Done()) return true;
    const size_t until = std::max<size_t>(bytes, 1);  // something is written every step
    TWriter writer;
    // Room for the piece and the element that ends it, so that it is not copied as it grows.
    if (until <= kMaxRoom) writer.Reserve(until + until / 8 + 4096);
    while (!Done() && writer.Size() < until) {
        if (stage_ < 0) {
            WriteHead(rs_, writer);
            stage_ = 0;
        } else if (stage_ < kFileLists) {
            WithFileList(rs_, stage_, [&](const auto& list) {
                next_ = list.SavePart(writer, next_, until);
                if (next_ >= list.Count()) {
                    ++stage_;
                    next_ = -1;
                }
            });
        } else {
            writer.WriteUInt32(EndMagic);
            ++stage_;
        }
    }
    size_ += writer.Size();
    pieces_.push_back(writer.Take());
    return Done();
}

bool TSaveInPieces::Done() const {
    return stage_ > kFileLists;
}

std::string TSaveInPieces::Join(std::vector<std::string> pieces) {
    size_t size = 0;
    for (const std::string& piece : pieces)
        size += piece.size();
    std::string bytes;
    bytes.reserve(size);
    for (std::string& piece : pieces) {
        bytes += piece;
        FreeText(piece);  // freed at once: the copy and the pieces never both whole
    }
    return bytes;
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
