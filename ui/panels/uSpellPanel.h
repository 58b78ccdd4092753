// The kind box of a spell: its requirements (skill group, circle and the skill values demanded),
// cost, support, casting speed, range, the region it reaches and its components.
#pragma once

#include <array>
#include <cstdint>

#include "uKindPanel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TSpell;
class TStringGrid;

class TSpellPanel : public TKindPanel {
    Q_OBJECT
  public:
    explicit TSpellPanel(QWidget* parent = nullptr);

    void ShowElement(const TAtom& element) override;
    void StoreElement(TAtom& element) override;

  private:
    // The shown spell while it still belongs to the current rule set, else nothing.
    const TSpell* Spell() const;
    // Rebuilds the demand grid for the chosen skill group from the shown spell's demands.
    void ceSpellSkillGroupChange();
    void UpdateVisibility();
    void ceWasModified();

    QGroupBox* ceSpellReqBox;
    QComboBox* ceSpellSkillGroup;
    QLineEdit* ceSpellCircle;
    TStringGrid* ceSpellDemands;
    QLineEdit* ceSpellCost;
    QComboBox* ceSpellSupport;
    QLineEdit* ceSpellSpeed;
    QComboBox* ceSpellSpeed2;
    QLineEdit* ceSpellRange;
    QGroupBox* ceSpellRegionBox;
    std::array<QCheckBox*, 4> ceSpellTarget{};
    QLabel* lbSpellArea;
    QComboBox* ceSpellArea;
    QLabel* lbSpellRadius;
    QLineEdit* ceSpellRadius;
    QGroupBox* ceSpellCompBox;
    std::array<QCheckBox*, 3> ceSpellComp{};
    QComboBox* ceSpellMaterial;

    const TSpell* spell_ = nullptr;
    int32_t spellCode_ = 0;
    // Whether the user changed the skill group or a demanded value since the show: only then are
    // the demands rebuilt from the grid at the store.
    bool demandsEdited_ = false;
};
