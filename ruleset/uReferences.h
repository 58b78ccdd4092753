// The one reference relation of a rule set: which field of which element names an element of
// which list. Elements refer to each other by code (a field holding the other element's Code, 0
// for none) and, in formulas, by name (an attribute's or skill's Ident). The reference check, the
// search for where an element is used, clearing references before a delete, the renumbering of a
// merge and the tool's "refs" all walk the fields through ForEachReference below, so the knowledge
// of which field names which list lives here only.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "uRuleSetType.h"

// ---- the twelve lists --------------------------------------------------------------------------

// The element lists of a rule set, in the order of the JSON form (not the order of the file).
enum RuleList : int32_t {
    rlGeneral = -1,  // the general data of the rule set, which is no list
    rlAttributes = 0,
    rlClasses,
    rlRaces,
    rlPerks,
    rlTraits,
    rlSkillGroups,
    rlSkills,
    rlWeapons,
    rlArmors,
    rlItems,
    rlCritTables,
    rlSpells,
};
inline constexpr int32_t RuleListCount = 12;

// The key of a list in the JSON form ("Attributes", ...); empty for anything else.
std::string_view RuleListKey(RuleList list);
// The list of a key (exact case), or nothing.
std::optional<RuleList> RuleListOfKey(std::string_view key);

// Calls f with the same list of one or more rule sets (f(a.Attributes, b.Attributes) ...), const
// where a set is. Always inlined: a walk over every reference calls it once a field, and inlined
// where the list is known the choice folds away.
template <class F, class... R>
requires(std::same_as<std::remove_const_t<R>, TRuleSet>&&...)
    [[gnu::always_inline]] inline decltype(auto) WithLists(RuleList list, F&& f, R&... sets) {
    switch (list) {
        case rlAttributes:
            return f(sets.Attributes...);
        case rlClasses:
            return f(sets.Classes...);
        case rlRaces:
            return f(sets.Races...);
        case rlPerks:
            return f(sets.Perks...);
        case rlTraits:
            return f(sets.Traits...);
        case rlSkillGroups:
            return f(sets.SkillGroups...);
        case rlSkills:
            return f(sets.Skills...);
        case rlWeapons:
            return f(sets.Weapons...);
        case rlArmors:
            return f(sets.Armors...);
        case rlItems:
            return f(sets.Items...);
        case rlCritTables:
            return f(sets.CritTables...);
        default:
            return f(sets.Spells...);
    }
}

// Calls f with the list object (TAttributeList&, ...) of a rule set, const when the set is.
template <class R, class F>
[[gnu::always_inline]] inline decltype(auto) WithList(R& rs, RuleList list, F&& f) {
    return WithLists(list, f, rs);
}

// Calls f(RuleList, list...) for every list of one or more rule sets, in the order of RuleList.
template <class F, class... R>
void ForEachListOf(F&& f, R&... sets) {
    for (int32_t i = 0; i < RuleListCount; ++i) {
        const auto list = static_cast<RuleList>(i);
        WithLists(
            list, [&](auto&... elements) { f(list, elements...); }, sets...);
    }
}

// Calls f(RuleList, list) for every list of a rule set, in the order of RuleList.
template <class R, class F>
void ForEachRuleList(R& rs, F&& f) {
    ForEachListOf(f, rs);
}

// The element type of a list type.
template <class L>
using ElementOf = std::remove_pointer_t<decltype(std::declval<const L&>().GetByIndex(0))>;

// The element at an index of a list, or nothing.
const TAtom* ElementAt(const TRuleSet& rs, RuleList list, int32_t index);
// Index of the first element of a list with this code, -1 for none.
int32_t IndexOfCode(const TRuleSet& rs, RuleList list, int32_t code);

// ---- one reference field -----------------------------------------------------------------------

// Where a field sits in its element: "Perk", "Attacks[0].Skill", "Skills.SkillGroup" (a record),
// "Events[3].Attr". The names are those of the JSON form.
struct TFieldPath {
    std::string_view Field;
    int32_t Row = -1;      // the row of an array, -1 when the field is no array
    std::string_view Sub;  // the field inside the row or record, empty for none

    std::string Text() const;
    bool operator==(const TFieldPath&) const = default;
};

// What the reference check does with a reference that names no element: nothing (the field is
// not examined), clear it to 0, or remove the row it stands in (a class's skill allowance, a
// spell's demand, which mean nothing without the element they name).
enum class TRefRepair : uint8_t { None, Clear, RemoveRow };

// A name in a formula names every attribute and skill whose Ident it equals; such a reference has
// this target in place of a list.
inline constexpr RuleList rlByIdent = static_cast<RuleList>(-2);

// One reference field of an element as the walk hands it out. Code points at the field (const
// when the element is), or is nothing for a formula, which names its targets by their Ident.
template <class Int>
struct TRefField {
    TFieldPath Path;
    RuleList Target = rlByIdent;
    Int* Code = nullptr;
    const TText* Formula = nullptr;
    TRefRepair Repair = TRefRepair::None;
};
using TRef = TRefField<int32_t>;
using TConstRef = TRefField<const int32_t>;

// A walk's callback may return this for a row whose repair is RemoveRow: RemoveRow removes the
// row from a mutable element (the rows after it move up). Any other result, or none, keeps it.
enum class TRefAction : uint8_t { Keep, RemoveRow };

namespace refs_detail {

template <class E, class T>
concept Is = std::same_as<std::remove_const_t<E>, T>;

template <class E>
using RefOf = TRefField<std::conditional_t<std::is_const_v<E>, const int32_t, int32_t>>;

template <class R, class T>
auto& ConstLike(T& t) {
    if constexpr (std::is_const_v<R>)
        return std::as_const(t);
    else
        return t;
}

template <class F, class Ref>
bool WantsRemoval(F& f, const Ref& ref) {
    if constexpr (std::is_same_v<std::invoke_result_t<F&, const Ref&>, TRefAction>)
        return f(ref) == TRefAction::RemoveRow;
    else {
        f(ref);
        return false;
    }
}

template <class E, class Row>
RefOf<E> Code(std::string_view field, int32_t row, std::string_view sub, RuleList target, Row& code,
              TRefRepair repair) {
    return {{field, row, sub}, target, &code, nullptr, repair};
}

template <class E>
RefOf<E> Code(std::string_view field, RuleList target, auto& code, TRefRepair repair) {
    return Code<E>(field, -1, {}, target, code, repair);
}

template <class E>
RefOf<E> Formula(std::string_view field, std::string_view sub, const TText& formula) {
    return {{field, -1, sub}, rlByIdent, nullptr, &formula, TRefRepair::None};
}

// Visits the rows of an array whose rows exist for the reference they hold; on a mutable element
// the rows the callback asks to remove are removed, the rest keep their order.
template <class E, class V, class MakeRef, class F>
void EntryRows(V& rows, MakeRef make, F& f) {
    if constexpr (std::is_const_v<E>) {
        for (size_t i = 0; i < rows.size(); ++i)
            f(make(rows[i], static_cast<int32_t>(i)));
    } else {
        size_t kept = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (WantsRemoval(f, make(rows[i], static_cast<int32_t>(i)))) continue;
            if (kept != i) rows[kept] = rows[i];
            ++kept;
        }
        rows.resize(kept);
    }
}

}  // namespace refs_detail

// ---- the relation ------------------------------------------------------------------------------
// ForEachReference(element, f) calls f(ref) for every reference field of one element (const or
// not), in the order of the JSON form: fields in order, array rows by index. A code field is
// handed out whatever its value, 0 included; fields that are references only under a condition
// (a primary attribute's bounds, the object of a change of kind 1 to 3, the attribute of a
// critical row that takes one) are handed out only while their element meets it.

template <refs_detail::Is<TAttribute> E, class F>
void ForEachReference(E& a, F&& f) {
    using namespace refs_detail;
    f(Formula<E>("Formula", {}, a.Formula));
    if (a.Group != agPrimary) return;
    f(Code<E>("Min", rlAttributes, a.Min, TRefRepair::Clear));
    f(Code<E>("Max", rlAttributes, a.Max, TRefRepair::Clear));
}

template <refs_detail::Is<TClass> E, class F>
void ForEachReference(E& c, F&& f) {
    using namespace refs_detail;
    EntryRows<E>(
        c.Skills,
        [](auto& row, int32_t i) {
            return Code<E>("Skills", i, "SkillGroup", rlSkillGroups, row.SkillGroup,
                           TRefRepair::RemoveRow);
        },
        f);
    f(Code<E>("Perk", rlPerks, c.Perk, TRefRepair::None));
}

template <refs_detail::Is<TRace> E, class F>
void ForEachReference(E& r, F&& f) {
    using namespace refs_detail;
    f(Code<E>("Skills", -1, "SkillGroup", rlSkillGroups, r.Skills.SkillGroup, TRefRepair::Clear));
    f(Code<E>("Perk", rlPerks, r.Perk, TRefRepair::None));
}

template <refs_detail::Is<TPerk> E, class F>
void ForEachReference(E& p, F&& f) {
    using namespace refs_detail;
    for (size_t i = 0; i < p.Changes.size(); ++i) {
        auto& change = p.Changes[i];
        // Each kind calls with its own list, so a walk inlined here knows the list it checks.
        auto object = [&](RuleList target) {
            f(Code<E>("Changes", static_cast<int32_t>(i), "Object", target, change.Object,
                      TRefRepair::Clear));
        };
        switch (change.Kind) {
            case ckAttributeChange:
                object(rlAttributes);
                break;
            case ckSkillChange:
                object(rlSkills);
                break;
            case ckPropertyChange:
                object(rlTraits);
                break;
            default:
                break;  // a change of the level names nothing
        }
    }
}

// Properties and skill groups refer to nothing.
template <class E, class F>
requires refs_detail::Is<E, TTrait> || refs_detail::Is<E, TSkillGroup>
void ForEachReference(E&, F&&) {}

template <refs_detail::Is<TSkill> E, class F>
void ForEachReference(E& s, F&& f) {
    using namespace refs_detail;
    f(Code<E>("SkillGroup", rlSkillGroups, s.SkillGroup, TRefRepair::None));
    f(Formula<E>("Formula", {}, s.Formula));
    f(Code<E>("Resist", rlAttributes, s.Resist, TRefRepair::Clear));
}

template <refs_detail::Is<TWeapon> E, class F>
void ForEachReference(E& w, F&& f) {
    using namespace refs_detail;
    for (size_t i = 0; i < w.Attacks.size(); ++i) {
        auto& attack = w.Attacks[i];
        const auto row = static_cast<int32_t>(i);
        f(Code<E>("Attacks", row, "Skill", rlSkills, attack.Skill, TRefRepair::Clear));
        f(Code<E>("Attacks", row, "CritTable", rlCritTables, attack.CritTable, TRefRepair::Clear));
    }
    f(Code<E>("Perk", rlPerks, w.Perk, TRefRepair::Clear));
}

template <class E, class F>
requires refs_detail::Is<E, TArmor> || refs_detail::Is<E, TItem>
void ForEachReference(E& e, F&& f) {
    f(refs_detail::Code<E>("Perk", rlPerks, e.Perk, TRefRepair::Clear));
}

template <refs_detail::Is<TCritTable> E, class F>
void ForEachReference(E& c, F&& f) {
    using namespace refs_detail;
    for (size_t i = 0; i < c.Events.size(); ++i) {
        auto& row = c.Events[i];
        if ((row.Flags & chLoseAttr) == 0) continue;
        f(Code<E>("Events", static_cast<int32_t>(i), "Attr", rlAttributes, row.Attr,
                  TRefRepair::Clear));
    }
}

template <refs_detail::Is<TSpell> E, class F>
void ForEachReference(E& s, F&& f) {
    using namespace refs_detail;
    EntryRows<E>(
        s.Demands,
        [](auto& row, int32_t i) {
            return Code<E>("Demands", i, "Skill", rlSkills, row.Skill, TRefRepair::RemoveRow);
        },
        f);
    f(Code<E>("SkillGroup", rlSkillGroups, s.SkillGroup, TRefRepair::Clear));
    f(Formula<E>("Range", {}, s.Range));
    f(Formula<E>("Region", "Radius", s.Region.Radius));
    f(Code<E>("Material", rlItems, s.Material, TRefRepair::Clear));
}

// The references of the general data, in the order of the JSON form.
template <refs_detail::Is<TRuleSet> R, class F>
void ForEachGeneralReference(R& rs, F&& f) {
    using refs_detail::Code;
    f(Code<R>("ArmorSkill", rlSkills, rs.ArmorSkill, TRefRepair::Clear));
    f(Code<R>("CritSkill", rlSkills, rs.CritSkill, TRefRepair::Clear));
    f(Code<R>("DodgeSkill", rlSkills, rs.DodgeSkill, TRefRepair::Clear));
    f(Code<R>("NaturalHand", rlWeapons, rs.NaturalHand, TRefRepair::Clear));
    f(Code<R>("NaturalFoot", rlWeapons, rs.NaturalFoot, TRefRepair::Clear));
    f(Code<R>("NaturalHead", rlWeapons, rs.NaturalHead, TRefRepair::Clear));
}

// Every reference of a rule set: f(list, index, ref) for the general data (rlGeneral, index -1),
// then for every element of every list in list order.
template <refs_detail::Is<TRuleSet> R, class F>
void ForEachReferenceInSet(R& rs, F&& f) {
    ForEachGeneralReference(rs, [&](const auto& ref) { return f(rlGeneral, -1, ref); });
    ForEachRuleList(rs, [&](RuleList list, auto& elements) {
        int32_t index = 0;
        for (auto& element : elements) {
            // A list hands out its elements mutable; those of a const set stay const here.
            auto& e = refs_detail::ConstLike<R>(element);
            ForEachReference(e, [&](const auto& ref) { return f(list, index, ref); });
            ++index;
        }
    });
}

// ---- names in formulas -------------------------------------------------------------------------

// Calls f(name) for every name of a formula: each maximal run of letters (as IsLettersOnly counts
// them) that does not directly follow a digit or a "." (in "1E5" the E belongs to the number).
// A name that occurs twice is handed out twice.
template <class F>
void ForEachFormulaName(std::string_view formula, F&& f);
// Whether one of a formula's names is this name (which no blank or non-letter text ever is).
bool FormulaUsesName(std::string_view formula, std::string_view name);

namespace refs_detail {
bool IsLetter(char c);
}  // namespace refs_detail

template <class F>
void ForEachFormulaName(std::string_view formula, F&& f) {
    size_t i = 0;
    while (i < formula.size()) {
        if (!refs_detail::IsLetter(formula[i])) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < formula.size() && refs_detail::IsLetter(formula[end]))
            ++end;
        const char before = i > 0 ? formula[i - 1] : ' ';
        if (before != '.' && (before < '0' || before > '9')) f(formula.substr(i, end - i));
        i = end;
    }
}

// ---- references to one element -----------------------------------------------------------------

// What names one element: its list and code, and for an attribute or a skill with an Ident that
// is not blank, that Ident in formulas.
struct TRefTarget {
    RuleList List = rlGeneral;
    int32_t Code = 0;
    std::string_view Ident;  // empty when no formula can name the element

    // The target of an element of a list (its Ident only where formulas can name it).
    static TRefTarget Of(RuleList list, const TAtom& element);

    // Whether a reference field names the target: a code field of its list holding its code
    // (0 never refers), or a formula one of whose names is its Ident.
    template <class Int>
    bool NamedBy(const TRefField<Int>& ref) const {
        if (ref.Formula) return !Ident.empty() && FormulaUsesName(*ref.Formula, Ident);
        return ref.Target == List && Code != 0 && *ref.Code == Code;
    }
};

// One reference found: the referring element (its list and index; rlGeneral and -1 for the
// general data) and the field.
struct TReferrer {
    RuleList List = rlGeneral;
    int32_t Index = -1;
    TFieldPath Path;
    bool operator==(const TReferrer&) const = default;
};

// Every reference to the target in the order of the JSON form: the general data first, then the
// lists in order, elements in list order, fields in order, rows by index. A field names the
// target once however often its formula uses the name.
std::vector<TReferrer> FindReferences(const TRuleSet& rs, const TRefTarget& target);
// The same for the first element of a list with this code; nothing when there is none.
std::vector<TReferrer> FindReferences(const TRuleSet& rs, RuleList list, int32_t code);

// Sets every code field of one element (or of the general data) that names (list, from) to the
// code to; formulas are left alone. Returns how many fields it changed. A merge that renumbers an
// element rewrites its old code to the new one.
template <class E>
int32_t RewriteReferences(E& element, RuleList list, int32_t from, int32_t to) {
    int32_t changed = 0;
    auto rewrite = [&](const TRef& ref) {
        if (ref.Code && ref.Target == list && *ref.Code == from) {
            *ref.Code = to;
            ++changed;
        }
    };
    if constexpr (std::same_as<E, TRuleSet>)
        ForEachGeneralReference(element, rewrite);
    else
        ForEachReference(element, rewrite);
    return changed;
}
// Clears the references of one element (or of the general data) to (list, code), an element
// about to be deleted, as the reference check would clear them once it is gone: a row that stands
// for its reference (a class's skill allowance, a spell's demand) is removed, any other code field
// is set to 0; formulas are left alone. So a validation after the delete has nothing to repair.
// Returns how many references it removed or cleared.
template <class E>
int32_t ClearReferencesTo(E& element, RuleList list, int32_t code) {
    int32_t cleared = 0;
    auto clear = [&](const TRef& ref) {
        if (!ref.Code || ref.Target != list || code == 0 || *ref.Code != code)
            return TRefAction::Keep;
        ++cleared;
        if (ref.Repair == TRefRepair::RemoveRow) return TRefAction::RemoveRow;
        *ref.Code = 0;
        return TRefAction::Keep;
    };
    if constexpr (std::same_as<E, TRuleSet>)
        ForEachGeneralReference(element, clear);
    else
        ForEachReference(element, clear);
    return cleared;
}
// The same for the referrer at an index of a list (rlGeneral for the general data).
int32_t RewriteReferences(TRuleSet& rs, RuleList referrerList, int32_t referrerIndex, RuleList list,
                          int32_t from, int32_t to);
