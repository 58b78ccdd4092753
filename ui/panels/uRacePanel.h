// The race panel, and what it shares with the class panel: the feature-perk choice and the grid
// of skill groups with the number of skills each permits.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <cstdint>

#include "uKindPanel.h"

class QComboBox;
class TStringGrid;

// The feature perk and the " Разрешенные умения " grid: one row per skill group in list order,
// its name in column 0 and the number in column 1 ("Доступно").
class TAllowancePanel : public TKindPanel {
    Q_OBJECT
  protected:
    TAllowancePanel(const QString& boxName, const QString& perkLabel, const QString& perkName,
                    const QString& skillsTitle, const QString& gridName, uint8_t perkGroup,
                    TRuleDocument& document, QWidget* parent);

    // Fills the perk choice and selects the perk; a code that names no perk of the group
    // leaves nothing selected.
    void ShowPerk(int32_t perk);
    // The selected perk, or the element's own value when nothing is selected (the user cannot
    // clear a choice, so an empty one means a stored code the list does not offer).
    void StorePerk(int32_t& perk) const;

    // One row per skill group in list order, each row of a group the pairs name showing the
    // pair's text and every other row empty; the grid is hidden when there are no groups.
    // Returns the last row of the first pair's group, -1 for none. While the skill groups stay as
    // they were, only the cells that change are touched, so a show costs the same however many
    // groups there are.
    int FillGrid(const std::vector<std::pair<int32_t, QString>>& shown);

    QComboBox* perk_;
    TStringGrid* grid_;
    uint8_t perkGroup_;
    // A cell of the grid was edited since the element was shown; until then the stored
    // allowances are kept as they are, whatever the grid can show of them.
    bool gridEdited_ = false;

  private:
    // The revision of the skill groups the rows were made from, and whether their codes are all
    // different (each then names one row, found by the list's code index).
    quint64 groupsRevision_ = 0;
    bool groupsUnique_ = false;
};

class TRacePanel : public TAllowancePanel {
    Q_OBJECT
  public:
    TRacePanel(TRuleDocument& document, QWidget* parent = nullptr);

    void ShowElement(const TAtom& element) override;
    void StoreElement(TAtom& element) override;
};
