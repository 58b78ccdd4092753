// The words the editor shows for a rule set: the captions of the rule tree, of the panels and of
// their fields, and the words it shows for values (an empty choice, an unknown element). They
// live here, in Windows-1251 like every text of the core, so that every view of a set (the
// editor's panels, the rule book) names things alike.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct TCaptions {
    // ---- common element fields ----
    std::string Standard;  // "Cтандарт": the first letter is a Latin C, as the editor has it
    std::string Fixed;
    std::string Code;
    std::string Name;
    std::string Description;

    // ---- general data ----
    std::string MainBaseVersion;
    std::string MainStamp;
    std::string MainName;
    std::string MainAuthor;
    std::string MainDescription;
    std::string MainLevel;
    std::string ArmorSkill;
    std::string CritSkill;
    std::string DodgeSkill;
    std::string NaturalHand;
    std::string NaturalFoot;
    std::string NaturalHead;
    std::string MainVersion;  // the format version, which no panel shows

    // ---- attributes and skills ----
    std::string AttrAbsMin;
    std::string AttrIdent;
    std::string AttrFormula;
    std::string AttrMeasure;
    std::string AttrStartOnly;
    std::string AttrMin;
    std::string AttrMax;
    std::string SkillPenalty;
    std::string SkillIdent;
    std::string SkillFormula;
    std::string SkillResist;

    // ---- sub-groups (the folders of the tree), which the panels show only in their captions ----
    std::string Group;
    std::string PerkPrizeLevel;

    // ---- perks and their changes ----
    std::string PerkCount;
    std::string ChangeKind;
    std::string ChangeObject;
    std::string ChangeBox;  // " Параметры изменения "
    std::string ChangeDelta;
    std::string ChangeSkillPrefix;  // "Умение " before the skill's quoted name
    std::string ChangeLevelPrefix;  // "Уровень " before the signed delta

    // ---- races and classes ----
    std::string RacePerk;
    std::string ClassPerk;
    std::string AllowedSkills;  // " Разрешенные умения "
    std::string AllowanceGroup;
    std::string AllowanceAvailable;

    // ---- weapons, armour and items ----
    std::string ItemPerk;
    std::string ItemPrice;
    std::string ItemWeight;
    std::string AttackBox;  // " Параметры атаки "
    std::string AttackName;
    std::string AttackKind;
    std::string AttackHold;
    std::string AttackHoldSuffix;  // " (дв. хват)" in an attack's caption
    std::string AttackMinStrength;
    std::string AttackSkill;
    std::string AttackBonus;
    std::string AttackCritTable;
    std::string AttackCritBonus;
    std::string AttackAP;
    std::string AttackRange;
    std::string AttackDamage;
    std::string AttackDice;      // "к" between the dice count and the sides
    std::string AttackDmgBonus;  // "+" before the damage bonus
    std::string AttackReloadAP;  // "/" before the reload points

    // ---- critical tables ----
    std::string CritEvent;  // "Описание события", the header of the events' column
    std::string CritAttr;
    std::string CritFlags;
    std::string CritText;  // a row's free text, which no panel shows

    // ---- spells ----
    std::string SpellDemandsBox;  // " Требования "
    std::string SpellDemandSkill;
    std::string SpellDemandValue;
    std::string SpellSkillGroup;
    std::string SpellCircle;
    std::string SpellCost;
    std::string SpellSupport;
    std::string SpellSpeed;
    std::string SpellSpeedUnit;
    std::string SpellRange;
    std::string SpellRegionBox;  // " Область "
    std::string SpellTargets;
    std::string SpellArea;
    std::string SpellRadius;
    std::string SpellComponentsBox;  // " Компоненты "
    std::string SpellComponents;
    std::string SpellMaterial;

    // ---- words for values ----
    std::string None;        // "(отсутствует)": a choice that names nothing on purpose
    std::string Unknown;     // "(неизвестно)": a code that names no element
    std::string FreeChoice;  // "(свободный выбор)": a spell without a skill group
};

// The one table, made on first use.
const TCaptions& Captions();

// Caption of the root of the rule tree for a RuleKind (1..11, 20); empty for any other value.
const std::string& RootCaption(int32_t kind);
// Captions of the folders of a kind's root, in the tree's order (folder 1 first): attributes,
// properties, perks and armour have folders; every other kind has none.
std::span<const std::string> FolderCaptions(int32_t kind);
// The caption the common panel takes for an element of a kind without folders (the editor's
// element captions: "Характеристика", "Раса", ...); empty for perks, armour and unknown kinds.
const std::string& ElementCaption(int32_t kind);
// The caption the common panel takes for an element in folder 1.. of a kind with folders, blanks
// at both ends included (" Первичная характеристика ", " Приз III "); empty for no such folder.
const std::string& GroupCaption(int32_t kind, int32_t folder);
// " Умение ": the common panel's caption for a skill.
const std::string& SkillCaption();

// Words of the bits of a spell's region targets (bit 0 first) and of its components.
std::span<const std::string> SpellTargetCaptions();
std::span<const std::string> SpellComponentCaptions();
// Words of the four kinds of a perk change, kind 1 first.
std::span<const std::string> ChangeKindCaptions();
// Words of the sub-groups of a kind, by value: attributes from 0, properties and perks from 1,
// armour from 0 (by value, not in the order of the tree's folders).
std::span<const std::string> AttributeGroupCaptions();
std::span<const std::string> TraitGroupCaptions();
std::span<const std::string> PerkGroupCaptions();
std::span<const std::string> ArmorGroupCaptions();
