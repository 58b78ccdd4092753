#include "uData.h"

namespace {

std::unique_ptr<TRuleSet>& Current() {
    static std::unique_ptr<TRuleSet> current = [] {
        auto set = std::make_unique<TRuleSet>();
        set->Modified = false;  // an untouched start-up set is not offered for saving
        return set;
    }();
    return current;
}

}  // namespace

TRuleSet& RuleSet() {
    return *Current();
}

void ReplaceRuleSet(std::unique_ptr<TRuleSet> ruleSet) {
    Current() = std::move(ruleSet);
}
