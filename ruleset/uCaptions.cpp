/*
 * Supplies the Russian words shown for a rule set: field captions, tree roots, folders, elements,
 * groups and the lists of choices. Each table is built on first use inside a function-local static
 * and is not changed afterwards, so the references and spans handed out stay valid until program
 * exit and callers need no copy. Folder and group words come from one table per kind, and the
 * attribute, trait, perk and armour group lists are derived from its folders, so changing a
 * folder's text or place also changes those lists. Kinds or folders without a caption give an
 * empty string or an empty span.
 */
#include "uCaptions.h"

#include <array>
#include <vector>

#include "uArmorType.h"
#include "uUtils.h"

// The lambda runs once, on the first call, and the language makes that safe when several threads
// call at once. Every caller then shares the same constant object. A field not assigned here keeps
// the default that TCaptions gives it.
const TCaptions& Captions() {
    static const TCaptions captions = [] {
        TCaptions c;
        // Because the first letter is Latin, a search for the word typed wholly in Cyrillic does
        // not match this caption.
        c.Standard = "C" + W("тандарт");  // a Latin C first, as the editor's check box has it
        c.Fixed = W("Фиксирован");
        c.Code = W("Внутренний код");
        c.Name = W("Название");
        c.Description = W("Описание");

        c.MainBaseVersion = W("Базовая официальная версия");
        c.MainStamp = W("Штамп");
        c.MainName = W("Название");
        c.MainAuthor = W("Автор");
        c.MainDescription = W("Описание");
        c.MainLevel = W("Имя Уровня персонажа, используемое для формул");
        c.ArmorSkill = W("Умение ношения брони");
        c.CritSkill = W("Умение критических ударов");
        c.DodgeSkill = W("Умение уклонения");
        c.NaturalHand = W("Натуральное оружие (рука)");
        c.NaturalFoot = W("Натуральное оружие (нога)");
        c.NaturalHead = W("Натуральное оружие (голова)");
        c.MainVersion = W("Версия формата");

        c.AttrAbsMin = W("Абсолютный минимум возможных значений");
        c.AttrIdent = W("Имя, используемое в формулах");
        c.AttrFormula = W("Формула значения");
        c.AttrMeasure = W("Размерность (единица измерения)");
        c.AttrStartOnly = W("Можно менять только при создании персонажа");
        c.AttrMin = W("Минимум");
        c.AttrMax = W("Максимум");
        c.SkillPenalty = W("Коэффициент умножения пенальти от брони");
        c.SkillIdent = W("Имя, используемое в формулах (для заклинаний)");
        c.SkillFormula = W("Формула начального значения");
        c.SkillResist = W("Устойчивость (для магических)");

        c.Group = W("Группа");
        c.PerkPrizeLevel = W("Уровень приза");

        c.PerkCount = W("Максимальное количество выборов приза");
        c.ChangeKind = W("Вид изменения");
        c.ChangeObject = W("Объект изменения");
        // The outer spaces belong to the text of this and the other box captions. They also set a
        // box apart from a field with the same word, as with " Компоненты " and "Компоненты"
        // below.
        c.ChangeBox = W(" Параметры изменения ");
        c.ChangeDelta = W("изменяется на");
        // This prefix and the next end in a space, so a name can be appended directly without
        // running into the word. AttackHoldSuffix begins with a space for the same reason.
        c.ChangeSkillPrefix = W("Умение ");
        c.ChangeLevelPrefix = W("Уровень ");

        c.RacePerk = W("Расовая особенность");
        c.ClassPerk = W("Классовая особенность");
        c.AllowedSkills = W(" Разрешенные умения ");
        c.AllowanceGroup = W("Группа умений");
        c.AllowanceAvailable = W("Доступно");

        c.ItemPerk = W("Влияние на персонажа");
        c.ItemPrice = W("Номинальная цена (см)");
        c.ItemWeight = W("Вес (ф)");
        c.AttackBox = W(" Параметры атаки ");
        c.AttackName = W("Название");
        c.AttackKind = W("Вид атаки");
        c.AttackHold = W("Дв. хват");
        c.AttackHoldSuffix = W(" (дв. хват)");
        c.AttackMinStrength = W("Мин. сила");
        c.AttackSkill = W("Умение");
        c.AttackBonus = W("Бонус атаки");
        c.AttackCritTable = W("Таб. крит.");
        c.AttackCritBonus = W("Бонус ШКУ");
        c.AttackAP = W("ПД");
        c.AttackRange = W("Дальность");
        c.AttackDamage = W("Ущерб");
        c.AttackDice = W("к");
        c.AttackDmgBonus = "+";
        c.AttackReloadAP = "/";

        c.CritEvent = W("Описание события");
        c.CritAttr = W("Теряется пункт характеристики");
        c.CritFlags = W("События");
        c.CritText = W("Текст");

        c.SpellDemandsBox = W(" Требования ");
        c.SpellDemandSkill = W("Умение");
        c.SpellDemandValue = W("Значение");
        c.SpellSkillGroup = W("Группа умений");
        c.SpellCircle = W("Круг");
        c.SpellCost = W("Стоимость");
        c.SpellSupport = W("Поддержка");
        c.SpellSpeed = W("Скорость");
        c.SpellSpeedUnit = W("Единица скорости");
        c.SpellRange = W("Дальность");
        c.SpellRegionBox = W(" Область ");
        c.SpellTargets = W("Цели");
        c.SpellArea = W("Вид зоны");
        c.SpellRadius = W("Размер");
        c.SpellComponentsBox = W(" Компоненты ");
        c.SpellComponents = W("Компоненты");
        c.SpellMaterial = W("Материал");

        c.None = W("(отсутствует)");
        c.Unknown = W("(неизвестно)");
        c.FreeChoice = W("(свободный выбор)");
        return c;
    }();
    return captions;
}

namespace {

// Functions that return a reference need a lasting object for the "no caption" case; a temporary
// string would be gone before the caller could read it.
const std::string& Empty() {
    static const std::string empty;
    return empty;
}

std::vector<std::string> Words(std::initializer_list<std::string_view> utf8) {
    std::vector<std::string> words;
    words.reserve(utf8.size());
    for (std::string_view word : utf8)
        words.push_back(W(word));
    return words;
}

// A caption for some of the RuleKinds 0..20; the others have an empty one.
using TByKind = std::array<std::string, rkGeneral + 1>;

// The array starts with empty strings, so just the listed kinds need a text. The index is not
// checked here: each kind must lie in 0..rkGeneral. If a kind is listed twice, the later text
// wins.
TByKind ByKind(std::initializer_list<std::pair<int32_t, std::string_view>> utf8) {
    TByKind table;
    for (const auto& [kind, text] : utf8)
        table[static_cast<size_t>(kind)] = W(text);
    return table;
}

// Returns a reference into the table, so the table must outlive the caller's use of it; both
// callers pass a static one. The range is tested before the cast because a negative kind would
// turn into a huge index.
const std::string& OfKind(const TByKind& table, int32_t kind) {
    if (kind < 0 || kind > rkGeneral) return Empty();
    return table[static_cast<size_t>(kind)];
}

// The folders of a kind in the tree's order, and the caption of the common panel for an element
// in each of them.
struct TFolderWords {
    // The two vectors run in parallel: Groups[i] belongs to an element in Folders[i]. A folder
    // added, removed or moved in one needs the same change in the other.
    std::vector<std::string> Folders;
    std::vector<std::string> Groups;
};

// The first call builds the tables of all four kinds, whichever kind was asked for.
const TFolderWords& FolderWords(int32_t kind) {
    static const TFolderWords attributes = {
        Words({"Первичные", "Вторичные", "Системные", "Действия"}),
        Words({" Первичная характеристика ", " Вторичная характеристика ",
               " Системная характеристика ", " Действие "})};
    static const TFolderWords traits = {Words({"Свойства персонажа", "Свойства предметов"}),
                                        Words({" Свойство персонажа ", " Свойство предмета "})};
    // "особеность" is spelt as the editor has always shown it.
    static const TFolderWords perks = {
        Words({"Расовые особенности", "Классовые особенности", "Особенности персонажа", "Призы I",
               "Призы II", "Призы III", "Призы IV", "Призы V", "Особенности предметов"}),
        Words({" Расовая особенность ", " Классовая особеность ", " Особенность персонажа ",
               " Приз I ", " Приз II ", " Приз III ", " Приз IV ", " Приз V ",
               " Особенность предмета "})};
    static const TFolderWords armors = {
        Words({"Броня рук", "Броня ног", "Броня головы", "Легкая броня торса",
               "Средняя броня торса", "Тяжелая броня торса"}),
        Words({" Броня рук ", " Броня ног ", " Броня головы ", " Легкая броня торса ",
               " Средняя броня торса ", " Тяжелая броня торса "})};
    // Kinds without folders share this pair of empty vectors, which gives FolderCaptions an empty
    // span and makes GroupCaption reject every folder number.
    static const TFolderWords none;
    switch (kind) {
        case rkAttribute:
            return attributes;
        case rkTrait:
            return traits;
        case rkPerk:
            return perks;
        case rkArmor:
            return armors;
        default:
            return none;
    }
}

}  // namespace

const std::string& RootCaption(int32_t kind) {
    static const TByKind roots = ByKind({{rkAttribute, "Характеристики"},
                                         {rkTrait, "Свойства"},
                                         {rkCritTable, "Таблицы критических событий"},
                                         {rkPerk, "Призы и особенности"},
                                         {rkSkill, "Умения"},
                                         {rkRace, "Расы"},
                                         {rkClass, "Классы"},
                                         {rkWeapon, "Оружие"},
                                         {rkArmor, "Броня"},
                                         {rkItem, "Предметы"},
                                         {rkSpell, "Заклинания"},
                                         {rkGeneral, "Общие данные"}});
    return OfKind(roots, kind);
}

std::span<const std::string> FolderCaptions(int32_t kind) {
    return FolderWords(kind).Folders;
}

// Perks and armour have no entry and give an empty string; their captions depend on the folder and
// come from GroupCaption. For rkSkill the text names the skill group, while a single skill has
// SkillCaption.
const std::string& ElementCaption(int32_t kind) {
    static const TByKind captions = ByKind({{rkAttribute, "Характеристика"},
                                            {rkTrait, "Свойство"},
                                            {rkCritTable, "Таблица критических событий"},
                                            {rkSkill, "Группа умений"},
                                            {rkRace, "Раса"},
                                            {rkClass, "Класс"},
                                            {rkWeapon, "Оружие"},
                                            {rkItem, "Предмет"},
                                            {rkSpell, "Заклинание"},
                                            {rkGeneral, "Общие данные набора правил"}});
    return OfKind(captions, kind);
}

// Folders count from 1, so the index is one less: for perks, folder 4 reads groups[3], " Приз I ".
// Folder 0, or 10 with nine perk folders, gives the empty string.
const std::string& GroupCaption(int32_t kind, int32_t folder) {
    const std::vector<std::string>& groups = FolderWords(kind).Groups;
    if (folder < 1 || folder > static_cast<int32_t>(groups.size())) return Empty();
    return groups[static_cast<size_t>(folder - 1)];
}

const std::string& SkillCaption() {
    static const std::string caption = W(" Умение ");
    return caption;
}

// The span carries no keys, so a caption is known just by its position. Reordering these words, or
// those of the two lists below, changes which text an index gets.
std::span<const std::string> SpellTargetCaptions() {
    static const std::vector<std::string> words = Words({"Автор", "Существо", "Объект", "Зона"});
    return words;
}

std::span<const std::string> SpellComponentCaptions() {
    static const std::vector<std::string> words = Words({"Слова", "Жесты", "Материал"});
    return words;
}

std::span<const std::string> ChangeKindCaptions() {
    static const std::vector<std::string> words =
        Words({"Характеристика", "Умение", "Свойство", "Уровень"});
    return words;
}

std::span<const std::string> AttributeGroupCaptions() {
    return FolderCaptions(rkAttribute);  // the folders stand in the order of the values
}

// As with the attributes, this depends on the folder order in FolderWords matching the group
// values.
std::span<const std::string> TraitGroupCaptions() {
    return FolderCaptions(rkTrait);
}

std::span<const std::string> PerkGroupCaptions() {
    // The folders of groups 1 to 3 and 5; the prizes of every level are one group.
    static const std::vector<std::string> words = [] {
        const std::span<const std::string> folders = FolderCaptions(rkPerk);
        // Folders 3 to 7 by index are the five prize levels and collapse into one entry, so nine
        // folders become five captions. The item folder, index 8, lands at index 4. The fixed
        // indexes must be adjusted if the perk folders are rearranged or their number changes.
        return std::vector<std::string>{folders[0], folders[1], folders[2], W("Призы"), folders[8]};
    }();
    return words;
}

// The armour groups are numbered differently from the tree's folders, so the captions are
// rearranged: entry g of the result is the caption of the folder holding group g.
std::span<const std::string> ArmorGroupCaptions() {
    static const std::vector<std::string> words = [] {
        const std::span<const std::string> folders = FolderCaptions(rkArmor);
        std::vector<std::string> byValue;
        // Groups run from 0 and there are as many as folders, six here. ArmorFolderOfGroup gives a
        // folder counted from 1, hence the subtraction; it must return 1 to 6 for each group,
        // since the index is not checked. A result of 4, for example, picks folders[3], "Легкая
        // броня торса".
        for (int32_t group = 0; group < static_cast<int32_t>(folders.size()); ++group)
            byValue.push_back(folders[static_cast<size_t>(ArmorFolderOfGroup(group) - 1)]);
        return byValue;
    }();
    return words;
}
