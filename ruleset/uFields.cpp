#include "uFields.h"

void fields_detail::WriteRecord(const TValueType& type, const void* record, TValueWriter& writer) {
    std::vector<TField> fields;
    type.Fields(record, fields);
    writer.BeginObject();
    for (const TField& field : fields) {
        writer.Key(field.Key);
        field.Type->Write(field.Value, writer);
    }
    writer.EndObject();
}

bool fields_detail::EqualRecords(const TValueType& type, const void* a, const void* b) {
    std::vector<TField> fa, fb;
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

void CollectFields(const TValue& record, std::vector<TField>& out) {
    record.Type->Fields(record.Value, out);
}
