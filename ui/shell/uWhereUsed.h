// Where an element is used: every reference to it, told in the editor's words (the referring
// element and the caption its panel gives the field), and clearing those references before the
// element is deleted.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "uRuleDocument.h"

// One reference to an element: who refers (the general data has liGeneral) and how.
struct TUsage {
    TElementRef Referrer;
    std::string Field;     // as the JSON form names it
    int32_t Row = -1;      // the row of an array, -1 for none
    std::string Sub;       // the field inside the row or record
    bool Formula = false;  // named in a formula: a code rewrite cannot clear it
};

// Every reference to the element at a place, in the order of the relation.
std::vector<TUsage> FindUsages(const TRuleSet& set, TElementRef target);

// The caption of a referring field as the panel shows it, with the row where the field is one of
// an array ("Атака 2: Умение").
QString FieldCaption(const TUsage& usage);
// Clears in a step every code field of a referrer that names one of the targets (formulas stay).
void ClearUsage(TRuleChange& step, const TRuleSet& set, const TUsage& usage,
                const std::vector<TElementRef>& targets);
// One line of a list of usages: the referring element by its name, and the field.
QString UsageText(const TRuleSet& set, const TUsage& usage);
