// Renaming the Ident of an attribute or a skill together with every formula that names it, so that
// what depended on the old name depends on the new one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "uReferences.h"

// The text with every name of it (as the reference relation counts names: a maximal run of
// letters not directly after a digit or a ".") that equals from replaced by to; nothing else
// changes.
std::string RenameInFormula(std::string_view formula, std::string_view from, std::string_view to);

enum class TRenameRefusal : uint8_t {
    None,
    NotFormulaList,   // the list is neither Attributes nor Skills
    NoElement,        // no element has the code
    BadIdent,         // the new Ident is blank or not letters only
    IdentTaken,       // the new Ident already names an attribute, a skill or the level
    OldIdentShared,   // the old Ident names another attribute or skill too, or the level
    StandardTarget,   // the element is standard
    StandardFormula,  // a formula to be rewritten belongs to a standard element
};

// One formula field to rewrite: its element and the field's path.
struct TFormulaSite {
    RuleList List = rlAttributes;
    int32_t Index = 0;
    TFieldPath Path;
};

struct TRenamePlan {
    TRenameRefusal Refusal = TRenameRefusal::None;
    RuleList List = rlAttributes;
    int32_t Index = -1;               // the element renamed
    std::string OldIdent;             // Windows-1251
    std::vector<TFormulaSite> Sites;  // the formula fields naming the old Ident, in set order
    // For a refusal of StandardFormula: the first such site.
    TFormulaSite Blocked;
};

// What renaming the Ident of the element at an index (of Attributes or Skills) to newIdent
// (Windows-1251) would rewrite, or why it is refused.
TRenamePlan PlanIdentRename(const TRuleSet& rs, RuleList list, int32_t index,
                            std::string_view newIdent);

// Carries out a plan that is not refused: the element's Ident and every formula of its sites.
void ApplyIdentRename(TRuleSet& rs, const TRenamePlan& plan, std::string_view newIdent);

// The text of the field at a site, and the same for writing.
const TText& FormulaAt(const TRuleSet& rs, const TFormulaSite& site);
TText& FormulaAt(TRuleSet& rs, const TFormulaSite& site);
