/*
 * Turns the hits of the reference query into usages a user can read, and clears the code
 * references behind them. The query knows a list by the address of its object while usages carry a
 * list id, so two helpers translate between them in both directions. FindUsages makes the usages;
 * FieldCaption and UsageText word them, and ClearUsage edits the referrer through a change step. A
 * usage holds a position, not a pointer, so it is good only while the elements keep their places
 * in the set.
 */
#include "uWhereUsed.h"

#include "uFinder.h"
#include "uPanelUtils.h"
#include "uReferenceQuery.h"

namespace {

// The address of a list object of the set, as the reference query names lists; nothing for the
// general data.
const void* ListAddress(const TRuleSet& set, TListId list) {
    if (list < 0 || list >= kListCount) return nullptr;
    // The return type is spelled out because the lists differ in type, and each must yield the
    // same plain pointer.
    return VisitList(set, list, [](const auto& elements) -> const void* { return &elements; });
}

// The reverse of ListAddress. An address that matches no list, null included, gives liGeneral.
// Addresses identify lists only within the same set object; a copy of the set has others.
TListId ListAtAddress(const TRuleSet& set, const void* address) {
    TListId found = liGeneral;
    ForEachList(set, [&](TListId list, const auto& elements) {
        if (static_cast<const void*>(&elements) == address) found = list;
    });
    return found;
}

// The caption of a field, by the field and its sub-field; the referring list tells apart the
// fields of the same name.
QString Caption(TListId referrer, std::string_view field, std::string_view sub) {
    if (field == "Formula")
        return referrer == liSkills ? QStringLiteral("Формула начального значения")
                                    : QStringLiteral("Формула значения");
    if (field == "Min") return QStringLiteral("Минимум");
    if (field == "Max") return QStringLiteral("Максимум");
    if (field == "Skills")
        return referrer == liRaces ? QStringLiteral("Разрешенные умения: Группа умений")
                                   : QStringLiteral("Разрешенные умения");
    if (field == "Perk") {
        if (referrer == liClasses) return QStringLiteral("Классовая особенность");
        if (referrer == liRaces) return QStringLiteral("Расовая особенность");
        return QStringLiteral("Влияние на персонажа");
    }
    if (field == "Changes") return QStringLiteral("Параметры изменения");
    if (field == "SkillGroup") return QStringLiteral("Группа умений");
    if (field == "Resist") return QStringLiteral("Устойчивость (для магических)");
    // Only the sub-field "Skill" is told apart here; whatever else a row of attacks refers with
    // gets the critical table's caption.
    if (field == "Attacks")
        return sub == "Skill" ? QStringLiteral("Умение") : QStringLiteral("Таб. крит.");
    if (field == "Events") return QStringLiteral("Теряется пункт характеристики");
    if (field == "Demands") return QStringLiteral("Требования");
    if (field == "Range") return QStringLiteral("Дальность");
    if (field == "Region") return QStringLiteral("Размер зоны");
    if (field == "Material") return QStringLiteral("Материал");
    if (field == "ArmorSkill") return QStringLiteral("Умение ношения брони");
    if (field == "CritSkill") return QStringLiteral("Умение критических ударов");
    if (field == "DodgeSkill") return QStringLiteral("Умение уклонения");
    if (field == "NaturalHand") return QStringLiteral("Натуральное оружие (рука)");
    if (field == "NaturalFoot") return QStringLiteral("Натуральное оружие (нога)");
    if (field == "NaturalHead") return QStringLiteral("Натуральное оружие (голова)");
    // A field without a caption shows under its own key. The size is passed because a string_view
    // need not end in a zero.
    return QString::fromLatin1(field.data(), static_cast<qsizetype>(field.size()));
}

// What a row of an array is called in its panel.
QString RowCaption(std::string_view field) {
    // FieldCaption fills %1 with the row number counted from 1.
    if (field == "Attacks") return QStringLiteral("Атака %1");
    if (field == "Changes") return QStringLiteral("Изменение %1");
    if (field == "Events") return QStringLiteral("Событие %1");
    return QStringLiteral("Строка %1");
}

}  // namespace

std::vector<TUsage> FindUsages(const TRuleSet& set, TElementRef target) {
    std::vector<TUsage> usages;
    if (target.List < 0 || target.List >= kListCount) return usages;
    for (TRefHit& hit : ReferencesTo(set, ListAddress(set, target.List), target.Index)) {
        TUsage usage;
        usage.Referrer.List = ListAtAddress(set, hit.List);
        // The general data is not an element of a list, so its index is fixed at 0.
        usage.Referrer.Index = usage.Referrer.List == liGeneral ? 0 : hit.Index;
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
    // Leaving before step.Edit keeps a formula usage from touching the step at all.
    if (usage.Formula) return;
    const bool general = usage.Referrer.List == liGeneral;
    TAtom* referrer = general ? nullptr : &step.Edit(usage.Referrer);
    for (TElementRef target : targets) {
        // The target's code is read from the set, so this has to run while the targets still stand
        // at their indices. One that is not found is skipped and the rest are still cleared.
        const TAtom* element = ElementAt(set, target);
        if (!element) continue;
        if (general)
            ClearGeneralReferences(step.General(), ListAddress(set, target.List), element->Code);
        else
            ClearReferences(set, ListAddress(set, usage.Referrer.List), *referrer,
                            ListAddress(set, target.List), element->Code);
    }
}

QString FieldCaption(const TUsage& usage) {
    const QString caption = Caption(usage.Referrer.List, usage.Field, usage.Sub);
    if (usage.Row < 0) return caption;
    // Row 0 of "Events" reads "Событие 1: Теряется пункт характеристики".
    return RowCaption(usage.Field).arg(usage.Row + 1) + QStringLiteral(": ") + caption;
}

QString UsageText(const TRuleSet& set, const TUsage& usage) {
    QString who;
    if (usage.Referrer.List == liGeneral) {
        who = QStringLiteral("Общие данные");
    } else {
        const TAtom* element = ElementAt(set, usage.Referrer);
        // Both values go into one arg call, so a name that itself contains "%2" is not filled in a
        // second time. A referrer that is not found leaves the quotes empty.
        who =
            QStringLiteral("«%1» (%2)")
                .arg(element ? ToQt(element->Name) : QString(), ElementPlace(set, usage.Referrer));
    }
    return who + QStringLiteral(" — ") + FieldCaption(usage);
}
