// Copy, cut and paste of elements, and importing elements of another rule-set file, for one main
// window. Ctrl+C puts the elements selected in the tree on the clipboard with what they refer to;
// Ctrl+V pastes elements from the clipboard (of this window, another window or another editor
// program) into the window's set as one step, asking first what to do with whatever they refer
// to that the set lacks; Ctrl+X copies and then deletes them as Delete does. The commands take a
// list of elements, so any view that selects elements can use them.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <utility>
#include <vector>

#include "uCopy.h"
#include "uRuleDocument.h"

class QAction;
class TRuleEditForm;

class TElementCommands : public QObject {
    Q_OBJECT
  public:
    explicit TElementCommands(TRuleEditForm* form);

    // The elements selected in the tree (the current node's when nothing else is), in the order
    // of their lists and places.
    std::vector<TElementRef> SelectedElements() const;

    // Puts the elements with what they refer to on the clipboard.
    void Copy(const std::vector<TElementRef>& elements);
    // Copies the elements, then deletes them with the references to them (after the question).
    void Cut(const std::vector<TElementRef>& elements);
    // Pastes the clipboard's elements; false when it holds none or the user cancelled.
    bool Paste();
    // Pastes the items of a source into the set: the dialog first when the set lacks anything
    // they refer to; one step, which ends with the pasted elements selected. False when nothing
    // was pasted.
    bool PasteFrom(const TCopySource& source);
    // "Импорт элементов из набора…": a file, the elements ticked in its tree, then PasteFrom.
    void ImportFromFile();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Select(const std::vector<TElementRef>& elements);
    void DeleteElements(const std::vector<TElementRef>& elements);

    TRuleEditForm* form_;
    // The tree whose keys are watched, kept here: a window being destroyed hides its tree and
    // sends it events when it is no longer a main window, so the filter must not ask the form.
    const QObject* tree_ = nullptr;
    QAction* import_ = nullptr;
    std::vector<std::pair<QKeySequence::StandardKey, QAction*>> keys_;
};
