// What makes the editor at home on a desktop: keys for the tool bar's commands, shown in the
// buttons' hints; the recent-files menu of the open button; rule-set files dropped onto the window
// or named on the command line; the window's size, place and splitters kept from one run to the
// next.
#pragma once

#include <QObject>
#include <memory>

#include "uRecentFiles.h"

class QMenu;
class QMimeData;
class QWidget;
class TRuleEditForm;

// Escape closes the window, as it closes a dialog.
void CloseOnEscape(QWidget* window);

// The start of the editor after its application exists: the windows in their order, the main
// window shown, then (where a recovery folder is set) the offer of sets left by editors that
// ended without saving, then the file of the command line (if any, and none was recovered).
std::unique_ptr<TRuleEditForm> StartEditor(const QString& fileName);

class TDesktop : public QObject {
    Q_OBJECT
  public:
    // Gives the window its keys, the recent-files menu and file drops, and puts it where the last
    // run left it.
    explicit TDesktop(TRuleEditForm* form);

    TRecentFiles& RecentFiles() { return recent_; }
    QMenu* RecentMenu() const { return recentMenu_; }

    // Opens a rule-set file as the open command does once its dialog has named the file: the save
    // prompt first. A file that does not exist is said so.
    void OpenNamed(const QString& fileName);
    // Opens a file of the recent list; one that no longer exists is said so and leaves the list.
    void OpenRecent(const QString& fileName);

    // The window's size, place and splitters as the last run left them, never below the least
    // size; nothing without settings.
    void RestoreWindowState();
    void SaveWindowState() const;

    // The rule-set file (*.rules) among files dragged from a file manager; empty when none.
    static QString RulesFileOf(const QMimeData* data);

  public slots:
    // A file was opened or saved: it goes to the top of the recent list.
    void FileUsed(const QString& fileName);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void AddKeys();
    void FillRecentMenu();
    bool DragEvent(QWidget* target, QEvent* event);

    TRuleEditForm* form_;
    TRecentFiles recent_;
    QMenu* recentMenu_ = nullptr;
};
