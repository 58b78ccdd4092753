/*
 * Cuts a formula into pieces for display and puts into words why it is badly written. Both forms
 * of ExplainFormula ask ClassifyFormula first and pass its class to Explain, which keeps it as it
 * is: the fault finders run only for fcInvalid, and the first one to find a place gives the
 * position and the hint. NamesStartingWith stands apart and lists names for completion; its
 * results view strings of the rule set, so they must not outlive them.
 */
#include "uFormulaTokens.h"

#include <algorithm>

#include "uRuleSetType.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return refs_detail::IsLetter(c);
}
bool IsOperator(char c) {
    return c == '+' || c == '-' || c == '*' || c == '/';
}
bool IsBlankChar(char c) {
    // Without the cast, Windows-1251 letters would be negative where char is signed and count as
    // blanks.
    return static_cast<unsigned char>(c) <= 32;
}

TFormulaToken Token(size_t start, size_t end, TTokenKind kind) {
    return {static_cast<uint32_t>(start), static_cast<uint32_t>(end - start), kind};
}

// The pieces of a text. A number runs from a digit or "." over digits, letters and "." (so the
// "E" of "1E5" belongs to it, as the names of the reference relation have it); a name is a run of
// letters that starts anywhere else.
template <class Known>
std::vector<TFormulaToken> Tokens(std::string_view text, const Known& known) {
    std::vector<TFormulaToken> tokens;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        size_t end = i + 1;
        // The number is not judged here: "1E" is one Number token, and it is OperandFault that
        // tells it is a bad one.
        if (IsDigit(c) || c == '.') {
            while (end < text.size() &&
                   (IsDigit(text[end]) || IsLetter(text[end]) || text[end] == '.'))
                ++end;
            tokens.push_back(Token(i, end, TTokenKind::Number));
        } else if (IsLetter(c)) {
            // Digits end a name, so "Сил2" gives the name "Сил" and the number "2".
            while (end < text.size() && IsLetter(text[end]))
                ++end;
            const bool isKnown = known(text.substr(i, end - i));
            tokens.push_back(
                Token(i, end, isKnown ? TTokenKind::KnownName : TTokenKind::UnknownName));
        } else if (IsOperator(c)) {
            tokens.push_back(Token(i, end, TTokenKind::Operator));
        } else if (c == '(' || c == ')') {
            tokens.push_back(Token(i, end, TTokenKind::Bracket));
        } else if (!IsBlankChar(c)) {
            tokens.push_back(Token(i, end, TTokenKind::Other));
        }
        i = end;
    }
    return tokens;
}

// At stays -1 while nothing is found. Piece views the formula text and is valid no longer than
// that.
struct TFault {
    int32_t At = -1;
    TFormulaHint Hint = TFormulaHint::None;
    std::string_view Piece;  // the operand or character concerned
};

// Brackets: a ")" without its "(", a second group on a level that had one, a "(" never closed.
TFault BracketFault(std::string_view text) {
    std::vector<size_t> open;              // positions of the open "("
    // One entry more than open has, the first being the level outside the brackets, so back()
    // exists even with nothing open.
    std::vector<bool> hadGroup = {false};  // per level: a group was closed on it
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(') {
            // Operators do not clear the mark, so "(1)+(2)" is refused at position 4 just as
            // "(1)(2)" is at 3, while "((1)+2)" passes.
            if (hadGroup.back()) return {static_cast<int32_t>(i), TFormulaHint::TwoGroups, {}};
            open.push_back(i);
            hadGroup.push_back(false);
        } else if (text[i] == ')') {
            if (open.empty()) return {static_cast<int32_t>(i), TFormulaHint::StrayClose, {}};
            open.pop_back();
            hadGroup.pop_back();
            hadGroup.back() = true;
        }
    }
    // The outermost one still open: in "((1)" the inner pair matches and position 0 is reported.
    if (!open.empty()) return {static_cast<int32_t>(open.front()), TFormulaHint::Unclosed, {}};
    return {};
}

// Operands between operators and brackets: each, without its blanks, must be empty, a name or a
// number.
TFault OperandFault(std::string_view text) {
    size_t start = 0;
    // Runs one past the end, so that the last operand is closed off like the others.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsOperator(text[i]) && text[i] != '(' && text[i] != ')') continue;
        size_t first = start;
        size_t last = i;
        while (first < last && IsBlankChar(text[first]))
            ++first;
        while (last > first && IsBlankChar(text[last - 1]))
            --last;
        start = i + 1;
        const std::string_view operand = text.substr(first, last - first);
        if (IsLettersOnly(operand) || IsNumberText(operand)) continue;
        // Starts as BadNumber and is narrowed below, in this order: a foreign character counts
        // before a blank, a blank before a digit in a name. "1E" meets none of these and stays
        // BadNumber.
        TFault fault{static_cast<int32_t>(first), TFormulaHint::BadNumber, operand};
        auto odd = std::find_if(operand.begin(), operand.end(), [](char c) {
            return !IsLetter(c) && !IsDigit(c) && c != '.' && !IsBlankChar(c);
        });
        if (odd != operand.end()) {
            // The offset is counted within the trimmed operand, so its start is added: in "1+Сил#"
            // the operand starts at 2 and the "#" is 3 further on, which gives 5. The other hints
            // point at the start of the operand.
            fault.At = static_cast<int32_t>(first + static_cast<size_t>(odd - operand.begin()));
            fault.Hint = TFormulaHint::BadCharacter;
            fault.Piece = std::string_view(&*odd, 1);
        } else if (std::any_of(operand.begin(), operand.end(), IsBlankChar)) {
            fault.Hint = TFormulaHint::BlankInOperand;
        } else if (IsLetter(operand.front())) {
            fault.Hint = TFormulaHint::DigitInName;
        }
        return fault;
    }
    return {};
}

// An operand that stands alone in the text or in a group is read with its blanks: " Сил " and
// "(Сил) " are not well written, "Сил + 1" is.
TFault BlankAroundFault(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (!IsBlankChar(text[i])) continue;
        // Only the direct neighbours count: in "(Сил) " the blank at 5 ends the text and is
        // reported, while in "Сил + 1" the blanks touch neither an end nor a bracket.
        const bool afterBoundary = i == 0 || text[i - 1] == '(';
        const bool beforeBoundary = i + 1 == text.size() || text[i + 1] == ')';
        if (afterBoundary || beforeBoundary)
            return {static_cast<int32_t>(i), TFormulaHint::BlankAround, {}};
    }
    return {};
}

std::string Quoted(std::string_view piece) {
    return W("«") + std::string(piece) + W("»");
}

std::string HintText(const TFault& fault) {
    switch (fault.Hint) {
        case TFormulaHint::StrayClose:
            return W("лишняя закрывающая скобка");
        case TFormulaHint::Unclosed:
            return W("скобка не закрыта");
        case TFormulaHint::TwoGroups:
            return W("две группы в скобках на одном уровне не разбираются");
        case TFormulaHint::BadCharacter:
            return W("недопустимый знак ") + Quoted(fault.Piece);
        case TFormulaHint::BlankInOperand:
            return W("пробел внутри операнда ") + Quoted(fault.Piece);
        case TFormulaHint::DigitInName:
            return W("цифра в имени ") + Quoted(fault.Piece);
        case TFormulaHint::BadNumber:
            return W("число записано неверно ") + Quoted(fault.Piece);
        case TFormulaHint::BlankAround:
            return W("пробелы вокруг единственного операнда");
        case TFormulaHint::None:
            break;
    }
    return {};
}

template <class Known>
TFormulaReport Explain(FormulaClass cls, std::string unknownNames, std::string_view formula,
                       bool blankIsFault, const Known& known) {
    TFormulaReport report;
    report.Class = cls;
    report.UnknownNames = std::move(unknownNames);
    report.Cut = formula.size() > FormulaMaxLength && cls != fcConstant;
    if (cls == fcConstant) {
        // The whole text is one integer, hexadecimal ones included.
        size_t first = 0;
        while (first < formula.size() && IsBlankChar(formula[first]))
            ++first;
        report.Tokens.push_back(Token(first, formula.size(), TTokenKind::Number));
    } else {
        report.Tokens = Tokens(formula, known);
    }
    const std::string cutNote = W(" (учитываются только первые 255 знаков)");
    switch (cls) {
        case fcBlank:
            if (blankIsFault) {
                report.Message = W("формула не задана");
                report.Fault = true;
            }
            break;
        case fcUnknownNames:
            // FaultAt stays -1 here; the tokens marked UnknownName show the places.
            report.Message = W("неизвестные имена: ") + report.UnknownNames;
            report.Fault = true;
            break;
        case fcInvalid: {
            // Only the part the checker reads is searched. It starts at byte 0, so positions hold
            // for the full text; a bracket closed beyond it counts as open.
            const std::string_view judged = formula.substr(0, FormulaMaxLength);
            // Brackets go first: "1E)" is reported for its stray bracket at 2, not for the number.
            // BlankAroundFault goes last, as it does not itself check that the operand stands
            // alone.
            TFault fault = BracketFault(judged);
            if (fault.At < 0) fault = OperandFault(judged);
            if (fault.At < 0) fault = BlankAroundFault(judged);
            report.FaultAt = fault.At;
            report.Hint = fault.Hint;
            report.Message = W("формула записана неверно");
            // When no finder gives a place, the general line stands by itself and FaultAt stays
            // -1.
            if (fault.Hint != TFormulaHint::None) report.Message += ": " + HintText(fault);
            report.Fault = true;
            break;
        }
        case fcConstant:
        case fcValid:
            // A note, so Fault stays false. Only a valid formula gets it, since Cut is not set for
            // a constant.
            if (report.Cut) report.Message = W("дальше 255-го знака формула не проверяется");
            break;
    }
    if (report.Fault && report.Cut) report.Message += cutNote;
    return report;
}

}  // namespace

TFormulaReport ExplainFormula(const TFormulaNames& names, std::string_view formula,
                              bool blankIsFault) {
    std::string unknown;
    const FormulaClass cls = ClassifyFormula(names, formula, unknown);
    return Explain(cls, std::move(unknown), formula, blankIsFault,
                   [&names](std::string_view name) { return names.IsKnown(name); });
}

TFormulaReport ExplainFormula(const TRuleSet& ruleSet, std::string_view formula,
                              bool blankIsFault) {
    std::string unknown;
    const FormulaClass cls = ClassifyFormula(ruleSet, formula, unknown);
    // Names are tested against the same set that gave the class; another source could mark a name
    // as unknown in a formula classed as valid.
    return Explain(cls, std::move(unknown), formula, blankIsFault,
                   [&ruleSet](std::string_view name) { return IsKnownName(ruleSet, name); });
}

std::vector<TNameChoice> NamesStartingWith(const TRuleSet& ruleSet, std::string_view prefix,
                                           size_t limit) {
    std::vector<TNameChoice> found;
    auto offer = [&](std::string_view name, RuleList list, int32_t index) {
        // A name with anything but letters would fall into several tokens in a formula, so it is
        // not offered. An empty prefix lets all other names through.
        if (!name.empty() && IsLettersOnly(name) && name.starts_with(prefix))
            found.push_back({name, list, index});
    };
    offer(ruleSet.LevelName, rlGeneral, -1);
    int32_t index = 0;
    // index also advances past elements that are not offered, so it stays the position in the
    // list.
    for (const TAttribute& a : ruleSet.Attributes)
        offer(a.Ident, rlAttributes, index++);
    index = 0;
    for (const TSkill& s : ruleSet.Skills)
        offer(s.Ident, rlSkills, index++);
    // Stable: equal names keep the order in which they were met.
    auto byName = [](const TNameChoice& a, const TNameChoice& b) { return a.Name < b.Name; };
    if (found.size() > limit) {
        std::vector<TNameChoice> kept(limit);
        // Finds the limit smallest without sorting all of them. It is not stable, so list and
        // index have to decide between equal names.
        std::partial_sort_copy(found.begin(), found.end(), kept.begin(), kept.end(),
                               [&](const TNameChoice& a, const TNameChoice& b) {
                                   if (a.Name != b.Name) return a.Name < b.Name;
                                   if (a.List != b.List) return a.List < b.List;
                                   return a.Index < b.Index;
                               });
        return kept;
    }
    std::stable_sort(found.begin(), found.end(), byName);
    return found;
}
