// The one seam through which the editor asks the user: message boxes and file dialogs. The main
// window owns one; tests put in their own to answer without a person.
#pragma once

#include <QString>

class QWidget;

class TDialogs {
  public:
    enum Answer { Yes, No, Cancel };

    virtual ~TDialogs() = default;

    // Confirmation box with Yes, No and Cancel (the save prompt).
    virtual Answer Confirm(QWidget* parent, const QString& text) = 0;
    // Warning box with Yes and No (the delete question); true for Yes.
    virtual bool AskWarning(QWidget* parent, const QString& text) = 0;
    // Question box with Yes and No, Yes the default (an offer); true for Yes.
    virtual bool Ask(QWidget* parent, const QString& text) = 0;
    // Error box with the single button Cancel (refusals, failed load or save).
    virtual void Error(QWidget* parent, const QString& text) = 0;
    // Warning box with the single button OK (the replaced stamp).
    virtual void Warning(QWidget* parent, const QString& text) = 0;
    // The open dialog; an empty text when the user cancels.
    virtual QString OpenFileName(QWidget* parent) = 0;
    // The save dialog with its title and the preset file name; an empty text when cancelled.
    virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& preset) = 0;
    // The save dialog of the rule book (an HTML page) with the preset file name; an empty text
    // when cancelled.
    virtual QString SaveBookName(QWidget* parent, const QString& preset) = 0;
};

// Message boxes and file dialogs of the desktop.
class TStdDialogs : public TDialogs {
  public:
    Answer Confirm(QWidget* parent, const QString& text) override;
    bool AskWarning(QWidget* parent, const QString& text) override;
    bool Ask(QWidget* parent, const QString& text) override;
    void Error(QWidget* parent, const QString& text) override;
    void Warning(QWidget* parent, const QString& text) override;
    QString OpenFileName(QWidget* parent) override;
    QString SaveFileName(QWidget* parent, const QString& title, const QString& preset) override;
    QString SaveBookName(QWidget* parent, const QString& preset) override;
};
