// The attribute box ceAdvBox1: formula name, formula, measure, absolute minimum, the start-only
// flag and, for primary attributes, the system attributes that give the minimum and maximum.
#pragma once

#include "uKindPanel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TElementChoiceModel;

class TAttrPanel : public TKindPanel {
    Q_OBJECT
  public:
    explicit TAttrPanel(QWidget* parent = nullptr);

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
    QComboBox* ceAttrMin;
    QComboBox* ceAttrMax;
    TElementChoiceModel* systemModel;  // the system attributes, shared by both lists
};
