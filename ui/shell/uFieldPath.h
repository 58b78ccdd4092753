// A value of a rule set found by the path the merge and the diff name it by ("Price",
// "Attacks[0].Range", "CritFaultTable.Events[3].Text"), to read it, compare it and write another
// value of its type into it.
#pragma once

#include <string_view>

#include "uFields.h"

// The value at a path in an element of a list (or, when element is none, in the general data of
// set); none when the path names nothing there (a row the element does not have).
TValue ValueAt(const TRuleSet& set, RuleList list, const TAtom* element, std::string_view path);

// The value at a path, made writable: for an element or a set that the caller may change.
inline void* WritableValue(const TValue& value) {
    return const_cast<void*>(value.Value);
}
