// The formula table of the core's tests: each formula with its class and unknown names, against
// a set with the attributes Сил and Лов, the skill Фех and the level name Ур.
#pragma once

#include "uFormula.h"
#include "uRuleSetType.h"

namespace formulacases {

// The names the table is judged against: attributes Сил and Лов, one attribute without an
// Ident, the skill Фех; the level name stays the default Ур.
inline void AddCaseNames(TRuleSet& rs) {
    rs.Attributes.AddNew()->Ident = W("Сил");
    rs.Attributes.AddNew()->Ident = W("Лов");
    rs.Attributes.AddNew();  // no Ident
    rs.Skills.AddNew()->Ident = W("Фех");
}

struct Case {
    const char* formula;  // UTF-8
    FormulaClass expected;
    const char* names;  // UTF-8, the unknown names for fcUnknownNames
};

inline const Case kCases[] = {
    // blank
    {"", fcBlank, ""},
    {"    ", fcBlank, ""},
    {"\t\r\n ", fcBlank, ""},
    // whole-text integers
    {"15", fcConstant, ""},
    {"-3", fcConstant, ""},
    {"+3", fcConstant, ""},
    {"   7", fcConstant, ""},
    {"$1F", fcConstant, ""},
    {"-$1f", fcConstant, ""},
    {"0x1F", fcConstant, ""},
    {"0X1f", fcConstant, ""},
    {"$FFFFFFFF", fcConstant, ""},
    {"2147483647", fcConstant, ""},
    {"-2147483648", fcConstant, ""},
    // not integers, judged by the reduction instead
    {"7 ", fcValid, ""},
    {" 7 ", fcValid, ""},
    {"2147483648", fcValid, ""},
    {"-2147483649", fcValid, ""},
    {"- 7", fcValid, ""},
    {"$100000000", fcInvalid, ""},
    {"$", fcInvalid, ""},
    {"0x", fcInvalid, ""},
    {"$1G", fcInvalid, ""},
    // numbers inside formulas
    {"1.5*Сил", fcValid, ""},
    {"2.25e3+Сил", fcValid, ""},
    {"1E5", fcValid, ""},
    {"1E-5", fcInvalid, ""},  // "-" is an operator, leaving "1E"
    {"1,5", fcInvalid, ""},
    {".5", fcInvalid, ""},
    {"5.", fcInvalid, ""},
    // well written, known names
    {"Сил*2+Ур", fcValid, ""},
    {"Фех/3", fcValid, ""},
    {"(Сил+Лов)*2", fcValid, ""},
    {"((Сил))", fcValid, ""},
    {"Сил + 1", fcValid, ""},
    {"Сил\t*\t2", fcValid, ""},
    {"-Сил", fcValid, ""},
    // empty operands
    {"Сил+", fcValid, ""},
    {"*5", fcValid, ""},
    {"()", fcValid, ""},
    {"#", fcValid, ""},
    // unknown names, in the order the reduction meets them
    {"Сил+Хз", fcUnknownNames, "Хз"},
    {"Хз+Жж*Ыы", fcUnknownNames, "Жж, Ыы, Хз"},
    {"Хз+Хз", fcUnknownNames, "Хз, Хз"},
    {"(Хз)+Жж", fcUnknownNames, "Хз, Жж"},
    {"Аб*(Вг+Де)/Жз-Ик", fcUnknownNames, "Вг, Де, Аб, Жз, Ик"},
    {"сил", fcUnknownNames, "сил"},
    {"Str", fcUnknownNames, "Str"},
    // badly written
    {"(Сил+Лов)*(Сил+Лов)", fcInvalid, ""},
    {"(Сил", fcInvalid, ""},
    {"Сил)", fcInvalid, ""},
    {"Сил 2", fcInvalid, ""},
    {"Сил2", fcInvalid, ""},
    {" Сил ", fcInvalid, ""},
    {"Сил ", fcInvalid, ""},
    {"( )", fcInvalid, ""},  // the inside " " is an untrimmed final operand
    {")(", fcInvalid, ""},
    {"2)*(3", fcInvalid, ""},
    {"Сил#Лов", fcInvalid, ""},
    {"Сил_Лов", fcInvalid, ""},
    {"Ёж", fcInvalid, ""},  // Ё is not among the letters
    {"Хз+Сил2", fcInvalid, ""},
};

}  // namespace formulacases
