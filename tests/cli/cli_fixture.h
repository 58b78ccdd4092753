// A rule set with an element of every kind and values at the edges of their fields, for the
// tests of the JSON form and of yart-rules.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "uRuleSetType.h"

// Description of the rich set: a line break, a tab, a quote, a backslash and the byte 0x98.
inline std::string RichDescription() {
    return W("Строка 1\nСтрока 2\t\"в кавычках\" \\ конец") + "\x98";
}

// A 30-byte attack name, the most the record holds.
inline std::string LongAttackName() {
    return W("Рубящий удар с разворота и др.");
}

inline void FillRichRuleSet(TRuleSet& rs) {
    rs.Stamp = 4000000000u;  // above the Int32 range
    rs.BaseVersion = W("ядро 2.01");
    rs.Name = W("Набор «Тест»");
    rs.Author = W("Мастер Ёжиков");
    rs.Description = RichDescription();
    rs.LevelName = W("Ур");
    rs.ArmorSkill = 1;
    rs.CritSkill = 2;
    rs.DodgeSkill = -5;
    rs.NaturalHand = std::numeric_limits<int32_t>::max();
    rs.NaturalFoot = std::numeric_limits<int32_t>::min();
    rs.NaturalHead = 3;

    rs.CritFaultTable.Standard = false;
    rs.CritFaultTable.Code = 7;
    rs.CritFaultTable.Events[0] = {W("Упал"), 0x7F};
    rs.CritFaultTable.Events[19] = {"", 0};

    TAttribute* str = rs.Attributes.AddNew();
    rs.Attributes.SetCode(str, 5);
    str->Standard = true;
    str->Name = W("Сила");
    str->Fixed = true;
    str->StartOnly = true;
    str->Group = agPrimary;
    str->Ident = W("Сил");
    str->Formula = "10";
    str->AbsMin = -3;
    str->Measure = W("кг");
    str->Min = 301;
    str->Max = 302;
    rs.Attributes.AddNew();  // every default

    TClass* warrior = rs.Classes.AddNew();
    warrior->Name = W("Воин");
    warrior->AddSkills(1, 2);
    warrior->AddSkills(4, 1);
    warrior->Perk = 2;

    TRace* elf = rs.Races.AddNew();
    elf->Name = W("Эльф");
    elf->Skills = {1, 3};
    elf->Perk = 1;

    TPerk* perk = rs.Perks.AddNew();
    perk->Group = pgClassFeature;
    perk->PrizeLevel = 5;
    perk->Count = 3;
    perk->AddChange(ckAttributeChange, 5, -2);
    perk->AddChange(ckSkillChange, 1, 10);
    perk->AddChange(ckLevelChange, 0, 1);

    TTrait* trait = rs.Traits.AddNew();
    trait->Fixed = true;
    trait->Group = 255;

    rs.SkillGroups.AddNew()->Name = W("Боевые");

    TSkill* skill = rs.Skills.AddNew();
    skill->SkillGroup = 1;
    skill->Penalty = 2;
    skill->Ident = W("Меч");
    skill->Formula = W("Сил*2");
    skill->Resist = 5;

    TWeapon* sword = rs.Weapons.AddNew();
    sword->Name = W("Меч");
    TWeaponAttack cut;
    cut.Name = LongAttackName();
    cut.Kind = akBlock;
    cut.Hold = 1;
    cut.Skill = 1;
    cut.MinStrength = 7;
    cut.DmgCount = 2;
    cut.DmgDice = 6;
    cut.DmgBonus = -1;
    cut.Range = 2;
    cut.Bonus = 3;
    cut.CritBonus = -4;
    cut.CritTable = 1;
    cut.AP = 5;
    cut.ReloadAP = 9;
    sword->Attacks.push_back(cut);
    sword->AddAttack();  // every default
    sword->Price = 100;
    sword->Weight = 4;
    sword->Perk = 1;

    TArmor* helmet = rs.Armors.AddNew();
    helmet->Group = arHeavyTorso;
    helmet->Price = 50;
    helmet->Weight = 20;
    helmet->Perk = 1;

    TItem* rope = rs.Items.AddNew();
    rope->Price = 1;
    rope->Weight = 2;
    rope->Perk = 1;
    rs.Items.SetCode(rope, 9);
    rs.Items.LastCode = 3;  // lower than the code it holds: kept as it is

    TCritTable* table = rs.CritTables.AddNew();
    table->Events[0] = {W("Крит"), 0xFFFF, 5};
    table->Events[19] = {"", chLoseAttr, 0};

    TSpell* spell = rs.Spells.AddNew();
    spell->AddDemand(1, 2);
    spell->AddDemand(3, 4);
    spell->SkillGroup = 1;
    spell->Circle = 2;
    spell->Cost = W("5 маны");
    spell->Support = 4;
    spell->SpeedUnit = 255;
    spell->Speed = 3;
    spell->Range = W("Ур*10");
    spell->Region = {0x0F, 4, W("Ур")};
    spell->Components = 7;
    spell->Material = 9;
}
