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

#include "uReferences.h"
#include "uRuleSetType.h"

// The lists of a rule set are the core's RuleList (uReferences.h): the twelve lists, with
// rlGeneral for the general data and rlCritFault for the one critical-fault table, which belong to
// no list but whose changes are named too, and rlNone for nothing. The rule tree shows the lists in
// kRuleTreeOrder.

// Stands for an element class in the visitor below.
template <class T>
struct TKindTag {
    using Element = T;
};

// Calls visit with the tag of the element class of one of the twelve lists; the one switch over
// the lists that everything else is built on.
template <class Visit>
constexpr decltype(auto) VisitElementKind(RuleList list, Visit&& visit) {
    switch (list) {
        case rlAttributes:
            return visit(TKindTag<TAttribute>{});
        case rlTraits:
            return visit(TKindTag<TTrait>{});
        case rlCritTables:
            return visit(TKindTag<TCritTable>{});
        case rlPerks:
            return visit(TKindTag<TPerk>{});
        case rlSkillGroups:
            return visit(TKindTag<TSkillGroup>{});
        case rlSkills:
            return visit(TKindTag<TSkill>{});
        case rlRaces:
            return visit(TKindTag<TRace>{});
        case rlClasses:
            return visit(TKindTag<TClass>{});
        case rlWeapons:
            return visit(TKindTag<TWeapon>{});
        case rlArmors:
            return visit(TKindTag<TArmor>{});
        case rlItems:
            return visit(TKindTag<TItem>{});
        default:
            Q_ASSERT(list == rlSpells);  // the callers pass one of the twelve lists
            return visit(TKindTag<TSpell>{});
    }
}

// Calls visit with the list of the set that the id names (a TAttributeList&, ...; const for a
// const set). The id must be one of the twelve lists.
template <class Set, class Visit>
decltype(auto) VisitList(Set& set, RuleList list, Visit&& visit) {
    return WithList(set, list, visit);
}

// The list that holds elements of class T.
template <class T>
constexpr RuleList ListOfKind() {
    for (RuleList list : kRuleTreeOrder)
        if (VisitElementKind(
                list, [](auto tag) { return std::is_same_v<typename decltype(tag)::Element, T>; }))
            return list;
    return rlNone;
}

// Calls visit(list, elements) for each of the twelve lists in the order of the rule tree. (The
// core's walk in the order of the RuleList numbers is ForEachRuleList.)
template <class Set, class Visit>
void ForEachList(Set& set, Visit&& visit) {
    for (RuleList list : kRuleTreeOrder)
        VisitList(set, list, [&](auto& l) { visit(list, l); });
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
    RuleList List = rlNone;  // the elements the root holds (skills for "Умения")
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
int32_t KindOfList(RuleList list);
// The list of an element node under the root of a kind: its second-level node (a skill group) or
// its third; the critical-fault table by its place under the root of the critical tables.
RuleList ListOfNode(int32_t kind, bool secondLevel, bool faultTable);

// The folder (1, 2, ...) an element of a list with folders sits in, 0 when it fits none (it then
// has no node); -1 for the lists without folders.
int32_t FolderOf(RuleList list, const TAtom& element);
// Gives an element added to a folder the group of that folder.
void PlaceInFolder(RuleList list, TAtom& element, int32_t folder);
// Whether an attribute or a property is fixed; false for every other kind.
bool IsFixed(RuleList list, const TAtom& element);

// The caption of the common box for an element in folder `folder` of a kind; empty when none.
QString FolderElementCaption(int32_t kind, int32_t folder);
