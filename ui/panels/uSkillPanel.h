// The skill box ceAdvBox5: armour penalty factor, formula name, formula of the initial value and
// the secondary attribute that resists the skill.
#pragma once

#include "uKindPanel.h"

class QComboBox;
class QLineEdit;

class TSkillPanel : public TKindPanel {
    Q_OBJECT
  public:
    TSkillPanel(TRuleDocument& document, QWidget* parent = nullptr);

    void ShowElement(const TAtom& element) override;
    void StoreElement(TAtom& element) override;

  private:
    QLineEdit* ceSkillPenalty;
    QLineEdit* ceSkillIdent;
    QLineEdit* ceSkillFormula;
    QComboBox* ceSkillResist;  // "(отсутствует)" and the secondary attributes
};
