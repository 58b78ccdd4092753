/*
 * Ties the lists of a rule set to their text keys, reaches elements by list and position or code,
 * and finds or rewrites the references that name an element. A search by code first resolves the
 * code to an element, makes a target of it and then walks the references of the set. List numbers
 * are checked before they are used as an index, and a bad one gives an empty result.
 */
#include "uReferences.h"

#include <array>

namespace {

// Must follow the order of the RuleList values, because a key's position is converted to and from
// its list. A forgotten last entry would still compile and leave an empty key.
constexpr std::array<std::string_view, RuleListCount> kListKeys = {
    "Attributes", "Classes", "Races",  "Perks", "Traits",     "SkillGroups",
    "Skills",     "Weapons", "Armors", "Items", "CritTables", "Spells",
};

bool IsList(RuleList list) {
    return list >= 0 && list < RuleListCount;
}

}  // namespace

std::string_view RuleListKey(RuleList list) {
    return IsList(list) ? kListKeys[static_cast<size_t>(list)] : std::string_view();
}

std::optional<RuleList> RuleListOfKey(std::string_view key) {
    for (size_t i = 0; i < kListKeys.size(); ++i)
        if (kListKeys[i] == key) return static_cast<RuleList>(i);
    return std::nullopt;
}

const TAtom* ElementAt(const TRuleSet& rs, RuleList list, int32_t index) {
    if (!IsList(list)) return nullptr;
    return WithList(rs, list,
                    [index](const auto& l) -> const TAtom* { return l.GetByIndex(index); });
}

int32_t IndexOfCode(const TRuleSet& rs, RuleList list, int32_t code) {
    if (!IsList(list)) return -1;
    return WithList(rs, list, [code](const auto& l) { return l.IndexOfCode(code); });
}

// Row 0 is a real row and only a negative one is left out: Field "A", Row 0 and Sub "B" give
// "A[0].B".
std::string TFieldPath::Text() const {
    std::string text(Field);
    if (Row >= 0) text += "[" + std::to_string(Row) + "]";
    if (!Sub.empty()) text.append(".").append(Sub);
    return text;
}

bool refs_detail::IsLetter(char c) {
    return IsLettersOnly(std::string_view(&c, 1));
}

bool FormulaUsesName(std::string_view formula, std::string_view name) {
    // Most formulas do not hold the name at all, which a plain search tells at once.
    if (name.empty() || formula.find(name) == std::string_view::npos) return false;
    // The text may also occur inside a longer name, as "ST" does in "FAST", so only whole names
    // count.
    bool found = false;
    ForEachFormulaName(formula, [&](std::string_view each) { found = found || each == name; });
    return found;
}

// The element must belong to the given list, since the casts are unchecked. A blank identifier
// leaves the target with its code alone.
TRefTarget TRefTarget::Of(RuleList list, const TAtom& element) {
    TRefTarget target{list, element.Code, {}};
    std::string_view ident;
    if (list == rlAttributes) ident = static_cast<const TAttribute&>(element).Ident;
    if (list == rlSkills) ident = static_cast<const TSkill&>(element).Ident;
    if (!IsBlank(ident)) target.Ident = ident;
    return target;
}

std::vector<TReferrer> FindReferences(const TRuleSet& rs, const TRefTarget& target) {
    std::vector<TReferrer> found;
    ForEachReferenceInSet(rs, [&](RuleList list, int32_t index, const TConstRef& ref) {
        if (target.NamedBy(ref)) found.push_back({list, index, ref.Path});
    });
    return found;
}

std::vector<TReferrer> FindReferences(const TRuleSet& rs, RuleList list, int32_t code) {
    const TAtom* element = ElementAt(rs, list, IndexOfCode(rs, list, code));
    if (!element) return {};
    return FindReferences(rs, TRefTarget::Of(list, *element));
}

// For rlGeneral the referrer index is ignored; a missing element counts as 0 rewrites.
int32_t RewriteReferences(TRuleSet& rs, RuleList referrerList, int32_t referrerIndex, RuleList list,
                          int32_t from, int32_t to) {
    if (referrerList == rlGeneral) return RewriteReferences(rs, list, from, to);
    if (!IsList(referrerList)) return 0;
    return WithList(rs, referrerList, [&](auto& elements) {
        auto* element = elements.GetByIndex(referrerIndex);
        return element ? RewriteReferences(*element, list, from, to) : 0;
    });
}
