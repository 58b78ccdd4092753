// The new-rule-set dialog: replaces the current rule set by an empty one or by the standard kernel.
#pragma once

#include <QWidget>

class QRadioButton;
class TRuleEditForm;

class TCreateForm : public QWidget {
    Q_OBJECT
  public:
    explicit TCreateForm(TRuleEditForm* mainForm);

  public slots:
    void sbOKClick();
    void sbCancelClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    TRuleEditForm* mainForm_;
    QRadioButton* rbKernel1;
    QRadioButton* rbKernel2;
};
