// The race panel, and what it shares with the class panel: the feature-perk choice and the grid
// of skill groups with the number of skills each permits.
#pragma once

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

    // One row per skill group in list order with the given numbers (one a group); the grid is
    // hidden when there are none.
    void FillGrid(QVector<QString> numbers);

    QComboBox* perk_;
    TStringGrid* grid_;
    uint8_t perkGroup_;
    // A cell of the grid was edited since the element was shown; until then the stored
    // allowances are kept as they are, whatever the grid can show of them.
    bool gridEdited_ = false;
};

class TRacePanel : public TAllowancePanel {
    Q_OBJECT
  public:
    TRacePanel(TRuleDocument& document, QWidget* parent = nullptr);

    void ShowElement(const TAtom& element) override;
    void StoreElement(TAtom& element) override;
};
