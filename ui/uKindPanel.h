// A kind box of the element panel: the fields of one element kind, shown from an element and
// stored back into it. The main window owns the boxes, calls ShowElement with its Loading guard
// set and StoreElement when the selection leaves the element, and enables or disables the box's
// controls for standard elements.
#pragma once

#include <QGroupBox>

class TAtom;

class TKindPanel : public QGroupBox {
    Q_OBJECT
  public:
    explicit TKindPanel(const QString& objectName, QWidget* parent = nullptr) : QGroupBox(parent) {
        setObjectName(objectName);
    }

    // Fills the controls from the element; must not report any change while doing so.
    virtual void ShowElement(TAtom& element) = 0;
    // Copies the controls back into the element.
    virtual void StoreElement(TAtom& element) = 0;
    // Called after the main window has set the editable state of the box's controls (standard
    // elements are read-only), for a box that needs more than the generic treatment.
    virtual void EditableChanged(bool editable) { (void)editable; }

  signals:
    // The user changed a value through one of the controls (the main window's modified mark).
    void Modified();
};
