// The editor's file commands: open, save, save as and a new set, each after the question whether
// to save the changes it would replace. They work on the document and ask through the dialogs
// seam, which they hold; the main window, the new-set form, the desktop (recent files, drops, the
// command line) and the rule book all go through them.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "uDialogs.h"

class QWidget;
class TRuleDocument;
class TRuleSet;

class TFileCommands : public QObject {
    Q_OBJECT
  public:
    // The window is the parent of the questions and file dialogs.
    TFileCommands(TRuleDocument& document, QWidget* window);
    ~TFileCommands() override;

    // The seam of every message box and file dialog.
    TDialogs& Dialogs() { return *dialogs_; }
    void SetDialogs(std::unique_ptr<TDialogs> dialogs) { dialogs_ = std::move(dialogs); }
    QWidget* Window() const { return window_; }
    // Tells whether another window shows a file already, and brings it to the front then; such a
    // file is not opened here again.
    void SetShownElsewhere(std::function<bool(const QString& fileName)> shown) {
        shownElsewhere_ = std::move(shown);
    }

    // Saves when needed: always when forced, else only when the set is modified (with the
    // question first when asked; No goes on without saving). The file dialog comes when saving
    // under a new name or when the set has none yet. The panels' pending edits become a step
    // first. False when the caller must not go on (cancelled, or saving failed).
    bool SaveIfNeeded(bool force, bool ask, bool saveAs);
    // Opens a rule-set file (the open command after its dialog and save prompt); a file that
    // cannot be opened is said so and the set stays, one another window shows is brought to the
    // front there. True when it was opened here.
    bool Open(const QString& fileName);
    // The open command: the file dialog, the save prompt, then the file.
    void OpenChosen();
    // Makes a new set the current one after the save prompt; false when the user cancelled.
    bool New(std::unique_ptr<TRuleSet> set);

  signals:
    // A rule-set file was opened or saved.
    void FileUsed(const QString& fileName);
    // The changes of the set were dealt with: saved, given up at the prompt, or a file opened.
    void Settled();
    // A file is being read (true) and then no longer (false), so the window can say so.
    void Reading(bool reading);

  private:
    TRuleDocument& doc_;
    QWidget* window_;
    std::unique_ptr<TDialogs> dialogs_;
    std::function<bool(const QString&)> shownElsewhere_;
};
