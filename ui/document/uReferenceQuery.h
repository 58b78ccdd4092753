// The editor's way into the core's reference relation. The relation and the editor's kinds each
// have a visitor over the twelve lists, which cannot meet in one source file, so only
// uReferenceQuery.cpp sees the relation; the editor names a list here by the address of the list
// object in the set (nothing for the general data), which both sides can tell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TAtom;
class TRuleSet;

// One reference to an element: the referring list and index (nothing and -1 for the general
// data), the field as the JSON form names it, and whether it is a name in a formula.
struct TRefHit {
    const void* List = nullptr;
    int32_t Index = -1;
    std::string Field;
    int32_t Row = -1;  // the row of an array, -1 for none
    std::string Sub;   // the field inside the row or record, empty for none
    bool Formula = false;
};

// Every reference to the element at an index of a list, in the relation's order.
std::vector<TRefHit> ReferencesTo(const TRuleSet& set, const void* list, int32_t index);
// Clears every code field of an element of a list that names the code in the target list as the
// reference check would once that element is gone: the row of a class's allowance or a spell's
// demand is removed, any other field set to 0. Returns how many references it cleared.
int32_t ClearReferences(const TRuleSet& set, const void* list, TAtom& element, const void* target,
                        int32_t code);
// The same for the general data of the set.
int32_t ClearGeneralReferences(TRuleSet& set, const void* target, int32_t code);
