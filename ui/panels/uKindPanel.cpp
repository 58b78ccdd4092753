#include "uKindPanel.h"

#include "uPanelUtils.h"
#include "uRuleDocument.h"

bool TKindPanel::EditAtOnce(RuleList list, const TAtom* element, int32_t code, const QString& what,
                            int mergeKey, const std::function<void(TAtom&)>& change) {
    TRuleDocument& document = doc_;
    const TElementRef ref = document.RefOf(list, element, code);
    const TAtom* shown = document.Element(ref);
    if (!shown) return false;
    document.Edit(ref, what.arg(ToQt(shown->Name)), change, mergeKey, this);
    return true;
}
