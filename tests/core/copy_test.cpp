// Copying elements between rule sets with what they refer to: every reference field of the
// relation, the fields that are references only under a condition, matching, chains, cycles,
// both ways of treating what the target lacks, copying within one set, and undoing a copy.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "uCopy.h"

namespace {

// A new element with no reference set: a new element's defaults name code 1 here and there.
template <class L>
auto& Fresh(L& list) {
    // AddNew puts the element at the end of its list, which is what lets Last and LastOf find it
    // again. The caller gets a reference to the element inside the list, so whatever it sets
    // afterwards becomes part of the rule set.
    auto& e = *list.AddNew();
    ForEachReference(e, [](const TRef& ref) {
        // A reference may come without a Code pointer, so the pointer is checked before it is
        // written through. Writing 0 makes the field name nothing, and a case then holds just the
        // references it sets itself.
        if (ref.Code) *ref.Code = 0;
    });
    return e;
}

// A new weapon with one attack that names nothing.
auto& Armed(TWeaponList& list) {
    auto& w = Fresh(list);
    w.Attacks.assign(1, TWeaponAttack{});
    // The attack is added only after Fresh has run, so its own references have to be zeroed here.
    // A code left in either field would count as one more reference and upset the exact numbers of
    // copies and cleared fields the tests expect.
    w.Attacks[0].Skill = 0;
    w.Attacks[0].CritTable = 0;
    return w;
}

// The target of a case: an element of its list, named "Цель" (Ident "Цел" where it has one).
int32_t AddTarget(TRuleSet& rs, RuleList list) {
    // The lambda is generic because WithList picks the list at run time and the body is compiled
    // for every element type. That is also why Ident is set behind a requires check: not every
    // type needs to have one.
    return WithList(rs, list, [](auto& l) {
        auto& e = Fresh(l);
        e.Name = W("Цель");
        if constexpr (requires { e.Ident; }) e.Ident = W("Цел");
        return e.Code;
    });
}

// Gives the code of the first element with that name, or -1 when there is none. Valid codes in
// these tests are above 0, so a missing copy shows up as a failed comparison.
int32_t CodeOfName(const TRuleSet& rs, RuleList list, std::string_view utf8) {
    return WithList(rs, list, [&](const auto& l) {
        for (const auto& e : l)
            if (e.Name.View() == W(utf8)) return e.Code;
        return -1;
    });
}

// A target set whose lists already hold codes up to 50, none of them named like the cases'.
void Crowd(TRuleSet& rs) {
    ForEachRuleList(rs, [](RuleList, auto& l) {
        // The element added next gets code 50, so the first copy into any list gets 51 and the
        // second 52. Source codes start at 1, so a field that kept its old code cannot pass for
        // one that was remapped.
        l.LastCode = 49;
        Fresh(l).Name = W("Другое");
    });
}

// One reference field under test. Make and Read work on different sets: Make builds the referrer
// in the source, Read looks at its copy in the target. Path is the text the plan must report when
// that field is cleared.
struct TFieldCase {
    const char* Name;
    RuleList Referrer;
    RuleList Target;
    const char* Path;
    // Makes the referrer (the last element of its list) name the target's code.
    std::function<void(TRuleSet&, int32_t)> Make;
    // The field in the copy of the referrer, the last element of its list.
    std::function<int32_t(const TRuleSet&)> Read;
};

// Works for const and non-const lists alike, as L is deduced with its constness. The list must
// hold at least one element, since the result of GetByIndex is dereferenced unchecked.
template <class L>
auto& Last(L& list) {
    return *list.GetByIndex(list.LastIndex());
}

// A new reference field is covered by adding a case here. Each case must set exactly one
// reference, because the test expects two copies in copy mode and one cleared field in clear mode.
std::vector<TFieldCase> FieldCases() {
    // The copy of the referrer is the target set's second element (after the crowd's), also where
    // the target is copied into the same list after it.
    std::vector<TFieldCase> cases;
    auto attribute = [](uint8_t group) {
        return [group](TRuleSet& rs, int32_t code) {
            auto& a = Fresh(rs.Attributes);
            // Group decides whether Min and Max are references at all. In a primary attribute they
            // hold the code of another attribute; with agSecondary the same number is a plain
            // value, as the test of fields that are no reference shows.
            a.Group = group;
            a.Min = code;
        };
    };
    // Reads index 1 rather than Last: the target list ends up as crowd at 0, copied referrer at 1,
    // copied target at 2, so Last would return the wrong attribute.
    cases.push_back({"primary Min", rlAttributes, rlAttributes, "Min", attribute(agPrimary),
                     [](const TRuleSet& rs) { return rs.Attributes.GetByIndex(1)->Min; }});
    cases.push_back({"primary Max", rlAttributes, rlAttributes, "Max",
                     [](TRuleSet& rs, int32_t code) {
                         auto& a = Fresh(rs.Attributes);
                         a.Group = agPrimary;
                         a.Max = code;
                     },
                     [](const TRuleSet& rs) { return rs.Attributes.GetByIndex(1)->Max; }});
    cases.push_back({"class allowance", rlClasses, rlSkillGroups, "Skills[1].SkillGroup",
                     [](TRuleSet& rs, int32_t code) {
                         auto& c = Fresh(rs.Classes);
                         // The first allowance names group 0, which means none and must bring
                         // nothing. The real code sits in the second one, so the reported path has
                         // to carry index 1.
                         c.Skills = {{0, 1}, {code, 2}};
                     },
                     [](const TRuleSet& rs) { return Last(rs.Classes).Skills.at(1).SkillGroup; }});
    cases.push_back({"class perk", rlClasses, rlPerks, "Perk",
                     [](TRuleSet& rs, int32_t code) { Fresh(rs.Classes).Perk = code; },
                     [](const TRuleSet& rs) { return Last(rs.Classes).Perk; }});
    cases.push_back({"race allowance", rlRaces, rlSkillGroups, "Skills.SkillGroup",
                     [](TRuleSet& rs, int32_t code) { Fresh(rs.Races).Skills.SkillGroup = code; },
                     [](const TRuleSet& rs) { return Last(rs.Races).Skills.SkillGroup; }});
    cases.push_back({"race perk", rlRaces, rlPerks, "Perk",
                     [](TRuleSet& rs, int32_t code) { Fresh(rs.Races).Perk = code; },
                     [](const TRuleSet& rs) { return Last(rs.Races).Perk; }});
    // Object holds a code in all three cases, but the kind of the change decides which list that
    // code belongs to.
    for (auto [kind, target, name] :
         {std::tuple{ckAttributeChange, rlAttributes, "change of an attribute"},
          std::tuple{ckSkillChange, rlSkills, "change of a skill"},
          std::tuple{ckPropertyChange, rlTraits, "change of a property"}}) {
        cases.push_back({name, rlPerks, target, "Changes[0].Object",
                         [kind = kind](TRuleSet& rs, int32_t code) {
                             // The kind was copied into the lambda because the function is called
                             // long after this loop has ended.
                             Fresh(rs.Perks).Changes = {{static_cast<uint8_t>(kind), code, 3}};
                         },
                         [](const TRuleSet& rs) { return Last(rs.Perks).Changes.at(0).Object; }});
    }
    cases.push_back({"skill group", rlSkills, rlSkillGroups, "SkillGroup",
                     [](TRuleSet& rs, int32_t code) { Fresh(rs.Skills).SkillGroup = code; },
                     [](const TRuleSet& rs) { return Last(rs.Skills).SkillGroup; }});
    cases.push_back({"resistance", rlSkills, rlAttributes, "Resist",
                     [](TRuleSet& rs, int32_t code) { Fresh(rs.Skills).Resist = code; },
                     [](const TRuleSet& rs) { return Last(rs.Skills).Resist; }});
    cases.push_back(
        {"attack skill", rlWeapons, rlSkills, "Attacks[0].Skill",
         [](TRuleSet& rs, int32_t code) { Armed(rs.Weapons).Attacks.at(0).Skill = code; },
         [](const TRuleSet& rs) { return Last(rs.Weapons).Attacks.at(0).Skill; }});
    cases.push_back(
        {"attack table", rlWeapons, rlCritTables, "Attacks[0].CritTable",
         [](TRuleSet& rs, int32_t code) { Armed(rs.Weapons).Attacks.at(0).CritTable = code; },
         [](const TRuleSet& rs) { return Last(rs.Weapons).Attacks.at(0).CritTable; }});
    cases.push_back({"weapon perk", rlWeapons, rlPerks, "Perk",
                     [](TRuleSet& rs, int32_t code) { Fresh(rs.Weapons).Perk = code; },
                     [](const TRuleSet& rs) { return Last(rs.Weapons).Perk; }});
    cases.push_back({"armour perk", rlArmors, rlPerks, "Perk",
                     [](TRuleSet& rs, int32_t code) { Fresh(rs.Armors).Perk = code; },
                     [](const TRuleSet& rs) { return Last(rs.Armors).Perk; }});
    cases.push_back({"item perk", rlItems, rlPerks, "Perk",
                     [](TRuleSet& rs, int32_t code) { Fresh(rs.Items).Perk = code; },
                     [](const TRuleSet& rs) { return Last(rs.Items).Perk; }});
    cases.push_back({"critical row", rlCritTables, rlAttributes, "Events[3].Attr",
                     [](TRuleSet& rs, int32_t code) {
                         auto& row = Fresh(rs.CritTables).Events[3];
                         // Attr counts as a reference only while this flag is set. Without it the
                         // row would bring no attribute and the case would find one copy instead
                         // of two.
                         row.Flags = chLoseAttr;
                         row.Attr = code;
                     },
                     [](const TRuleSet& rs) { return Last(rs.CritTables).Events[3].Attr; }});
    cases.push_back({"spell demand", rlSpells, rlSkills, "Demands[0].Skill",
                     [](TRuleSet& rs, int32_t code) {
                         Fresh(rs.Spells).Demands = {{code, 2}};
                     },
                     [](const TRuleSet& rs) { return Last(rs.Spells).Demands.at(0).Skill; }});
    cases.push_back({"spell group", rlSpells, rlSkillGroups, "SkillGroup",
                     [](TRuleSet& rs, int32_t code) { Fresh(rs.Spells).SkillGroup = code; },
                     [](const TRuleSet& rs) { return Last(rs.Spells).SkillGroup; }});
    cases.push_back({"spell material", rlSpells, rlItems, "Material",
                     [](TRuleSet& rs, int32_t code) { Fresh(rs.Spells).Material = code; },
                     [](const TRuleSet& rs) { return Last(rs.Spells).Material; }});
    return cases;
}

// An item is a list and a position, not a code. Take it after the referrer has been added and
// before anything else joins that list, or it will point at another element.
TCopyItem LastOf(const TRuleSet& rs, RuleList list) {
    return {list, WithList(rs, list, [](const auto& l) { return l.LastIndex(); })};
}

// Runs each case against three separate targets: dependencies copied, dependencies cleared, and
// copy mode with the single dependency excepted. A fresh target each time keeps the expected codes
// the same.
TEST(Copy, EveryCodeFieldBringsItsElementOrIsCleared) {
    for (const TFieldCase& c : FieldCases()) {
        SCOPED_TRACE(c.Name);
        TRuleSet from;
        // The target goes in before the referrer. Where both share a list, the target is at index
        // 0 and the referrer at 1, so LastOf still picks the referrer.
        const int32_t target = AddTarget(from, c.Target);
        c.Make(from, target);
        const TCopyItem item = LastOf(from, c.Referrer);

        TRuleSet into;
        Crowd(into);
        const TCopyPlan plan = PlanCopy(from, into, {item});
        ApplyCopy(from, into, plan);
        ASSERT_EQ(plan.Copies.size(), 2u);
        EXPECT_EQ(plan.Copies[0].Code, 51);
        const int32_t copied = CodeOfName(into, c.Target, "Цель");
        // Codes are counted per list. In a shared list the referrer takes 51 and its target 52; in
        // separate lists each is the first newcomer and takes 51.
        EXPECT_EQ(copied, c.Target == c.Referrer ? 52 : 51);
        EXPECT_EQ(c.Read(into), copied);
        EXPECT_TRUE(plan.Cleared.empty());

        TRuleSet cleared;
        Crowd(cleared);
        const TCopyPlan clear = PlanCopy(from, cleared, {item}, {TCopyDeps::Clear, {}});
        ApplyCopy(from, cleared, clear);
        ASSERT_EQ(clear.Copies.size(), 1u);
        EXPECT_EQ(c.Read(cleared), 0);
        ASSERT_EQ(clear.Cleared.size(), 1u);
        EXPECT_EQ(clear.Cleared[0].Path.Text(), c.Path);
        // Old is the code as it stood in the source, although the field in the copy is now 0.
        EXPECT_EQ(clear.Cleared[0].Old, target);

        // The same, choosing for the one dependency the other way: copy mode leaving it out.
        TRuleSet chosen;
        Crowd(chosen);
        // Clear mode still lists the dependency it left out, and From gives its place in the
        // source set. It can therefore be used in a plan for another target. Nothing is applied
        // here, since the plan alone already tells what is copied and cleared.
        const TCopyPlan otherwise =
            PlanCopy(from, chosen, {item}, {TCopyDeps::Copy, {clear.Dependencies.at(0).From}});
        EXPECT_EQ(otherwise.Copies.size(), 1u);
        EXPECT_EQ(otherwise.Cleared.size(), 1u);
    }
}

// A change of the level, a critical row without bit 9 and a bound of an attribute that is not
// primary name nothing: their values go along as they are and bring nothing.
TEST(Copy, FieldsThatAreNoReferenceKeepTheirValue) {
    TRuleSet from;
    // The fields below are given the code of an attribute that exists. If one were mistaken for a
    // reference, it would be found, listed as a dependency and, in clear mode, set to 0.
    const int32_t attribute = AddTarget(from, rlAttributes);
    Fresh(from.Perks).Changes = {{ckLevelChange, attribute, 1}};
    auto& row = Fresh(from.CritTables).Events[2];
    row.Flags = 1;
    row.Attr = attribute;
    auto& secondary = Fresh(from.Attributes);
    secondary.Group = agSecondary;
    secondary.Min = attribute;
    secondary.Max = attribute;
    TRuleSet into;
    Crowd(into);
    const TCopyPlan plan = PlanCopy(
        from, into, {LastOf(from, rlPerks), LastOf(from, rlCritTables), LastOf(from, rlAttributes)},
        {TCopyDeps::Clear, {}});
    ApplyCopy(from, into, plan);
    EXPECT_EQ(plan.Copies.size(), 3u);
    EXPECT_TRUE(plan.Dependencies.empty());
    EXPECT_TRUE(plan.Cleared.empty());
    // The number is still the source's, though the attributes in the target have codes 50 and 51.
    EXPECT_EQ(Last(into.Perks).Changes.at(0).Object, attribute);
    EXPECT_EQ(Last(into.CritTables).Events[2].Attr, attribute);
    EXPECT_EQ(Last(into.Attributes).Min, attribute);
    EXPECT_EQ(Last(into.Attributes).Max, attribute);
}

// Formulas refer to elements by Ident inside a text, not by code. The formula used here names one
// attribute and one skill, so both lists have to be searched.
TEST(Copy, FormulaFieldsBringTheAttributeOrSkillTheyName) {
    struct TCase {
        const char* Name;
        RuleList Referrer;
        const char* Path;
        std::function<void(TRuleSet&)> Make;
    };
    const std::vector<TCase> cases = {
        {"attribute", rlAttributes, "Formula",
         [](TRuleSet& rs) { Fresh(rs.Attributes).Formula = W("Цел*2+Фех"); }},
        {"skill", rlSkills, "Formula",
         [](TRuleSet& rs) { Fresh(rs.Skills).Formula = W("Цел*2+Фех"); }},
        {"range", rlSpells, "Range", [](TRuleSet& rs) { Fresh(rs.Spells).Range = W("Цел*2+Фех"); }},
        {"radius", rlSpells, "Region.Radius",
         [](TRuleSet& rs) { Fresh(rs.Spells).Region.Radius = W("Цел*2+Фех"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRuleSet from;
        AddTarget(from, rlAttributes);
        auto& fencing = Fresh(from.Skills);  // a name only a skill has
        fencing.Ident = W("Фех");
        fencing.Name = W("Фехтование");
        c.Make(from);
        TRuleSet into;
        Crowd(into);
        const TCopyPlan plan = PlanCopy(from, into, {LastOf(from, c.Referrer)});
        ApplyCopy(from, into, plan);
        ASSERT_EQ(plan.Copies.size(), 3u);
        // Copies[0] is the referrer itself. The attribute and the skill were added before it, so
        // each is at index 0 of its list even when the referrer is in the same list.
        EXPECT_EQ(plan.Copies[1].From, (TCopyItem{rlAttributes, 0}));
        EXPECT_EQ(plan.Copies[2].From, (TCopyItem{rlSkills, 0}));
        EXPECT_TRUE(plan.Dependencies[0].ByName);
        EXPECT_GT(CodeOfName(into, rlAttributes, "Цель"), 0);
        EXPECT_GT(CodeOfName(into, rlSkills, "Фехтование"), 0);
        EXPECT_TRUE(plan.Warnings.empty());

        // Left out, the formula stays as it is and its names are reported as unknown.
        TRuleSet cleared;
        Crowd(cleared);
        const TCopyPlan clear =
            PlanCopy(from, cleared, {LastOf(from, c.Referrer)}, {TCopyDeps::Clear, {}});
        EXPECT_EQ(clear.Copies.size(), 1u);
        // Cleared lists only code fields set to 0. A formula has no such field, so each name the
        // target cannot resolve gives a warning instead: two names, two warnings.
        EXPECT_TRUE(clear.Cleared.empty());
        ASSERT_EQ(clear.Warnings.size(), 2u);
        EXPECT_EQ(clear.Warnings[0].Kind, TCopyWarning::UnknownName);
        EXPECT_EQ(clear.Warnings[0].Path.Text(), c.Path);
        EXPECT_EQ(clear.Warnings[0].Name, W("Цел"));
        EXPECT_EQ(clear.Warnings[1].Name, W("Фех"));
    }
}

TEST(Copy, DependenciesTheTargetHasAreMatched) {
    TRuleSet from;
    auto& group = Fresh(from.SkillGroups);  // standard, code 1
    group.Standard = true;
    group.Name = W("Оружие");
    auto& perk = Fresh(from.Perks);  // by name
    perk.Name = W("Меткость");
    auto& table = Fresh(from.CritTables);  // standard, but the target's is not: by name
    table.Standard = true;
    table.Name = W("Рубящее");
    auto& strength = Fresh(from.Attributes);
    strength.Ident = W("Сил");
    from.LevelName = W("Ур");
    auto& skill = Fresh(from.Skills);
    skill.Name = W("Стрельба");
    skill.SkillGroup = group.Code;
    skill.Formula = W("Сил+Ур+Ловк");  // Сил known, Ур the level, Ловк known only as a skill
    auto& weapon = Armed(from.Weapons);
    weapon.Perk = perk.Code;
    weapon.Attacks.at(0).Skill = skill.Code;
    weapon.Attacks.at(0).CritTable = table.Code;

    TRuleSet into;
    Crowd(into);
    // Both groups are standard and share code 1, so they match although their names differ. The
    // crit tables also share code 1, but the target's is not standard, so that match has to go by
    // name.
    auto& standardGroup = *into.SkillGroups.InsertWithCode(1, group.Code);
    standardGroup.Standard = true;
    standardGroup.Name = W("Другое имя");
    into.Perks.AddNew()->Name = W("Меткость");
    into.CritTables.InsertWithCode(1, table.Code)->Name = W("Не то");
    // Inserting code 1 above leaves LastCode at 50, so this table gets 51. That is the code the
    // copied attack must end up with, not the 1 it had in the source.
    into.CritTables.AddNew()->Name = W("Рубящее");
    auto& myStrength = Fresh(into.Attributes);
    myStrength.Ident = W("Сил");
    myStrength.Name = W("Сила");
    Fresh(into.Skills).Ident = W("Ловк");
    into.LevelName = W("Ур");

    const TCopyPlan plan = PlanCopy(from, into, {LastOf(from, rlWeapons)});
    ApplyCopy(from, into, plan);
    // The skill is copied; the perk, the table, the group and the attribute are matched.
    ASSERT_EQ(plan.Copies.size(), 2u);
    EXPECT_EQ(plan.Copies[1].From.List, rlSkills);
    std::vector<std::pair<RuleList, int32_t>> matched;
    // The copied skill is a dependency too but has no match, so the filter drops it. What remains
    // is in the order of discovery: the weapon's own references first, then those of the skill it
    // names.
    for (const TCopyDependency& d : plan.Dependencies)
        if (d.Matched && d.Counterpart >= 0)
            matched.emplace_back(d.From.List, ElementAt(into, d.From.List, d.Counterpart)->Code);
    const std::vector<std::pair<RuleList, int32_t>> expected = {
        {rlCritTables, 51}, {rlPerks, 51}, {rlSkillGroups, group.Code}, {rlAttributes, 51}};
    EXPECT_EQ(matched, expected);
    const TWeapon& copy = Last(into.Weapons);
    EXPECT_EQ(copy.Perk, 51);
    EXPECT_EQ(copy.Attacks[0].CritTable, 51);
    // The skill list already holds 50 and 51 (Ловк), so the copied skill gets 52 and the attack is
    // pointed at it.
    EXPECT_EQ(copy.Attacks[0].Skill, Last(into.Skills).Code);
    EXPECT_EQ(Last(into.Skills).SkillGroup, group.Code);
    EXPECT_TRUE(plan.Warnings.empty());
    EXPECT_TRUE(plan.Cleared.empty());
}

// A name the target knows only otherwise (a skill's Ident for an attribute, its level name) is
// matched without a counterpart: not copied, not warned of, and a code reference to the element
// is cleared.
TEST(Copy, ANameKnownOnlyOtherwiseIsMatchedWithoutCounterpart) {
    TRuleSet from;
    auto& strength = Fresh(from.Attributes);
    strength.Ident = W("Сил");
    auto& level = Fresh(from.Attributes);
    level.Ident = W("Лвл");
    auto& skill = Fresh(from.Skills);
    skill.Formula = W("Сил+Лвл");
    skill.Resist = strength.Code;
    TRuleSet into;
    Crowd(into);
    Fresh(into.Skills).Ident = W("Сил");
    into.LevelName = W("Лвл");
    const TCopyPlan plan = PlanCopy(from, into, {LastOf(from, rlSkills)});
    ASSERT_EQ(plan.Copies.size(), 1u);
    // The attribute Сил is reached twice, through Resist and through the formula, yet is listed
    // once and marked ByName. Лвл is the second entry.
    ASSERT_EQ(plan.Dependencies.size(), 2u);
    for (const TCopyDependency& d : plan.Dependencies) {
        EXPECT_TRUE(d.ByName);
        EXPECT_TRUE(d.Matched);
        EXPECT_EQ(d.Counterpart, -1);
    }
    EXPECT_TRUE(plan.Warnings.empty());
    // The formula can still be read in the target, where its names mean a skill and the level.
    // Resist needs the code of an attribute, and there is none to give it.
    ASSERT_EQ(plan.Cleared.size(), 1u);
    EXPECT_EQ(plan.Cleared[0].Path.Text(), "Resist");
}

TEST(Copy, ChainsAndCyclesAreFollowedOnce) {
    TRuleSet from;
    auto& a = Fresh(from.Attributes);  // А = Б + 1, Б = А * 2: a cycle of formulas
    a.Ident = W("А");
    a.Formula = W("Б+1");
    a.Group = agPrimary;
    a.Min = a.Code;  // names itself
    auto& b = Fresh(from.Attributes);
    b.Ident = W("Б");
    b.Formula = W("А*2");
    auto& group = Fresh(from.SkillGroups);
    auto& skill = Fresh(from.Skills);
    skill.SkillGroup = group.Code;
    // Reads a after b has joined the same list, which relies on AddNew leaving existing elements
    // where they are.
    skill.Resist = a.Code;
    auto& perk = Fresh(from.Perks);
    perk.Changes = {{ckSkillChange, skill.Code, 1}};
    auto& weapon = Armed(from.Weapons);
    weapon.Perk = perk.Code;

    TRuleSet into;
    Crowd(into);
    const TCopyPlan plan = PlanCopy(from, into, {LastOf(from, rlWeapons)});
    ApplyCopy(from, into, plan);
    std::vector<RuleList> order;
    for (const TCopiedElement& c : plan.Copies)
        order.push_back(c.From.List);
    // The walk goes level by level: weapon, perk, skill, then the skill's group and attribute А,
    // and last Б, which only А names. А is reached through Resist, its own Min and Б's formula,
    // but appears once.
    const std::vector<RuleList> expected = {rlWeapons,     rlPerks,      rlSkills,
                                            rlSkillGroups, rlAttributes, rlAttributes};
    EXPECT_EQ(order, expected);
    const TAttribute& copyA = *into.Attributes.GetByIndex(1);
    // The self-reference must follow the copy to its new code 51; the source's code would name no
    // attribute here.
    EXPECT_EQ(copyA.Min, copyA.Code);
    EXPECT_EQ(Last(into.Skills).Resist, copyA.Code);
    EXPECT_EQ(Last(into.Perks).Changes[0].Object, Last(into.Skills).Code);
    EXPECT_EQ(Last(into.Weapons).Perk, Last(into.Perks).Code);
    // The crowd's 50 plus two copies. Following the cycle a second time would push this further
    // up.
    EXPECT_EQ(into.Attributes.LastCode, 52);
    EXPECT_TRUE(plan.Warnings.empty());
}

TEST(Copy, WarnsOfIdentsTheTargetAlreadyHas) {
    TRuleSet from;
    auto& a = Fresh(from.Attributes);
    a.Ident = W("С");
    TRuleSet into;
    Crowd(into);
    Fresh(into.Skills).Ident = W("С");
    // Added after the skill with the same Ident, so the order of creation cannot explain why the
    // attribute is the one reported. Only one of the two clashes gives a warning.
    auto& strength = Fresh(into.Attributes);
    strength.Ident = W("С");
    strength.Name = W("Сила");
    const TCopyPlan plan = PlanCopy(from, into, {{rlAttributes, 0}, {rlAttributes, 0}});
    ASSERT_EQ(plan.Copies.size(), 1u);  // named twice, copied once
    ASSERT_EQ(plan.Warnings.size(), 1u);
    EXPECT_EQ(plan.Warnings[0].Kind, TCopyWarning::IdentClash);
    EXPECT_EQ(plan.Warnings[0].Other, (TCopyItem{rlAttributes, 1}));  // attributes first
}

TEST(Copy, IntoTheSameSetUsesWhatItHasAndUndoRestoresTheBytes) {
    TRuleSet rs;
    Crowd(rs);
    auto& perk = Fresh(rs.Perks);
    perk.Name = W("Меткость");
    auto& weapon = Armed(rs.Weapons);
    weapon.Name = W("Лук");
    weapon.Perk = perk.Code;
    weapon.Attacks.at(0).Skill = 777;  // names no element
    weapon.Standard = true;
    const std::string before = rs.SaveToBytes();
    int32_t lastCodes[RuleListCount];
    // Must be read before the copy is applied. The plan's own LastCode holds the values after the
    // copy, so UndoCopy needs the earlier ones handed to it.
    for (int32_t i = 0; i < RuleListCount; ++i)
        lastCodes[i] = WithList(rs, static_cast<RuleList>(i), [](auto& l) { return l.LastCode; });

    const TCopyPlan plan = PlanCopy(rs, rs, {LastOf(rs, rlWeapons)});
    ApplyCopy(rs, rs, plan);
    ASSERT_EQ(plan.Copies.size(), 1u);
    EXPECT_EQ(rs.Weapons.Count(), 3);
    const TWeapon& copy = Last(rs.Weapons);
    // The crowd has 50, the original 51, the copy 52. The copy also loses the standard mark, while
    // its perk code stays, since the perk is already in this set.
    EXPECT_EQ(copy.Code, 52);
    EXPECT_FALSE(copy.Standard);
    EXPECT_EQ(copy.Perk, perk.Code);
    // Code 777 names nothing in the source, so even copy mode has nothing to bring and clears the
    // field.
    EXPECT_EQ(copy.Attacks[0].Skill, 0);
    ASSERT_EQ(plan.Cleared.size(), 1u);
    EXPECT_EQ(plan.Cleared[0].Path.Text(), "Attacks[0].Skill");

    UndoCopy(rs, plan, lastCodes);
    // Comparing the saved bytes covers the whole saved set, not just the weapon list the copy
    // touched.
    EXPECT_EQ(rs.SaveToBytes(), before);
}

TEST(Copy, CodesSkipTakenCodesAndZeroAndRunOut) {
    TRuleSet from;
    Fresh(from.Items).Name = W("Верёвка");
    TRuleSet into;
    // The search for a free code starts at -1, which is taken by the next line, passes over 0 and
    // settles on 1.
    into.Items.LastCode = -2;
    into.Items.InsertWithCode(0, -1);
    TCopyPlan plan = PlanCopy(from, into, {{rlItems, 0}, {rlItems, 0}});
    EXPECT_EQ(plan.Copies[0].Code, 1);  // -1 is taken, 0 is never given
    EXPECT_EQ(plan.LastCode[rlItems], 1);

    // The next code would be INT_MAX, which is taken, and nothing lies above it. The error comes
    // from PlanCopy, so the target has not been changed when it is thrown.
    into.Items.LastCode = INT_MAX - 1;
    into.Items.InsertWithCode(0, INT_MAX);
    EXPECT_THROW(PlanCopy(from, into, {{rlItems, 0}}), TCopyError);
}

// What travels on the clipboard: the items with their dependencies, on their own, copy into a
// set as the items out of the whole set do.
TEST(Copy, ExtractedElementsCopyAsTheWholeSet) {
    TRuleSet from;
    Crowd(from);
    auto& a = Fresh(from.Attributes);
    a.Ident = W("Сил");
    auto& skill = Fresh(from.Skills);
    skill.Formula = W("Сил*2");
    // This attribute is named Другое, as is the one in both targets, so copy mode can match it by
    // name instead of copying it.
    skill.Resist = 50;  // the crowd's attribute
    auto& weapon = Armed(from.Weapons);
    weapon.Attacks.at(0).Skill = skill.Code;
    weapon.Attacks.at(0).CritTable = 12345;
    auto source = ExtractForCopy(from, {LastOf(from, rlWeapons)});
    // The weapon, its skill, the attribute Сил from the formula and the crowd's attribute from
    // Resist. Crit table 12345 does not exist and adds nothing.
    EXPECT_EQ(source.Set->ElementCount(), 4);

    for (TCopyDeps deps : {TCopyDeps::Copy, TCopyDeps::Clear}) {
        TRuleSet viaWhole, viaPart;
        Crowd(viaWhole);
        Crowd(viaPart);
        // The results are compared byte for byte, so Stamp is made equal in both sets; a
        // difference there could fail the test although the elements agree.
        viaWhole.Stamp = viaPart.Stamp = 1;
        ApplyCopy(from, viaWhole, PlanCopy(from, viaWhole, {LastOf(from, rlWeapons)}, {deps, {}}));
        // Uses source.Items because positions in the extracted set need not be those in the whole
        // set, where the crowd's weapon comes first.
        ApplyCopy(*source.Set, viaPart, PlanCopy(*source.Set, viaPart, source.Items, {deps, {}}));
        EXPECT_EQ(viaPart.SaveToBytes(), viaWhole.SaveToBytes());
    }
}

}  // namespace
