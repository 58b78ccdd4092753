/*
 * Makes one sub-editor change a step of the document after finding the element again through its
 * reference; if that finds nothing, no step is made.
 */
#include "uKindPanel.h"

#include "uData.h"
#include "uPanelUtils.h"

bool TKindPanel::EditAtOnce(TListId list, const TAtom* element, int32_t code, const QString& what,
                            int mergeKey, const std::function<void(TAtom&)>& change) {
    TRuleDocument& document = RuleDocument();
    const TElementRef ref = document.RefOf(list, element, code);
    const TAtom* shown = document.Element(ref);
    if (!shown) return false;
    document.Edit(ref, what.arg(ToQt(shown->Name)), change, mergeKey, this);
    return true;
}
