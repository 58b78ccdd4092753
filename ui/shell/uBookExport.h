// The editor's command "Сохранить как книгу правил": writes the rule book (the whole current set
// as one readable HTML page) to a file the user chooses, then offers to open it in the browser.
// Writing the book leaves the set and its modified mark as they are.
#pragma once

#include <QString>
#include <functional>

class QUrl;
class TRuleEditForm;

class TBookExport {
  public:
    // Opens a page in the desktop's browser; false when that failed.
    using TOpener = std::function<bool(const QUrl& url)>;

    explicit TBookExport(TRuleEditForm& form);

    // Replaces the way the page is opened (tests put in their own).
    void SetOpener(TOpener opener) { opener_ = std::move(opener); }

    // The command: makes the panels' pending edits a step, asks for the file name through the
    // window's dialogs, writes the book and offers to open it. Returns the file written, empty
    // when the user cancelled or the write failed (the failure is shown in an error box).
    QString Run();

    // The preset name of the book: the rule set's file name with the extension .html.
    static QString BookFileName(const QString& ruleFileName);

  private:
    TRuleEditForm& form_;
    TOpener opener_;
};
