// The perk panel: a prize's number of choices and the change editor, which writes every edit of
// a change into the perk at once.
#pragma once

#include <cstdint>

#include "uKindPanel.h"
#include "uPerkType.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class TPerkPanel : public TKindPanel {
    Q_OBJECT
  public:
    TPerkPanel(TRuleDocument& document, QWidget* parent = nullptr);

    void ShowElement(const TAtom& element) override;
    void ShowAgain(const TAtom& element) override;
    void StoreElement(TAtom& element) override;

    // The line of the change list that stands for one change, with the names of the current set.
    QString ChangeCaption(const PerkChange& change) const;

  private:
    // The perk on show, as long as the current rule set still holds it under its code; the
    // change editor writes into nothing else.
    const TPerk* EditedPerk() const;
    // Shows the change of a line of the list in the parameter box (the change-list click).
    void ShowChange(int row);
    void FillChangeObjects(uint8_t kind);
    void ShowKindControls(uint8_t kind);
    void CheckKind(uint8_t kind);
    // Writes a change into the perk as a step of the document; field tells which control made it,
    // so typing into one control is one step.
    void WriteChange(int row, const PerkChange& change, int field);

    void KindClicked(uint8_t kind);
    void ObjectChosen();
    void DeltaEdited();
    void AddClicked();
    void DeleteClicked();

    QPushButton* addChange_;
    QPushButton* deleteChange_;
    QListWidget* changeList_;
    QGroupBox* changeBox_;
    QRadioButton* kindButtons_[4];
    // The object of a change: the kept choice of the list the change's kind names.
    QComboBox* objectChoice_;
    QLabel* deltaLabel_;
    QLineEdit* delta_;
    QLabel* countLabel_;
    QLineEdit* count_;

    const TPerk* perk_ = nullptr;
    int32_t perkCode_ = 0;
};
