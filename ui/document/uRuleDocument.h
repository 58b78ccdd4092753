// The editor's document: the current rule set, its file name and state, and the history of its
// changes. Every change of the set is one step made through the document: the step keeps the
// record bytes each element it touched had before and after (an element's own record, as its
// kind saves and loads it), so undoing and redoing put back exactly what was there. The tree, the
// panels and the main window follow the document's signals; nothing else writes the set.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QUndoStack>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "uRuleKinds.h"

class TRuleChange;
class TRuleCommand;
class TMessageList;

// An element of the set by its place: a list and the index in it (0 for the critical-fault
// table and for the general data). A place is true until an element is added to or taken out of
// that list before it.
struct TElementRef {
    RuleList List = rlNone;
    int32_t Index = -1;

    bool IsValid() const { return List != rlNone; }
    friend bool operator==(const TElementRef&, const TElementRef&) = default;
};
Q_DECLARE_METATYPE(TElementRef)

class TRuleDocument : public QObject {
    Q_OBJECT
  public:
    explicit TRuleDocument(QObject* parent = nullptr);
    ~TRuleDocument() override;

    // The rule set, to read. It changes only through steps of this document.
    const TRuleSet& Set() const { return *set_; }

    // The file the set was read from or saved to, and whether it has been neither yet.
    const std::string& FileName() const { return set_->FileName; }
    bool Unnamed() const { return set_->Unnamed; }
    // There are changes not yet saved: the set came new, the history is not at the step that was
    // saved (steps after it that repair dead references do not count), or the panels hold edits not
    // yet made into a step.
    bool Modified() const { return modified_; }

    // Makes another set the current one (open, new); the history starts empty. A set that comes
    // with its Modified flag set (a new one) stays modified until it is saved.
    void Replace(std::unique_ptr<TRuleSet> set);
    // Reads a rule-set file and makes its set the current one, as the editor keeps it: the
    // format version becomes the editor's, and outside the master edition a stamp below 1000 a
    // new one. When the file cannot be read or holds no rule set, nothing changes and the reason
    // comes back in the user's words; an empty text when the set was opened.
    QString Open(const QString& fileName);
    // Saves the set to a file (raises TFileError and changes nothing when that fails); the
    // present state is the saved one from then on. Says how the file was written.
    TSaveMode Save(const std::string& fileName);

    // The history. Undo and Redo first have the panels' pending edits made into a step.
    QUndoStack& History() { return history_; }
    void Undo();
    void Redo();
    // The history keeps at most this many steps and this many bytes of records; the oldest steps
    // go first.
    static constexpr int kStepLimit = 1000;
    static constexpr size_t kByteLimit = size_t{4} << 20;
    // The bytes the steps in the history hold.
    size_t HistoryBytes() const { return historyBytes_; }

    // Edits the panels hold and have not yet made into a step. They count for the modified mark;
    // Flush has the committer (set by the main window) make them into a step.
    void SetCommitter(std::function<void()> commit) { committer_ = std::move(commit); }
    void MarkPending();
    void ClearPending();
    bool Pending() const { return pending_; }
    void Flush();

    // Moves on with every change of the set (a step begun or ended, an undo, a redo, another
    // set), so that work spread over several events can tell whether the set is still the one it
    // began with. While a step is being made (Changing), the set is half changed.
    quint64 Revision() const { return revision_; }
    bool Changing() const { return openSteps_ > 0; }
    // Moves on with every change that may have touched one list (rlGeneral: the general data,
    // rlCritFault: the critical-fault table) - made, undone, redone or dropped - and with another
    // set: an index over a list's texts stays true while the list's revision stays. Revisions are
    // unique across documents.
    quint64 ListRevision(RuleList list) const;

    // The element at a place; none when there is no such place.
    const TAtom* Element(TElementRef ref) const;
    // The place of an element of a list, found through the code it had when last seen; the
    // element is compared by its address only, never read, so one that is gone gives an invalid
    // place.
    TElementRef RefOf(RuleList list, const TAtom* element, int32_t code) const;
    // The place of the element of a list with a code (the first of that code).
    TElementRef RefOfCode(RuleList list, int32_t code) const;

    // Steps of one element. Edit runs change on the element and makes a step when its record
    // changed; consecutive edits with the same merge key (above 0) on one element are one step,
    // so typing into a field is one step. Returns whether the element changed.
    bool Edit(TElementRef ref, const QString& text, const std::function<void(TAtom&)>& change,
              int mergeKey = 0, QObject* origin = nullptr);
    // Adds an element at the end of its list with the next code; init shapes it (its group) in
    // the same step. Returns its place.
    TElementRef Add(RuleList list, const std::function<void(TAtom&)>& init = nullptr,
                    QObject* origin = nullptr);
    // Adds a copy of an element at the end of its list, with the next code.
    TElementRef AddCopy(TElementRef source, QObject* origin = nullptr);
    // Takes elements out in one step, in the order given (the places as they are before the
    // step). first, when given, makes its changes in the same step before the elements go (the
    // references to them cleared).
    void Remove(std::vector<TElementRef> elements, const QString& text, QObject* origin = nullptr,
                const std::function<void(TRuleChange&)>& first = nullptr);

    // Validates the set into the message list. The references its check clears are one step of
    // the history, which leaves the modified mark as it was. True when no fault was found.
    bool Validate(TMessageList* messages, QObject* origin = nullptr);

    // A record of an element as the history keeps it, and putting one back (exactly: empty texts
    // stay empty). Restore resets the element first, so nothing of what it held remains.
    static std::string Snapshot(const TAtom& element);
    static void Restore(TAtom& element, std::string_view record);

  signals:
    // An element came into a list (added, or put back by an undo) at this place.
    void ElementInserted(TElementRef ref);
    // An element is about to leave its list; it is still there.
    void ElementAboutToBeRemoved(TElementRef ref);
    // An element has left its list from this place.
    void ElementRemoved(TElementRef ref);
    // An element changed (its code too, perhaps); origin is who made the step, none for an undo
    // or a redo.
    void ElementChanged(TElementRef ref, QObject* origin);
    // The general data changed.
    void GeneralChanged(QObject* origin);
    // The whole set was replaced (open, new).
    void SetReplaced();
    // The set has another file name (another set, or saved under a new name); FileName() tells
    // it. It comes after SetReplaced and after the modified mark of the save has changed.
    void FileNameChanged();
    void ModifiedChanged(bool modified);
    // After each step made, undone or redone, and after a replace: the set is not what it was.
    void Changed();
    // After an undo or a redo: the element the step was about (the general data, or nothing
    // when the step took the element out).
    void StepRevisited(TElementRef focus);

  private:
    friend class TRuleChange;
    friend class TRuleCommand;
    friend TRuleSet& RuleSet();

    TRuleSet& Data() { return *set_; }
    // The element at a place, to change in a step.
    TAtom* WritableElement(TElementRef ref);
    void Push(std::unique_ptr<TRuleCommand> command);
    void Trim();
    void UpdateModified();

    std::unique_ptr<TRuleSet> set_;
    QUndoStack history_;
    std::function<void()> committer_;
    bool pending_ = false;
    bool flushing_ = false;
    bool bornModified_ = false;
    bool modified_ = false;
    bool rebuilding_ = false;  // the history is being cleared or made again
    size_t historyBytes_ = 0;  // what the steps on the history hold, kept by the steps
    quint64 revision_ = 0;
    // Of ListRevision: the general data, the critical-fault table, then the lists.
    std::array<quint64, RuleListCount + 2> listRevisions_{};
    void TouchList(RuleList list);
    void TouchAll();
    int openSteps_ = 0;
};

// One step being made. Its changes are made on the set as they are asked for, each element's
// record kept as it was first; Commit puts the step on the history with the records as they are
// then. A step dropped without Commit is undone. Places are as they are at each call.
class TRuleChange {
  public:
    TRuleChange(TRuleDocument& document, QString text, QObject* origin = nullptr);
    ~TRuleChange();
    TRuleChange(const TRuleChange&) = delete;
    TRuleChange& operator=(const TRuleChange&) = delete;

    // The element to change in this step.
    TAtom& Edit(TElementRef ref);
    // An element that was changed already, with its record from before.
    void Changed(TElementRef ref, std::string before);
    // The set, to change its general data in this step (its lists go through the calls here).
    TRuleSet& General();
    // A new element at the end of a list with the next code; its place is then that of the last.
    TAtom& Append(RuleList list);
    // A copy of an element at the end of its list, with the next code.
    TAtom& AppendCopy(TElementRef source);
    // Takes an element out.
    void Remove(TElementRef ref);
    // Gives an element of a list another code; the list's LastCode follows a higher code.
    void SetCode(TElementRef ref, int32_t code);

    // Steps with the same key above 0 on the same one element merge.
    void SetMergeKey(int key) { mergeKey_ = key; }
    // A step that does not count as a change for the modified mark (a repair of references).
    void SetSilent(bool silent) { silent_ = silent; }
    // A step that is made even when it changes nothing: a decision to keep what is there (a
    // conflict of a merge settled by keeping ours), which undo takes back like any other.
    void SetKept(bool kept) { kept_ = kept; }
    void SetText(const QString& text) { text_ = text; }

    // Makes the step; false (and nothing on the history) when nothing changed.
    bool Commit();

  private:
    struct TOp;
    TOp& Record(int kind, TElementRef ref, TAtom* element);
    void NoteLastCode(RuleList list);
    void Revert();

    TRuleDocument& doc_;
    QString text_;
    QObject* origin_;
    std::vector<TOp> ops_;
    std::unordered_set<const TAtom*> touched_;  // the live elements ops_ keeps records of
    std::vector<std::pair<RuleList, int32_t>> lastCodes_;  // as they were before the step
    std::string generalBefore_;
    bool general_ = false;
    int mergeKey_ = 0;
    bool silent_ = false;
    bool kept_ = false;
    bool done_ = false;
};
