// The armour panel: the item feature, price and weight of a piece of armour. Its group (the body
// part and weight class) is set when it is added and is not edited here.
#pragma once

#include "uItemPanel.h"

class TArmorPanel : public TGearPanel {
    Q_OBJECT
  public:
    explicit TArmorPanel(QWidget* parent = nullptr);

    void ShowElement(const TAtom& element) override;
    void StoreElement(TAtom& element) override;
};
