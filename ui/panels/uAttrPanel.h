// The attribute box ceAdvBox1: formula name, formula, measure, absolute minimum, the start-only
// flag and, for primary attributes, the system attributes that give the minimum and maximum.
#pragma once

#include "uKindPanel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class TAttrPanel : public TKindPanel {
    Q_OBJECT
  public:
    TAttrPanel(TRuleDocument& document, QWidget* parent = nullptr);

    void ShowElement(const TAtom& element) override;
    void StoreElement(TAtom& element) override;

  private:
    QLineEdit* ceAttrAbsMin;
    QLineEdit* ceAttrIdent;
    QLineEdit* ceAttrFormula;
    QLineEdit* ceAttrMeasure;
    QCheckBox* ceAttrStartOnly;
    QLabel* lbAttrMin;
    QLabel* lbAttrMax;
    QComboBox* ceAttrMin;  // both offer the system attributes
    QComboBox* ceAttrMax;
};
