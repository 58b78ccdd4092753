// The rule set and its .rules file: header rules, whole-file round trips, damaged and hostile
// files.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "core_test_support.h"
#include "uRuleSetType.h"

using coretest::FillEveryKind;
using coretest::Hex;
using coretest::TAllocationProbe;
using coretest::TBytes;

namespace {

// Tests that compare the loaded file with a second, separate FillEveryKind set rely on the fill
// giving the same values each time, the stamp included.
std::string EveryKindFile() {
    TRuleSet rs;
    FillEveryKind(rs);
    return rs.SaveToBytes();
}

// Start magic and header items 2..10 with an all-default critical-fault table.
TBytes HeaderUpToFaultTable(std::string_view version) {
    TBytes b;
    // After the stamp come base version, name, author, description and level name, all empty so
    // that a load keeps its defaults, then the armour skill reference.
    b.U32(0xFEDCBA33u).Str(version).U32(5000).Str("").Str("").Str("").Str("").Str("").I32(0);
    b.Head(true, 0, "", "");
    // The table has exactly twenty rows, with no count stored in front of them; each is a text and
    // one byte.
    for (int row = 0; row < 20; ++row)
        b.Str("").U8(1);
    // The bytes stop before the five later references, because the version decides whether they
    // follow. A caller using version 101 must add those twenty bytes itself.
    return b;
}

// Appends count empty list blocks, eight bytes each: LastCode, then the number of elements.
// Returns b so that the end magic can be chained on.
TBytes& EmptyBlocks(TBytes& b, int count) {
    for (int i = 0; i < count; ++i)
        b.I32(0).I32(0);
    return b;
}

// ---- a new rule set ----------------------------------------------------------------------------

TEST(RuleSet, Defaults) {
    TRuleSet rs;
    EXPECT_EQ(rs.Version, "101");
    // The stamp of a new set is checked only by range, 1000 to 999999, so no test may count on a
    // particular value.
    EXPECT_GE(rs.Stamp, 1000u);
    EXPECT_LT(rs.Stamp, 1000000u);
    EXPECT_EQ(rs.FileName, "noname.rules");
    // A set that was never loaded counts as modified and unnamed; a successful load clears both
    // flags.
    EXPECT_TRUE(rs.Modified);
    EXPECT_TRUE(rs.Unnamed);
    EXPECT_EQ(rs.BaseVersion, W("нет"));
    EXPECT_EQ(rs.Name, W("Новый набор правил"));
    EXPECT_EQ(rs.Author, W("Неизвестный мастер"));
    EXPECT_EQ(rs.Description, "");
    EXPECT_EQ(rs.LevelName, W("Ур"));
    EXPECT_EQ(rs.ArmorSkill, 0);
    EXPECT_EQ(rs.CritSkill, 0);
    EXPECT_EQ(rs.DodgeSkill, 0);
    EXPECT_EQ(rs.NaturalHand, 0);
    EXPECT_EQ(rs.NaturalFoot, 0);
    EXPECT_EQ(rs.NaturalHead, 0);
    EXPECT_EQ(rs.CritFaultTable.Name, W("Таблица критических промахов"));
    EXPECT_EQ(rs.ElementCount(), 0);
}

// ---- round trips -------------------------------------------------------------------------------

TEST(RuleSet, EveryKindRoundTripsByteForByte) {
    std::string bytes = EveryKindFile();
    TRuleSet loaded;
    // ASSERT rather than EXPECT, because the lines below dereference element 0 of several lists.
    ASSERT_TRUE(loaded.LoadFromBytes(bytes));
    EXPECT_FALSE(loaded.Modified);
    EXPECT_FALSE(loaded.Unnamed);
    EXPECT_EQ(Hex(loaded.SaveToBytes()), Hex(bytes));

    // Equal bytes alone would not show a field that saving leaves out, since it would be absent
    // from both files. Comparing with a freshly filled set catches that.
    TRuleSet original;
    FillEveryKind(original);
    EXPECT_EQ(loaded.Stamp, original.Stamp);
    EXPECT_EQ(loaded.Description, original.Description);
    // A literal instead of original.NaturalHead: it shows that a negative reference keeps its
    // sign, and that the last of the five references is read from its own place.
    EXPECT_EQ(loaded.NaturalHead, -23);
    EXPECT_EQ(loaded.CritFaultTable.Events, original.CritFaultTable.Events);
    EXPECT_EQ(loaded.ElementCount(), original.ElementCount());
    // LastCode is stored with the list, so it must come back as saved and not be worked out again
    // from the codes of the elements.
    EXPECT_EQ(loaded.Attributes.LastCode, 777);
    EXPECT_EQ(loaded.Weapons.GetByIndex(0)->GetAttack(1),
              original.Weapons.GetByIndex(0)->GetAttack(1));
    EXPECT_EQ(loaded.CritTables.GetByIndex(0)->Events, original.CritTables.GetByIndex(0)->Events);
    EXPECT_EQ(loaded.Spells.GetByIndex(0)->Demands, original.Spells.GetByIndex(0)->Demands);
}

TEST(RuleSet, NewSetRoundTrips) {
    TRuleSet rs;
    std::string bytes = rs.SaveToBytes();
    TRuleSet loaded;
    ASSERT_TRUE(loaded.LoadFromBytes(bytes));
    EXPECT_EQ(loaded.Stamp, rs.Stamp);
    EXPECT_EQ(loaded.Name, rs.Name);
    EXPECT_EQ(loaded.CritFaultTable.Events, rs.CritFaultTable.Events);
    EXPECT_EQ(loaded.SaveToBytes(), bytes);
}

// An empty text is stored as length zero, and reading it leaves the destination alone. The
// constructor's defaults therefore return, and a cleared author cannot be kept through a save.
// Description looks unchanged only because its default is empty.
TEST(RuleSet, EmptiedHeaderTextsReadBackAsDefaults) {
    TRuleSet rs;
    rs.Author.clear();
    rs.Name.clear();
    rs.BaseVersion.clear();
    rs.LevelName.clear();
    rs.Description.clear();
    TRuleSet loaded;
    ASSERT_TRUE(loaded.LoadFromBytes(rs.SaveToBytes()));
    EXPECT_EQ(loaded.Author, W("Неизвестный мастер"));
    EXPECT_EQ(loaded.Name, W("Новый набор правил"));
    EXPECT_EQ(loaded.BaseVersion, W("нет"));
    EXPECT_EQ(loaded.LevelName, W("Ур"));
    EXPECT_EQ(loaded.Description, "");
}

// ---- a file made by hand -----------------------------------------------------------------------

TEST(RuleSet, HandMadeFileLoads) {
    TBytes b;
    // Written field by field in file order, so the layout is checked independently of SaveToBytes.
    // The empty author at the end of this line must load as the default.
    b.U32(0xFEDCBA33u).Str("101").U32(0x01020304u).Str(W("база")).Str(W("Набор")).Str("");
    b.Str(W("опис")).Str("Lv").I32(5);
    // The empty table name must leave the default one in place. Row 0 gets its own values here,
    // which is why the loop below starts at row 1.
    b.Head(false, 0, "", "").Str("t").U8(0x41);
    for (int row = 1; row < 20; ++row)
        b.Str("").U8(0);
    // The five references have consecutive values, 6 for CritSkill up to 10 for NaturalHead, so
    // two swapped fields would show.
    b.I32(6).I32(7).I32(8).I32(9).I32(10);
    // Attributes
    b.I32(300).I32(1).Head(true, 1, W("Сила"), "").U8(1).U8(0).U8(0).Str("Str").Str("");
    // AbsMin is -1, Min 2 and Max 3; the text between them is left empty.
    b.I32(-1).Str("").I32(2).I32(3);
    // Classes
    b.I32(1).I32(1).Head(false, 1, W("Воин"), "").I32(1).I32(2).I32(3).I32(4);
    // Races
    b.I32(0).I32(0);
    // Perks
    b.I32(1).I32(1).Head(false, 1, "", "").U8(1).I32(1).I32(1).I32(1);
    // One change record of twelve bytes: the kind, three filler bytes, then the two numbers 300
    // and 0. The third number on the line above is the count of changes.
    b.U8(3).Zeros(3).I32(300).I32(0);
    // Properties
    b.I32(0).I32(0);
    // Skill groups
    b.I32(2).I32(1).Head(false, 2, W("Бой"), "");
    // Skills
    b.I32(1).I32(1).Head(false, 1, W("Меч"), "").I32(2).I32(1).Str("").Str("x").I32(0);
    // Weapons
    b.I32(1).I32(1).Head(false, 1, W("Нож"), "").I32(1);
    // The attack name is not a scrambled text but a fixed field of 31 bytes: a length byte, then
    // room for 30 characters, here 3 used and 27 zero. Kind, hold and three filler bytes bring the
    // record to 36 bytes before its numbers.
    b.U8(3).Raw("Cut").Zeros(27).U8(akThrow).U8(1).Zeros(3);
    // Each number equals its place in the record, so a shifted read shows at once: Skill is 1st,
    // CritTable 9th, ReloadAP 11th. These 44 bytes complete a record of 80.
    for (int32_t v : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})
        b.I32(v);
    // These belong to the weapon, not to the attack: Price is 12 and Perk is 14.
    b.I32(12).I32(13).I32(14);
    // Armour
    b.I32(1).I32(1).Head(false, 1, "", "").U8(5).I32(1).I32(2).I32(3);
    // Items
    b.I32(0).I32(0);
    // Critical-hit tables
    b.I32(1).I32(1).Head(false, 1, "T", "");
    // Only the last row has a text, and each row stores its own index as the number, so Events[19]
    // proves that all twenty rows were read in step.
    for (int row = 0; row < 20; ++row)
        b.Str(row == 19 ? "last" : "").U16(chLoseAttr).I32(row);
    // Spells
    b.I32(1).I32(1).Head(false, 1, "S", "").I32(1).I32(1).I32(2).I32(0).I32(4).Str("");
    // Support 1, speed unit 2, three filler bytes and speed 3, then an empty range that loads as
    // "0". The region is a kind byte, the byte 4 and the text "5"; the components follow it.
    b.U8(1).U8(2).Zeros(3).I32(3).Str("").U8(stZone).U8(4).Str("5").U8(scMaterial).I32(0);
    b.U32(0x33ABCDEFu);

    TRuleSet rs;
    ASSERT_TRUE(rs.LoadFromBytes(b.Get()));
    EXPECT_EQ(rs.Version, "101");
    EXPECT_EQ(rs.Stamp, 0x01020304u);
    EXPECT_EQ(rs.BaseVersion, W("база"));
    EXPECT_EQ(rs.Name, W("Набор"));
    EXPECT_EQ(rs.Author, W("Неизвестный мастер"));
    EXPECT_EQ(rs.Description, W("опис"));
    EXPECT_EQ(rs.LevelName, "Lv");
    EXPECT_EQ(rs.ArmorSkill, 5);
    EXPECT_FALSE(rs.CritFaultTable.Standard);
    EXPECT_EQ(rs.CritFaultTable.Name, W("Таблица критических промахов"));
    EXPECT_EQ(rs.CritFaultTable.Events[0], (TCritFaultEvent{"t", 0x41}));
    EXPECT_EQ(rs.CritFaultTable.Events[1], (TCritFaultEvent{"", 0}));
    EXPECT_EQ(rs.CritSkill, 6);
    EXPECT_EQ(rs.DodgeSkill, 7);
    EXPECT_EQ(rs.NaturalHand, 8);
    EXPECT_EQ(rs.NaturalFoot, 9);
    EXPECT_EQ(rs.NaturalHead, 10);

    ASSERT_EQ(rs.Attributes.Count(), 1);
    const TAttribute& a = *rs.Attributes.GetByIndex(0);
    EXPECT_EQ(rs.Attributes.LastCode, 300);
    EXPECT_TRUE(a.Standard);
    EXPECT_EQ(a.Code, 1);
    EXPECT_EQ(a.Name, W("Сила"));
    EXPECT_TRUE(a.Fixed);
    EXPECT_FALSE(a.StartOnly);
    EXPECT_EQ(a.Group, agPrimary);
    EXPECT_EQ(a.Ident, "Str");
    // The formula was stored empty, so the default "0" stays; the skill further down stores "x"
    // and gets it.
    EXPECT_EQ(a.Formula, "0");
    EXPECT_EQ(a.AbsMin, -1);
    EXPECT_EQ(a.Min, 2);
    EXPECT_EQ(a.Max, 3);

    ASSERT_EQ(rs.Classes.Count(), 1);
    EXPECT_EQ(rs.Classes.GetByIndex(0)->Name, W("Воин"));
    // The class has one allowance, the pair 2 and 3: asked about 2, it answers 3. The 4 stored
    // after the pair is the perk.
    EXPECT_EQ(rs.Classes.GetByIndex(0)->AvailableIn(2), 3);
    EXPECT_EQ(rs.Classes.GetByIndex(0)->Perk, 4);
    EXPECT_EQ(rs.Races.Count(), 0);

    ASSERT_EQ(rs.Perks.Count(), 1);
    EXPECT_EQ(rs.Perks.GetByIndex(0)->Name, W("Новый"));
    EXPECT_EQ(rs.Perks.GetByIndex(0)->Group, pgRacial);
    EXPECT_EQ(rs.Perks.GetByIndex(0)->GetChange(0), (PerkChange{ckPropertyChange, 300, 0}));

    // The lookup goes by the stored code 2, although the group is the only element and sits at
    // index 0.
    EXPECT_EQ(rs.SkillGroups.FindByCode(2)->Name, W("Бой"));
    const TSkill& s = *rs.Skills.GetByIndex(0);
    EXPECT_EQ(s.SkillGroup, 2);
    EXPECT_EQ(s.Penalty, 1);
    EXPECT_EQ(s.Formula, "x");

    const TWeapon& w = *rs.Weapons.GetByIndex(0);
    ASSERT_EQ(w.AttackCount(), 1);
    EXPECT_EQ(w.GetAttack(0).Name, "Cut");
    EXPECT_EQ(w.GetAttack(0).Kind, akThrow);
    EXPECT_EQ(w.GetAttack(0).Hold, 1);
    EXPECT_EQ(w.GetAttack(0).Skill, 1);
    EXPECT_EQ(w.GetAttack(0).CritTable, 9);
    EXPECT_EQ(w.GetAttack(0).ReloadAP, 11);
    EXPECT_EQ(w.Price, 12);
    EXPECT_EQ(w.Perk, 14);

    EXPECT_EQ(rs.Armors.GetByIndex(0)->Group, arHeavyTorso);
    EXPECT_EQ(rs.Armors.GetByIndex(0)->Perk, 3);
    EXPECT_EQ(rs.Items.Count(), 0);

    const TCritTable& t = *rs.CritTables.GetByIndex(0);
    EXPECT_EQ(t.Events[19], (TCritHitEvent{"last", chLoseAttr, 19}));
    // Events are described by a number counted from 1, so 20 means Events[19].
    EXPECT_EQ(t.DescribeEvent(20, ""), W("-1 пункт характ-ки"));

    const TSpell& sp = *rs.Spells.GetByIndex(0);
    EXPECT_EQ(sp.Demands, (std::vector<TSpellDemand>{{1, 2}}));
    EXPECT_EQ(sp.Circle, 4);
    EXPECT_EQ(sp.Cost, W("Нет"));
    EXPECT_EQ(sp.Support, 1);
    EXPECT_EQ(sp.SpeedUnit, 2);
    EXPECT_EQ(sp.Speed, 3);
    EXPECT_EQ(sp.Range, "0");
    EXPECT_EQ(sp.Region, (TSpellRegion{stZone, 4, "5"}));
    EXPECT_EQ(sp.Components, scMaterial);

    // Loaded and saved again, the set comes back with the same values.
    TRuleSet again;
    ASSERT_TRUE(again.LoadFromBytes(rs.SaveToBytes()));
    // The first save cannot be compared with b: texts left empty there, such as the author, are
    // now written out as their defaults. From the first save on, the bytes must stay the same.
    EXPECT_EQ(again.SaveToBytes(), rs.SaveToBytes());
}

// ---- the version decides items 11 to 15
// ----------------------------------------------------------

TEST(RuleSet, VersionsUpTo100HaveNoLaterReferences) {
    // The version counts as a number. Compared as text, "99" would sort after "101" and wrongly
    // get the references; "abc", "1.01" and "-101" must also behave like versions up to 100.
    for (const char* version : {"100", "99", "abc", "1.01", "-101", "0"}) {
        TRuleSet rs;
        rs.Version = version;
        // Nonzero, so that the zeros found after loading show the references were not stored.
        rs.CritSkill = rs.DodgeSkill = rs.NaturalHand = rs.NaturalFoot = rs.NaturalHead = 4;
        // The lists come straight after the place of the references. A reader that expected twenty
        // more bytes would lose its position and not find this name.
        rs.Races.AddNew()->Name = "r";
        std::string bytes = rs.SaveToBytes();
        rs.Version = "101";
        // Stored texts are padded to groups of three characters, four bytes each. "100" and "0"
        // take as much room as "101", while the four characters of "1.01" need a second group, so
        // the difference is 4.
        const size_t longerVersion = TBytes().Str(version).Size() - TBytes().Str("101").Size();
        // The two saves differ only in the version text and in five references of four bytes,
        // hence the 20.
        EXPECT_EQ(bytes.size() - longerVersion + 20, rs.SaveToBytes().size()) << version;

        TRuleSet loaded;
        ASSERT_TRUE(loaded.LoadFromBytes(bytes)) << version;
        EXPECT_EQ(loaded.Version, version);
        EXPECT_EQ(loaded.CritSkill, 0) << version;
        EXPECT_EQ(loaded.NaturalHead, 0) << version;
        EXPECT_EQ(loaded.Races.GetByIndex(0)->Name, "r") << version;
    }
}

TEST(RuleSet, HandMadeVersion100FileHasListsRightAfterTheFaultTable) {
    TBytes b = HeaderUpToFaultTable("100");
    b.I32(0).I32(0).I32(7).I32(0);  // attributes, then classes with LastCode 7
    // Two lists are already written, so ten more make the twelve a file holds.
    EmptyBlocks(b, 10).U32(0x33ABCDEFu);
    TRuleSet rs;
    ASSERT_TRUE(rs.LoadFromBytes(b.Get()));
    EXPECT_EQ(rs.Classes.LastCode, 7);
    EXPECT_EQ(rs.CritSkill, 0);

    // The same bytes with version 101 lack twenty bytes: the file is refused.
    TBytes c = HeaderUpToFaultTable("101");
    c.I32(0).I32(0).I32(7).I32(0);
    EmptyBlocks(c, 10).U32(0x33ABCDEFu);
    TRuleSet other;
    // The first five numbers of the lists are taken as references, which leaves 19 of the 24. Nine
    // lists use 18, the tenth takes the last as its LastCode and then meets the end magic where
    // its element count should be.
    EXPECT_FALSE(other.LoadFromBytes(c.Get()));
}

TEST(RuleSet, EmptyStoredVersionKeeps101AndReadsTheLaterReferences) {
    // The version field keeps "101" when the stored text is empty, and the decision about the
    // references follows the field, not the stored text.
    TBytes b = HeaderUpToFaultTable("");
    b.I32(1).I32(2).I32(3).I32(4).I32(5);
    EmptyBlocks(b, 12).U32(0x33ABCDEFu);
    TRuleSet rs;
    ASSERT_TRUE(rs.LoadFromBytes(b.Get()));
    EXPECT_EQ(rs.Version, "101");
    EXPECT_EQ(rs.CritSkill, 1);
    EXPECT_EQ(rs.DodgeSkill, 2);
    EXPECT_EQ(rs.NaturalHand, 3);
    EXPECT_EQ(rs.NaturalFoot, 4);
    EXPECT_EQ(rs.NaturalHead, 5);
}

// ---- damaged files -----------------------------------------------------------------------------

TEST(RuleSet, EveryCutShortFileIsRefused) {
    const std::string bytes = EveryKindFile();
    // The full size is left out on purpose, as that file loads. The longest cut lacks one byte of
    // the end magic.
    for (size_t size = 0; size < bytes.size(); ++size) {
        TRuleSet rs;
        // Starts as true so that a load that raises also fails the check below.
        bool loaded = true;
        EXPECT_NO_THROW(loaded = rs.LoadFromBytes(std::string_view(bytes).substr(0, size)));
        EXPECT_FALSE(loaded) << "cut at " << size << " of " << bytes.size();
    }
}

TEST(RuleSet, MagicNumbers) {
    std::string bytes = EveryKindFile();
    EXPECT_EQ(Hex(bytes.substr(0, 4)), "33 BA DC FE");
    EXPECT_EQ(Hex(bytes.substr(bytes.size() - 4)), "EF CD AB 33");
    // One changed bit in each of the four bytes in turn shows that the whole number is compared,
    // at both ends of the file.
    for (size_t i = 0; i < 4; ++i) {
        std::string start = bytes;
        start[i] = static_cast<char>(start[i] ^ 0x01);
        EXPECT_FALSE(TRuleSet().LoadFromBytes(start)) << i;
        std::string end = bytes;
        end[bytes.size() - 4 + i] = static_cast<char>(end[bytes.size() - 4 + i] ^ 0x80);
        EXPECT_FALSE(TRuleSet().LoadFromBytes(end)) << i;
    }
}

TEST(RuleSet, BytesAfterTheEndMagicAreIgnored) {
    std::string bytes = EveryKindFile();
    TRuleSet rs;
    // The explicit length of 10 keeps the NUL in the middle. The tail begins like an end magic but
    // is none, so the loader must check the magic right after the lists and not in the last four
    // bytes.
    ASSERT_TRUE(rs.LoadFromBytes(bytes + std::string("\xEF\xCD\x00garbage", 10)));
    EXPECT_EQ(rs.SaveToBytes(), bytes);
}

TEST(RuleSet, TinyFilesAreRefused) {
    for (const std::string& bytes :
         {std::string(), std::string("\x33", 1), std::string("\x33\xBA\xDC", 3),
          std::string("\x33\xBA\xDC\xFE", 4), std::string("\xEF\xCD\xAB\x33", 4)}) {
        TRuleSet rs;
        EXPECT_FALSE(rs.LoadFromBytes(bytes)) << Hex(bytes);
        // A refused load leaves the flag as it was in the new set.
        EXPECT_TRUE(rs.Modified);
    }
}

// ---- hostile counts and lengths ----------------------------------------------------------------

// A file whose list block number `block` (0..11) claims `count` elements, with little after it.
std::string FileWithListCount(int block, int32_t count) {
    TBytes b = HeaderUpToFaultTable("101");
    // Version 101 requires the five references here, or the list blocks would be read from the
    // wrong place.
    b.Zeros(20);
    EmptyBlocks(b, block);
    // The 64 zero bytes give the list something to read, but far less than the claimed count
    // needs.
    b.I32(0).I32(count).Zeros(64).U32(0x33ABCDEFu);
    return b.Get();
}

TEST(Hostile, HugeElementCountsAreRefusedWithoutAllocating) {
    for (int block = 0; block < 12; ++block) {
        // INT32_MAX / 13 is 165191049, and 13 times that still fits in 32 bits. Such a count has
        // to be refused for lack of data, because no overflow gives it away.
        for (int32_t count : {INT32_MAX, INT32_MAX / 13, -1, INT32_MIN}) {
            TRuleSet rs;
            // The file is built before the probe exists, so the limits apply to the load alone.
            std::string file = FileWithListCount(block, count);
            TAllocationProbe probe;
            EXPECT_FALSE(rs.LoadFromBytes(file)) << block << " " << count;
            EXPECT_LT(probe.Largest(), 64u * 1024) << block << " " << count;
            EXPECT_LT(probe.Total(), 1024u * 1024) << block << " " << count;
        }
    }
}

template <class T>
size_t HeadSize(const T& e) {
    // Encodes the head again to measure it, because its size depends on the lengths of the name
    // and description.
    return TBytes().Head(e.Standard, e.Code, e.Name, e.Description).Size();
}

TEST(Hostile, HugeInnerCountsAreRefusedWithoutAllocating) {
    // In the every-kind file, one inner count at a time claims 2^31 - 1 records.
    TRuleSet rs;
    FillEveryKind(rs);
    const std::string bytes = rs.SaveToBytes();
    const TPerk& perk = *rs.Perks.GetByIndex(0);
    const TClass& cls = *rs.Classes.GetByIndex(0);
    const TWeapon& weapon = *rs.Weapons.GetByIndex(0);
    const TSpell& spell = *rs.Spells.GetByIndex(0);
    // Each record is the element's own bytes, used to find it in the file. The count comes right
    // after the head, except in a perk, where one byte and two 32-bit numbers, 9 bytes, stand
    // between.
    const struct {
        const char* what;
        std::string record;
        size_t countOffset;  // inside the record
        int32_t count;
    } inners[] = {
        {"changes", coretest::RecordOf(perk), HeadSize(perk) + 9, perk.ChangeCount()},
        {"allowances", coretest::RecordOf(cls), HeadSize(cls), cls.SkillsCount()},
        {"attacks", coretest::RecordOf(weapon), HeadSize(weapon), weapon.AttackCount()},
        {"demands", coretest::RecordOf(spell), HeadSize(spell), spell.DemandCount()},
    };
    for (const auto& inner : inners) {
        size_t record = bytes.find(inner.record);
        ASSERT_NE(record, std::string::npos) << inner.what;
        size_t at = record + inner.countOffset;
        // Confirms that the offset really points at the count. Otherwise the damage could hit
        // another field and the refusal would prove nothing about counts.
        ASSERT_EQ(bytes.substr(at, 4), TBytes().I32(inner.count).Get()) << inner.what;
        for (int32_t count : {INT32_MAX, -1}) {
            std::string damaged = bytes;
            // Four bytes replace four, so everything after the count stays where it was.
            damaged.replace(at, 4, TBytes().I32(count).Get());
            TRuleSet loaded;
            TAllocationProbe probe;
            EXPECT_FALSE(loaded.LoadFromBytes(damaged)) << inner.what << " " << count;
            EXPECT_LT(probe.Largest(), 64u * 1024) << inner.what << " " << count;
        }
    }
}

TEST(Hostile, HugeStringLengthIsHarmless) {
    // The rule-set name claims 2^31 - 1 bytes: the name stays, the read stops, the file fails.
    TBytes b;
    b.U32(0xFEDCBA33u).Str("101").U32(5000).Str("").I32(INT32_MAX).Raw("0000");
    // Reading the oversized text raises nothing but uses up all the remaining bytes, so the next
    // field finds none and the load fails.
    b.Zeros(200).U32(0x33ABCDEFu);
    TRuleSet rs;
    TAllocationProbe probe;
    EXPECT_FALSE(rs.LoadFromBytes(b.Get()));
    EXPECT_LT(probe.Largest(), 64u * 1024);
    EXPECT_EQ(rs.Name, W("Новый набор правил"));
}

TEST(Hostile, DamagedBytesNeverCrashTheLoader) {
    // Every single byte of a realistic file set to 0x00, 0x7F and 0xFF in turn: the loader
    // returns true or false, never raises, and never allocates beyond the size of the data.
    const std::string bytes = EveryKindFile();
    // Starts after the start magic, whose damage always means refusal and has its own test.
    for (size_t i = 4; i < bytes.size(); ++i) {
        for (char value : {'\x00', '\x7F', '\xFF'}) {
            std::string damaged = bytes;
            damaged[i] = value;
            TRuleSet rs;
            TAllocationProbe probe;
            // The result is not checked, since some damage, such as a changed character in a text,
            // still gives a loadable file.
            EXPECT_NO_THROW(rs.LoadFromBytes(damaged)) << i;
            ASSERT_LT(probe.Largest(), 64u * bytes.size()) << i;
        }
    }
}

TEST(Hostile, SmallestRecordsCostAtMostFourTimesTheirBytes) {
    // A file packed with the smallest records of one kind is the costliest to hold per byte:
    // each record of a few bytes becomes a whole element. Everything the load allocates, kept or
    // not, stays within four times the file and a small constant.
    constexpr size_t kRecords = 20000;
    // The names are cleared because an empty text takes only four bytes, which keeps the records
    // as small as possible.
    const std::function<void(TRuleSet&)> fills[] = {
        [](TRuleSet& rs) {
            for (size_t i = 0; i < kRecords; ++i)
                rs.SkillGroups.AddNew()->Name.clear();
        },
        [](TRuleSet& rs) {
            for (size_t i = 0; i < kRecords; ++i)
                rs.Traits.AddNew()->Name.clear();
        },
        [](TRuleSet& rs) {
            for (size_t i = 0; i < kRecords; ++i)
                rs.Classes.AddNew()->Name.clear();
        },
    };
    for (size_t kind = 0; kind < std::size(fills); ++kind) {
        TRuleSet made;
        fills[kind](made);
        const std::string bytes = made.SaveToBytes();
        TRuleSet rs;
        TAllocationProbe probe;
        ASSERT_TRUE(rs.LoadFromBytes(bytes)) << kind;
        // Makes sure that no record was dropped, which would make the memory limit below easy to
        // meet.
        EXPECT_EQ(rs.ElementCount(), static_cast<int64_t>(kRecords)) << kind;
        EXPECT_LE(probe.Total(), 4 * bytes.size() + 64 * 1024)
            << kind << ": " << probe.Total() << " bytes for a file of " << bytes.size();
    }
}

}  // namespace
