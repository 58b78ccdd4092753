// The element kinds as the editor knows them, in one place: the twelve lists of a rule set and one
// visitor over them, the tree root and folders of each kind, the captions of its panel, the kind
// box that shows it, where a new element goes and what refuses a delete. The tree, the main
// window, the document and the panel factory all ask here instead of switching on the kind.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "uRuleSetType.h"

// The lists of a rule set as the editor addresses them. The critical-fault table and the general
// data belong to no list; they have ids of their own so that a change can name them too.
enum TListId : int8_t {
    liNone = -1,
    liAttributes,
    liTraits,
    liCritTables,
    liPerks,
    liSkillGroups,
    liSkills,
    liRaces,
    liClasses,
    liWeapons,
    liArmors,
    liItems,
    liSpells,
    liCritFault,  // the one critical-fault table of the set
    liGeneral,    // the general data of the set
};
inline constexpr int kListCount = 12;

// Stands for an element class in the visitor below.
template <class T>
struct TKindTag {
    using Element = T;
};

// Calls visit with the tag of the element class of one of the twelve lists; the one switch over
// the lists that everything else is built on.
template <class Visit>
decltype(auto) VisitElementKind(TListId list, Visit&& visit) {
    switch (list) {
        case liAttributes:
            return visit(TKindTag<TAttribute>{});
        case liTraits:
            return visit(TKindTag<TTrait>{});
        case liCritTables:
            return visit(TKindTag<TCritTable>{});
        case liPerks:
            return visit(TKindTag<TPerk>{});
        case liSkillGroups:
            return visit(TKindTag<TSkillGroup>{});
        case liSkills:
            return visit(TKindTag<TSkill>{});
        case liRaces:
            return visit(TKindTag<TRace>{});
        case liClasses:
            return visit(TKindTag<TClass>{});
        case liWeapons:
            return visit(TKindTag<TWeapon>{});
        case liArmors:
            return visit(TKindTag<TArmor>{});
        case liItems:
            return visit(TKindTag<TItem>{});
        default:
            Q_ASSERT(list == liSpells);  // the callers pass one of the twelve lists
            return visit(TKindTag<TSpell>{});
    }
}

// The list of a set that holds elements of class T.
template <class T, class Set>
auto& ListOf(Set& set) {
    if constexpr (std::is_same_v<T, TAttribute>)
        return set.Attributes;
    else if constexpr (std::is_same_v<T, TTrait>)
        return set.Traits;
    else if constexpr (std::is_same_v<T, TCritTable>)
        return set.CritTables;
    else if constexpr (std::is_same_v<T, TPerk>)
        return set.Perks;
    else if constexpr (std::is_same_v<T, TSkillGroup>)
        return set.SkillGroups;
    else if constexpr (std::is_same_v<T, TSkill>)
        return set.Skills;
    else if constexpr (std::is_same_v<T, TRace>)
        return set.Races;
    else if constexpr (std::is_same_v<T, TClass>)
        return set.Classes;
    else if constexpr (std::is_same_v<T, TWeapon>)
        return set.Weapons;
    else if constexpr (std::is_same_v<T, TArmor>)
        return set.Armors;
    else if constexpr (std::is_same_v<T, TItem>)
        return set.Items;
    else
        return set.Spells;
}

// Calls visit with the list of the set that the id names (a TAttributeList&, ...; const for a
// const set). The id must be one of the twelve lists.
template <class Set, class Visit>
decltype(auto) VisitList(Set& set, TListId list, Visit&& visit) {
    return VisitElementKind(list, [&](auto tag) -> decltype(auto) {
        return visit(ListOf<typename decltype(tag)::Element>(set));
    });
}

// Calls visit(id, list) for each of the twelve lists in the order of their ids. (The core's walk
// over its RuleList numbers, in another order, is ForEachRuleList.)
template <class Set, class Visit>
void ForEachList(Set& set, Visit&& visit) {
    for (int list = 0; list < kListCount; ++list)
        VisitList(set, TListId(list), [&](auto& l) { visit(TListId(list), l); });
}

// What the editor shows of one kind (a root of the rule tree).
struct TKindInfo {
    int32_t Kind = 0;        // RuleKind: the value of the root
    QString Root;            // the root's caption
    QString ElementCaption;  // the caption of the common box, empty for kinds without one
    QStringList Folders;     // the folders under the root, by value 1, 2, ...
    QStringList InFolder;    // the caption of the common box for an element of each folder
    QString FolderRefusal;   // the refusal of a delete of a folder
    QString FixedRefusal;    // the refusal of a delete of a fixed element
    TListId List = liNone;   // the elements the root holds (skills for "Умения")
    int Box = 0;             // the kind box that shows them
};

// The kinds in the order of the roots, "Общие данные" first.
const std::vector<TKindInfo>& Kinds();
// One kind by its RuleKind; none for a number no root carries.
const TKindInfo* KindInfo(int32_t kind);
// Whether the kind's elements sit in folders on the second level of the tree.
bool HasFolders(int32_t kind);

// The kind whose root shows a list's elements (skill groups and the critical-fault table
// included).
int32_t KindOfList(TListId list);
// The list of an element node under the root of a kind: its second-level node (a skill group) or
// its third; the critical-fault table by its place under the root of the critical tables.
TListId ListOfNode(int32_t kind, bool secondLevel, bool faultTable);

// The folder (1, 2, ...) an element of a list with folders sits in, 0 when it fits none (it then
// has no node); -1 for the lists without folders.
int32_t FolderOf(TListId list, const TAtom& element);
// Gives an element added to a folder the group of that folder.
void PlaceInFolder(TListId list, TAtom& element, int32_t folder);
// Whether an attribute or a property is fixed; false for every other kind.
bool IsFixed(TListId list, const TAtom& element);

// The caption of the common box for an element in folder `folder` of a kind; empty when none.
QString FolderElementCaption(int32_t kind, int32_t folder);
