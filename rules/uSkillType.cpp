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
    return FillWhere(
        list, [skillGroup](const TSkill& s) { return skillGroup == 0 || s.SkillGroup == skillGroup; });
}

TStringList* TSkillList::FillByGroupOrder(TStringList* list, int32_t highestGroup) const {
    if (!list) return nullptr;
    list->Clear();
    if (highestGroup <= 0) return list;
    // A stable sort by group gives the order of one pass per group in a single pass.
    std::vector<const TSkill*> skills;
    for (const auto& s : *this)
        if (s.SkillGroup >= 1 && s.SkillGroup <= highestGroup) skills.push_back(&s);
    std::stable_sort(skills.begin(), skills.end(), [](const TSkill* a, const TSkill* b) {
        return a->SkillGroup < b->SkillGroup;
    });
    for (const TSkill* s : skills) list->Add(s->Name, s->Code);
    return list;
}
