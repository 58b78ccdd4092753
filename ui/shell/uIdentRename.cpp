/*
 * Carries a changed Ident over to the formulas that name it, in two halves around the store of a
 * panel. The first half only reads the document and returns its decision with the plan of sites;
 * the second acts on that decision inside the caller's open step. A default decision, with neither
 * flag set, makes the second half do nothing.
 */
#include "uIdentRename.h"

#include "uDependencyPanel.h"
#include "uDialogs.h"
#include "uPanelUtils.h"

namespace {

// The cast rests on the list alone: whatever is not liAttributes is treated as a skill, so pass no
// other list.
TText& IdentOf(TAtom& element, TListId list) {
    return list == liAttributes ? static_cast<TAttribute&>(element).Ident
                                : static_cast<TSkill&>(element).Ident;
}

TElementRef RefOfSite(const TFormulaSite& site) {
    return RefOfNode({site.List, site.Index});
}

}  // namespace

TIdentRename PrepareIdentRename(const TRuleDocument& document, TElementRef ref,
                                const QString& typed, bool final, TDialogs& dialogs,
                                QWidget* parent) {
    TIdentRename rename;
    if (ref.List != liAttributes && ref.List != liSkills) return rename;
    const TAtom* element = document.Element(ref);
    if (!element) return rename;
    const RuleList list = ref.List == liAttributes ? rlAttributes : rlSkills;
    rename.NewIdent = FromQt(typed);
    // Most stores leave the Ident as it was: then the set is not walked at all.
    const std::string_view old =
        list == rlAttributes ? std::string_view(static_cast<const TAttribute*>(element)->Ident)
                             : std::string_view(static_cast<const TSkill*>(element)->Ident);
    if (old == rename.NewIdent) return rename;
    rename.Plan = PlanIdentRename(document.Set(), list, ref.Index, rename.NewIdent);
    if (rename.Plan.Refusal != TRenameRefusal::None || rename.Plan.Sites.empty())
        return rename;  // a plain store: nothing names the old Ident, or the rename is not sound
    // The plan goes back with the flag, because the second half takes the old Ident from it.
    if (!final) {
        rename.Wait = true;
        return rename;
    }
    rename.Rewrite = dialogs.Ask(parent, QStringLiteral("Заменить «%1» на «%2» в %3 формулах?")
                                             .arg(ToQt(rename.Plan.OldIdent), typed)
                                             .arg(rename.Plan.Sites.size()));
    return rename;
}

bool ApplyIdentRename(TRuleChange& step, const TIdentRename& rename, TAtom& element) {
    const TElementRef self{rename.Plan.List == rlAttributes ? liAttributes : liSkills,
                           rename.Plan.Index};
    if (rename.Wait) {
        // The panel has already stored the half-typed Ident here; left in place, it would cut the
        // formulas off from their name.
        IdentOf(element, self.List) = rename.Plan.OldIdent;
        return false;
    }
    // Also the way out after a "no": the new Ident stays stored and the formulas keep the old one.
    if (!rename.Rewrite) return false;
    bool own = false;
    for (const TFormulaSite& site : rename.Plan.Sites) {
        const TElementRef ref = RefOfSite(site);
        // The caller is already editing this element, so its own formula is rewritten as just
        // typed.
        TAtom& target = ref == self ? element : step.Edit(ref);
        TText* text = nullptr;
        if (site.List == rlAttributes)
            text = &static_cast<TAttribute&>(target).Formula;
        else if (site.List == rlSkills)
            text = &static_cast<TSkill&>(target).Formula;
        else if (site.Path.Field == "Range")
            text = &static_cast<TSpell&>(target).Range;
        else
            text = &static_cast<TSpell&>(target).Region.Radius;
        *text = RenameInFormula(*text, rename.Plan.OldIdent, rename.NewIdent);
        own = own || ref == self;
    }
    // Replaces the text the caller gave the step. Sites are counted, not elements: a spell listed
    // for both Range and Radius adds 2.
    step.SetText(QStringLiteral("переименование «%1» в «%2» в %3 формулах")
                     .arg(ToQt(rename.Plan.OldIdent), ToQt(rename.NewIdent))
                     .arg(rename.Plan.Sites.size()));
    return own;
}
