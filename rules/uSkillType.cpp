/*
 * Gives skills their defaults and their file record, and fills lists with skills chosen or ordered
 * by skill group. CodesOfGroup and FillGroup share one test, in which group 0 lets every skill
 * through. FillByGroupOrder instead gathers pointers to the skills in range, orders them by group
 * and then adds their names and codes.
 */
#include "uSkillType.h"

#include <algorithm>

void TSkill::SetDefaults() {
    TAtom::SetDefaults();
    SkillGroup = 0;
    Penalty = 0;
    Ident.clear();
    Formula.clear();
    Resist = 0;
}

void TSkill::LoadFromFile(TReader& reader) {
    TAtom::LoadFromFile(reader);
    SkillGroup = reader.ReadInt32();
    Penalty = reader.ReadInt32();
    ReadScrambledString(reader, Ident);
    ReadScrambledString(reader, Formula);
    Resist = reader.ReadInt32();
}

void TSkill::SaveToFile(TWriter& writer) const {
    TAtom::SaveToFile(writer);
    writer.WriteInt32(SkillGroup);
    writer.WriteInt32(Penalty);
    WriteScrambledString(writer, Ident);
    WriteScrambledString(writer, Formula);
    writer.WriteInt32(Resist);
}

DynIntArray TSkillList::CodesOfGroup(int32_t skillGroup) const {
    return CodesWhere(
        [skillGroup](const TSkill& s) { return skillGroup == 0 || s.SkillGroup == skillGroup; });
}

TStringList* TSkillList::FillGroup(TStringList* list, int32_t skillGroup) const {
    return FillWhere(list, [skillGroup](const TSkill& s) {
        return skillGroup == 0 || s.SkillGroup == skillGroup;
    });
}

// A null list gives null back. Otherwise the list is cleared first, so with highestGroup at 0 or
// below it comes back empty.
TStringList* TSkillList::FillByGroupOrder(TStringList* list, int32_t highestGroup) const {
    if (!list) return nullptr;
    list->Clear();
    if (highestGroup <= 0) return list;
    std::vector<const TSkill*> skills;
    int32_t top = 0;
    for (const auto& s : *this) {
        // Skills in group 0 or above highestGroup are left out, which also means the group codes
        // used as indexes below are at least 1.
        if (s.SkillGroup < 1 || s.SkillGroup > highestGroup) continue;
        skills.push_back(&s);
        top = std::max(top, s.SkillGroup);
    }
    std::vector<const TSkill*> ordered(skills.size());
    // Limits the size of the counting table to what the number of skills warrants: 10 skills allow
    // group codes up to 1064. Both branches give the same order.
    if (static_cast<size_t>(top) <= 4 * skills.size() + 1024) {
        // Group codes are handed out densely from 1, so a counting sort over them keeps this
        // linear; it is stable, which gives list order inside each group.
        std::vector<size_t> start(static_cast<size_t>(top) + 2, 0);
        // Counts are stored one slot above their group, so that the running sum leaves in start[g]
        // the number of skills in lower groups. Groups 2, 1, 2 give start = 0, 0, 1, 3.
        for (const TSkill* s : skills)
            ++start[static_cast<size_t>(s->SkillGroup) + 1];
        for (size_t g = 1; g < start.size(); ++g)
            start[g] += start[g - 1];
        // Each placement advances its group's slot. In the example the first skill goes to
        // position 1, the second to 0 and the third to 2.
        for (const TSkill* s : skills)
            ordered[start[static_cast<size_t>(s->SkillGroup)]++] = s;
    } else {
        // Sparse, very high group codes (only from a hand-made file): a stable sort instead.
        ordered = skills;
        std::stable_sort(ordered.begin(), ordered.end(), [](const TSkill* a, const TSkill* b) {
            return a->SkillGroup < b->SkillGroup;
        });
    }
    for (const TSkill* s : ordered)
        list->Add(s->Name.Str(), s->Code);
    return list;
}
