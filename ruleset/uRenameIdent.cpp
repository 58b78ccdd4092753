/*
 * Renames the Ident of an attribute or skill together with the formulas that use it, in two steps.
 * The planning step only reads the rule set: it returns a reason to refuse, or the list of formula
 * fields that use the old name. The applying step rewrites those fields and then sets the new
 * Ident. A plan holds positions in lists, so it must be applied to the set it was made from before
 * elements are added, removed or moved.
 */
#include "uRenameIdent.h"

std::string RenameInFormula(std::string_view formula, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(formula.size());
    size_t copied = 0;
    // Each name handed out is a view into the formula itself, so subtracting the data pointers
    // gives its offset. With "ST+2*ST", ST to STR, the matches at 0 and 5 give "STR", then
    // "+2*STR". Whole names are compared, so STX stays.
    ForEachFormulaName(formula, [&](std::string_view name) {
        if (name != from) return;
        const auto at = static_cast<size_t>(name.data() - formula.data());
        out.append(formula.substr(copied, at - copied)).append(to);
        copied = at + name.size();
    });
    out.append(formula.substr(copied));
    return out;
}

namespace {

std::string_view IdentOf(const TRuleSet& rs, RuleList list, int32_t index) {
    if (list == rlAttributes) return rs.Attributes.GetByIndex(index)->Ident;
    return rs.Skills.GetByIndex(index)->Ident;
}

// Calls f(list, index, path, text) for every formula field of the set, in set order.
template <class R, class F>
void ForEachFormulaField(R& rs, F&& f) {
    auto walk = [&](RuleList list, auto& elements) {
        for (int32_t i = 0; i < elements.Count(); ++i) {
            const auto& element = *elements.GetByIndex(i);
            ForEachReference(element, [&](const TConstRef& ref) {
                if (ref.Formula) f(list, i, ref.Path, *ref.Formula);
            });
        }
    };
    // These are the lists whose elements hand out formula references; a new formula field in
    // another list needs a walk here and a case in FormulaAt.
    walk(rlAttributes, rs.Attributes);
    walk(rlSkills, rs.Skills);
    walk(rlSpells, rs.Spells);
}

}  // namespace

TRenamePlan PlanIdentRename(const TRuleSet& rs, RuleList list, int32_t index,
                            std::string_view newIdent) {
    TRenamePlan plan;
    plan.List = list;
    plan.Index = index;
    if (list != rlAttributes && list != rlSkills) {
        plan.Refusal = TRenameRefusal::NotFormulaList;
        return plan;
    }
    const TAtom* element = ElementAt(rs, list, index);
    if (!element) {
        plan.Refusal = TRenameRefusal::NoElement;
        return plan;
    }
    plan.OldIdent = IdentOf(rs, list, index);
    // A formula name is a run of letters, so an Ident such as "S2" would be read back as "S".
    if (IsBlank(newIdent) || !IsLettersOnly(newIdent)) {
        plan.Refusal = TRenameRefusal::BadIdent;
        return plan;
    }
    // Who else has a name: the level, and every attribute and skill but the element itself for
    // the old name.
    bool newTaken = newIdent == rs.LevelName;
    bool oldShared = !IsBlank(plan.OldIdent) && plan.OldIdent == rs.LevelName;
    auto look = [&](RuleList l, const auto& elements) {
        for (int32_t i = 0; i < elements.Count(); ++i) {
            const std::string_view ident = elements.GetByIndex(i)->Ident;
            // The element itself counts here, so renaming it to its present Ident is refused as
            // taken.
            if (ident == newIdent) newTaken = true;
            if (!IsBlank(plan.OldIdent) && ident == plan.OldIdent && !(l == list && i == index))
                oldShared = true;
        }
    };
    look(rlAttributes, rs.Attributes);
    look(rlSkills, rs.Skills);
    if (newTaken) {
        plan.Refusal = TRenameRefusal::IdentTaken;
        return plan;
    }
    // A formula using a shared name also means its other holder, which a rewrite would cut off.
    if (oldShared) {
        plan.Refusal = TRenameRefusal::OldIdentShared;
        return plan;
    }
    if (element->Standard) {
        plan.Refusal = TRenameRefusal::StandardTarget;
        return plan;
    }
    if (IsBlank(plan.OldIdent)) return plan;  // no formula can name a blank Ident
    ForEachFormulaField(rs, [&](RuleList l, int32_t i, const TFieldPath& path, const TText& text) {
        if (!FormulaUsesName(text, plan.OldIdent)) return;
        TFormulaSite site{l, i, path};
        // Only the first standard element found is reported as blocking, but the sites are still
        // collected in full.
        if (plan.Refusal == TRenameRefusal::None && ElementAt(rs, l, i)->Standard) {
            plan.Refusal = TRenameRefusal::StandardFormula;
            plan.Blocked = site;
        }
        plan.Sites.push_back(site);
    });
    return plan;
}

const TText& FormulaAt(const TRuleSet& rs, const TFormulaSite& site) {
    if (site.List == rlAttributes) return rs.Attributes.GetByIndex(site.Index)->Formula;
    if (site.List == rlSkills) return rs.Skills.GetByIndex(site.Index)->Formula;
    const TSpell& spell = *rs.Spells.GetByIndex(site.Index);
    // A spell has two formula fields, so the path tells them apart.
    return site.Path.Field == "Range" ? spell.Range : spell.Region.Radius;
}

TText& FormulaAt(TRuleSet& rs, const TFormulaSite& site) {
    return const_cast<TText&>(FormulaAt(std::as_const(rs), site));
}

void ApplyIdentRename(TRuleSet& rs, const TRenamePlan& plan, std::string_view newIdent) {
    if (plan.Refusal != TRenameRefusal::None) return;
    for (const TFormulaSite& site : plan.Sites) {
        TText& text = FormulaAt(rs, site);
        text = RenameInFormula(text, plan.OldIdent, newIdent);
    }
    if (plan.List == rlAttributes)
        rs.Attributes.GetByIndex(plan.Index)->Ident = std::string(newIdent);
    else
        rs.Skills.GetByIndex(plan.Index)->Ident = std::string(newIdent);
}
