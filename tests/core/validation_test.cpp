// The reference check and the validation of whole rule sets: message texts, order and anchors.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

#include "uGenerate.h"
#include "uKernel.h"
#include "uReferences.h"
#include "uRuleSetType.h"
#include "uValidation.h"

namespace {

// One message line in UTF-8 with its anchor.
struct Line {
    // Kept in UTF-8 so that the literals of this source compare with it directly; Lines() converts
    // what the message list holds from code page 1251.
    std::string text;
    TAnchor anchor;
    // Compares the text and the four numbers of the anchor together, so that one EXPECT_EQ on two
    // vectors checks wording, order and anchors at once.
    bool operator==(const Line&) const = default;
};

// googletest finds this operator through the argument type and prints a differing line readably
// with it. The four numbers come in the order of the arguments of L(): check, kind, node, subnode.
std::ostream& operator<<(std::ostream& os, const Line& line) {
    return os << line.text << " {" << line.anchor.Check << ", " << line.anchor.Kind << ", "
              << line.anchor.Node << ", " << line.anchor.SubNode << "}";
}

// Builds an expected line. The zero defaults fit the lines that belong to no element, such as the
// headings and the verdict; a fault of the general data gives only check and kind, and a fault in
// the tree adds its node and, where there is one, the subnode.
Line L(const std::string& text, int32_t check = 0, int32_t kind = 0, int32_t node = 0,
       int32_t subNode = 0) {
    return {text, {check, kind, node, subNode}};
}

// Copies the list into comparable lines, keeping its order. The result stays usable after the
// message list is gone, which Validated() relies on.
std::vector<Line> Lines(const TMessageList& list) {
    std::vector<Line> lines;
    for (const TMessageLine& item : list)
        lines.push_back({Cp1251ToUtf8(item.Text), item.Anchor});
    return lines;
}

// Runs the validation, checks its verdict and hands back the lines. The set is taken by plain
// reference because Validate() first repairs dangling references in it: a test that looks at a
// field after this call sees the repaired value, and a second call starts from the repaired set.
std::vector<Line> Validated(TRuleSet& rs, bool expected) {
    TMessageList list;
    EXPECT_EQ(Validate(rs, &list), expected);
    return Lines(list);
}

// The reference check writes this line even when it finds nothing to repair, and writes it when
// run on its own too. The heading of the element checks below comes only from Validate().
const Line kCheckingReferences = L("[Правила] Проверка ссылок...");
const Line kCheckingElements = L("[Правила] Проверка элементов правил...");
const Line kSuccess = L("[Правила] ОК. В текущем наборе правил ошибок не обнаружено");

// Expected right after the first heading, and only when at least one reference was repaired: with
// nothing to repair the line is left out instead of saying 0. The count takes in both fields set
// to 0 and rows removed from a list.
Line Destroyed(int count) {
    return L("[Правила] Уничтожено / очищено " + std::to_string(count) +
             " ссылок на несуществующие элементы.");
}
// Counts the faults of the elements and the general data, not the repaired references: FaultySet
// has 16 repairs and 54 faults, and its last line says 54.
Line Failure(int count) {
    return L("[Правила] Неудача. В текущем наборе правил обнаружено " + std::to_string(count) +
             " ошибок");
}

// The eight faults of the general data of a new rule set.
std::vector<Line> EmptySetFaults() {
    // The order is that of the report. Tests splice this list in whole, and the LevelName test
    // takes its element 0 as the first fault that follows an accepted level name, so a new fault
    // put in front would have to be reflected there.
    return {
        L("[Общие] Не выбрано умение ношения брони", 3, 20),
        L("[Общие] Не выбрано умение критического удара", 53, 20),
        L("[Общие] Не выбрано умение уклонения", 54, 20),
        L("[Общие] Не выбрано натуральное оружие (голова)", 50, 20),
        L("[Общие] Не выбрано натуральное оружие (рука)", 51, 20),
        L("[Общие] Не выбрано натуральное оружие (нога)", 52, 20),
        L("[Общие] Нет ни одной расы", 6, 20),
        L("[Общие] Нет ни одного класса", 7, 20),
    };
}

// Joins the parts in the order given, so that an expected report can be written as headings,
// general faults, faults of the elements and verdict.
std::vector<Line> Concat(std::initializer_list<std::vector<Line>> parts) {
    std::vector<Line> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The kernel and one correct element of every kind: a rule set without a single fault.
std::unique_ptr<TRuleSet> ValidSet() {
    // Elements are made before those that name them, because a reference is the code of an element
    // that already exists. Tests fetch elements by position: skill 0 is the fencing, and perks 0,
    // 1 and 2 are the racial one, the prize and the item perk. Adding an element in between shifts
    // these positions and changes what those tests delete.
    auto rs = std::make_unique<TRuleSet>();
    BuildStandardKernel(*rs);
    TSkillGroup* group = rs->SkillGroups.AddNew();
    group->Name = W("Боевые");
    TSkill* fencing = rs->Skills.AddNew();
    fencing->SkillGroup = group->Code;
    fencing->Name = W("Фехтование");
    fencing->Ident = W("Фех");
    fencing->Formula = W("Л*2+Ур");
    fencing->Resist = 10;
    TSkill* swimming = rs->Skills.AddNew();  // a blank skill formula is allowed
    swimming->SkillGroup = group->Code;
    swimming->Name = W("Плавание");
    TCritTable* table = rs->CritTables.AddNew();
    table->Name = W("Рубящие");
    // An event whose flags are 0 is reported as having no content, so each one gets a flag before
    // event 4 is replaced.
    for (TCritHitEvent& e : table->Events)
        e.Flags = chFall;
    // With chLoseAttr the event must name an attribute that exists. The plain numbers used as
    // references here and below (1, 3, 10, 100, 151, 161) must be codes present in the set by the
    // time it is checked; a missing one would be cleared and would show in ValidSetPasses as an
    // extra line.
    table->Events[4] = {"", chLoseAttr, 1};
    TPerk* racial = rs->Perks.AddNew();
    racial->Group = pgRacial;
    racial->Name = W("Зоркость");
    racial->AddChange(ckAttributeChange, 3, 1);
    TPerk* prize = rs->Perks.AddNew();
    prize->PrizeLevel = 2;
    prize->Name = W("Мастер");
    prize->AddChange(ckSkillChange, fencing->Code, 2);
    prize->AddChange(ckPropertyChange, 1, 0);
    // A level change refers to no element, so its object may stay 0, while an attribute, skill or
    // property change with object 0 is a fault.
    prize->AddChange(ckLevelChange, 0, 1);
    TPerk* silver = rs->Perks.AddNew();
    silver->Group = pgItem;
    silver->Name = W("Серебро");
    silver->AddChange(ckPropertyChange, 100, 0);
    TWeapon* fist = rs->Weapons.AddNew();
    fist->Name = W("Кулак");
    fist->Perk = silver->Code;
    // AddAttack() gives the index that GetAttack() takes. The attack edited here is a local copy,
    // so it has to be stored with SetAttack(); without that call the weapon would keep an attack
    // without skill and table, which is two faults.
    TWeaponAttack attack = fist->GetAttack(fist->AddAttack());
    attack.SetName(W("Удар"));
    attack.Skill = fencing->Code;
    attack.CritTable = table->Code;
    fist->SetAttack(0, attack);
    TWeaponAttack block = fist->GetAttack(fist->AddAttack());
    block.Kind = akBlock;  // a block needs no critical table
    block.Skill = fencing->Code;
    fist->SetAttack(1, block);
    // These six choices are what a new set lacks in its first six faults; the race and the class
    // added below settle the other two.
    rs->ArmorSkill = rs->CritSkill = rs->DodgeSkill = fencing->Code;
    rs->NaturalHand = rs->NaturalFoot = rs->NaturalHead = fist->Code;
    TRace* elf = rs->Races.AddNew();
    elf->Name = W("Эльф");
    elf->Skills = {group->Code, 2};
    elf->Perk = racial->Code;
    TClass* warrior = rs->Classes.AddNew();
    warrior->Name = W("Воин");
    warrior->AddSkills(group->Code, 3);
    TArmor* helmet = rs->Armors.AddNew();
    helmet->Name = W("Шлем");
    helmet->Group = arHeadArmor;
    helmet->Perk = silver->Code;
    TItem* pearl = rs->Items.AddNew();
    pearl->Name = W("Жемчуг");
    TSpell* fireball = rs->Spells.AddNew();
    fireball->Name = W("Огненный шар");
    fireball->SkillGroup = group->Code;
    // Names in formulas must be known to the set: the level name, or the identifier of an element.
    // The radius below uses the identifier given to the fencing skill above, so renaming that
    // identifier alone would make the radius a formula with an unknown name.
    fireball->Range = W("В+Ур");
    fireball->Region.Targets = stCreature | stZone;
    fireball->Region.Area = 3;
    fireball->Region.Radius = W("Фех/2");
    // scMaterial makes the material mandatory, hence the reference to the item on the next line.
    fireball->Components = scWords | scMaterial;
    fireball->Material = pearl->Code;
    fireball->AddDemand(fencing->Code, 3);
    TAttribute* might = rs->Attributes.AddNew();
    might->Group = agPrimary;
    might->Name = W("Мощь");
    might->Ident = W("Мощь");
    // A primary attribute needs a constant formula. Both of its bounds must be chosen, and the
    // attributes they name must be constant and marked as changeable at creation only; the two
    // codes below have to meet that.
    might->Formula = "5";
    might->Min = 151;
    might->Max = 161;
    rs->Traits.AddNew()->Name = W("Ловкач");
    return rs;
}

// ---- reference check ----------------------------------------------------------------------------

TEST(CheckReferences, ClearsEveryDanglingReferenceAndLeavesTheRest) {
    // The numbers from 91 up are codes that no element of this small set has. They differ nearly
    // everywhere, so a value found in the debugger points to its field. The pointers taken here
    // are used after further AddNew() calls, so the lists must not move elements when they grow.
    TRuleSet rs;
    rs.ArmorSkill = 91;
    rs.CritSkill = 92;
    rs.DodgeSkill = 93;
    rs.NaturalHand = 94;
    rs.NaturalHead = 95;
    rs.NaturalFoot = 96;
    TAttribute* primary = rs.Attributes.AddNew();
    primary->Group = agPrimary;
    primary->Min = 97;
    primary->Max = 98;
    TAttribute* secondary = rs.Attributes.AddNew();
    secondary->Min = 123;  // only primary attributes have bounds that are examined
    secondary->Max = 123;
    TCritTable* table = rs.CritTables.AddNew();
    table->Events[6] = {"", chLoseAttr | chFall, 99};
    table->Events[7] = {"", chFall, 124};  // without LoseAttr the attribute is not looked at
    TPerk* perk = rs.Perks.AddNew();
    perk->AddChange(ckAttributeChange, 100, 1);
    perk->AddChange(ckSkillChange, 101, 1);
    perk->AddChange(ckPropertyChange, 102, 0);
    perk->AddChange(ckLevelChange, 103, 1);
    TSkill* skill = rs.Skills.AddNew();
    skill->Resist = 104;
    skill->SkillGroup = 122;
    TRace* race = rs.Races.AddNew();
    // The race holds a single allowance, so a dead group is set to 0 and the amount 4 stays. The
    // class below holds a list, and there the whole row goes.
    race->Skills = {105, 4};
    race->Perk = 121;
    TClass* cls = rs.Classes.AddNew();
    cls->AddSkills(105, 1);
    cls->AddSkills(106, 2);
    cls->Perk = 120;
    TWeapon* weapon = rs.Weapons.AddNew();
    weapon->Perk = 107;
    weapon->AddAttack();
    weapon->Attacks[0].Skill = 108;
    weapon->Attacks[0].CritTable = 109;
    rs.Armors.AddNew()->Perk = 110;
    rs.Items.AddNew()->Perk = 111;
    TSpell* spell = rs.Spells.AddNew();
    spell->Material = 112;
    spell->SkillGroup = 113;
    spell->AddDemand(114, 1);
    spell->AddDemand(115, 1);

    // Cleared just before the check, so that the flag afterwards tells about the check alone and
    // not about the building of the set.
    rs.Modified = false;
    TMessageList list;
    CheckReferences(rs, &list);
    // The 25 are 6 choices of the general data, 2 bounds, 1 event, 3 perk changes, 1 resistance, 1
    // race group, 2 class rows, 3 references of the weapon, 1 of the armour, 1 of the item, and 4
    // of the spell, two of them demands.
    EXPECT_EQ(Lines(list), (std::vector<Line>{kCheckingReferences, Destroyed(25)}));
    EXPECT_FALSE(rs.Modified);  // repairs are not user edits

    // The fields that are cleared in place. Rows that are removed have no field left to look at
    // and are checked by the counts after the loop.
    for (int32_t ref : {rs.ArmorSkill,
                        rs.CritSkill,
                        rs.DodgeSkill,
                        rs.NaturalHand,
                        rs.NaturalHead,
                        rs.NaturalFoot,
                        primary->Min,
                        primary->Max,
                        table->Events[6].Attr,
                        perk->Changes[0].Object,
                        perk->Changes[1].Object,
                        perk->Changes[2].Object,
                        skill->Resist,
                        race->Skills.SkillGroup,
                        weapon->Perk,
                        weapon->Attacks[0].Skill,
                        weapon->Attacks[0].CritTable,
                        rs.Armors.GetByIndex(0)->Perk,
                        rs.Items.GetByIndex(0)->Perk,
                        spell->Material,
                        spell->SkillGroup})
        EXPECT_EQ(ref, 0);
    EXPECT_EQ(race->Skills.Available, 4);
    EXPECT_EQ(cls->SkillsCount(), 0);
    EXPECT_EQ(spell->DemandCount(), 0);
    // Left as they are.
    EXPECT_EQ(secondary->Min, 123);
    EXPECT_EQ(secondary->Max, 123);
    // These values lead to no element either, yet the check passes over them: an event that takes
    // no attribute, the object of a level change, the group of a skill and the perks of races and
    // classes. Including one of them in the check would raise the count above as well.
    EXPECT_EQ(table->Events[7].Attr, 124);
    EXPECT_EQ(perk->Changes[3].Object, 103);
    EXPECT_EQ(skill->SkillGroup, 122);
    EXPECT_EQ(race->Perk, 121);
    EXPECT_EQ(cls->Perk, 120);
}

TEST(CheckReferences, DeletedSkillClearsEveryUse) {
    auto rs = ValidSet();
    TSkill* fencing = rs->Skills.GetByIndex(0);
    TWeapon* fist = rs->Weapons.GetByIndex(0);
    // Takes away the other uses of the skill, which are two general choices, a demand of the spell
    // and a change of the prize perk. What is left is the armour skill and the two attacks of the
    // weapon, hence the count of 3.
    rs->CritSkill = rs->DodgeSkill = 0;
    rs->Spells.GetByIndex(0)->ClearDemands();
    rs->Perks.GetByIndex(1)->DeleteChange(0);
    // Copied first, because the pointer to the skill must not be used once the list has deleted
    // it.
    int32_t code = fencing->Code;
    rs->Skills.DeleteByCode(code);

    TMessageList list;
    CheckReferences(*rs, &list);
    EXPECT_EQ(Lines(list), (std::vector<Line>{kCheckingReferences, Destroyed(3)}));
    EXPECT_EQ(rs->ArmorSkill, 0);
    EXPECT_EQ(fist->Attacks[0].Skill, 0);
    EXPECT_EQ(fist->Attacks[1].Skill, 0);
}

TEST(CheckReferences, RemovesDanglingEntriesEvenOfCodeZeroInOrder) {
    TRuleSet rs;
    TSkillGroup* kept = rs.SkillGroups.AddNew();
    TSkillGroup* gone1 = rs.SkillGroups.AddNew();
    TSkillGroup* gone2 = rs.SkillGroups.AddNew();
    TSkill* skill = rs.Skills.AddNew();
    TSkill* goneSkill = rs.Skills.AddNew();
    TClass* cls = rs.Classes.AddNew();
    // Four of the five rows go: the two of code 0, since no group has that code, and the two whose
    // groups are deleted below. With the demands of the deleted skill and of code 0 that makes 6.
    // Neighbouring dead rows and a dead last row are there on purpose of the test: a removal that
    // skips the row after an erased one would leave something behind.
    cls->Skills = {{0, 1}, {gone1->Code, 2}, {gone2->Code, 3}, {kept->Code, 7}, {0, 5}};
    TSpell* spell = rs.Spells.AddNew();
    spell->AddDemand(goneSkill->Code, 1);
    spell->AddDemand(0, 2);
    spell->AddDemand(skill->Code, 5);
    rs.SkillGroups.DeleteByCode(gone1->Code);
    rs.SkillGroups.DeleteByCode(gone2->Code);
    rs.Skills.DeleteByCode(goneSkill->Code);

    TMessageList list;
    CheckReferences(rs, &list);
    EXPECT_EQ(Lines(list), (std::vector<Line>{kCheckingReferences, Destroyed(6)}));
    EXPECT_EQ(cls->Skills, (std::vector<SkillAllowance>{{kept->Code, 7}}));
    EXPECT_EQ(spell->Demands, (std::vector<TSpellDemand>{{skill->Code, 5}}));
}

TEST(CheckReferences, SecondRunChangesNothingAndWorksWithoutList) {
    auto rs = ValidSet();
    rs->Items.DeleteByCode(rs->Items.GetByIndex(0)->Code);
    rs->Perks.DeleteByCode(rs->Perks.GetByIndex(2)->Code);  // the item perk of three elements
    // Without a list the repairs are still made; only the messages are dropped.
    CheckReferences(*rs, nullptr);
    EXPECT_EQ(rs->Spells.GetByIndex(0)->Material, 0);
    EXPECT_EQ(rs->Weapons.GetByIndex(0)->Perk, 0);
    EXPECT_EQ(rs->Armors.GetByIndex(0)->Perk, 0);

    // Comparing the saved bytes covers the fields that the test does not name.
    const std::string repaired = rs->SaveToBytes();
    TMessageList list;
    CheckReferences(*rs, &list);
    EXPECT_EQ(Lines(list), std::vector<Line>{kCheckingReferences});
    EXPECT_EQ(rs->SaveToBytes(), repaired);
}

// ---- validation ---------------------------------------------------------------------------------

TEST(Validate, NewSetHasTheEightGeneralFaults) {
    // No reference is set in a new set, and a choice of 0 does not count as dangling, so the line
    // about destroyed references is missing while the same zeros are reported as not chosen.
    TRuleSet rs;
    EXPECT_EQ(Validated(rs, false),
              Concat({{kCheckingReferences, kCheckingElements}, EmptySetFaults(), {Failure(8)}}));
}

TEST(Validate, KernelSetHasOnlyTheEightGeneralFaults) {
    // The elements made by the kernel bring no fault of their own, and the kernel makes none of
    // the choices of the general data and adds neither race nor class.
    TRuleSet rs;
    BuildStandardKernel(rs);
    EXPECT_EQ(Validated(rs, false),
              Concat({{kCheckingReferences, kCheckingElements}, EmptySetFaults(), {Failure(8)}}));
}

TEST(Validate, ValidSetPasses) {
    auto rs = ValidSet();
    // Taken before the validation, to show that a set without dead references comes out of it byte
    // for byte the same.
    const std::string before = rs->SaveToBytes();
    EXPECT_EQ(Validated(*rs, true),
              (std::vector<Line>{kCheckingReferences, kCheckingElements, kSuccess}));
    EXPECT_EQ(rs->SaveToBytes(), before);
    EXPECT_TRUE(Validate(*rs, nullptr));
}

TEST(Validate, RefillsTheGivenListAndWorksWithoutOne) {
    TRuleSet rs;
    TMessageList list;
    list.Add("old", "line", TAnchor{});
    list.Add("old", "anchored line", TAnchor{1, 2, 3, 4});
    EXPECT_FALSE(Validate(rs, &list));
    // Two headings, eight faults and the verdict; the two old lines are gone, otherwise there
    // would be 13.
    EXPECT_EQ(list.Count(), 11);
    EXPECT_EQ(Lines(list).front(), kCheckingReferences);

    auto valid = ValidSet();
    valid->ArmorSkill = 999;  // repaired by the check, then reported as not chosen
    EXPECT_FALSE(Validate(*valid, nullptr));
    EXPECT_EQ(valid->ArmorSkill, 0);
}

TEST(Validate, LevelName) {
    // A null message marks a name that is accepted. A blank name, be it empty or only white space,
    // counts as not given (check 1); a digit or a leading space makes it a wrong one (check 2).
    const std::pair<const char*, const char*> cases[] = {
        {"", "[Общие] Не задано имя уровня, используемое для формул"},
        {" \t", "[Общие] Не задано имя уровня, используемое для формул"},
        {"Ур1", "[Общие] Неверное имя Уровня персонажа для формул"},
        {" Ур", "[Общие] Неверное имя Уровня персонажа для формул"},
        {"Lvl", nullptr},
        {"Ур", nullptr},
    };
    for (const auto& [name, message] : cases) {
        TRuleSet rs;
        rs.LevelName = W(name);
        std::vector<Line> lines = Validated(rs, false);
        ASSERT_GE(lines.size(), 3u);
        Line expected = message ? L(message, IsBlank(W(name)) ? 1 : 2, 20) : EmptySetFaults()[0];
        // Index 2 is the first line after the two headings. With a bad name there are 2 + 1 + 8 +
        // 1 = 12 lines and the name comes first; with a good one there are 11 and the first
        // general fault moves up to this place.
        EXPECT_EQ(lines[2], expected) << name;
        EXPECT_EQ(lines.size(), message ? 12u : 11u) << name;
    }
}

TEST(Validate, AnchorsFollowTheTree) {
    TRuleSet rs;
    std::vector<Line> expected;
    // Each element below gets an empty name and pushes its expected line at once, so the order in
    // which the kinds are filled here must be the order in which the validation walks them.
    auto noName = [&](const std::string& group, int32_t kind, int32_t node, int32_t subNode) {
        expected.push_back(L("[" + group + "/] Не задано имя объекта", 8, kind, node, subNode));
    };
    // The node of an attribute is its group plus one, while the node of a trait further down is
    // the group itself.
    for (uint8_t g : {agPrimary, agSecondary, agSystem, agAction}) {
        TAttribute* a = rs.Attributes.AddNew();
        a->Name.clear();
        a->Group = g;
        noName("Характеристики", 1, g + 1, a->Code);
    }
    for (uint8_t g : {tgCharacter, tgItem}) {
        TTrait* t = rs.Traits.AddNew();
        t->Name.clear();
        t->Group = g;
        noName("Свойства", 2, g, t->Code);
    }
    // Group, prize level and expected folder. Only a prize uses its level: its folder is the level
    // plus 3, so level 5 gives 8. For the last row INT32_MAX + 3 wraps round to INT32_MIN + 2,
    // which in plain signed arithmetic would be undefined behaviour.
    const std::tuple<uint8_t, int32_t, int32_t> perks[] = {
        {pgRacial, 1, 1},
        {pgClassFeature, 1, 2},
        {pgCharacter, 1, 3},
        {pgPrize, 1, 4},
        {pgPrize, 2, 5},
        {pgPrize, 3, 6},
        {pgPrize, 4, 7},
        {pgPrize, 5, 8},
        {pgItem, 1, 9},
        // A level read from a file can be any number; its folder wraps instead of overflowing.
        {pgPrize, INT32_MAX, INT32_MIN + 2},
    };
    for (const auto& [group, level, folder] : perks) {
        TPerk* p = rs.Perks.AddNew();
        p->Name.clear();
        p->Group = group;
        p->PrizeLevel = level;
        noName("Особенности и призы", 4, folder, p->Code);
    }
    TSkillGroup* sg = rs.SkillGroups.AddNew();
    sg->Name.clear();
    // A group is a node of its own with subnode 0; a skill hangs under the code of its group.
    noName("Умения", 5, sg->Code, 0);
    TSkill* skill = rs.Skills.AddNew();
    skill->Name.clear();
    // No group has this code. The reference check leaves the group of a skill alone, so the anchor
    // still carries 42.
    skill->SkillGroup = 42;
    noName("Умения", 5, 42, skill->Code);
    // The folders do not follow the order of the groups, so each pair is written out. The report
    // keeps the order of the list, not that of the folders.
    const std::pair<uint8_t, int32_t> armour[] = {
        {arHeadArmor, 3},  {arArmArmor, 1},    {arLegArmor, 2},
        {arLightTorso, 4}, {arMediumTorso, 5}, {arHeavyTorso, 6},
    };
    for (const auto& [group, folder] : armour) {
        TArmor* a = rs.Armors.AddNew();
        a->Name.clear();
        a->Group = group;
        noName("Броня", 9, folder, a->Code);
    }

    std::vector<Line> lines = Validated(rs, false);
    std::vector<Line> named;
    // The new elements have other faults as well, such as attributes without bounds; only the
    // lines about missing names are compared here.
    for (const Line& line : lines)
        if (line.anchor.Check == 8) named.push_back(line);
    EXPECT_EQ(named, expected);
}

TEST(Validate, BoundsThatAreNotSystemAttributesOrTheAttributeItself) {
    TRuleSet rs;
    rs.LevelName = W("Ур");
    TAttribute* reserve = rs.Attributes.AddNew();
    reserve->Name = W("Запас");
    reserve->Formula = W("Сил*2");
    TAttribute* strength = rs.Attributes.AddNew();
    strength->Group = agPrimary;
    strength->Name = W("Сила");
    strength->Ident = W("Сил");
    strength->Formula = "5";
    strength->StartOnly = true;
    // A bound is judged by its own flag and formula, whichever attribute it is. Strength passes as
    // its own minimum because it is start-only and its formula is the constant 5; the secondary
    // attribute as maximum fails on both counts, giving checks 102 and 103.
    strength->Min = strength->Code;  // itself: start-only and constant
    strength->Max = reserve->Code;   // a secondary attribute: it exists, so it stays
    TAttribute* will = rs.Attributes.AddNew();
    will->Group = agPrimary;
    will->Name = W("Воля");
    will->Formula = W("Сил+1");
    // Four faults come from this attribute: its formula is not constant (104), as its own minimum
    // it breaks both rules for bounds (102, 103), and its maximum is not chosen (101). With the
    // two of strength and the eight general ones that makes 14.
    will->Min = will->Code;  // itself: neither start-only nor constant

    const int32_t s = strength->Code, w = will->Code;
    const std::string q = "\"";
    EXPECT_EQ(
        Validated(rs, false),
        Concat({{kCheckingReferences, kCheckingElements},
                EmptySetFaults(),
                {
                    L("[Характеристики/Сила] В характ. максимума не установлен флаг " + q +
                          "Менять только при создании" + q,
                      102, 1, 1, s),
                    L("[Характеристики/Сила] Характ. максимума имеет неконстантную формулу "
                      "расчета" +
                          q,
                      103, 1, 1, s),
                    L("[Характеристики/Воля] Неконстантная формула первичной характеристики", 104,
                      1, 1, w),
                    L("[Характеристики/Воля] В характ. минимума не установлен флаг " + q +
                          "Менять только при создании" + q,
                      102, 1, 1, w),
                    L("[Характеристики/Воля] Характ. минимума имеет неконстантную формулу "
                      "расчета" +
                          q,
                      103, 1, 1, w),
                    L("[Характеристики/Воля] Не выбрана характеристика Максимума", 101, 1, 1, w),
                },
                {Failure(14)}}));
    // The reference check asks only whether the bound exists, not whether it suits; the unsuitable
    // one is reported and kept.
    EXPECT_EQ(strength->Max, reserve->Code);
}

// A rule set that fails every check of every kind that can fail together (the level name can be
// blank or badly written, and races and classes missing or unnamed, but not both at once).
class FaultySet : public ::testing::Test {
  protected:
    FaultySet() {
        // Besides being a fault itself, this name makes the usual level name unknown, which is why
        // the formula of the jump attribute below is reported with two unknown names. Event
        // indexes 2 and 19 of the fault table appear in the messages as 3 and 20, since these
        // count from one.
        rs.LevelName = W("Ур1");
        rs.CritFaultTable.Name = "  ";
        rs.CritFaultTable.Events[2].Flags = 0;
        rs.CritFaultTable.Events[19].Flags = 0;

        // The two system attributes each break one rule for bounds: the first is constant but not
        // start-only (102), the second start-only but not constant (103). Strength and agility use
        // them the other way round, so both messages are seen for a minimum and for a maximum.
        minS = Attr(agSystem, "МинС", "", "1");
        limit = Attr(agSystem, "Предел", "", "Сил*2");
        limit->StartOnly = true;
        strength = Attr(agPrimary, "Сила", "Сил", "Сил*2");
        strength->Min = minS->Code;
        strength->Max = limit->Code;
        agility = Attr(agPrimary, "Ловкость", "Лов 2", "10");
        agility->Min = limit->Code;
        agility->Max = minS->Code;
        blank = Attr(agPrimary, "", "", "");
        // Cleared by the reference check and then reported as a maximum not chosen, so this one
        // value counts once among the repairs and once among the faults.
        blank->Max = 999;
        attack = Attr(agSecondary, "Атака", "", "Сил)");
        jump = Attr(agAction, "Прыжок", "", "Хз*Сил+Ур");
        spare = Attr(agSecondary, "Запас", "", "0");
        spare->Min = 999;

        trait = rs.Traits.AddNew();
        trait->Name.clear();
        trait->Group = tgItem;

        table = rs.CritTables.AddNew();
        table->Name = " ";
        for (TCritHitEvent& e : table->Events)
            e.Flags = chFall;
        // Event 0 has no content. Events 1 and 2 take an attribute but end up without one, the
        // first from the start and the second after the repair of 999. Event 3 takes none, so its
        // 999 is neither repaired nor reported.
        table->Events[0] = {"", 0, 0};
        table->Events[1] = {"", chLoseAttr, 0};
        table->Events[2] = {"", chLoseAttr | chFall, 999};
        table->Events[3] = {"", chFall, 999};
        goodTable = rs.CritTables.AddNew();
        for (TCritHitEvent& e : goodTable->Events)
            e.Flags = chStun1;

        // Must be set before the first call of Skill(), which reads the code of this group.
        group = rs.SkillGroups.AddNew();
        group->Name = W("Магия");
        blankGroup = rs.SkillGroups.AddNew();
        blankGroup->Name.clear();
        TSkill* zero = rs.Skills.AddNew();  // a skill with code 0 keeps demands of skill 0
        rs.Skills.SetCode(zero, 0);
        zero->SkillGroup = group->Code;
        zero->Name = W("Нулевое");
        blankSkill = Skill(" ", "", "Фех(");
        charm = Skill("Чары", "", "Хз*2");
        charm->Resist = 999;
        forging = Skill("Ковка", "Ф2", "");

        prize = rs.Perks.AddNew();
        prize->Name.clear();
        // Level 3 puts the perk into folder 6. Of its four changes the first names nothing and the
        // second is cleared by the repair, so changes 1 and 2 are reported; the level change and
        // the one with an existing property are in order.
        prize->PrizeLevel = 3;
        prize->AddChange(ckAttributeChange, 0, 1);
        prize->AddChange(ckSkillChange, 888, 1);
        prize->AddChange(ckLevelChange, 0, 1);
        prize->AddChange(ckPropertyChange, trait->Code, 0);
        racial = rs.Perks.AddNew();
        racial->Name.clear();
        racial->Group = pgRacial;
        shine = rs.Perks.AddNew();
        shine->Name = W("Блеск");
        shine->Group = pgItem;
        shine->AddChange(ckPropertyChange, 0, 0);

        race = rs.Races.AddNew();
        race->Name.clear();
        race->Skills = {77, 1};
        cls = rs.Classes.AddNew();
        cls->Name.clear();
        // Two rows go, the one of code 0 and the one of the missing group 44. Nothing is reported
        // for the class afterwards except its name.
        cls->Skills = {{0, 2}, {group->Code, 1}, {44, 1}};

        weapon = rs.Weapons.AddNew();
        weapon->Name.clear();
        weapon->Perk = 55;
        weapon->AddAttack();  // no skill, no table
        weapon->AddAttack();
        // A block is reported neither here nor in ValidSet() for its missing table. The third
        // attack has a table but loses its dead skill, so the weapon gets three attack faults:
        // skill and table of the first, skill of the third.
        weapon->Attacks[1].Kind = akBlock;
        weapon->Attacks[1].Skill = charm->Code;
        weapon->AddAttack();
        weapon->Attacks[2].Skill = 999;
        weapon->Attacks[2].CritTable = goodTable->Code;

        armour = rs.Armors.AddNew();
        armour->Name.clear();
        armour->Group = arHeadArmor;
        armour->Perk = 66;
        item = rs.Items.AddNew();
        item->Name.clear();
        item->Perk = 77;

        spell1 = rs.Spells.AddNew();
        spell1->Name.clear();
        spell1->Range.clear();
        spell1->Region.Targets = stZone;
        spell1->Region.Radius.clear();
        spell1->Components = scMaterial;
        spell1->SkillGroup = 33;
        // Skill 0 exists in this set, so the reference check keeps this demand, but the validation
        // still reports it as a demand without a skill. The next demand is removed and leaves no
        // fault behind.
        spell1->AddDemand(0, 1);
        spell1->AddDemand(999, 1);
        spell2 = Spell("Взрыв", "Сил)", stZone | stCaster, "(");
        spell3 = Spell("Туман", "Хз", stZone, "Жж+Хз");
        spell3->Components = scMaterial | scWords;
        spell3->Material = 999;
        Spell("Искра", "5", stCreature, "((");  // the zone size is not looked at

        rs.ArmorSkill = 0;
        // Dead choices are repaired to 0 and then reported as not chosen, the same as the armour
        // skill, which was 0 all along. The dodge skill and the natural hand are valid, and the
        // natural head is left as a new set has it.
        rs.CritSkill = 55;
        rs.DodgeSkill = charm->Code;
        rs.NaturalHand = weapon->Code;
        rs.NaturalFoot = 66;
    }

    // Takes the strings in UTF-8 and converts them with W(), as the two helpers below do. The
    // pointer returned belongs to the list of the set.
    TAttribute* Attr(uint8_t g, const char* name, const char* ident, const char* formula) {
        TAttribute* a = rs.Attributes.AddNew();
        a->Group = g;
        a->Name = W(name);
        a->Ident = W(ident);
        a->Formula = W(formula);
        return a;
    }
    TSkill* Skill(const char* name, const char* ident, const char* formula) {
        TSkill* s = rs.Skills.AddNew();
        s->SkillGroup = group->Code;
        s->Name = W(name);
        s->Ident = W(ident);
        s->Formula = W(formula);
        return s;
    }
    TSpell* Spell(const char* name, const char* range, uint8_t targets, const char* radius) {
        TSpell* s = rs.Spells.AddNew();
        s->Name = W(name);
        s->Range = W(range);
        s->Region.Targets = targets;
        s->Region.Radius = W(radius);
        return s;
    }

    // Reads only the codes of the elements, which the validation does not change, so it does not
    // matter that EXPECT_EQ may evaluate it before or after the run.
    std::vector<Line> Expected() const {
        const std::string q = "\"";
        const int32_t prim = 1, sec = 2, act = 4;
        const int32_t g = group->Code;
        auto A = [](const char* name, const std::string& text, int32_t check, int32_t node,
                    const TAttribute* a) {
            return L(std::string("[Характеристики/") + name + "] " + text, check, 1, node, a->Code);
        };
        auto S = [&](const char* name, const std::string& text, int32_t check, const TSpell* s) {
            return L(std::string("[Заклинания/") + name + "] " + text, check, 11, s->Code, 0);
        };
        const std::string table1 = "[Таблицы критических событий/ ] ";
        const std::string perks = "[Особенности и призы/";
        const std::string fault =
            "[Общие/Таб. крит. промахов] Не задано содержание "
            "критического события ";
        // The order is that of the report: general data, then the kinds one after another, and
        // within a kind the order of the list. For each element its faults stay together. A fault
        // added to the constructor needs its line here, and the count of 54 or of 16 has to
        // follow; CountChangesNothingAndAgreesWithValidate repeats both numbers.
        return {
            kCheckingReferences,
            Destroyed(16),
            kCheckingElements,
            L("[Общие] Неверное имя Уровня персонажа для формул", 2, 20),
            L("[Общие] Не выбрано умение ношения брони", 3, 20),
            L("[Общие] Не выбрано умение критического удара", 53, 20),
            L("[Общие] Не выбрано натуральное оружие (голова)", 50, 20),
            L("[Общие] Не выбрано натуральное оружие (нога)", 52, 20),
            L("[Общие] Не задано имя таблица крит. промахов", 5, 20),
            L(fault + "3", 101, 20),
            L(fault + "20", 101, 20),
            A("Сила", "Неконстантная формула значения при заданном имени для формул", 13, prim,
              strength),
            A("Сила", "Неконстантная формула первичной характеристики", 104, prim, strength),
            A("Сила",
              "В характ. минимума не установлен флаг " + q + "Менять только при создании" + q, 102,
              prim, strength),
            A("Сила", "Характ. максимума имеет неконстантную формулу расчета" + q, 103, prim,
              strength),
            A("Ловкость", "Неверное имя для формул", 12, prim, agility),
            A("Ловкость", "Характ. минимума имеет неконстантную формулу расчета" + q, 103, prim,
              agility),
            A("Ловкость",
              "В характ. максимума не установлен флаг " + q + "Менять только при создании" + q, 102,
              prim, agility),
            A("", "Не задано имя объекта", 8, prim, blank),
            A("", "Не задана формула расчета или начальное значение", 9, prim, blank),
            A("", "Не выбрана характеристика Минимума", 101, prim, blank),
            A("", "Не выбрана характеристика Максимума", 101, prim, blank),
            A("Атака", "Неверно записана формула значения (Сил))", 10, sec, attack),
            A("Прыжок", "В формуле значения найдены неизв. имена (Хз, Ур)", 11, act, jump),
            L("[Свойства/] Не задано имя объекта", 8, 2, tgItem, trait->Code),
            L(table1 + "Не задано имя объекта", 8, 3, table->Code),
            L(table1 + "Не задано содержание критического события 1", 120, 3, table->Code),
            L(table1 + "Не задана уменьшаемая характеристика в крит. событии 2", 121, 3,
              table->Code),
            L(table1 + "Не задана уменьшаемая характеристика в крит. событии 3", 121, 3,
              table->Code),
            L(perks + "] Не задано имя объекта", 8, 4, 6, prize->Code),
            L(perks + "] Не задан объект  изменения 1", 130, 4, 6, prize->Code),
            L(perks + "] Не задан объект  изменения 2", 130, 4, 6, prize->Code),
            L(perks + "] Не задано имя объекта", 8, 4, 1, racial->Code),
            L(perks + "Блеск] Не задан объект  изменения 1", 130, 4, 9, shine->Code),
            L("[Умения/] Не задано имя объекта", 8, 5, blankGroup->Code),
            L("[Умения/ ] Не задано имя объекта", 8, 5, g, blankSkill->Code),
            L("[Умения/ ] Неверно записана формула расчета (Фех()", 10, 5, g, blankSkill->Code),
            L("[Умения/Чары] В формуле расчета найдены неизв. имена (Хз)", 11, 5, g, charm->Code),
            L("[Умения/Ковка] Неверное имя для формул", 12, 5, g, forging->Code),
            L("[Расы/] Не задано имя объекта", 8, 6, race->Code),
            L("[Классы/] Не задано имя объекта", 8, 7, cls->Code),
            L("[Оружие/] Не задано имя объекта", 8, 8, weapon->Code),
            L("[Оружие/] Не задано умение атаки", 180, 8, weapon->Code),
            L("[Оружие/] Не задана таблица критических ударов атаки", 181, 8, weapon->Code),
            L("[Оружие/] Не задано умение атаки", 180, 8, weapon->Code),
            L("[Броня/] Не задано имя объекта", 8, 9, 3, armour->Code),
            L("[Предметы/] Не задано имя объекта", 8, 10, item->Code),
            S("", "Не задано имя объекта", 8, spell1),
            S("", "Не задана формула расстояния", 9, spell1),
            S("", "Не задана формула размера зоны", 9, spell1),
            S("", "Не задан мат. компонент", 212, spell1),
            S("", "Не задано умение требования ", 212, spell1),
            // The fourth letter of "расcтояния" is a Latin c.
            S("Взрыв", "Неверно записана формула рас\x63тояния (Сил))", 10, spell2),
            S("Взрыв", "Неверно записана формула размера зоны (()", 10, spell2),
            S("Туман", "В формуле расстояния найдены неизв. имена (Хз)", 11, spell3),
            S("Туман", "В формуле размера зоны найдены неизв. имены (Жж, Хз)", 11, spell3),
            S("Туман", "Не задан мат. компонент", 212, spell3),
            Failure(54),
        };
    }

    // Every test gets a fresh fixture, so repairs made by one do not reach the next. The pointers
    // below lead into the lists of this set, are filled by the constructor and own nothing.
    TRuleSet rs;
    TAttribute *minS, *limit, *strength, *agility, *blank, *attack, *jump, *spare;
    TTrait* trait;
    TCritTable *table, *goodTable;
    TSkillGroup *group, *blankGroup;
    TSkill *blankSkill, *charm, *forging;
    TPerk *prize, *racial, *shine;
    TRace* race;
    TClass* cls;
    TWeapon* weapon;
    TArmor* armour;
    TItem* item;
    TSpell *spell1, *spell2, *spell3;
};

TEST_F(FaultySet, ReportsEveryFaultInOrder) {
    // The first heading, the count of repairs, the second heading, 54 faults and the verdict: 58
    // lines in all.
    EXPECT_EQ(Validated(rs, false), Expected());
    // Only the reference check changed the set.
    EXPECT_EQ(spare->Min, 999);
    EXPECT_EQ(table->Events[3].Attr, 999);
    EXPECT_EQ(blank->Max, 0);
    EXPECT_EQ(spell1->Demands, (std::vector<TSpellDemand>{{0, 1}}));
}

// The problem count leaves every byte of the set as it was and finds what the validation would
// report: the references its check clears or removes, then the faults of the set so repaired.
void ExpectCountAsValidate(TRuleSet& rs) {
    // The bytes and the count have to be taken before Validate() runs below, because that call
    // repairs the set.
    const std::string before = rs.SaveToBytes();
    const TProblemCount count = CountProblems(rs, true);
    // The total must not depend on the second argument; the tests read General and Elements only
    // from counts made with true.
    EXPECT_EQ(CountProblems(rs).Total(), count.Total());
    ASSERT_EQ(rs.SaveToBytes(), before);

    // Asked before the validation for the same reason; asked again afterwards, the answer must be
    // no.
    const bool needsRepair = ReferencesNeedRepair(rs);
    TMessageList list;
    Validate(rs, &list);
    const std::vector<Line> lines = Lines(list);
    int64_t dead = 0;
    size_t first = 2;  // after the lines of the two checks' starts
    // The line about repairs stands between the two headings only if there were some, so the
    // second line tells which layout this is.
    if (lines[1] != kCheckingElements) {
        const std::string& text = lines[1].text;
        const std::string word = "очищено ";
        // Reads the number out of the message: stoll() starts right behind the word and stops at
        // the space after the digits. Offsets and sizes are both in bytes, so the Cyrillic letters
        // do no harm.
        dead = std::stoll(text.substr(text.find(word) + word.size()));
        EXPECT_EQ(lines[1], Destroyed(static_cast<int>(dead)));
        first = 3;
    }
    EXPECT_EQ(count.DeadReferences, dead);
    EXPECT_EQ(needsRepair, dead > 0);
    EXPECT_FALSE(ReferencesNeedRepair(rs));
    // Takes off the lines before the faults and the verdict at the end. FaultySet has 58 lines, so
    // 58 - 3 - 1 = 54; a new set has 11, so 11 - 2 - 1 = 8.
    EXPECT_EQ(count.Faults, static_cast<int64_t>(lines.size() - first - 1));
    // Once repaired, only the faults are left.
    const TProblemCount after = CountProblems(rs, true);
    EXPECT_EQ(after.DeadReferences, 0);
    EXPECT_EQ(after.Faults, count.Faults);
}

TEST_F(FaultySet, CountChangesNothingAndAgreesWithValidate) {
    const TProblemCount count = CountProblems(rs, true);
    EXPECT_EQ(count.DeadReferences, 16);
    EXPECT_EQ(count.Faults, 54);
    EXPECT_EQ(count.Total(), 70);
    EXPECT_TRUE(count.General);
    // Looks for the pair of list and code. The list is part of the key because elements of
    // different lists can share a code. The binary search needs the sorted order that is checked
    // further down.
    auto marked = [&](RuleList list, const TAtom* element) {
        return std::binary_search(count.Elements.begin(), count.Elements.end(),
                                  std::pair{list, element->Code});
    };
    EXPECT_TRUE(marked(rlWeapons, weapon));
    EXPECT_TRUE(marked(rlSpells, spell1));
    EXPECT_TRUE(marked(rlSkillGroups, blankGroup));
    EXPECT_FALSE(marked(rlAttributes, spare));  // a secondary attribute's bound is no reference
    EXPECT_FALSE(marked(rlCritTables, goodTable));
    EXPECT_TRUE(std::is_sorted(count.Elements.begin(), count.Elements.end()));
    EXPECT_EQ(std::adjacent_find(count.Elements.begin(), count.Elements.end()),
              count.Elements.end());
    // Comes last, since it validates and thereby repairs the set that the checks above need with
    // its dead references.
    ExpectCountAsValidate(rs);
}

// A set with faults of every kind whose elements lose skills, groups, attributes, properties,
// tables and perks that others name.
std::unique_ptr<TRuleSet> SetWithDeletedElements(uint64_t seed) {
    // The same seed has to give the same set, otherwise a failure reported with its seed could not
    // be repeated.
    auto rs = GenerateRuleSet(900, {seed, 30});
    int i = 0;
    // Picks every fifth element. The counter runs on from list to list, so the places hit differ
    // when a list's length is no multiple of five. The codes are gathered first and deleted
    // afterwards, because deleting inside the loop would change the list being walked.
    auto thin = [&](auto& list) {
        std::vector<int32_t> codes;
        for (const auto& element : list)
            if (++i % 5 == 0) codes.push_back(element.Code);
        for (int32_t code : codes)
            list.DeleteByCode(code);
    };
    thin(rs->Skills);
    thin(rs->SkillGroups);
    thin(rs->Attributes);
    thin(rs->Traits);
    thin(rs->CritTables);
    thin(rs->Perks);
    return rs;
}

TEST(CountProblems, AgreesWithValidateOnSetsWithDeletedElements) {
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        ExpectCountAsValidate(*SetWithDeletedElements(seed));
    }
    // The other extreme: no elements and no dead references, only the faults of the general data.
    TRuleSet empty;
    ExpectCountAsValidate(empty);
}

// The count made a few elements at a time finds what the count made at once finds, however
// small its steps.
void ExpectStepsAsCount(const TRuleSet& rs) {
    const TProblemCount whole = CountProblems(rs, true);
    // One element at a time, a size that need not divide the lists evenly, and one far above the
    // number of elements. Each size starts a count of its own.
    for (int64_t step : {1, 7, 1'000'000}) {
        SCOPED_TRACE(step);
        TProblemCountSteps steps(rs, true);
        // Starts at 1 because the call that returns true and ends the loop is not counted inside
        // it.
        int64_t taken = 1;
        while (!steps.Step(step))
            ++taken;
        if (step == 1) {
            EXPECT_GT(taken, rs.ElementCount());  // one element a step
        }
        // Called only after Step() has returned true, when the count is complete.
        const TProblemCount count = steps.Take();
        EXPECT_EQ(count.DeadReferences, whole.DeadReferences);
        EXPECT_EQ(count.Faults, whole.Faults);
        EXPECT_EQ(count.General, whole.General);
        EXPECT_EQ(count.Elements, whole.Elements);
    }
}

TEST_F(FaultySet, CountInStepsAgreesWithTheCount) {
    ExpectStepsAsCount(rs);
}

TEST(CountProblems, InStepsOnSetsWithDeletedElements) {
    ExpectStepsAsCount(*SetWithDeletedElements(4));
    ExpectStepsAsCount(TRuleSet());
}

// An element whose only problem is a reference to nothing is marked too.
TEST(CountProblems, MarksTheElementOfADeadReference) {
    TRuleSet rs;
    TSkill* shield = rs.Skills.AddNew();
    shield->Name = W("Щит");
    // The skill is correct otherwise, a blank formula being allowed, so only the dead reference
    // can mark it. The second skill shows that an element without problems stays out.
    shield->Resist = 999;
    rs.Skills.AddNew()->Name = W("Меч");
    const TProblemCount count = CountProblems(rs, true);
    EXPECT_EQ(count.DeadReferences, 1);
    EXPECT_EQ(count.Elements,
              (std::vector<std::pair<RuleList, int32_t>>{{rlSkills, shield->Code}}));
    // The count finds the reference without clearing it.
    EXPECT_EQ(shield->Resist, 999);
}

// A reference to nothing needs repair only where the check would change the set for it.
TEST(ReferencesNeedRepair, OnlyWhereTheCheckWouldChangeTheSet) {
    // Each case starts from an empty set and builds just one situation. The lambdas capture
    // nothing, which lets them convert to the plain function pointer.
    struct TCase {
        const char* What;
        void (*Make)(TRuleSet&);
        bool Needs;
    };
    const TCase cases[] = {
        {"every reference lands",
         [](TRuleSet& rs) { rs.Races.AddNew()->Skills.SkillGroup = rs.SkillGroups.AddNew()->Code; },
         false},
        {"a cleared field that already holds 0", [](TRuleSet& rs) { rs.Items.AddNew(); }, false},
        {"a field the check leaves alone", [](TRuleSet& rs) { rs.Classes.AddNew()->Perk = 999; },
         false},
        {"a field it would clear", [](TRuleSet& rs) { rs.Items.AddNew()->Perk = 999; }, true},
        {"a row it would remove, even of code 0",
         [](TRuleSet& rs) {
             // No group has code 0 here, so the row would be removed. In a single field the same 0
             // means nothing is chosen and needs no repair, as the second case shows.
             rs.Classes.AddNew()->Skills.push_back({0, 2});
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TRuleSet rs;
        c.Make(rs);
        EXPECT_EQ(ReferencesNeedRepair(rs), c.Needs);
        // The quick question and the full count must agree on whether there is anything to repair.
        EXPECT_EQ(CountProblems(rs).DeadReferences > 0, c.Needs);
    }
}

TEST_F(FaultySet, SecondRunRepeatsTheListWithoutTheRepairs) {
    std::vector<Line> first = Validated(rs, false);
    std::vector<Line> second = Validated(rs, false);
    // The first run has already repaired the set, so the second has no such line. The faults
    // remain the same, since a reference cleared to 0 is reported as missing in both runs.
    first.erase(first.begin() + 1);  // the count of repaired references
    EXPECT_EQ(second, first);
}

}  // namespace
