#include "uWhereUsed.h"

#include "uFieldCaptions.h"
#include "uFinder.h"
#include "uPanelUtils.h"
#include "uReferenceQuery.h"

namespace {

// What a row of an array is called in its panel.
QString RowCaption(std::string_view field) {
    if (field == "Attacks") return QStringLiteral("Атака %1");
    if (field == "Changes") return QStringLiteral("Изменение %1");
    if (field == "Events") return QStringLiteral("Событие %1");
    return QStringLiteral("Строка %1");
}

}  // namespace

std::vector<TUsage> FindUsages(const TRuleSet& set, TElementRef target) {
    std::vector<TUsage> usages;
    if (!IsElementList(target.List)) return usages;
    for (TRefHit& hit : ReferencesTo(set, target.List, target.Index)) {
        TUsage usage;
        usage.Referrer.List = hit.List;
        usage.Referrer.Index = usage.Referrer.List == rlGeneral ? 0 : hit.Index;
        usage.Field = std::move(hit.Field);
        usage.Row = hit.Row;
        usage.Sub = std::move(hit.Sub);
        usage.Formula = hit.Formula;
        usages.push_back(std::move(usage));
    }
    return usages;
}

void ClearUsage(TRuleChange& step, const TRuleSet& set, const TUsage& usage,
                const std::vector<TElementRef>& targets) {
    if (usage.Formula) return;
    const bool general = usage.Referrer.List == rlGeneral;
    TAtom* referrer = general ? nullptr : &step.Edit(usage.Referrer);
    for (TElementRef target : targets) {
        const TAtom* element = ElementAt(set, target);
        if (!element) continue;
        if (general)
            ClearGeneralReferences(step.General(), target.List, element->Code);
        else
            ClearReferences(set, usage.Referrer.List, *referrer, target.List, element->Code);
    }
}

QString FieldCaption(const TUsage& usage) {
    const QString caption =
        ReferenceCaption(usage.Referrer.List, usage.Field, usage.Row, usage.Sub);
    if (usage.Row < 0) return caption;
    return RowCaption(usage.Field).arg(usage.Row + 1) + QStringLiteral(": ") + caption;
}

QString UsageText(const TRuleSet& set, const TUsage& usage) {
    QString who;
    if (usage.Referrer.List == rlGeneral) {
        who = QStringLiteral("Общие данные");
    } else {
        const TAtom* element = ElementAt(set, usage.Referrer);
        who =
            QStringLiteral("«%1» (%2)")
                .arg(element ? ToQt(element->Name) : QString(), ElementPlace(set, usage.Referrer));
    }
    return who + QStringLiteral(" — ") + FieldCaption(usage);
}
