// The fields of every record of a rule set, named and ordered as in the JSON form, described once:
// the JSON export and import visit them, and so do the field views with which the comparison and
// the merge of rule sets see every value.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "uReferences.h"
#include "uRuleSetType.h"

// ---- the fields of every record, in the order of their JSON keys -------------------------------
// One description serves every use: V is a visitor that is given each field with its key, as a
// reference into the record (const when the record is): the JSON exporter and importer, and the
// field views below. A visitor has Bool, Int32, UInt32, Byte, Word, Text, Version (the format
// version text), ShortText (a text of a fixed-size field), Record (a small record on one line),
// Nested (a record spread over lines), List (an array of records) and Rows (a fixed number of
// records); the last four are given a visit function for the record.

template <class T, class U>
concept Like = std::same_as<std::remove_const_t<T>, U>;

template <class V, class A>
void VisitHead(V& v, A& a) {
    v.Bool("Standard", a.Standard);
    v.Int32("Code", a.Code);
    v.Text("Name", a.Name);
    v.Text("Description", a.Description);
}

template <class V, class A>
void VisitAllowance(V& v, A& a) {
    v.Int32("SkillGroup", a.SkillGroup);
    v.Int32("Available", a.Available);
}

template <class V, Like<TAttribute> E>
void VisitElement(V& v, E& e) {
    VisitHead(v, e);
    v.Bool("Fixed", e.Fixed);
    v.Bool("StartOnly", e.StartOnly);
    v.Byte("Group", e.Group);
    v.Text("Ident", e.Ident);
    v.Text("Formula", e.Formula);
    v.Int32("AbsMin", e.AbsMin);
    v.Text("Measure", e.Measure);
    v.Int32("Min", e.Min);
    v.Int32("Max", e.Max);
}

template <class V, Like<TClass> E>
void VisitElement(V& v, E& e) {
    VisitHead(v, e);
    v.List("Skills", e.Skills, [](auto& w, auto& a) { VisitAllowance(w, a); });
    v.Int32("Perk", e.Perk);
}

template <class V, Like<TRace> E>
void VisitElement(V& v, E& e) {
    VisitHead(v, e);
    v.Record("Skills", e.Skills, [](auto& w, auto& a) { VisitAllowance(w, a); });
    v.Int32("Perk", e.Perk);
}

template <class V, Like<TPerk> E>
void VisitElement(V& v, E& e) {
    VisitHead(v, e);
    v.Byte("Group", e.Group);
    v.Int32("PrizeLevel", e.PrizeLevel);
    v.Int32("Count", e.Count);
    v.List("Changes", e.Changes, [](auto& w, auto& c) {
        w.Byte("Kind", c.Kind);
        w.Int32("Object", c.Object);
        w.Int32("Delta", c.Delta);
    });
}

template <class V, Like<TTrait> E>
void VisitElement(V& v, E& e) {
    VisitHead(v, e);
    v.Bool("Fixed", e.Fixed);
    v.Byte("Group", e.Group);
}

template <class V, Like<TSkillGroup> E>
void VisitElement(V& v, E& e) {
    VisitHead(v, e);
}

template <class V, Like<TSkill> E>
void VisitElement(V& v, E& e) {
    VisitHead(v, e);
    v.Int32("SkillGroup", e.SkillGroup);
    v.Int32("Penalty", e.Penalty);
    v.Text("Ident", e.Ident);
    v.Text("Formula", e.Formula);
    v.Int32("Resist", e.Resist);
}

template <class V, class A>
void VisitAttack(V& v, A& a) {
    v.ShortText("Name", a.Name, TWeaponAttack::NameMax);
    v.Byte("Kind", a.Kind);
    v.Byte("Hold", a.Hold);
    v.Int32("Skill", a.Skill);
    v.Int32("MinStrength", a.MinStrength);
    v.Int32("DmgCount", a.DmgCount);
    v.Int32("DmgDice", a.DmgDice);
    v.Int32("DmgBonus", a.DmgBonus);
    v.Int32("Range", a.Range);
    v.Int32("Bonus", a.Bonus);
    v.Int32("CritBonus", a.CritBonus);
    v.Int32("CritTable", a.CritTable);
    v.Int32("AP", a.AP);
    v.Int32("ReloadAP", a.ReloadAP);
}

template <class V, Like<TWeapon> E>
void VisitElement(V& v, E& e) {
    VisitHead(v, e);
    v.List("Attacks", e.Attacks, [](auto& w, auto& a) { VisitAttack(w, a); });
    v.Int32("Price", e.Price);
    v.Int32("Weight", e.Weight);
    v.Int32("Perk", e.Perk);
}

template <class V, Like<TArmor> E>
void VisitElement(V& v, E& e) {
    VisitHead(v, e);
    v.Byte("Group", e.Group);
    v.Int32("Price", e.Price);
    v.Int32("Weight", e.Weight);
    v.Int32("Perk", e.Perk);
}

template <class V, Like<TItem> E>
void VisitElement(V& v, E& e) {
    VisitHead(v, e);
    v.Int32("Price", e.Price);
    v.Int32("Weight", e.Weight);
    v.Int32("Perk", e.Perk);
}

template <class V, Like<TCritTable> E>
void VisitElement(V& v, E& e) {
    VisitHead(v, e);
    v.Rows("Events", e.Events, [](auto& w, auto& row) {
        w.Text("Text", row.Text);
        w.Word("Flags", row.Flags);
        w.Int32("Attr", row.Attr);
    });
}

template <class V, Like<TCritFaultTable> E>
void VisitElement(V& v, E& e) {
    VisitHead(v, e);
    v.Rows("Events", e.Events, [](auto& w, auto& row) {
        w.Text("Text", row.Text);
        w.Byte("Flags", row.Flags);
    });
}

template <class V, Like<TSpell> E>
void VisitElement(V& v, E& e) {
    VisitHead(v, e);
    v.List("Demands", e.Demands, [](auto& w, auto& d) {
        w.Int32("Skill", d.Skill);
        w.Int32("Value", d.Value);
    });
    v.Int32("SkillGroup", e.SkillGroup);
    v.Int32("Circle", e.Circle);
    v.Text("Cost", e.Cost);
    v.Byte("Support", e.Support);
    v.Byte("SpeedUnit", e.SpeedUnit);
    v.Int32("Speed", e.Speed);
    v.Text("Range", e.Range);
    v.Record("Region", e.Region, [](auto& w, auto& r) {
        w.Byte("Targets", r.Targets);
        w.Byte("Area", r.Area);
        w.Text("Radius", r.Radius);
    });
    v.Byte("Components", e.Components);
    v.Int32("Material", e.Material);
}

// The general data before the twelve lists.
template <class V, class R>
void VisitHeader(V& v, R& rs) {
    v.Version("Version", rs.Version);
    v.UInt32("Stamp", rs.Stamp);
    v.Text("BaseVersion", rs.BaseVersion);
    v.Text("Name", rs.Name);
    v.Text("Author", rs.Author);
    v.Text("Description", rs.Description);
    v.Text("LevelName", rs.LevelName);
    v.Int32("ArmorSkill", rs.ArmorSkill);
    v.Int32("CritSkill", rs.CritSkill);
    v.Int32("DodgeSkill", rs.DodgeSkill);
    v.Int32("NaturalHand", rs.NaturalHand);
    v.Int32("NaturalFoot", rs.NaturalFoot);
    v.Int32("NaturalHead", rs.NaturalHead);
    v.Nested("CritFaultTable", rs.CritFaultTable, [](auto& w, auto& t) { VisitElement(w, t); });
}

// ---- field views -------------------------------------------------------------------------------
// A value of a rule set seen apart from its C++ type: where it is and a description of its type,
// with which it is compared, copied, taken apart into fields or rows, and written out. Values
// compare as their JSON forms do: texts byte by byte, numbers and flags by value, records field
// by field, arrays row by row.

// Receives one value in the shape of its JSON form: objects, arrays and leaves.
class TValueWriter {
  public:
    virtual ~TValueWriter() = default;
    virtual void Null() = 0;
    virtual void Bool(bool value) = 0;
    virtual void Int(int64_t value) = 0;
    virtual void Text(std::string_view cp1251) = 0;
    virtual void BeginObject() = 0;
    virtual void Key(std::string_view key) = 0;
    virtual void EndObject() = 0;
    virtual void BeginArray() = 0;
    virtual void EndArray() = 0;
};

struct TValueType;

// One field of a record: its key, where its value is and the value's type.
struct TField {
    std::string_view Key;
    const void* Value = nullptr;
    const TValueType* Type = nullptr;
};

// The fields of one record, in order. Every record of a rule set has a few fixed fields, so they
// are kept in place: taking a record apart allocates nothing.
class TFieldList {
  public:
    static constexpr size_t Capacity = 24;  // more than any record has

    void push_back(const TField& field) {
        if (count_ == Capacity) [[unlikely]]
            TooMany();
        items_[count_++] = field;
    }
    void clear() { count_ = 0; }
    size_t size() const { return count_; }
    const TField& operator[](size_t i) const { return items_[i]; }
    const TField* begin() const { return items_.data(); }
    const TField* end() const { return items_.data() + count_; }

  private:
    [[noreturn]] static void TooMany();

    std::array<TField, Capacity> items_;
    size_t count_ = 0;
};

enum class TValueShape : uint8_t { Leaf, Record, Array };

struct TValueType {
    TValueShape Shape;
    bool (*Equal)(const void* a, const void* b);
    void (*Assign)(void* to, const void* from);  // nothing for a value that cannot be copied
    void (*Write)(const void* value, TValueWriter& writer);
    void (*Fields)(const void* record, TFieldList& out);  // a record's, appended
    size_t (*Count)(const void* array);                   // an array's rows
    const void* (*Row)(const void* array, size_t index);
    const TValueType* RowType;
};

// A value, or none (a row one side of a comparison does not have; JSON null).
struct TValue {
    const void* Value = nullptr;
    const TValueType* Type = nullptr;

    bool IsNull() const { return Value == nullptr; }
    void Write(TValueWriter& writer) const {
        if (IsNull())
            writer.Null();
        else
            Type->Write(Value, writer);
    }
    // Equal values of the same type, or both none.
    friend bool operator==(const TValue& a, const TValue& b) {
        if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull();
        return a.Type->Equal(a.Value, b.Value);
    }
};

namespace fields_detail {

template <class T>
bool EqualAs(const void* a, const void* b) {
    return *static_cast<const T*>(a) == *static_cast<const T*>(b);
}

template <class T>
void AssignAs(void* to, const void* from) {
    *static_cast<T*>(to) = *static_cast<const T*>(from);
}

template <class T>
constexpr auto AssignOf() -> void (*)(void*, const void*) {
    if constexpr (std::is_copy_assignable_v<T>)
        return &AssignAs<T>;
    else
        return nullptr;
}

template <class T>
void WriteLeaf(const void* value, TValueWriter& writer) {
    const T& v = *static_cast<const T*>(value);
    if constexpr (std::same_as<T, TBoolByte>)
        writer.Bool(static_cast<bool>(v));
    else if constexpr (std::integral<T>)
        writer.Int(static_cast<int64_t>(v));
    else
        writer.Text(std::string_view(v));
}

template <class T>
const TValueType& LeafType() {
    static const TValueType type{TValueShape::Leaf, &EqualAs<T>, AssignOf<T>(), &WriteLeaf<T>,
                                 nullptr,           nullptr,     nullptr,       nullptr};
    return type;
}

template <class R, class F>
const TValueType& RecordType();
template <class C, class R, class F>
const TValueType& ArrayType();

// Hands out the fields of a record as TField entries.
class TFieldCollector {
  public:
    explicit TFieldCollector(TFieldList& out) : out_(out) {}

    // A Boolean field is seen in place, as the byte it keeps (compared and written by its truth
    // value, copied with its byte).
    void Bool(std::string_view key, const TBoolByte& v) { Leaf(key, v); }
    void Int32(std::string_view key, const int32_t& v) { Leaf(key, v); }
    void UInt32(std::string_view key, const uint32_t& v) { Leaf(key, v); }
    void Byte(std::string_view key, const uint8_t& v) { Leaf(key, v); }
    void Word(std::string_view key, const uint16_t& v) { Leaf(key, v); }
    template <class T>
    void Text(std::string_view key, const T& v) {
        Leaf(key, v);
    }
    void Version(std::string_view key, const std::string& v) { Leaf(key, v); }
    void ShortText(std::string_view key, const TText& v, size_t) { Leaf(key, v); }
    template <class R, class F>
    void Record(std::string_view key, const R& record, F) {
        out_.push_back({key, &record, &RecordType<R, F>()});
    }
    template <class R, class F>
    void Nested(std::string_view key, const R& record, F visit) {
        Record(key, record, visit);
    }
    template <class R, class F>
    void List(std::string_view key, const std::vector<R>& rows, F) {
        out_.push_back({key, &rows, &ArrayType<std::vector<R>, R, F>()});
    }
    template <class R, size_t N, class F>
    void Rows(std::string_view key, const std::array<R, N>& rows, F) {
        out_.push_back({key, &rows, &ArrayType<std::array<R, N>, R, F>()});
    }

  private:
    template <class T>
    void Leaf(std::string_view key, const T& v) {
        out_.push_back({key, &v, &LeafType<T>()});
    }

    TFieldList& out_;
};

// F is the visit function of the record: a lambda without captures, made anew where needed.
template <class R, class F>
void RecordFields(const void* record, TFieldList& out) {
    TFieldCollector collector(out);
    F{}(collector, *static_cast<const R*>(record));
}

void WriteRecord(const TValueType& type, const void* record, TValueWriter& writer);
bool EqualRecords(const TValueType& type, const void* a, const void* b);

template <class R, class F>
void WriteRecordAs(const void* record, TValueWriter& writer) {
    WriteRecord(RecordType<R, F>(), record, writer);
}

template <class R, class F>
bool EqualRecordsAs(const void* a, const void* b) {
    if constexpr (std::equality_comparable<R>)
        return EqualAs<R>(a, b);
    else
        return EqualRecords(RecordType<R, F>(), a, b);
}

template <class R, class F>
const TValueType& RecordType() {
    static const TValueType type{TValueShape::Record,
                                 &EqualRecordsAs<R, F>,
                                 AssignOf<R>(),
                                 &WriteRecordAs<R, F>,
                                 &RecordFields<R, F>,
                                 nullptr,
                                 nullptr,
                                 nullptr};
    return type;
}

template <class C>
size_t CountOf(const void* array) {
    return static_cast<const C*>(array)->size();
}

template <class C>
const void* RowOf(const void* array, size_t index) {
    return &(*static_cast<const C*>(array))[index];
}

void WriteArray(const TValueType& type, const void* array, TValueWriter& writer);

template <class C, class R, class F>
void WriteArrayAs(const void* array, TValueWriter& writer) {
    WriteArray(ArrayType<C, R, F>(), array, writer);
}

template <class C, class R, class F>
const TValueType& ArrayType() {
    static const TValueType type{
        TValueShape::Array, &EqualAs<C>, AssignOf<C>(),      &WriteArrayAs<C, R, F>, nullptr,
        &CountOf<C>,        &RowOf<C>,   &RecordType<R, F>()};
    return type;
}

struct TVisitElement {
    template <class V, class E>
    void operator()(V& v, E& e) const {
        VisitElement(v, e);
    }
};

struct TVisitHeader {
    template <class V, class R>
    void operator()(V& v, R& rs) const {
        VisitHeader(v, rs);
    }
};

}  // namespace fields_detail

// The type of a whole element of a kind; elements compare field by field and copy as a whole.
template <class E>
const TValueType& ElementType() {
    return fields_detail::RecordType<E, fields_detail::TVisitElement>();
}

// An element as a value.
template <class E>
TValue ElementValue(const E& element) {
    return {&element, &ElementType<E>()};
}

// The general data of a rule set (the fields before the lists) as one record.
const TValueType& GeneralType();

// Appends the top-level fields of an element, or of a record, in the order of the JSON form.
template <class E>
void CollectFields(const E& element, TFieldList& out) {
    fields_detail::TFieldCollector collector(out);
    VisitElement(collector, element);
}
void CollectFields(const TValue& record, TFieldList& out);

// A field's value, for writing into: the field views hand out fields of records given const, so
// a field of a record that is not const is made writable here.
inline void* Writable(const TField& field) {
    return const_cast<void*>(field.Value);
}
