// The reference check and the validation of a whole rule set.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "uUtils.h"

class TRuleSet;
// The lists of a rule set, as uReferences.h numbers them.
enum RuleList : int32_t;

// Clears or removes every reference to an element that does not exist and reports the count.
void CheckReferences(TRuleSet& ruleSet, TMessageList* messages);
// Whether the reference check would change the set: whether a reference it repairs names no
// element, so that it would remove the row or clear a code other than 0. The same judgement as
// the check's own and as CountProblems' count of dead references, without the element checks.
bool ReferencesNeedRepair(const TRuleSet& ruleSet);
// Runs the reference check and every check of the rule set; true when no fault was found.
// The list (when given) is emptied and filled with one line per message.
bool Validate(TRuleSet& ruleSet, TMessageList* messages);

// What a validation would find, found without changing the set (not a byte of it): the references
// the reference check would clear or remove, as it counts them, and the faults the element checks
// would then report.
struct TProblemCount {
    int64_t DeadReferences = 0;
    int64_t Faults = 0;
    int64_t Total() const { return DeadReferences + Faults; }
    // When asked for: whether the general data (the critical-fault table included) has a problem,
    // and the elements that have one, as (list, code), sorted, each once.
    bool General = false;
    std::vector<std::pair<RuleList, int32_t>> Elements;
};
TProblemCount CountProblems(const TRuleSet& ruleSet, bool listElements = false);

// The same count made a few elements at a time, so that it can run between the events of a
// window on the set the window edits: each Step goes on where the last one stopped. The set must
// not change between the steps (a count of a changed set is begun anew).
class TProblemCountSteps {
  public:
    TProblemCountSteps(const TRuleSet& ruleSet, bool listElements = false);
    ~TProblemCountSteps();
    TProblemCountSteps(const TProblemCountSteps&) = delete;
    TProblemCountSteps& operator=(const TProblemCountSteps&) = delete;

    // Counts about this many more elements; true once the count is complete.
    bool Step(int64_t elements);
    // The count, once complete: what CountProblems gives.
    TProblemCount Take();

  private:
    struct TState;
    std::unique_ptr<TState> state_;
};
