/*
 * Shows and stores a feature perk together with a grid of skill groups and the number of skills
 * each permits. A derived panel fills both through ShowPerk and FillGrid, and TRacePanel reduces
 * the grid to the single group a race holds. filling_ keeps the panel's own filling from counting
 * as an edit, and gridEdited_ decides whether storing may replace the allowances at all.
 */
#include "uRacePanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <unordered_set>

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
    // Only an edited cell sets gridEdited_; Touched reports a modification but leaves the stored
    // allowances protected.
    connect(grid_, &TStringGrid::CellEdited, this, [this] {
        if (filling_) return;
        gridEdited_ = true;
        emit Modified();
    });
}

void TAllowancePanel::ShowPerk(int32_t perk) {
    QScopedValueRollback<bool> guard(filling_, true);
    // The entries have to be in place before the code can be selected among them.
    ShowPerkChoice(perk_, Document(), perkGroup_, perk);
    SelectCode(perk_, perk);
}

void TAllowancePanel::StorePerk(int32_t& perk) const {
    // The present value is passed in as the fallback, so perk must hold the element's own code on
    // entry.
    perk = SelectedCode(perk_, perk);
}

int TAllowancePanel::FillGrid(const std::vector<std::pair<int32_t, QString>>& shown) {
    QScopedValueRollback<bool> guard(filling_, true);
    gridEdited_ = false;
    const TSkillGroupList& groups = Set().SkillGroups;
    const quint64 revision = Document().ListRevision(rlSkillGroups);
    // The rows can be reused only if the groups have not changed, each code names one row and the
    // grid still has a row for each group. If one of these fails, or ShowValuesOnly refuses, the
    // rows are built anew below.
    if (revision == groupsRevision_ && groupsUnique_ && grid_->RowCount() == groups.Count()) {
        std::vector<std::pair<int, QString>> cells;
        cells.reserve(shown.size());
        for (const auto& [code, text] : shown)
            cells.emplace_back(groups.IndexOfCode(code), text);
        if (grid_->ShowValuesOnly(cells)) return cells.empty() ? -1 : cells.front().first;
    }
    QVector<QString> numbers(groups.Count());
    TEntryRefill rows(grid_->Rows());
    std::unordered_set<int32_t> codes;
    int first = -1;
    int row = 0;
    for (const TSkillGroup& group : groups) {
        rows.Add(group.Code, group.Name);
        codes.insert(group.Code);
        for (const auto& [code, text] : shown)
            if (code == group.Code) {
                numbers[row] = text;
                // Comparing addresses singles out the first pair itself, whatever its code. With
                // group codes 4, 7, 4 and a first pair of code 4, first becomes 0 and then 2, so
                // the last such row is returned.
                if (&text == &shown.front().second) first = row;
                break;
            }
        ++row;
    }
    grid_->SetRows(rows, std::move(numbers));
    grid_->setVisible(grid_->RowCount() > 0);
    groupsRevision_ = revision;
    // Codes 4, 7, 4 leave two in the set against three groups, so the next call builds the rows
    // again.
    groupsUnique_ = codes.size() == static_cast<size_t>(groups.Count());
    return first;
}

TRacePanel::TRacePanel(TRuleDocument& document, QWidget* parent)
    : TAllowancePanel(QStringLiteral("ceAdvBox6"), FieldCaption<TRace>("Perk"),
                      QStringLiteral("ceRacePerk"), FieldTitle<TRace>("Skills"),
                      QStringLiteral("ceRaceSkills"), pgRacial, document, parent) {}

void TRacePanel::ShowElement(const TAtom& element) {
    const auto& race = static_cast<const TRace&>(element);
    // The guard also covers SetCurrentRow at the end, which comes after FillGrid's own guard is
    // gone.
    QScopedValueRollback<bool> guard(filling_, true);
    ShowPerk(race.Perk);
    // The one group the race permits shows its number and is the current row.
    const int current =
        FillGrid({{race.Skills.SkillGroup, QString::number(race.Skills.Available)}});
    grid_->SetCurrentRow(current);
}

void TRacePanel::StoreElement(TAtom& element) {
    auto& race = static_cast<TRace&>(element);
    StorePerk(race.Perk);
    // A number still being typed has to reach the grid before gridEdited_ is tested and the rows
    // are read.
    grid_->CommitOpenEditor();
    if (!gridEdited_) return;
    // A race permits one skill group: the first row with a number above 0.
    race.Skills = {};
    // Rows with 0, 3 and 5 store the second group with 3 and ignore the 5. If no number is above
    // 0, Skills stays cleared.
    for (int row = 0; row < grid_->RowCount(); ++row) {
        const int32_t available = grid_->RowNumber(row);
        if (available > 0) {
            race.Skills = {grid_->RowCode(row), available};
            break;
        }
    }
}
