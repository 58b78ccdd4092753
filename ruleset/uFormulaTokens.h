// A formula as its author sees it while typing: its pieces (names known to the set, unknown names,
// numbers, operators, brackets), the point where it stops being well written when that point can
// be told, and one line saying what is wrong. The class always comes from ClassifyFormula, so the
// field never says otherwise than the validation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "uFormula.h"
#include "uReferences.h"

enum class TTokenKind : uint8_t { KnownName, UnknownName, Number, Operator, Bracket, Other };

// One piece of a formula: its first byte and length in the (Windows-1251) text.
struct TFormulaToken {
    uint32_t Start = 0;
    uint32_t Length = 0;
    TTokenKind Kind = TTokenKind::Other;
    bool operator==(const TFormulaToken&) const = default;
};

// Why a badly written formula is badly written, where that can be told.
enum class TFormulaHint : uint8_t {
    None,
    StrayClose,      // a ")" without its "("
    Unclosed,        // a "(" without its ")"
    TwoGroups,       // two bracketed groups side by side on one level
    BadCharacter,    // a character the language does not know
    BlankInOperand,  // a blank inside an operand ("Сил 2")
    DigitInName,     // a digit inside a name ("Сил2")
    BadNumber,       // a number that is not one ("1E", ".5")
    BlankAround,     // blanks around an operand that stands alone (" Сил ")
};

struct TFormulaReport {
    FormulaClass Class = fcBlank;
    std::string UnknownNames;  // as ClassifyFormula gives them
    std::vector<TFormulaToken> Tokens;
    // Byte where the badly written part starts (to the end of the text), -1 when not told.
    int32_t FaultAt = -1;
    TFormulaHint Hint = TFormulaHint::None;
    // The text is longer than the checker reads: bytes from FormulaMaxLength on are not judged.
    bool Cut = false;
    // The line for the field (Windows-1251), empty when there is nothing to say; Fault tells a
    // fault from a note (a well written formula whose tail is not read).
    std::string Message;
    bool Fault = false;
};

// blankIsFault: whether an empty formula is a fault for this field (an attribute's value and a
// spell's range must be given; a skill's formula may be empty).
TFormulaReport ExplainFormula(const TFormulaNames& names, std::string_view formula,
                              bool blankIsFault);
TFormulaReport ExplainFormula(const TRuleSet& ruleSet, std::string_view formula, bool blankIsFault);

// A name the set knows for formulas, as completion offers it: the level name (List rlGeneral,
// Index -1) or the Ident of an attribute or a skill.
struct TNameChoice {
    std::string_view Name;
    RuleList List = rlGeneral;
    int32_t Index = -1;
};
// The known names that begin with prefix (exact case), sorted by name, then the level name
// before attributes before skills, each in list order; at most limit of them.
std::vector<TNameChoice> NamesStartingWith(const TRuleSet& ruleSet, std::string_view prefix,
                                           size_t limit);
