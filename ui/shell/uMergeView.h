// The merge view: a three-way merge of rule sets settled in the editor (yart-editor --merge BASE
// OURS THEIRS -o OUT, as git's merge tool). The document holds the best merge the core makes:
// every change that does not conflict, and ours at each conflict. The panel "Конфликты (N)" lists
// each conflict with its three values in the panels' words; "Взять наше" and "Взять их" settle
// one in a step of the document, as does an edit of the element in its panel; whether a conflict
// is settled is read from the document and its history, so undo and redo move it back and forth.
#pragma once

#include <QDockWidget>
#include <QSet>
#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "uMerge.h"
#include "uRuleDocument.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class TRuleEditForm;

// The three versions of a set, their merge and where its conflicts stand in the document.
class TMergeSession : public QObject {
    Q_OBJECT
  public:
    // How a conflict stands: not yet settled, settled with ours, with theirs, or by an edit.
    enum class TState { Open, Ours, Theirs, Edited };

    // Merges the three sets; the merge is then to be handed to the document (TakeMerged, then
    // Attach). Raises TMergeError when the merge cannot be made.
    TMergeSession(std::unique_ptr<TRuleSet> base, std::unique_ptr<TRuleSet> ours,
                  std::unique_ptr<TRuleSet> theirs, QObject* parent = nullptr);
    ~TMergeSession() override;

    std::unique_ptr<TRuleSet> TakeMerged();
    // Follows the document, which holds the merge from now on.
    void Attach(TRuleDocument& document);
    // The document's set is no longer the merge (another set was opened): the session ends.
    bool Detached() const { return doc_ == nullptr; }

    int Count() const { return int(conflicts_.size()); }
    int OpenCount() const;
    const TMergeConflict& Conflict(int i) const { return conflicts_[size_t(i)]; }
    TState State(int i) const;
    // Where the conflict's element is in the document; invalid when it is not there (removed),
    // and for the general data {liGeneral, 0} or the critical-fault table.
    TElementRef Place(int i) const;

    // The texts of one conflict: the element, the field, and the values of base, ours and theirs
    // as the panels show them.
    QString ElementText(int i) const;
    QString FieldText(int i) const;
    QString ValueText(int i, int side) const;  // 0 base, 1 ours, 2 theirs

    // "Умение «Ножи» их ветки получило код 13", one for each element that was renumbered.
    QStringList RenumberedTexts() const;

    // Settles a conflict, each in one step of the document.
    void TakeOurs(int i);
    void TakeTheirs(int i);

  signals:
    // A conflict may stand otherwise (after every step, undo and redo).
    void StatesChanged();

  private:
    struct TTracked {
        const TAtom* Element = nullptr;  // the document's element at the start, by address only
        int32_t Code = 0;
    };
    TValue Current(int i, TElementRef place) const;
    bool KeptActive(int i) const;
    QString KeepText(int i) const;
    // Puts the codes theirs' renumbered elements took into the references of one field (all the
    // fields for an empty key) of an element or the general data taken from theirs.
    void Renumber(TRuleSet& set, RuleList list, TAtom* element, std::string_view key) const;
    void RefreshKept();
    // Gives the field of a conflict a value in a step; theirs' values name the renumbered
    // elements by their new codes.
    void SetField(TRuleChange& step, int i, TElementRef place, const TValue& value,
                  bool theirs) const;

    std::unique_ptr<TRuleSet> base_, ours_, theirs_;
    TMergeResult result_;
    std::vector<TMergeConflict> conflicts_;
    std::vector<TTracked> tracked_;
    std::array<std::unordered_map<int32_t, int32_t>, RuleListCount> renames_;
    TRuleDocument* doc_ = nullptr;
    QSet<QString> kept_;  // the texts of the steps up to the history's present index
};

// The panel "Конфликты (N)".
class TMergePanel : public QDockWidget {
    Q_OBJECT
  public:
    TMergePanel(TMergeSession& session, QWidget* parent = nullptr);

    QTreeWidget* List() const { return list_; }
    // The conflict of the selected row, -1 for none.
    int Selected() const;
    void Select(int conflict);

  signals:
    void Jump(TElementRef ref);

  private:
    void Refresh();
    void TakeOurs();
    void TakeTheirs();
    void GoToSelected();

    TMergeSession& session_;
    QTreeWidget* list_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* renumbered_ = nullptr;
    QPushButton* ours_ = nullptr;
    QPushButton* theirs_ = nullptr;
    QPushButton* goTo_ = nullptr;
};

// The merge view on a main window: the session, its panel, and how the editor ends: Save writes
// OUT and, with every conflict settled, closes the window; closing with conflicts left asks
// first. ExitCode is 0 when the file holds a merge with every conflict settled, else 1 (git then
// keeps the file unmerged).
class TMergeMode : public QObject {
    Q_OBJECT
  public:
    TMergeMode(TRuleEditForm& form, std::unique_ptr<TMergeSession> session, const QString& outName);

    TMergeSession& Session() const { return *session_; }
    TMergePanel* Panel() const { return panel_; }
    int ExitCode() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TRuleEditForm& form_;
    std::unique_ptr<TMergeSession> session_;
    TMergePanel* panel_ = nullptr;
    std::string outName_;
};

// Makes the merge of a session the document of a main window, to be saved to outName, with the
// panel of its conflicts.
TMergeMode* OpenMerge(TRuleEditForm& form, std::unique_ptr<TMergeSession> session,
                      const QString& outName);

// Opens the main window on the merge of three files, to be saved to outName. On a file that cannot
// be read, or a merge that cannot be made, prints why and returns nothing.
std::unique_ptr<TRuleEditForm> StartMergeEditor(const QString& base, const QString& ours,
                                                const QString& theirs, const QString& outName);

// Brings an element of another set into the document in a step, at the end of its list with the
// code it has there (LastCode follows only a higher code).
TAtom& BringInElement(TRuleChange& step, const TRuleDocument& doc, RuleList list,
                      const TAtom& source);

// Makes a main window large enough for the panel of the merge or compare view beside its own.
void GiveRoomForPanel(QWidget& window);

// Reads a set for the merge and compare views, as yart-rules does (without the editor's changes
// on open); raises with the reason in Russian when it cannot be read or is no rule set.
std::unique_ptr<TRuleSet> ReadSetForComparison(const QString& fileName);
