// The compare view: the document set beside another version of it ("Сравнить с файлом…",
// "Сравнить с сохранённым", yart-editor --diff OLD NEW for git's diff tool). The differences are
// the core's diff (what yart-rules diff prints) from the other version to the document, made again
// after every change: the tree marks added and changed elements and the kinds that lost elements,
// a filter shows only those, and the panel "Сравнение" lists each changed field of the selected
// element with the other version's value beside it. Taking the other version's value of a field,
// of a whole element, or an element the document no longer has, is one step of the document.
#pragma once

#include <QDockWidget>
#include <memory>
#include <unordered_map>
#include <vector>

#include "uDiff.h"
#include "uRuleDocument.h"
#include "uRuleTree.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;
class TRuleEditForm;

// The differences between another version of a set and the document, kept up to date.
class TCompareSession : public QObject {
    Q_OBJECT
  public:
    TCompareSession(TRuleDocument& document, std::unique_ptr<TRuleSet> other, QString otherName,
                    QObject* parent = nullptr);

    const TRuleSet& Other() const { return *other_; }
    const QString& OtherName() const { return otherName_; }
    // The diff from the other version to the document, as it was at the last Refresh.
    const std::vector<TDiffChange>& Changes() const { return changes_; }
    // The mark of an element of the document (liGeneral, 0 for the general data).
    TRuleTreeModel::TCompareMark Mark(TListId list, int32_t code) const;
    // How many elements of the lists of a kind of the tree the document lost.
    int LostInKind(int32_t kind) const;
    // The changes about one element of the document (the general data for liGeneral), in order.
    std::vector<const TDiffChange*> ChangesOf(TElementRef ref) const;
    // The elements the document no longer has, in the diff's order.
    std::vector<const TDiffChange*> Removed() const;

    // The other version's side of one change, and the document's, as the panels show them.
    QString OtherText(const TDiffChange& change) const;
    QString OwnText(const TDiffChange& change) const;

    // Steps: the other version's value of a changed field (a row one side lacks: the whole
    // array), the other version of a whole element (an element it lacks is taken out), an element
    // only it has brought back.
    void TakeValue(const TDiffChange& change);
    void TakeElement(TElementRef ref);
    void Restore(const TDiffChange& removal);

    // Makes the diff again now (it follows the document by itself: after every step, undo and
    // redo).
    void Refresh();
    // While a step is being made, undone or redone, the diff may point at elements that are gone:
    // nothing reads it until it is made again.
    bool Stale() const { return stale_; }

  signals:
    void Refreshed();

  private:
    const TAtom* OtherElement(const TDiffChange& change) const;

    TRuleDocument& doc_;
    std::unique_ptr<TRuleSet> other_;
    QString otherName_;
    std::vector<TDiffChange> changes_;
    std::unordered_map<quint64, TRuleTreeModel::TCompareMark> marks_;
    std::unordered_map<int32_t, int> lost_;
    bool stale_ = false;
};

// The panel "Сравнение".
class TComparePanel : public QDockWidget {
    Q_OBJECT
  public:
    TComparePanel(TRuleEditForm& form, TCompareSession& session);

    QTreeWidget* Fields() const { return fields_; }
    QListWidget* RemovedList() const { return removed_; }
    QCheckBox* OnlyChanged() const { return onlyChanged_; }
    // Hides the tree's rows that neither are nor hold a marked element, or shows them all.
    void ApplyFilter();

  private:
    void Refresh();
    void ShowSelected();
    // The element of the selected node; the general data for its root; none for other roots
    // and folders.
    TElementRef SelectedRef() const;

    TRuleEditForm& form_;
    TCompareSession& session_;
    QLabel* summary_ = nullptr;
    QCheckBox* onlyChanged_ = nullptr;
    QTreeWidget* fields_ = nullptr;
    QListWidget* removed_ = nullptr;
    QPushButton* takeValue_ = nullptr;
    QPushButton* takeElement_ = nullptr;
    QPushButton* restore_ = nullptr;
    std::vector<const TDiffChange*> shown_;     // the rows of fields_
    std::vector<const TDiffChange*> removals_;  // the rows of removed_
};

// The compare commands of a main window and the comparison on show: the tool button "sbCompare"
// with "Сравнить с файлом…", "Сравнить с сохранённым" and "Закончить сравнение".
class TCompareMode : public QObject {
    Q_OBJECT
  public:
    explicit TCompareMode(TRuleEditForm& form);

    // Shows the document beside another version of it; replaces a comparison on show.
    void Start(std::unique_ptr<TRuleSet> other, const QString& otherName);
    void End();
    void CompareWithFile();
    void CompareWithSaved();

    TCompareSession* Session() const { return session_.get(); }
    TComparePanel* Panel() const { return panel_; }

  private:
    TRuleEditForm& form_;
    std::unique_ptr<TCompareSession> session_;
    TComparePanel* panel_ = nullptr;
    bool withSaved_ = false;  // the other version is the file last saved
};

// Opens the main window on the file NEW compared with OLD; prints why and returns nothing when a
// file cannot be read.
std::unique_ptr<TRuleEditForm> StartDiffEditor(const QString& oldName, const QString& newName);
