// The captions of fields as the core's field description gives them (the editor's own words for
// every field), in Qt form and without the blanks a box's title has around it.
#pragma once

#include <QString>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "uFields.h"

// The caption of a field of the description; empty when it has none.
QString CaptionOf(const TFieldInfo& field);

// The caption of a field of a record of class E (an element kind, or TRuleSet for the general
// data) by its key; empty when the record has no such field or the field no caption.
template <class E>
QString FieldCaption(std::string_view key) {
    const TFieldInfo* found = nullptr;
    std::apply(
        [&](const auto&... field) {
            ((found = !found && field.Info.Key == key ? &field.Info : found), ...);
        },
        TFieldTable<E>::Fields);
    return found ? CaptionOf(*found) : QString();
}

// The caption of a field of an element of a list (rlGeneral: of the general data) as the
// reference relation names it: the field, the row of an array it is in (-1 for none) and the
// field inside that row or record. A field of a small record is told with the record's caption
// ("Разрешенные умения: Группа умений"); a field of a row by its own.
QString ReferenceCaption(RuleList list, std::string_view field, int32_t row, std::string_view sub);
