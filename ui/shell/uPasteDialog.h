// The dialogs of pasting elements from another rule set: what becomes of the elements the pasted
// ones refer to, and the choice of elements of a set to import.
#pragma once

#include <QDialog>
#include <vector>

#include "uCopy.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// The singular and plural captions of a list ("Умение", "Умения").
QString ListCaption(RuleList list, bool plural);

// Lists every element the pasted ones refer to with what will happen to it: one the set has is
// used; for one it lacks the user chooses to copy it or to leave the references to it unset.
// The list follows each choice (a copied element brings what it refers to in turn).
class TPasteDialog : public QDialog {
    Q_OBJECT
  public:
    TPasteDialog(const TRuleSet& from, std::vector<TCopyItem> items, const TRuleSet& into,
                 QWidget* parent = nullptr);

    // The choices as they stand, and the plan they give.
    const TCopyOptions& Options() const { return options_; }
    const TCopyPlan& Plan() const { return plan_; }
    // Makes the choice for an element the set lacks: copy it or leave its references unset.
    void Choose(const TCopyItem& dependency, bool copy);

    // Whether a plan has a dependency the target lacks, so the dialog has something to ask.
    static bool Asks(const TCopyPlan& plan);

  private:
    void Fill();

    const TRuleSet& from_;
    std::vector<TCopyItem> items_;
    const TRuleSet& into_;
    TCopyOptions options_;
    TCopyPlan plan_;
    QLabel* summary_ = nullptr;
    QTreeWidget* list_ = nullptr;
};

// The elements of a set in a tree with a box to tick at each; the ticked ones are imported.
class TImportDialog : public QDialog {
    Q_OBJECT
  public:
    TImportDialog(const TRuleSet& set, const QString& fileName, QWidget* parent = nullptr);

    // The ticked elements, lists in the order of the rule tree, elements in list order.
    std::vector<TCopyItem> Chosen() const;

  private:
    QTreeWidget* tree_ = nullptr;
};
