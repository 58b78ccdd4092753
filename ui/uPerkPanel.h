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
class TChoiceModels;

class TPerkPanel : public TKindPanel {
    Q_OBJECT
  public:
    explicit TPerkPanel(QWidget* parent = nullptr);

    void ShowElement(TAtom& element) override;
    void StoreElement(TAtom& element) override;

    // The line of the change list that stands for one change, with the names of the current set.
    static QString ChangeCaption(const PerkChange& change);

  private:
    // The perk on show, as long as the current rule set still holds it under its code; the
    // change editor writes into nothing else.
    TPerk* EditedPerk() const;
    // Shows the change of a line of the list in the parameter box (the change-list click).
    void ShowChange(int row);
    void FillChangeObjects(uint8_t kind);
    void ShowKindControls(uint8_t kind);
    void CheckKind(uint8_t kind);
    void WriteChange(int row, const PerkChange& change);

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
    QComboBox* objectChoice_;
    // The object choices of each kind of change, kept while the perk panel lives.
    TChoiceModels* objectModels_;
    QLabel* deltaLabel_;
    QLineEdit* delta_;
    QLabel* countLabel_;
    QLineEdit* count_;

    TPerk* perk_ = nullptr;
    int32_t perkCode_ = 0;
    // Set while controls are filled from the perk: nothing is then written or reported.
    bool filling_ = false;
};
