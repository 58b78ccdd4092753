/*
 * Searches the elements of a set by code or by part of a name, ignoring case, and tells where an
 * element stands in the tree. Build joins the folded names into one string and keeps each one's
 * offset and length; Find folds the query with the same table and scans the entries. The index is
 * a snapshot, so Build has to run again after the set changes.
 */
#include "uFinder.h"

#include <array>

#include "uPanelUtils.h"
#include "uQtUtils.h"

namespace {

constexpr std::array<char, 256> MakeFoldTable() {
    std::array<char, 256> table{};
    for (int i = 0; i < 256; ++i) {
        int lower = i;
        if (i >= 'A' && i <= 'Z') lower = i + ('a' - 'A');
        // For example, 0xC0 becomes 0xE0. Each byte maps to one byte, so folding keeps a text's
        // length.
        if (i >= 0xC0 && i <= 0xDF) lower = i + 0x20;  // А-Я to а-я
        if (i == 0xA8) lower = 0xB8;                   // Ё to ё
        table[static_cast<size_t>(i)] = static_cast<char>(lower);
    }
    return table;
}
constexpr std::array<char, 256> kFold = MakeFoldTable();

}  // namespace

char FoldCp1251(char c) {
    // Where char is signed, a Cyrillic byte is negative and would index outside the table without
    // the cast.
    return kFold[static_cast<unsigned char>(c)];
}

std::string FoldCp1251(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        c = FoldCp1251(c);
    return folded;
}

void TElementFinder::Build(const TRuleSet& set) {
    entries_.clear();
    names_.clear();
    ForEachList(set, [&](TListId list, const auto& elements) {
        for (int32_t i = 0; i < elements.Count(); ++i) {
            const TAtom& element = *elements.GetByIndex(i);
            const std::string_view name = element.Name;
            // The offset is taken before the name is appended: "Меч" and then "Лук" get offsets 0
            // and 3.
            TEntry entry{{list, i},
                         element.Code,
                         static_cast<uint32_t>(names_.size()),
                         static_cast<uint32_t>(name.size())};
            for (char c : name)
                names_.push_back(FoldCp1251(c));
            entries_.push_back(entry);
        }
    });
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
    // The needle keeps outer spaces, while the number is read from the trimmed text.
    const std::string needle = FoldCp1251(FromQt(text));
    bool isNumber = false;
    const int32_t code = trimmed.toInt(&isNumber);
    const std::string_view names = names_;
    for (const TEntry& entry : entries_) {
        // Names are stored without separators, so each is cut out before the search; otherwise a
        // match could span two neighbours.
        const bool match =
            (isNumber && entry.Code == code) ||
            names.substr(entry.Offset, entry.Length).find(needle) != std::string_view::npos;
        if (!match) continue;
        // Counting goes on past the limit: with a limit of 20 and 35 matches, 20 are returned and
        // total is 35.
        if (found.size() < limit) found.push_back(entry.Ref);
        ++count;
    }
    if (total) *total = count;
    return found;
}

QString ElementPlace(const TRuleSet& set, TElementRef ref) {
    if (ref.List < 0 || ref.List >= kListCount) return {};
    const TKindInfo* kind = KindInfo(KindOfList(ref.List));
    QString place = kind ? kind->Root : QString();
    const TAtom* element = VisitList(set, ref.List, [&](const auto& list) -> const TAtom* {
        return list.GetByIndex(ref.Index);
    });
    if (!element) return place;
    QString folder;
    if (ref.List == liSkills) {
        const auto* group =
            set.SkillGroups.FindByCode(static_cast<const TSkill*>(element)->SkillGroup);
        if (group) folder = ToQt(group->Name);
    } else if (kind) {
        // Folder numbers count from 1, so 1 picks Folders[0]; a number out of range leaves the
        // root alone.
        const int32_t f = FolderOf(ref.List, *element);
        if (f > 0 && f <= kind->Folders.size()) folder = kind->Folders[f - 1];
    }
    return folder.isEmpty() ? place : place + QStringLiteral(" / ") + folder;
}
