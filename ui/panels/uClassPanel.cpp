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
    QVector<QString> numbers;
    numbers.reserve(Set().SkillGroups.Count());
    for (const TSkillGroup& group : Set().SkillGroups) {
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
