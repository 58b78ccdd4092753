// A kind box of the element panel: the fields of one element kind, shown from an element and
// stored back into it. The main window owns the boxes, calls ShowElement with its Loading guard
// set and StoreElement, inside a step of the document, when what the user typed is committed, and
// enables or disables the box's controls for standard elements. The sub-editors of a box (a
// perk's changes, a weapon's attacks, a table's rows) make each of their edits a step of the
// document at once.
#pragma once

#include <QGroupBox>
#include <functional>

#include "uRuleKinds.h"

class TAtom;

class TKindPanel : public QGroupBox {
    Q_OBJECT
  public:
    explicit TKindPanel(const QString& objectName, QWidget* parent = nullptr) : QGroupBox(parent) {
        setObjectName(objectName);
    }

    // Fills the controls from the element; must not report any change while doing so.
    virtual void ShowElement(const TAtom& element) = 0;
    // Shows the element on show again (a step changed it): a box with a list of its own (changes,
    // attacks, rows) stays at the line it showed.
    virtual void ShowAgain(const TAtom& element) { ShowElement(element); }
    // Copies the controls back into the element.
    virtual void StoreElement(TAtom& element) = 0;
    // Called after the main window has set the editable state of the box's controls (standard
    // elements are read-only), for a box that needs more than the generic treatment.
    virtual void EditableChanged(bool editable) { (void)editable; }

  signals:
    // The user changed a value through one of the controls (the main window's modified mark).
    void Modified();

  protected:
    // One edit of a sub-editor as a step of the document, made at once on the element of a list
    // (found by its address and the code it had when shown). The step's text names the element:
    // what is "%1". Steps with the same merge key above 0 that follow each other on one element
    // are one (the typing into one field). False when the element is no longer in the set.
    bool EditAtOnce(TListId list, const TAtom* element, int32_t code, const QString& what,
                    int mergeKey, const std::function<void(TAtom&)>& change);
    // A merge key for the field of a sub-editor's row.
    static int MergeKey(int field, int row) { return (field << 16) + (row & 0xFFFF) + 1; }

    // Set while the controls are filled from an element (with QScopedValueRollback): nothing is
    // then written or reported.
    bool filling_ = false;
};
