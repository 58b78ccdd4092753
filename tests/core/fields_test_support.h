// Helpers of the tests of the field description and of the tables made from it.
#pragma once

#include <string>
#include <vector>

#include "uFields.h"

namespace coretest {

// Every table: the twelve lists' own, then the arrays'.
inline std::vector<const TTableInfo*> AllTables() {
    std::vector<const TTableInfo*> tables;
    for (int32_t list = 0; list < RuleListCount; ++list)
        tables.push_back(&ListTable(static_cast<RuleList>(list)));
    for (const TTableInfo& table : ArrayTables())
        tables.push_back(&table);
    return tables;
}

// A value of a column that differs from the one given and passes the column's checks; a text is
// kept in `keep`.
inline TCellValue OtherValue(const TColumn& column, const TCellValue& now, std::string& keep) {
    const TFieldInfo& f = *column.Field;
    if (f.IsNumber()) return {now.Int < f.Max ? now.Int + 1 : now.Int - 1, {}};
    keep = "x" + std::string(now.Text.substr(0, 10));
    return {0, keep};
}

}  // namespace coretest
