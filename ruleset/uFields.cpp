/*
 * Holds the parts of the field views that work through void pointers and a TValueType, so that the
 * templates for each record and array type share one body.
 */
#include "uFields.h"

#include <stdexcept>

void TFieldList::TooMany() {
    throw std::length_error("a record with too many fields");
}

void fields_detail::WriteRecord(const TValueType& type, const void* record, TValueWriter& writer) {
    TFieldList fields;
    type.Fields(record, fields);
    writer.BeginObject();
    for (const TField& field : fields) {
        writer.Key(field.Key);
        field.Type->Write(field.Value, writer);
    }
    writer.EndObject();
}

// Both field lists come from the same type, so equal indexes mean the same field and one size
// serves both.
bool fields_detail::EqualRecords(const TValueType& type, const void* a, const void* b) {
    TFieldList fa, fb;
    type.Fields(a, fa);
    type.Fields(b, fb);
    for (size_t i = 0; i < fa.size(); ++i)
        if (!fa[i].Type->Equal(fa[i].Value, fb[i].Value)) return false;
    return true;
}

void fields_detail::WriteArray(const TValueType& type, const void* array, TValueWriter& writer) {
    writer.BeginArray();
    const size_t count = type.Count(array);
    for (size_t i = 0; i < count; ++i)
        type.RowType->Write(type.Row(array, i), writer);
    writer.EndArray();
}

const TValueType& GeneralType() {
    return fields_detail::RecordType<TRuleSet, fields_detail::TVisitHeader>();
}

// The record must not be none, since its Type is called unchecked.
void CollectFields(const TValue& record, TFieldList& out) {
    record.Type->Fields(record.Value, out);
}
