// Every element kind: defaults, the exact record layout, empty strings reading back as defaults,
// and each kind's own operations.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "uRuleSetType.h"

using coretest::Hex;
using coretest::LoadRecord;
using coretest::RecordOf;
using coretest::TBytes;

namespace {

// Copies the text column of a filled list into a plain vector, in list order, so a test can
// compare contents and order in a single EXPECT_EQ.
std::vector<std::string> Texts(const TStringList& list) {
    std::vector<std::string> out;
    for (const auto& item : list)
        out.push_back(item.Text);
    return out;
}

// The counterpart of Texts for the number stored with each line. The Fill methods put the
// element's code there, so comparing Values shows which elements were chosen even where they share
// a name.
std::vector<int32_t> Values(const TStringList& list) {
    std::vector<int32_t> out;
    for (const auto& item : list)
        out.push_back(item.Value);
    return out;
}

// The head of an element saved with its default name and description.
std::string DefaultHead(int32_t code = 0) {
    // Goes through TBytes rather than a real element, so layout tests compare the saver with bytes
    // built independently of it. It fits just those kinds whose defaults are a clear Standard flag
    // and the common name; the critical-fault table has its own and spells out its head.
    return TBytes().Head(false, code, W("Новый"), "").Get();
}

// ---- sizes ------------------------------------------------------------------------------------

// The smallest record of each kind (every string empty) is what the loader assumes a record needs
// at least when it checks a count; a larger assumption would refuse good files.
TEST(Kinds, SmallestRecordsMatchTheCountChecks) {
    // Both texts must be emptied because a new element already has a non-empty name, which would
    // make the record longer than its minimum. An empty string still costs its 4-byte length, so
    // the common head is 1 (Standard) + 4 (Code) + 4 + 4 = 13 bytes, the 13 in each sum below.
    auto blank = [](TAtom& a) {
        a.Name.clear();
        a.Description.clear();
    };
    // One row per kind: how to build its smallest record, the size worked out by hand from the
    // layout, and the constant the loader relies on. Adding a field to a kind means changing the
    // sum here and its MinRecordSize together.
    const struct {
        const char* kind;
        std::function<std::string()> record;
        size_t expected;
        size_t assumed;
    } cases[] = {
        {"attribute",
         [&] {
             TAttribute a;
             blank(a);
             // The default formula is "0", one byte of text, so leaving it would give 1 more than
             // the minimum. Ident and Measure start empty and need no clearing.
             a.Formula.clear();
             return RecordOf(a);
         },
         13 + 3 + 4 + 4 + 4 + 4 + 4 + 4, TAttribute::MinRecordSize},
        {"property",
         [&] {
             TTrait t;
             blank(t);
             return RecordOf(t);
         },
         13 + 2, TTrait::MinRecordSize},
        {"perk",
         [&] {
             // A perk's own 13 bytes are the group byte plus three Int32: prize level, count and
             // number of changes. With no changes nothing follows them.
             TPerk p;
             blank(p);
             return RecordOf(p);
         },
         13 + 13, TPerk::MinRecordSize},
        {"race",
         [&] {
             TRace r;
             blank(r);
             return RecordOf(r);
         },
         13 + 12, TRace::MinRecordSize},
        {"class",
         [&] {
             // The 8 bytes are the allowance count and the perk. Each allowance would add another
             // 8, so the minimum is a class with none.
             TClass c;
             blank(c);
             return RecordOf(c);
         },
         13 + 8, TClass::MinRecordSize},
        {"skill group",
         [&] {
             TSkillGroup g;
             blank(g);
             return RecordOf(g);
         },
         13, TSkillGroup::MinRecordSize},
        {"skill",
         [&] {
             TSkill s;
             blank(s);
             return RecordOf(s);
         },
         13 + 4 + 4 + 4 + 4 + 4, TSkill::MinRecordSize},
        {"item",
         [&] {
             TItem i;
             blank(i);
             return RecordOf(i);
         },
         13 + 12, TItem::MinRecordSize},
        {"armour",
         [&] {
             TArmor a;
             blank(a);
             return RecordOf(a);
         },
         13 + 13, TArmor::MinRecordSize},
        {"weapon",
         [&] {
             // Four Int32 make up the 16 bytes: attack count, price, weight and perk. Attacks are
             // 80 bytes each and are absent here.
             TWeapon w;
             blank(w);
             return RecordOf(w);
         },
         13 + 16, TWeapon::MinRecordSize},
        {"critical-hit table",
         [&] {
             // The table has a fixed 20 rows and stores no row count. Each empty row is 4 bytes of
             // text length, 2 of flags and 4 for the number, so 20 * 10 = 200.
             TCritTable t;
             blank(t);
             return RecordOf(t);
         },
         13 + 200, TCritTable::MinRecordSize},
        {"critical-fault table",
         [&] {
             // A fault row has a single flag byte and no number, giving 4 + 1 = 5 bytes and 20 * 5
             // = 100 for the table.
             TCritFaultTable t;
             blank(t);
             return RecordOf(t);
         },
         13 + 100, TCritFaultTable::MinRecordSize},
        {"spell",
         [&] {
             TSpell s;
             blank(s);
             // Cost, Range and Radius all have non-empty defaults, so each must be cleared to
             // reach the minimum. In the sum below, the 8 after the support byte is the speed
             // block: unit byte, three padding bytes and an Int32.
             s.Cost.clear();
             s.Range.clear();
             s.Region.Radius.clear();
             return RecordOf(s);
         },
         13 + 4 + 8 + 4 + 1 + 8 + 4 + 2 + 4 + 1 + 4, TSpell::MinRecordSize},
    };
    for (const auto& c : cases) {
        // Two separate checks: the first ties the hand-made sum to what the saver really writes,
        // the second ties the loader's constant to that sum. Together they catch a layout change
        // made on one side only.
        EXPECT_EQ(c.record().size(), c.expected) << c.kind;
        EXPECT_EQ(c.assumed, c.expected) << c.kind;
    }
}

// A list block of many smallest records that exactly fills the data is accepted.
TEST(Kinds, BlockOfSmallestRecordsExactlyFillingTheFileLoads) {
    TBytes b;
    // The second number is the record count. With 1000 records of 13 + 12 = 25 bytes, exactly
    // 25000 bytes follow it, so a loader assuming even 26 bytes per item would reject this block.
    b.I32(0).I32(1000);
    for (int i = 0; i < 1000; ++i)
        b.Head(false, i + 1, "", "").I32(0).I32(0).I32(0);
    TItemList items;
    const std::string block = b.Get();
    TReader r(block);
    items.LoadFromFile(r);
    EXPECT_EQ(items.Count(), 1000);
    EXPECT_EQ(r.Remaining(), 0u);
}

// ---- empty strings read back as defaults
// ---------------------------------------------------------

TEST(Kinds, EmptyStringsReadBackAsTheirDefaults) {
    // In ordinary reading an empty stored string leaves the target field as it was. A freshly
    // built element therefore keeps its default: Name and Formula come back non-empty, while Ident
    // and Measure are empty only because their defaults are.
    TAttribute a;
    a.Name.clear();
    a.Formula.clear();
    a.Ident.clear();
    a.Measure.clear();
    auto a2 = LoadRecord<TAttribute>(RecordOf(a));
    EXPECT_EQ(a2.Name, W("Новый"));
    EXPECT_EQ(a2.Formula, "0");
    EXPECT_EQ(a2.Ident, "");
    EXPECT_EQ(a2.Measure, "");

    TSpell s;
    s.Cost.clear();
    s.Range.clear();
    s.Region.Radius.clear();
    auto s2 = LoadRecord<TSpell>(RecordOf(s));
    EXPECT_EQ(s2.Cost, W("Нет"));
    EXPECT_EQ(s2.Range, "0");
    EXPECT_EQ(s2.Region.Radius, "0");

    // The fault table's fallback is its own title, not the common name for new elements, since the
    // value that survives is whatever this kind starts with. Row texts start empty and so stay
    // empty.
    TCritFaultTable f;
    f.Name.clear();
    f.Description = "x";
    auto f2 = LoadRecord<TCritFaultTable>(RecordOf(f));
    EXPECT_EQ(f2.Name, W("Таблица критических промахов"));
    EXPECT_EQ(f2.Events[0].Text, "");

    // Unlike an attribute, a skill has an empty default formula, so nothing replaces it with "0".
    TSkill k;
    k.Name.clear();
    auto k2 = LoadRecord<TSkill>(RecordOf(k));
    EXPECT_EQ(k2.Name, W("Новый"));
    EXPECT_EQ(k2.Ident, "");
    EXPECT_EQ(k2.Formula, "");
}

// A record read exactly gives back empty texts as empty, so an element written from memory and
// read back is the element it was, field for field.
TEST(Kinds, ExactReadingKeepsEmptyTexts) {
    TSpell s;
    s.Name.clear();
    s.Cost.clear();
    s.Range = "12";
    const std::string record = RecordOf(s);
    TSpell back;
    // Gives the target an old description as well as its default name and cost. Only a reader that
    // really assigns empty strings can clear all three; an ordinary read would leave them in
    // place.
    back.Description = "old";
    TReader r(record);
    r.SetExactTexts(true);
    back.LoadFromFile(r);
    EXPECT_EQ(back.Name, "");
    EXPECT_EQ(back.Cost, "");
    EXPECT_EQ(back.Description, "");
    EXPECT_EQ(back.Range, "12");
    // Saving the result again gives the same bytes, which is the property exact mode exists for:
    // in ordinary mode the empty name would come back as the default and the record would grow.
    EXPECT_EQ(RecordOf(back), record);

    // The same rule at the level of one string: the element loaders add nothing of their own. The
    // stored empty string is identical in both reads, and the reader's flag alone decides whether
    // the old text survives.
    std::string text = "kept";
    TWriter w;
    WriteScrambledString(w, "");
    const std::string empty = w.Take();
    TReader plain(empty);
    ReadScrambledString(plain, text);
    EXPECT_EQ(text, "kept");
    TReader exact(empty);
    exact.SetExactTexts(true);
    ReadScrambledString(exact, text);
    EXPECT_EQ(text, "");
}

// ---- attributes --------------------------------------------------------------------------------

TEST(Attribute, DefaultsAndLayout) {
    TAttribute a;
    EXPECT_FALSE(a.Standard);
    EXPECT_EQ(a.Code, 0);
    EXPECT_EQ(a.Name, W("Новый"));
    EXPECT_EQ(a.Description, "");
    EXPECT_FALSE(a.Fixed);
    EXPECT_FALSE(a.StartOnly);
    EXPECT_EQ(a.Group, agSecondary);
    EXPECT_EQ(a.Ident, "");
    EXPECT_EQ(a.Formula, "0");
    EXPECT_EQ(a.AbsMin, 0);
    EXPECT_EQ(a.Measure, "");
    EXPECT_EQ(a.Min, 0);
    EXPECT_EQ(a.Max, 0);

    // StartOnly is left false between two fields that are set, and the other values differ from
    // one another, so two swapped fields would show up in the byte comparison below.
    a.Standard = true;
    a.Code = 301;
    a.Name = W("Сила");
    a.Description = "d";
    a.Fixed = true;
    a.Group = agSystem;
    a.Ident = "Str";
    a.Formula = "10";
    a.AbsMin = -5;
    a.Measure = W("кг");
    a.Min = 7;
    a.Max = 8;
    // After the head come Fixed, StartOnly and Group as single bytes, then Ident, Formula, AbsMin,
    // Measure, Min and Max. Note that Measure sits between the numbers, unlike the other two
    // strings.
    std::string expected = TBytes()
                               .Head(true, 301, W("Сила"), "d")
                               .U8(1)
                               .U8(0)
                               .U8(2)
                               .Str("Str")
                               .Str("10")
                               .I32(-5)
                               .Str(W("кг"))
                               .I32(7)
                               .I32(8)
                               .Get();
    EXPECT_EQ(Hex(RecordOf(a)), Hex(expected));

    // Any non-zero Boolean byte reads as true.
    std::string stored = expected;
    // Standard is the very first byte of a record, so its offset needs no search. The value 2 is
    // true but is not what the saver writes for a plain true.
    stored[0] = '\x02';
    // The three bytes just before Ident are Fixed, StartOnly and Group, hence -3 and -2. The
    // search runs over the unmodified expected bytes, so patching one byte cannot disturb the next
    // lookup.
    stored[expected.find(TBytes().Str("Str").Get()) - 3] = '\x7F';  // Fixed
    stored[expected.find(TBytes().Str("Str").Get()) - 2] = '\xFF';  // StartOnly
    // Starts at 1 so that the zero checked below must have been written by LoadRecord; it means
    // the loader used up the whole record.
    size_t left = 1;
    auto b = LoadRecord<TAttribute>(stored, &left);
    EXPECT_EQ(left, 0u);
    EXPECT_TRUE(b.Standard);
    EXPECT_TRUE(b.Fixed);
    EXPECT_TRUE(b.StartOnly);
    EXPECT_EQ(b.AbsMin, -5);
    EXPECT_EQ(b.Measure, W("кг"));
    EXPECT_EQ(b.Max, 8);
    // ... and is saved back as the byte it was.
    EXPECT_EQ(Hex(RecordOf(b)), Hex(stored));
    // Given the truth value it has, a field keeps its byte (a check box stored unchanged); a new
    // value is stored as 0 or 1.
    b.Standard = true;
    // Here the truth value changes, so the stored 0x7F is given up for 0. Setting it back to true
    // further down gives 1, not 0x7F: the odd byte is not remembered once it has been replaced.
    b.Fixed = false;
    // Assigning a TBoolByte, not a bool, takes over its byte. StartOnly was already true as 0xFF,
    // and a plain true would have kept that, yet here it becomes 1.
    b.StartOnly = TBoolByte(true);
    EXPECT_EQ(b.Standard.Byte(), 2);
    EXPECT_EQ(b.Fixed.Byte(), 0);
    EXPECT_EQ(b.StartOnly.Byte(), 1);
    b.Fixed = true;
    EXPECT_EQ(b.Fixed.Byte(), 1);
}

// DefineStandard works as "insert or overwrite by code". It looks the code up, appends an element
// if there is none, sets the given fields along with Standard and Fixed, and raises LastCode only
// when the code is above it, so codes handed out later cannot collide with standard ones.
TEST(Attribute, DefineStandard) {
    TAttributeList list;
    list.LastCode = 299;
    // This pointer is used again after two more elements have been added, so elements must keep
    // their address while the list grows.
    auto* first = list.AddNew();  // 300
    first->Description = W("своё");
    list.AddNew();  // 301

    list.DefineStandard(5, agPrimary, W("Сила"), "Str", "10", "", true, -3, 301, 302);
    EXPECT_EQ(list.LastCode, 301);  // 5 is not above it
    auto* s = list.FindByCode(5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(list.IndexOfCode(5), 2);  // appended
    EXPECT_TRUE(s->Standard);
    EXPECT_TRUE(s->Fixed);
    EXPECT_TRUE(s->StartOnly);
    EXPECT_EQ(s->Group, agPrimary);
    EXPECT_EQ(s->Name, W("Сила"));
    EXPECT_EQ(s->Ident, "Str");
    EXPECT_EQ(s->Formula, "10");
    EXPECT_EQ(s->AbsMin, -3);
    EXPECT_EQ(s->Min, 301);
    EXPECT_EQ(s->Max, 302);

    // An existing code is overwritten in place; its description stays.
    list.DefineStandard(300, agAction, "X", "", "1", "m", false, 0, 0, 0);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOfCode(300), 0);
    EXPECT_EQ(first->Name, "X");
    EXPECT_EQ(first->Description, W("своё"));
    EXPECT_EQ(first->Group, agAction);
    EXPECT_FALSE(first->StartOnly);
    EXPECT_TRUE(first->Standard);
    EXPECT_EQ(list.LastCode, 301);

    // A code above LastCode moves the counter: 400 is taken by the standard element, so the next
    // AddNew gives 401. Without that, new codes would climb from 302 and reach 400 a second time.
    list.DefineStandard(400, agSecondary, "Y", "", "0", "", false, 0, 0, 0);
    EXPECT_EQ(list.LastCode, 400);
    EXPECT_EQ(list.AddNew()->Code, 401);
}

// Both queries filter by group and keep list order. CodesOfGroup returns the codes themselves,
// while FillGroup puts names and codes into a caller's list, replacing what was there, and returns
// that same pointer, or null when given null.
TEST(Attribute, GroupsOfTheList) {
    TAttributeList list;
    const uint8_t groups[] = {agSecondary, agPrimary, agSystem, agPrimary, agAction};
    std::vector<int32_t> codes;
    for (uint8_t g : groups) {
        auto* a = list.AddNew();
        a->Group = g;
        // Names are built from group and code, so they are unique and the text check at the end
        // can tell which element a line came from.
        a->Name = "g" + std::to_string(g) + "c" + std::to_string(a->Code);
        codes.push_back(a->Code);
    }
    EXPECT_EQ(list.CodesOfGroup(agPrimary), (DynIntArray{codes[1], codes[3]}));
    EXPECT_EQ(list.CodesOfGroup(agAction), (DynIntArray{codes[4]}));
    // A group number that no attribute has gives an empty result, not an error.
    EXPECT_TRUE(list.CodesOfGroup(7).empty());

    TStringList strings;
    EXPECT_EQ(list.FillGroup(nullptr, agPrimary), nullptr);
    EXPECT_EQ(list.FillGroup(&strings, agPrimary), &strings);  // 0 is Primary, not every group
    EXPECT_EQ(Values(strings), (std::vector<int32_t>{codes[1], codes[3]}));
    // The list still holds the two Primary lines from the call before. Getting exactly one line
    // now shows that filling clears first.
    list.FillGroup(&strings, agSystem);
    EXPECT_EQ(Values(strings), (std::vector<int32_t>{codes[2]}));
    EXPECT_EQ(strings.Text(0), list.FindByCode(codes[2])->Name);
}

// ---- properties --------------------------------------------------------------------------------

TEST(Trait, DefaultsLayoutAndDefineStandard) {
    // The two bytes after the head are Fixed and then Group. The group defaults to tgCharacter,
    // stored as 1, so a new property is not all zeros.
    TTrait t;
    EXPECT_EQ(t.Name, W("Новый"));
    EXPECT_FALSE(t.Fixed);
    EXPECT_FALSE(t.Standard);
    EXPECT_EQ(t.Group, tgCharacter);
    EXPECT_EQ(Hex(RecordOf(t)), Hex(DefaultHead() + TBytes().U8(0).U8(1).Get()));

    TTraitList list;
    list.LastCode = 299;
    list.DefineStandard(100, tgItem, "a");
    EXPECT_EQ(list.LastCode, 299);
    // Defining code 100 twice leaves one element carrying the second call's name and group.
    // LastCode stays at 299 both times because 100 is below it; the 500 further down does raise
    // it.
    list.DefineStandard(100, tgCharacter, "b");
    ASSERT_EQ(list.Count(), 1);
    auto* p = list.GetByIndex(0);
    EXPECT_EQ(p->Code, 100);
    EXPECT_EQ(p->Name, "b");
    EXPECT_EQ(p->Group, tgCharacter);
    EXPECT_TRUE(p->Fixed);
    EXPECT_TRUE(p->Standard);
    list.DefineStandard(500, tgItem, "c");
    EXPECT_EQ(list.LastCode, 500);
}

TEST(Trait, Groups) {
    TTraitList list;
    std::vector<int32_t> codes;
    for (uint8_t g : {tgItem, tgCharacter, tgItem}) {
        auto* t = list.AddNew();
        t->Group = g;
        codes.push_back(t->Code);
    }
    TStringList strings;
    // For properties, group 0 asks FillGroup for everything. CodesOfGroup has no such rule and
    // compares literally, so the same 0 finds nothing there. Callers cannot swap one for the
    // other.
    list.FillGroup(&strings, 0);
    EXPECT_EQ(Values(strings), codes);
    list.FillGroup(&strings, tgItem);
    EXPECT_EQ(Values(strings), (std::vector<int32_t>{codes[0], codes[2]}));
    EXPECT_EQ(list.FillGroup(nullptr, 0), nullptr);
    EXPECT_TRUE(list.CodesOfGroup(0).empty());  // 0 is no group here
    EXPECT_EQ(list.CodesOfGroup(tgCharacter), (DynIntArray{codes[1]}));
}

// ---- perks -------------------------------------------------------------------------------------

TEST(Perk, DefaultsAndLayout) {
    TPerk p;
    EXPECT_EQ(p.Group, pgPrize);
    EXPECT_EQ(p.PrizeLevel, 1);
    EXPECT_EQ(p.Count, 1);
    EXPECT_EQ(p.ChangeCount(), 0);
    // The new perk's own bytes are group 4 (pgPrize), prize level 1, count 1 and zero changes. The
    // last number counts the change records that follow and is separate from the Count field.
    EXPECT_EQ(Hex(RecordOf(p)), Hex(DefaultHead() + TBytes().U8(4).I32(1).I32(1).I32(0).Get()));

    p.Group = pgRacial;
    p.PrizeLevel = 2;
    p.Count = 3;
    p.AddChange(ckSkillChange, 7, -2);
    p.AddChange(ckLevelChange, 0, 1);
    // Each change takes 12 bytes: a kind byte, three reserved zero bytes, then object and value as
    // Int32. The 3 is Count and the 2 after it is the number of changes, so mixing up those two
    // would be visible here.
    std::string expected = DefaultHead() + TBytes()
                                               .U8(1)
                                               .I32(2)
                                               .I32(3)
                                               .I32(2)
                                               .U8(2)
                                               .Zeros(3)
                                               .I32(7)
                                               .I32(-2)
                                               .U8(4)
                                               .Zeros(3)
                                               .I32(0)
                                               .I32(1)
                                               .Get();
    EXPECT_EQ(Hex(RecordOf(p)), Hex(expected));

    // Reserved bytes are ignored when read; reading replaces the changes a perk held.
    std::string stored = expected;
    // The two changes are the last 24 bytes of the record. Offset size - 24 is the kind of the
    // first one, so size - 23 is its first reserved byte.
    stored[expected.size() - 23] = '\x55';
    TPerk q;
    // Three old changes against two in the record: if loading appended, the count would be 5, and
    // if it merely overwrote, a third would be left behind. The load is called directly because
    // the perk must already hold data.
    q.AddChange(1, 1, 1);
    q.AddChange(1, 2, 2);
    q.AddChange(1, 3, 3);
    TReader r(stored);
    q.LoadFromFile(r);
    ASSERT_EQ(q.ChangeCount(), 2);
    EXPECT_EQ(q.GetChange(0), (PerkChange{ckSkillChange, 7, -2}));
    EXPECT_EQ(q.GetChange(1), (PerkChange{ckLevelChange, 0, 1}));
}

TEST(Perk, HostileChangeCountsAreRefused) {
    // The three values cover a negative count, one whose size in bytes (12 times INT32_MAX) does
    // not fit in 32 bits, and a modest one that is simply more than the data holds.
    for (int32_t n : {-1, INT32_MAX, 2}) {  // 2 changes need 24 bytes; only 12 follow
        std::string stored = DefaultHead() + TBytes().U8(4).I32(1).I32(1).I32(n).Zeros(12).Get();
        TPerk p;
        TReader r(stored);
        coretest::TAllocationProbe probe;
        EXPECT_THROW(p.LoadFromFile(r), TReadError) << n;
        // Throwing is not enough: the count must be checked against the remaining bytes before
        // room is made for it. A buffer sized by the largest count would be many gigabytes, far
        // above this limit.
        EXPECT_LT(probe.Largest(), 4096u) << n;
    }
}

TEST(Perk, ChangeOperations) {
    TPerk p;
    for (int i = 0; i < 3; ++i)
        p.AddChange(ckAttributeChange, i, i);
    // AddChange returns the new change's index, 3 after the three from the loop. Deleting index 1
    // then closes the gap, so objects 0, 1, 2, 3 become 0, 2, 3 and later indexes drop by one.
    EXPECT_EQ(p.AddChange(ckPropertyChange, 3, 3), 3);
    p.DeleteChange(1);
    ASSERT_EQ(p.ChangeCount(), 3);
    EXPECT_EQ(p.GetChange(0).Object, 0);
    EXPECT_EQ(p.GetChange(1).Object, 2);
    EXPECT_EQ(p.GetChange(2).Object, 3);
    // With three changes the valid indexes are 0 to 2, so these are the nearest values on either
    // side. Deleting at either is a silent no-op.
    for (int32_t bad : {-1, 3}) {
        EXPECT_FALSE(p.IsChangeIndex(bad));
        p.DeleteChange(bad);
        EXPECT_EQ(p.ChangeCount(), 3);
    }
    EXPECT_TRUE(p.IsChangeIndex(0));
    EXPECT_TRUE(p.IsChangeIndex(2));
    p.SetChange(2, {ckLevelChange, 9, -9});
    EXPECT_EQ(p.GetChange(2), (PerkChange{ckLevelChange, 9, -9}));
}

TEST(Perk, GroupsAndLevels) {
    TPerkList list;
    // AddNew gives codes 1 to 6 in this order, so the expected lists below can be read off the row
    // positions: prizes are codes 1, 3 and 5 with levels 1, 3 and 2.
    const struct {
        uint8_t group;
        int32_t level;
    } perks[] = {{pgPrize, 1}, {pgRacial, 3}, {pgPrize, 3},
                 {pgItem, 1},  {pgPrize, 2},  {pgRacial, 1}};
    for (const auto& p : perks) {
        auto* e = list.AddNew();
        e->Group = p.group;
        e->PrizeLevel = p.level;
    }
    EXPECT_EQ(list.CodesOfGroup(pgPrize, 0), (DynIntArray{1, 3, 5}));
    // The level narrows prizes to an exact match, not "up to": level 3 gives just code 3, although
    // codes 1 and 5 are lower. Level 0 in the call above means any level.
    EXPECT_EQ(list.CodesOfGroup(pgPrize, 3), (DynIntArray{3}));
    EXPECT_EQ(list.CodesOfGroup(pgRacial, 0), (DynIntArray{2, 6}));
    EXPECT_EQ(list.CodesOfGroup(pgCharacter, 0), DynIntArray{});

    TStringList strings;
    list.FillGroup(&strings, 0, 0);
    EXPECT_EQ(Values(strings), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    list.FillGroup(&strings, pgPrize, 2);
    EXPECT_EQ(Values(strings), (std::vector<int32_t>{5}));
    list.FillGroup(&strings, pgRacial, 3);  // the level counts only for prizes
    EXPECT_EQ(Values(strings), (std::vector<int32_t>{2, 6}));
    // With group 0 the level is ignored as well, so all six come back even though only two have
    // level 3.
    list.FillGroup(&strings, 0, 3);
    EXPECT_EQ(strings.Count(), 6);
    EXPECT_EQ(list.FillGroup(nullptr, 0, 0), nullptr);
}

// ---- races and classes
// ---------------------------------------------------------------------------

TEST(RaceAndClass, DefaultsAndLayout) {
    TRace r;
    EXPECT_EQ(r.Skills, (SkillAllowance{0, 0}));
    EXPECT_EQ(r.Perk, 0);
    EXPECT_EQ(Hex(RecordOf(r)), Hex(DefaultHead() + TBytes().Zeros(12).Get()));
    // An allowance is a skill group and a number of skills, stored as two Int32 in that order and
    // followed by the perk. A race has exactly one and so writes no count, unlike a class.
    r.Skills = {3, 4};
    r.Perk = 5;
    std::string race = DefaultHead() + TBytes().I32(3).I32(4).I32(5).Get();
    EXPECT_EQ(Hex(RecordOf(r)), Hex(race));
    EXPECT_EQ(LoadRecord<TRace>(race).Skills, (SkillAllowance{3, 4}));

    TClass c;
    EXPECT_EQ(c.SkillsCount(), 0);
    EXPECT_EQ(c.Perk, 0);
    EXPECT_EQ(Hex(RecordOf(c)), Hex(DefaultHead() + TBytes().Zeros(8).Get()));
    // Group 3 is added before group 1 and stored that way, so allowances are kept in order of
    // adding and not sorted. The perk comes after the list, which means its offset depends on the
    // count.
    c.AddSkills(3, 2);
    c.AddSkills(1, 5);
    c.Perk = -1;
    std::string cls = DefaultHead() + TBytes().I32(2).I32(3).I32(2).I32(1).I32(5).I32(-1).Get();
    EXPECT_EQ(Hex(RecordOf(c)), Hex(cls));

    TClass d;
    d.AddSkills(9, 9);
    TReader rd(cls);
    d.LoadFromFile(rd);  // replaces what it held
    ASSERT_EQ(d.SkillsCount(), 2);
    EXPECT_EQ(d.GetSkills(0), (SkillAllowance{3, 2}));
    EXPECT_EQ(d.GetSkills(1), (SkillAllowance{1, 5}));
    EXPECT_EQ(d.Perk, -1);

    // The count is the first number after the head. Neither value may lead to a large allocation
    // before the loader throws.
    for (int32_t n : {-1, INT32_MAX}) {
        std::string hostile = DefaultHead() + TBytes().I32(n).Zeros(12).Get();
        TClass e;
        TReader re(hostile);
        coretest::TAllocationProbe probe;
        EXPECT_THROW(e.LoadFromFile(re), TReadError) << n;
        EXPECT_LT(probe.Largest(), 4096u) << n;
    }
}

TEST(RaceAndClass, AllowanceOperations) {
    TClass c;
    EXPECT_EQ(c.AddSkills(3, 7), 0);
    EXPECT_EQ(c.AddSkills(1, 2), 1);
    // A group can be listed once. A second add returns -1 and changes nothing, so group 3 still
    // allows 7, and the next new group gets index 2 because the refused one took no slot.
    EXPECT_EQ(c.AddSkills(3, 9), -1);
    EXPECT_EQ(c.AvailableIn(3), 7);
    EXPECT_EQ(c.AvailableIn(4), 0);
    EXPECT_EQ(c.AddSkills(5, 1), 2);
    // RemoveSkills takes a group code, not an index. Group 3 was at index 0, so groups 1 and 5
    // move down to 0 and 1. An unknown code such as 42 is ignored.
    c.RemoveSkills(3);
    ASSERT_EQ(c.SkillsCount(), 2);
    EXPECT_EQ(c.IndexOfSkillGroup(1), 0);
    EXPECT_EQ(c.IndexOfSkillGroup(5), 1);
    EXPECT_EQ(c.IndexOfSkillGroup(3), -1);
    c.RemoveSkills(42);
    EXPECT_EQ(c.SkillsCount(), 2);
    c.ClearSkills();
    EXPECT_EQ(c.SkillsCount(), 0);
}

// ---- skill groups and skills
// ---------------------------------------------------------------------

TEST(Skill, DefaultsAndLayout) {
    TSkillGroup g;
    g.Code = 4;
    // A skill group stores nothing beyond the common head, so the head with its code is the entire
    // record.
    EXPECT_EQ(Hex(RecordOf(g)), Hex(DefaultHead(4)));

    TSkill s;
    EXPECT_EQ(s.SkillGroup, 0);
    EXPECT_EQ(s.Penalty, 0);
    EXPECT_EQ(s.Ident, "");
    EXPECT_EQ(s.Formula, "");
    EXPECT_EQ(s.Resist, 0);
    // Three Int32 fields and two empty strings of four zero bytes each make the 20 zeros. The
    // filled record below shows the order: group, penalty, Ident, Formula, Resist.
    EXPECT_EQ(Hex(RecordOf(s)), Hex(DefaultHead() + TBytes().Zeros(20).Get()));
    s.SkillGroup = 2;
    s.Penalty = -1;  // a file may hold a negative penalty; it stays as read
    s.Ident = "Sw";
    s.Formula = "Str";
    s.Resist = 301;
    std::string expected =
        DefaultHead() + TBytes().I32(2).I32(-1).Str("Sw").Str("Str").I32(301).Get();
    EXPECT_EQ(Hex(RecordOf(s)), Hex(expected));
    auto t = LoadRecord<TSkill>(expected);
    EXPECT_EQ(t.Penalty, -1);
    EXPECT_EQ(t.Formula, "Str");
    EXPECT_EQ(t.Resist, 301);
}

TEST(Skill, GroupQueries) {
    // Groups A (1) and B (2); skills b1 in B, a1 in A, b2 in B.
    TSkillList list;
    const std::pair<const char*, int32_t> skills[] = {{"b1", 2}, {"a1", 1}, {"b2", 2}};
    for (const auto& [name, group] : skills) {
        auto* s = list.AddNew();
        s->Name = name;
        s->SkillGroup = group;
    }
    TStringList strings;
    // The second argument is the highest group number to visit, not a group to select. Groups 1
    // and 2 are taken in turn, so a1 (code 2) comes first although it was added second; within a
    // group the list order is kept.
    list.FillByGroupOrder(&strings, 2);
    EXPECT_EQ(Texts(strings), (std::vector<std::string>{"a1", "b1", "b2"}));
    EXPECT_EQ(Values(strings), (std::vector<int32_t>{2, 1, 3}));
    list.FillGroup(&strings, 0);
    EXPECT_EQ(Texts(strings), (std::vector<std::string>{"b1", "a1", "b2"}));
    list.FillGroup(&strings, 2);
    EXPECT_EQ(Texts(strings), (std::vector<std::string>{"b1", "b2"}));
    list.FillByGroupOrder(&strings, 1);
    EXPECT_EQ(Texts(strings), (std::vector<std::string>{"a1"}));
    // Below 1 there is no group to visit. The list still holds "a1" from the previous call when 0
    // is tried, so an early return that skipped clearing would be noticed.
    for (int32_t n : {0, -1, INT32_MIN}) {
        list.FillByGroupOrder(&strings, n);
        EXPECT_EQ(strings.Count(), 0) << n;
    }
    EXPECT_EQ(list.FillByGroupOrder(nullptr, 2), nullptr);
    EXPECT_EQ(list.FillGroup(nullptr, 0), nullptr);
    // For skills, 0 means every group in CodesOfGroup too, which is different from attributes,
    // where 0 is a real group, and from properties, where it matches nothing.
    EXPECT_EQ(list.CodesOfGroup(0), (DynIntArray{1, 2, 3}));
    EXPECT_EQ(list.CodesOfGroup(2), (DynIntArray{1, 3}));
    EXPECT_TRUE(list.CodesOfGroup(9).empty());
}

TEST(Skill, FillByGroupOrderMatchesOnePassPerGroup) {
    // Skills in groups 0, negative, dense, sparse and above n; the result is what walking the
    // list once per group 1..n gives, whatever the spread of the group codes.
    const std::vector<int32_t> spreads[] = {
        {3, 1, 0, 2, -4, 1, 7, 3, 2, 1},
        {1000000, 5, 2000000000, 5, 1, INT32_MAX, 1000000, 2},
    };
    for (const auto& groups : spreads) {
        TSkillList list;
        for (int32_t g : groups)
            list.AddNew()->SkillGroup = g;
        // The first spread with n = 3 gives codes 2, 6, 10 (group 1), then 4, 9 (group 2), then 1,
        // 8 (group 3); groups 0, -4 and 7 are left out. INT32_MAX matters as a bound because a
        // 32-bit counter cannot step past it to end a loop.
        for (int32_t n : {1, 3, 6, 1000000, 2000000000, INT32_MAX}) {
            // Walking g = 1..n: only the groups that occur add anything, in ascending order.
            std::set<int32_t> occurring;
            // The set gives distinct groups in ascending order, so the reference needs one pass
            // per group present instead of up to two billion passes, and still yields the same
            // order.
            for (const auto& s : list)
                if (s.SkillGroup >= 1 && s.SkillGroup <= n) occurring.insert(s.SkillGroup);
            std::vector<int32_t> expected;
            for (int32_t g : occurring)
                for (const auto& s : list)
                    if (s.SkillGroup == g) expected.push_back(s.Code);
            TStringList strings;
            coretest::TAllocationProbe probe;
            list.FillByGroupOrder(&strings, n);
            EXPECT_EQ(Values(strings), expected) << "n = " << n;
            // A table indexed by group number would need at least a million entries for the larger
            // bounds, far over 64 KB, while these lists have ten skills at most.
            EXPECT_LT(probe.Largest(), 64u * 1024) << "n = " << n;  // nothing sized by the codes
        }
    }
}

// ---- items and armour --------------------------------------------------------------------------

TEST(ItemAndArmor, DefaultsAndLayout) {
    TItem i;
    EXPECT_EQ(Hex(RecordOf(i)), Hex(DefaultHead() + TBytes().Zeros(12).Get()));
    i.Price = 1;
    i.Weight = 2;
    i.Perk = 3;
    EXPECT_EQ(Hex(RecordOf(i)), Hex(DefaultHead() + TBytes().I32(1).I32(2).I32(3).Get()));

    // Armour has the item's three numbers in the same order, with one group byte in front of them.
    // The default group is stored as 3, so only the last 12 bytes of a new record are zero.
    TArmor a;
    EXPECT_EQ(a.Group, arLightTorso);
    EXPECT_EQ(Hex(RecordOf(a)), Hex(DefaultHead() + TBytes().U8(3).Zeros(12).Get()));
    a.Group = 9;  // no folder, still kept
    a.Price = -1;
    a.Weight = 2;
    a.Perk = 3;
    std::string expected = DefaultHead() + TBytes().U8(9).I32(-1).I32(2).I32(3).Get();
    EXPECT_EQ(Hex(RecordOf(a)), Hex(expected));
    auto b = LoadRecord<TArmor>(expected);
    EXPECT_EQ(b.Group, 9);
    EXPECT_EQ(b.Price, -1);
}

TEST(ItemAndArmor, ArmourGroupsAndFolders) {
    TArmorList list;
    for (uint8_t g : {arHeadArmor, arArmArmor, arHeadArmor, arHeavyTorso, arHeadArmor})
        list.AddNew()->Group = g;
    // Several pieces share a group, and their codes come back in list order; a group with no
    // pieces gives an empty array.
    EXPECT_EQ(list.CodesOfGroup(arHeadArmor), (DynIntArray{1, 3, 5}));
    EXPECT_TRUE(list.CodesOfGroup(arMediumTorso).empty());

    // Indexed by group. The first three are not in folder order (group 0 is folder 3, group 1 is
    // folder 1, group 2 is folder 2), and from group 3 on the folder is the group plus one. The
    // loop checks both directions, so the two functions must be changed together.
    const int32_t folderOfGroup[] = {3, 1, 2, 4, 5, 6};
    for (int32_t g = 0; g < 6; ++g) {
        EXPECT_EQ(ArmorFolderOfGroup(g), folderOfGroup[g]) << g;
        EXPECT_EQ(ArmorGroupOfFolder(folderOfGroup[g]), g) << g;
    }
    // The "none" values differ because folders count from 1 and groups from 0: 0 is free to mean
    // no folder, but group 0 exists, so a missing group has to be -1.
    EXPECT_EQ(ArmorFolderOfGroup(6), 0);
    EXPECT_EQ(ArmorGroupOfFolder(0), -1);
    EXPECT_EQ(ArmorGroupOfFolder(7), -1);
}

// ---- weapons -----------------------------------------------------------------------------------

std::string AttackBytes(std::string_view name, uint8_t kind, uint8_t hold, const int32_t (&n)[11]) {
    TBytes b;
    // The name field is a length byte and 30 bytes filled up with zeros. Names must be 30 bytes or
    // shorter, since 30 - size is unsigned and would wrap to a huge value. The whole record is 1 +
    // 30 + 1 + 1 + 3 + 44 = 80 bytes.
    b.U8(static_cast<uint8_t>(name.size())).Raw(name).Zeros(30 - name.size()).U8(kind).U8(hold);
    b.Zeros(3);
    // The order of the eleven numbers is Skill, MinStrength, DmgCount, DmgDice, DmgBonus, Range,
    // Bonus, CritBonus, CritTable, AP, ReloadAP.
    for (int32_t v : n)
        b.I32(v);
    return b.Get();
}

TEST(Weapon, DefaultsAndLayout) {
    TWeapon w;
    EXPECT_EQ(w.AttackCount(), 0);
    EXPECT_EQ(Hex(RecordOf(w)), Hex(DefaultHead() + TBytes().Zeros(16).Get()));

    EXPECT_EQ(w.AddAttack(), 0);
    // A local copy: the changes made to it below reach the weapon only through SetAttack.
    TWeaponAttack a = w.GetAttack(0);
    EXPECT_EQ(a.Name, "");
    EXPECT_EQ(a.Kind, akStrike);
    EXPECT_EQ(a.Hold, 0);
    EXPECT_EQ(a.Skill, 0);
    EXPECT_EQ(a.DmgCount, 1);
    EXPECT_EQ(a.DmgDice, 4);
    EXPECT_EQ(a.DmgBonus, 0);
    EXPECT_EQ(a.Range, 1);
    EXPECT_EQ(a.MinStrength, 3);
    EXPECT_EQ(a.AP, 3);
    EXPECT_EQ(a.ReloadAP, 0);
    EXPECT_EQ(a.Bonus, 0);
    EXPECT_EQ(a.CritBonus, 0);
    EXPECT_EQ(a.CritTable, 0);

    // Offsets: name 0..30, kind 31, hold 32, padding 33..35, then eleven Int32 from 36.
    a.SetName("Slash");
    a.Kind = akThrow;
    a.Hold = 1;
    // Skill to ReloadAP get 11 to 21 in file order, with the damage bonus negative, so each number
    // in the expected bytes names its own position and a swapped pair is easy to see.
    a.Skill = 11;
    a.MinStrength = 12;
    a.DmgCount = 13;
    a.DmgDice = 14;
    a.DmgBonus = -15;
    a.Range = 16;
    a.Bonus = 17;
    a.CritBonus = 18;
    a.CritTable = 19;
    a.AP = 20;
    a.ReloadAP = 21;
    w.SetAttack(0, a);
    w.AddAttack();
    w.Price = 7;
    w.Weight = 8;
    w.Perk = 9;
    // The second attack is written with its defaults, which are not all zero: minimum strength 3,
    // damage 1 and 4, range 1 and AP 3. Price, weight and perk come after the attacks, so their
    // offset moves with the attack count.
    std::string expected =
        DefaultHead() + TBytes().I32(2).Get() +
        AttackBytes("Slash", 2, 1, {11, 12, 13, 14, -15, 16, 17, 18, 19, 20, 21}) +
        AttackBytes("", 0, 0, {0, 3, 1, 4, 0, 1, 0, 0, 0, 3, 0}) +
        TBytes().I32(7).I32(8).I32(9).Get();
    std::string stored = RecordOf(w);
    EXPECT_EQ(stored.size(), DefaultHead().size() + 4 + 160 + 12);
    EXPECT_EQ(Hex(stored), Hex(expected));
    EXPECT_NE(stored.find("\x05Slash"), std::string::npos);  // readable without decoding

    auto back = LoadRecord<TWeapon>(expected);
    ASSERT_EQ(back.AttackCount(), 2);
    EXPECT_EQ(back.GetAttack(0), a);
    EXPECT_EQ(back.Perk, 9);
}

TEST(Weapon, AttackNamesAndOddRecords) {
    TWeaponAttack a;
    // SetName cuts a long name to the 30 bytes the record has room for, so the name in memory is
    // the same one that will be saved.
    a.SetName(std::string(35, 'x'));
    EXPECT_EQ(a.Name, std::string(30, 'x'));

    // A stored record with a name length above 30, junk after the name, a Hold byte of 2.
    std::string record = AttackBytes("abc", 9, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // The length byte now says 255. Load limits it to 30, so the name takes in the entire field,
    // including the zeros after "abc" and the stray letter, and the fields after it are still read
    // from their fixed offsets.
    record[0] = '\xFF';
    record[20] = 'J';
    // Byte 34 is one of the three padding bytes between Hold and the numbers. Skill reading as 1
    // below shows that it is skipped.
    record[34] = 'P';
    TReader r(record);
    TWeaponAttack b;
    b.Load(r);
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(b.Name.size(), 30u);
    EXPECT_EQ(b.Name.substr(0, 3), "abc");
    EXPECT_EQ(b.Kind, 9);
    EXPECT_EQ(b.Hold, 2);  // kept as read; only 1 means a two-handed grip
    EXPECT_EQ(b.Skill, 1);
    EXPECT_EQ(b.ReloadAP, 11);
}

TEST(Weapon, AttackOperations) {
    TWeapon w;
    // Each attack is marked with its own index in Skill, so after the first is deleted the values
    // 1 and 2 at indexes 0 and 1 prove which ones remain and that they moved down.
    for (int i = 0; i < 3; ++i) {
        w.AddAttack();
        TWeaponAttack a = w.GetAttack(i);
        a.Skill = i;
        w.SetAttack(i, a);
    }
    for (int32_t bad : {-1, 3}) {
        EXPECT_FALSE(w.IsAttackIndex(bad));
        w.DeleteAttack(bad);
        EXPECT_EQ(w.AttackCount(), 3);
    }
    w.DeleteAttack(0);
    ASSERT_EQ(w.AttackCount(), 2);
    EXPECT_EQ(w.GetAttack(0).Skill, 1);
    EXPECT_EQ(w.GetAttack(1).Skill, 2);

    for (int32_t n : {-1, INT32_MAX, 1}) {  // one attack needs 80 bytes; 40 follow
        std::string hostile = DefaultHead() + TBytes().I32(n).Zeros(40).Get();
        TWeapon e;
        TReader r(hostile);
        coretest::TAllocationProbe probe;
        EXPECT_THROW(e.LoadFromFile(r), TReadError) << n;
        EXPECT_LT(probe.Largest(), 4096u) << n;
    }
}

TEST(Weapon, AttackKindNames) {
    // The position in the table is the attack kind as stored, for example 2 for a throw. A kind
    // outside 0 to 6 can be loaded, so code that looks up a name has to check the range first.
    const char* expected[] = {"Удар",       "Выстрел",    "Бросок",      "Блок",
                              "Удар рукой", "Удар ногой", "Удар головой"};
    for (size_t k = 0; k < 7; ++k)
        EXPECT_EQ(AttackKindNames()[k], W(expected[k])) << k;
}

// ---- critical tables ---------------------------------------------------------------------------

TEST(CritTables, DefaultsAndLayout) {
    TCritTable t;
    for (const auto& e : t.Events)
        EXPECT_EQ(e, TCritHitEvent{});
    TBytes rows;
    for (int i = 0; i < 20; ++i)
        rows.Str("").U16(0).I32(0);
    EXPECT_EQ(rows.Size(), 200u);
    EXPECT_EQ(Hex(RecordOf(t)), Hex(DefaultHead() + rows.Get()));

    t.Events[0] = {"row one", 0xFC00, 5};  // bits 10..15 only
    // Index 19 is the last row, so together with index 0 both ends of the fixed table are covered
    // while the 18 rows between keep their defaults.
    t.Events[19] = {"", chFall | chLoseAttr, -3};
    TBytes changed;
    changed.Str("row one").U16(0xFC00).I32(5);
    for (int i = 1; i < 19; ++i)
        changed.Str("").U16(0).I32(0);
    changed.Str("").U16(chFall | chLoseAttr).I32(-3);
    EXPECT_EQ(Hex(RecordOf(t)), Hex(DefaultHead() + changed.Get()));
    auto back = LoadRecord<TCritTable>(DefaultHead() + changed.Get());
    EXPECT_EQ(back.Events, t.Events);
    // DescribeEvent counts rows from 1, so this is Events[0]. The row's own text is not part of
    // the description either: "row one" is set, yet the result is empty.
    EXPECT_EQ(back.DescribeEvent(1, "x"), "");  // unknown bits describe nothing

    TCritFaultTable f;
    // A fault table starts out as a standard element, with its own title and flag 1 in all 20
    // rows. That flag is the fall, so a new table describes the same event for every row.
    EXPECT_TRUE(f.Standard);
    EXPECT_EQ(f.Code, 0);
    EXPECT_EQ(f.Name, W("Таблица критических промахов"));
    TBytes faultRows;
    for (int i = 0; i < 20; ++i)
        faultRows.Str("").U8(1);
    EXPECT_EQ(faultRows.Size(), 100u);
    EXPECT_EQ(
        Hex(RecordOf(f)),
        Hex(TBytes().Head(true, 0, W("Таблица критических промахов"), "").Get() + faultRows.Get()));
    for (int32_t row = 1; row <= 20; ++row)
        EXPECT_EQ(f.DescribeEvent(row), W("Падение")) << row;
    // An unused bit survives saving and loading although it has no description, so a file that
    // carries it is not altered by being read and written.
    f.Events[4] = {"text", 0x80};
    auto g = LoadRecord<TCritFaultTable>(RecordOf(f));
    EXPECT_EQ(g.Events, f.Events);
    EXPECT_EQ(g.DescribeEvent(5), "");  // bit 7 is never used
}

TEST(CritTables, DescribeEvent) {
    // Descriptions join one phrase per set flag with commas, in a fixed order whatever the order
    // in the expression: disarm comes before lost armour. Only the first phrase keeps its capital
    // letter. The attribute name is used just for chLoseAttr, with a general wording when it is
    // empty, and is ignored without that flag.
    const struct {
        uint16_t flags;
        const char* attr;
        const char* expected;
    } hits[] = {
        {chCritHits | chThroughArmor | chLoseAP, "", "Поражение крит. хитам, сквозь броню, -1 ПД"},
        {chFall | chLoseAttr, "Сила", "Падение, -1 Сила"},
        {chFall | chLoseAttr, "", "Падение, -1 пункт характ-ки"},
        {chLoseAttr, "Сила", "-1 Сила"},
        {chLoseAttr, "", "-1 пункт характ-ки"},
        {chLoseArmor | chDisarm, "", "Выбивание оружия, -1 броня"},
        {chStun1 | chStun2 | chArrowStuck, "",
         "Застревание стрелы, оглушение на 1 ход, "
         "оглушение на 2 хода"},
        {0, "Сила", ""},
    };
    TCritTable t;
    for (const auto& c : hits) {
        t.Events[6].Flags = c.flags;
        // The program's texts are in Windows-1251 and the literals here in UTF-8, so the argument
        // is converted one way and the result the other. Row 7 is Events[6].
        EXPECT_EQ(Cp1251ToUtf8(t.DescribeEvent(7, W(c.attr))), c.expected) << c.flags;
    }

    const struct {
        uint8_t flags;
        const char* expected;
    } faults[] = {
        {cfDropWeapon | cfRollAgain, "Уронил оружие, определить еще одно событие"},
        {cfFall | cfSkipNextTurn, "Падение, пропуск следующего хода"},
        {cfBreakWeapon | cfSkipRestOfTurn | cfSelfDamage,
         "Сломал оружие, пропуск остатка хода, нанес повреждение себе"},
        {0, ""},
    };
    TCritFaultTable f;
    // The same joining rules as for hits, without an attribute name. Row 20 is Events[19], the
    // last one DescribeEvent covers.
    for (const auto& c : faults) {
        f.Events[19].Flags = c.flags;
        // A uint8_t would be streamed as a character; making it an int prints the flag value in a
        // failure message.
        EXPECT_EQ(Cp1251ToUtf8(f.DescribeEvent(20)), c.expected) << int{c.flags};
    }
}

TEST(CritTables, FlagTexts) {
    // These captions are separate texts from the phrases DescribeEvent builds: the lost action
    // point is written out here but appears there as "-1". Changing one does not change the other.
    const char* hit[] = {"Поражение крит. хитам", "Сквозь броню",
                         "Выбивание оружия",      "Падение",
                         "Застревание стрелы",    "Оглушение на 1 ход",
                         "Оглушение на 2 хода",   "Потеря 1 ПД",
                         "Потеря 1 брони",        "Потеря 1 пункта характеристики"};
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(CritHitFlagCaptions()[i], W(hit[i])) << i;
    const char* fault[] = {"Падение",
                           "Уронил оружие",
                           "Сломал оружие",
                           "Пропуск остатка хода",
                           "Пропуск следующего хода",
                           "Нанес повреждение себе",
                           "Определить еще одно событие"};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(CritFaultFlagCaptions()[i], W(fault[i])) << i;
}

// ---- spells ------------------------------------------------------------------------------------

TEST(Spell, DefaultsAndLayout) {
    TSpell s;
    EXPECT_EQ(s.DemandCount(), 0);
    EXPECT_EQ(s.SkillGroup, 0);
    EXPECT_EQ(s.Circle, 0);
    EXPECT_EQ(s.Cost, W("Нет"));
    EXPECT_EQ(s.Support, 0);
    EXPECT_EQ(s.SpeedUnit, 0);
    // Speed starts at 1, so the speed block of a new spell is not all zeros: unit 0, three padding
    // bytes, then 1.
    EXPECT_EQ(s.Speed, 1);
    EXPECT_EQ(s.Range, "0");
    EXPECT_EQ(s.Region.Targets, 0);
    EXPECT_EQ(s.Region.Area, 0);
    EXPECT_EQ(s.Region.Radius, "0");
    EXPECT_EQ(s.Components, 0);
    EXPECT_EQ(s.Material, 0);
    std::string expected = DefaultHead() + TBytes()
                                               .Zeros(4)
                                               .Zeros(8)
                                               .Str(W("Нет"))
                                               .U8(0)
                                               .U8(0)
                                               .Zeros(3)
                                               .I32(1)
                                               .Str("0")
                                               .Zeros(2)
                                               .Str("0")
                                               .U8(0)
                                               .Zeros(4)
                                               .Get();
    EXPECT_EQ(Hex(RecordOf(s)), Hex(expected));

    // Demands are written right after their count as pairs of Int32 in order of adding, ahead of
    // the skill group and circle. A negative object is stored as it is.
    s.AddDemand(4, 2);
    s.AddDemand(-1, 0);
    s.SkillGroup = 3;
    s.Circle = 5;
    s.Cost = "c";
    s.Support = 2;
    // Unit 9 has no entry in the name table, which covers 0 to 4, but it is kept and comes back
    // from loading unchanged.
    s.SpeedUnit = 9;
    s.Speed = -6;
    s.Range = "R";
    s.Region = {0x0B, 3, "Z"};
    s.Components = 0x05;
    s.Material = 8;
    expected = DefaultHead() + TBytes()
                                   .I32(2)
                                   .I32(4)
                                   .I32(2)
                                   .I32(-1)
                                   .I32(0)
                                   .I32(3)
                                   .I32(5)
                                   .Str("c")
                                   .U8(2)
                                   .U8(9)
                                   .Zeros(3)
                                   .I32(-6)
                                   .Str("R")
                                   .U8(0x0B)
                                   .U8(3)
                                   .Str("Z")
                                   .U8(5)
                                   .I32(8)
                                   .Get();
    EXPECT_EQ(Hex(RecordOf(s)), Hex(expected));

    std::string padded = expected;  // padding of the speed block is ignored when read
    // Adds up what precedes the unit byte: the head, the demand count (4), two demands (16), skill
    // group and circle (8), the cost string (4 + 1) and the support byte. The assertion on the
    // next line makes sure the sum is right before the bytes behind it are patched.
    size_t unit = DefaultHead().size() + 4 + 16 + 8 + TBytes().Str("c").Size() + 1;
    ASSERT_EQ(padded[unit], '\x09');
    padded[unit + 1] = padded[unit + 2] = padded[unit + 3] = '\x77';
    auto t = LoadRecord<TSpell>(padded);
    EXPECT_EQ(t.Demands, s.Demands);
    EXPECT_EQ(t.SpeedUnit, 9);
    EXPECT_EQ(t.Speed, -6);
    EXPECT_EQ(t.Region, s.Region);
    EXPECT_EQ(t.Material, 8);
}

TEST(Spell, DemandOperations) {
    TSpell s;
    s.AddDemand(5, 1);
    // Unlike a class's allowances, demands may repeat an object. Lookups return the first match,
    // so DemandValue(5) is 1 and the 2 stays hidden until the first entry is deleted.
    s.AddDemand(5, 2);
    s.AddDemand(6, 3);
    EXPECT_EQ(s.DemandCount(), 3);
    EXPECT_EQ(s.IndexOfDemand(5), 0);
    EXPECT_EQ(s.DemandValue(5), 1);
    EXPECT_EQ(s.IndexOfDemand(7), -1);
    // A missing demand reads as 0, the same as a stored demand with value 0. IndexOfDemand, with
    // its -1, is the way to tell them apart.
    EXPECT_EQ(s.DemandValue(7), 0);
    for (int32_t bad : {-1, 3}) {
        s.DeleteDemand(bad);
        EXPECT_EQ(s.DemandCount(), 3);
    }
    s.DeleteDemand(0);
    EXPECT_EQ(s.GetDemand(0), (TSpellDemand{5, 2}));
    EXPECT_EQ(s.GetDemand(1), (TSpellDemand{6, 3}));
    s.ClearDemands();
    EXPECT_EQ(s.DemandCount(), 0);

    // A demand takes 8 bytes, so 100 of them need 800 and only 60 bytes follow. This covers a
    // believable count that the data cannot hold, next to the two extreme ones.
    for (int32_t n : {-1, INT32_MAX, 100}) {
        std::string hostile = DefaultHead() + TBytes().I32(n).Zeros(60).Get();
        TSpell e;
        TReader r(hostile);
        coretest::TAllocationProbe probe;
        EXPECT_THROW(e.LoadFromFile(r), TReadError) << n;
        EXPECT_LT(probe.Largest(), 4096u) << n;
    }
}

TEST(Spell, NameTables) {
    const char* support[] = {"Нет", "Слабая", "Средняя", "Сильная", "Полная"};
    const char* units[] = {"ПД", "раундов", "минут", "часов", "дней"};
    const char* areas[] = {"", "Клетка", "Объемная клетка", "Круг", "Cфера"};
    // All three tables have five entries, so one loop serves them. Area 0 has an empty name,
    // whereas support 0 has a word of its own.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(SpellSupportNames()[i], W(support[i]));
        EXPECT_EQ(SpellSpeedUnitNames()[i], W(units[i]));
        EXPECT_EQ(SpellAreaNames()[i], W(areas[i]));
    }
    // The Cyrillic letter looks identical but is byte 0xD1 in Windows-1251. Retyping the word in
    // either place with that letter would change the stored text without any visible difference,
    // and this check would show where.
    EXPECT_EQ(SpellAreaNames()[4][0], 'C');  // the Latin letter
}

}  // namespace
