/*
 * Keeps a search index of a rule set: one string pool holds the folded names end to end, and each
 * entry holds a code with the offset and length of its name there. Build fills both; Insert,
 * Remove and Update then follow single changes. Insert and Update read the element from the set,
 * so they must be called after the set has changed. Names replaced or removed stay in the pool as
 * counted waste until Compact rewrites it. Find scans the entries and returns places, which
 * ElementPlace turns into text for the user.
 */
#include "uFinder.h"

#include <array>

#include "uQtText.h"

namespace {

constexpr std::array<char, 256> MakeFoldTable() {
    std::array<char, 256> table{};
    for (int i = 0; i < 256; ++i) {
        int lower = i;
        if (i >= 'A' && i <= 'Z') lower = i + ('a' - 'A');
        if (i >= 0xC0 && i <= 0xDF) lower = i + 0x20;  // А-Я to а-я
        if (i == 0xA8) lower = 0xB8;                   // Ё to ё
        table[static_cast<size_t>(i)] = static_cast<char>(lower);
    }
    return table;
}
constexpr std::array<char, 256> kFold = MakeFoldTable();

}  // namespace

char FoldCp1251(char c) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    return kFold[static_cast<unsigned char>(c)];
}

std::string FoldCp1251(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        c = FoldCp1251(c);
    return folded;
}

const TAtom* ElementAt(const TRuleSet& set, TElementRef ref) {
    if (ref.List < 0 || ref.List >= kListCount) return nullptr;
    return VisitList(set, ref.List,
                     [&](const auto& list) -> const TAtom* { return list.GetByIndex(ref.Index); });
}

TElementFinder::TEntry TElementFinder::MakeEntry(const TAtom& element) {
    const std::string_view name = element.Name;
    // The offset is taken before the name is appended: with 10 bytes in the pool, a name of 4
    // bytes gets offset 10 and length 4.
    TEntry entry{element.Code, static_cast<uint32_t>(names_.size()),
                 static_cast<uint32_t>(name.size())};
    for (char c : name)
        names_.push_back(FoldCp1251(c));
    return entry;
}

void TElementFinder::Build(const TRuleSet& set) {
    // Clearing the pool makes every stored offset stale, so fault_ and all the lists must be made
    // anew below.
    names_.clear();
    unused_ = 0;
    fault_ = MakeEntry(set.CritFaultTable);
    ForEachList(set, [&](TListId list, const auto& elements) {
        std::vector<TEntry>& entries = lists_[static_cast<size_t>(list)];
        entries.clear();
        entries.reserve(static_cast<size_t>(elements.Count()));
        for (int32_t i = 0; i < elements.Count(); ++i)
            entries.push_back(MakeEntry(*elements.GetByIndex(i)));
    });
}

bool TElementFinder::Empty() const {
    for (const std::vector<TEntry>& entries : lists_)
        if (!entries.empty()) return false;
    return true;
}

bool TElementFinder::Insert(const TRuleSet& set, TElementRef ref) {
    const TAtom* element = ElementAt(set, ref);
    if (!element) return false;
    std::vector<TEntry>& entries = lists_[static_cast<size_t>(ref.List)];
    // An index equal to the size is allowed and appends; a larger one would leave a gap.
    if (static_cast<size_t>(ref.Index) > entries.size()) return false;
    entries.insert(entries.begin() + ref.Index, MakeEntry(*element));
    return true;
}

bool TElementFinder::Remove(TElementRef ref) {
    if (ref.List < 0 || ref.List >= kListCount || ref.Index < 0) return false;
    std::vector<TEntry>& entries = lists_[static_cast<size_t>(ref.List)];
    if (static_cast<size_t>(ref.Index) >= entries.size()) return false;
    // The name's bytes stay in the pool and are only counted, so the offsets of the other entries
    // remain valid.
    unused_ += entries[static_cast<size_t>(ref.Index)].Length;
    entries.erase(entries.begin() + ref.Index);
    Compact();
    return true;
}

bool TElementFinder::Update(const TRuleSet& set, TElementRef ref) {
    const TAtom* element = ElementAt(set, ref);
    if (!element) return false;
    std::vector<TEntry>& entries = lists_[static_cast<size_t>(ref.List)];
    if (static_cast<size_t>(ref.Index) >= entries.size()) return false;
    TEntry& entry = entries[static_cast<size_t>(ref.Index)];
    const std::string_view name = element->Name;
    entry.Code = element->Code;
    if (name.size() == entry.Length) {
        // Rewritten in place: typing into a name does not grow the pool.
        for (size_t i = 0; i < name.size(); ++i)
            names_[entry.Offset + i] = FoldCp1251(name[i]);
        return true;
    }
    // A name of another length gets a new place at the end of the pool: going from 5 to 6 bytes
    // adds 5 to unused_ and 6 to names_.
    unused_ += entry.Length;
    entry = MakeEntry(*element);
    Compact();
    return true;
}

bool TElementFinder::Fits(const TRuleSet& set) const {
    bool fits = true;
    ForEachList(set, [&](TListId list, const auto& elements) {
        // Only the counts are compared, so a changed name, or one element added and another
        // removed in the same list, does not show here.
        if (lists_[static_cast<size_t>(list)].size() != static_cast<size_t>(elements.Count()))
            fits = false;
    });
    return fits;
}

void TElementFinder::Compact() {
    // The pool is rewritten only when the waste is at least 4096 bytes and at least half of it:
    // with 5000 bytes unused, a pool of 10000 is rewritten and one of 10001 is left.
    if (unused_ < 4096 || unused_ * 2 < names_.size()) return;
    std::string names;
    names.reserve(names_.size() - unused_);
    for (std::vector<TEntry>& entries : lists_)
        for (TEntry& entry : entries) {
            const uint32_t offset = static_cast<uint32_t>(names.size());
            names.append(names_, entry.Offset, entry.Length);
            entry.Offset = offset;
        }
    // fault_ is in none of the lists, so its name has to be carried over separately, or its offset
    // would still refer to the old pool.
    const uint32_t offset = static_cast<uint32_t>(names.size());
    names.append(names_, fault_.Offset, fault_.Length);
    fault_.Offset = offset;
    names_ = std::move(names);
    unused_ = 0;
}

std::vector<TElementRef> TElementFinder::Find(const QString& text, size_t limit,
                                              size_t* total) const {
    std::vector<TElementRef> found;
    size_t count = 0;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        if (total) *total = 0;
        return found;
    }
    // The needle comes from the untrimmed text, so a blank typed at either end counts in the name
    // match, while the number is read from the trimmed text.
    const std::string needle = FoldCp1251(FromQt(text));
    bool isNumber = false;
    const int32_t code = trimmed.toInt(&isNumber);
    const std::string_view names = names_;
    auto matches = [&](const TEntry& entry) {
        // A number is tried both ways: "12" finds the element with code 12 and also names that
        // contain "12".
        return (isNumber && entry.Code == code) ||
               names.substr(entry.Offset, entry.Length).find(needle) != std::string_view::npos;
    };
    auto take = [&](TElementRef ref) {
        // Counting goes on past the limit: with a limit of 2 and five matches, found holds two and
        // total receives 5.
        if (found.size() < limit) found.push_back(ref);
        ++count;
    };
    for (size_t list = 0; list < lists_.size(); ++list) {
        // The critical-fault table stands first among the critical tables, as in the tree.
        if (list == liCritTables && matches(fault_)) take({liCritFault, 0});
        const std::vector<TEntry>& entries = lists_[list];
        for (size_t i = 0; i < entries.size(); ++i)
            if (matches(entries[i])) take({TListId(list), static_cast<int32_t>(i)});
    }
    if (total) *total = count;
    return found;
}

QString ElementPlace(const TRuleSet& set, TElementRef ref) {
    if (ref.List == liCritFault) {
        const TKindInfo* kind = KindInfo(KindOfList(liCritTables));
        return kind ? kind->Root : QString();
    }
    if (ref.List < 0 || ref.List >= kListCount) return {};
    const TKindInfo* kind = KindInfo(KindOfList(ref.List));
    QString place = kind ? kind->Root : QString();
    const TAtom* element = ElementAt(set, ref);
    if (!element) return place;
    QString folder;
    if (ref.List == liSkills) {
        // A skill's folder is the group its SkillGroup code leads to; when no group has that code,
        // the root stands alone.
        const auto* group =
            set.SkillGroups.FindByCode(static_cast<const TSkill*>(element)->SkillGroup);
        if (group) folder = ToQt(group->Name);
    } else if (kind) {
        const int32_t f = FolderOf(ref.List, *element);
        // Folder numbers start at 1, so 2 takes Folders[1]; zero, a negative number or one past
        // the end leaves the root alone.
        if (f > 0 && f <= kind->Folders.size()) folder = kind->Folders[f - 1];
    }
    return folder.isEmpty() ? place : place + QStringLiteral(" / ") + folder;
}
