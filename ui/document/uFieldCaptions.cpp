/*
 * Turns the captions of the core's field descriptions into Qt text, raw or trimmed, and builds the
 * caption under which a reference is shown.
 */
#include "uFieldCaptions.h"

#include <string>

#include "uQtText.h"

QString CaptionOf(const TFieldInfo& field) {
    return CaptionTextOf(field).trimmed();
}

QString CaptionTextOf(const TFieldInfo& field) {
    return ToQt(field.CaptionText());
}

QString ReferenceCaption(RuleList list, std::string_view field, int32_t row, std::string_view sub) {
    if (list == rlGeneral) return FieldCaption<TRuleSet>(field);
    if (!IsElementList(list)) return {};
    std::string path(field);
    if (!sub.empty()) path.append(".").append(sub);
    const TTableInfo* table = row >= 0 ? ArrayTable(list, field) : &ListTable(list);
    const TColumn* column = table ? table->Find(path) : nullptr;
    if (!column) return {};
    const QString own = CaptionOf(*column->Field);
    const QString outer = column->Parent ? CaptionOf(*column->Parent) : QString();
    if (own.isEmpty()) return outer;
    // Outside a row the record's caption leads: outer "A" and own "B" give "A: B", while row 0
    // gives just "B".
    if (row >= 0 || outer.isEmpty()) return own;
    return outer + QStringLiteral(": ") + own;
}
