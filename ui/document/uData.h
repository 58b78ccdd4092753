// The editor's one document and its rule set.
#pragma once

#include <memory>

#include "uRuleDocument.h"

// The document: the current rule set, its file state and its history. Created with a new,
// unmodified set at first use; it lives until the program ends.
TRuleDocument& RuleDocument();
// (Tests and benchmarks that make their fixtures in the set itself reach it through uFixtureSet.h.)
// Makes a new rule set the current one (RuleDocument().Replace), destroying the old one.
void ReplaceRuleSet(std::unique_ptr<TRuleSet> ruleSet);
