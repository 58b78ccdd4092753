#include "uData.h"

TRuleDocument& RuleDocument() {
    static TRuleDocument document;
    return document;
}

TRuleSet& RuleSet() {
    return RuleDocument().Data();
}

void ReplaceRuleSet(std::unique_ptr<TRuleSet> ruleSet) {
    RuleDocument().Replace(std::move(ruleSet));
}
