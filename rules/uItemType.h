// Items: equipment with a price, a weight and the perk they lend.
#pragma once

#include "uAtomType.h"

class TItem : public TAtom {
  public:
    TItem() : TAtom(TDefaultsFollow{}) { TItem::SetDefaults(); }

    int32_t Price = 0;
    int32_t Weight = 0;
    int32_t Perk = 0;

    void SetDefaults() override;
    void LoadFromFile(TReader& reader) override;
    void SaveToFile(TWriter& writer) const override;

    static constexpr size_t MinRecordSize = MinHeadSize + 12;
};

class TItemList : public TAtomList<TItem> {};
