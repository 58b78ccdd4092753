#include "uClassPanel.h"

#include <QScopedValueRollback>

#include "uClassType.h"
#include "uData.h"
#include "uPanelUtils.h"
#include "uPerkType.h"

TClassPanel::TClassPanel(QWidget* parent)
    : TAllowancePanel(QStringLiteral("ceAdvBox7"), QStringLiteral("Классовая особенность"),
                      QStringLiteral("ceClassPerk"), QStringLiteral("ceClassSkills"),
                      pgClassFeature, parent) {}

void TClassPanel::ShowElement(const TAtom& element) {
    const auto& cls = static_cast<const TClass&>(element);
    QScopedValueRollback<bool> guard(filling_, true);
    ShowPerk(cls.Perk);
    QVector<QString> numbers;
    numbers.reserve(RuleDocument().Set().SkillGroups.Count());
    for (const TSkillGroup& group : RuleDocument().Set().SkillGroups) {
        const int32_t available = cls.AvailableIn(group.Code);
        numbers.append(available != 0 ? QString::number(available) : QString());
    }
    FillGrid(std::move(numbers));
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
