/*
 * Puts a rule set's lists, field paths and stored values into Russian words for a reader. The free
 * functions name things: a list, an element, or a field given by its path. TValueTexts tells the
 * values themselves: its constructor first records which fields of one element are references,
 * then Text passes a value to Any, which takes it apart by shape down to Leaf, and Leaf uses that
 * record to give a referred element's name in place of its code. Both sides take their field names
 * from KeyCaption, so a field is called the same in a path and inside the text of a record or row.
 */
#include "uValueText.h"

#include <QStringList>
#include <cstdlib>
#include <map>
#include <span>
#include <string>

#include "uCaptions.h"
#include "uQtText.h"
#include "uReferences.h"
#include "uSpellType.h"
#include "uWeaponType.h"

namespace {

// Makes a form label usable inside a sentence: outer blanks go first, so that a colon followed by
// blanks is still found at the end, then one colon is cut. A label "Цена: " becomes "Цена".
QString Caption(const std::string& cp1251) {
    QString text = ToQt(cp1251).trimmed();
    if (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text;
}

// A leaf value as its JSON form has it: a truth value, a number or a text.
class TLeafWriter : public TValueWriter {
  public:
    // Stays None when the value is written as null, since Null() sets nothing; Leaf tells such a
    // value as an empty text. The object and array calls are ignored because Leaf hands on
    // anything that is not a leaf before it writes.
    enum { None, Flag, Number, Words } What = None;
    bool FlagValue = false;
    int64_t NumberValue = 0;
    std::string TextValue;

    void Null() override {}
    void Bool(bool value) override {
        What = Flag;
        FlagValue = value;
    }
    void Int(int64_t value) override {
        What = Number;
        NumberValue = value;
    }
    void Text(std::string_view cp1251) override {
        What = Words;
        // Copied, because the view need not outlive this call while Leaf reads the text after
        // Write has returned.
        TextValue.assign(cp1251);
    }
    void BeginObject() override {}
    void Key(std::string_view) override {}
    void EndObject() override {}
    void BeginArray() override {}
    void EndArray() override {}
};

// The caption of a key of a list (or of the general data, or of the rows of an array: the array's
// key is given as the list).
QString KeyCaption(RuleList list, std::string_view array, std::string_view key) {
    // The tables are tried from the narrowest to the widest: rows of an array, the general data,
    // then the keys common to the lists. A key found nowhere is returned as it is written, so a
    // new field still shows, only without a caption.
    const TCaptions& c = Captions();
    if (!array.empty()) {
        // Built once, at the first call, so the captions of that moment stay for the whole run.
        // That is possible because nothing in it depends on the list.
        static const std::map<std::string, QString, std::less<>> rows = {
            {"Attacks.Name", Caption(c.AttackName)},
            {"Attacks.Kind", Caption(c.AttackKind)},
            {"Attacks.Hold", Caption(c.AttackHold)},
            {"Attacks.Skill", Caption(c.AttackSkill)},
            {"Attacks.MinStrength", Caption(c.AttackMinStrength)},
            {"Attacks.DmgCount", QStringLiteral("Число костей ущерба")},
            {"Attacks.DmgDice", QStringLiteral("Грани костей ущерба")},
            {"Attacks.DmgBonus", QStringLiteral("Бонус ущерба")},
            {"Attacks.Range", Caption(c.AttackRange)},
            {"Attacks.Bonus", Caption(c.AttackBonus)},
            {"Attacks.CritBonus", Caption(c.AttackCritBonus)},
            {"Attacks.CritTable", Caption(c.AttackCritTable)},
            {"Attacks.AP", Caption(c.AttackAP)},
            {"Attacks.ReloadAP", QStringLiteral("ПД перезарядки")},
            {"Changes.Kind", QStringLiteral("Вид изменения")},
            {"Changes.Object", QStringLiteral("Что меняется")},
            {"Changes.Delta", Caption(c.ChangeDelta)},
            {"Skills.SkillGroup", Caption(c.AllowanceGroup)},
            {"Skills.Available", Caption(c.AllowanceAvailable)},
            {"Events.Text", QStringLiteral("Текст")},
            {"Events.Flags", QStringLiteral("Флаги")},
            {"Events.Attr", Caption(c.CritAttr)},
            {"Demands.Skill", QStringLiteral("Умение")},
            {"Demands.Value", QStringLiteral("Значение")},
            {"Region.Targets", QStringLiteral("Цели")},
            {"Region.Area", Caption(c.SpellArea)},
            {"Region.Radius", Caption(c.SpellRadius)},
        };
        // Row keys are looked up with their array in front, since one key may mean different
        // things in different arrays: "Skill" is one entry under "Attacks" and another under
        // "Demands". This branch never falls through to the common table, so an unlisted row key
        // comes back bare.
        const std::string full = std::string(array) + "." + std::string(key);
        if (auto it = rows.find(full); it != rows.end()) return it->second;
        return QString::fromUtf8(key.data(), qsizetype(key.size()));
    }
    if (list == rlGeneral) {
        static const std::map<std::string, QString, std::less<>> general = {
            {"Version", QStringLiteral("Версия формата")},
            {"Stamp", Caption(c.MainStamp)},
            {"BaseVersion", Caption(c.MainBaseVersion)},
            {"Name", Caption(c.MainName)},
            {"Author", Caption(c.MainAuthor)},
            {"Description", Caption(c.MainDescription)},
            {"LevelName", Caption(c.MainLevel)},
            {"ArmorSkill", Caption(c.ArmorSkill)},
            {"CritSkill", Caption(c.CritSkill)},
            {"DodgeSkill", Caption(c.DodgeSkill)},
            {"NaturalHand", Caption(c.NaturalHand)},
            {"NaturalFoot", Caption(c.NaturalFoot)},
            {"NaturalHead", Caption(c.NaturalHead)},
        };
        // A key missing here goes on to the common table below. The transparent comparison of the
        // map lets a string_view be looked up without making a string of it.
        if (auto it = general.find(key); it != general.end()) return it->second;
    }
    const bool attribute = list == rlAttributes;
    // Not static, unlike the two tables above: the captions of "Group", "Ident", "Formula", "Perk"
    // and "SkillGroup" depend on the list, and a table kept from the first call would give that
    // list's words to the others.
    const std::map<std::string, QString, std::less<>> common = {
        {"Standard", Caption(c.Standard)},
        {"Code", Caption(c.Code)},
        {"Name", Caption(c.Name)},
        {"Description", Caption(c.Description)},
        {"Fixed", Caption(c.Fixed)},
        {"StartOnly", Caption(c.AttrStartOnly)},
        {"Group", list == rlPerks    ? QStringLiteral("Вид особенности")
                  : list == rlArmors ? QStringLiteral("Вид брони")
                                     : QStringLiteral("Группа")},
        {"Ident", Caption(attribute ? c.AttrIdent : c.SkillIdent)},
        {"Formula", Caption(attribute ? c.AttrFormula : c.SkillFormula)},
        {"AbsMin", Caption(c.AttrAbsMin)},
        {"Measure", Caption(c.AttrMeasure)},
        {"Min", Caption(c.AttrMin)},
        {"Max", Caption(c.AttrMax)},
        {"Skills", Caption(c.AllowedSkills)},
        {"Perk", Caption(list == rlRaces     ? c.RacePerk
                         : list == rlClasses ? c.ClassPerk
                                             : c.ItemPerk)},
        {"PrizeLevel", QStringLiteral("Уровень приза")},
        {"Count", Caption(c.PerkCount)},
        {"Changes", QStringLiteral("Изменения")},
        {"SkillGroup",
         list == rlSpells ? Caption(c.SpellSkillGroup) : QStringLiteral("Группа умений")},
        {"Penalty", Caption(c.SkillPenalty)},
        {"Resist", Caption(c.SkillResist)},
        {"Attacks", QStringLiteral("Атаки")},
        {"Price", Caption(c.ItemPrice)},
        {"Weight", Caption(c.ItemWeight)},
        {"Events", QStringLiteral("События")},
        {"Demands", Caption(c.SpellDemandsBox)},
        {"Circle", Caption(c.SpellCircle)},
        {"Cost", Caption(c.SpellCost)},
        {"Support", Caption(c.SpellSupport)},
        {"SpeedUnit", QStringLiteral("Единица скорости")},
        {"Speed", Caption(c.SpellSpeed)},
        {"Range", Caption(c.SpellRange)},
        {"Region", Caption(c.SpellRegionBox)},
        {"Components", Caption(c.SpellComponentsBox)},
        {"Material", QStringLiteral("Материал")},
    };
    if (auto it = common.find(key); it != common.end()) return it->second;
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

// The most rows of an array one value's text tells.
constexpr qsizetype kMostRows = 8;

// The word of one row of an array ("Атака 2").
QString RowWord(std::string_view array, int32_t row) {
    const QString word = array == "Attacks"   ? QStringLiteral("Атака")
                         : array == "Changes" ? QStringLiteral("Изменение")
                         : array == "Events"  ? QStringLiteral("Событие")
                         : array == "Demands" ? QStringLiteral("Требование")
                                              : QStringLiteral("Строка");
    // Rows count from 0 in paths and from 1 for the reader: row 1 of "Attacks" is "Атака 2".
    return word + QLatin1Char(' ') + QString::number(row + 1);
}

}  // namespace

// The entries stand in the order of the RuleList numbers, because the number is the index; a list
// added to RuleList needs its entry at the same place. A number outside the range gives liGeneral.
TListId EditorList(RuleList list) {
    static constexpr TListId kLists[] = {liAttributes, liClasses,     liRaces,      liPerks,
                                         liTraits,     liSkillGroups, liSkills,     liWeapons,
                                         liArmors,     liItems,       liCritTables, liSpells};
    const auto i = static_cast<int32_t>(list);
    return i >= 0 && i < RuleListCount ? kLists[i] : liGeneral;
}

// Searches through EditorList instead of keeping a second table, so the two directions cannot
// drift apart. A list with no counterpart gives rlGeneral.
RuleList CoreList(TListId list) {
    for (int32_t i = 0; i < RuleListCount; ++i)
        if (EditorList(static_cast<RuleList>(i)) == list) return static_cast<RuleList>(i);
    return rlGeneral;
}

// The words follow the RuleList numbers, as the table in EditorList does. value() gives an empty
// text for a number past the end, where operator[] would not check the range.
QString KindWord(RuleList list) {
    static const QStringList words = {QStringLiteral("Характеристика"),
                                      QStringLiteral("Класс"),
                                      QStringLiteral("Раса"),
                                      QStringLiteral("Особенность"),
                                      QStringLiteral("Свойство"),
                                      QStringLiteral("Группа умений"),
                                      QStringLiteral("Умение"),
                                      QStringLiteral("Оружие"),
                                      QStringLiteral("Броня"),
                                      QStringLiteral("Предмет"),
                                      QStringLiteral("Таблица критических событий"),
                                      QStringLiteral("Заклинание")};
    return list == rlGeneral ? QStringLiteral("Общие данные") : words.value(list);
}

// The ending that makes a Russian word agree in gender with KindWord: "а" for feminine words such
// as "Раса", nothing for masculine ones such as "Класс", "о" for neuter ones such as "Умение". A
// new list falls under "о" unless it is given a case, so this switch has to follow the words
// above.
QString KindEnding(RuleList list) {
    switch (list) {
        case rlAttributes:
        case rlRaces:
        case rlPerks:
        case rlSkillGroups:
        case rlArmors:
        case rlCritTables:
            return QStringLiteral("а");
        case rlClasses:
        case rlItems:
            return QString();
        default:
            return QStringLiteral("о");
    }
}

QString ElementLabel(RuleList list, const TAtom& element) {
    return KindWord(list) + QStringLiteral(" «") + ToQt(element.Name) + QStringLiteral("»");
}

// Traced for "Attacks[1].Range": top is "Attacks" and rest "[1].Range"; the index turns the text
// into "Атака 2", rest shrinks to ".Range", and the caption of "Attacks.Range" is added after a
// colon.
QString FieldCaption(RuleList list, std::string_view path) {
    // The first key, then an index and a key inside the row, as the paths of diff have them.
    std::string_view top = path;
    std::string_view rest;
    // The separator stays at the head of rest, since its first character tells the steps below
    // whether an index or a key comes next.
    if (size_t cut = path.find_first_of("[."); cut != std::string_view::npos) {
        top = path.substr(0, cut);
        rest = path.substr(cut);
    }
    // The critical-fault table lies inside the general data but has the fields of a critical
    // table, so the remaining path is named by a second call with that list.
    // "CritFaultTable.Events[0].Text" gives "Таблица критических промахов: Событие 1: Текст".
    if (list == rlGeneral && top == "CritFaultTable") {
        const QString table = QStringLiteral("Таблица критических промахов");
        // Nothing follows the separator, or there is none: the table's own name is enough, and the
        // call below is never made with an empty path.
        if (rest.size() < 2) return table;
        return table + QStringLiteral(": ") + FieldCaption(rlCritTables, rest.substr(1));
    }
    QString text = KeyCaption(list, {}, top);
    int32_t row = -1;
    if (rest.starts_with('[')) {
        const size_t close = rest.find(']');
        // With no closing bracket the count passed to substr is huge and is cut at the end of the
        // path, and the next line then leaves rest empty. atoi gives 0 for text that is no number,
        // which reads as the first row.
        row = std::atoi(std::string(rest.substr(1, close - 1)).c_str());
        rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
        // The row's word replaces the caption of the array instead of following it.
        text = RowWord(top, row);
    }
    // Serves rows and plain nested records alike: "Region.Radius" comes here with top "Region" and
    // no index. What is left is taken as one key, so a path nested deeper would show its tail as
    // written.
    if (rest.starts_with('.')) text += QStringLiteral(": ") + KeyCaption(list, top, rest.substr(1));
    return text;
}

// The references are remembered by the address of the field that holds the code, and Leaf looks
// them up by the address of the value it is given. Values must therefore be read from this very
// element; one from a copy would show its bare code. The element must stay alive and in place as
// long as this object is used.
TValueTexts::TValueTexts(const TRuleSet& set, RuleList list, const TAtom* element)
    : set_(set), list_(list), element_(element) {
    auto note = [this](const TConstRef& ref) {
        if (ref.Code) refs_.emplace(ref.Code, ref.Target);
    };
    // No element stands for the general data of the set, whose references are gathered by their
    // own function.
    if (!element) {
        ForEachGeneralReference(set, note);
        return;
    }
    WithList(set, list, [&](const auto& elements) {
        using E = ElementOf<std::remove_cvref_t<decltype(elements)>>;
        // The cast relies on the caller: element must really belong to the list named, as nothing
        // here checks its type.
        ForEachReference(static_cast<const E&>(*element), note);
    });
}

QString TValueTexts::Text(std::string_view key, const TValue& value) const {
    if (value.IsNull()) return QStringLiteral("(нет)");
    return Any(key, value.Value, *value.Type);
}

QString TValueTexts::Text(std::string_view key, const TValue& value, const TValue& against) const {
    if (value.IsNull()) return QStringLiteral("(нет)");
    // Only values of one type can be compared row by row; types are told apart by the address of
    // their description. In other cases the whole value is told, as if there were nothing to
    // compare with.
    if (against.IsNull() || value.Type != against.Type) return Text(key, value);
    return Any(key, value.Value, *value.Type, against.Value);
}

// Goes down through a value by its shape. `against` matters for arrays alone, where rows equal to
// their counterparts are left out; leaves and records are told whole.
QString TValueTexts::Any(std::string_view key, const void* value, const TValueType& type,
                         const void* against) const {
    switch (type.Shape) {
        case TValueShape::Leaf:
            return Leaf(key, value, type);
        case TValueShape::Record: {
            TFieldList fields;
            type.Fields(value, fields);
            // A whole element is told by its name.
            for (const TField& field : fields)
                if (field.Key == "Code" && value != nullptr && key.empty()) {
                    // An empty key means that the value is an element and not one of its fields,
                    // and the "Code" field confirms it. The cast from a bare address is right only
                    // if that address is the element's TAtom, so other records with a "Code" must
                    // come with a key.
                    const auto* atom = static_cast<const TAtom*>(value);
                    return QStringLiteral("«") + ToQt(atom->Name) + QStringLiteral("»");
                }
            QStringList parts;
            // The record's own key is passed as the array, which finds captions such as
            // "Region.Area". Each field goes back through Any, so nested records and arrays are
            // told too.
            for (const TField& field : fields)
                parts << KeyCaption(list_, key, field.Key) + QStringLiteral(": ") +
                             Any(field.Key, field.Value, *field.Type);
            return parts.join(QStringLiteral(", "));
        }
        case TValueShape::Array: {
            const size_t count = type.Count(value);
            if (count == 0) return QStringLiteral("(нет строк)");
            QStringList rows;
            const size_t others = against ? type.Count(against) : 0;
            size_t left = 0;  // rows to tell past the most a line holds
            for (size_t i = 0; i < count; ++i) {
                // Rows are matched by position, not by content: a row put in at the front shifts
                // the others, and they are then told as different unless neighbours happen to be
                // equal. Rows past the end of `against` have no counterpart and are told.
                if (against && i < others &&
                    type.RowType->Equal(type.Row(value, i), type.Row(against, i)))
                    continue;
                // Checked after the equal rows are skipped, so only rows worth telling use up the
                // limit. With 12 differing rows, 8 are told and the line ends with "и ещё строк:
                // 4".
                if (rows.size() == kMostRows) {
                    ++left;
                    continue;
                }
                TFieldList fields;
                type.RowType->Fields(type.Row(value, i), fields);
                QStringList parts;
                for (const TField& field : fields)
                    parts << KeyCaption(list_, key, field.Key) + QStringLiteral(": ") +
                                 Leaf(field.Key, field.Value, *field.Type);
                // Numbered by the place in the array, not by the count of rows told: if only the
                // third attack differs, it is still "Атака 3".
                rows << RowWord(key, int32_t(i)) + QStringLiteral(" (") +
                            parts.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
            // Reached only in a comparison, when every row equals its counterpart, as without
            // `against` no row is skipped. If the other array is longer, the difference is the
            // missing tail: 3 rows against 5 give "без строк после 3".
            if (rows.isEmpty())
                return count < others ? QStringLiteral("без строк после %1").arg(count)
                                      : QStringLiteral("(как в общей версии)");
            if (left > 0) rows << QStringLiteral("и ещё строк: %1").arg(left);
            return rows.join(QStringLiteral("; "));
        }
    }
    return QString();
}

QString TValueTexts::Leaf(std::string_view key, const void* value, const TValueType& type) const {
    // Array rows send their fields here directly, so a field that is itself a record or an array
    // is handed back to Any.
    if (type.Shape != TValueShape::Leaf) return Any(key, value, type);
    TLeafWriter leaf;
    type.Write(value, leaf);
    const TCaptions& c = Captions();
    // Comes before the other readings, since a reference is stored as a plain number and nothing
    // but its address sets it apart.
    if (auto ref = refs_.find(value); ref != refs_.end()) {
        const int32_t code = static_cast<int32_t>(leaf.NumberValue);
        // Code 0 means that nothing is referred to, so it is not searched for.
        if (code == 0) return Caption(c.None);
        // Such a reference names no single list to search, so its number is all that can be told.
        if (ref->second == rlByIdent) return QString::number(code);
        const TAtom* named = ElementAt(set_, ref->second, IndexOfCode(set_, ref->second, code));
        // The code leads to no element of its list; it is kept in the text so that the broken
        // reference can be traced.
        if (!named) return Caption(c.Unknown) + QStringLiteral(" (код %1)").arg(code);
        return QStringLiteral("«") + ToQt(named->Name) + QStringLiteral("»");
    }
    switch (leaf.What) {
        case TLeafWriter::Flag:
            return leaf.FlagValue ? QStringLiteral("да") : QStringLiteral("нет");
        case TLeafWriter::Words:
            return leaf.TextValue.empty()
                       ? QStringLiteral("(пусто)")
                       : QStringLiteral("«") + ToQt(leaf.TextValue) + QStringLiteral("»");
        case TLeafWriter::Number:
            break;
        case TLeafWriter::None:
            return QString();
    }
    const int64_t number = leaf.NumberValue;
    // Choices in their words.
    if (key == "Group" && element_) {
        const TListId id = EditorList(list_);
        // The word comes from the element's folder and not from the number read above. Folders
        // count from 1 and their names from 0, so folder 1 takes the first name. Without a folder
        // or a name the value goes on to the steps below.
        const int32_t folder = FolderOf(id, *element_);
        if (const TKindInfo* kind = KindInfo(KindOfList(id)); kind && folder > 0)
            if (const QString word = kind->Folders.value(folder - 1).trimmed(); !word.isEmpty())
                return word;
    }
    if (list_ == rlSpells) {
        // A number outside the names is shown as digits, so a damaged file still gives a text.
        auto word = [&](const auto& words) {
            return number >= 0 && size_t(number) < words.size()
                       ? ToQt(words[size_t(number)]).trimmed()
                       : QString::number(number);
        };
        // Bit n stands for the word at index n: 5 (binary 101) gives the first and third words.
        // Bits past the last word are not told.
        auto bits = [&](std::span<const std::string> words) {
            QStringList set;
            for (size_t bit = 0; bit < words.size(); ++bit)
                if (number & (int64_t{1} << bit)) set << ToQt(words[bit]).trimmed();
            return set.isEmpty() ? QStringLiteral("(нет)") : set.join(QStringLiteral(", "));
        };
        if (key == "Support") return word(SpellSupportNames());
        if (key == "SpeedUnit") return word(SpellSpeedUnitNames());
        if (key == "Area") return word(SpellAreaNames());
        if (key == "Targets") return bits(SpellTargetCaptions());
        if (key == "Components") return bits(SpellComponentCaptions());
    }
    if (key == "Kind") {
        const auto& attacks = AttackKindNames();
        const auto changes = ChangeKindCaptions();
        // Attack kinds count from 0 and change kinds from 1, hence the different bounds and the
        // number - 1 below: 0 is the first attack kind, 1 the first change kind. A number out of
        // range falls through to the digits.
        if (list_ == rlWeapons && number >= 0 && size_t(number) < attacks.size())
            return ToQt(attacks[size_t(number)]).trimmed();
        if (list_ == rlPerks && number >= 1 && size_t(number) <= changes.size())
            return ToQt(changes[size_t(number - 1)]).trimmed();
    }
    return QString::number(number);
}
