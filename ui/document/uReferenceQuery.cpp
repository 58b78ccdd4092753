#include "uReferenceQuery.h"

std::vector<TRefHit> ReferencesTo(const TRuleSet& set, RuleList list, int32_t index) {
    std::vector<TRefHit> hits;
    const TAtom* element = IsElementList(list) ? ElementAt(set, list, index) : nullptr;
    if (!element) return hits;
    const TRefTarget target = TRefTarget::Of(list, *element);
    // The walk visits every reference of the set: its test is kept small enough to be inlined,
    // and the hits (few) are made into their lasting form after it.
    struct TFound {
        RuleList List;
        int32_t Index;
        TFieldPath Path;
        bool Formula;
    };
    std::vector<TFound> found;
    ForEachReferenceInSet(set, [&](RuleList referrer, int32_t at, const TConstRef& ref) {
        if (target.NamedBy(ref)) found.push_back({referrer, at, ref.Path, ref.Formula != nullptr});
    });
    hits.reserve(found.size());
    for (const TFound& f : found) {
        TRefHit hit;
        hit.List = f.List;
        hit.Index = f.Index;
        hit.Field = f.Path.Field;
        hit.Row = f.Path.Row;
        hit.Sub = f.Path.Sub;
        hit.Formula = f.Formula;
        hits.push_back(std::move(hit));
    }
    return hits;
}

int32_t ClearReferences(const TRuleSet& set, RuleList list, TAtom& element, RuleList target,
                        int32_t code) {
    if (!IsElementList(target) || !IsElementList(list)) return 0;
    return WithList(set, list, [&](const auto& elements) {
        using E = ElementOf<std::remove_cvref_t<decltype(elements)>>;
        return ClearReferencesTo(static_cast<E&>(element), target, code);
    });
}

int32_t ClearGeneralReferences(TRuleSet& set, RuleList target, int32_t code) {
    if (!IsElementList(target)) return 0;
    return ClearReferencesTo(set, target, code);
}
