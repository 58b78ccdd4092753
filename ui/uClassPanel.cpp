/*
 * Shows a class's perk and its number of available skills per skill group, and writes both back.
 * Both methods cast without a check, so the element must be a TClass.
 */
#include "uClassPanel.h"

#include <QTableWidget>

#include "uClassType.h"
#include "uPanelUtils.h"
#include "uPerkType.h"

TClassPanel::TClassPanel(QWidget* parent)
    : TAllowancePanel(QStringLiteral("ceAdvBox7"), QStringLiteral("Классовая особенность"),
                      QStringLiteral("ceClassPerk"), QStringLiteral("ceClassSkills"),
                      pgClassFeature, parent) {}

void TClassPanel::ShowElement(TAtom& element) {
    const auto& cls = static_cast<const TClass&>(element);
    TFillGuard guard(filling_);
    ShowPerk(cls.Perk);
    FillGridNames();
    for (int row = 0; row < RowCount(); ++row) {
        const int32_t available = cls.AvailableIn(RowGroup(row));
        SetRowNumber(row, available != 0 ? QString::number(available) : QString());
    }
}

void TClassPanel::StoreElement(TAtom& element) {
    auto& cls = static_cast<TClass&>(element);
    StorePerk(cls.Perk);
    // The perk is stored each time, but an unedited grid leaves the skill list untouched; the
    // rebuild below would put it in row order.
    if (!gridEdited_) return;
    // Every row above 0, in skill-group order.
    cls.ClearSkills();
    for (int row = 0; row < RowCount(); ++row) {
        const int32_t available = RowNumber(row);
        if (available > 0) cls.AddSkills(RowGroup(row), available);
    }
}
