// The rule book: the page is well formed, every anchor is unique and every link lands; the
// sections stand in the tree's order; values read in the editor's words; references link to the
// first element of their code or say "(неизвестно)"; texts are escaped; the messages of the
// validation stand at the top while the set itself is left as it was.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core_test_support.h"
#include "uBook.h"
#include "uGenerate.h"
#include "uKernel.h"
#include "uReferences.h"
#include "uRuleSetType.h"
#include "uValidation.h"

namespace {

// ---- a small reader of the page's HTML ----------------------------------------------------------

// One node of the page: an element (with its tag and attributes) or a text (decoded).
struct TNode {
    std::string Tag;  // empty for a text
    std::map<std::string, std::string> Attrs;
    std::string Text;
    std::vector<std::unique_ptr<TNode>> Children;
    TNode* Parent = nullptr;

    std::string Attr(const std::string& name) const {
        auto it = Attrs.find(name);
        return it == Attrs.end() ? std::string() : it->second;
    }
    // All the text inside, decoded.
    std::string InnerText() const {
        if (Tag.empty()) return Text;
        std::string text;
        for (const auto& child : Children)
            text += child->InnerText();
        return text;
    }
    // The elements with this tag inside, in document order.
    void Collect(std::string_view tag, std::vector<const TNode*>& out) const {
        for (const auto& child : Children) {
            if (child->Tag == tag) out.push_back(child.get());
            child->Collect(tag, out);
        }
    }
    std::vector<const TNode*> All(std::string_view tag) const {
        std::vector<const TNode*> out;
        Collect(tag, out);
        return out;
    }
    std::vector<const TNode*> Elements() const {
        std::vector<const TNode*> out;
        for (const auto& child : Children)
            if (!child->Tag.empty()) out.push_back(child.get());
        return out;
    }
};

// The page read back: its nodes, the faults of its markup and the elements by id.
struct TPage {
    std::unique_ptr<TNode> Root = std::make_unique<TNode>();
    std::vector<std::string> Faults;
    std::map<std::string, const TNode*> Ids;

    const TNode* Id(const std::string& id) const {
        auto it = Ids.find(id);
        return it == Ids.end() ? nullptr : it->second;
    }
};

bool ValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Decodes the five references the page uses; anything else after "&" is a fault, and so is a
// raw "<" or ">" in a text or a raw "<" or quote in an attribute's value.
std::string Decode(std::string_view raw, std::vector<std::string>& faults, bool attribute) {
    static const std::vector<std::pair<std::string_view, char>> refs = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '&') {
            bool known = false;
            for (const auto& [ref, ch] : refs) {
                if (raw.substr(i, ref.size()) == ref) {
                    out += ch;
                    i += ref.size() - 1;
                    known = true;
                    break;
                }
            }
            if (!known) faults.push_back("a bare & in: " + std::string(raw.substr(i, 20)));
            continue;
        }
        if (raw[i] == '<' || (!attribute && raw[i] == '>') || (attribute && raw[i] == '"'))
            faults.push_back("an unescaped character in: " + std::string(raw));
        out += raw[i];
    }
    return out;
}

TPage ReadPage(std::string_view html) {
    TPage page;
    if (!ValidUtf8(html)) page.Faults.push_back("not UTF-8");
    constexpr std::string_view kDoctype = "<!DOCTYPE html>\n";
    if (!html.starts_with(kDoctype)) page.Faults.push_back("no doctype");
    const std::vector<std::string_view> voids = {"meta", "br", "link", "img", "hr", "input"};
    TNode* current = page.Root.get();
    size_t i = html.starts_with(kDoctype) ? kDoctype.size() : 0;
    auto add = [&current](std::unique_ptr<TNode> node) {
        node->Parent = current;
        TNode* raw = node.get();
        current->Children.push_back(std::move(node));
        return raw;
    };
    while (i < html.size()) {
        if (html[i] != '<') {
            size_t end = std::min(html.find('<', i), html.size());
            auto text = std::make_unique<TNode>();
            text->Text = Decode(html.substr(i, end - i), page.Faults, false);
            add(std::move(text));
            i = end;
            continue;
        }
        const size_t close = html.find('>', i);
        if (close == std::string_view::npos) {
            page.Faults.push_back("a tag that does not end");
            break;
        }
        std::string_view tag = html.substr(i + 1, close - i - 1);
        i = close + 1;
        if (tag.starts_with("/")) {
            if (current == page.Root.get() || current->Tag != tag.substr(1)) {
                page.Faults.push_back("</" + std::string(tag.substr(1)) + "> closes <" +
                                      current->Tag + ">");
                continue;
            }
            current = current->Parent;
            continue;
        }
        auto node = std::make_unique<TNode>();
        size_t p = 0;
        while (p < tag.size() && tag[p] != ' ')
            ++p;
        node->Tag = std::string(tag.substr(0, p));
        while (p < tag.size()) {
            while (p < tag.size() && tag[p] == ' ')
                ++p;
            const size_t eq = tag.find('=', p);
            if (eq == std::string_view::npos || eq + 1 >= tag.size() || tag[eq + 1] != '"') {
                page.Faults.push_back("an attribute without a quoted value in <" +
                                      std::string(tag) + ">");
                break;
            }
            const size_t endQuote = tag.find('"', eq + 2);
            if (endQuote == std::string_view::npos) {
                page.Faults.push_back("an unclosed attribute in <" + std::string(tag) + ">");
                break;
            }
            node->Attrs[std::string(tag.substr(p, eq - p))] =
                Decode(tag.substr(eq + 2, endQuote - eq - 2), page.Faults, true);
            p = endQuote + 1;
        }
        const bool isVoid = std::find(voids.begin(), voids.end(), node->Tag) != voids.end();
        const std::string name = node->Tag;
        TNode* added = add(std::move(node));
        if (const std::string id = added->Attr("id"); !id.empty()) {
            if (!page.Ids.emplace(id, added).second) page.Faults.push_back("id twice: " + id);
        }
        if (name == "style") {  // raw text up to its end tag
            const size_t end = html.find("</style>", i);
            if (end == std::string_view::npos) {
                page.Faults.push_back("style does not end");
                break;
            }
            auto text = std::make_unique<TNode>();
            text->Parent = added;
            text->Text = std::string(html.substr(i, end - i));
            added->Children.push_back(std::move(text));
            i = end + 8;
            continue;
        }
        if (!isVoid) current = added;
    }
    for (; current != page.Root.get(); current = current->Parent)
        page.Faults.push_back("<" + current->Tag + "> is not closed");
    return page;
}

// What every page must be: well formed, self-contained, every link landing on an element.
void ExpectSoundPage(const TPage& page) {
    EXPECT_TRUE(page.Faults.empty())
        << page.Faults.size()
        << " faults, first: " << (page.Faults.empty() ? "" : page.Faults.front());
    size_t links = 0;
    for (const TNode* a : page.Root->All("a")) {
        const std::string href = a->Attr("href");
        ASSERT_TRUE(href.starts_with("#")) << href;
        EXPECT_NE(page.Id(href.substr(1)), nullptr) << "no element with id " << href;
        ++links;
    }
    EXPECT_GT(links, 0u);
    for (std::string_view tag : {"script", "link", "img", "iframe", "object"})
        EXPECT_TRUE(page.Root->All(tag).empty()) << tag;
    for (std::string_view tag : {"html", "head", "body", "title", "style"})
        EXPECT_EQ(page.Root->All(tag).size(), 1u) << tag;
}

// The value shown for a caption inside an element: the text of the dd after the dt.
std::string Field(const TNode* scope, const std::string& caption) {
    if (!scope) return "(no such element)";
    for (const TNode* dl : scope->All("dl")) {
        const auto cells = dl->Elements();
        for (size_t i = 0; i + 1 < cells.size(); ++i)
            if (cells[i]->Tag == "dt" && cells[i]->InnerText() == caption &&
                cells[i + 1]->Tag == "dd")
                return cells[i + 1]->InnerText();
    }
    return "(no field " + caption + ")";
}

// The cell of a table inside an element: the column by its heading, the row from 1.
std::string Cell(const TNode* scope, const std::string& column, size_t row) {
    if (!scope) return "(no such element)";
    for (const TNode* table : scope->All("table")) {
        const auto headings = table->All("th");
        for (size_t k = 0; k < headings.size(); ++k) {
            if (headings[k]->InnerText() != column) continue;
            const auto rows = table->All("tr");
            if (row >= rows.size()) return "(no row)";
            const auto cells = rows[row]->All("td");
            return k < cells.size() ? cells[k]->InnerText() : "(no cell)";
        }
    }
    return "(no column " + column + ")";
}

// The targets of the links inside an element, in order.
std::vector<std::string> Links(const TNode* scope) {
    std::vector<std::string> hrefs;
    if (scope)
        for (const TNode* a : scope->All("a"))
            hrefs.push_back(a->Attr("href"));
    return hrefs;
}

// The lines of the messages' list as the validation wrote them ("[place] message") with the link
// of each ("" for none): a line of its own, or a place with its messages under it.
std::vector<std::pair<std::string, std::string>> MessageLines(const TNode* section) {
    std::vector<std::pair<std::string, std::string>> lines;
    for (const TNode* item : section->All("ol")[0]->Elements()) {
        const std::vector<std::string> links = Links(item);
        const std::string link = links.empty() ? "" : links.front();
        const auto lists = item->All("ul");
        if (lists.empty()) {
            lines.emplace_back(item->InnerText(), link);
            continue;
        }
        const std::string place = item->Elements()[0]->InnerText();
        for (const TNode* message : lists[0]->Elements())
            lines.emplace_back(place + " " + message->InnerText(), link);
    }
    return lines;
}

std::string Heading(const TNode* article) {
    if (!article) return "(no such element)";
    for (std::string_view tag : {"h3", "h4"})
        for (const TNode* h : article->All(tag))
            if (h->Attr("class") == "name") return h->InnerText();
    return "(no heading)";
}

// ---- the sets
// ------------------------------------------------------------------------------------

// A set with an element of every kind, codes that repeat, references to nothing (some of which
// the validation's reference check would clear), texts that must be escaped and a formula over
// the set's own names.
void FillBookSet(TRuleSet& rs) {
    rs.Name = W("Книга <правил> & \"друзья\"");
    rs.Author = W("Мастер 'Ёж'");
    rs.Description = W("Первая строка\r\nвторая строка\n\nНовый абзац");
    rs.ArmorSkill = 1;
    rs.DodgeSkill = 66;  // no such skill
    rs.NaturalHand = rs.NaturalFoot = rs.NaturalHead = 1;
    rs.CritFaultTable.Events[18].Flags = 0;  // row 19 without content

    TAttribute* strength = rs.Attributes.AddNew();
    rs.Attributes.SetCode(strength, 5);
    strength->Name = W("Сила");
    strength->Group = agPrimary;
    strength->Ident = W("Сил");
    strength->Formula = "10";
    strength->Min = 301;
    strength->Max = 999;  // no such attribute
    TAttribute* low = rs.Attributes.AddNew();
    low->Name = W("Минимум силы");
    low->Group = agSystem;
    low->Code = 301;
    rs.Attributes.Reindex();
    for (const char* name : {"Двойник", "Тройник"}) {
        TAttribute* twin = rs.Attributes.AddNew();
        rs.Attributes.SetCode(twin, 5);
        twin->Name = W(name);
        twin->Formula = W("Сил*2+1E5+Ловк+Ур");
    }

    TTrait* trait = rs.Traits.AddNew();
    trait->Name = W("<b>жирный</b> & 'кавычки'");

    TCritTable* table = rs.CritTables.AddNew();
    table->Name = W("Рубящие");
    table->Events[0] = {"", chFall | chLoseAttr, 5};
    table->Events[1] = {"", chLoseAttr, 4242};  // no such attribute: the check would clear it
    table->Events[2] = {W("Своя строка"), chThroughArmor, 0};

    TPerk* heritage = rs.Perks.AddNew();
    heritage->Name = W("Наследие");
    heritage->Group = pgRacial;
    heritage->AddChange(ckAttributeChange, 5, 2);
    heritage->AddChange(ckSkillChange, 1, -1);
    heritage->AddChange(ckPropertyChange, trait->Code, 0);
    heritage->AddChange(ckLevelChange, 0, 1);
    heritage->AddChange(ckAttributeChange, 777, 3);

    rs.SkillGroups.AddNew()->Name = W("Боевые");
    TSkill* hands = rs.Skills.AddNew();
    hands->Name = W("Ловкость рук");
    hands->SkillGroup = 1;
    hands->Ident = W("Ловк");
    hands->Formula = W("Сил+3");
    TSkill* stray = rs.Skills.AddNew();
    stray->Name = W("Бродяга");
    stray->SkillGroup = 99;  // no such group: no folder in the tree

    TRace* elf = rs.Races.AddNew();
    elf->Name = W("Эльф");
    elf->Perk = 1;
    elf->Skills = {1, 3};
    TRace* orc = rs.Races.AddNew();
    orc->Name = W("Орк");
    orc->Perk = 55;  // no such perk
    TClass* nameless = rs.Classes.AddNew();
    nameless->Name = "";
    nameless->AddSkills(1, 2);
    nameless->AddSkills(42, 1);  // no such group: the check would remove it

    TWeapon* sword = rs.Weapons.AddNew();
    sword->Name = W("Меч");
    TWeaponAttack parry;
    parry.Name = W("Парирование");
    parry.Kind = akBlock;
    parry.Skill = 1;
    parry.CritTable = 1;
    parry.DmgCount = 2;
    parry.DmgDice = 6;
    parry.DmgBonus = -1;
    sword->Attacks.push_back(parry);
    TWeaponAttack stab;
    stab.Skill = 88;  // no such skill
    stab.Hold = 1;
    sword->Attacks.push_back(stab);

    rs.Armors.AddNew()->Group = arHeadArmor;
    rs.Items.AddNew()->Name = std::string(W("Верёвка")) + "\x98";

    TSpell* spell = rs.Spells.AddNew();
    spell->Name = W("Огненный шар");
    spell->Support = 4;
    spell->SpeedUnit = 2;
    spell->Region = {stCreature | stZone, 4, W("Ловк*2")};
    spell->Components = scWords | scMaterial;
    spell->Material = 1;
    spell->AddDemand(1, 5);
    spell->AddDemand(123, 2);  // no such skill: the check would remove it
}

std::string U(const std::string& cp1251) {
    return Cp1251ToUtf8(cp1251);
}

class Book : public testing::Test {
  protected:
    void SetUp() override {
        FillBookSet(rs_);
        bytes_ = rs_.SaveToBytes();
        html_ = RuleBook(rs_);
        page_ = ReadPage(html_);
    }
    const TNode* Id(const std::string& id) const { return page_.Id(id); }

    TRuleSet rs_;
    std::string bytes_;
    std::string html_;
    TPage page_;
};

TEST_F(Book, IsWellFormedSelfContainedAndEveryLinkLands) {
    ExpectSoundPage(page_);
    EXPECT_TRUE(html_.find("<meta charset=\"utf-8\">") != std::string::npos);
    EXPECT_EQ(page_.Root->All("title")[0]->InnerText(), U(rs_.Name));
    // Every element has its article, the critical-fault table too.
    EXPECT_EQ(page_.Root->All("article").size(), static_cast<size_t>(rs_.ElementCount() + 1));
}

TEST_F(Book, SectionsFollowTheGeneralDataAndTheMessagesInTheTreesOrder) {
    std::vector<std::string> ids;
    for (const TNode* section : page_.Root->All("section"))
        ids.push_back(section->Attr("id"));
    EXPECT_EQ(ids,
              (std::vector<std::string>{"General", "Messages", "Attributes", "Traits", "CritTables",
                                        "Perks", "SkillGroups", "Skills", "Races", "Classes",
                                        "Weapons", "Armors", "Items", "Spells"}));
    // Inside a list, the folders in the tree's order, and the elements of no folder last.
    std::vector<std::string> folders;
    for (const TNode* h : Id("Skills")->All("h3"))
        folders.push_back(h->InnerText());
    EXPECT_EQ(folders, (std::vector<std::string>{U(W("Боевые")), U(W("Прочие"))}));
    EXPECT_EQ(Heading(Id("CritTables")->All("article")[0]), "Таблица критических промахов");
}

TEST_F(Book, RepeatedCodesGetNumberedAnchorsAndReferencesNameTheFirst) {
    EXPECT_EQ(Heading(Id("Attributes-5")), "Сила");
    EXPECT_EQ(Heading(Id("Attributes-5-2")), "Двойник");
    EXPECT_EQ(Heading(Id("Attributes-5-3")), "Тройник");
    EXPECT_EQ(Links(Id("Perks-1")->All("li")[0]), std::vector<std::string>{"#Attributes-5"});
    // Names in a formula link to the attribute or skill whose Ident they are; the E of a number
    // and the level name link nowhere.
    EXPECT_EQ(Field(Id("Attributes-5-2"), "Формула значения"), "Сил*2+1E5+Ловк+Ур");
    EXPECT_EQ(Links(Id("Attributes-5-2")),
              (std::vector<std::string>{"#Attributes-5", "#Skills-1"}));
    EXPECT_EQ(Links(Id("Skills-1")), (std::vector<std::string>{"#SkillGroups-1", "#Attributes-5"}));
}

TEST_F(Book, FieldsReadInTheEditorsCaptionsAndWords) {
    struct TCase {
        std::string Id, Caption, Value;
    };
    const std::vector<TCase> cases = {
        {"General", "Умение ношения брони", "Ловкость рук"},
        {"General", "Умение критических ударов", "(отсутствует)"},
        {"General", "Умение уклонения", "(неизвестно)"},
        {"General", "Натуральное оружие (голова)", "Меч"},
        {"General", "Имя Уровня персонажа, используемое для формул", "Ур"},
        {"Attributes-5", "Минимум", "Минимум силы"},
        {"Attributes-5", "Максимум", "(неизвестно)"},
        {"Attributes-5", "Можно менять только при создании персонажа", "нет"},
        {"Skills-1", "Устойчивость (для магических)", "(отсутствует)"},
        {"Skills-2", "Группа умений", "(неизвестно)"},
        {"Races-1", "Расовая особенность", "Наследие"},
        {"Races-2", "Расовая особенность", "(неизвестно)"},
        {"Weapons-1", "Влияние на персонажа", "(отсутствует)"},
        {"Spells-1", "Группа умений", "(свободный выбор)"},
        {"Spells-1", "Поддержка", "Полная"},
        {"Spells-1", "Скорость", "1 минут"},
        {"Spells-1", "Область", "Существо, Зона"},
        {"Spells-1", "Вид зоны", "Cфера"},  // a Latin C, as the editor has it
        {"Spells-1", "Размер", "Ловк*2"},
        {"Spells-1", "Компоненты", "Слова, Материал"},
        {"Spells-1", "Материал", "Верёвка\xEF\xBF\xBD"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Field(Id(c.Id), c.Caption), c.Value) << c.Id << " / " << c.Caption;

    // Critical events as the editor describes them, the lost attribute a link.
    const auto rows = Id("CritTables-1")->All("tr");
    ASSERT_EQ(rows.size(), 21u);  // the header and 20 rows
    EXPECT_EQ(rows[1]->InnerText(), "1Падение, -1 Сила");
    EXPECT_EQ(Links(rows[1]), std::vector<std::string>{"#Attributes-5"});
    EXPECT_EQ(rows[2]->InnerText(), "2-1 (неизвестно)");
    EXPECT_EQ(rows[3]->InnerText(), "3Сквозь бронюСвоя строка");
    EXPECT_EQ(Id("CritFaultTable")->All("tr")[20]->InnerText(), "20Падение");

    // Changes as the editor's change list reads them.
    std::vector<std::string> changes;
    for (const TNode* li : Id("Perks-1")->All("li"))
        changes.push_back(li->InnerText());
    EXPECT_EQ(changes, (std::vector<std::string>{"Сила +2", "Умение \"Ловкость рук\" -1",
                                                 U(rs_.Traits.GetByIndex(0)->Name.Str()),
                                                 "Уровень +1", "(неизвестно) +3"}));
    // Attacks in a table, one row each; an unnamed one is named as the editor lists it.
    const struct {
        std::string Column, First, Second;
    } attacks[] = {
        {"Название", "Парирование", "Удар (дв. хват)"},
        {"Вид атаки", "Блок", "Удар"},
        {"Умение", "Ловкость рук", "(неизвестно)"},
        {"Ущерб", "2к6-1", "1к4"},
        {"ПД", "3 / 0", "3 / 0"},
        {"Таб. крит.", "Рубящие", "(отсутствует)"},
        {"Дв. хват", "нет", "да"},
    };
    for (const auto& a : attacks) {
        EXPECT_EQ(Cell(Id("Weapons-1"), a.Column, 1), a.First) << a.Column;
        EXPECT_EQ(Cell(Id("Weapons-1"), a.Column, 2), a.Second) << a.Column;
    }
}

TEST_F(Book, TextsAreEscapedAndDescriptionsKeepTheirLines) {
    EXPECT_EQ(Heading(Id("Traits-300")), "<b>жирный</b> & 'кавычки'");
    EXPECT_TRUE(page_.Root->All("b").empty());
    EXPECT_EQ(Heading(Id("Items-1")), "Верёвка\xEF\xBF\xBD");  // 0x98 is no character
    EXPECT_EQ(Heading(Id("Classes-1")), "(без названия)");
    const auto paragraphs = Id("General")->All("p");
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[0]->InnerText(), "Первая строкавторая строка");
    EXPECT_EQ(paragraphs[0]->All("br").size(), 1u);
    EXPECT_EQ(paragraphs[1]->InnerText(), "Новый абзац");
}

TEST_F(Book, MessagesStandAtTheTopAndTheSetStaysAsItWas) {
    // The set shown is the set given: the validation's repairs touched a copy only.
    EXPECT_EQ(rs_.SaveToBytes(), bytes_);
    EXPECT_EQ(Id("Classes-1")->All("tr")[2]->InnerText(), "(неизвестно)1");

    TMessageList expected;
    TRuleSet fresh;
    FillBookSet(fresh);
    Validate(fresh, &expected);
    // The list read back: a progress line as it is; the faults about one place under that place,
    // named once, each message a line of its own.
    const std::vector<std::pair<std::string, std::string>> lines = MessageLines(Id("Messages"));
    ASSERT_EQ(lines.size(), static_cast<size_t>(expected.Count()));
    std::set<std::string> places;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].first, U(expected.Text(static_cast<int32_t>(i))));
    EXPECT_EQ(lines[1].first,
              "[Правила] Уничтожено / очищено 7 ссылок на несуществующие элементы.");
    const auto groups = Id("Messages")->Elements()[1]->Elements();  // the <li> of the <ol>
    size_t placed = 0;
    for (const TNode* group : groups) {
        if (group->Attr("class") != "fault") continue;
        const std::string place = group->Elements()[0]->InnerText();
        EXPECT_TRUE(places.insert(place + Links(group).front()).second) << place << " twice";
        placed += group->All("ul")[0]->Elements().size();
    }
    EXPECT_LT(places.size(), placed);  // some place has more than one message
    // A message about an element links to it, one about the general data or the critical-fault
    // table to them; progress lines link nowhere.
    const std::map<std::string, std::string> targets = {
        {"[Классы/] Не задано имя объекта", "#Classes-1"},
        {"[Общие] Не выбрано умение критического удара", "#General"},
        {"[Общие/Таб. крит. промахов] Не задано содержание критического события 19",
         "#CritFaultTable"},
    };
    size_t found = 0;
    for (const auto& [text, link] : lines) {
        if (auto it = targets.find(text); it != targets.end()) {
            EXPECT_EQ(link, it->second) << it->first;
            ++found;
        }
    }
    EXPECT_EQ(found, targets.size());
    EXPECT_EQ(lines[0].second, "");
}

// A hostile set: one long name that many references name and one element with many faults. The
// page names the element once in the messages and shortens the name in links and places, the
// whole name standing in the element's own article only; so the page stays a small multiple of
// the set.
TEST(BookPages, ALongNameIsShownOnceInFullAndTheBookStaysSmall) {
    TRuleSet rs;
    const std::string longName(20000, '\xE6');  // "ж"
    TSkill* skill = rs.Skills.AddNew();
    skill->Name = longName;
    TWeapon* weapon = rs.Weapons.AddNew();
    weapon->Name = longName;
    for (int i = 0; i < 2000; ++i) {
        weapon->AddAttack();
        weapon->Attacks.back().Skill = i % 2 == 0 ? skill->Code : 0;  // half without a skill
    }
    const size_t setSize = rs.SaveToBytes().size();
    const std::string html = RuleBook(rs);
    EXPECT_LT(html.size(), 10 * setSize);
    const TPage page = ReadPage(html);
    ExpectSoundPage(page);
    const std::string whole = U(longName);
    size_t wholeNames = 0;
    for (size_t at = html.find(whole); at != std::string::npos; at = html.find(whole, at + 1))
        ++wholeNames;
    EXPECT_EQ(wholeNames, 2u);  // the skill's and the weapon's headers
    const std::vector<std::pair<std::string, std::string>> lines =
        MessageLines(page.Id("Messages"));
    const std::string place = "[" + U((W("Оружие/") + longName).substr(0, 80)) + "…]";
    size_t weaponLines = 0;
    for (const auto& [text, link] : lines) {
        if (!text.starts_with(place)) continue;
        ++weaponLines;
        EXPECT_EQ(link, "#Weapons-" + std::to_string(weapon->Code));
    }
    EXPECT_EQ(weaponLines, 3000u);  // 1000 attacks without a skill, 2000 without a table
}

// The anchor of the element at an index of a list: its list and code, and for a later element of
// the same code its place among them.
std::string AnchorOf(const TRuleSet& rs, RuleList list, int32_t index) {
    if (list == rlGeneral) return "General";
    const int32_t code = ElementAt(rs, list, index)->Code;
    int32_t same = 1;
    for (int32_t i = 0; i < index; ++i)
        if (ElementAt(rs, list, i)->Code == code) ++same;
    std::string id = std::string(RuleListKey(list)) + "-" + std::to_string(code);
    return same > 1 ? id + "-" + std::to_string(same) : id;
}

// Checks a page against the set's reference relation: in the article of every element (and in
// the general data) each code reference other than 0 is a link to the first element with that
// code, or reads "(неизвестно)" when there is none; each name in a formula that is an attribute's
// or skill's Ident is a link to it. Returns how many references it looked at.
int64_t ExpectReferencesLinked(const TRuleSet& rs, const TPage& page) {
    int64_t checked = 0;
    ForEachReferenceInSet(rs, [&](RuleList list, int32_t index, const TConstRef& ref) {
        const std::string anchor = AnchorOf(rs, list, index);
        const TNode* scope = page.Id(anchor);
        ASSERT_NE(scope, nullptr) << anchor;
        const std::vector<std::string> links = Links(scope);
        auto linksTo = [&links](const std::string& href) {
            return std::find(links.begin(), links.end(), href) != links.end();
        };
        if (ref.Formula) {
            ForEachFormulaName(*ref.Formula, [&](std::string_view name) {
                // The attribute whose Ident it is, else the skill.
                auto first = [name](const auto& elements) {
                    int32_t i = 0;
                    for (const auto& e : elements) {
                        if (e.Ident == name) return i;
                        ++i;
                    }
                    return -1;
                };
                std::string target;
                if (int32_t a = first(rs.Attributes); a >= 0)
                    target = AnchorOf(rs, rlAttributes, a);
                else if (int32_t k = first(rs.Skills); k >= 0)
                    target = AnchorOf(rs, rlSkills, k);
                if (target.empty()) return;
                EXPECT_TRUE(linksTo("#" + target)) << anchor << " " << ref.Path.Text();
                ++checked;
            });
            return;
        }
        if (*ref.Code == 0) return;
        if (IndexOfCode(rs, ref.Target, *ref.Code) >= 0) {
            EXPECT_TRUE(linksTo("#" + std::string(RuleListKey(ref.Target)) + "-" +
                                std::to_string(*ref.Code)))
                << anchor << " " << ref.Path.Text();
        } else {
            EXPECT_NE(scope->InnerText().find("(неизвестно)"), std::string::npos)
                << anchor << " " << ref.Path.Text();
        }
        ++checked;
    });
    return checked;
}

TEST_F(Book, EveryReferenceOfTheRelationIsALinkOrUnknown) {
    EXPECT_GT(ExpectReferencesLinked(rs_, page_), 20);
}

// Every kind of set gives a sound page: new, the standard kernel, a set with every field away
// from its default, and a large generated set with every kind.
TEST(BookPages, EverySetGivesASoundPage) {
    std::vector<std::unique_ptr<TRuleSet>> sets;
    sets.push_back(std::make_unique<TRuleSet>());
    sets.push_back(std::make_unique<TRuleSet>());
    BuildStandardKernel(*sets.back());
    sets.push_back(std::make_unique<TRuleSet>());
    coretest::FillEveryKind(*sets.back());
    sets.push_back(GenerateRuleSet(3000));
    for (const auto& rs : sets) {
        const std::string bytes = rs->SaveToBytes();
        const TMessageList messages = BookMessages(*rs);
        EXPECT_EQ(rs->SaveToBytes(), bytes);
        TRuleSet copy;  // the messages are those of the validation of the set
        CopyRuleSet(*rs, copy);
        TMessageList expected;
        Validate(copy, &expected);
        ASSERT_EQ(messages.Count(), expected.Count());
        for (int32_t i = 0; i < messages.Count(); ++i)
            EXPECT_EQ(messages.Text(i), expected.Text(i));

        std::vector<size_t> pieces;
        std::string html;
        WriteRuleBook(*rs, messages, [&](std::string_view piece) {
            pieces.push_back(piece.size());
            html += piece;
        });
        const TPage page = ReadPage(html);
        SCOPED_TRACE(U(rs->Name));
        ExpectSoundPage(page);
        ExpectReferencesLinked(*rs, page);
        EXPECT_EQ(page.Root->All("article").size(), static_cast<size_t>(rs->ElementCount() + 1));
        for (size_t size : pieces)
            EXPECT_GT(size, 0u);
    }
}

TEST(BookCopy, ACopyHoldsEveryValueAsItIsInMemory) {
    TRuleSet from;
    coretest::FillEveryKind(from);
    from.Attributes.GetByIndex(0)->Formula = "";  // a file would read this back as "0"
    TRuleSet to;
    CopyRuleSet(from, to);
    EXPECT_EQ(to.SaveToBytes(), from.SaveToBytes());
    EXPECT_EQ(to.Attributes.GetByIndex(0)->Formula, "");
    EXPECT_EQ(to.Attributes.LastCode, from.Attributes.LastCode);
    const int32_t code = from.Attributes.GetByIndex(0)->Code;
    EXPECT_EQ(to.Attributes.FindByCode(code), to.Attributes.GetByIndex(0));
}

}  // namespace
