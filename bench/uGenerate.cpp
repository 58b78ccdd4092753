/*
 * Builds a synthetic rule set of a requested size for benchmarks. SplitElements turns the total
 * into a count per kind, the word tables and FormulaName supply names, and GenerateFormula
 * supplies expressions of a chosen length. FillRuleSet draws on all of these, creating kinds in
 * dependency order so that a later kind can refer to codes collected from an earlier one. All
 * randomness comes from one generator seeded from the options, so adding, removing or moving a
 * single draw changes everything generated after it. GenerateRuleSet wraps this in a freshly
 * allocated set.
 */
#include "uGenerate.h"

#include <algorithm>
#include <array>
#include <utility>

// ---- random ------------------------------------------------------------------------------------

uint64_t TGenRandom::Next() {
    // The state is a plain counter stepped by an odd constant, so it passes through all 2^64
    // values before repeating. The two multiply-and-shift rounds below scramble the copy in z and
    // leave state_ itself untouched.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Scales the upper 32 bits of a draw to 0..bound-1 by multiplying and keeping the high half, which
// avoids a division. With bound 10 and upper bits 0x80000000 the result is 5. The product of two
// 32-bit values fits in 64 bits, so nothing overflows.
uint32_t TGenRandom::Below(uint32_t bound) {
    // A zero bound returns before Next is called, so it does not advance the generator.
    if (bound == 0) return 0;
    return static_cast<uint32_t>(((Next() >> 32) * bound) >> 32);
}

// Both ends are included: Between(-3, 5) asks Below for 9 values, 0 to 8, and shifts them to
// -3..5. The caller must pass hi not below lo, with a span that fits in int32_t.
int32_t TGenRandom::Between(int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(Below(static_cast<uint32_t>(hi - lo + 1)));
}

// ---- proportions -------------------------------------------------------------------------------

int64_t TKindCounts::Total() const {
    return Attributes + Traits + Perks + SkillGroups + Skills + Races + Classes + Weapons + Armors +
           Items + CritTables + Spells;
}

// Gives each kind its rounded-down share, then corrects Items so that the counts add up to exactly
// the requested number. From 12 elements up, each kind gets at least one. A negative request is
// treated as zero.
TKindCounts SplitElements(int64_t elements) {
    if (elements < 0) elements = 0;
    // Thousandths of a real rule set: many perks, attributes, skills and items, few races,
    // classes, skill groups and critical tables.
    struct TShare {
        // A pointer to member lets one loop fill the differently named counters of TKindCounts.
        int64_t TKindCounts::*Field;
        int64_t PerMille;
    };
    // The shares add up to 1000. The array length also serves below as the smallest size at which
    // each kind can have an element, so a new kind needs a row here, a changed array size and a
    // term in Total.
    static constexpr std::array<TShare, 12> shares = {{
        {&TKindCounts::Attributes, 150},
        {&TKindCounts::Traits, 50},
        {&TKindCounts::Perks, 180},
        {&TKindCounts::SkillGroups, 10},
        {&TKindCounts::Skills, 150},
        {&TKindCounts::Races, 15},
        {&TKindCounts::Classes, 25},
        {&TKindCounts::Weapons, 100},
        {&TKindCounts::Armors, 70},
        {&TKindCounts::Items, 130},
        {&TKindCounts::CritTables, 20},
        {&TKindCounts::Spells, 100},
    }};
    TKindCounts counts;
    int64_t assigned = 0;
    for (const auto& s : shares) {
        int64_t n = elements * s.PerMille / 1000;
        // Lifts a share that rounded down to nothing. Below 12 elements zeros are allowed: a
        // request for 5 leaves each share at 0, and all 5 end up as items.
        if (n == 0 && elements >= static_cast<int64_t>(shares.size())) n = 1;
        counts.*s.Field = n;
        assigned += n;
    }
    // Rounding leftovers go to the items; a tiny set takes its one item from the largest kind.
    counts.Items += elements - assigned;
    // The lifts above can hand out more than was asked for. With 12 elements the shares come to
    // 13, perks having 2, so the correction takes Items from 1 to 0; one perk is then turned into
    // an item and the total stays 12.
    if (elements >= static_cast<int64_t>(shares.size()) && counts.Items < 1) {
        const TShare* largest = &shares[0];
        for (const auto& s : shares)
            if (counts.*s.Field > counts.*largest->Field) largest = &s;
        --(counts.*largest->Field);
        ++counts.Items;
    }
    return counts;
}

// ---- texts -------------------------------------------------------------------------------------

namespace {

// Keeps the order of the list, which matters where FillRuleSet walks a table by index instead of
// picking from it.
std::vector<std::string> Cp(std::initializer_list<const char*> utf8) {
    std::vector<std::string> out;
    out.reserve(utf8.size());
    for (const char* s : utf8)
        out.push_back(W(s));
    return out;
}

// A noun with its grammatical gender: 0 masculine, 1 feminine, 2 neuter.
struct TNoun {
    // Must not be empty: Named appends the text from position 1, which throws on an empty string.
    std::string Text;
    // Serves directly as the index into the three forms of an adjective, so it has to stay within
    // 0..2.
    int Gender;
};

std::vector<TNoun> Nouns(std::initializer_list<std::pair<const char*, int>> utf8) {
    std::vector<TNoun> out;
    for (const auto& [text, gender] : utf8)
        out.push_back({W(text), gender});
    return out;
}

// Word tables, all Windows-1251.
struct TTexts {
    // Adjectives as stem plus the endings of the three genders.
    std::vector<std::array<std::string, 3>> Adjectives;
    std::vector<TNoun> Weapons, Armors, Items, Races, Classes, Perks, Traits, Spells, Tables;
    std::vector<std::string> SkillGroups, Skills, Attributes, Sentences, CritRows, FaultRows;
    std::vector<std::string> Measures, Costs, Attacks;
    std::string Consonants, Vowels;
};

// Returns the forms in the order masculine, feminine, neuter, matching TNoun::Gender. "Длинн" with
// its endings gives "Длинный", "Длинная", "Длинное".
std::array<std::string, 3> Adj(const char* stem, const char* m, const char* f, const char* n) {
    std::string s = W(stem);
    return {s + W(m), s + W(f), s + W(n)};
}

// The tables are built once, on the first call, and shared read-only from then on. Callers may
// hold the returned reference for the rest of the run.
const TTexts& Texts() {
    static const TTexts texts = [] {
        TTexts t;
        // There are 30 adjectives. The table sizes passed to Numbered for races, classes, items,
        // armour, weapons and spells are 30 times the number of nouns in each table, so changing a
        // list here calls for changing those numbers too.
        t.Adjectives = {
            Adj("Длинн", "ый", "ая", "ое"),     Adj("Коротк", "ий", "ая", "ое"),
            Adj("Эльфийск", "ий", "ая", "ое"),  Adj("Гном", "ий", "ья", "ье"),
            Adj("Стар", "ый", "ая", "ое"),      Adj("Зачарованн", "ый", "ая", "ое"),
            Adj("Легк", "ий", "ая", "ое"),      Adj("Тяжел", "ый", "ая", "ое"),
            Adj("Северн", "ый", "ая", "ое"),    Adj("Проклят", "ый", "ая", "ое"),
            Adj("Серебрян", "ый", "ая", "ое"),  Adj("Рунн", "ый", "ая", "ое"),
            Adj("Ороч", "ий", "ья", "ье"),      Adj("Боев", "ой", "ая", "ое"),
            Adj("Древн", "ий", "яя", "ее"),     Adj("Кован", "ый", "ая", "ое"),
            Adj("Ритуальн", "ый", "ая", "ое"),  Adj("Охотнич", "ий", "ья", "ье"),
            Adj("Морск", "ой", "ая", "ое"),     Adj("Огненн", "ый", "ая", "ое"),
            Adj("Ледян", "ой", "ая", "ое"),     Adj("Походн", "ый", "ая", "ое"),
            Adj("Королевск", "ий", "ая", "ое"), Adj("Степн", "ой", "ая", "ое"),
            Adj("Тайн", "ый", "ая", "ое"),      Adj("Лесн", "ой", "ая", "ое"),
            Adj("Черн", "ый", "ая", "ое"),      Adj("Великанск", "ий", "ая", "ое"),
            Adj("Кочевнич", "ий", "ья", "ье"),  Adj("Благословенн", "ый", "ая", "ое"),
        };
        t.Weapons = Nouns({{"Меч", 0},      {"Топор", 0},   {"Кинжал", 0},
                           {"Лук", 0},      {"Арбалет", 0}, {"Молот", 0},
                           {"Посох", 0},    {"Ятаган", 0},  {"Клинок", 0},
                           {"Шестопер", 0}, {"Кистень", 0}, {"Трезубец", 0},
                           {"Секира", 1},   {"Булава", 1},  {"Сабля", 1},
                           {"Алебарда", 1}, {"Праща", 1},   {"Рапира", 1},
                           {"Глефа", 1},    {"Копье", 2},   {"Метательное копье", 2}});
        t.Armors = Nouns({{"Шлем", 0},
                          {"Наруч", 0},
                          {"Поножи", 0},
                          {"Доспех", 0},
                          {"Панцирь", 0},
                          {"Нагрудник", 0},
                          {"Капюшон", 0},
                          {"Кираса", 1},
                          {"Кольчуга", 1},
                          {"Куртка", 1},
                          {"Перчатка", 1},
                          {"Бригантина", 1},
                          {"Латная рукавица", 1},
                          {"Шапка", 1},
                          {"Забрало", 2}});
        t.Items = Nouns({{"Факел", 0},
                         {"Мешок", 0},
                         {"Котелок", 0},
                         {"Фонарь", 0},
                         {"Амулет", 0},
                         {"Свиток", 0},
                         {"Ключ", 0},
                         {"Компас", 0},
                         {"Веревка", 1},
                         {"Фляга", 1},
                         {"Книга", 1},
                         {"Карта", 1},
                         {"Свеча", 1},
                         {"Отмычка", 1},
                         {"Подзорная труба", 1},
                         {"Кольцо", 2},
                         {"Зеркало", 2},
                         {"Огниво", 2},
                         {"Зелье", 2}});
        t.Races = Nouns({{"Человек", 0},
                         {"Эльф", 0},
                         {"Гном", 0},
                         {"Орк", 0},
                         {"Полурослик", 0},
                         {"Тролль", 0},
                         {"Кентавр", 0},
                         {"Гоблин", 0},
                         {"Великан", 0},
                         {"Ящер", 0}});
        t.Classes = Nouns({{"Воин", 0},
                           {"Маг", 0},
                           {"Вор", 0},
                           {"Жрец", 0},
                           {"Следопыт", 0},
                           {"Паладин", 0},
                           {"Бард", 0},
                           {"Друид", 0},
                           {"Некромант", 0},
                           {"Монах", 0},
                           {"Наемник", 0},
                           {"Алхимик", 0}});
        t.Perks = Nouns({{"Ночное зрение", 2},
                         {"Крепкое телосложение", 2},
                         {"Чутье", 2},
                         {"Упорство", 2},
                         {"Красноречие", 2},
                         {"Везение", 2},
                         {"Сопротивление ядам", 2},
                         {"Быстрый шаг", 0},
                         {"Тяжелый удар", 0},
                         {"Острый глаз", 0},
                         {"Железная воля", 1},
                         {"Ловкость рук", 1},
                         {"Врожденная магия", 1},
                         {"Боевая ярость", 1}});
        t.Traits = Nouns({{"Бессмертие", 2},
                          {"Невидимость", 1},
                          {"Полет", 0},
                          {"Ядовитость", 1},
                          {"Хрупкость", 1},
                          {"Прочность", 1},
                          {"Дыхание под водой", 2},
                          {"Нечувствительность к огню", 1},
                          {"Светящийся", 0},
                          {"Проклятие", 2},
                          {"Святость", 1}});
        t.Spells = Nouns({{"Огненный шар", 0},
                          {"Ледяная стрела", 1},
                          {"Молния", 1},
                          {"Исцеление", 2},
                          {"Щит", 0},
                          {"Невидимость", 1},
                          {"Страх", 0},
                          {"Сон", 0},
                          {"Полет", 0},
                          {"Каменная кожа", 1},
                          {"Призыв духа", 0},
                          {"Туман", 0},
                          {"Огненная стена", 1},
                          {"Свет", 0},
                          {"Проклятие", 2},
                          {"Благословение", 2},
                          {"Телепортация", 1},
                          {"Ядовитое облако", 2}});
        // Critical tables use the text alone, without an adjective, so the gender given here has
        // no effect on their names.
        t.Tables = Nouns({{"Крит. удары: рубящее оружие", 1},
                          {"Крит. удары: колющее оружие", 1},
                          {"Крит. удары: дробящее оружие", 1},
                          {"Крит. удары: стрелы", 1},
                          {"Крит. удары: магия", 1},
                          {"Крит. удары: рукопашный бой", 1},
                          {"Крит. удары: звери", 1}});
        t.SkillGroups = Cp({"Боевые умения", "Воровские умения", "Магия огня", "Магия воды",
                            "Магия земли", "Магия воздуха", "Магия жизни", "Магия смерти", "Знания",
                            "Ремесла", "Общение", "Выживание"});
        t.Skills = Cp({"Фехтование",       "Стрельба из лука",
                       "Метание",          "Рукопашный бой",
                       "Ношение брони",    "Уклонение",
                       "Критический удар", "Взлом замков",
                       "Скрытность",       "Карманная кража",
                       "Огненные чары",    "Водные чары",
                       "Заклинание земли", "Повелевание ветром",
                       "Целительство",     "Некромантия",
                       "История",          "Алхимия",
                       "Кузнечное дело",   "Торговля",
                       "Дипломатия",       "Выслеживание",
                       "Верховая езда",    "Плавание"});
        t.Attributes =
            Cp({"Сопротивление", "Запас сил", "Меткость", "Реакция", "Стойкость",
                "Грузоподъемность", "Бдительность", "Сила воли", "Мана", "Восстановление маны",
                "Скорость бега", "Дальность прыжка", "Защита от магии", "Порог боли", "Запас хода",
                "Концентрация", "Модификатор урона", "Модификатор атаки", "Устойчивость к ядам"});
        t.Sentences = Cp({
            "Используется в бою и вне его.",
            "Значение растет с уровнем персонажа.",
            "Доступно только после обучения у мастера.",
            "Действует до конца сцены.",
            "Мастер может запретить использование в городе.",
            "Требует свободной руки.",
            "Не сочетается с тяжелой броней.",
            "Встречается у жителей северных земель.",
            "Ценится наемниками и охотниками за головами.",
            "При критическом провале эффект обращается против владельца.",
            "Подробности описаны в книге мастера, глава 4.",
            "Передается по наследству.",
            "Снимается только благословением жреца.",
            "Восстанавливается после полного отдыха.",
            "Учитывается при расчете инициативы.",
            "Цена указана для столичного рынка; в глуши она выше вдвое.",
        });
        t.CritRows = Cp({"Удар в голову", "Удар в корпус", "Рассечена рука", "Раздроблено колено",
                         "Оружие застряло в щите", "Противник сбит с ног", "Пробит доспех",
                         "Оглушающий удар", "Стрела в плече", "Глубокая рана", "Удар в спину",
                         "Выбит глаз", "Сломаны ребра"});
        t.FaultRows = Cp({"Споткнулся", "Выронил оружие", "Оружие треснуло", "Потерял равновесие",
                          "Задел союзника", "Порезался о собственный клинок"});
        t.Measures = Cp({"ф", "см", "км/ч", "мин", "раз", "%", "ярд"});
        t.Costs = Cp({"Нет", "1 пункт маны", "2 пункта маны", "5 пунктов маны", "10 хитов",
                      "Жертва крови", "Редкий реагент"});
        t.Attacks = Cp({"Рубящий удар", "Колющий удар", "Выпад", "Выстрел", "Прицельный выстрел",
                        "Бросок", "Удар древком", "Парирование", "Оглушение", "Подсечка",
                        "Навесной выстрел", "Удар с разворота"});
        // Syllables of formula names: consonant + vowel, so names stay letters only.
        t.Consonants = W("бвгдзклмнпрстфхч");
        // 16 consonants and 7 vowels make 112 syllables, the base of the number system in
        // FormulaName. Changing either string renames all formula names, and its length must keep
        // that base free of the factor 7919.
        t.Vowels = W("аеиоуыя");
        return t;
    }();
    return texts;
}

// Upper-case of a Windows-1251 letter а..я.
char Upper(char c) {
    // Plain char may be signed, which would make Cyrillic bytes negative, so the comparison is
    // made on the unsigned value. Capitals sit 32 below their small letters: 224..255 becomes
    // 192..223.
    auto b = static_cast<unsigned char>(c);
    return b >= 224 ? static_cast<char>(b - 32) : c;
}

// Formula name number i: a capitalised run of consonant-vowel syllables, unique per i (two
// syllables for the first names, three after them; the numbers are scattered so that neighbours
// do not look alike). Skill names end in "ство", which no syllable run can produce, so they never
// clash with attribute names.
std::string FormulaName(uint64_t i, bool skill) {
    // Writes a scattered number in base 112, one syllable per digit, lowest digit first. For i = 0
    // the number is 12345; 12345 % 112 is 25, giving consonant 3 and vowel 4, "ду", and the
    // remaining 110 gives "чы", so the name is "Дучы".
    const auto& t = Texts();
    const uint64_t base = t.Consonants.size() * t.Vowels.size();
    const uint64_t two = base * base;
    // A multiplier prime to the base permutes each range of numbers.
    constexpr uint64_t scatter = 7919;
    // The first 12544 numbers use two syllables and the next 1404928 use three; the differing
    // lengths keep the two ranges from colliding. Beyond both ranges the names start to repeat.
    uint64_t n =
        i < two ? (i * scatter + 12345) % two : ((i - two) * scatter + 12345) % (two * base);
    int syllables = i < two ? 2 : 3;
    std::string name;
    for (int k = 0; k < syllables; ++k) {
        uint64_t s = n % base;
        name += t.Consonants[s / t.Vowels.size()];
        name += t.Vowels[s % t.Vowels.size()];
        n /= base;
    }
    name[0] = Upper(name[0]);
    if (skill) name += W("ство");
    return name;
}

// Returns a bare noun or an adjective agreeing with it in gender: "Меч", "Длинный меч", "Длинная
// секира". Picks are independent, so equal names can come up within one kind.
std::string Named(TGenRandom& r, const std::vector<TNoun>& nouns) {
    const auto& noun = r.Pick(nouns);
    if (r.Chance(300)) return noun.Text;
    const auto& adj = r.Pick(Texts().Adjectives);
    std::string a = adj[static_cast<size_t>(noun.Gender)];
    // The adjective goes lower-case after being moved before a capitalised noun.
    std::string name = a + " ";
    auto first = static_cast<unsigned char>(noun.Text[0]);
    // Lowers a Windows-1251 capital, 192..223, by adding 32, so "М" (204) becomes "м" (236). Any
    // other first byte is kept as it is.
    name += first >= 192 && first < 224 ? static_cast<char>(first + 32) : noun.Text[0];
    name.append(noun.Text, 1, std::string::npos);
    return name;
}

// Returns an empty text in part of the cases, otherwise one to three sentences, which may repeat.
// The number of draws varies with the outcome, so descriptions also influence what is generated
// after them.
std::string Described(TGenRandom& r) {
    const auto& sentences = Texts().Sentences;
    std::string d;
    if (r.Chance(350)) return d;
    int n = r.Between(1, 3);
    for (int i = 0; i < n; ++i) {
        if (!d.empty()) d += ' ';
        d += r.Pick(sentences);
    }
    return d;
}

// Takes a zero-based, non-negative level: 0 gives " I" and 4 gives " V". From 10 on the numerals
// start over.
std::string RomanLevel(int64_t i) {
    static const char* const roman[] = {"I",  "II",  "III",  "IV", "V",
                                        "VI", "VII", "VIII", "IX", "X"};
    return std::string(" ") + roman[i % 10];
}

// A name with a running number when the tables run out, as authors do with many similar elements.
std::string Numbered(std::string name, int64_t i, int64_t tableSize) {
    if (i >= tableSize) name += " " + std::to_string(i / tableSize + 1);
    return name;
}

// Code 0 stands for "no reference" throughout FillRuleSet, so an empty source list leaves the
// field unset and does not touch the generator.
int32_t PickCode(TGenRandom& r, const std::vector<int32_t>& codes) {
    return codes.empty() ? 0 : r.Pick(codes);
}

// Codes of a list, in list order.
template <class L>
std::vector<int32_t> CodesOf(const L& list) {
    std::vector<int32_t> codes;
    codes.reserve(static_cast<size_t>(list.Count()));
    for (const auto& e : list)
        codes.push_back(e.Code);
    return codes;
}

}  // namespace

// ---- formulas ----------------------------------------------------------------------------------

std::string GenerateFormula(TGenRandom& r, const std::vector<std::string>& names, size_t length) {
    static constexpr char ops[] = {'+', '-', '*', '/'};
    auto term = [&]() -> std::string {
        if (names.empty() || r.Chance(300)) return std::to_string(r.Between(1, 20));
        return r.Pick(names);
    };
    // Too short for an operator: a number of that many digits.
    if (length <= 2) return length == 2 ? "10" : "1";
    // Every step leaves either nothing or room for an operator and a digit at the end.
    auto fits = [&](size_t size) { return size == length || size + 2 <= length; };
    std::string f;
    // At most one group, at the start, as authors write "(a+b)/2+c".
    if (r.Chance(300)) {
        f = "(" + term() + ops[r.Below(2)] + term() + ")";
        if (!fits(f.size())) f.clear();
    }
    if (f.empty()) {
        f = term();
        // "1" fits here because lengths up to 2 have already returned, leaving room for at least
        // an operator and a digit.
        if (!fits(f.size())) f = "1";
    }
    for (;;) {
        std::string next = term();
        if (!fits(f.size() + 1 + next.size())) {
            // Fill the last gap with small numbers rather than one long one.
            if (length - f.size() <= 4) break;
            next = std::to_string(r.Between(1, 9));
        }
        f += ops[r.Below(4)];
        f += next;
    }
    // End on a number of one to three digits that brings the text to the wanted length.
    if (f.size() < length) {
        f += ops[r.Below(3)];
        // The first digit is 1..9, so the closing number has no leading zero and is not zero.
        f += static_cast<char>('1' + r.Below(9));
        while (f.size() < length)
            f += static_cast<char>('0' + r.Below(10));
    }
    return f;
}

// ---- the set -----------------------------------------------------------------------------------

void FillRuleSet(TRuleSet& rs, int64_t elements, const TGenerateOptions& options) {
    const TTexts& t = Texts();
    const TKindCounts counts = SplitElements(elements);
    TGenRandom r(options.Seed);
    // With faults switched off the condition stops before drawing. Turning faults on therefore
    // shifts the later draws, and the same seed yields a different set, not the same set with
    // faults added.
    auto fault = [&]() { return options.FaultsPerMille > 0 && r.Chance(options.FaultsPerMille); };
    const std::string level = rs.LevelName;

    // Derived from the seed alone: seed 5 gives 100005, and so does seed 800005.
    rs.Stamp = static_cast<uint32_t>(100000 + options.Seed % 800000);
    rs.Name = W("Сгенерированный набор правил на ") + std::to_string(elements) + W(" элементов");
    rs.Author = W("Генератор наборов правил");
    rs.BaseVersion = W("ядро 2.01");
    rs.Description = W("Набор правил для замеров скорости и памяти. ") + Described(r);
    for (int32_t row = 0; row < CritRowCount; ++row) {
        auto& e = rs.CritFaultTable.Events[static_cast<size_t>(row)];
        e.Text = r.Pick(t.FaultRows);
        // Sets exactly one of the bits 0..6.
        e.Flags = static_cast<uint8_t>(1u << r.Below(7));
    }

    // Skill groups.
    for (int64_t i = 0; i < counts.SkillGroups; ++i) {
        auto* g = rs.SkillGroups.AddNew();
        g->Name = Numbered(t.SkillGroups[static_cast<size_t>(i) % t.SkillGroups.size()], i,
                           static_cast<int64_t>(t.SkillGroups.size()));
        g->Description = Described(r);
    }
    // Taken after the loop, so it covers the finished list; skills and spells use positions in
    // this vector as group indices.
    const auto groupCodes = CodesOf(rs.SkillGroups);

    // Attributes: a few primary ones with names for formulas, system constants that bound them,
    // computed secondary values and actions.
    const int64_t primary =
        std::max<int64_t>(counts.Attributes >= 4 ? 1 : 0, counts.Attributes * 3 / 100);
    // System constants come in minimum/maximum pairs.
    const int64_t system =
        std::max<int64_t>(counts.Attributes >= 4 ? 2 : 0, counts.Attributes / 20 * 2);
    const int64_t action = counts.Attributes / 8;
    // Filled from system and primary attributes, whose own formulas are plain numbers. Computed
    // attributes get no Ident here, so generated formulas cannot refer to each other in a circle.
    std::vector<std::string> attrNames;  // Idents usable in formulas
    // Stands in when a small set has no named attributes, so that formulas still contain a name.
    const std::vector<std::string> levelOnly = {level};
    std::vector<int32_t> systemCodes, secondaryCodes, allAttrCodes;
    static const auto primaryNames = Cp({"Сила", "Здоровье", "Восприятие", "Ловкость", "Интеллект",
                                         "Харизма", "Удача", "Воля", "Выносливость", "Мудрость"});
    // Advances when a name is actually given out, so attribute names use up the short two-syllable
    // range without gaps.
    uint64_t nameNo = 0;
    for (int64_t i = 0; i < counts.Attributes; ++i) {
        auto* a = rs.Attributes.AddNew();
        if (i < system) {
            a->Group = agSystem;
            a->StartOnly = true;
            // Even positions are minimums and odd ones maximums. Both halves of pair i / 2 carry
            // the name of the primary attribute with that index, the one they bound.
            a->Name = Numbered(W(i % 2 ? "Максимум: " : "Минимум: ") +
                                   primaryNames[static_cast<size_t>(i / 2) % primaryNames.size()],
                               i / 2, static_cast<int64_t>(primaryNames.size()));
            a->Formula = std::to_string(i % 2 ? r.Between(15, 25) : r.Between(1, 3));
            if (r.Chance(500)) {
                a->Ident = FormulaName(nameNo++, false);
                attrNames.push_back(a->Ident.Str());
            }
            systemCodes.push_back(a->Code);
        } else if (i < system + primary) {
            a->Group = agPrimary;
            size_t k = static_cast<size_t>(i - system);
            a->Name = Numbered(primaryNames[k % primaryNames.size()], static_cast<int64_t>(k),
                               static_cast<int64_t>(primaryNames.size()));
            a->Ident = FormulaName(nameNo++, false);
            attrNames.push_back(a->Ident.Str());
            // The start value lies within its bounds: the minimum constant is at most 3 and the
            // maximum at least 15.
            a->Formula = std::to_string(r.Between(3, 8));
            a->AbsMin = 1;
            // Primary attribute k takes pair k: codes 0 and 1 for the first, 2 and 3 for the
            // second. The modulo wraps if pairs run out, and it cannot divide by zero because
            // primary attributes exist only together with at least one pair.
            a->Min = systemCodes[(2 * k) % systemCodes.size()];
            a->Max = systemCodes[(2 * k + 1) % systemCodes.size()];
        } else {
            a->Group = i < system + primary + action ? agAction : agSecondary;
            a->Name = Numbered(r.Pick(t.Attributes), i, 100);
            a->Formula = GenerateFormula(r, attrNames.empty() ? levelOnly : attrNames,
                                         static_cast<size_t>(r.Between(3, 24)));
            // Added after the length was chosen, so such a formula can exceed 24 bytes.
            if (r.Chance(250)) a->Formula = a->Formula.Str() + "*" + level;
            if (r.Chance(200)) a->Measure = r.Pick(t.Measures);
            if (a->Group == agSecondary) secondaryCodes.push_back(a->Code);
        }
        a->Description = Described(r);
        // One of three deliberate defects: a blank name, an unknown identifier, or two operands
        // without an operator. Ident is left alone, so formulas elsewhere that use this attribute
        // still find its name.
        if (fault()) {
            switch (r.Below(3)) {
                case 0:
                    a->Name = " ";
                    break;
                case 1:
                    a->Formula = W("Неизвестное+1");
                    break;
                default:
                    a->Formula = a->Formula.Str() + " 2";
                    break;
            }
        }
        allAttrCodes.push_back(a->Code);
    }

    // Properties.
    for (int64_t i = 0; i < counts.Traits; ++i) {
        auto* p = rs.Traits.AddNew();
        p->Name = Numbered(Named(r, t.Traits), i, 500);
        p->Group = r.Chance(700) ? tgCharacter : tgItem;
        p->Description = Described(r);
        if (fault()) p->Name = " ";  // blank, yet it reads back as it was written
    }
    const auto traitCodes = CodesOf(rs.Traits);

    // Skills, spread over the groups; magic ones have names for spell formulas.
    std::vector<std::string> skillNames;
    // Runs parallel to groupCodes: entry g holds the skills of groupCodes[g]. Spells use it to
    // demand skills of their own group.
    std::vector<std::vector<int32_t>> skillsOfGroup(groupCodes.size());
    for (int64_t i = 0; i < counts.Skills; ++i) {
        auto* s = rs.Skills.AddNew();
        // Deals the skills out to the groups in turn, so group sizes differ by at most one.
        size_t g = groupCodes.empty() ? 0 : static_cast<size_t>(i) % groupCodes.size();
        s->SkillGroup = groupCodes.empty() ? 0 : groupCodes[g];
        s->Name = Numbered(t.Skills[static_cast<size_t>(i) % t.Skills.size()], i,
                           static_cast<int64_t>(t.Skills.size()));
        s->Penalty = r.Chance(300) ? r.Between(1, 3) : 0;
        if (r.Chance(400)) {
            // Uses the skill's index instead of nameNo; the ending added for skills keeps the two
            // sequences apart. Unnamed skills leave gaps, which does no harm to uniqueness.
            s->Ident = FormulaName(static_cast<uint64_t>(i), true);
            skillNames.push_back(s->Ident.Str());
            s->Resist = PickCode(r, secondaryCodes);
        }
        if (r.Chance(600) && !attrNames.empty())
            s->Formula = GenerateFormula(r, attrNames, static_cast<size_t>(r.Between(3, 20)));
        s->Description = Described(r);
        // Replaces whatever formula was generated with one whose bracket is not closed.
        if (fault()) s->Formula = W("(Ловкость+2");
        if (!groupCodes.empty()) skillsOfGroup[g].push_back(s->Code);
    }
    const auto skillCodes = CodesOf(rs.Skills);

    // Critical-hit tables, every row filled; "lose an attribute" rows name an attribute.
    for (int64_t i = 0; i < counts.CritTables; ++i) {
        auto* c = rs.CritTables.AddNew();
        c->Name = Numbered(r.Pick(t.Tables).Text, i, 7);
        c->Description = Described(r);
        for (auto& e : c->Events) {
            // Some rows keep an empty text, but each row still receives at least one flag.
            e.Text = r.Chance(700) ? r.Pick(t.CritRows) : std::string();
            e.Flags = static_cast<uint16_t>(1u << r.Below(10));
            // The second bit may equal the first, so a row ends up with one or two flags out of
            // bits 0..9.
            if (r.Chance(200)) e.Flags = static_cast<uint16_t>(e.Flags | (1u << r.Below(10)));
            if ((e.Flags & chLoseAttr) && !allAttrCodes.empty()) e.Attr = r.Pick(allAttrCodes);
        }
        // A row without flags is the defect planted here, as all the others have at least one.
        if (fault()) c->Events[r.Below(CritRowCount)].Flags = 0;
    }
    const auto tableCodes = CodesOf(rs.CritTables);

    // Perks: racial, class, character, five levels of prizes and item perks, with their changes.
    std::vector<int32_t> racialPerks, classPerks, itemPerks;
    for (int64_t i = 0; i < counts.Perks; ++i) {
        auto* p = rs.Perks.AddNew();
        // One draw decides the group by bands: 10 in 100 racial, 10 class, 25 character, 30 prize
        // and 25 item.
        uint32_t g = r.Below(100);
        p->Group = g < 10   ? pgRacial
                   : g < 20 ? pgClassFeature
                   : g < 45 ? pgCharacter
                   : g < 75 ? pgPrize
                            : pgItem;
        p->PrizeLevel = p->Group == pgPrize ? r.Between(1, 5) : 1;
        p->Count = p->Group == pgPrize ? r.Between(1, 3) : 1;
        p->Name = Numbered(Named(r, t.Perks), i, 1000);
        // The numeral follows any running number, and the level is reduced by one because
        // RomanLevel counts from zero: prize level 3 reads " III".
        if (p->Group == pgPrize) p->Name = p->Name.Str() + RomanLevel(p->PrizeLevel - 1);
        p->Description = Described(r);
        int n = r.Between(1, 4);
        for (int k = 0; k < n; ++k) {
            uint32_t kind = r.Below(10);
            // Aims at five attribute changes, three skill changes, one property change and one
            // level change in ten. When a kind has no codes to pick from, the draw falls through
            // to the next branch, so each pass adds a change and no empty list is picked from.
            if (kind < 5 && !allAttrCodes.empty())
                p->AddChange(ckAttributeChange, r.Pick(allAttrCodes), r.Between(-3, 5));
            else if (kind < 8 && !skillCodes.empty())
                p->AddChange(ckSkillChange, r.Pick(skillCodes), r.Between(1, 20));
            else if (kind < 9 && !traitCodes.empty())
                p->AddChange(ckPropertyChange, r.Pick(traitCodes), 1);
            else
                p->AddChange(ckLevelChange, 0, 1);
        }
        // Overwrites the first change with one for skill code 0, which names no skill. At least
        // one change was added above, so index 0 is there to write to.
        if (fault()) p->Changes[0] = {ckSkillChange, 0, 1};
        if (p->Group == pgRacial) racialPerks.push_back(p->Code);
        if (p->Group == pgClassFeature) classPerks.push_back(p->Code);
        if (p->Group == pgItem) itemPerks.push_back(p->Code);
    }

    // Races and classes: a feature perk and permitted skill groups.
    for (int64_t i = 0; i < counts.Races; ++i) {
        auto* race = rs.Races.AddNew();
        race->Name = Numbered(Named(r, t.Races), i, 300);
        race->Description = Described(r);
        // In a small set no racial perk may have been drawn; the race then gets code 0.
        race->Perk = PickCode(r, racialPerks);
        race->Skills = {PickCode(r, groupCodes), r.Between(1, 4)};
    }
    for (int64_t i = 0; i < counts.Classes; ++i) {
        auto* c = rs.Classes.AddNew();
        c->Name = Numbered(Named(r, t.Classes), i, 360);
        c->Description = Described(r);
        c->Perk = PickCode(r, classPerks);
        // Zero passes when there are no groups, because the pick in the loop needs a non-empty
        // list.
        int n = groupCodes.empty() ? 0 : r.Between(1, 4);
        for (int k = 0; k < n; ++k)
            c->AddSkills(r.Pick(groupCodes), r.Between(1, 6));
    }

    // Items, armour and weapons, some lending an item perk.
    for (int64_t i = 0; i < counts.Items; ++i) {
        auto* it = rs.Items.AddNew();
        it->Name = Numbered(Named(r, t.Items), i, 570);
        it->Description = Described(r);
        it->Price = r.Between(1, 500);
        it->Weight = r.Between(0, 20);
        if (r.Chance(150)) it->Perk = PickCode(r, itemPerks);
    }
    const auto itemCodes = CodesOf(rs.Items);
    for (int64_t i = 0; i < counts.Armors; ++i) {
        auto* a = rs.Armors.AddNew();
        a->Name = Numbered(Named(r, t.Armors), i, 450);
        a->Description = Described(r);
        a->Group = static_cast<uint8_t>(r.Below(6));
        a->Price = r.Between(10, 3000);
        a->Weight = r.Between(1, 60);
        if (r.Chance(200)) a->Perk = PickCode(r, itemPerks);
    }
    static constexpr std::array<int32_t, 5> dice = {4, 6, 8, 10, 12};
    for (int64_t i = 0; i < counts.Weapons; ++i) {
        auto* w = rs.Weapons.AddNew();
        w->Name = Numbered(Named(r, t.Weapons), i, 630);
        w->Description = Described(r);
        w->Price = r.Between(5, 2000);
        w->Weight = r.Between(1, 25);
        if (r.Chance(200)) w->Perk = PickCode(r, itemPerks);
        int n = r.Between(1, 3);
        for (int k = 0; k < n; ++k) {
            TWeaponAttack a;
            a.SetName(r.Pick(t.Attacks));
            a.Kind = static_cast<uint8_t>(r.Below(7));
            a.Hold = r.Chance(300) ? 1 : 0;
            a.Skill = PickCode(r, skillCodes);
            a.MinStrength = r.Between(1, 8);
            a.DmgCount = r.Between(1, 3);
            a.DmgDice = r.Pick(dice);
            a.DmgBonus = r.Between(-1, 4);
            // Depends on Kind being set already: shots reach 20 to 150, throws 5 to 20, and
            // everything else 1.
            a.Range = a.Kind == akShot    ? r.Between(20, 150)
                      : a.Kind == akThrow ? r.Between(5, 20)
                                          : 1;
            a.Bonus = r.Between(-2, 3);
            a.CritBonus = r.Between(0, 2);
            // Blocks name no critical table, and further down only shots cost points to reload.
            a.CritTable = a.Kind == akBlock ? 0 : PickCode(r, tableCodes);
            a.AP = r.Between(2, 6);
            a.ReloadAP = a.Kind == akShot ? r.Between(1, 4) : 0;
            w->Attacks.push_back(a);
        }
        // Removes the skill reference of the first attack, which exists because n is at least 1.
        if (fault()) w->Attacks[0].Skill = 0;
    }

    // Spells of the skill groups, demanding skills of their group, ranges over skill names.
    std::vector<std::string> spellNames = skillNames;
    // Adding the level name guarantees a non-empty list even when no skill received an Ident.
    spellNames.push_back(level);
    for (int64_t i = 0; i < counts.Spells; ++i) {
        auto* s = rs.Spells.AddNew();
        s->Name = Numbered(Named(r, t.Spells), i, 540);
        s->Description = Described(r);
        size_t g = groupCodes.empty() ? 0 : r.Below(static_cast<uint32_t>(groupCodes.size()));
        if (!groupCodes.empty()) {
            s->SkillGroup = groupCodes[g];
            const auto& skills = skillsOfGroup[g];
            // A group can be without skills in a small set; its spells then make no demands.
            int n = skills.empty() ? 0 : r.Between(1, 3);
            for (int k = 0; k < n; ++k)
                s->AddDemand(r.Pick(skills), r.Between(1, 12));
        }
        s->Circle = r.Between(1, 9);
        s->Cost = r.Pick(t.Costs);
        s->Support = static_cast<uint8_t>(r.Below(5));
        s->SpeedUnit = static_cast<uint8_t>(r.Below(5));
        s->Speed = r.Between(1, 10);
        s->Range = GenerateFormula(r, spellNames, static_cast<size_t>(r.Between(2, 16)));
        s->Region.Targets = static_cast<uint8_t>(1u << r.Below(4));
        // Area and radius are filled in for zone spells alone; other targets keep the defaults of
        // a new spell.
        if (s->Region.Targets & stZone) {
            s->Region.Area = static_cast<uint8_t>(r.Between(1, 4));
            s->Region.Radius =
                GenerateFormula(r, spellNames, static_cast<size_t>(r.Between(1, 10)));
        }
        // Any non-empty combination of the three lowest bits; an item is attached when the
        // material bit is among them.
        s->Components = static_cast<uint8_t>(r.Between(1, 7));
        if (s->Components & scMaterial) s->Material = PickCode(r, itemCodes);
        // Two independent draws: the first leaves a dangling operator, the second two operands
        // with no operator between them. If both hit, the second text replaces the first.
        if (fault()) s->Range = W("Дальность*") + level + "+";
        if (fault()) s->Range = level + W(" 3");
    }

    // General data: the three skills and the three natural weapons.
    rs.ArmorSkill = PickCode(r, skillCodes);
    rs.CritSkill = PickCode(r, skillCodes);
    rs.DodgeSkill = PickCode(r, skillCodes);
    const auto weaponCodes = CodesOf(rs.Weapons);
    rs.NaturalHand = PickCode(r, weaponCodes);
    rs.NaturalFoot = PickCode(r, weaponCodes);
    rs.NaturalHead = PickCode(r, weaponCodes);
}

// The caller owns the returned set; nothing here keeps a reference to it.
std::unique_ptr<TRuleSet> GenerateRuleSet(int64_t elements, const TGenerateOptions& options) {
    auto rs = std::make_unique<TRuleSet>();
    FillRuleSet(*rs, elements, options);
    return rs;
}
