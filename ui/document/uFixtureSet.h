// The current rule set, writable past the document's history: for a test or a benchmark that makes
// its fixture and then has the set shown anew. The editor reads the set through its document
// (TRuleDocument::Set) and changes it only in the document's steps; no source of the editor
// includes this header.
#pragma once

#include "uRuleSetType.h"

TRuleSet& RuleSet();
