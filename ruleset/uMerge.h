// The three-way merge of rule sets: the changes two sides made to a common base, put together value
// by value, with the elements of each list matched by code.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "uFields.h"

// A value both sides changed differently, or an element one side removed and the other changed.
struct TMergeConflict {
    RuleList List = rlGeneral;       // rlGeneral for the general data and the critical-fault table
    const TAtom* Element = nullptr;  // the base's element; nothing for the general data
    std::string Field;               // "Price", "CritFaultTable.Name"; empty for a removal
    TValue Base;                     // for a removal against a change, the whole elements, and
    TValue Ours;                     // none for the side that removed it
    TValue Theirs;
    // The element's place in the result's list (which holds ours at a conflict): where it stands,
    // or, when ours removed it, where theirs' element would stand. -1 for the general data.
    int32_t Index = -1;

    // A removal against a change, rather than a value both sides changed.
    bool IsRemoval() const { return Field.empty(); }
};

// An element added on both sides with the same code, different on each: their element took the
// next free code of its list.
struct TRenumbering {
    RuleList List = rlGeneral;
    int32_t Old = 0;
    int32_t New = 0;
};

struct TMergeResult {
    // Every change that does not conflict, and ours at each conflict: the best merge there is.
    std::unique_ptr<TRuleSet> Merged;
    std::vector<TMergeConflict> Conflicts;
    std::vector<TRenumbering> Renumbered;  // lists in order, then their order
};

// A merge that cannot be made: a list has no free code left for an element to renumber.
class TMergeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Merges the changes of ours and theirs to base. A value (a field of the general data or of the
// critical-fault table, a top-level field of an element) takes theirs where ours kept the base's,
// else ours where theirs kept the base's or both agree; anything else is a conflict. An element
// removed on one side is removed unless the other side changed it (a conflict). Additions of
// both sides are kept, ours first; an addition of theirs with the code of a different addition
// of ours takes the next free code, and whatever the result took from theirs is rewritten to
// name it by that code. At a conflict the result holds ours' value (at a removal against a change,
// the element as ours has it: removed, or ours' element), so that nothing theirs changed cleanly
// is lost. The values of conflicts point into the three sets. Raises TMergeError.
TMergeResult MergeRuleSets(const TRuleSet& base, const TRuleSet& ours, const TRuleSet& theirs);
