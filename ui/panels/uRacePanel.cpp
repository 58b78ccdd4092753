#include "uRacePanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "uFieldCaptions.h"
#include "uPanelUtils.h"
#include "uPerkType.h"
#include "uRaceType.h"
#include "uRuleDocument.h"
#include "uSkillGroupType.h"

TAllowancePanel::TAllowancePanel(const QString& boxName, const QString& perkLabel,
                                 const QString& perkName, const QString& skillsTitle,
                                 const QString& gridName, uint8_t perkGroup,
                                 TRuleDocument& document, QWidget* parent)
    : TKindPanel(boxName, document, parent), perkGroup_(perkGroup) {
    auto* label = new QLabel(perkLabel, this);
    perk_ = new QComboBox(this);
    perk_->setObjectName(perkName);
    perk_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    perk_->setMinimumContentsLength(12);
    TChoiceBox::Of(perk_);
    label->setBuddy(perk_);

    auto* skillsBox = new QGroupBox(skillsTitle, this);
    // Races and classes share the one table of allowance rows.
    grid_ = new TStringGrid(gridName, FieldCaption<TRace>("Skills.SkillGroup"),
                            FieldCaption<TRace>("Skills.Available"), skillsBox);
    grid_->setAlternatingRowColors(true);
    auto* boxLayout = new QVBoxLayout(skillsBox);
    boxLayout->addWidget(grid_);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(perk_, 0, 1);
    layout->addWidget(skillsBox, 1, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);

    connect(perk_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) emit Modified();
    });
    connect(grid_, &TStringGrid::Touched, this, [this] {
        if (!filling_) emit Modified();
    });
    connect(grid_, &TStringGrid::CellEdited, this, [this] {
        if (filling_) return;
        gridEdited_ = true;
        emit Modified();
    });
}

void TAllowancePanel::ShowPerk(int32_t perk) {
    QScopedValueRollback<bool> guard(filling_, true);
    ShowPerkChoice(perk_, Document(), perkGroup_, perk);
    SelectCode(perk_, perk);
}

void TAllowancePanel::StorePerk(int32_t& perk) const {
    perk = SelectedCode(perk_, perk);
}

void TAllowancePanel::FillGrid(QVector<QString> numbers) {
    QScopedValueRollback<bool> guard(filling_, true);
    gridEdited_ = false;
    const TSkillGroupList& groups = Set().SkillGroups;
    TEntryRefill rows(grid_->Rows());
    for (const TSkillGroup& group : groups)
        rows.Add(group.Code, group.Name);
    grid_->SetRows(rows, std::move(numbers));
    grid_->setVisible(grid_->RowCount() > 0);
}

TRacePanel::TRacePanel(TRuleDocument& document, QWidget* parent)
    : TAllowancePanel(QStringLiteral("ceAdvBox6"), FieldCaption<TRace>("Perk"),
                      QStringLiteral("ceRacePerk"), FieldTitle<TRace>("Skills"),
                      QStringLiteral("ceRaceSkills"), pgRacial, document, parent) {}

void TRacePanel::ShowElement(const TAtom& element) {
    const auto& race = static_cast<const TRace&>(element);
    QScopedValueRollback<bool> guard(filling_, true);
    ShowPerk(race.Perk);
    // The one group the race permits shows its number and is the current row.
    QVector<QString> numbers;
    numbers.reserve(Set().SkillGroups.Count());
    int current = -1;
    for (const TSkillGroup& group : Set().SkillGroups) {
        const bool permitted = group.Code == race.Skills.SkillGroup;
        if (permitted) current = int(numbers.size());
        numbers.append(permitted ? QString::number(race.Skills.Available) : QString());
    }
    FillGrid(std::move(numbers));
    grid_->SetCurrentRow(current);
}

void TRacePanel::StoreElement(TAtom& element) {
    auto& race = static_cast<TRace&>(element);
    StorePerk(race.Perk);
    grid_->CommitOpenEditor();
    if (!gridEdited_) return;
    // A race permits one skill group: the first row with a number above 0.
    race.Skills = {};
    for (int row = 0; row < grid_->RowCount(); ++row) {
        const int32_t available = grid_->RowNumber(row);
        if (available > 0) {
            race.Skills = {grid_->RowCode(row), available};
            break;
        }
    }
}
