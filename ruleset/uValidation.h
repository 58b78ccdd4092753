// The reference check and the validation of a whole rule set.
#pragma once

#include "uUtils.h"

class TRuleSet;

// Clears or removes every reference to an element that does not exist and reports the count.
void CheckReferences(TRuleSet& ruleSet, TMessageList* messages);
// Runs the reference check and every check of the rule set; true when no fault was found.
// The list (when given) is emptied and filled with one line per message.
bool Validate(TRuleSet& ruleSet, TMessageList* messages);
