#include "uClassPanel.h"

#include <QScopedValueRollback>

#include "uClassType.h"
#include "uFieldCaptions.h"
#include "uPanelUtils.h"
#include "uPerkType.h"
#include "uRuleDocument.h"

TClassPanel::TClassPanel(TRuleDocument& document, QWidget* parent)
    // The description gives a class's skills no caption: the box keeps the race's title.
    : TAllowancePanel(QStringLiteral("ceAdvBox7"), FieldCaption<TClass>("Perk"),
                      QStringLiteral("ceClassPerk"), QStringLiteral(" Разрешенные умения "),
                      QStringLiteral("ceClassSkills"), pgClassFeature, document, parent) {}

void TClassPanel::ShowElement(const TAtom& element) {
    const auto& cls = static_cast<const TClass&>(element);
    QScopedValueRollback<bool> guard(filling_, true);
    ShowPerk(cls.Perk);
    // Each group the class lists shows what the class allows in it (its first row for the
    // group), unless that is 0.
    std::vector<std::pair<int32_t, QString>> shown;
    for (const auto& allowance : cls.Skills) {
        const int32_t available = cls.AvailableIn(allowance.SkillGroup);
        if (available != 0 && available == allowance.Available)
            shown.emplace_back(allowance.SkillGroup, QString::number(available));
    }
    FillGrid(shown);
    grid_->SetCurrentRow(0);
}

void TClassPanel::StoreElement(TAtom& element) {
    auto& cls = static_cast<TClass&>(element);
    StorePerk(cls.Perk);
    grid_->CommitOpenEditor();
    if (!gridEdited_) return;
    // Every row above 0, in skill-group order.
    cls.ClearSkills();
    for (int row = 0; row < grid_->RowCount(); ++row) {
        const int32_t available = grid_->RowNumber(row);
        if (available > 0) cls.AddSkills(grid_->RowCode(row), available);
    }
}
