// The new-rule-set dialog: replaces the current rule set by an empty one or by the standard kernel.
#pragma once

#include <QWidget>

class QRadioButton;
class TFileCommands;

class TCreateForm : public QWidget {
    Q_OBJECT
  public:
    // A dialog of the window; the new set goes through the file commands.
    TCreateForm(QWidget* window, TFileCommands& files);

  public slots:
    void sbOKClick();
    void sbCancelClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    TFileCommands& files_;
    QRadioButton* rbKernel1;
    QRadioButton* rbKernel2;
};
