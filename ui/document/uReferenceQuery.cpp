/*
 * Finds the references to an element and clears them, translating between the address of a list
 * object and the relation's own list value. ListAt and AddressOf are the two directions of that
 * translation. Lists are told apart by address alone, so an address must come from the same set
 * object that is passed with it.
 */
#include "uReferenceQuery.h"

#include "uReferences.h"

namespace {

// The list of the relation whose list object is at this address; rlGeneral for none.
RuleList ListAt(const TRuleSet& set, const void* address) {
    // rlGeneral also stands for "not found", so callers treat it as no list and return early.
    RuleList found = rlGeneral;
    ForEachRuleList(set, [&](RuleList list, const auto& elements) {
        if (static_cast<const void*>(&elements) == address) found = list;
    });
    return found;
}

const void* AddressOf(const TRuleSet& set, RuleList list) {
    if (list == rlGeneral) return nullptr;
    return WithList(set, list, [](const auto& elements) -> const void* { return &elements; });
}

}  // namespace

std::vector<TRefHit> ReferencesTo(const TRuleSet& set, const void* list, int32_t index) {
    std::vector<TRefHit> hits;
    const RuleList rl = ListAt(set, list);
    const TAtom* element = rl == rlGeneral ? nullptr : ElementAt(set, rl, index);
    if (!element) return hits;
    const TRefTarget target = TRefTarget::Of(rl, *element);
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
        // A referrer in the general data gets a null list here, as AddressOf has no list object to
        // give for it.
        hit.List = AddressOf(set, f.List);
        hit.Index = f.Index;
        hit.Field = f.Path.Field;
        hit.Row = f.Path.Row;
        hit.Sub = f.Path.Sub;
        hit.Formula = f.Formula;
        hits.push_back(std::move(hit));
    }
    return hits;
}

int32_t ClearReferences(const TRuleSet& set, const void* list, TAtom& element, const void* target,
                        int32_t code) {
    const RuleList targetList = ListAt(set, target);
    const RuleList rl = ListAt(set, list);
    if (targetList == rlGeneral || rl == rlGeneral) return 0;
    return WithList(set, rl, [&](const auto& elements) {
        using E = ElementOf<std::remove_cvref_t<decltype(elements)>>;
        // The cast relies on the caller: element must be of the class that list holds, as nothing
        // checks it here. The set only supplies that type; the change is made through element.
        return ClearReferencesTo(static_cast<E&>(element), targetList, code);
    });
}

int32_t ClearGeneralReferences(TRuleSet& set, const void* target, int32_t code) {
    const RuleList targetList = ListAt(set, target);
    if (targetList == rlGeneral) return 0;
    // The set takes the place of the element, so here it cannot be const.
    return ClearReferencesTo(set, targetList, code);
}
