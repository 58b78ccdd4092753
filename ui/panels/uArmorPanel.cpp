/*
 * Passes an armour's perk, price and weight to the shared gear fields and back; both casts are
 * unchecked, so the element must be a TArmor.
 */
#include "uArmorPanel.h"

#include "uArmorType.h"

TArmorPanel::TArmorPanel(QWidget* parent)
    : TGearPanel(QStringLiteral("ceAdvBox9"), QStringLiteral("ceArmor"), parent) {}

void TArmorPanel::ShowElement(const TAtom& element) {
    const auto& armor = static_cast<const TArmor&>(element);
    ShowGear(armor.Perk, armor.Price, armor.Weight);
}

void TArmorPanel::StoreElement(TAtom& element) {
    auto& armor = static_cast<TArmor&>(element);
    StoreGear(armor.Perk, armor.Price, armor.Weight);
}
