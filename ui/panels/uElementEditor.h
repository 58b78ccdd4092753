// The element editor of the main window: the common area, where one of three boxes shows (a
// group's notice, the common fields of an element, the general data), above the kind area, where
// one of the thirteen kind boxes shows and which scrolls when a box needs more height than it
// has, or in its place the sheet of a whole list. The window shows an element in it and makes its
// edits steps of the document; the editor tells of every edit the user makes.
#pragma once

#include <QWidget>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TGeneralAdvPanel;
class TGeneralBox;
class TKindPanel;
class TRuleDocument;
class TSheetView;

class TElementEditor : public QWidget {
    Q_OBJECT
  public:
    // The kind boxes show elements of the document's set.
    TElementEditor(TRuleDocument& document, QWidget* parent = nullptr);

    // Gives the common area and the editor the sizes their boxes need in the present font.
    void FitPanels();
    // The kind area, where the kind boxes show (hidden while the sheet shows).
    QWidget* KindArea() const { return kindArea_; }

    // The common area's boxes: the group's notice, the common fields, the general data.
    QWidget* BaseBox0 = nullptr;
    QGroupBox* BaseBox1 = nullptr;
    TGeneralBox* BaseBox2 = nullptr;
    // The kind boxes ceAdvBox0 to ceAdvBox12; the last is the general data's.
    std::array<TKindPanel*, 13> AdvBoxes{};
    TGeneralAdvPanel* AdvBox12 = nullptr;

    // The common fields of an element.
    QCheckBox* Standard = nullptr;
    QCheckBox* Fixed = nullptr;
    QLabel* Code = nullptr;
    QLineEdit* EnterCode = nullptr;
    QLineEdit* Name = nullptr;
    QPlainTextEdit* Description = nullptr;
    QLabel* StdNotice = nullptr;  // covers the standard flag, the fixed flag and the code
    // The sheet of a whole list, shown in the kind area's place for a root or a folder.
    TSheetView* Sheet = nullptr;

  signals:
    // The user changed a field (the name tells NameEdited instead).
    void Modified();
    void NameEdited();

  private:
    QWidget* commonArea_ = nullptr;
    QWidget* kindArea_ = nullptr;  // a scroll area
};
