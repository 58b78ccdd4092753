// The kind box of a weapon: the perk it lends, its price and weight, and the attack editor that
// lists, adds, deletes and edits the weapon's attacks, writing every attack edit at once.
#pragma once

#include <functional>

#include "uKindPanel.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TWeapon;
struct TWeaponAttack;

// The text of an attack's line in the attack list: its name, or, for an unnamed attack, the kind,
// " / " and the skill's name when the skill exists, and " (дв. хват)" for a two-handed grip;
// "(неизвестно)" when all of that is empty.
QString AttackCaption(const TWeaponAttack& attack);

class TWeaponPanel : public TKindPanel {
    Q_OBJECT
  public:
    explicit TWeaponPanel(QWidget* parent = nullptr);

    void ShowElement(const TAtom& element) override;
    void ShowAgain(const TAtom& element) override;
    void StoreElement(TAtom& element) override;

  private:
    // The shown weapon while it still belongs to the current rule set, else nothing.
    const TWeapon* Weapon() const;
    void FillChoices();
    void ceAttackListClick();
    // Applies one control's change to the selected attack and writes the record back, as a step
    // of the document; field tells the control, so typing into one is one step.
    void StoreAttack(int field, const std::function<void(TWeaponAttack&)>& change);
    void sbAddAttackClick();
    void sbDeleteAttackClick();
    void ceWasModified();

    QComboBox* ceWeaponPerk;
    QLineEdit* ceWeaponPrice;
    QLineEdit* ceWeaponWeight;
    QListWidget* ceAttackList;
    QPushButton* sbAddAttack;
    QPushButton* sbDeleteAttack;
    QGroupBox* ceAttackBox;
    QLineEdit* ceAttackName;
    QComboBox* ceAttackKind;
    QCheckBox* ceAttackHold;
    QComboBox* ceAttackSkill;
    QComboBox* ceAttackCritTable;
    QLineEdit* ceAttackCritBonus;
    QLineEdit* ceAttackMinStrength;
    QLineEdit* ceAttackBonus;
    QLineEdit* ceAttackAP;
    QLineEdit* ceAttackReloadAP;
    QLineEdit* ceAttackRange;
    QLineEdit* ceAttackDmgCount;
    QLineEdit* ceAttackDmgDice;
    QLineEdit* ceAttackDmgBonus;

    const TWeapon* weapon_ = nullptr;
    int32_t weaponCode_ = 0;
};
