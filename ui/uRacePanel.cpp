/*
 * Lets the user edit the perk of a race and the one skill group it permits. The base panel builds
 * a perk drop-down and a grid with one row per skill group; the race panel moves values between
 * these widgets and a TRace. ShowElement fills the widgets under the filling_ flag, so that its
 * own changes do not count as edits. Later changes by the user emit Modified, and StoreElement
 * rewrites the skills when gridEdited_ says that a cell changed.
 */
#include "uRacePanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "uData.h"
#include "uPanelUtils.h"
#include "uPerkType.h"
#include "uRaceType.h"
#include "uSkillGroupType.h"

TAllowancePanel::TAllowancePanel(const QString& boxName, const QString& perkLabel,
                                 const QString& perkName, const QString& gridName,
                                 uint8_t perkGroup, QWidget* parent)
    : TKindPanel(boxName, parent), perkGroup_(perkGroup) {
    auto* label = new QLabel(perkLabel, this);
    perk_ = new QComboBox(this);
    perk_->setObjectName(perkName);
    // The width follows the 12 characters set below instead of the longest entry, so a long perk
    // name does not widen the panel.
    perk_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    perk_->setMinimumContentsLength(12);
    label->setBuddy(perk_);

    auto* skillsBox = new QGroupBox(QStringLiteral(" Разрешенные умения "), this);
    grid_ = new QTableWidget(0, 2, skillsBox);
    grid_->setObjectName(gridName);
    grid_->setHorizontalHeaderLabels({QStringLiteral("Группа умений"), QStringLiteral("Доступно")});
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    grid_->setColumnWidth(1, 80);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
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
    // A click reports Modified but leaves gridEdited_ alone, so a click by itself does not make
    // StoreElement rewrite the skills.
    connect(grid_, &QTableWidget::cellClicked, this, [this] {
        if (!filling_) emit Modified();
    });
    // The grid also sends itemChanged when code sets a cell text, so without the filling_ test
    // merely showing a race would count as an edit.
    connect(grid_, &QTableWidget::itemChanged, this, [this] {
        if (filling_) return;
        gridEdited_ = true;
        emit Modified();
    });
}

void TAllowancePanel::ShowPerk(int32_t perk) {
    TFillGuard guard(filling_);
    FillPerkChoice(perk_, perkGroup_);
    SelectCode(perk_, perk);
}

void TAllowancePanel::StorePerk(int32_t& perk) const {
    perk = SelectedCode(perk_, perk);
}

// Rebuilds the rows in the order of the rule set's skill groups and drops the old cells, so
// numbers have to be set after this call. It also starts a new edit state by clearing gridEdited_.
void TAllowancePanel::FillGridNames() {
    TFillGuard guard(filling_);
    gridEdited_ = false;
    const TSkillGroupList& groups = RuleSet().SkillGroups;
    grid_->clearContents();
    grid_->setRowCount(groups.Count());
    int row = 0;
    for (const TSkillGroup& group : groups) {
        auto* name = new QTableWidgetItem(ToQt(group.Name));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The group code travels with the name cell, so RowGroup can map a row back to its group
        // without searching the rule set.
        name->setData(Qt::UserRole, group.Code);
        grid_->setItem(row, 0, name);
        auto* number = new QTableWidgetItem;
        number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->setItem(row, 1, number);
        ++row;
    }
    if (groups.Count() > 0) grid_->setCurrentCell(0, 1);
    grid_->setVisible(groups.Count() > 0);
}

int TAllowancePanel::RowCount() const {
    return grid_->rowCount();
}

// Needs a row made by FillGridNames, as the name cell is used without a null test.
int32_t TAllowancePanel::RowGroup(int row) const {
    return grid_->item(row, 0)->data(Qt::UserRole).toInt();
}

void TAllowancePanel::SetRowNumber(int row, const QString& text) {
    TFillGuard guard(filling_);
    grid_->item(row, 1)->setText(text);
}

int32_t TAllowancePanel::RowNumber(int row) const {
    const QTableWidgetItem* cell = grid_->item(row, 1);
    return cell ? ReadInt(cell->text(), 0) : 0;
}

TRacePanel::TRacePanel(QWidget* parent)
    : TAllowancePanel(QStringLiteral("ceAdvBox6"), QStringLiteral("Расовая особенность"),
                      QStringLiteral("ceRacePerk"), QStringLiteral("ceRaceSkills"), pgRacial,
                      parent) {}

void TRacePanel::ShowElement(TAtom& element) {
    const auto& race = static_cast<const TRace&>(element);
    TFillGuard guard(filling_);
    ShowPerk(race.Perk);
    FillGridNames();
    for (int row = 0; row < RowCount(); ++row) {
        // When no row has the race's group, the number cells stay empty, and the stored skills
        // survive as long as the grid is not edited.
        if (RowGroup(row) != race.Skills.SkillGroup) continue;
        SetRowNumber(row, QString::number(race.Skills.Available));
        grid_->setCurrentCell(row, 1);
    }
}

// The element must be a TRace, because the cast is unchecked.
void TRacePanel::StoreElement(TAtom& element) {
    auto& race = static_cast<TRace&>(element);
    StorePerk(race.Perk);
    if (!gridEdited_) return;
    // A race permits one skill group: the first row with a number above 0.
    race.Skills = {};
    // With the numbers 0, 3 and 5 from the top, the second row's group is stored with 3 and the 5
    // is dropped. With no number above 0, Skills keeps the empty value set above.
    for (int row = 0; row < RowCount(); ++row) {
        const int32_t available = RowNumber(row);
        if (available > 0) {
            race.Skills = {RowGroup(row), available};
            break;
        }
    }
}
