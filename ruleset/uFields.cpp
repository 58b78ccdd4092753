/*
 * Works on rule set values and table cells whose C++ type is known only through function pointers.
 * The first part writes and compares records and arrays by calling the functions in their
 * TValueType, and nested values recurse the same way. The second part walks the constexpr field
 * tuples of each element kind once and turns them into columns, each with reader and writer
 * functions made for that kind and member. The finished tables sit in one static object built on
 * the first lookup, so the pointers and spans handed out stay valid while the program runs. A
 * caller finds a table, then a column, runs Check on a value from outside, and only then calls
 * Write.
 */
#include "uFields.h"

#include <stdexcept>

// Reached from push_back when a 25th field arrives, before anything is stored past the fixed
// array.
void TFieldList::TooMany() {
    throw std::length_error("a record with too many fields");
}

// The list holds only pointers into the record, so the record must stay unchanged until the last
// field is written.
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

// Both lists come from the same type, so they have the same length and order and one index serves
// both. The first difference ends the comparison.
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

// The visit function stops at the header fields, so taking the record apart or writing it does not
// reach the twelve lists.
const TValueType& GeneralType() {
    return fields_detail::RecordType<TRuleSet, fields_detail::TVisitHeader>();
}

// The value must be a record and not none: Fields is null for leaves and arrays. Entries are
// appended, so a list used again has to be cleared first.
void CollectFields(const TValue& record, TFieldList& out) {
    record.Type->Fields(record.Value, out);
}

// ---- the words of choices and flags -------------------------------------------------------------

std::span<const std::string> fields_words::AttackKinds() {
    return AttackKindNames();
}
std::span<const std::string> fields_words::SpellSupports() {
    return SpellSupportNames();
}
std::span<const std::string> fields_words::SpellSpeedUnits() {
    return SpellSpeedUnitNames();
}
std::span<const std::string> fields_words::SpellAreas() {
    return SpellAreaNames();
}
std::span<const std::string> fields_words::CritHitFlags() {
    return CritHitFlagCaptions();
}
std::span<const std::string> fields_words::CritFaultFlags() {
    return CritFaultFlagCaptions();
}

// The empty text is static because a reference is returned.
const std::string& TFieldInfo::CaptionText() const {
    static const std::string none;
    return Caption ? Captions().*Caption : none;
}

// ---- tables ------------------------------------------------------------------------------------

namespace {

using namespace fields_detail;

// Where a cell's value is in an element E: a field of its own, of a record of it, of a row.
template <class E, auto M>
struct TTop {
    // The unused row gives all three accessors one signature, so ReadAs and WriteAs need no
    // special cases.
    static auto& Get(E& e, size_t) { return e.*M; }
};
template <class E, auto R, auto M>
struct TInRecord {
    static auto& Get(E& e, size_t) { return (e.*R).*M; }
};
template <class E, auto A, auto M>
struct TInRow {
    // The row must be below the array's size, as operator[] does not check it.
    static auto& Get(E& e, size_t row) { return (e.*A)[row].*M; }
};

// The element must really be an E, since the cast is unchecked. A text comes back as a view into
// the element and lasts only until that text changes.
template <class E, class At>
TCellValue ReadAs(const TAtom& element, size_t row) {
    // Only read here: the element is taken as mutable to share the one accessor.
    auto& v = At::Get(const_cast<E&>(static_cast<const E&>(element)), row);
    using T = std::remove_cvref_t<decltype(v)>;
    if constexpr (std::same_as<T, TBoolByte>)
        return {static_cast<bool>(v) ? 1 : 0, {}};
    else if constexpr (std::integral<T>)
        return {static_cast<int64_t>(v), {}};
    else
        return {0, std::string_view(v)};
}

// Relies on Check having passed: the cast to the member's type would turn 300 into 44 in a byte
// field.
template <class E, class At>
void WriteAs(TAtom& element, size_t row, const TCellValue& value) {
    auto& v = At::Get(static_cast<E&>(element), row);
    using T = std::remove_cvref_t<decltype(v)>;
    if constexpr (std::same_as<T, TBoolByte>)
        v = value.Int != 0;
    else if constexpr (std::integral<T>)
        v = static_cast<T>(value.Int);
    else
        v = value.Text;
}

// The list a code cell names, by the reference relation.
template <class E>
RuleList RefOfAs(const TColumn& column, const TAtom& element, size_t row) {
    // Only array cells carry a row in a reference path. "Attacks.Skill" in row 2 is looked up as
    // field "Attacks", row 2, sub "Skill"; "Skills.SkillGroup" of a race as field "Skills", row
    // -1, sub "SkillGroup"; a plain "Perk" has an empty sub.
    const bool inRow = column.Parent && column.Parent->Type != TFieldType::Record;
    const std::string_view field = column.Parent ? column.Parent->Key : column.Field->Key;
    const std::string_view sub = column.Parent ? column.Field->Key : std::string_view();
    const int32_t wanted = inRow ? static_cast<int32_t>(row) : -1;
    RuleList target = rlGeneral;
    ForEachReference(static_cast<const E&>(element), [&](const TConstRef& ref) {
        if (ref.Code && ref.Path.Field == field && ref.Path.Row == wanted && ref.Path.Sub == sub)
            target = ref.Target;
    });
    return target;
}

template <class E, class At>
TColumn MakeColumn(const TFieldInfo& field, const TFieldInfo* parent) {
    TColumn column;
    column.Path =
        parent ? std::string(parent->Key) + "." + std::string(field.Key) : std::string(field.Key);
    // Field and Parent point into the constexpr tables, which have static storage, so a column may
    // keep them.
    column.Field = &field;
    column.Parent = parent;
    column.Read = &ReadAs<E, At>;
    column.Write = &WriteAs<E, At>;
    // Formula fields are not code references, so their RefOf stays null and RefTarget gives
    // rlGeneral.
    if (field.IsCodeRef()) column.RefOf = &RefOfAs<E>;
    return column;
}

template <class E>
struct TBuilder {
    TTableInfo& Table;

    template <auto M, TFieldType K>
    void Add(const TLeaf<M, K>& f) {
        Table.Columns.push_back(MakeColumn<E, TTop<E, M>>(f.Info, nullptr));
    }
    template <auto M, const auto& Sub>
    void Add(const TNest<M, Sub>& f) {
        // Arrays are passed over here, because TArrayFinder gives them tables of their own.
        if constexpr (NestTypeOf<MemberType<M>>() == TFieldType::Record)
            std::apply([&](const auto&... g) { (InRecord<M>(f.Info, g), ...); }, Sub);
    }
    template <auto R, auto M, TFieldType K>
    void InRecord(const TFieldInfo& parent, const TLeaf<M, K>& g) {
        Table.Columns.push_back(MakeColumn<E, TInRecord<E, R, M>>(g.Info, &parent));
    }
};

template <class E, auto A>
struct TRowBuilder {
    TTableInfo& Table;
    const TFieldInfo& Array;

    template <auto M, TFieldType K>
    void Add(const TLeaf<M, K>& g) {
        Table.Columns.push_back(MakeColumn<E, TInRow<E, A, M>>(g.Info, &Array));
    }
};

template <class E>
struct TArrayFinder {
    RuleList List;
    std::vector<TTableInfo>& Out;

    // Does nothing, but the fold calls Add for every field, so plain fields need an overload too.
    template <auto M, TFieldType K>
    void Add(const TLeaf<M, K>&) {}
    template <auto M, const auto& Sub>
    void Add(const TNest<M, Sub>& f) {
        constexpr TFieldType type = NestTypeOf<MemberType<M>>();
        if constexpr (type == TFieldType::List || type == TFieldType::Rows) {
            TTableInfo table;
            table.List = List;
            table.Name = std::string(RuleListKey(List)) + "." + std::string(f.Info.Key);
            table.Array = &f.Info;
            TRowBuilder<E, M> rows{table, f.Info};
            std::apply([&](const auto&... g) { (rows.Add(g), ...); }, Sub);
            table.RowCount = [](const TAtom& element) {
                return (static_cast<const E&>(element).*M).size();
            };
            // A std::array cannot grow, so AppendRow stays null for a fixed number of rows.
            if constexpr (type == TFieldType::List)
                table.AppendRow = [](TAtom& element) {
                    (static_cast<E&>(element).*M).emplace_back();
                };
            // The row builder refers to the local table, so the move has to come after all columns
            // are added.
            Out.push_back(std::move(table));
        }
    }
};

template <class E>
TTableInfo BuildListTable(RuleList list) {
    TTableInfo table;
    table.List = list;
    table.Name = std::string(RuleListKey(list));
    TBuilder<E> builder{table};
    std::apply([&](const auto&... f) { (builder.Add(f), ...); }, TFieldTable<E>::Fields);
    table.RowCount = [](const TAtom&) { return size_t{1}; };
    // Texts that an empty value does not survive: those whose default is not empty.
    const E proto;
    // The default is copied into a string because Read returns a view into proto, which is gone
    // when the function returns.
    for (TColumn& column : table.Columns)
        if (column.Field->IsText()) column.EmptyReadsAs = std::string(column.Read(proto, 0).Text);
    return table;
}

template <class E>
void BuildArrayTables(RuleList list, std::vector<TTableInfo>& out) {
    TArrayFinder<E> finder{list, out};
    std::apply([&](const auto&... f) { (finder.Add(f), ...); }, TFieldTable<E>::Fields);
}

struct TTables {
    std::vector<TTableInfo> Lists;
    std::vector<TTableInfo> Arrays;
};

// The comma fold runs left to right, so the first kind gets list 0, the second 1, and a table's
// position in Lists equals its RuleList value. ListTable depends on this.
template <class... E>
void BuildAll(TTables& t) {
    int32_t list = 0;
    ((t.Lists.push_back(BuildListTable<E>(static_cast<RuleList>(list))),
      BuildArrayTables<E>(static_cast<RuleList>(list), t.Arrays), ++list),
     ...);
}

const TTables& Tables() {
    static const TTables tables = [] {
        TTables t;
        // In the order of RuleList.
        BuildAll<TAttribute, TClass, TRace, TPerk, TTrait, TSkillGroup, TSkill, TWeapon, TArmor,
                 TItem, TCritTable, TSpell>(t);
        return t;
    }();
    return tables;
}

}  // namespace

std::string TColumn::Check(const TCellValue& value) const {
    const TFieldInfo& f = *Field;
    if (f.IsNumber()) {
        // Both bounds are allowed: a byte field takes 255 and refuses 256. PanelMin plays no part
        // here.
        if (value.Int < f.Min || value.Int > f.Max)
            return std::to_string(value.Int) + " is out of range " + std::to_string(f.Min) + ".." +
                   std::to_string(f.Max);
        return {};
    }
    // Size is in bytes, which equals characters in Windows-1251.
    if (value.Text.size() > f.MaxLength)
        return "longer than " + std::to_string(f.MaxLength) + " characters (" +
               std::to_string(value.Text.size()) + ")";
    // A fixed-size text is held to its length alone.
    if (f.Type == TFieldType::ShortText) return {};
    if (!value.Text.empty() && value.Text.back() == '\0')
        return "must not end in U+0000: the file does not keep it";
    if (value.Text.empty() && !EmptyReadsAs.empty())
        return "must not be empty: the file reads an empty text back as \"" +
               Cp1251ToUtf8(EmptyReadsAs) + "\"";
    return {};
}

const TColumn* TTableInfo::Find(std::string_view path) const {
    for (const TColumn& column : Columns)
        if (column.Path == path) return &column;
    return nullptr;
}

const TTableInfo& ListTable(RuleList list) {
    // A value without a table, negative ones included, makes at() throw std::out_of_range.
    return Tables().Lists.at(static_cast<size_t>(list));
}

// Gives null for a field that is not an array, such as "Skills" of a race, which is a small
// record.
const TTableInfo* ArrayTable(RuleList list, std::string_view array) {
    for (const TTableInfo& table : Tables().Arrays)
        if (table.List == list && table.Array->Key == array) return &table;
    return nullptr;
}

std::span<const TTableInfo> ArrayTables() {
    return Tables().Arrays;
}

const TTableInfo* TableOfName(std::string_view name) {
    // Array table names contain a dot after the list's name, so the two searches cannot find the
    // same name.
    for (const TTableInfo& table : Tables().Lists)
        if (table.Name == name) return &table;
    for (const TTableInfo& table : Tables().Arrays)
        if (table.Name == name) return &table;
    return nullptr;
}
