// The reference relation: every field that names an element, the names of formulas, the order of
// the references to one element, and rewriting them.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "uReferences.h"
#include "uValidation.h"

namespace {

// "Weapons 1 Attacks[0].Skill", or "general ArmorSkill".
std::string Describe(const TReferrer& r) {
    // The general data is a single record and not a list, so its line carries no index; its key is
    // also the empty string, hence the literal word here.
    if (r.List == rlGeneral) return "general " + r.Path.Text();
    return std::string(RuleListKey(r.List)) + " " + std::to_string(r.Index) + " " + r.Path.Text();
}

// Keeps the order and any repeats of what was found, so comparing the result with an expected
// vector checks place, order and number of hits at once.
std::vector<std::string> Describe(const std::vector<TReferrer>& found) {
    std::vector<std::string> lines;
    for (const TReferrer& r : found)
        lines.push_back(Describe(r));
    return lines;
}

// One element of every list that can be named, each the first of its list: the targets. None of
// them refers to anything.
void AddTargets(TRuleSet& rs) {
    TAttribute* strength = rs.Attributes.AddNew();
    // The formulas in the table below name this attribute by its Ident, so the word here and the
    // words there must stay the same. W turns the UTF-8 literal into the CP1251 bytes that the
    // rule set works with.
    strength->Ident = W("Сил");
    // A bare number holds no names, so the target refers to nothing. The spell's Range of "1"
    // below serves the same end.
    strength->Formula = "10";
    rs.Classes.AddNew();
    rs.Races.AddNew();
    rs.Perks.AddNew();
    rs.Traits.AddNew();
    rs.SkillGroups.AddNew();
    // The second name that the formulas use: it stands for the first skill, as the attribute's
    // Ident stands for the first attribute.
    rs.Skills.AddNew()->Ident = W("Фех");
    rs.Weapons.AddNew();
    rs.Armors.AddNew();
    rs.Items.AddNew();
    rs.CritTables.AddNew();
    rs.Spells.AddNew()->Range = "1";
}

// The list must not be empty, since the element is dereferenced unchecked. The code is read and
// not assumed to be 1, because attribute and trait lists may start their numbering at 300.
int32_t FirstCode(const TRuleSet& rs, RuleList list) {
    return ElementAt(rs, list, 0)->Code;
}

// A referrer appended to a list; the code of the target is that of the list's first element.
template <class L>
auto& Append(L& list) {
    // The reference stays good while more elements are added, since the lists do not move their
    // elements.
    return *list.AddNew();
}

struct RefCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* Name;
    // The list whose first element is searched for; its code is what Add receives. Cases that work
    // through a formula ignore that code, because formulas name elements by Ident.
    RuleList Target;
    // Adds a referrer (with one field naming the target) and says what it expects to be found:
    // "List index Path", or nothing where the field is no reference.
    std::function<std::optional<std::string>(TRuleSet&, int32_t code)> Add;
};

// Takes the index of the last element, so it must be called after the referrer was appended. With
// the targets at index 0, PrimaryMin alone gives "Attributes 1 Min"; when all cases share one set,
// PrimaryMax after it gives "Attributes 2 Max".
std::string At(RuleList list, const TRuleSet& rs, const std::string& path) {
    return std::string(RuleListKey(list)) + " " +
           std::to_string(WithList(rs, list, [](const auto& l) { return l.LastIndex(); })) + " " +
           path;
}

// The order of the entries matters: the test that applies them all to one set expects the hits for
// each target in this order. A new case belongs where its field stands in the JSON form, not at
// the end.
const std::vector<RefCase>& Cases() {
    static const std::vector<RefCase> cases = {
        {"ArmorSkill", rlSkills,
         [](TRuleSet& rs, int32_t c) {
             rs.ArmorSkill = c;
             return std::optional<std::string>("general ArmorSkill");
         }},
        {"CritSkill", rlSkills,
         [](TRuleSet& rs, int32_t c) {
             rs.CritSkill = c;
             return std::optional<std::string>("general CritSkill");
         }},
        {"DodgeSkill", rlSkills,
         [](TRuleSet& rs, int32_t c) {
             rs.DodgeSkill = c;
             return std::optional<std::string>("general DodgeSkill");
         }},
        {"NaturalHand", rlWeapons,
         [](TRuleSet& rs, int32_t c) {
             rs.NaturalHand = c;
             return std::optional<std::string>("general NaturalHand");
         }},
        {"NaturalFoot", rlWeapons,
         [](TRuleSet& rs, int32_t c) {
             rs.NaturalFoot = c;
             return std::optional<std::string>("general NaturalFoot");
         }},
        {"NaturalHead", rlWeapons,
         [](TRuleSet& rs, int32_t c) {
             rs.NaturalHead = c;
             return std::optional<std::string>("general NaturalHead");
         }},
        {"PrimaryMin", rlAttributes,
         [](TRuleSet& rs, int32_t c) {
             TAttribute& a = Append(rs.Attributes);
             // The group decides what the bounds mean: in a primary attribute Min and Max hold
             // codes of attributes, so the group must be set for the field to count.
             a.Group = agPrimary;
             a.Min = c;
             return std::optional(At(rlAttributes, rs, "Min"));
         }},
        {"PrimaryMax", rlAttributes,
         [](TRuleSet& rs, int32_t c) {
             TAttribute& a = Append(rs.Attributes);
             a.Group = agPrimary;
             a.Max = c;
             return std::optional(At(rlAttributes, rs, "Max"));
         }},
        {"SecondaryBoundsAreNoReference", rlAttributes,
         [](TRuleSet& rs, int32_t c) {
             TAttribute& a = Append(rs.Attributes);
             a.Group = agSecondary;
             // Both bounds hold the real code of the target, so only the group keeps them from
             // being found.
             a.Min = a.Max = c;
             return std::optional<std::string>();
         }},
        {"AttributeFormula", rlAttributes,
         [](TRuleSet& rs, int32_t) {
             Append(rs.Attributes).Formula = W("(Сил+Сил)*2");  // twice: one reference
             return std::optional(At(rlAttributes, rs, "Formula"));
         }},
        {"ClassAllowance", rlSkillGroups,
         [](TRuleSet& rs, int32_t c) {
             TClass& k = Append(rs.Classes);
             // A row naming some other code comes first, so the wanted row has index 1 and the
             // path shows whether the index is right. The same trick is used for the perk changes
             // and the spell demands below.
             k.AddSkills(c + 100, 1);
             k.AddSkills(c, 2);
             return std::optional(At(rlClasses, rs, "Skills[1].SkillGroup"));
         }},
        {"ClassPerk", rlPerks,
         [](TRuleSet& rs, int32_t c) {
             Append(rs.Classes).Perk = c;
             return std::optional(At(rlClasses, rs, "Perk"));
         }},
        {"RaceAllowance", rlSkillGroups,
         [](TRuleSet& rs, int32_t c) {
             // A race has one allowance and not a list of them, so the path has no index.
             Append(rs.Races).Skills = {c, 3};
             return std::optional(At(rlRaces, rs, "Skills.SkillGroup"));
         }},
        {"RacePerk", rlPerks,
         [](TRuleSet& rs, int32_t c) {
             Append(rs.Races).Perk = c;
             return std::optional(At(rlRaces, rs, "Perk"));
         }},
        {"AttributeChange", rlAttributes,
         [](TRuleSet& rs, int32_t c) {
             TPerk& p = Append(rs.Perks);
             // The kind of a change decides which list its Object names. This first row names a
             // skill and must not be taken for an attribute.
             p.AddChange(ckSkillChange, c + 100, 1);
             p.AddChange(ckAttributeChange, c, 1);
             return std::optional(At(rlPerks, rs, "Changes[1].Object"));
         }},
        {"SkillChange", rlSkills,
         [](TRuleSet& rs, int32_t c) {
             Append(rs.Perks).AddChange(ckSkillChange, c, 1);
             return std::optional(At(rlPerks, rs, "Changes[0].Object"));
         }},
        {"PropertyChange", rlTraits,
         [](TRuleSet& rs, int32_t c) {
             Append(rs.Perks).AddChange(ckPropertyChange, c, 1);
             return std::optional(At(rlPerks, rs, "Changes[0].Object"));
         }},
        {"LevelChangeIsNoReference", rlAttributes,
         [](TRuleSet& rs, int32_t c) {
             // The Object holds the attribute's code, yet with this kind of change it names no
             // element.
             Append(rs.Perks).AddChange(ckLevelChange, c, 1);
             return std::optional<std::string>();
         }},
        {"SkillGroupOfSkill", rlSkillGroups,
         [](TRuleSet& rs, int32_t c) {
             Append(rs.Skills).SkillGroup = c;
             return std::optional(At(rlSkills, rs, "SkillGroup"));
         }},
        {"Resist", rlAttributes,
         [](TRuleSet& rs, int32_t c) {
             Append(rs.Skills).Resist = c;
             return std::optional(At(rlSkills, rs, "Resist"));
         }},
        {"SkillFormula", rlSkills,
         [](TRuleSet& rs, int32_t) {
             Append(rs.Skills).Formula = W("Фех/3");
             return std::optional(At(rlSkills, rs, "Formula"));
         }},
        {"SkillFormulaNamingAnAttribute", rlAttributes,
         [](TRuleSet& rs, int32_t) {
             // A skill's formula may name attributes as well as skills, so the search for either
             // target has to read it.
             Append(rs.Skills).Formula = W("Сил");
             return std::optional(At(rlSkills, rs, "Formula"));
         }},
        {"NameInsideAnotherNameIsNoReference", rlAttributes,
         [](TRuleSet& rs, int32_t) {
             // Three near misses: a longer name that begins with the wanted one, the name right
             // after a digit, and the name right after a point.
             Append(rs.Skills).Formula = W("Сила+2Сил+1.Сил");
             return std::optional<std::string>();
         }},
        {"WeaponPerk", rlPerks,
         [](TRuleSet& rs, int32_t c) {
             Append(rs.Weapons).Perk = c;
             return std::optional(At(rlWeapons, rs, "Perk"));
         }},
        {"AttackSkill", rlSkills,
         [](TRuleSet& rs, int32_t c) {
             TWeapon& w = Append(rs.Weapons);
             w.AddAttack();
             w.AddAttack();
             // Only the second attack is set, so the path must carry index 1.
             w.Attacks[1].Skill = c;
             return std::optional(At(rlWeapons, rs, "Attacks[1].Skill"));
         }},
        {"AttackCritTable", rlCritTables,
         [](TRuleSet& rs, int32_t c) {
             TWeapon& w = Append(rs.Weapons);
             w.AddAttack();
             w.Attacks[0].CritTable = c;
             return std::optional(At(rlWeapons, rs, "Attacks[0].CritTable"));
         }},
        {"ArmorPerk", rlPerks,
         [](TRuleSet& rs, int32_t c) {
             Append(rs.Armors).Perk = c;
             return std::optional(At(rlArmors, rs, "Perk"));
         }},
        {"ItemPerk", rlPerks,
         [](TRuleSet& rs, int32_t c) {
             Append(rs.Items).Perk = c;
             return std::optional(At(rlItems, rs, "Perk"));
         }},
        {"LostAttribute", rlAttributes,
         [](TRuleSet& rs, int32_t c) {
             // The attribute counts because chLoseAttr is among the flags; chFall is set beside it
             // to show that other flags do not hide it.
             Append(rs.CritTables).Events[3] = {"", chLoseAttr | chFall, c};
             return std::optional(At(rlCritTables, rs, "Events[3].Attr"));
         }},
        {"RowWithoutLoseAttrIsNoReference", rlAttributes,
         [](TRuleSet& rs, int32_t c) {
             // The same code in the same row, but without chLoseAttr the attribute is not a
             // reference.
             Append(rs.CritTables).Events[3] = {"", chFall, c};
             return std::optional<std::string>();
         }},
        {"Material", rlItems,
         [](TRuleSet& rs, int32_t c) {
             Append(rs.Spells).Material = c;
             return std::optional(At(rlSpells, rs, "Material"));
         }},
        {"SpellSkillGroup", rlSkillGroups,
         [](TRuleSet& rs, int32_t c) {
             Append(rs.Spells).SkillGroup = c;
             return std::optional(At(rlSpells, rs, "SkillGroup"));
         }},
        {"Demand", rlSkills,
         [](TRuleSet& rs, int32_t c) {
             TSpell& s = Append(rs.Spells);
             s.AddDemand(c + 100, 1);
             s.AddDemand(c, 2);
             return std::optional(At(rlSpells, rs, "Demands[1].Skill"));
         }},
        {"SpellRange", rlSkills,
         [](TRuleSet& rs, int32_t) {
             Append(rs.Spells).Range = W("Фех*10");
             return std::optional(At(rlSpells, rs, "Range"));
         }},
        {"SpellRadius", rlAttributes,
         [](TRuleSet& rs, int32_t) {
             Append(rs.Spells).Region.Radius = W("Сил");
             return std::optional(At(rlSpells, rs, "Region.Radius"));
         }},
    };
    return cases;
}

class EveryReference : public testing::TestWithParam<RefCase> {};

TEST_P(EveryReference, IsFoundOnceWhereItIs) {
    const RefCase& c = GetParam();
    TRuleSet rs;
    AddTargets(rs);
    // Nothing may name the target yet; otherwise a later hit could not be put down to the case.
    ASSERT_TRUE(FindReferences(rs, c.Target, FirstCode(rs, c.Target)).empty());
    const std::optional<std::string> expected = c.Add(rs, FirstCode(rs, c.Target));
    std::vector<std::string> want;
    // For the cases that are no reference the expected list stays empty, so a false hit fails just
    // as a missed one does.
    if (expected) want.push_back(*expected);
    EXPECT_EQ(Describe(FindReferences(rs, c.Target, FirstCode(rs, c.Target))), want);
}

// The references to an element that is about to go, cleared in every element and the general
// data as a safe delete clears them: afterwards no code field names it, and the reference check
// finds nothing more to repair than it did before (a demand or allowance row is gone, not left
// naming 0, which the check would remove and count).
TEST_P(EveryReference, ClearedBeforeADeleteLeaveTheCheckNothingToRepair) {
    const RefCase& c = GetParam();
    TRuleSet rs;
    AddTargets(rs);
    const int32_t code = FirstCode(rs, c.Target);
    c.Add(rs, code);
    // Counts the fields that hold the code itself. A reference without a Code, as a formula naming
    // an Ident, is passed over, since there is no code to clear.
    auto codeFieldsNaming = [&] {
        int32_t naming = 0;
        ForEachReferenceInSet(std::as_const(rs), [&](RuleList, int32_t, const TConstRef& ref) {
            if (ref.Code && ref.Target == c.Target && *ref.Code == code) ++naming;
        });
        return naming;
    };
    const int32_t namingBefore = codeFieldsNaming();
    // The baseline need not be zero: some cases add a row with a code that no element has, and
    // only the change matters.
    const int64_t deadBefore = CountProblems(rs).DeadReferences;
    // This call is for the general data; the loop below goes through the elements of each list.
    // Both sums go into one count.
    int32_t cleared = ClearReferencesTo(rs, c.Target, code);
    ForEachRuleList(rs, [&](RuleList, auto& elements) {
        for (auto& element : elements)
            cleared += ClearReferencesTo(element, c.Target, code);
    });
    // The element goes last, after its references are cleared, as in a safe delete.
    WithList(rs, c.Target, [&](auto& elements) { elements.DeleteByCode(code); });
    // Each naming field is cleared exactly once, with a removed row counted like a field set to 0.
    // For formula cases and the cases that are no reference both sides are 0.
    EXPECT_EQ(cleared, namingBefore);
    EXPECT_EQ(codeFieldsNaming(), 0);
    EXPECT_EQ(CountProblems(rs).DeadReferences, deadBefore);
}

INSTANTIATE_TEST_SUITE_P(Table, EveryReference, testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(References, AllOfASetComeInTheOrderOfTheJsonForm) {
    // Every case at once. The table lists the general data and then the lists in the order of the
    // JSON form, so each target finds exactly its cases, in the order of the table.
    TRuleSet rs;
    AddTargets(rs);
    std::vector<std::pair<RuleList, std::string>> added;
    // The condition asks whether the case expects a hit at all. A case that expects none still
    // leaves its element in the set, where it must not disturb the others.
    for (const RefCase& c : Cases())
        if (auto found = c.Add(rs, FirstCode(rs, c.Target))) added.emplace_back(c.Target, *found);
    // The general data lies outside this range, as it can refer but not be referred to. Lists that
    // no case targets, such as classes and races, must come out empty.
    for (int32_t i = 0; i < RuleListCount; ++i) {
        const auto list = static_cast<RuleList>(i);
        std::vector<std::string> want;
        for (const auto& [target, found] : added)
            if (target == list) want.push_back(found);
        EXPECT_EQ(Describe(FindReferences(rs, list, FirstCode(rs, list))), want)
            << RuleListKey(list);
    }
}

TEST(References, FieldsOfOneElementComeInOrderAndRowsByIndex) {
    TRuleSet rs;
    AddTargets(rs);
    const int32_t skill = FirstCode(rs, rlSkills);
    // The spell is filled before the weapon and the general data, so the expected order can only
    // come from the layout of the set and not from the order of writing.
    TSpell& spell = Append(rs.Spells);
    spell.AddDemand(skill, 1);
    spell.AddDemand(skill, 2);
    spell.Range = W("Фех");
    // The name stands twice in one formula and gives one line, while two demand rows for the same
    // skill give two.
    spell.Region.Radius = W("Фех+Фех");
    TWeapon& weapon = Append(rs.Weapons);
    weapon.AddAttack();
    weapon.AddAttack();
    weapon.Attacks[0].Skill = weapon.Attacks[1].Skill = skill;
    rs.DodgeSkill = rs.ArmorSkill = skill;
    EXPECT_EQ(Describe(FindReferences(rs, rlSkills, skill)),
              (std::vector<std::string>{"general ArmorSkill", "general DodgeSkill",
                                        "Weapons 1 Attacks[0].Skill", "Weapons 1 Attacks[1].Skill",
                                        "Spells 1 Demands[0].Skill", "Spells 1 Demands[1].Skill",
                                        "Spells 1 Range", "Spells 1 Region.Radius"}));
}

TEST(References, TheTargetIsTheFirstElementWithTheCode) {
    TRuleSet rs;
    AddTargets(rs);
    TSkill& twin = Append(rs.Skills);  // same code as the first skill, another Ident
    // Both skills now share a code, and the one at index 0 answers for it.
    rs.Skills.SetCode(&twin, FirstCode(rs, rlSkills));
    twin.Ident = W("Лук");
    // This skill, at index 2, names the twin and so is not found; the next, at index 3, names the
    // first skill by its Ident and is the only hit.
    Append(rs.Skills).Formula = W("Лук");
    Append(rs.Skills).Formula = W("Фех");
    EXPECT_EQ(Describe(FindReferences(rs, rlSkills, FirstCode(rs, rlSkills))),
              (std::vector<std::string>{"Skills 3 Formula"}));
    EXPECT_TRUE(FindReferences(rs, rlSkills, 12345).empty());
    EXPECT_EQ(IndexOfCode(rs, rlSkills, 12345), -1);
}

TEST(References, CodeZeroIsNamedByNoField) {
    TRuleSet rs;
    TAttribute& a = Append(rs.Attributes);
    // An element with code 0 really exists here, so the empty result shows that 0 in a field means
    // no reference, even if something could be found under it.
    rs.Attributes.SetCode(&a, 0);
    Append(rs.Attributes).Group = agPrimary;  // Min and Max are 0
    rs.Skills.AddNew();                       // its Resist is 0
    EXPECT_TRUE(FindReferences(rs, rlAttributes, 0).empty());
}

struct NamesCase {
    const char* Formula;
    // In UTF-8 and in the order of the formula, with repeats kept: joining repeats into one
    // reference is not done at this level.
    std::vector<std::string> Names;
};

class FormulaNamesTable : public testing::TestWithParam<NamesCase> {};

TEST_P(FormulaNamesTable, AreTheRunsOfLettersNotAfterADigitOrAPoint) {
    std::vector<std::string> names;
    // The string made by W lives only until this call ends, so each name is turned into a string
    // of its own inside the callback.
    ForEachFormulaName(W(GetParam().Formula),
                       [&](std::string_view name) { names.push_back(Cp1251ToUtf8(name)); });
    EXPECT_EQ(names, GetParam().Names);
}

// A digit or point before a run drops the whole run, while one after it does no harm: "2Сил" gives
// nothing, "Сил2" gives "Сил". In "2.5e3+x" the e follows the 5 and is dropped, and x follows the
// plus and counts. An underscore or a space merely ends a run.
INSTANTIATE_TEST_SUITE_P(
    Table, FormulaNamesTable,
    testing::Values(NamesCase{"", {}}, NamesCase{"15", {}}, NamesCase{"1E5", {}},
                    NamesCase{"2.5e3+x", {"x"}}, NamesCase{"Сил*2+Ур", {"Сил", "Ур"}},
                    NamesCase{"(Сил+Лов)*Фех", {"Сил", "Лов", "Фех"}},
                    NamesCase{"Сил+Сил", {"Сил", "Сил"}}, NamesCase{"Сил2", {"Сил"}},
                    NamesCase{"2Сил", {}}, NamesCase{".Сил", {}},
                    NamesCase{"a_b c", {"a", "b", "c"}},
                    NamesCase{"Ёж", {"ж"}},  // Ё (0xA8) is no letter for IsLettersOnly
                    NamesCase{"Abc.Def", {"Abc"}}, NamesCase{" Zz ", {"Zz"}}));

TEST(FormulaUsesName, OnlyWholeNames) {
    EXPECT_TRUE(FormulaUsesName(W("Сил*2"), W("Сил")));
    EXPECT_FALSE(FormulaUsesName(W("Сила*2"), W("Сил")));
    EXPECT_FALSE(FormulaUsesName("1E5", "E"));
    // The first E belongs to the number and is skipped; the match comes from the one after the
    // plus.
    EXPECT_TRUE(FormulaUsesName("1E5+E", "E"));
    EXPECT_FALSE(FormulaUsesName("x", ""));
}

TEST(RewriteReferences, ChangesTheCodeFieldsThatNameTheElementOnly) {
    TRuleSet rs;
    AddTargets(rs);
    TWeapon& w = Append(rs.Weapons);
    w.AddAttack();
    w.AddAttack();
    // No skill has the code 7, and none is needed: this form gets only the element, so it compares
    // the stored values without looking anything up.
    w.Attacks[0].Skill = 7;
    w.Attacks[0].CritTable = 7;  // another list
    w.Attacks[1].Skill = 7;
    w.Perk = 7;
    EXPECT_EQ(RewriteReferences(w, rlSkills, 7, 12), 2);
    EXPECT_EQ(w.Attacks[0].Skill, 12);
    EXPECT_EQ(w.Attacks[1].Skill, 12);
    EXPECT_EQ(w.Attacks[0].CritTable, 7);
    EXPECT_EQ(w.Perk, 7);

    // By list and index, the general data included; clearing is a rewrite to 0.
    rs.ArmorSkill = rs.CritSkill = 12;
    // The general data has no index, so -1 is passed. The result counts the changed fields, here
    // ArmorSkill and CritSkill.
    EXPECT_EQ(RewriteReferences(rs, rlGeneral, -1, rlSkills, 12, 0), 2);
    EXPECT_EQ(rs.ArmorSkill, 0);
    // Both attacks still hold 12 from the first rewrite, which is why two fields change here.
    EXPECT_EQ(RewriteReferences(rs, rlWeapons, rs.Weapons.LastIndex(), rlSkills, 12, 0), 2);
    EXPECT_EQ(w.Attacks[1].Skill, 0);
    // An index past the end changes nothing and gives 0.
    EXPECT_EQ(RewriteReferences(rs, rlWeapons, 99, rlSkills, 12, 0), 0);

    // A field that is a reference only under a condition is rewritten only while it is one.
    TAttribute& secondary = Append(rs.Attributes);
    secondary.Min = 5;
    EXPECT_EQ(RewriteReferences(secondary, rlAttributes, 5, 6), 0);
    // Only the group changes, and the 5 already in Min becomes a reference; Max is still 0 and is
    // left alone.
    secondary.Group = agPrimary;
    EXPECT_EQ(RewriteReferences(secondary, rlAttributes, 5, 6), 1);
    EXPECT_EQ(secondary.Min, 6);
}

TEST(RuleLists, KeysAndBack) {
    for (int32_t i = 0; i < RuleListCount; ++i) {
        const auto list = static_cast<RuleList>(i);
        // The way back works only if no two lists share a key.
        EXPECT_EQ(RuleListOfKey(RuleListKey(list)), list);
    }
    EXPECT_EQ(RuleListKey(rlAttributes), "Attributes");
    EXPECT_EQ(RuleListKey(rlSpells), "Spells");
    EXPECT_EQ(RuleListKey(rlGeneral), "");
    // Keys are matched by case, and the empty key of the general data does not lead back to a
    // list.
    EXPECT_FALSE(RuleListOfKey("skills"));
    EXPECT_FALSE(RuleListOfKey(""));
}

}  // namespace
