// The sheet of a list in the kind area: a switch between the list's own table and the tables of
// its elements' arrays, a filter, and the table itself, which edits cells as the panels edit
// fields, sets a field in many rows at once, and copies and pastes cells to and from
// spreadsheets. Every change goes through the sheet's model as one step of the document.
#pragma once

#include <QDialog>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <vector>

#include "uSheetModel.h"

class QLabel;
class QLineEdit;
class QTabBar;
class QToolButton;
class QComboBox;
class QRadioButton;
class QSpinBox;

// The table of the sheet: keys of a spreadsheet (copy, paste, typing into a selection).
class TSheetTable : public QTableView {
    Q_OBJECT
  public:
    explicit TSheetTable(QWidget* parent = nullptr);
    TSheetModel* Sheet() const { return static_cast<TSheetModel*>(model()); }

    // The rows that hold a selected cell, in the order they stand, the current row when nothing
    // is selected.
    std::vector<int> SelectedRows() const;
    // The selected cells as text: tab-separated (with the header line when whole rows are
    // selected), and the same as CSV.
    QString CopyText(bool csv) const;
    // The elements of the selection when it is of whole rows of a list's own table, else none.
    std::vector<TElementRef> WholeRowElements() const;
    void Copy();
    void Paste();
    void PasteText(const QString& text);

  signals:
    void Refused(const QString& message);
    void OpenRequested(TElementRef ref);
    void DeleteRequested(std::vector<TElementRef> refs);
    void DuplicateRequested(std::vector<TElementRef> refs);
    void CutRequested(std::vector<TElementRef> refs);
    void PasteElementsRequested();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Editors of the cells: a drop-down of words or of the elements of a list, a small memo for a
// description, an edit that takes only what a rule set can store. What is typed into a cell of
// a selection of rows goes into every selected row.
class TSheetDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit TSheetDelegate(TSheetTable* table);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

  private:
    TSheetTable* table_;
};

// "Изменить выбранные…": a field of the selected rows set to a value, added to, multiplied, or
// filled with a sequence in the order of the rows.
class TSheetChangeDialog : public QDialog {
    Q_OBJECT
  public:
    TSheetChangeDialog(TSheetTable* table, QWidget* parent = nullptr);
    // Makes the change; the error, empty when it was made.
    QString Apply();

  private:
    TSheetTable* table_;
    QComboBox* field_;
    QRadioButton* set_;
    QRadioButton* add_;
    QRadioButton* multiply_;
    QRadioButton* sequence_;
    QLineEdit* value_;
    QLineEdit* step_;
};

class TSheetView : public QWidget {
    Q_OBJECT
  public:
    TSheetView(TRuleDocument& document, QWidget* parent = nullptr);

    TSheetModel* Model() const { return model_; }
    TSheetTable* Table() const { return table_; }

    // Shows the elements of a list (of one folder when folder is above 0), the list's own table.
    void ShowList(TListId list, int32_t folder);
    // Makes the row of an element the current one.
    void SelectElement(TElementRef ref);
    // Opens "Изменить выбранные…".
    void ChangeSelected();

  signals:
    void OpenRequested(TElementRef ref);
    void DeleteRequested(std::vector<TElementRef> refs);
    void DuplicateRequested(std::vector<TElementRef> refs);
    void CutRequested(std::vector<TElementRef> refs);
    void PasteElementsRequested();

  private:
    void ShowTable(int tab);
    void KeepColumns();
    void RestoreColumns();
    void ColumnMenu(const QPoint& at);
    void ShowMessage(const QString& message);

    TRuleDocument& document_;
    TSheetModel* model_;
    TSheetTable* table_;
    QTabBar* tabs_;
    QLineEdit* filter_;
    QToolButton* change_;
    QLabel* message_;
    std::vector<const TTableInfo*> tables_;
    bool restoring_ = false;
};
