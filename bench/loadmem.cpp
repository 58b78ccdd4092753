// yart-loadmem FILE: loads a rule-set file and reports the peak memory of the process (ru_maxrss)
// and the heap the loaded set keeps, against the size of the file; then validates it (which
// builds the name and code indexes) and reports again.
// yart-loadmem --hostile KIND MEGABYTES OUT: writes a file made to cost the loader as much memory
// as a file of that size can: many elements of the smallest record, huge claimed counts or lengths.
// The kind faultyperk costs the validation instead: a perk with a name of 30,000 characters and
// 100,000 changes a megabyte that name no object, each a message about that perk (a file of
// 1.24 MB for 1); its messages must not each hold the name.
#include <malloc.h>
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "uGenerate.h"
#include "uValidation.h"

namespace {

double PeakMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double HeapMB() {
    struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

int Measure(const std::string& file) {
    double before = PeakMB();
    double fileMB = static_cast<double>(ReadWholeFile(file).size()) / (1024.0 * 1024.0);
    auto rs = std::make_unique<TRuleSet>();
    bool loaded = rs->LoadFromFile(file);
    double afterLoad = PeakMB();
    double heap = HeapMB();
    std::printf("%s: %.1f MB, %s, %lld elements\n", file.c_str(), fileMB,
                loaded ? "loaded" : "refused", static_cast<long long>(rs->ElementCount()));
    std::printf("  load:     peak %.1f MB (%.2f x file), set keeps %.1f MB (%.2f x file)\n",
                afterLoad, afterLoad / fileMB, heap, heap / fileMB);
    if (loaded) {
        TMessageList messages;
        Validate(*rs, &messages);
        double afterValidate = PeakMB();
        std::printf("  validate: peak %.1f MB (%.2f x file), set keeps %.1f MB, %d messages\n",
                    afterValidate, afterValidate / fileMB, HeapMB(), messages.Count());
    }
    std::printf("  process before loading: peak %.1f MB\n", before);
    return 0;
}

// Counts and lengths that claim far more than the file holds.
std::string Claiming(const std::string& what, size_t bytes) {
    TRuleSet rs;
    rs.Stamp = 5000;
    std::string file = rs.SaveToBytes();
    // The attribute list block starts right after the five later references.
    std::string header = file.substr(0, file.size() - 12 * 8 - 4);
    auto int32 = [](int32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
        return s;
    };
    if (what == "count") {
        // A list claiming 2^31-1 elements.
        header += int32(0) + int32(0x7FFFFFFF);
    } else if (what == "string") {
        // An element whose name claims 2^31-1 bytes.
        header += int32(0) + int32(1) + std::string(1, '\0') + int32(300) + int32(0x7FFFFFFF);
    } else {
        // A weapon claiming 2^31-1 attacks.
        std::string empty = int32(0);
        header += int32(0) + int32(0);  // attributes
        for (int list = 0; list < 6; ++list)
            header += int32(0) + int32(0);
        header += int32(1) + int32(1) + std::string(1, '\0') + int32(1) + empty + empty +
                  int32(0x7FFFFFFF);
    }
    if (header.size() < bytes) header.append(bytes - header.size(), '0');
    return header;
}

// The most elements of one kind that fit the size, each with the smallest record.
std::string Tiny(const std::string& kind, size_t bytes) {
    TRuleSet rs;
    rs.Stamp = 5000;
    const size_t empty = rs.SaveToBytes().size();
    auto fill = [&](auto& list, size_t recordSize, auto&& shape) {
        size_t n = (bytes - empty) / recordSize;
        for (size_t i = 0; i < n; ++i) {
            auto* e = list.AddNew();
            e->Name.clear();
            shape(*e);
        }
    };
    auto none = [](auto&) {};
    if (kind == "skillgroups") fill(rs.SkillGroups, TSkillGroup::MinRecordSize, none);
    if (kind == "traits") fill(rs.Traits, TTrait::MinRecordSize, none);
    if (kind == "races") fill(rs.Races, TRace::MinRecordSize, none);
    if (kind == "classes") fill(rs.Classes, TClass::MinRecordSize, none);
    if (kind == "weapons") fill(rs.Weapons, TWeapon::MinRecordSize, none);
    if (kind == "perks") fill(rs.Perks, TPerk::MinRecordSize, none);
    if (kind == "crittables") fill(rs.CritTables, TCritTable::MinRecordSize, none);
    if (kind == "spells")
        fill(rs.Spells, TSpell::MinRecordSize, [](TSpell& s) {
            s.Cost.clear();
            s.Range.clear();
            s.Region.Radius.clear();
        });
    if (kind == "attributes")
        fill(rs.Attributes, TAttribute::MinRecordSize, [](TAttribute& a) { a.Formula.clear(); });
    if (kind == "attacks") {
        auto* w = rs.Weapons.AddNew();
        w->Attacks.resize((bytes - empty) / TWeaponAttack::RecordSize);
    }
    if (kind == "changes") {
        auto* p = rs.Perks.AddNew();
        p->Changes.resize((bytes - empty) / TPerk::ChangeRecordSize);
    }
    if (kind == "bigstring") rs.Description.assign((bytes - empty) / 4 * 3, 'x');
    if (kind == "faultyperk") {
        auto* p = rs.Perks.AddNew();
        p->Name = std::string(30000, 'N');
        p->Changes.assign(100000 * (bytes >> 20), PerkChange{ckAttributeChange, 0, 0});
    }
    return rs.SaveToBytes();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 2) return Measure(argv[1]);
        size_t megabytes = 0;
        if (argc == 5 && std::strcmp(argv[1], "--hostile") == 0 &&
            std::from_chars(argv[3], argv[3] + std::strlen(argv[3]), megabytes).ec == std::errc()) {
            std::string kind = argv[2];
            size_t bytes = megabytes << 20;
            std::string file = kind == "count" || kind == "string" || kind == "attackcount"
                                   ? Claiming(kind, bytes)
                                   : Tiny(kind, bytes);
            WriteFileAtomically(argv[4], file);
            std::printf("%s: %zu bytes\n", argv[4], file.size());
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "yart-loadmem: %s\n", e.what());
        return 2;
    }
    std::fprintf(stderr,
                 "usage: yart-loadmem FILE\n"
                 "       yart-loadmem --hostile KIND MEGABYTES OUT\n"
                 "KIND: count string attackcount bigstring skillgroups traits races classes "
                 "weapons perks crittables spells attributes attacks changes faultyperk\n");
    return 2;
}
