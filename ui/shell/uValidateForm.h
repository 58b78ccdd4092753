// The validation window: the messages of the last validation of the current rule set, each line
// carrying the anchor of the tree node it is about, with a jump to that node. The window keeps the
// message list itself and shows it through a model, which makes the text of a line only when the
// view draws it: a list of many long lines costs no more than the message list.
#pragma once

#include <QWidget>

#include "uUtils.h"

class QListView;
class QToolButton;
class TMessageModel;
class TRuleEditForm;

class TValidateForm : public QWidget {
    Q_OBJECT
  public:
    explicit TValidateForm(TRuleEditForm* mainForm);

    // Validates the current rule set as it is stored and shows its messages.
    void RunValidation();
    // Shows the lines of a message list, each with its anchor; the window keeps the list.
    void ShowMessages(TMessageList messages);

    QListView* ErrorList() const { return ceErrList; }
    // The lines shown.
    int LineCount() const;
    QString LineText(int row) const;

  public slots:
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void ceErrListDblClick();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    TRuleEditForm* mainForm_;
    QListView* ceErrList;
    TMessageModel* messages_;
};
