// Skill groups: what races and classes permit and what spells draw their demands from.
#pragma once

#include "uAtomType.h"

class TSkillGroup : public TAtom {
  public:
    static constexpr size_t MinRecordSize = MinHeadSize;
};

class TSkillGroupList : public TAtomList<TSkillGroup> {};
