// Moving about the rule set by its references: the panel "Где используется" listing every
// reference to the selected element, following a reference shown in a drop-down list to its
// element (Ctrl+click), and the way back to where the user was.
#pragma once

#include <QAbstractListModel>
#include <QDockWidget>
#include <QString>
#include <vector>

#include "uWhereUsed.h"

class QComboBox;
class QLabel;
class QListView;

// The lines of the panel "Где используется" over the usages found. An element may be used
// thousands of times, so a line's text is made only when the view draws it.
class TUsageListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    TUsageListModel(const TRuleDocument& document, QObject* parent = nullptr);

    // The usages listed from now on (a model reset).
    void SetUsages(std::vector<TUsage> usages);
    // The referring element of a line; invalid for none.
    TElementRef Referrer(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    const TRuleDocument& doc_;
    std::vector<TUsage> usages_;
};

// The panel "Где используется": the references to one element, each entry jumping to the
// referring element.
class TWhereUsedPanel : public QDockWidget {
    Q_OBJECT
  public:
    TWhereUsedPanel(TRuleDocument& document, QWidget* parent = nullptr);

    // Shows the references to the element at a place (nothing for none), or to every element
    // of a selection.
    void ShowFor(TElementRef target);
    void ShowFor(std::vector<TElementRef> targets);
    QListView* List() const { return list_; }
    // The panel's height that shows its title and this many entries.
    int HeightForLines(int lines) const;

  signals:
    void Jump(TElementRef referrer);
    // Escape in the panel.
    void Escaped();

  private:
    void Refresh();
    void Choose(const QModelIndex& index);

    TRuleDocument& doc_;
    std::vector<TElementRef> targets_;
    // The elements shown, by address and code, to find them again after changes.
    struct TShown {
        const TAtom* Element = nullptr;
        int32_t Code = 0;
    };
    std::vector<TShown> shown_;
    QLabel* title_ = nullptr;
    QListView* list_ = nullptr;
    TUsageListModel* model_ = nullptr;
};

// The places the user jumped from, newest last. An element is kept by its address and code, so
// its place is found again after elements before it came or went.
class TBackHistory {
  public:
    // The rows the sub-lists of a panel had selected (an attack, a change, a critical row), by
    // the list's object name: the row and the column.
    struct TRow {
        QString List;
        int Row = -1;
        int Column = 0;
    };
    using TRows = std::vector<TRow>;

    void Push(const TRuleDocument& document, TElementRef from, TRows rows = {});
    // The newest place whose element is still there (those gone are dropped); invalid for none.
    // rows, when given, receives the rows of its sub-lists.
    TElementRef Pop(const TRuleDocument& document, TRows* rows = nullptr);
    bool Empty() const { return places_.empty(); }
    void Clear() { places_.clear(); }

    static constexpr size_t kLimit = 100;

  private:
    struct TPlace {
        TListId List;
        const TAtom* Element;
        int32_t Code;
        TRows Rows;
    };
    std::vector<TPlace> places_;
};

// The element a drop-down list of elements shows as chosen; invalid for the empty entry or a
// list of anything else.
TElementRef ChosenElement(const TRuleDocument& document, const QComboBox* combo);
