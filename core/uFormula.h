// The formula language: classification of the formulas of attributes, skills and spells.
#pragma once

#include <string>
#include <string_view>

class TRuleSet;

enum FormulaClass : int {
    fcInvalid = 0,
    fcUnknownNames = 1,
    fcBlank = 2,
    fcConstant = 3,
    fcValid = 4,
};

// True for a blank name, the level name, or the Ident of an attribute or a skill (exact case).
bool IsKnownName(const TRuleSet& ruleSet, std::string_view name);
// Classifies a formula; unknownNames receives the unknown names (", "-separated) for
// fcUnknownNames and is emptied in every case that reaches the checker.
FormulaClass ClassifyFormula(const TRuleSet& ruleSet, std::string_view formula,
                             std::string& unknownNames);
// Checks a formula of at most 255 characters by reduction; false when it is badly written.
bool CheckFormula(std::string_view formula, std::string& unknownNames, const TRuleSet& ruleSet);
