// The editor's one current rule set.
#pragma once

#include <memory>

#include "uRuleSetType.h"

// The current rule set; created with its defaults and not modified at start-up.
TRuleSet& RuleSet();
// Makes a new rule set the current one, destroying the old one.
void ReplaceRuleSet(std::unique_ptr<TRuleSet> ruleSet);
