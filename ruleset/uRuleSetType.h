// The whole rule set: the general data, the critical-fault table and the twelve element lists,
// and its .rules file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "uArmorType.h"
#include "uAttributeType.h"
#include "uClassType.h"
#include "uCritTabType.h"
#include "uFiles.h"
#include "uItemType.h"
#include "uPerkType.h"
#include "uRaceType.h"
#include "uSkillGroupType.h"
#include "uSkillType.h"
#include "uSpellType.h"
#include "uTraitType.h"
#include "uWeaponType.h"

inline constexpr uint32_t StartMagic = 0xFEDCBA33;
inline constexpr uint32_t EndMagic = 0x33ABCDEF;

class TRuleSet {
  public:
    TRuleSet();
    TRuleSet(const TRuleSet&) = delete;
    TRuleSet& operator=(const TRuleSet&) = delete;

    std::string Version;
    uint32_t Stamp = 0;
    std::string FileName;
    bool Modified = true;
    bool Unnamed = true;
    std::string BaseVersion;
    std::string Name;
    std::string Author;
    std::string Description;
    std::string LevelName;
    int32_t ArmorSkill = 0;
    int32_t CritSkill = 0;
    int32_t DodgeSkill = 0;
    TCritFaultTable CritFaultTable;
    int32_t NaturalHand = 0;
    int32_t NaturalFoot = 0;
    int32_t NaturalHead = 0;
    TAttributeList Attributes;
    TClassList Classes;
    TRaceList Races;
    TPerkList Perks;
    TTraitList Traits;
    TSkillGroupList SkillGroups;
    TSkillList Skills;
    TWeaponList Weapons;
    TArmorList Armors;
    TItemList Items;
    TCritTableList CritTables;
    TSpellList Spells;

    // Reads a rule-set file over the current values. False when there is no such file, when it is
    // no regular file (a folder, a pipe, a device) or not a complete rule-set file; raises
    // TFileError when the file is there but cannot be read.
    bool LoadFromFile(const std::string& fileName);
    // Writes the rule set to a file as WriteFileAtomically does (atomically where it can) and says
    // how; a failed save raises TFileError naming the file and the reason and leaves FileName,
    // Modified and Unnamed as they were.
    TSaveMode SaveToFile(const std::string& fileName);

    // The same without the file system: parse the bytes of a file / build them.
    // With exact texts, an empty text stays empty where a file's reading gives its default: a
    // copy made through the bytes is then the same set (the editor's copies, recovery files).
    bool LoadFromBytes(std::string_view bytes, bool exactTexts = false);
    std::string SaveToBytes() const;

    // Total number of elements in the twelve lists.
    int64_t ElementCount() const;
};

// The parts of a rule-set file as LoadFromBytes reads them, for a reader that takes the elements
// of each list as they come instead of holding the whole set (the export of a huge set): the
// general data and the critical-fault table into a set whose lists are left as they are (false
// when the bytes do not start as a rule-set file does), then the twelve lists in the order of
// the file (LastCode, the count and the elements of each), then the end (false when its mark is
// not there). Bytes cut short or damaged raise TReadError where it is met.
bool ReadFileHead(TReader& reader, TRuleSet& rs);
bool ReadFileEnd(TReader& reader);

// Makes the bytes of SaveToBytes a piece at a time, so that a caller who must not be held up long
// (the editor's window thread) can spread a large set over many short steps. Each step writes
// whole elements until its piece holds the bytes asked for. The set must not change between the
// steps; the pieces joined are then exactly what SaveToBytes gives.
class TSaveInPieces {
  public:
    explicit TSaveInPieces(const TRuleSet& ruleSet);

    // Writes one more piece of at least `bytes` bytes (less at the end); true once all is written.
    bool Step(size_t bytes);
    bool Done() const;
    // The bytes written so far.
    size_t Size() const { return size_; }
    std::vector<std::string> TakePieces() { return std::move(pieces_); }

    // The pieces as one string; each piece is freed as soon as it is copied.
    static std::string Join(std::vector<std::string> pieces);

  private:
    const TRuleSet& rs_;
    int stage_ = -1;     // -1 the head, then the lists in file order, then the end
    int32_t next_ = -1;  // the next element of the list being written, -1 for its head
    size_t size_ = 0;
    std::vector<std::string> pieces_;
};
