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

// The caption of a field as the description has it, blanks and all (a box's title keeps the
// blanks around it); empty when it has none.
QString CaptionTextOf(const TFieldInfo& field);

namespace field_captions_detail {

// The field a path names in a table: a key, or keys joined by dots into the records a field
// holds ("Attacks.Name"); nullptr when the table has no such field.
template <class Table>
const TFieldInfo* Find(const Table& table, std::string_view path) {
    const size_t dot = path.find('.');
    const std::string_view key = path.substr(0, dot);
    const TFieldInfo* found = nullptr;
    std::apply(
        [&](const auto&... field) {
            (
                [&](const auto& f) {
                    if (found || f.Info.Key != key) return;
                    if (dot == std::string_view::npos)
                        found = &f.Info;
                    else if constexpr (requires { f.Fields; })
                        found = Find(f.Fields, path.substr(dot + 1));
                }(field),
                ...);
        },
        table);
    return found;
}

}  // namespace field_captions_detail

// The caption of a field of a record of class E (an element kind, or TRuleSet for the general
// data) by its key, or by the path of a field inside the records a field holds
// ("Attacks.Name"); empty when the record has no such field or the field no caption.
template <class E>
QString FieldCaption(std::string_view path) {
    const TFieldInfo* found = field_captions_detail::Find(TFieldTable<E>::Fields, path);
    return found ? CaptionOf(*found) : QString();
}

// The same caption with the blanks the description gives it, for the title of a box.
template <class E>
QString FieldTitle(std::string_view path) {
    const TFieldInfo* found = field_captions_detail::Find(TFieldTable<E>::Fields, path);
    return found ? CaptionTextOf(*found) : QString();
}

// The caption of a field of an element of a list (rlGeneral: of the general data) as the
// reference relation names it: the field, the row of an array it is in (-1 for none) and the
// field inside that row or record. A field of a small record is told with the record's caption
// ("Разрешенные умения: Группа умений"); a field of a row by its own.
QString ReferenceCaption(RuleList list, std::string_view field, int32_t row, std::string_view sub);
