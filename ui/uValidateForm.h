// The validation window: the messages of the last validation of the current rule set, each line
// carrying the anchor of the tree node it is about, with a jump to that node.
#pragma once

#include <QWidget>

class QListWidget;
class QToolButton;
class TRuleEditForm;
class TStringList;

class TValidateForm : public QWidget {
    Q_OBJECT
  public:
    explicit TValidateForm(TRuleEditForm* mainForm);

    // Validates the current rule set as it is stored and shows its messages.
    void RunValidation();
    // Shows the lines of a message list, each with its anchor.
    void ShowMessages(const TStringList& messages);

    QListWidget* ErrorList() const { return ceErrList; }

  public slots:
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void ceErrListDblClick();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    TRuleEditForm* mainForm_;
    QListWidget* ceErrList;
};
