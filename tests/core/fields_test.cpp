// The one description of the fields of every record: its tables of columns, reading and writing
// one cell through a column (seen by the comparison as exactly that field), the references of a
// cell by the reference relation, the checks of a value from outside, captions and words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_test_support.h"
#include "fields_test_support.h"
#include "uDiff.h"
#include "uFields.h"
#include "uUtils.h"

namespace {

// Keeps the table's own column order, so ColumnsOfEveryTable pins the order of the columns as well
// as which ones exist.
std::vector<std::string> PathsOf(const TTableInfo& table) {
    std::vector<std::string> paths;
    for (const TColumn& column : table.Columns)
        paths.push_back(column.Path);
    return paths;
}

using TPaths = std::vector<std::string>;
// These four columns open the table of every list. Tables of arrays lack them, so their expected
// paths below are written without WithHead.
const TPaths kHead = {"Standard", "Code", "Name", "Description"};

// Works on a copy, so the shared kHead stays at four entries: WithHead({"Perk"}) gives five paths
// and the next call starts from four again.
TPaths WithHead(TPaths rest) {
    TPaths paths = kHead;
    paths.insert(paths.end(), rest.begin(), rest.end());
    return paths;
}

TEST(Fields, ColumnsOfEveryTable) {
    // Twelve lists, then five arrays named "List.Array". The skills of a race are single columns
    // of the list's own table, while those of a class are rows and so have a table of their own.
    // Paths in an array's table start with the key of the array, which EveryCellWritesItsOwnField
    // relies on.
    const std::vector<std::pair<std::string, TPaths>> cases = {
        {"Attributes", WithHead({"Fixed", "StartOnly", "Group", "Ident", "Formula", "AbsMin",
                                 "Measure", "Min", "Max"})},
        {"Classes", WithHead({"Perk"})},
        {"Races", WithHead({"Skills.SkillGroup", "Skills.Available", "Perk"})},
        {"Perks", WithHead({"Group", "PrizeLevel", "Count"})},
        {"Traits", WithHead({"Fixed", "Group"})},
        {"SkillGroups", kHead},
        {"Skills", WithHead({"SkillGroup", "Penalty", "Ident", "Formula", "Resist"})},
        {"Weapons", WithHead({"Price", "Weight", "Perk"})},
        {"Armors", WithHead({"Group", "Price", "Weight", "Perk"})},
        {"Items", WithHead({"Price", "Weight", "Perk"})},
        {"CritTables", kHead},
        {"Spells",
         WithHead({"SkillGroup", "Circle", "Cost", "Support", "SpeedUnit", "Speed", "Range",
                   "Region.Targets", "Region.Area", "Region.Radius", "Components", "Material"})},
        {"Classes.Skills", {"Skills.SkillGroup", "Skills.Available"}},
        {"Perks.Changes", {"Changes.Kind", "Changes.Object", "Changes.Delta"}},
        {"Weapons.Attacks",
         {"Attacks.Name", "Attacks.Kind", "Attacks.Hold", "Attacks.Skill", "Attacks.MinStrength",
          "Attacks.DmgCount", "Attacks.DmgDice", "Attacks.DmgBonus", "Attacks.Range",
          "Attacks.Bonus", "Attacks.CritBonus", "Attacks.CritTable", "Attacks.AP",
          "Attacks.ReloadAP"}},
        {"CritTables.Events", {"Events.Text", "Events.Flags", "Events.Attr"}},
        {"Spells.Demands", {"Demands.Skill", "Demands.Value"}},
    };
    for (const auto& [name, paths] : cases) {
        const TTableInfo* table = TableOfName(name);
        // Must stop the test here, as the next lines dereference the table.
        ASSERT_NE(table, nullptr) << name;
        EXPECT_EQ(PathsOf(*table), paths) << name;
        EXPECT_EQ(table->Name, name);
    }
    // Matches the five dotted names above, so a new array fails here until it gets a case of its
    // own.
    EXPECT_EQ(ArrayTables().size(), 5u);
    // The path of a plain column names no table, and names are matched by case.
    EXPECT_EQ(TableOfName("Weapons.Price"), nullptr);
    EXPECT_EQ(TableOfName("weapons"), nullptr);
    // A null AppendRow marks an array whose number of rows is fixed, so callers have to test for
    // it or know that rows exist before calling.
    EXPECT_EQ(ArrayTable(rlCritTables, "Events")->AppendRow, nullptr);  // always 20 rows
    EXPECT_NE(ArrayTable(rlWeapons, "Attacks")->AppendRow, nullptr);
}

// A set with one element of every list and one row in every array.
void OneOfEach(TRuleSet& rs) {
    // The row count is tested before AppendRow is called. That order matters for the Events of a
    // critical table: they already have rows and their AppendRow is null, so the call is never
    // reached. Afterwards row 0 exists in every array.
    ForEachRuleList(rs, [](RuleList list, auto& elements) {
        auto* element = elements.AddNew();
        for (const TTableInfo& table : ArrayTables())
            if (table.List == list && table.RowCount(*element) == 0) table.AppendRow(*element);
    });
}

// Needs a set filled by OneOfEach, since the pointer is used without a null check. ElementAt
// returns a const element; casting that away is valid because the set itself is passed as
// non-const.
TAtom& OnlyElement(TRuleSet& rs, RuleList list) {
    return *const_cast<TAtom*>(ElementAt(rs, list, 0));
}

// Every column of every table: a value written through it reads back, and the comparison of the
// set before and after sees exactly that field change, at the column's path (a row by index).
TEST(Fields, EveryCellWritesItsOwnField) {
    size_t checked = 0;
    for (const TTableInfo* table : coretest::AllTables()) {
        for (const TColumn& column : table->Columns) {
            if (column.Path == "Code") continue;  // a new code is another element to compare
            // A fresh pair for each column keeps earlier writes out of the comparison, so exactly
            // one change can be expected.
            TRuleSet before, after;
            OneOfEach(before);
            OneOfEach(after);
            after.Stamp = before.Stamp;  // random in a new set
            TAtom& element = OnlyElement(after, table->List);
            // Owns the characters that value.Text views when the column holds text, so it has to
            // live until the last comparison with value.
            std::string keep;
            // A number goes up by one, or down by one when it is at the field's maximum: 0 becomes
            // 1. A text gets an "x" in front of its first ten bytes, so "ab" becomes "xab".
            const TCellValue value = coretest::OtherValue(column, column.Read(element, 0), keep);
            // Checked before writing, so that a failure further down is about Read, Write or the
            // comparison and not about an unacceptable value.
            ASSERT_EQ(column.Check(value), "") << table->Name << " " << column.Path;
            column.Write(element, 0, value);
            const TCellValue back = column.Read(element, 0);
            EXPECT_EQ(back.Int, value.Int) << column.Path;
            EXPECT_EQ(back.Text, value.Text) << column.Path;

            const auto changes = DiffRuleSets(before, after);
            // Changes[0] is read below, so any other count must end the test; the message names up
            // to two of the changed fields.
            ASSERT_EQ(changes.size(), 1u) << table->Name << " " << column.Path << ": "
                                          << (changes.empty() ? "" : changes[0].Field) << " "
                                          << (changes.size() > 1 ? changes[1].Field : "");
            std::string path = column.Path;
            // The comparison names the row and the column path does not. For "Attacks.Name" the
            // key "Attacks" has 7 characters, so "[0]" goes in at position 7 and gives
            // "Attacks[0].Name".
            if (table->Array) path.insert(table->Array->Key.size(), "[0]");
            EXPECT_EQ(changes[0].Field, path);
            EXPECT_EQ(changes[0].List, table->List);
            ++checked;
        }
    }
    // A floor against a loop that silently visits little. With the tables listed in
    // ColumnsOfEveryTable there are 93 list columns and 24 array columns; less the 12 skipped
    // "Code" columns, 105 are checked.
    EXPECT_GT(checked, 60u);
}

// Which list a code cell names follows the reference relation, also where another field of the
// element decides it.
TEST(Fields, ReferenceOfACellFollowsTheRelation) {
    // The element belongs to no set: RefTarget decides from the fields of the element alone. The
    // answer rlGeneral means that the cell names no list at present.
    TAttribute attribute;
    const TColumn& min = *ListTable(rlAttributes).Find("Min");
    attribute.Group = agPrimary;
    EXPECT_EQ(min.RefTarget(attribute), rlAttributes);
    attribute.Group = agSecondary;
    EXPECT_EQ(min.RefTarget(attribute), rlGeneral);
    // Field describes the column for all elements, so Ref stays rlAttributes even while this
    // attribute's group makes RefTarget answer rlGeneral; When holds the condition.
    EXPECT_EQ(min.Field->Ref, rlAttributes);
    EXPECT_EQ(min.Field->When, TRefWhen::PrimaryGroup);

    TPerk perk;
    const TTableInfo& changes = *ArrayTable(rlPerks, "Changes");
    const TColumn& object = *changes.Find("Changes.Object");
    // Adds one change per kind, so the row index equals the kind in the loop below. Kinds 0 and 5
    // lie outside the four offered as choices, 1 to 4, and must still get the same answer from
    // both sides.
    for (int32_t kind = 0; kind <= 5; ++kind)
        perk.AddChange(static_cast<uint8_t>(kind), 1, 0);
    for (int32_t kind = 0; kind <= 5; ++kind)
        EXPECT_EQ(object.RefTarget(perk, static_cast<size_t>(kind)), ChangeObjectList(kind));
    // Ties the loop above to a known list; without it both sides could agree on a wrong one.
    EXPECT_EQ(ChangeObjectList(2), rlSkills);
    EXPECT_TRUE(object.Field->IsCodeRef());

    TCritTable table;
    // Only row 3 gets the flag. Row 2 keeps its default and shows that the decision is taken per
    // row, not per table.
    table.Events[3].Flags = chLoseAttr;
    const TColumn& attr = *ArrayTable(rlCritTables, "Events")->Find("Events.Attr");
    EXPECT_EQ(attr.RefTarget(table, 3), rlAttributes);
    EXPECT_EQ(attr.RefTarget(table, 2), rlGeneral);

    TRace race;
    EXPECT_EQ(ListTable(rlRaces).Find("Skills.SkillGroup")->RefTarget(race), rlSkillGroups);
    TWeapon weapon;
    weapon.AddAttack();
    const TTableInfo& attacks = *ArrayTable(rlWeapons, "Attacks");
    EXPECT_EQ(attacks.Find("Attacks.CritTable")->RefTarget(weapon, 0), rlCritTables);
    EXPECT_EQ(attacks.Find("Attacks.Range")->RefTarget(weapon, 0), rlGeneral);
    // A plain number has no RefOf at all, unlike Min above, which is a reference that may be
    // switched off.
    EXPECT_EQ(attacks.Find("Attacks.Range")->RefOf, nullptr);

    // Formulas name by Ident, and are no code cells.
    const TColumn& formula = *ListTable(rlSkills).Find("Formula");
    EXPECT_EQ(formula.Field->Ref, rlByIdent);
    EXPECT_FALSE(formula.Field->IsCodeRef());
    EXPECT_EQ(ListTable(rlSpells).Find("Region.Radius")->Field->Ref, rlByIdent);
}

// Every code cell the description marks is a reference of the relation in some element, and
// every reference of the relation in a filled set is a column marked so.
TEST(Fields, DescriptionAndRelationAgree) {
    TRuleSet filled;
    coretest::FillEveryKind(filled);
    const TRuleSet& rs = filled;
    size_t seen = 0;
    ForEachReferenceInSet(rs, [&](RuleList list, int32_t index, const TConstRef& ref) {
        // These references belong to no list of elements, so there is no table to look them up in;
        // they are not counted in seen either.
        if (list == rlGeneral) return;
        std::string path(ref.Path.Field);
        // Rebuilds the column path without the row: field "Changes" with sub "Object" gives
        // "Changes.Object". The row number then only chooses between the array's table and the
        // list's own.
        if (!ref.Path.Sub.empty()) path += "." + std::string(ref.Path.Sub);
        const TTableInfo* table =
            ref.Path.Row >= 0 ? ArrayTable(list, ref.Path.Field) : &ListTable(list);
        // Inside the lambda a failed ASSERT leaves only this call. The walk goes on with the next
        // reference, and the failed one is not counted.
        ASSERT_NE(table, nullptr) << path;
        const TColumn* column = table->Find(path);
        ASSERT_NE(column, nullptr) << path;
        // Holds in both directions: a formula must sit in a column marked rlByIdent, and a code
        // must not.
        EXPECT_EQ(column->Field->Ref == rlByIdent, ref.Formula != nullptr) << path;
        if (ref.Code) {
            const TAtom& element = *ElementAt(rs, list, index);
            // Row is negative for a cell outside an array; it is raised to 0 first, because a
            // negative number cast to size_t would become a huge index.
            EXPECT_EQ(column->RefTarget(element, static_cast<size_t>(std::max(ref.Path.Row, 0))),
                      ref.Target)
                << path;
            // Where the kind of a change picks the list, one fixed Ref cannot equal every target,
            // so only RefTarget is compared for such columns.
            if (!column->Field->ChangeKindRef) {
                EXPECT_EQ(column->Field->Ref, ref.Target) << path;
            }
        }
        ++seen;
    });
    // Guards against passing because the walk found nothing to check.
    EXPECT_GT(seen, 15u);
}

TEST(Fields, ChecksOfAValueFromOutside) {
    const TTableInfo& attacks = *ArrayTable(rlWeapons, "Attacks");
    const TTableInfo& attributes = ListTable(rlAttributes);
    // The length is given because a string built from the bare literal would stop at the zero and
    // hold only "a".
    const std::string nul("a\0", 2);
    // One character over the limit of Attacks.Name; its view without the first character has
    // exactly 30 and passes. The cases only view this string and the one above, so both must
    // outlive them.
    const std::string thirtyOne(31, 'a');
    struct TCase {
        const TColumn* Column;
        TCellValue Value;
        std::string Expected;  // the start of the reason, empty for a value that passes
    };
    // Numbers are tried on both sides of a bound: 255 passes and 256 does not, -2147483648 passes
    // and 2147483648, one above the 32-bit maximum, does not. Whether an empty text passes depends
    // on the column: Description and Attacks.Name accept it, while Name, Formula and Cost refuse
    // it.
    const TCase cases[] = {
        {attributes.Find("Group"), {255, {}}, ""},
        {attributes.Find("Group"), {256, {}}, "256 is out of range 0..255"},
        {attributes.Find("Group"), {-1, {}}, "-1 is out of range 0..255"},
        {attributes.Find("AbsMin"), {-2147483648LL, {}}, ""},
        {attributes.Find("AbsMin"), {2147483648LL, {}}, "2147483648 is out of range"},
        {attributes.Find("Fixed"), {2, {}}, "2 is out of range 0..1"},
        {attributes.Find("Name"), {0, ""}, "must not be empty"},
        {attributes.Find("Formula"), {0, ""}, "must not be empty"},
        {attributes.Find("Description"), {0, ""}, ""},
        {attributes.Find("Ident"), {0, nul}, "must not end in U+0000"},
        {attacks.Find("Attacks.Name"), {0, std::string_view(thirtyOne).substr(1)}, ""},
        {attacks.Find("Attacks.Name"), {0, thirtyOne}, "longer than 30 characters (31)"},
        {attacks.Find("Attacks.Name"), {0, ""}, ""},
        {ArrayTable(rlCritTables, "Events")->Find("Events.Flags"), {65535, {}}, ""},
        {ListTable(rlSpells).Find("Cost"), {0, ""}, "must not be empty"},
    };
    for (const TCase& c : cases) {
        ASSERT_NE(c.Column, nullptr);
        const std::string reason = c.Column->Check(c.Value);
        // A passing value needs its own branch: every string starts with the empty string, so
        // starts_with would accept any reason.
        if (c.Expected.empty())
            EXPECT_EQ(reason, "") << c.Column->Path;
        else
            EXPECT_TRUE(reason.starts_with(c.Expected)) << c.Column->Path << ": " << reason;
    }
    EXPECT_EQ(attributes.Find("Name")->EmptyReadsAs, W("Новый"));
    EXPECT_EQ(ListTable(rlSpells).Find("Region.Radius")->EmptyReadsAs, "0");
}

TEST(Fields, CaptionsBoundsAndWords) {
    // Every column has the editor's caption.
    for (int32_t list = 0; list < RuleListCount; ++list)
        for (const TColumn& column : ListTable(static_cast<RuleList>(list)).Columns)
            EXPECT_FALSE(column.Field->CaptionText().empty()) << column.Path;
    for (const TTableInfo& table : ArrayTables())
        for (const TColumn& column : table.Columns)
            EXPECT_FALSE(column.Field->CaptionText().empty()) << column.Path;

    const TTableInfo& attacks = *ArrayTable(rlWeapons, "Attacks");
    EXPECT_EQ(attacks.Find("Attacks.MinStrength")->Field->CaptionText(), W("Мин. сила"));
    EXPECT_EQ(attacks.Find("Attacks.MinStrength")->Field->PanelMin, 1);
    // A column without a lower bound holds kNoPanelBound, which keeps it apart from a real bound
    // of 0 such as that of Price.
    EXPECT_EQ(attacks.Find("Attacks.DmgBonus")->Field->PanelMin, kNoPanelBound);
    EXPECT_EQ(ListTable(rlItems).Find("Price")->Field->PanelMin, 0);
    EXPECT_EQ(ArrayTable(rlSpells, "Demands")->Find("Demands.Value")->Field->PanelMin, 1);
    EXPECT_EQ(ListTable(rlAttributes).Find("Standard")->Field->CaptionText(), Captions().Standard);

    // Serves both tables below; for flags Base is left at 0 and is not compared.
    struct TWords {
        const TFieldInfo* Field;
        int32_t Base;
        size_t Count;
        std::string First;
    };
    // Base is the number of the first word: Changes.Kind with base 1 and four words covers 1 to 4,
    // and the group of a trait covers 1 and 2. The first word of Region.Area is expected to be
    // empty.
    const TWords choices[] = {
        {attacks.Find("Attacks.Kind")->Field, 0, 7, W("Удар")},
        {ArrayTable(rlPerks, "Changes")->Find("Changes.Kind")->Field, 1, 4, W("Характеристика")},
        {ListTable(rlSpells).Find("SpeedUnit")->Field, 0, 5, W("ПД")},
        {ListTable(rlSpells).Find("Support")->Field, 0, 5, W("Нет")},
        {ListTable(rlSpells).Find("Region.Area")->Field, 0, 5, ""},
        {ListTable(rlAttributes).Find("Group")->Field, 0, 4, W("Первичные")},
        {ListTable(rlTraits).Find("Group")->Field, 1, 2, W("Свойства персонажа")},
        {ListTable(rlPerks).Find("Group")->Field, 1, 5, W("Расовые особенности")},
        {ListTable(rlArmors).Find("Group")->Field, 0, 6, W("Броня головы")},
    };
    for (const TWords& c : choices) {
        // Choices is null for a field without words, so it is tested before the call, and the
        // count is tested before the first word is taken.
        ASSERT_NE(c.Field->Choices, nullptr) << c.Field->Key;
        EXPECT_EQ(c.Field->ChoiceBase, c.Base) << c.Field->Key;
        ASSERT_EQ(c.Field->Choices().size(), c.Count) << c.Field->Key;
        EXPECT_EQ(c.Field->Choices()[0], c.First) << c.Field->Key;
    }
    // A second word shows that the order holds beyond the first entry.
    EXPECT_EQ(ListTable(rlArmors).Find("Group")->Field->Choices()[1], W("Броня рук"));
    const TWords flags[] = {
        {ArrayTable(rlCritTables, "Events")->Find("Events.Flags")->Field, 0, 10,
         W("Поражение крит. хитам")},
        {ListTable(rlSpells).Find("Region.Targets")->Field, 0, 4, W("Автор")},
        {ListTable(rlSpells).Find("Components")->Field, 0, 3, W("Слова")},
    };
    for (const TWords& c : flags) {
        ASSERT_NE(c.Field->Flags, nullptr) << c.Field->Key;
        ASSERT_EQ(c.Field->Flags().size(), c.Count) << c.Field->Key;
        EXPECT_EQ(c.Field->Flags()[0], c.First) << c.Field->Key;
    }
    // A text column offers no list of words, and a null Choices is how callers can tell.
    EXPECT_EQ(ListTable(rlSpells).Find("Cost")->Field->Choices, nullptr);
}

}  // namespace
