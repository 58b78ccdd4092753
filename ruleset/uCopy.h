// Copying elements from one rule set into another together with what they refer to. The copied
// elements are the ones asked for, then their dependencies (the elements their code fields and
// formula names point at, through the one reference relation), each either matched with an
// element the target already has, copied too, or left out with the references to it cleared.
// The copies take new codes after their list's LastCode, and their references are rewired to the
// copies and the matched elements. The tool's "copy" and the editor's paste both work through
// PlanCopy and ApplyCopy.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "uReferences.h"

// An element of the set copied from: its list and its index there.
struct TCopyItem {
    RuleList List = rlAttributes;
    int32_t Index = -1;
    bool operator==(const TCopyItem&) const = default;
};

// What becomes of a dependency the target set has no counterpart for.
enum class TCopyDeps : uint8_t { Copy, Clear };

struct TCopyOptions {
    TCopyDeps Deps = TCopyDeps::Copy;
    // Unmatched dependencies that take the other choice than Deps (the editor's paste lets the
    // user choose for each).
    std::vector<TCopyItem> Otherwise;
};

// A dependency that is not among the items, in the order the walk first met it.
struct TCopyDependency {
    TCopyItem From;
    bool ByName = false;  // first met through a name in a formula
    // The target set has it: for a code reference an element of the same list (the same code
    // when both are standard, else the same name); for a name, an attribute's or skill's Ident
    // or the level name.
    bool Matched = false;
    int32_t Counterpart = -1;  // the matched element's index in the target's list, -1 for none
    bool Copied = false;       // unmatched and copied; unmatched and not copied is cleared
};

// One copy: the element copied and the code it takes in the target.
struct TCopiedElement {
    TCopyItem From;
    int32_t Code = 0;
};

// A code reference of a copy set to 0: it named an element that is neither copied nor matched
// with a counterpart, or no element at all.
struct TClearedReference {
    int32_t Copy = 0;  // the copy, as an index into TCopyPlan::Copies
    TFieldPath Path;
    int32_t Old = 0;
};

struct TCopyWarning {
    enum TKind : uint8_t {
        UnknownName,  // a name in a formula of the copy that the result does not know
        IdentClash,   // the copy's Ident was already an attribute's or skill's in the target
    };
    TKind Kind = UnknownName;
    int32_t Copy = 0;
    TFieldPath Path;   // the formula field (UnknownName)
    std::string Name;  // the name (UnknownName), the Ident (IdentClash); Windows-1251
    TCopyItem Other;   // the target's element that had the Ident (IdentClash)
};

struct TCopyPlan {
    std::vector<TCopiedElement> Copies;  // the items, then the copied dependencies
    std::vector<TCopyDependency> Dependencies;
    std::vector<TClearedReference> Cleared;  // copies in order, fields in order
    // The value of every code field of the copies, copies in order, fields in order.
    std::vector<int32_t> References;
    std::vector<TCopyWarning> Warnings;    // unknown names of every copy first, then clashes
    int32_t LastCode[RuleListCount] = {};  // each list's LastCode after the copy
};

// A copy that cannot be made: a list has no free code left.
class TCopyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Works out what copying the items of `from` into `into` does, without changing either (they may
// be the same set). An item named twice counts once. Raises TCopyError when a list has no free
// code left within 32 bits.
TCopyPlan PlanCopy(const TRuleSet& from, const TRuleSet& into, const std::vector<TCopyItem>& items,
                   const TCopyOptions& options = {});

// Appends the plan's copies to `into`, as the plan was made for these two sets as they were:
// each with its new code, not standard, its references rewired; the lists' LastCode raised.
void ApplyCopy(const TRuleSet& from, TRuleSet& into, const TCopyPlan& plan);

// Undoes ApplyCopy: removes the copies from the ends of their lists and gives the lists back
// their LastCode from before.
void UndoCopy(TRuleSet& into, const TCopyPlan& plan,
              const int32_t (&lastCodeBefore)[RuleListCount]);

// The items with everything they depend on, directly or not, as a rule set of their own: the
// elements in their lists' order with their codes, the lists' LastCode and the level name kept.
// Copying the returned items out of it into any set gives what copying the items out of `from`
// gives, so the set can travel on its own (the editor's clipboard).
struct TCopySource {
    std::unique_ptr<TRuleSet> Set;
    std::vector<TCopyItem> Items;  // the items, now indices into Set
};
TCopySource ExtractForCopy(const TRuleSet& from, const std::vector<TCopyItem>& items);
