// The find box above the rule tree: as the user types, the elements of every kind whose name
// contains the text (or whose code is the number typed) are listed with their kind and folder;
// Enter or a click chooses one, Escape gives up.
#pragma once

#include <QWidget>

#include "uFinder.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QLabel;

class TFindPanel : public QWidget {
    Q_OBJECT
  public:
    TFindPanel(TRuleDocument& document, QWidget* parent = nullptr);

    // Puts the focus in the box with its text selected.
    void Activate();
    QLineEdit* Box() const { return box_; }
    QListWidget* Results() const { return results_; }

    // At most this many results are listed; the rest are counted.
    static constexpr size_t kShown = 200;

  signals:
    void Chosen(TElementRef ref);
    void Escaped();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Makes the index when the set was opened or replaced since it was last made.
    void MakeIndex();
    void Search();
    void Choose(QListWidgetItem* item);

    TRuleDocument& doc_;
    TElementFinder finder_;
    bool stale_ = true;  // no index yet for this set, or one that lost step with it
    QLineEdit* box_ = nullptr;
    QListWidget* results_ = nullptr;
    QLabel* count_ = nullptr;
};
