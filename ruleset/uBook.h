// The rule book: a whole rule set as one readable, printable HTML page for players and game
// masters. The page is self-contained (UTF-8, its style inline, no script, nothing loaded from
// elsewhere): the general data, the validation's messages, then every list in the rule tree's
// order, each element with the editor's captions and its values in the editor's words, and every
// reference a link to the element it names.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "uUtils.h"

class TRuleSet;

// Receives the page piece by piece, in order.
using TBookSink = std::function<void(std::string_view utf8)>;

// The validation's messages for a set, with the set left exactly as it is: the validation runs on
// the set itself only when its reference check has nothing to repair there, and on a copy when
// it has.
TMessageList BookMessages(TRuleSet& ruleSet);

// Writes the book of a set with the given validation messages.
void WriteRuleBook(const TRuleSet& ruleSet, const TMessageList& messages, const TBookSink& sink);
// The whole page of a set, its messages taken from BookMessages.
std::string RuleBook(TRuleSet& ruleSet);

// Copies every value of a rule set into another, which must be new (no elements): the general
// data, the critical-fault table and every list with its LastCode, element for element.
void CopyRuleSet(const TRuleSet& from, TRuleSet& to);
