#include "uBook.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "uCaptions.h"
#include "uReferences.h"
#include "uRuleSetType.h"
#include "uValidation.h"

// ---- copying a set -----------------------------------------------------------------------------

namespace {

template <class L>
void CopyList(const L& from, L& to) {
    for (const auto& element : from)
        *to.AddNew() = element;
    to.LastCode = from.LastCode;
    to.Reindex();  // the codes were copied over the ones AddNew handed out
}

}  // namespace

void CopyRuleSet(const TRuleSet& from, TRuleSet& to) {
    to.Version = from.Version;
    to.Stamp = from.Stamp;
    to.FileName = from.FileName;
    to.Modified = from.Modified;
    to.Unnamed = from.Unnamed;
    to.BaseVersion = from.BaseVersion;
    to.Name = from.Name;
    to.Author = from.Author;
    to.Description = from.Description;
    to.LevelName = from.LevelName;
    to.ArmorSkill = from.ArmorSkill;
    to.CritSkill = from.CritSkill;
    to.DodgeSkill = from.DodgeSkill;
    to.CritFaultTable = from.CritFaultTable;
    to.NaturalHand = from.NaturalHand;
    to.NaturalFoot = from.NaturalFoot;
    to.NaturalHead = from.NaturalHead;
    CopyList(from.Attributes, to.Attributes);
    CopyList(from.Classes, to.Classes);
    CopyList(from.Races, to.Races);
    CopyList(from.Perks, to.Perks);
    CopyList(from.Traits, to.Traits);
    CopyList(from.SkillGroups, to.SkillGroups);
    CopyList(from.Skills, to.Skills);
    CopyList(from.Weapons, to.Weapons);
    CopyList(from.Armors, to.Armors);
    CopyList(from.Items, to.Items);
    CopyList(from.CritTables, to.CritTables);
    CopyList(from.Spells, to.Spells);
}

TMessageList BookMessages(TRuleSet& ruleSet) {
    TMessageList messages;
    if (!ReferencesNeedRepair(ruleSet)) {
        Validate(ruleSet, &messages);  // its reference check finds nothing to change
        return messages;
    }
    TRuleSet copy;
    CopyRuleSet(ruleSet, copy);
    Validate(copy, &messages);
    return messages;
}

// ---- the page ----------------------------------------------------------------------------------

namespace {

// The lists in the order of the rule tree; skill groups and skills share the root "Умения".
constexpr std::array<RuleList, RuleListCount> kTreeOrder = {
    rlAttributes, rlTraits,  rlCritTables, rlPerks,  rlSkillGroups, rlSkills,
    rlRaces,      rlClasses, rlWeapons,    rlArmors, rlItems,       rlSpells,
};

constexpr std::array<int32_t, RuleListCount> kListKinds = {
    rkAttribute, rkClass,  rkRace,  rkPerk, rkTrait,     rkSkill,
    rkSkill,     rkWeapon, rkArmor, rkItem, rkCritTable, rkSpell,
};

// The words of the book itself, where the editor has none (Windows-1251).
struct TBookWords {
    std::string Kicker = W("Набор правил ЯРТ");
    std::string Contents = W("Содержание");
    std::string Messages = W("Проверка набора правил");
    std::string SkillGroups = W("Группы умений");
    std::string Yes = W("да");
    std::string No = W("нет");
    std::string NoElements = W("Нет элементов.");
    std::string Nameless = W("(без названия)");
    std::string Other = W("Прочие");
    std::string Changes = W("Изменения");
    std::string NoChanges = W("Изменений нет.");
    std::string Attacks = W("Атаки");
    std::string NoAttacks = W("Атак нет.");
    std::string NoAllowance = W("Нет.");
    std::string Value = W("Значение");
    std::string NoDemands = W("Требований нет.");
    std::string Row = W("№");
    std::string GroupSkills = W("Умения этой группы");
    std::string ErrorsFound = W("ошибок: ");
};

const TBookWords& Words() {
    static const TBookWords words;
    return words;
}

// The UTF-8 form of every Windows-1251 byte as HTML text: the codec's character, the five
// characters of the markup as references, and the control characters HTML does not allow in
// text (the unassigned byte 0x98 among them) as the replacement character. Each entry is padded
// to 8 bytes, so a byte is written as one copy of 8 bytes and a step of its length.
struct TEscape {
    char Bytes[7];
    uint8_t Size;
};
static_assert(sizeof(TEscape) == 8);
using TEscapes = std::array<TEscape, 256>;

const TEscapes& Escapes() {
    static const TEscapes escapes = [] {
        TEscapes table{};
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            std::string out = Cp1251ToUtf8(std::string_view(&c, 1));
            const bool control =
                (b < 0x20 && c != '\t' && c != '\n' && c != '\r') || b == 0x7F || out == "\xC2\x98";
            if (control) {
                out = "\xEF\xBF\xBD";
            } else if (c == '&') {
                out = "&amp;";
            } else if (c == '<') {
                out = "&lt;";
            } else if (c == '>') {
                out = "&gt;";
            } else if (c == '"') {
                out = "&quot;";
            } else if (c == '\'') {
                out = "&#39;";
            }
            TEscape& e = table[static_cast<size_t>(b)];
            std::memcpy(e.Bytes, out.data(), out.size());
            e.Size = static_cast<uint8_t>(out.size());
        }
        return table;
    }();
    return escapes;
}

// Writes a Windows-1251 text as escaped UTF-8 to out, which has room for 8 bytes a byte of the
// text; returns the end of what it wrote.
char* EscapeTo(char* out, std::string_view cp1251, const TEscapes& table) {
    auto put = [&out, &table](char c) {
        const TEscape& e = table[static_cast<unsigned char>(c)];
        std::memcpy(out, &e, sizeof e);
        out += e.Size;
    };
    // Two bytes a step, so that the loop's own work counts for less.
    size_t i = 0;
    for (; i + 2 <= cp1251.size(); i += 2) {
        put(cp1251[i]);
        put(cp1251[i + 1]);
    }
    if (i < cp1251.size()) put(cp1251[i]);
    return out;
}

// Appends a Windows-1251 text as escaped UTF-8.
void AppendHtml(std::string& html, std::string_view cp1251) {
    const size_t size = html.size();
    html.resize(size + 8 * cp1251.size());
    char* end = EscapeTo(html.data() + size, cp1251, Escapes());
    html.resize(static_cast<size_t>(end - html.data()));
}

// The element an Ident names: its list, its index and its code.
struct TIdentTarget {
    RuleList List = rlAttributes;
    int32_t Index = 0;
    int32_t Code = 0;
};

// The elements formulas may name, by their Ident. The formulas of a large set ask for their names
// hundreds of thousands of times, so the names sit in one flat table (open addressing, a power of
// two in size, at most half full) where a look-up is one hash and mostly one slot.
class TIdentIndex {
  public:
    TIdentIndex() = default;
    // Room for at most this many names.
    explicit TIdentIndex(size_t names) {
        size_t size = 16;
        while (size < 2 * names)
            size *= 2;
        slots_.resize(size);
    }
    bool Empty() const { return count_ == 0; }
    // Adds a name (not empty) unless it is there already: the first to come stays.
    void Add(std::string_view name, TIdentTarget target) {
        const size_t hash = std::hash<std::string_view>{}(name);
        TSlot& slot = slots_[SlotOf(name, hash)];
        if (!slot.Name.empty()) return;
        slot = {hash, name, target};
        ++count_;
    }
    const TIdentTarget* Find(std::string_view name) const {
        if (count_ == 0) return nullptr;
        const TSlot& slot = slots_[SlotOf(name, std::hash<std::string_view>{}(name))];
        return slot.Name.empty() ? nullptr : &slot.Target;
    }

  private:
    struct TSlot {
        size_t Hash = 0;
        std::string_view Name;  // empty: a free slot
        TIdentTarget Target;
    };
    // The slot that holds the name, or the free one where it would go.
    size_t SlotOf(std::string_view name, size_t hash) const {
        const size_t mask = slots_.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const TSlot& slot = slots_[at];
            if (slot.Name.empty() || (slot.Hash == hash && slot.Name == name)) return at;
        }
    }

    std::vector<TSlot> slots_;
    size_t count_ = 0;
};

// The page's bytes, handed to the sink in pieces of some tens of kilobytes.
class TOutput {
  public:
    explicit TOutput(const TBookSink& sink) : sink_(&sink), data_(new char[kSize]) {}

    // Most pieces are short literals: inlined where the length is known, their copy is a few
    // moves instead of a call.
    [[gnu::always_inline]] void Raw(std::string_view utf8) {
        if (utf8.size() > kSize - size_) {
            RawAfterFlush(utf8);
            return;
        }
        std::memcpy(data_.get() + size_, utf8.data(), utf8.size());
        size_ += utf8.size();
    }
    void Char(char c) {
        if (size_ == kSize) Flush();
        data_[size_++] = c;
    }
    // A Windows-1251 text as escaped UTF-8.
    void Text(std::string_view cp1251) {
        while (!cp1251.empty()) {
            // Each byte takes at most 6 bytes and its copy writes 8.
            const size_t chunk = std::min(cp1251.size(), kSize / 16);
            if ((kSize - size_) / 8 < chunk) Flush();
            char* out = EscapeTo(data_.get() + size_, cp1251.substr(0, chunk), *escapes_);
            size_ = static_cast<size_t>(out - data_.get());
            cp1251.remove_prefix(chunk);
        }
    }
    void Int(int64_t value) {
        if (kSize - size_ < 24) Flush();
        auto result = std::to_chars(data_.get() + size_, data_.get() + kSize, value);
        size_ = static_cast<size_t>(result.ptr - data_.get());
    }
    // Hands a full buffer to the sink; called between elements, so pieces end on whole tags.
    void MaybeFlush() {
        if (size_ >= kSize / 2) Flush();
    }
    void Flush() {
        if (size_ == 0) return;
        (*sink_)(std::string_view(data_.get(), size_));
        size_ = 0;
    }

  private:
    // Small enough to stay in the processor's cache while it fills.
    static constexpr size_t kSize = size_t{64} << 10;

    [[gnu::noinline]] void RawAfterFlush(std::string_view utf8) {
        Flush();
        if (utf8.size() > kSize) {
            (*sink_)(utf8);
            return;
        }
        std::memcpy(data_.get(), utf8.data(), utf8.size());
        size_ = utf8.size();
    }

    const TBookSink* sink_;
    const TEscapes* escapes_ = &Escapes();
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
};

// The line of a text that starts at pos, up to its line break ("\n" or "\r") or the text's end.
std::string_view LineAt(std::string_view text, size_t pos) {
    std::string_view rest = text.substr(pos);
    if (const void* lf = std::memchr(rest.data(), '\n', rest.size()))
        rest = rest.substr(0, static_cast<size_t>(static_cast<const char*>(lf) - rest.data()));
    if (const void* cr = std::memchr(rest.data(), '\r', rest.size()))
        rest = rest.substr(0, static_cast<size_t>(static_cast<const char*>(cr) - rest.data()));
    return rest;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// A name longer than this (in characters) is shown by links and messages as its first
// kShortName characters and "…".
constexpr size_t kLongName = 100;
constexpr size_t kShortName = 80;

// The style of the page: a book on screen, narrow windows and A4 paper.
constexpr std::string_view kStyle = R"(
:root{--ink:#211c17;--muted:#6f665c;--paper:#fcfaf6;--card:#fff;--accent:#8a2b1c;
--line:#e3dbcf;--soft:#f4eee5;--bad:#a8261b;--good:#2e6a33;--link:#7a2a1a}
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%;text-size-adjust:100%}
body{margin:0;background:var(--paper);color:var(--ink);
font:17px/1.55 "PT Serif","Noto Serif","DejaVu Serif",Georgia,"Times New Roman",serif}
.page{max-width:58rem;margin:0 auto;padding:2.5rem 1.5rem 4rem}
h1,h2,h3,h4,h5,.kicker,.kind,.meta,dt,th,.toc,.count,.messages,.tag{
font-family:"PT Sans","Noto Sans","DejaVu Sans","Segoe UI",Helvetica,Arial,sans-serif}
a{color:var(--link);text-decoration:none;border-bottom:1px solid #d9b9ae}
a:hover{color:var(--accent);border-bottom-color:var(--accent)}
.cover{border-bottom:3px double var(--accent);padding-bottom:1.1rem;margin-bottom:1.6rem}
.kicker{margin:0;color:var(--accent);font-size:.78rem;letter-spacing:.16em;text-transform:uppercase}
h1{margin:.35rem 0 .3rem;font:700 2.5rem/1.12 "PT Serif","Noto Serif","DejaVu Serif",Georgia,serif;
overflow-wrap:anywhere}
.byline{margin:0;color:var(--muted)}
h2{margin:2.6rem 0 1rem;padding-bottom:.3rem;border-bottom:1px solid var(--line);
font-size:1.55rem;line-height:1.2;color:var(--accent)}
h2 .count{font-size:.9rem}
h3.folder{margin:2rem 0 .8rem;font-size:.86rem;letter-spacing:.12em;text-transform:uppercase;
color:var(--muted);display:flex;align-items:center;gap:.7rem}
h3.folder::after{content:"";flex:1;border-top:1px solid var(--line)}
.toc{background:var(--soft);border:1px solid var(--line);border-radius:6px;padding:1rem 1.4rem;
margin:0 0 1rem}
.toc h2{margin:0 0 .5rem;border:0;padding:0;font-size:1rem;letter-spacing:.12em;
text-transform:uppercase;color:var(--muted)}
.toc ol{margin:0;padding-left:1.3rem;columns:2 17rem;column-gap:2rem}
.toc ol ol{columns:auto;padding-left:1.1rem;font-size:.9rem}
.toc li{break-inside:avoid;margin:.12rem 0}
.toc a{border:0}
.count{color:var(--muted);font-size:.85em;font-variant-numeric:tabular-nums}
.count::before{content:"· "}
.bad{color:var(--bad)}
article.el{background:var(--card);border:1px solid var(--line);border-left:4px solid var(--accent);
border-radius:6px;padding:1rem 1.3rem 1.1rem;margin:0 0 1.1rem;scroll-margin-top:1rem}
article.el:target{box-shadow:0 0 0 3px #e8c7a8}
.el>header{margin-bottom:.5rem}
.kind{margin:0;color:var(--accent);font-size:.74rem;letter-spacing:.12em;text-transform:uppercase}
.name{margin:.1rem 0 .15rem;font:700 1.3rem/1.25 "PT Serif","Noto Serif","DejaVu Serif",Georgia,serif;
overflow-wrap:anywhere}
.meta{margin:0;color:var(--muted);font-size:.8rem}
.tag{display:inline-block;margin-left:.4rem;padding:0 .45rem;border:1px solid var(--line);
border-radius:99px;font-size:.72rem;letter-spacing:.04em;background:var(--soft);color:var(--ink)}
.meta>.tag:first-child{margin-left:0}
.desc{margin:.4rem 0 .7rem}
.desc p{margin:0 0 .55rem}
.desc p:last-child{margin-bottom:0}
dl.fields{display:grid;grid-template-columns:minmax(9rem,19rem) 1fr;gap:.28rem 1.2rem;margin:.6rem 0 0;
padding:.7rem .9rem;background:var(--soft);border-radius:5px}
dt{color:var(--muted);font-size:.86rem;line-height:1.7}
dd{margin:0;min-width:0;overflow-wrap:break-word}
h5.box,h4.box{margin:.9rem 0 .1rem;font-size:.8rem;letter-spacing:.1em;text-transform:uppercase;
color:var(--muted)}
.nil,.unknown,.nameless{color:var(--muted);font-style:italic}
.unknown{color:var(--bad)}
code.formula{font:.92em/1.4 "DejaVu Sans Mono",Menlo,Consolas,monospace;background:#fff;
border:1px solid var(--line);border-radius:4px;padding:.05rem .35rem;overflow-wrap:anywhere}
table{border-collapse:collapse;width:100%;margin:.6rem 0 0;font-size:.95rem}
th{text-align:left;font-weight:600;font-size:.78rem;letter-spacing:.06em;text-transform:uppercase;
color:var(--muted);border-bottom:2px solid var(--line);padding:.3rem .5rem}
td{border-bottom:1px solid var(--line);padding:.28rem .5rem;vertical-align:top;overflow-wrap:break-word}
td.n{width:3rem;text-align:right;color:var(--muted);font-variant-numeric:tabular-nums}
tr:nth-child(even) td{background:#fbf8f3}
.note{display:block;color:var(--muted);font-size:.88rem}
.wide{overflow-x:auto}
table.attacks{font-size:.86rem}
table.attacks th{font-size:.66rem;letter-spacing:0;vertical-align:bottom;padding:.25rem .3rem}
table.attacks td{padding:.25rem .3rem}
table.attacks td:first-child{font-weight:700}
table.attacks td:nth-child(n+4):not(:nth-child(9)){white-space:nowrap}
ul.changes{margin:.4rem 0 0;padding-left:1.3rem}
ol.messages{margin:0;padding:0;list-style:none;font-size:.93rem}
ol.messages li{padding:.3rem .6rem;border-left:3px solid var(--line);margin:0 0 .25rem;
background:var(--card)}
ol.messages li.fault{border-left-color:var(--bad)}
ol.messages li.summary{font-weight:700;border-left-color:var(--good);color:var(--good)}
ol.messages li.summary.bad{border-left-color:var(--bad);color:var(--bad)}
ol.messages a{border:0}
ol.messages li.fault>a,ol.messages li.fault>span{font-weight:600}
ol.messages ul{margin:.1rem 0 0;padding-left:1.3rem;list-style:disc}
ol.messages ul li{padding:0;border:0;margin:0;background:none}
.see{margin:.5rem 0 0;font-size:.9rem}
p.empty{color:var(--muted);font-style:italic}
@media (max-width:40rem){
body{font-size:16px}
.page{padding:1.2rem .9rem 3rem}
h1{font-size:1.9rem}
h2{font-size:1.3rem}
article.el{padding:.8rem .85rem .9rem}
dl.fields{grid-template-columns:1fr;gap:0}
dl.fields dd{margin-bottom:.35rem}
dt{line-height:1.4}
table.attacks thead{display:none}
table.attacks,table.attacks tbody,table.attacks tr{display:block}
table.attacks tr{border:1px solid var(--line);border-radius:5px;margin:.5rem 0;padding:.35rem .7rem}
table.attacks td{display:flex;gap:.7rem;border:0;padding:.08rem 0;background:none!important}
table.attacks td::before{flex:0 0 7.5rem;color:var(--muted);font:.8rem/1.7 "PT Sans","Noto Sans","DejaVu Sans",sans-serif}
}
@page{size:A4;margin:14mm 13mm 15mm}
@media print{
body{background:#fff;font-size:9pt;line-height:1.35}
.page{max-width:none;padding:0}
.cover{margin-bottom:.8rem;padding-bottom:.6rem}
h1{font-size:20pt}
.toc{break-after:page;background:none;padding:.5rem .8rem}
h2{margin:1.1rem 0 .4rem;font-size:14pt}
h3.folder{margin:.8rem 0 .3rem;font-size:7.5pt}
h2,h3,h4,h5,.el>header{break-after:avoid}
tr,ol.messages li,.el>header,dl.fields>*{break-inside:avoid}
.desc{margin:.15rem 0 .25rem}
.desc p{orphans:3;widows:3;margin-bottom:.2rem}
article.el{border:0;border-top:1px solid var(--line);border-radius:0;padding:.35rem 0 .45rem;
margin:0;box-shadow:none;background:none}
.el>header{margin-bottom:.15rem}
.kind{font-size:6.5pt}
.name{font-size:11pt;margin:0}
.meta{font-size:7pt}
.tag{font-size:6.5pt}
dl.fields{grid-template-columns:minmax(0,10rem) minmax(0,1fr) minmax(0,10rem) minmax(0,1fr);
gap:0 .8rem;margin:.2rem 0 0;padding:0;background:none}
dt{font-size:7.5pt;line-height:1.5}
dd{font-size:8.5pt;line-height:1.4}
h5.box,h4.box{margin:.35rem 0 0;font-size:7pt}
.wide{overflow:visible}
table{font-size:8pt;margin-top:.2rem}
th{font-size:6.5pt;padding:.1rem .25rem}
td{padding:.08rem .25rem;overflow-wrap:anywhere}
table.attacks{font-size:7.5pt}
table.attacks th{font-size:6pt;padding:.1rem .15rem}
table.attacks td{padding:.08rem .15rem;overflow-wrap:break-word}
table.attacks td:nth-child(n+4):not(:nth-child(9)){white-space:normal}
code.formula{font-size:8pt;padding:0 .2rem}
ol.messages li{padding:.1rem .4rem;margin:0 0 .1rem}
a{color:inherit;border:0}
tr:nth-child(even) td{background:none}
}
)";

// The columns of a weapon's table of attacks, in order.
const std::array<const std::string*, 11>& AttackColumns() {
    const TCaptions& c = Captions();
    static const std::array<const std::string*, 11> columns = {
        &c.AttackName,      &c.AttackKind,      &c.AttackSkill,       &c.AttackDamage,
        &c.AttackRange,     &c.AttackAP,        &c.AttackMinStrength, &c.AttackBonus,
        &c.AttackCritTable, &c.AttackCritBonus, &c.AttackHold};
    return columns;
}

class TBookWriter {
  public:
    TBookWriter(const TRuleSet& rs, const TMessageList& messages, const TBookSink& sink)
        : rs_(rs), messages_(messages), out_(sink) {}

    void Write() {
        Plan();
        Head();
        Cover();
        Contents();
        General();
        Messages();
        for (RuleList id : kTreeOrder)
            Section(id);
        Raw("</div>\n</body>\n</html>\n");
        out_.Flush();
    }

  private:
    // One folder of a section: the elements of one tree folder (or skill group), list order.
    struct TFolder {
        std::string_view Caption;  // Windows-1251
        std::string Id;
        std::vector<int32_t> Members;
        int32_t Index = -1;  // the folder's number from 0; the skill group's index for skills
    };
    // A section with folders; a list without folders has none and shows every element.
    struct TPlan {
        bool HasFolders = false;
        std::vector<TFolder> Folders;
    };

    // ---- output ----

    [[gnu::always_inline]] void Raw(std::string_view utf8) { out_.Raw(utf8); }
    // A caption from a constant table, without its blanks at the ends. Its escaped form is kept
    // by the address of its text, as the same few dozen captions stand at every element: each
    // keeps its own slot (the next free one after where its address points), so captions used
    // side by side never push each other out.
    void Caption(std::string_view cp1251) {
        const size_t mask = captions_.size() - 1;
        size_t at = (reinterpret_cast<uintptr_t>(cp1251.data()) >> 3) & mask;
        for (size_t probe = 0; probe < captions_.size(); ++probe, at = (at + 1) & mask) {
            TCachedCaption& slot = captions_[at];
            if (slot.Data == cp1251.data() && slot.Size == cp1251.size()) {
                Raw(slot.Html);
                return;
            }
            if (slot.Data != nullptr) continue;
            slot.Data = cp1251.data();
            slot.Size = cp1251.size();
            AppendHtml(slot.Html, Trimmed(cp1251));
            Raw(slot.Html);
            return;
        }
        Text(Trimmed(cp1251));  // more captions than slots: written without keeping them
    }
    void Text(std::string_view cp1251) { out_.Text(cp1251); }
    void Int(int64_t value) { out_.Int(value); }
    // The level of a heading, 1 to 6.
    void HeadingLevel(int level) { out_.Char(static_cast<char>('0' + level)); }
    void Nil() { Raw("<span class=\"nil\">\xE2\x80\x94</span>"); }
    // A text that may be empty; an empty one shows a dash.
    void Value(std::string_view cp1251) {
        if (IsBlank(cp1251))
            Nil();
        else
            Text(cp1251);
    }
    void Bool(bool value) { Caption(value ? Words().Yes : Words().No); }
    // A word from a constant table, set apart by a style.
    void Word(std::string_view cp1251, std::string_view cssClass) {
        Raw("<span class=\"");
        Raw(cssClass);
        Raw("\">");
        Caption(cp1251);
        Raw("</span>");
    }
    // A name as a link or a place shows it: a long one cut short with "…" (its element's article
    // holds the whole of it), so that a name repeated by every reference and every message does
    // not make the page its length times their number.
    void ShortName(std::string_view cp1251) {
        if (cp1251.size() <= kLongName) {
            Text(cp1251);
            return;
        }
        Text(cp1251.substr(0, kShortName));
        Raw("…");
    }
    void ElementName(std::string_view name) {
        if (IsBlank(name))
            Word(Words().Nameless, "nameless");
        else
            Text(name);
    }

    // ---- anchors and links ----

    void AppendId(RuleList list, int32_t index, int32_t code) {
        Raw(RuleListKey(list));
        out_.Char('-');
        Int(code);
        const std::vector<int32_t>& ordinals = ordinals_[list];
        if (!ordinals.empty() && ordinals[static_cast<size_t>(index)] > 1) {
            out_.Char('-');
            Int(ordinals[static_cast<size_t>(index)]);
        }
    }
    // A link to the element at an index of a list (whose code is given), named by its name. The
    // names of a list's elements are escaped once, in list order, when the first is needed: a
    // large set's references then each read one short piece of a compact text instead of an
    // element and its name wherever in memory they lie.
    void LinkTo(RuleList list, int32_t index, int32_t code) {
        std::optional<TNames>& names = names_[static_cast<size_t>(list)];
        if (!names) names = Names(list);
        const size_t begin = index == 0 ? 0 : names->Ends[static_cast<size_t>(index - 1)];
        Raw("<a href=\"#");
        AppendId(list, index, code);
        Raw("\">");
        Raw(std::string_view(names->Html)
                .substr(begin, names->Ends[static_cast<size_t>(index)] - begin));
        Raw("</a>");
    }
    struct TNames {
        std::string Html;
        std::vector<size_t> Ends;  // where the name of each element ends in Html
    };
    TNames Names(RuleList list) const {
        TNames names;
        const int32_t n = Count(list);
        names.Ends.reserve(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const std::string_view name = ElementAt(rs_, list, i)->Name;
            if (IsBlank(name)) {
                names.Html += "<span class=\"nameless\">";
                AppendHtml(names.Html, Words().Nameless);
                names.Html += "</span>";
            } else if (name.size() <= kLongName) {
                AppendHtml(names.Html, name);
            } else {
                AppendHtml(names.Html, name.substr(0, kShortName));
                names.Html += "…";
            }
            names.Ends.push_back(names.Html.size());
        }
        return names;
    }

    // The references of the element being written, as the set's reference relation hands them
    // out; its fields are shown as links by what the relation says they name.
    template <class E>
    void CollectReferences(const E& element) {
        refs_.clear();
        if constexpr (std::same_as<E, TRuleSet>)
            ForEachGeneralReference(element,
                                    [this](const TConstRef& ref) { refs_.push_back(ref); });
        else
            ForEachReference(element, [this](const TConstRef& ref) { refs_.push_back(ref); });
    }
    // The reference at a field of the element being written; nothing when the relation does not
    // count that field as a reference (as it stands).
    const TConstRef* RefAt(std::string_view field, int32_t row = -1,
                           std::string_view sub = {}) const {
        for (const TConstRef& ref : refs_)
            if (ref.Path.Row == row && ref.Path.Field == field && ref.Path.Sub == sub) return &ref;
        return nullptr;
    }
    // A code reference: a link to the first element with that code, the unknown word when there
    // is none, and the given word for 0, which never refers.
    void Ref(const TConstRef* ref, std::string_view none) {
        if (!ref || !ref->Code) {
            Nil();
            return;
        }
        const int32_t code = *ref->Code;
        if (code == 0) {
            Word(none, "nil");
            return;
        }
        const int32_t index = IndexOfCode(rs_, ref->Target, code);
        if (index < 0)
            Word(Captions().Unknown, "unknown");
        else
            LinkTo(ref->Target, index, code);
    }

    // A formula whose names that are an attribute's or a skill's Ident link to that element (the
    // attribute's where both have it).
    void Formula(const TConstRef* ref) {
        if (!ref || !ref->Formula || IsBlank(*ref->Formula)) {
            Nil();
            return;
        }
        const std::string_view formula = *ref->Formula;
        Raw("<code class=\"formula\">");
        size_t plain = 0;
        if (!idents_.Empty()) {
            ForEachFormulaName(formula, [&](std::string_view name) {
                const TIdentTarget* target = idents_.Find(name);
                if (!target) return;
                const auto at = static_cast<size_t>(name.data() - formula.data());
                Text(formula.substr(plain, at - plain));
                const auto [list, index, code] = *target;
                Raw("<a href=\"#");
                AppendId(list, index, code);
                Raw("\">");
                Text(name);
                Raw("</a>");
                plain = at + name.size();
            });
        }
        Text(formula.substr(plain));
        Raw("</code>");
    }

    // ---- fields ----

    void FieldsBegin() { Raw("<dl class=\"fields\">\n"); }
    void FieldsEnd() { Raw("</dl>\n"); }
    void FieldBegin(std::string_view caption) {
        Raw("<dt>");
        Caption(caption);
        Raw("</dt><dd>");
    }
    void FieldEnd() { Raw("</dd>\n"); }
    void TextField(std::string_view caption, std::string_view value) {
        FieldBegin(caption);
        Value(value);
        FieldEnd();
    }
    void IntField(std::string_view caption, int64_t value) {
        FieldBegin(caption);
        Int(value);
        FieldEnd();
    }
    void BoolField(std::string_view caption, bool value) {
        FieldBegin(caption);
        Bool(value);
        FieldEnd();
    }
    void RefField(std::string_view caption, const TConstRef* ref, std::string_view none) {
        FieldBegin(caption);
        Ref(ref, none);
        FieldEnd();
    }
    void FormulaField(std::string_view caption, const TConstRef* ref) {
        FieldBegin(caption);
        Formula(ref);
        FieldEnd();
    }
    // A value chosen from a table of words; a value outside the table shows its number.
    template <class Table>
    void Choice(const Table& words, int64_t value) {
        if (value >= 0 && value < static_cast<int64_t>(std::size(words)))
            Value(words[static_cast<size_t>(value)]);
        else
            Int(value);
    }
    template <class Table>
    void ChoiceField(std::string_view caption, const Table& words, int64_t value) {
        FieldBegin(caption);
        Choice(words, value);
        FieldEnd();
    }
    // The words of the set bits of a small set, bit 0 first.
    void BitsField(std::string_view caption, std::span<const std::string> words, unsigned bits) {
        FieldBegin(caption);
        bool any = false;
        for (size_t bit = 0; bit < words.size(); ++bit) {
            if (!(bits & (1u << bit))) continue;
            if (any) Raw(", ");
            Text(words[bit]);
            any = true;
        }
        if (!any) Nil();
        FieldEnd();
    }
    void Box(std::string_view caption, int level) {
        Raw("<h");
        HeadingLevel(level);
        Raw(" class=\"box\">");
        Caption(caption);
        Raw("</h");
        HeadingLevel(level);
        Raw(">\n");
    }
    void Empty(std::string_view cp1251) {
        Raw("<p class=\"empty\">");
        Text(cp1251);
        Raw("</p>\n");
    }

    // A description as paragraphs: blank lines part paragraphs, other line breaks stay breaks.
    void Description(std::string_view text, std::string_view cssClass = "desc") {
        if (IsBlank(text)) return;
        Raw("<div class=\"");
        Raw(cssClass);
        Raw("\">");
        bool open = false;     // a paragraph is open
        bool pending = false;  // a line break is owed before the next line of the paragraph
        size_t pos = 0;
        while (pos <= text.size()) {
            const std::string_view line = LineAt(text, pos);
            const size_t end = pos + line.size();
            if (IsBlank(line)) {
                if (open) Raw("</p>");
                open = pending = false;
            } else {
                if (!open) Raw("<p>");
                if (pending) Raw("<br>");
                Text(line);
                open = pending = true;
            }
            if (end == text.size()) break;
            pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        }
        if (open) Raw("</p>");
        Raw("</div>\n");
    }

    // ---- the parts of the page ----

    void Plan() {
        ForEachRuleList(rs_, [this](RuleList list, const auto& elements) {
            ordinals_[static_cast<size_t>(list)] = Ordinals(elements);
        });

        // The Idents formulas may name: an attribute's before a skill's, the first of each.
        idents_ = TIdentIndex(static_cast<size_t>(rs_.Attributes.Count() + rs_.Skills.Count()));
        int32_t i = 0;
        for (const TAttribute& a : rs_.Attributes) {
            if (!a.Ident.empty()) idents_.Add(a.Ident.View(), {rlAttributes, i, a.Code});
            ++i;
        }
        i = 0;
        for (const TSkill& s : rs_.Skills) {
            if (!s.Ident.empty()) idents_.Add(s.Ident.View(), {rlSkills, i, s.Code});
            ++i;
        }

        Folders(rlAttributes, rs_.Attributes, FolderCaptions(rkAttribute),
                [](const TAttribute& a) { return int32_t{a.Group} + 1; });
        Folders(rlTraits, rs_.Traits, FolderCaptions(rkTrait),
                [](const TTrait& t) { return int32_t{t.Group}; });
        Folders(rlPerks, rs_.Perks, FolderCaptions(rkPerk), PerkFolder);
        Folders(rlArmors, rs_.Armors, FolderCaptions(rkArmor),
                [](const TArmor& a) { return ArmorFolderOfGroup(a.Group); });
        // Skills stand under the first skill group of their group's code, as in the tree.
        std::vector<std::string_view> groups;
        groups.reserve(static_cast<size_t>(rs_.SkillGroups.Count()));
        for (const TSkillGroup& g : rs_.SkillGroups)
            groups.push_back(g.Name.View());
        Folders(rlSkills, rs_.Skills, groups,
                [this](const TSkill& s) { return rs_.SkillGroups.IndexOfCode(s.SkillGroup) + 1; });
    }

    // Which occurrence of its code each element is (1 for the first); empty when no code repeats.
    template <class L>
    static std::vector<int32_t> Ordinals(const L& list) {
        std::vector<int32_t> ordinals;
        std::unordered_map<int32_t, int32_t> seen;
        int32_t i = 0;
        for (const auto& e : list) {
            if (list.IndexOfCode(e.Code) != i) {
                if (ordinals.empty()) ordinals.assign(static_cast<size_t>(list.Count()), 1);
                ordinals[static_cast<size_t>(i)] = ++seen.try_emplace(e.Code, 1).first->second;
            }
            ++i;
        }
        return ordinals;
    }

    // Sorts a list's elements into its folders (1-based; any other value: the last folder,
    // "Прочие", for the elements the tree has no folder for). Empty folders are left out.
    template <class L, class Names, class FolderOf>
    void Folders(RuleList id, const L& list, const Names& captions, FolderOf folderOf) {
        const auto count = static_cast<int32_t>(std::size(captions));
        std::vector<std::vector<int32_t>> members(static_cast<size_t>(count) + 1);
        int32_t i = 0;
        for (const auto& e : list) {
            int32_t f = folderOf(e);
            if (f < 1 || f > count) f = count + 1;
            members[static_cast<size_t>(f - 1)].push_back(i++);
        }
        TPlan& plan = plans_[id];
        for (int32_t f = 0; f <= count; ++f) {
            auto& m = members[static_cast<size_t>(f)];
            if (m.empty()) continue;
            TFolder folder;
            folder.Caption = f < count ? std::string_view(captions[static_cast<size_t>(f)])
                                       : std::string_view(Words().Other);
            folder.Id = std::string(RuleListKey(id)) + "-folder-" +
                        (f < count ? std::to_string(f + 1) : std::string("other"));
            folder.Members = std::move(m);
            folder.Index = f < count ? f : -1;
            plan.Folders.push_back(std::move(folder));
        }
        plan.HasFolders = true;
    }

    int32_t Count(RuleList id) const {
        return WithList(rs_, id, [](const auto& l) { return l.Count(); });
    }

    std::string_view SectionCaption(RuleList id) const {
        if (id == rlSkillGroups) return Words().SkillGroups;
        return RootCaption(kListKinds[id]);
    }

    void Head() {
        Raw("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>");
        Text(rs_.Name);
        Raw("</title>\n<style>");
        Raw(kStyle);
        AttackColumnsStyle();
        Raw("</style>\n</head>\n<body>\n<div class=\"page\">\n");
    }

    // In a narrow window a row of attacks stands as a card whose cells carry the captions of the
    // columns (the first, the attack's name, is its heading).
    void AttackColumnsStyle() {
        Raw("@media (max-width:40rem){\n");
        const auto& columns = AttackColumns();
        for (size_t i = 1; i < columns.size(); ++i) {
            Raw("table.attacks td:nth-child(");
            Int(static_cast<int64_t>(i + 1));
            Raw(")::before{content:\"");
            Text(*columns[i]);  // captions hold no quote, backslash or "<"
            Raw("\"}\n");
        }
        Raw("}\n");
    }

    void Cover() {
        Raw("<header class=\"cover\">\n<p class=\"kicker\">");
        Text(Words().Kicker);
        Raw("</p>\n<h1>");
        ElementName(rs_.Name);
        Raw("</h1>\n");
        if (!IsBlank(rs_.Author)) {
            Raw("<p class=\"byline\">");
            Text(rs_.Author);
            Raw("</p>\n");
        }
        Raw("</header>\n");
    }

    int64_t Faults() const {
        int64_t faults = 0;
        for (int32_t i = 0; i < messages_.Count(); ++i)
            if (messages_.Anchor(i).Check != 0) ++faults;
        return faults;
    }

    void Contents() {
        Raw("<nav class=\"toc\">\n<h2>");
        Text(Words().Contents);
        Raw("</h2>\n<ol>\n<li><a href=\"#General\">");
        Text(RootCaption(rkGeneral));
        Raw("</a></li>\n<li><a href=\"#Messages\">");
        Text(Words().Messages);
        Raw("</a>");
        if (const int64_t faults = Faults(); faults > 0) {
            Raw(" <span class=\"count bad\">");
            Text(Words().ErrorsFound);
            Int(faults);
            Raw("</span>");
        }
        Raw("</li>\n");
        for (RuleList id : kTreeOrder) {
            Raw("<li><a href=\"#");
            Raw(RuleListKey(id));
            Raw("\">");
            Text(SectionCaption(id));
            Raw("</a> <span class=\"count\">");
            Int(Count(id) + (id == rlCritTables ? 1 : 0));
            Raw("</span>");
            const TPlan& plan = plans_[id];
            // Skill groups can be many; the contents list the fixed folders only.
            if (id != rlSkills && !plan.Folders.empty()) {
                Raw("\n<ol>\n");
                for (const TFolder& folder : plan.Folders) {
                    Raw("<li><a href=\"#");
                    Raw(folder.Id);
                    Raw("\">");
                    Text(folder.Caption);
                    Raw("</a> <span class=\"count\">");
                    Int(static_cast<int64_t>(folder.Members.size()));
                    Raw("</span></li>\n");
                }
                Raw("</ol>\n");
            }
            Raw("</li>\n");
        }
        Raw("</ol>\n</nav>\n");
    }

    void General() {
        const TCaptions& c = Captions();
        Raw("<section id=\"General\">\n<h2>");
        Text(RootCaption(rkGeneral));
        Raw("</h2>\n");
        FieldsBegin();
        TextField(c.MainBaseVersion, rs_.BaseVersion);
        IntField(c.MainStamp, rs_.Stamp);
        TextField(c.MainName, rs_.Name);
        TextField(c.MainAuthor, rs_.Author);
        FieldBegin(c.MainDescription);
        if (IsBlank(rs_.Description))
            Nil();
        else
            Description(rs_.Description);
        FieldEnd();
        TextField(c.MainLevel, rs_.LevelName);
        CollectReferences(rs_);
        RefField(c.ArmorSkill, RefAt("ArmorSkill"), c.None);
        RefField(c.CritSkill, RefAt("CritSkill"), c.None);
        RefField(c.DodgeSkill, RefAt("DodgeSkill"), c.None);
        RefField(c.NaturalHand, RefAt("NaturalHand"), c.None);
        RefField(c.NaturalFoot, RefAt("NaturalFoot"), c.None);
        RefField(c.NaturalHead, RefAt("NaturalHead"), c.None);
        FieldsEnd();
        Raw("</section>\n");
    }

    // The anchor of the element a message is about, written as a link target; false when the
    // message is about no element (or about one that is not there).
    bool MessageTarget(const TAnchor& a) {
        auto link = [this](RuleList list, int32_t code) {
            const int32_t index =
                WithList(rs_, list, [code](const auto& l) { return l.IndexOfCode(code); });
            if (index < 0) return false;
            Raw("<a href=\"#");
            AppendId(list, index, code);
            Raw("\">");
            return true;
        };
        switch (a.Kind) {
            case rkAttribute:
                return link(rlAttributes, a.SubNode);
            case rkTrait:
                return link(rlTraits, a.SubNode);
            case rkCritTable:
                return link(rlCritTables, a.Node);
            case rkPerk:
                return link(rlPerks, a.SubNode);
            case rkSkill:
                return a.SubNode != 0 ? link(rlSkills, a.SubNode) : link(rlSkillGroups, a.Node);
            case rkRace:
                return link(rlRaces, a.Node);
            case rkClass:
                return link(rlClasses, a.Node);
            case rkWeapon:
                return link(rlWeapons, a.Node);
            case rkArmor:
                return link(rlArmors, a.SubNode);
            case rkItem:
                return link(rlItems, a.Node);
            case rkSpell:
                return link(rlSpells, a.Node);
            case rkGeneral:
                // The name and the rows of the critical-fault table are checks 5 and 101.
                Raw(a.Check == 5 || a.Check == 101 ? "<a href=\"#CritFaultTable\">"
                                                   : "<a href=\"#General\">");
                return true;
            default:
                return false;
        }
    }

    // The validation's lines. The faults about one place (an element, the general data) stand
    // under that place, named once and shortened when long, as a link to it: so the list grows
    // with the number of faults, not with a name's length times the number of its faults.
    void Messages() {
        Raw("<section id=\"Messages\">\n<h2>");
        Text(Words().Messages);
        Raw("</h2>\n<ol class=\"messages\">\n");
        const bool bad = Faults() > 0;
        const int32_t count = messages_.Count();
        for (int32_t i = 0; i < count;) {
            const TAnchor& anchor = messages_.Anchor(i);
            if (anchor.Check == 0) {
                const bool last = i == count - 1;
                Raw(last ? (bad ? "<li class=\"summary bad\">" : "<li class=\"summary\">")
                         : "<li>");
                Text(messages_.Text(i));
                Raw("</li>\n");
                ++i;
                continue;
            }
            const std::string_view place = messages_.Place(i);
            auto samePlace = [&](int32_t j) {
                const TAnchor& other = messages_.Anchor(j);
                return other.Check != 0 && other.Kind == anchor.Kind && other.Node == anchor.Node &&
                       other.SubNode == anchor.SubNode && messages_.Place(j) == place;
            };
            Raw("<li class=\"fault\">");
            const bool linked = MessageTarget(anchor);
            Raw(linked ? "" : "<span>");
            out_.Char('[');
            ShortName(place);
            out_.Char(']');
            Raw(linked ? "</a>" : "</span>");
            Raw("\n<ul>\n");
            for (; i < count && samePlace(i); ++i) {
                Raw("<li>");
                Text(messages_.Message(i));
                Raw("</li>\n");
            }
            Raw("</ul></li>\n");
        }
        Raw("</ol>\n</section>\n");
    }

    void Section(RuleList id) {
        Raw("<section id=\"");
        Raw(RuleListKey(id));
        Raw("\" class=\"list\">\n<h2>");
        Text(SectionCaption(id));
        Raw("</h2>\n");
        if (id == rlCritTables) FaultTable();
        const TPlan& plan = plans_[id];
        if (plan.HasFolders) {
            for (const TFolder& folder : plan.Folders) {
                Raw("<h3 class=\"folder\" id=\"");
                Raw(folder.Id);
                Raw("\">");
                ElementName(folder.Caption);
                Raw("</h3>\n");
                for (int32_t index : folder.Members)
                    Element(id, index, 4);
            }
        } else {
            const int32_t n = Count(id);
            for (int32_t index = 0; index < n; ++index)
                Element(id, index, 3);
        }
        if (Count(id) == 0 && id != rlCritTables) Empty(Words().NoElements);
        Raw("</section>\n");
    }

    // ---- elements ----

    // The start of an element's article: its kind, its name, its code with its flags (Fixed is
    // there for attributes and properties only), and its description.
    void ArticleBegin(RuleList list, int32_t index, const TAtom& e, std::string_view kind,
                      int level, bool fixed = false) {
        Raw("<article class=\"el\" id=\"");
        AppendId(list, index, e.Code);
        Raw("\">\n");
        Header(e, kind, level, true, fixed);
    }
    void Header(const TAtom& e, std::string_view kind, int level, bool code, bool fixed) {
        Raw("<header><p class=\"kind\">");
        Caption(kind);
        Raw("</p><h");
        HeadingLevel(level);
        Raw(" class=\"name\">");
        ElementName(e.Name);
        Raw("</h");
        HeadingLevel(level);
        Raw(">");
        if (code || e.Standard || fixed) {
            Raw("<p class=\"meta\">");
            if (code) {
                Caption(Captions().Code);
                Raw(" ");
                Int(e.Code);
            }
            if (e.Standard) {
                Raw("<span class=\"tag\">");
                Caption(Captions().Standard);
                Raw("</span>");
            }
            if (fixed) {
                Raw("<span class=\"tag\">");
                Caption(Captions().Fixed);
                Raw("</span>");
            }
            Raw("</p>");
        }
        Raw("</header>\n");
        Description(e.Description);
    }

    void Element(RuleList id, int32_t index, int level) {
        switch (id) {
            case rlAttributes:
                Attribute(index, level);
                break;
            case rlTraits: {
                const TTrait& t = *rs_.Traits.GetByIndex(index);
                std::string_view kind = GroupCaption(rkTrait, t.Group);
                ArticleBegin(id, index, t, kind.empty() ? ElementCaption(rkTrait) : kind, level,
                             t.Fixed);
                break;
            }
            case rlCritTables:
                CritTable(index, level);
                break;
            case rlPerks:
                Perk(index, level);
                break;
            case rlSkillGroups:
                SkillGroup(index, level);
                break;
            case rlSkills:
                Skill(index, level);
                break;
            case rlRaces:
                Race(index, level);
                break;
            case rlClasses:
                Class(index, level);
                break;
            case rlWeapons:
                Weapon(index, level);
                break;
            case rlArmors: {
                const TArmor& a = *rs_.Armors.GetByIndex(index);
                std::string_view kind = GroupCaption(rkArmor, ArmorFolderOfGroup(a.Group));
                ArticleBegin(id, index, a, kind.empty() ? RootCaption(rkArmor) : kind, level);
                CollectReferences(a);
                Goods(a.Price, a.Weight);
                break;
            }
            case rlItems: {
                const TItem& item = *rs_.Items.GetByIndex(index);
                ArticleBegin(id, index, item, ElementCaption(rkItem), level);
                CollectReferences(item);
                Goods(item.Price, item.Weight);
                break;
            }
            default:
                Spell(index, level);
                break;
        }
        Raw("</article>\n");
        out_.MaybeFlush();
    }

    void Attribute(int32_t index, int level) {
        const TCaptions& c = Captions();
        const TAttribute& a = *rs_.Attributes.GetByIndex(index);
        std::string_view kind = GroupCaption(rkAttribute, int32_t{a.Group} + 1);
        ArticleBegin(rlAttributes, index, a, kind.empty() ? ElementCaption(rkAttribute) : kind,
                     level, a.Fixed);
        FieldsBegin();
        CollectReferences(a);
        FormulaField(c.AttrFormula, RefAt("Formula"));
        TextField(c.AttrIdent, a.Ident);
        TextField(c.AttrMeasure, a.Measure);
        IntField(c.AttrAbsMin, a.AbsMin);
        BoolField(c.AttrStartOnly, a.StartOnly);
        // Only a primary attribute has a minimum and a maximum; the editor hides them otherwise.
        if (a.Group == agPrimary) {
            RefField(c.AttrMin, RefAt("Min"), c.None);
            RefField(c.AttrMax, RefAt("Max"), c.None);
        }
        FieldsEnd();
    }

    void FaultTable() {
        const TCritFaultTable& t = rs_.CritFaultTable;
        Raw("<article class=\"el\" id=\"CritFaultTable\">\n");
        Header(t, ElementCaption(rkCritTable), 3, false, false);
        Events(
            [&t](int32_t row) {
                return std::pair{t.DescribeEvent(row), std::string_view()};
            },
            [&t](int32_t row) { return t.Events[static_cast<size_t>(row - 1)].Text.View(); },
            [](int32_t) {});
        Raw("</article>\n");
    }

    void CritTable(int32_t index, int level) {
        const TCritTable& t = *rs_.CritTables.GetByIndex(index);
        ArticleBegin(rlCritTables, index, t, ElementCaption(rkCritTable), level);
        // A row that takes an attribute names it in its description, as a link; a mark holds its
        // place there. A row that takes one without naming any reads as the editor has it.
        static constexpr std::string_view kMark = "\x01";
        CollectReferences(t);
        Events(
            [this, &t](int32_t row) {
                const TConstRef* ref = RefAt("Events", row - 1, "Attr");
                const bool link = ref && *ref->Code != 0;
                return std::pair{t.DescribeEvent(row, link ? kMark : std::string_view()),
                                 link ? kMark : std::string_view()};
            },
            [&t](int32_t row) { return t.Events[static_cast<size_t>(row - 1)].Text.View(); },
            [this](int32_t row) { Ref(RefAt("Events", row - 1, "Attr"), Captions().None); });
    }

    // The twenty rows of a table: the number and the description of each, with the row's own
    // text (which the editor keeps but does not show) beneath it when there is one.
    template <class Describe, class RowText, class Attr>
    void Events(Describe describe, RowText rowText, Attr attr) {
        Raw("<table class=\"events\"><thead><tr><th>");
        Caption(Words().Row);
        Raw("</th><th>");
        Caption(Captions().CritEvent);
        Raw("</th></tr></thead>\n<tbody>\n");
        for (int32_t row = 1; row <= CritRowCount; ++row) {
            Raw("<tr><td class=\"n\">");
            Int(row);
            Raw("</td><td>");
            const auto [text, mark] = describe(row);
            if (text.empty()) {
                Nil();
            } else if (size_t at = mark.empty() ? std::string::npos : text.find(mark);
                       at != std::string::npos) {
                Text(std::string_view(text).substr(0, at));
                attr(row);
                Text(std::string_view(text).substr(at + mark.size()));
            } else {
                Text(text);
            }
            if (std::string_view own = rowText(row); !IsBlank(own)) {
                Raw("<span class=\"note\">");
                Text(own);
                Raw("</span>");
            }
            Raw("</td></tr>\n");
        }
        Raw("</tbody></table>\n");
    }

    void Perk(int32_t index, int level) {
        const TCaptions& c = Captions();
        const TPerk& p = *rs_.Perks.GetByIndex(index);
        std::string_view kind = GroupCaption(rkPerk, PerkFolder(p));
        ArticleBegin(rlPerks, index, p, kind.empty() ? RootCaption(rkPerk) : kind, level);
        if (p.Group == pgPrize) {
            FieldsBegin();
            IntField(c.PerkCount, p.Count);
            FieldsEnd();
        }
        Box(Words().Changes, level + 1);
        if (p.Changes.empty()) {
            Empty(Words().NoChanges);
            return;
        }
        Raw("<ul class=\"changes\">\n");
        CollectReferences(p);
        for (size_t i = 0; i < p.Changes.size(); ++i) {
            Raw("<li>");
            Change(p.Changes[i], RefAt("Changes", static_cast<int32_t>(i), "Object"));
            Raw("</li>\n");
        }
        Raw("</ul>\n");
    }

    // A change as the editor's change list reads it (ПД +1; Умение "Ножи" +4; Концентратор;
    // Уровень -1), the changed element a link.
    void Change(const PerkChange& change, const TConstRef* object) {
        const TCaptions& c = Captions();
        auto delta = [this, &change] {
            Raw(change.Delta >= 1 ? " +" : " ");
            Int(change.Delta);
        };
        switch (change.Kind) {
            case ckAttributeChange:
                Ref(object, c.Unknown);
                delta();
                break;
            case ckSkillChange:
                Text(c.ChangeSkillPrefix);
                Raw("&quot;");
                Ref(object, c.Unknown);
                Raw("&quot;");
                delta();
                break;
            case ckPropertyChange:
                Ref(object, c.Unknown);
                break;
            case ckLevelChange:
                Text(c.ChangeLevelPrefix);
                if (change.Delta >= 1) Raw("+");
                Int(change.Delta);
                break;
            default:
                Word(c.Unknown, "unknown");
                break;
        }
    }

    void SkillGroup(int32_t index, int level) {
        const TSkillGroup& g = *rs_.SkillGroups.GetByIndex(index);
        ArticleBegin(rlSkillGroups, index, g, ElementCaption(rkSkill), level);
        // The skills of the group are listed under its name in the skills' section.
        for (const TFolder& folder : plans_[rlSkills].Folders) {
            if (folder.Index != index) continue;
            Raw("<p class=\"see\"><a href=\"#");
            Raw(folder.Id);
            Raw("\">");
            Caption(Words().GroupSkills);
            Raw("</a> <span class=\"count\">");
            Int(static_cast<int64_t>(folder.Members.size()));
            Raw("</span></p>\n");
            break;
        }
    }

    void Skill(int32_t index, int level) {
        const TCaptions& c = Captions();
        const TSkill& s = *rs_.Skills.GetByIndex(index);
        ArticleBegin(rlSkills, index, s, SkillCaption(), level);
        FieldsBegin();
        CollectReferences(s);
        RefField(c.AllowanceGroup, RefAt("SkillGroup"), c.None);
        FormulaField(c.SkillFormula, RefAt("Formula"));
        TextField(c.SkillIdent, s.Ident);
        IntField(c.SkillPenalty, s.Penalty);
        RefField(c.SkillResist, RefAt("Resist"), c.None);
        FieldsEnd();
    }

    // The permitted skill groups; a race's one allowance is a record, a class's are rows.
    void Allowances(std::span<const SkillAllowance> allowances, bool rows, int level) {
        const TCaptions& c = Captions();
        Box(c.AllowedSkills, level + 1);
        if (allowances.empty()) {
            Empty(Words().NoAllowance);
            return;
        }
        Raw("<table><thead><tr><th>");
        Caption(c.AllowanceGroup);
        Raw("</th><th>");
        Caption(c.AllowanceAvailable);
        Raw("</th></tr></thead>\n<tbody>\n");
        int32_t row = 0;
        for (const SkillAllowance& a : allowances) {
            Raw("<tr><td>");
            Ref(RefAt("Skills", rows ? row++ : -1, "SkillGroup"), c.None);
            Raw("</td><td>");
            Int(a.Available);
            Raw("</td></tr>\n");
        }
        Raw("</tbody></table>\n");
    }

    void Race(int32_t index, int level) {
        const TCaptions& c = Captions();
        const TRace& r = *rs_.Races.GetByIndex(index);
        ArticleBegin(rlRaces, index, r, ElementCaption(rkRace), level);
        FieldsBegin();
        CollectReferences(r);
        RefField(c.RacePerk, RefAt("Perk"), c.None);
        FieldsEnd();
        // A race permits at most one skill group; none when both numbers are 0.
        const bool any = r.Skills.SkillGroup != 0 || r.Skills.Available != 0;
        Allowances(any ? std::span(&r.Skills, 1) : std::span<const SkillAllowance>(), false, level);
    }

    void Class(int32_t index, int level) {
        const TCaptions& c = Captions();
        const TClass& k = *rs_.Classes.GetByIndex(index);
        ArticleBegin(rlClasses, index, k, ElementCaption(rkClass), level);
        FieldsBegin();
        CollectReferences(k);
        RefField(c.ClassPerk, RefAt("Perk"), c.None);
        FieldsEnd();
        Allowances(k.Skills, true, level);
    }

    // The fields weapons, armour and items share; their references collected.
    void Goods(int32_t price, int32_t weight) {
        const TCaptions& c = Captions();
        FieldsBegin();
        RefField(c.ItemPerk, RefAt("Perk"), c.None);
        IntField(c.ItemPrice, price);
        IntField(c.ItemWeight, weight);
        FieldsEnd();
    }

    void Weapon(int32_t index, int level) {
        const TCaptions& c = Captions();
        const TWeapon& w = *rs_.Weapons.GetByIndex(index);
        ArticleBegin(rlWeapons, index, w, ElementCaption(rkWeapon), level);
        CollectReferences(w);
        Goods(w.Price, w.Weight);
        Box(Words().Attacks, level + 1);
        if (w.Attacks.empty()) {
            Empty(Words().NoAttacks);
            return;
        }
        // One row an attack; in a narrow window each row stands as a card, its cells labelled
        // by the style (AttackColumnsStyle).
        Raw("<div class=\"wide\"><table class=\"attacks\"><thead><tr>");
        for (const std::string* caption : AttackColumns()) {
            Raw("<th>");
            Caption(*caption);
            Raw("</th>");
        }
        Raw("</tr></thead>\n<tbody>\n");
        int32_t row = 0;
        for (const TWeaponAttack& attack : w.Attacks) {
            Raw("<tr><td>");
            AttackCaption(attack);
            Raw("</td><td>");
            Choice(AttackKindNames(), attack.Kind);
            Raw("</td><td>");
            Ref(RefAt("Attacks", row, "Skill"), c.None);
            Raw("</td><td>");
            Int(attack.DmgCount);
            Caption(c.AttackDice);
            Int(attack.DmgDice);
            if (attack.DmgBonus > 0) Raw("+");
            if (attack.DmgBonus != 0) Int(attack.DmgBonus);
            Raw("</td><td>");
            Int(attack.Range);
            Raw("</td><td>");
            Int(attack.AP);
            Raw(" / ");
            Int(attack.ReloadAP);
            Raw("</td><td>");
            Int(attack.MinStrength);
            Raw("</td><td>");
            Int(attack.Bonus);
            Raw("</td><td>");
            Ref(RefAt("Attacks", row++, "CritTable"), c.None);
            Raw("</td><td>");
            Int(attack.CritBonus);
            Raw("</td><td>");
            Bool(attack.Hold == 1);
            Raw("</td></tr>\n");
        }
        Raw("</tbody></table></div>\n");
    }

    // An attack's line in the editor's list: its name, or the kind, the skill and the grip.
    void AttackCaption(const TWeaponAttack& attack) {
        if (!attack.Name.empty()) {
            Text(attack.Name);
            return;
        }
        // The skill's name shortened, as a link shows it: every attack of every weapon may name it.
        std::string_view kind;
        if (attack.Kind < AttackKindNames().size()) kind = AttackKindNames()[attack.Kind];
        const TSkill* skill = rs_.Skills.FindByCode(attack.Skill);
        const std::string_view hold = attack.Hold == 1 ? Captions().AttackHoldSuffix : "";
        if (kind.empty() && !skill && hold.empty()) {
            Text(Captions().Unknown);
            return;
        }
        Text(kind);
        if (skill) {
            Text(" / ");
            ShortName(skill->Name);
        }
        Text(hold);
    }

    void Spell(int32_t index, int level) {
        const TCaptions& c = Captions();
        const TSpell& s = *rs_.Spells.GetByIndex(index);
        ArticleBegin(rlSpells, index, s, ElementCaption(rkSpell), level);
        FieldsBegin();
        CollectReferences(s);
        RefField(c.SpellSkillGroup, RefAt("SkillGroup"), c.FreeChoice);
        IntField(c.SpellCircle, s.Circle);
        TextField(c.SpellCost, s.Cost);
        ChoiceField(c.SpellSupport, SpellSupportNames(), s.Support);
        FieldBegin(c.SpellSpeed);
        Int(s.Speed);
        Raw(" ");
        if (s.SpeedUnit < SpellSpeedUnitNames().size())
            Text(SpellSpeedUnitNames()[s.SpeedUnit]);
        else
            Int(s.SpeedUnit);
        FieldEnd();
        FormulaField(c.SpellRange, RefAt("Range"));
        BitsField(c.SpellRegionBox, SpellTargetCaptions(), s.Region.Targets);
        ChoiceField(c.SpellArea, SpellAreaNames(), s.Region.Area);
        FormulaField(c.SpellRadius, RefAt("Region", -1, "Radius"));
        BitsField(c.SpellComponentsBox, SpellComponentCaptions(), s.Components);
        RefField(SpellComponentCaptions()[2], RefAt("Material"), c.None);
        FieldsEnd();

        // The skill values the spell demands.
        Box(c.SpellDemandsBox, level + 1);
        if (s.Demands.empty()) {
            Empty(Words().NoDemands);
            return;
        }
        Raw("<table><thead><tr><th>");
        Caption(c.AttackSkill);
        Raw("</th><th>");
        Caption(Words().Value);
        Raw("</th></tr></thead>\n<tbody>\n");
        int32_t row = 0;
        for (const TSpellDemand& d : s.Demands) {
            Raw("<tr><td>");
            Ref(RefAt("Demands", row++, "Skill"), c.None);
            Raw("</td><td>");
            Int(d.Value);
            Raw("</td></tr>\n");
        }
        Raw("</tbody></table>\n");
    }

    const TRuleSet& rs_;
    const TMessageList& messages_;
    TOutput out_;
    std::vector<TConstRef> refs_;  // the references of the element being written
    std::array<std::optional<TNames>, RuleListCount> names_;
    struct TCachedCaption {
        const char* Data = nullptr;
        size_t Size = 0;
        std::string Html;
    };
    std::array<TCachedCaption, 256> captions_;  // a power of two
    std::array<std::vector<int32_t>, RuleListCount> ordinals_;
    std::array<TPlan, RuleListCount> plans_;
    TIdentIndex idents_;
};

}  // namespace

void WriteRuleBook(const TRuleSet& ruleSet, const TMessageList& messages, const TBookSink& sink) {
    TBookWriter(ruleSet, messages, sink).Write();
}

std::string RuleBook(TRuleSet& ruleSet) {
    std::string page;
    WriteRuleBook(ruleSet, BookMessages(ruleSet),
                  [&page](std::string_view piece) { page.append(piece); });
    return page;
}
