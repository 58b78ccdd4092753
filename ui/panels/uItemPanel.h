// The item panel, and what it shares with the armour panel: the item feature a piece of
// equipment lends its owner, its price and its weight.
#pragma once

#include <cstdint>

#include "uKindPanel.h"

class QComboBox;
class QLineEdit;

// "Влияние на персонажа", "Номинальная цена (см)" and "Вес (ф)"; the controls are named by a
// prefix ("ceItem" gives ceItemPerk, ceItemPrice, ceItemWeight).
class TGearPanel : public TKindPanel {
    Q_OBJECT
  protected:
    TGearPanel(const QString& boxName, const QString& prefix, QWidget* parent);

    void ShowGear(int32_t perk, int32_t price, int32_t weight);
    // Price and weight are read at least 0, but only when the user edited them, so a value the
    // panel cannot produce (a negative number from a file) stays as it was; the perk choice keeps
    // a code it does not offer while nothing is chosen.
    void StoreGear(int32_t& perk, int32_t& price, int32_t& weight) const;

  private:
    QComboBox* perk_;
    QLineEdit* price_;
    QLineEdit* weight_;
};

class TItemPanel : public TGearPanel {
    Q_OBJECT
  public:
    explicit TItemPanel(QWidget* parent = nullptr);

    void ShowElement(const TAtom& element) override;
    void StoreElement(TAtom& element) override;
};
