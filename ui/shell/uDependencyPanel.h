// The panel "Зависимости": for the selected attribute, skill or spell, the names its formulas use
// and the formulas that use it, each line a jump to its element, and the cycle of formulas it is
// part of (an element whose value depends on itself), which no other check finds.
#pragma once

#include <QDockWidget>
#include <memory>

#include "uFormulaGraph.h"
#include "uRuleDocument.h"

class QLabel;
class QListWidget;
class QListWidgetItem;

class TDependencyPanel : public QDockWidget {
    Q_OBJECT
  public:
    TDependencyPanel(TRuleDocument& document, QWidget* parent = nullptr);

    // Shows the dependencies of the element at a place (nothing for another kind or none).
    void ShowFor(TElementRef target);
    QListWidget* List() const { return list_; }
    QLabel* CycleLine() const { return cycle_; }

    // The graph of the set as it is now (made again after every change of the set).
    const TFormulaGraph& Graph();

  signals:
    void Jump(TElementRef ref);

  private:
    void Refresh();
    void AddHeading(const QString& text);
    void AddLine(const QString& text, TElementRef ref, bool fault = false);

    TRuleDocument& doc_;
    TElementRef target_;
    QLabel* title_ = nullptr;
    QLabel* cycle_ = nullptr;
    QListWidget* list_ = nullptr;
    std::unique_ptr<TFormulaGraph> graph_;
    quint64 graphRevision_ = 0;
    const TRuleSet* graphSet_ = nullptr;
};

// The place of a graph's node as the editor names it.
TElementRef RefOfNode(const TGraphNode& node);
// The core's list of a place of the attributes, skills or spells; rlGeneral for any other.
RuleList RuleListOfRef(TElementRef ref);
