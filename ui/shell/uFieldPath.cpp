/*
 * Walks a path from an element, or from the general data, down to one typed value, and gives an
 * empty value as soon as a step fails.
 */
#include "uFieldPath.h"

#include <charconv>

TValue ValueAt(const TRuleSet& set, RuleList list, const TAtom* element, std::string_view path) {
    TFieldList fields;
    if (element) {
        WithList(set, list, [&](const auto& elements) {
            using E = ElementOf<std::remove_cvref_t<decltype(elements)>>;
            CollectFields(static_cast<const E&>(*element), fields);
        });
    } else {
        GeneralType().Fields(&set, fields);
    }
    TValue value;
    bool first = true;
    // Each turn takes one step off the front: for "Attacks[0].Range" the key Attacks among the
    // element's fields, then [0] as a row of that array, then Range among the row's fields. An
    // index needs an array before it, and a key after the first needs a record. An index past the
    // last row gives none, as does an empty path.
    while (!path.empty()) {
        if (path.front() == '[') {
            const size_t close = path.find(']');
            size_t row = 0;
            if (value.IsNull() || value.Type->Shape != TValueShape::Array ||
                close == std::string_view::npos ||
                std::from_chars(path.data() + 1, path.data() + close, row).ec != std::errc())
                return {};
            if (row >= value.Type->Count(value.Value)) return {};
            value = {value.Type->Row(value.Value, row), value.Type->RowType};
            path.remove_prefix(close + 1);
            continue;
        }
        if (path.front() == '.') path.remove_prefix(1);
        const size_t cut = path.find_first_of("[.");
        const std::string_view key = path.substr(0, cut);
        path.remove_prefix(cut == std::string_view::npos ? path.size() : cut);
        if (!first) {
            if (value.IsNull() || value.Type->Shape != TValueShape::Record) return {};
            fields.clear();
            CollectFields(value, fields);
        }
        first = false;
        value = {};
        for (const TField& field : fields)
            if (field.Key == key) value = {field.Value, field.Type};
        if (value.IsNull()) return {};
    }
    return value;
}
