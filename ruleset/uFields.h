// The fields of every record of a rule set, named and ordered as in the JSON form, described once:
// the JSON export and import visit them, and so do the field views with which the comparison and
// the merge of rule sets see every value.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "uCaptions.h"
#include "uReferences.h"
#include "uRuleSetType.h"

// ---- the description of every field ------------------------------------------------------------
// Each record of a rule set (an element of each kind, the rows and small records inside one, the
// general data) has one table of its fields, in the order of their JSON keys, below. A field's
// entry says where it is (a member), its key, its type, the range a value read from outside must
// keep (the range import checks) and the lower bound of 0 or 1 the editor's panel applies, the
// editor's caption, the words of a choice or of the bits of a flag set, and whether it names
// another element (a code reference of the reference relation, or a formula). Everything that
// walks fields is made from these tables: the visitors below (the JSON form, the comparison and
// the merge), and the columns of a list as a table (the CSV tables, the editor's sheets). A new
// field is one line in its record's table.

enum class TFieldType : uint8_t {
    Bool,       // a Boolean kept in a byte
    Int32,      // a signed 32-bit integer
    UInt32,     // an unsigned 32-bit integer (the stamp)
    Byte,       // an unsigned byte: a choice, a flag set or a small number
    Word,       // an unsigned 16-bit integer (the flag set of a critical-hit row)
    Text,       // a text
    Version,    // the format version text, which is never empty
    ShortText,  // a text of a fixed-size field (an attack's name), at most MaxLength bytes
    Record,     // a small record on one line (a race's skills, a spell's region)
    Nested,     // a record spread over lines (the critical-fault table)
    List,       // an array of records of any length
    Rows,       // an array of a fixed number of records
};

// When a code field names an element: always, or only while another field of its element says so.
enum class TRefWhen : uint8_t {
    Always,
    PrimaryGroup,  // an attribute's Min and Max, while its Group is 0 (primary)
    ChangeKind,    // a change's Object, by its Kind: 1 Attributes, 2 Skills, 3 Traits
    LoseAttr,      // a critical-hit row's Attr, while bit 9 of its Flags is set
};

inline constexpr int64_t kNoPanelBound = std::numeric_limits<int64_t>::min();
using TWordsFn = std::span<const std::string> (*)();

struct TFieldInfo {
    std::string_view Key;
    TFieldType Type = TFieldType::Int32;
    int64_t Min = 0;  // the range of a number (a Boolean 0..1)
    int64_t Max = 0;
    int64_t PanelMin = kNoPanelBound;           // what the panel raises a smaller number to
    size_t MaxLength = 0;                       // of a text, in bytes
    std::string TCaptions::*Caption = nullptr;  // the editor's caption, in Captions()
    TWordsFn Choices = nullptr;  // the words of a choice: value ChoiceBase + i is word i
    int32_t ChoiceBase = 0;
    TWordsFn Flags = nullptr;  // the words of a flag set: bit i is word i
    RuleList Ref = rlGeneral;  // the list a code names, rlByIdent for a formula, rlGeneral none
    TRefWhen When = TRefWhen::Always;
    bool ChangeKindRef = false;  // the list of a change's Object follows its Kind

    bool IsNumber() const { return Type <= TFieldType::Word; }
    bool IsText() const {
        return Type == TFieldType::Text || Type == TFieldType::Version ||
               Type == TFieldType::ShortText;
    }
    bool IsLeaf() const { return Type <= TFieldType::ShortText; }
    // Whether the field is a code reference (in some elements at least).
    bool IsCodeRef() const { return ChangeKindRef || (Ref != rlGeneral && Ref != rlByIdent); }
    // The caption, empty when the field has none.
    const std::string& CaptionText() const;
};

// The list a change's Object names for its Kind, rlGeneral for a kind that names nothing.
constexpr RuleList ChangeObjectList(int32_t kind) {
    switch (kind) {
        case ckAttributeChange:
            return rlAttributes;
        case ckSkillChange:
            return rlSkills;
        case ckPropertyChange:
            return rlTraits;
        default:
            return rlGeneral;
    }
}

namespace fields_detail {

template <class C, class T>
T MemberTypeOf(T C::*);
template <auto M>
using MemberType = decltype(MemberTypeOf(M));

template <class T>
struct IsStdArray : std::false_type {};
template <class T, size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
constexpr TFieldType LeafTypeOf() {
    if constexpr (std::same_as<T, TBoolByte>)
        return TFieldType::Bool;
    else if constexpr (std::same_as<T, int32_t>)
        return TFieldType::Int32;
    else if constexpr (std::same_as<T, uint32_t>)
        return TFieldType::UInt32;
    else if constexpr (std::same_as<T, uint8_t>)
        return TFieldType::Byte;
    else if constexpr (std::same_as<T, uint16_t>)
        return TFieldType::Word;
    else
        return TFieldType::Text;
}

template <class T>
constexpr TFieldType NestTypeOf() {
    if constexpr (IsVector<T>::value)
        return TFieldType::List;
    else if constexpr (IsStdArray<T>::value)
        return TFieldType::Rows;
    else if constexpr (std::derived_from<T, TAtom>)
        return TFieldType::Nested;
    else
        return TFieldType::Record;
}

constexpr TFieldInfo MakeInfo(std::string_view key, TFieldType type) {
    TFieldInfo info;
    info.Key = key;
    info.Type = type;
    switch (type) {
        case TFieldType::Bool:
            info.Max = 1;
            break;
        case TFieldType::Int32:
            info.Min = std::numeric_limits<int32_t>::min();
            info.Max = std::numeric_limits<int32_t>::max();
            break;
        case TFieldType::UInt32:
            info.Max = std::numeric_limits<uint32_t>::max();
            break;
        case TFieldType::Byte:
            info.Max = std::numeric_limits<uint8_t>::max();
            break;
        case TFieldType::Word:
            info.Max = std::numeric_limits<uint16_t>::max();
            break;
        case TFieldType::Text:
        case TFieldType::Version:
            info.MaxLength = MaxStoredText;
            break;
        default:
            break;
    }
    return info;
}

// What every entry of a table can be told, on top of its member and type.
template <class Self>
struct TDescribed {
    TFieldInfo Info;

    constexpr Self Caption(std::string TCaptions::*caption) const {
        Self s = Me();
        s.Info.Caption = caption;
        return s;
    }
    constexpr Self AtLeast(int64_t bound) const {
        Self s = Me();
        s.Info.PanelMin = bound;
        return s;
    }
    constexpr Self Choices(TWordsFn words, int32_t base = 0) const {
        Self s = Me();
        s.Info.Choices = words;
        s.Info.ChoiceBase = base;
        return s;
    }
    constexpr Self Flags(TWordsFn words) const {
        Self s = Me();
        s.Info.Flags = words;
        return s;
    }
    constexpr Self Ref(RuleList list, TRefWhen when = TRefWhen::Always) const {
        Self s = Me();
        s.Info.Ref = list;
        s.Info.When = when;
        return s;
    }
    constexpr Self RefByChangeKind() const {
        Self s = Me();
        s.Info.ChangeKindRef = true;
        s.Info.When = TRefWhen::ChangeKind;
        return s;
    }
    constexpr Self Formula() const { return Ref(rlByIdent); }

  private:
    constexpr Self Me() const { return static_cast<const Self&>(*this); }
};

// Applies a member pointer of a record (or of a base of it) to the record, const when it is.
template <auto M, class R>
decltype(auto) MemberOf(R& record) {
    return (record.*M);
}

// A plain field: M is its member, K its type.
template <auto M, TFieldType K>
struct TLeaf : TDescribed<TLeaf<M, K>> {
    template <class V, class R>
    void Visit(V& v, R& record) const {
        auto& m = MemberOf<M>(record);
        const std::string_view key = this->Info.Key;
        if constexpr (K == TFieldType::Bool)
            v.Bool(key, m);
        else if constexpr (K == TFieldType::Int32)
            v.Int32(key, m);
        else if constexpr (K == TFieldType::UInt32)
            v.UInt32(key, m);
        else if constexpr (K == TFieldType::Byte)
            v.Byte(key, m);
        else if constexpr (K == TFieldType::Word)
            v.Word(key, m);
        else if constexpr (K == TFieldType::Text)
            v.Text(key, m);
        else if constexpr (K == TFieldType::Version)
            v.Version(key, m);
        else
            v.ShortText(key, m, this->Info.MaxLength);
    }
};

template <class V, class R, class Table>
void VisitTable(V& v, R& record, const Table& table) {
    std::apply([&](const auto&... field) { (field.Visit(v, record), ...); }, table);
}

// The visit function of the records of a table: a function object without state, as the field
// views make it anew where they need it.
template <const auto& Table>
struct TVisitWith {
    template <class V, class R>
    void operator()(V& v, R& record) const {
        VisitTable(v, record, Table);
    }
};

// A record, or an array of records, with the table of its records' fields.
template <auto M, const auto& Table>
struct TNest : TDescribed<TNest<M, Table>> {
    static constexpr const auto& Fields = Table;

    template <class V, class R>
    void Visit(V& v, R& record) const {
        auto& m = MemberOf<M>(record);
        const std::string_view key = this->Info.Key;
        constexpr TFieldType type = NestTypeOf<MemberType<M>>();
        if constexpr (type == TFieldType::List)
            v.List(key, m, TVisitWith<Table>{});
        else if constexpr (type == TFieldType::Rows)
            v.Rows(key, m, TVisitWith<Table>{});
        else if constexpr (type == TFieldType::Nested)
            v.Nested(key, m, TVisitWith<Table>{});
        else
            v.Record(key, m, TVisitWith<Table>{});
    }
};

template <auto M>
constexpr auto Field(std::string_view key) {
    constexpr TFieldType type = LeafTypeOf<MemberType<M>>();
    TLeaf<M, type> leaf;
    leaf.Info = MakeInfo(key, type);
    return leaf;
}

template <auto M>
constexpr auto VersionField(std::string_view key) {
    TLeaf<M, TFieldType::Version> leaf;
    leaf.Info = MakeInfo(key, TFieldType::Version);
    return leaf;
}

template <auto M, size_t N>
constexpr auto ShortField(std::string_view key) {
    TLeaf<M, TFieldType::ShortText> leaf;
    leaf.Info = MakeInfo(key, TFieldType::ShortText);
    leaf.Info.MaxLength = N;
    return leaf;
}

template <auto M, const auto& Table>
constexpr auto Nest(std::string_view key) {
    TNest<M, Table> nest;
    nest.Info = MakeInfo(key, NestTypeOf<MemberType<M>>());
    return nest;
}

}  // namespace fields_detail

// ---- the tables --------------------------------------------------------------------------------
// Choice and flag words come from the kinds' own tables and from Captions(); each entry is a
// function, so the tables stay constant expressions.

namespace fields_words {
std::span<const std::string> AttackKinds();
std::span<const std::string> SpellSupports();
std::span<const std::string> SpellSpeedUnits();
std::span<const std::string> SpellAreas();
std::span<const std::string> CritHitFlags();
std::span<const std::string> CritFaultFlags();
}  // namespace fields_words

namespace fields_tables {
using namespace fields_detail;
using C = TCaptions;

inline constexpr auto kHead = std::tuple{
    Field<&TAtom::Standard>("Standard").Caption(&C::Standard),
    Field<&TAtom::Code>("Code").Caption(&C::Code),
    Field<&TAtom::Name>("Name").Caption(&C::Name),
    Field<&TAtom::Description>("Description").Caption(&C::Description),
};

template <class... F>
constexpr auto WithHead(F... fields) {
    return std::tuple_cat(kHead, std::tuple{fields...});
}

inline constexpr auto kAttribute = WithHead(
    Field<&TAttribute::Fixed>("Fixed").Caption(&C::Fixed),
    Field<&TAttribute::StartOnly>("StartOnly").Caption(&C::AttrStartOnly),
    Field<&TAttribute::Group>("Group").Caption(&C::Group).Choices(&AttributeGroupCaptions, 0),
    Field<&TAttribute::Ident>("Ident").Caption(&C::AttrIdent),
    Field<&TAttribute::Formula>("Formula").Caption(&C::AttrFormula).Formula(),
    Field<&TAttribute::AbsMin>("AbsMin").Caption(&C::AttrAbsMin),
    Field<&TAttribute::Measure>("Measure").Caption(&C::AttrMeasure),
    Field<&TAttribute::Min>("Min").Caption(&C::AttrMin).Ref(rlAttributes, TRefWhen::PrimaryGroup),
    Field<&TAttribute::Max>("Max").Caption(&C::AttrMax).Ref(rlAttributes, TRefWhen::PrimaryGroup));

inline constexpr auto kAllowance = std::tuple{
    Field<&SkillAllowance::SkillGroup>("SkillGroup").Caption(&C::AllowanceGroup).Ref(rlSkillGroups),
    Field<&SkillAllowance::Available>("Available").Caption(&C::AllowanceAvailable).AtLeast(0),
};

inline constexpr auto kClass =
    WithHead(Nest<&TClass::Skills, kAllowance>("Skills"),
             Field<&TClass::Perk>("Perk").Caption(&C::ClassPerk).Ref(rlPerks));

inline constexpr auto kRace =
    WithHead(Nest<&TRace::Skills, kAllowance>("Skills").Caption(&C::AllowedSkills),
             Field<&TRace::Perk>("Perk").Caption(&C::RacePerk).Ref(rlPerks));

inline constexpr auto kChange = std::tuple{
    Field<&PerkChange::Kind>("Kind").Caption(&C::ChangeKind).Choices(&ChangeKindCaptions, 1),
    Field<&PerkChange::Object>("Object").Caption(&C::ChangeObject).RefByChangeKind(),
    Field<&PerkChange::Delta>("Delta").Caption(&C::ChangeDelta),
};

inline constexpr auto kPerk =
    WithHead(Field<&TPerk::Group>("Group").Caption(&C::Group).Choices(&PerkGroupCaptions, 1),
             Field<&TPerk::PrizeLevel>("PrizeLevel").Caption(&C::PerkPrizeLevel),
             Field<&TPerk::Count>("Count").Caption(&C::PerkCount),
             Nest<&TPerk::Changes, kChange>("Changes").Caption(&C::ChangeBox));

inline constexpr auto kTrait =
    WithHead(Field<&TTrait::Fixed>("Fixed").Caption(&C::Fixed),
             Field<&TTrait::Group>("Group").Caption(&C::Group).Choices(&TraitGroupCaptions, 1));

inline constexpr auto kSkillGroup = WithHead();

inline constexpr auto kSkill = WithHead(
    Field<&TSkill::SkillGroup>("SkillGroup").Caption(&C::AllowanceGroup).Ref(rlSkillGroups),
    Field<&TSkill::Penalty>("Penalty").Caption(&C::SkillPenalty).AtLeast(0),
    Field<&TSkill::Ident>("Ident").Caption(&C::SkillIdent),
    Field<&TSkill::Formula>("Formula").Caption(&C::SkillFormula).Formula(),
    Field<&TSkill::Resist>("Resist").Caption(&C::SkillResist).Ref(rlAttributes));

inline constexpr auto kAttack = std::tuple{
    ShortField<&TWeaponAttack::Name, TWeaponAttack::NameMax>("Name").Caption(&C::AttackName),
    Field<&TWeaponAttack::Kind>("Kind").Caption(&C::AttackKind).Choices(&fields_words::AttackKinds),
    Field<&TWeaponAttack::Hold>("Hold").Caption(&C::AttackHold),
    Field<&TWeaponAttack::Skill>("Skill").Caption(&C::AttackSkill).Ref(rlSkills),
    Field<&TWeaponAttack::MinStrength>("MinStrength").Caption(&C::AttackMinStrength).AtLeast(1),
    Field<&TWeaponAttack::DmgCount>("DmgCount").Caption(&C::AttackDamage).AtLeast(0),
    Field<&TWeaponAttack::DmgDice>("DmgDice").Caption(&C::AttackDice).AtLeast(0),
    Field<&TWeaponAttack::DmgBonus>("DmgBonus").Caption(&C::AttackDmgBonus),
    Field<&TWeaponAttack::Range>("Range").Caption(&C::AttackRange).AtLeast(1),
    Field<&TWeaponAttack::Bonus>("Bonus").Caption(&C::AttackBonus),
    Field<&TWeaponAttack::CritBonus>("CritBonus").Caption(&C::AttackCritBonus),
    Field<&TWeaponAttack::CritTable>("CritTable").Caption(&C::AttackCritTable).Ref(rlCritTables),
    Field<&TWeaponAttack::AP>("AP").Caption(&C::AttackAP).AtLeast(1),
    Field<&TWeaponAttack::ReloadAP>("ReloadAP").Caption(&C::AttackReloadAP).AtLeast(0),
};

inline constexpr auto kWeapon =
    WithHead(Nest<&TWeapon::Attacks, kAttack>("Attacks").Caption(&C::AttackBox),
             Field<&TWeapon::Price>("Price").Caption(&C::ItemPrice).AtLeast(0),
             Field<&TWeapon::Weight>("Weight").Caption(&C::ItemWeight).AtLeast(0),
             Field<&TWeapon::Perk>("Perk").Caption(&C::ItemPerk).Ref(rlPerks));

inline constexpr auto kArmor =
    WithHead(Field<&TArmor::Group>("Group").Caption(&C::Group).Choices(&ArmorGroupCaptions, 0),
             Field<&TArmor::Price>("Price").Caption(&C::ItemPrice).AtLeast(0),
             Field<&TArmor::Weight>("Weight").Caption(&C::ItemWeight).AtLeast(0),
             Field<&TArmor::Perk>("Perk").Caption(&C::ItemPerk).Ref(rlPerks));

inline constexpr auto kItem =
    WithHead(Field<&TItem::Price>("Price").Caption(&C::ItemPrice).AtLeast(0),
             Field<&TItem::Weight>("Weight").Caption(&C::ItemWeight).AtLeast(0),
             Field<&TItem::Perk>("Perk").Caption(&C::ItemPerk).Ref(rlPerks));

inline constexpr auto kCritHitEvent = std::tuple{
    Field<&TCritHitEvent::Text>("Text").Caption(&C::CritText),
    Field<&TCritHitEvent::Flags>("Flags").Caption(&C::CritFlags).Flags(&fields_words::CritHitFlags),
    Field<&TCritHitEvent::Attr>("Attr").Caption(&C::CritAttr).Ref(rlAttributes, TRefWhen::LoseAttr),
};

inline constexpr auto kCritTable =
    WithHead(Nest<&TCritTable::Events, kCritHitEvent>("Events").Caption(&C::CritEvent));

inline constexpr auto kCritFaultEvent = std::tuple{
    Field<&TCritFaultEvent::Text>("Text").Caption(&C::CritText),
    Field<&TCritFaultEvent::Flags>("Flags")
        .Caption(&C::CritFlags)
        .Flags(&fields_words::CritFaultFlags),
};

inline constexpr auto kCritFaultTable =
    WithHead(Nest<&TCritFaultTable::Events, kCritFaultEvent>("Events").Caption(&C::CritEvent));

inline constexpr auto kDemand = std::tuple{
    Field<&TSpellDemand::Skill>("Skill").Caption(&C::SpellDemandSkill).Ref(rlSkills),
    Field<&TSpellDemand::Value>("Value").Caption(&C::SpellDemandValue).AtLeast(1),
};

inline constexpr auto kRegion = std::tuple{
    Field<&TSpellRegion::Targets>("Targets").Caption(&C::SpellTargets).Flags(&SpellTargetCaptions),
    Field<&TSpellRegion::Area>("Area").Caption(&C::SpellArea).Choices(&fields_words::SpellAreas),
    Field<&TSpellRegion::Radius>("Radius").Caption(&C::SpellRadius).Formula(),
};

inline constexpr auto kSpell = WithHead(
    Nest<&TSpell::Demands, kDemand>("Demands").Caption(&C::SpellDemandsBox),
    Field<&TSpell::SkillGroup>("SkillGroup").Caption(&C::SpellSkillGroup).Ref(rlSkillGroups),
    Field<&TSpell::Circle>("Circle").Caption(&C::SpellCircle).AtLeast(0),
    Field<&TSpell::Cost>("Cost").Caption(&C::SpellCost),
    Field<&TSpell::Support>("Support")
        .Caption(&C::SpellSupport)
        .Choices(&fields_words::SpellSupports),
    Field<&TSpell::SpeedUnit>("SpeedUnit")
        .Caption(&C::SpellSpeedUnit)
        .Choices(&fields_words::SpellSpeedUnits),
    Field<&TSpell::Speed>("Speed").Caption(&C::SpellSpeed).AtLeast(0),
    Field<&TSpell::Range>("Range").Caption(&C::SpellRange).Formula(),
    Nest<&TSpell::Region, kRegion>("Region").Caption(&C::SpellRegionBox),
    Field<&TSpell::Components>("Components")
        .Caption(&C::SpellComponents)
        .Flags(&SpellComponentCaptions),
    Field<&TSpell::Material>("Material").Caption(&C::SpellMaterial).Ref(rlItems));

// The general data before the twelve lists.
inline constexpr auto kGeneral = std::tuple{
    VersionField<&TRuleSet::Version>("Version").Caption(&C::MainVersion),
    Field<&TRuleSet::Stamp>("Stamp").Caption(&C::MainStamp),
    Field<&TRuleSet::BaseVersion>("BaseVersion").Caption(&C::MainBaseVersion),
    Field<&TRuleSet::Name>("Name").Caption(&C::MainName),
    Field<&TRuleSet::Author>("Author").Caption(&C::MainAuthor),
    Field<&TRuleSet::Description>("Description").Caption(&C::MainDescription),
    Field<&TRuleSet::LevelName>("LevelName").Caption(&C::MainLevel),
    Field<&TRuleSet::ArmorSkill>("ArmorSkill").Caption(&C::ArmorSkill).Ref(rlSkills),
    Field<&TRuleSet::CritSkill>("CritSkill").Caption(&C::CritSkill).Ref(rlSkills),
    Field<&TRuleSet::DodgeSkill>("DodgeSkill").Caption(&C::DodgeSkill).Ref(rlSkills),
    Field<&TRuleSet::NaturalHand>("NaturalHand").Caption(&C::NaturalHand).Ref(rlWeapons),
    Field<&TRuleSet::NaturalFoot>("NaturalFoot").Caption(&C::NaturalFoot).Ref(rlWeapons),
    Field<&TRuleSet::NaturalHead>("NaturalHead").Caption(&C::NaturalHead).Ref(rlWeapons),
    Nest<&TRuleSet::CritFaultTable, kCritFaultTable>("CritFaultTable"),
};

}  // namespace fields_tables

// The table of an element kind's fields.
template <class E>
struct TFieldTable;
#define YART_FIELD_TABLE(TYPE, TABLE)                               \
    template <>                                                     \
    struct TFieldTable<TYPE> {                                      \
        static constexpr const auto& Fields = fields_tables::TABLE; \
    }
YART_FIELD_TABLE(TAttribute, kAttribute);
YART_FIELD_TABLE(TClass, kClass);
YART_FIELD_TABLE(TRace, kRace);
YART_FIELD_TABLE(TPerk, kPerk);
YART_FIELD_TABLE(TTrait, kTrait);
YART_FIELD_TABLE(TSkillGroup, kSkillGroup);
YART_FIELD_TABLE(TSkill, kSkill);
YART_FIELD_TABLE(TWeapon, kWeapon);
YART_FIELD_TABLE(TArmor, kArmor);
YART_FIELD_TABLE(TItem, kItem);
YART_FIELD_TABLE(TCritTable, kCritTable);
YART_FIELD_TABLE(TCritFaultTable, kCritFaultTable);
YART_FIELD_TABLE(TSpell, kSpell);
YART_FIELD_TABLE(TRuleSet, kGeneral);
#undef YART_FIELD_TABLE

template <class E>
concept Described = requires {
    TFieldTable<std::remove_const_t<E>>::Fields;
};

// ---- visiting the fields -----------------------------------------------------------------------
// V is a visitor that is given each field with its key, as a reference into the record (const
// when the record is): the JSON exporter and importer, and the field views below. A visitor has
// Bool, Int32, UInt32, Byte, Word, Text, Version (the format version text), ShortText (a text of a
// fixed-size field, with its length), Record (a small record on one line), Nested (a record spread
// over lines), List (an array of records) and Rows (a fixed number of records); the last four are
// given a visit function for the record.

template <class T, class U>
concept Like = std::same_as<std::remove_const_t<T>, U>;

template <class V, class E>
requires Described<E> &&(!Like<E, TRuleSet>)void VisitElement(V& v, E& e) {
    fields_detail::VisitTable(v, e, TFieldTable<std::remove_const_t<E>>::Fields);
}

// The general data before the twelve lists.
template <class V, Like<TRuleSet> R>
void VisitHeader(V& v, R& rs) {
    fields_detail::VisitTable(v, rs, fields_tables::kGeneral);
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

// ---- a list as a table -------------------------------------------------------------------------
// The columns of a list: every field of its elements in the order of the JSON form except their
// arrays, a small record spread by path ("Skills.SkillGroup", "Region.Radius"); and the columns of
// each array of records ("Attacks.Name", ...), one line a row. A cell is read and written through
// its column, on the element itself (and a row index for an array), with no copy of anything
// else: a sheet reads its cells when they are painted.

// One cell's value: a number (a Boolean as 0 or 1) or a text, which points into the element.
struct TCellValue {
    int64_t Int = 0;
    std::string_view Text;
};

struct TColumn {
    std::string Path;                    // "Price", "Skills.SkillGroup", "Attacks.Name"
    const TFieldInfo* Field = nullptr;   // the field of the cell
    const TFieldInfo* Parent = nullptr;  // the record or array it sits in, or nothing
    // A text that a file gives back as this when it is stored empty (an element's default
    // "Новый", "0", ...): an empty cell cannot be kept there. Empty for every other column.
    std::string EmptyReadsAs;

    TCellValue (*Read)(const TAtom& element, size_t row) = nullptr;
    // Writes a value that Check passed.
    void (*Write)(TAtom& element, size_t row, const TCellValue& value) = nullptr;
    // The list a code cell names in this element (and row), by the reference relation: rlGeneral
    // when it names nothing there (a change of the level, a row without bit 9, a secondary
    // attribute's Min); nothing for a column that is no code reference.
    RuleList (*RefOf)(const TColumn& column, const TAtom& element, size_t row) = nullptr;

    // The list the cell names, rlGeneral for none.
    RuleList RefTarget(const TAtom& element, size_t row = 0) const {
        return RefOf ? RefOf(*this, element, row) : rlGeneral;
    }
    // Why a value from outside cannot go into the column (a number out of the field's range, a
    // text too long for it, ending in U+0000, or empty where the file reads back a default), or
    // nothing when it can. Texts are Windows-1251.
    std::string Check(const TCellValue& value) const;
};

struct TTableInfo {
    RuleList List = rlGeneral;
    std::string Name;                   // "Weapons", "Weapons.Attacks"
    const TFieldInfo* Array = nullptr;  // the array of an array table, nothing for a list's own
    std::vector<TColumn> Columns;
    // The rows of an element (an array table's), and how to append a default one (nothing for
    // an array of a fixed number of rows).
    size_t (*RowCount)(const TAtom& element) = nullptr;
    void (*AppendRow)(TAtom& element) = nullptr;

    // The column of a path, or nothing.
    const TColumn* Find(std::string_view path) const;
};

// The table of a list's own fields.
const TTableInfo& ListTable(RuleList list);
// The table of an array of a list's elements ("Attacks" of Weapons), or nothing.
const TTableInfo* ArrayTable(RuleList list, std::string_view array);
// Every array table, lists in order: Classes.Skills, Perks.Changes, Weapons.Attacks,
// CritTables.Events, Spells.Demands.
std::span<const TTableInfo> ArrayTables();
// A table by its name ("Weapons", "Weapons.Attacks"), or nothing.
const TTableInfo* TableOfName(std::string_view name);
