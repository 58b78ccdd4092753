// The menu of every command of the window: a button at the start of the tool bar opens it, and
// so do Alt (pressed and let go alone) and F10. Each entry names its command as the tool bar's
// hint does, with its key, so everything can be reached from the keyboard.
#pragma once

#include <QObject>

class QMenu;
class QToolButton;
class TRuleEditForm;

class TCommandMenu : public QObject {
    Q_OBJECT
  public:
    // Puts the button at the start of the form's tool bar; the entries are made each time the
    // menu opens, from the tool bar's buttons as they stand (their hints and enabled state).
    explicit TCommandMenu(TRuleEditForm* form);

    QMenu* Menu() const { return menu_; }
    // Opens the menu under its button.
    void Open();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Fill();

    TRuleEditForm* form_;
    QToolButton* button_ = nullptr;
    QMenu* menu_ = nullptr;
    bool altAlone_ = false;  // Alt is down and no other key came with it
};
