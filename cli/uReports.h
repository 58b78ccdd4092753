// What yart-rules refs, diff and merge print: one text line per entry, or one JSON document.
// Values are printed as JSON literals (texts as JSON strings, records and arrays as compact JSON),
// in UTF-8.
#pragma once

#include <string>
#include <vector>

#include "uDiff.h"
#include "uMerge.h"
#include "uReferences.h"

// The references to one element (of list, at index).
std::string RefsText(const TRuleSet& rs, const std::vector<TReferrer>& found);
std::string RefsJson(const TRuleSet& rs, RuleList list, const TAtom& target,
                     const std::vector<TReferrer>& found);

std::string DiffText(const std::vector<TDiffChange>& changes);
std::string DiffJson(const std::vector<TDiffChange>& changes);

// The conflicts of a merge, or its renumbered elements when it had none.
std::string MergeText(const TMergeResult& result);
std::string MergeJson(const TMergeResult& result);

// A Windows-1251 text as a JSON string literal.
std::string JsonString(std::string_view cp1251);
// "Weapons 8 \"Лук\"": the list, the code and the name of an element.
std::string Label(RuleList list, const TAtom& element);

// A value as compact JSON text.
std::string ValueJson(const TValue& value);
