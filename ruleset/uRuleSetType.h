// The whole rule set: the general data, the critical-fault table and the twelve element lists,
// and its .rules file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "uArmorType.h"
#include "uAttributeType.h"
#include "uClassType.h"
#include "uCritTabType.h"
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

    // Reads a rule-set file over the current values. False when there is no such file or it is
    // not a complete rule-set file; raises TFileError when the file exists but cannot be read.
    bool LoadFromFile(const std::string& fileName);
    // Writes the rule set to a file atomically: a failed save leaves any previous file as it was
    // and raises TFileError naming the file and the reason.
    void SaveToFile(const std::string& fileName);

    // The same without the file system: parse the bytes of a file / build them.
    bool LoadFromBytes(std::string_view bytes);
    std::string SaveToBytes() const;

    // Total number of elements in the twelve lists.
    int64_t ElementCount() const;
};

// Reads a whole file into memory; raises TFileError when it cannot be opened or read.
std::string ReadWholeFile(const std::string& fileName);
// Replaces a file by the given bytes through a synced temporary file in the same folder;
// raises TFileError and leaves the old file untouched on any failure.
void WriteFileAtomically(const std::string& fileName, std::string_view bytes);

// A file replaced piece by piece: the bytes go to a temporary file in the same folder, which
// Commit syncs and renames over the file. Dropped without Commit, or after any failure (raised as
// TFileError), the temporary file is removed and the old file stays as it was.
class TAtomicFile {
  public:
    explicit TAtomicFile(const std::string& fileName);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    void Write(std::string_view bytes);
    void Commit();

  private:
    [[noreturn]] void FailAndRemove(const char* what, int error);

    std::string fileName_;
    std::string target_;
    std::string folder_;
    std::string tmpPath_;
    int fd_ = -1;
};
