// Several rule sets open at once, each in a main window of its own: its own document, history,
// problem count and recovery file. A file shows in one window only: opening it again brings that
// window to the front. The program ends when its last window closes, each window asking first
// about its own unsaved changes. The panels find the set they show through RuleDocument(), which
// follows the window each event is for.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QMenu;
class TRuleEditForm;

class TWindows : public QObject {
    Q_OBJECT
  public:
    // The one list of the program's windows.
    static TWindows& Instance();

    // A main window joins the list (the first at start, each one opened later): its menu of the
    // open button gets "Открыть в новом окне…" and "Новый набор в новом окне", Ctrl+Shift+N makes
    // a new set in a new window.
    void Add(TRuleEditForm* form);
    QList<TRuleEditForm*> Windows() const;

    // A new window with a new rule set of its own, shown beside the active one.
    static TRuleEditForm* NewWindow();
    // Opens a rule-set file in a new window; the window that shows it already is brought to the
    // front instead. Returns the window that shows the file, none when it could not be opened.
    static TRuleEditForm* OpenInNewWindow(const QString& fileName);
    // The window (other than `except`) whose set is that file; none.
    static TRuleEditForm* WindowOf(const QString& fileName, const TRuleEditForm* except = nullptr);
    // Brings the window (other than `except`) that shows the file to the front; false when none
    // shows it.
    static bool BringToFront(const QString& fileName, const TRuleEditForm* except = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TWindows() = default;
    void AddMenuEntries(TRuleEditForm* form, QMenu* menu);

    QList<QPointer<TRuleEditForm>> windows_;
};
