/*
 * Measures allocations, handles temporary files and fills a sample rule set for the core tests.
 * The replaced operator new forms all end in Allocate, which adds to global counters while at
 * least one TAllocationProbe lives; the probe object has no data of its own and only resets and
 * reads them. The counters are therefore shared by all threads, and a probe started inside another
 * restarts the figures of both. FillEveryKind works separately, building its elements through the
 * lists of the rule set it is given.
 */
#include "core_test_support.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>

// ---- allocation probe --------------------------------------------------------------------------
// The test program replaces the global operator new so that the hostile-input tests can see how
// much the core tries to allocate, before the allocation is made (so an attempt at a huge block
// is seen even where the system would grant it lazily).

namespace {
// A count instead of a flag keeps the recording on until the last of several overlapping probes is
// gone.
std::atomic<int> gProbes{0};
std::atomic<size_t> gLargest{0};
std::atomic<size_t> gTotal{0};

void* Allocate(std::size_t size) {
    // Without a live probe the counters stay as they are, so allocations of the rest of the
    // program cost one extra load and leave no trace.
    if (gProbes.load(std::memory_order_relaxed) > 0) {
        size_t seen = gLargest.load(std::memory_order_relaxed);
        // This keeps a maximum without a lock. A failed exchange reloads seen: with size 500 and
        // seen 200, if another thread stores 800 first, seen becomes 800 and the loop ends without
        // lowering it.
        while (size > seen && !gLargest.compare_exchange_weak(seen, size)) {
        }
        gTotal.fetch_add(size, std::memory_order_relaxed);
    }
    // malloc(0) may return null, which would look like lack of memory here, while operator new
    // must give a real pointer even for size zero.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// Blocks come from malloc, so each form of delete must hand them to free. Replacing only one side
// would mix two allocators. free accepts null, as delete requires.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
// The size is not needed, since free finds the block from its pointer alone.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // The exception must be caught here: leaving a noexcept function with it would end the
    // program. The attempt has been counted by then, even if it fails.
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    // Forwarding to the single-object form means the request is counted once.
    return ::operator new(size, tag);
}
// The language calls this form when a constructor throws after a nothrow new.
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace coretest {

TAllocationProbe::TAllocationProbe() {
    gLargest = 0;
    gTotal = 0;
    // Recording is switched on last, after both counters are cleared, so that a first probe starts
    // from zero.
    ++gProbes;
}
TAllocationProbe::~TAllocationProbe() {
    --gProbes;
}
size_t TAllocationProbe::Largest() const {
    return gLargest.load();
}
size_t TAllocationProbe::Total() const {
    // This is the sum of requested sizes, and delete does not lower it: two blocks of 100 bytes
    // with one freed still give 200.
    return gTotal.load();
}

// ---- files -------------------------------------------------------------------------------------

std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ' ';
        // Without the cast a byte such as 0xFF could be negative, and the shift would give an
        // index before the start of digits. The bytes 0A FF come out as "0A FF", with no space at
        // either end.
        auto b = static_cast<unsigned char>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TTempDir::TTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "yart-core-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer that
    // ends in NUL.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    // A throw here leaves the object unconstructed, so the destructor does not run and no path is
    // removed.
    if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
    path_ = name.data();
}

TTempDir::~TTempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor, which would
    // end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TTempDir::Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
        names.push_back(e.path().filename().string());
    // Directory order is unspecified, so sorting lets tests compare the list with a fixed one.
    // Subfolders are listed but not entered.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path) {
    // Binary mode keeps line ends and NUL bytes as stored. A file that cannot be opened gives an
    // empty string, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
    // Earlier content is dropped, and the stream closes on return, so the bytes can be read back
    // straight after the call.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ---- a rule set with every kind ----------------------------------------------------------------

void FillEveryKind(TRuleSet& rs) {
    rs.Version = "101";
    rs.Stamp = 0xC0FFEE01u;  // above 2^31: the stamp is unsigned
    rs.BaseVersion = W("ядро 2.01");
    rs.Name = W("Тестовый набор");
    rs.Author = W("Автор Ёжиков");
    rs.Description = W("Первая строка\r\nвторая строка");
    // The length 4 is needed to carry the NUL and the x after it; a plain C string would stop at
    // the NUL.
    rs.Description += std::string("\x98\xFF\x00x", 4);  // unassigned byte, 0xFF, an inner NUL
    rs.LevelName = "Lvl";
    rs.ArmorSkill = 11;
    rs.CritSkill = 12;
    rs.DodgeSkill = 13;
    rs.NaturalHand = 21;
    rs.NaturalFoot = 22;
    rs.NaturalHead = -23;

    auto& fault = rs.CritFaultTable;
    fault.Standard = false;
    fault.Code = 7;
    fault.Name = W("Промахи");
    fault.Description = W("Таблица промахов");
    for (size_t i = 0; i < fault.Events.size(); ++i) {
        // Odd rows get text and even rows stay empty, so both forms occur in one table. The flags
        // first reach bit 7 at row 10, where 10 * 13 + 2 is 132.
        fault.Events[i].Text = i % 2 ? W("строка ") + std::to_string(i) : std::string();
        fault.Events[i].Flags = static_cast<uint8_t>(i * 13 + 2);  // bit 7 too, on some rows
    }

    rs.Attributes.DefineStandard(5, agPrimary, W("Сила"), "Str", "10", W("ед"), true, -5, 301, 302);
    auto* a = rs.Attributes.AddNew();  // 300: AddNew continues above the kernel codes
    a->Name = W("Макс");
    a->Description = W("Системная");
    a->Fixed = true;
    a->StartOnly = true;
    a->Group = agAction;
    a->Ident = "Max";
    a->Formula = "Str*2+1";
    a->AbsMin = -100;
    a->Measure = W("очк");
    a->Min = 1;
    a->Max = 2;
    // Set after AddNew, this leaves a gap above the code 300 just given out, so a value worked out
    // again from the elements would differ from the stored one.
    rs.Attributes.LastCode = 777;

    auto* c = rs.Classes.AddNew();
    c->Name = W("Воин");
    c->Description = "d";
    c->Standard = true;
    // The pairs are added with 2 before 1, so a change in their order can be noticed.
    c->AddSkills(2, 3);
    c->AddSkills(1, 5);
    c->Perk = 4;

    auto* r = rs.Races.AddNew();
    r->Name = W("Эльф");
    r->Skills = {2, 7};
    r->Perk = 3;

    for (int k = 0; k < 2; ++k) {
        auto* p = rs.Perks.AddNew();
        p->Name = W("Приз ") + std::to_string(k);
        p->Group = pgItem;
        p->PrizeLevel = 3 + k;
        p->Count = -2;
        p->AddChange(ckAttributeChange, 5, -1);
        p->AddChange(ckSkillChange, 2, 4);
        p->AddChange(ckPropertyChange, 301, 0);
        p->AddChange(9, 1, 2);  // a kind the editor never makes survives as it is
    }

    rs.Traits.DefineStandard(1, tgItem, W("Серебро"));
    auto* t = rs.Traits.AddNew();
    t->Name = W("Ночное зрение");
    t->Fixed = true;
    t->Group = 7;

    for (const char* name : {"A", "B"}) {
        auto* g = rs.SkillGroups.AddNew();
        g->Name = name;
        g->Description = W("группа");
        g->Standard = true;
    }

    auto* s = rs.Skills.AddNew();
    s->Name = W("Меч");
    s->SkillGroup = 2;
    s->Penalty = -1;
    s->Ident = "Sword";
    s->Formula = "Str/2";
    s->Resist = 300;

    auto* w = rs.Weapons.AddNew();
    w->Name = W("Лук");
    w->Price = 10;
    w->Weight = 2;
    w->Perk = 2;
    for (int k = 0; k < 2; ++k) {
        // The attack is filled in a local variable and handed back by SetAttack. That call uses k
        // as the index, which relies on the new weapon starting without attacks.
        TWeaponAttack at = w->GetAttack(w->AddAttack());
        at.SetName(k ? W("Выстрел в упор, очень длинное название") : W("Удар"));
        at.Kind = static_cast<uint8_t>(k ? akShot : 9);
        at.Hold = static_cast<uint8_t>(k ? 1 : 2);
        at.Skill = 1;
        at.MinStrength = 5 + k;
        at.DmgCount = 2;
        at.DmgDice = 6;
        at.DmgBonus = -1;
        at.Range = 30;
        at.Bonus = -2;
        at.CritBonus = 3;
        at.CritTable = 1;
        at.AP = 4;
        at.ReloadAP = 2;
        w->SetAttack(k, at);
    }

    auto* ar = rs.Armors.AddNew();
    ar->Name = W("Шлем");
    ar->Group = arHeadArmor;
    ar->Price = 100;
    ar->Weight = -3;
    ar->Perk = 1;

    auto* it = rs.Items.AddNew();
    it->Name = W("Факел");
    it->Price = 1;
    it->Weight = 2;
    it->Perk = 2;

    auto* ct = rs.CritTables.AddNew();
    ct->Name = W("Рубящее");
    for (size_t i = 0; i < ct->Events.size(); ++i) {
        ct->Events[i].Text = i % 3 ? std::string() : W("текст ") + std::to_string(i);
        // The factor has bits 0, 5, 10 and 15 set, and the cast keeps the low 16 bits of the
        // product: row 0 gives 0x8421 and row 1 gives 0x0842, cut from 0x10842.
        ct->Events[i].Flags = static_cast<uint16_t>(0x8421u * (i + 1));  // bits 10..15 too
        // Rows 0 to 2 get negative values and row 3 gets 0, so the sign is exercised as well.
        ct->Events[i].Attr = static_cast<int32_t>(i) - 3;
    }

    auto* sp = rs.Spells.AddNew();
    sp->Name = W("Огненный шар");
    // Both demands have the same first value, so merging them would lose one; the second also
    // carries a negative number.
    sp->AddDemand(1, 3);
    sp->AddDemand(1, -4);
    sp->SkillGroup = 2;
    sp->Circle = 3;
    sp->Cost = W("10 маны");
    sp->Support = 4;
    sp->SpeedUnit = 7;
    sp->Speed = 2;
    sp->Range = "Lvl*2";
    sp->Region.Targets = 0x1F;
    sp->Region.Area = 4;
    sp->Region.Radius = "3";
    sp->Components = 0xFF;
    sp->Material = 1;
}

}  // namespace coretest
