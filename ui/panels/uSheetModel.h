// A whole list of the rule set as a sheet: one row per element of a list (or of one folder of it),
// or one row per row of an array of its elements (attacks, changes, allowances, demands, critical
// rows), one column per field as the core's field description gives them. Cells are read from the
// set when they are painted, nothing is copied; a row costs a few bytes. Every edit is one step of
// the document, however many rows it touches, and the sheet follows the document's signals.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "uElementTransfer.h"
#include "uFields.h"
#include "uRuleDocument.h"

class TSheetModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // The value a cell is sorted by.
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit TSheetModel(TRuleDocument& document, QObject* parent = nullptr);
    const TRuleDocument& Document() const { return document_; }

    // Which elements have problems: their rows are drawn as the tree draws their nodes.
    void SetProblemMarks(std::function<bool(RuleList list, int32_t code)> marked);

    // Shows the elements of a list through one of its tables (its own, or one of its arrays'),
    // only those of one folder when folder is above 0. Sorting and the filter are dropped.
    void Show(RuleList list, int32_t folder, const TTableInfo* table);
    RuleList List() const { return list_; }
    int32_t Folder() const { return folder_; }
    const TTableInfo* Table() const { return table_; }
    bool IsArrayTable() const { return table_ && table_->Array; }

    // The filter: words that some cell of a row must hold (capitals or not), and conditions on
    // columns, "Цена > 100", "Вес<=5", joined by spaces. Returns what could not be read, empty
    // when the whole text was understood.
    QString SetFilter(const QString& text);
    QString Filter() const { return filterText_; }

    // The columns: an array table begins with the element's code, name and the row's number.
    int SyntheticColumns() const { return IsArrayTable() ? 3 : 0; }
    // The column of the field description behind a column of the sheet, or none (the code, name
    // and row of an array table).
    const TColumn* ColumnAt(int column) const;
    // The caption of a column, and the path as the table commands name it.
    QString Caption(int column) const;
    QString Path(int column) const;
    // The column whose caption or path is the text (capitals or not), -1 for none.
    int ColumnOfName(const QString& name) const;

    // The element of a row, its place in the set and, in an array table, the row of its array.
    const TAtom* ElementAt(int row) const;
    TElementRef RefAt(int row) const;
    size_t ArrayRowAt(int row) const;
    // The first row of an element (by its place in its list), -1 when it has none in the sheet.
    int RowOfElement(int32_t index) const;
    // Whether a row's element may be changed (standard elements are protected).
    bool RowEditable(int row) const;
    // Whether a column's cells can be edited at all.
    bool ColumnEditable(int column) const;

    // The list whose elements a reference cell of a row names; rlNone for another cell.
    RuleList ReferenceList(int row, int column) const;
    // The elements a reference cell of a row may name, by name and code, none first.
    std::vector<std::pair<QString, int32_t>> ReferenceChoices(int row, int column) const;

    // The text of a cell as the table commands write it: integers in decimal, true and false,
    // texts as they are.
    QString PlainText(int row, int column) const;

    // Reads a text typed or pasted into a column for the element of a row: a number, true or
    // false (да, нет, 1, 0), a word of a choice, the name or code of an element for a reference,
    // a text Windows-1251 can hold. The error is in Russian.
    std::optional<TCellValue> Parse(int row, int column, const QString& text, std::string& store,
                                    QString* error) const;

    // Sets one column of many rows to the values given (one per row, in the order of rows) as one
    // step of the document. Standard rows are refused. Returns the error, empty when done (or
    // when nothing changed).
    QString SetValues(const std::vector<int>& rows, int column,
                      const std::vector<TCellValue>& values);
    // Sets one column of many rows to what a text reads as.
    QString SetText(const std::vector<int>& rows, int column, const QString& text);

    // Pastes a grid of texts from the cell at (row, column) on, right and down; with a header
    // line (the first line of the grid) the columns are those it names. Lines beyond the last row
    // add new elements to the list (not in an array table). One step; nothing changes when any
    // cell does not read as its field, and the error names the row and the column.
    QString Paste(int row, int column, const QList<QStringList>& grid, bool header);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The step text of a change of a column in many elements.
    static QString StepText(const QString& caption, int elements, const QString& name);

  private:
    struct TRow {
        int32_t Element = 0;  // the index in the list
        int32_t Row = 0;      // the row of the array, 0 in a list's own table
    };
    struct TCondition {
        int Column = -1;
        QString Op;
        QString Value;
        std::optional<int64_t> Number;
    };

    const TRuleSet& Set() const { return document_.Set(); }
    int32_t ListCount() const;
    const TAtom* ListElement(int32_t index) const;
    TCellValue Cell(const TRow& row, int column) const;
    // What a cell shows: a choice as its word, a reference as the name of its element, a text
    // on one line.
    QString DisplayText(const TRow& row, int column, bool oneLine) const;
    // The bytes a cell shows, in the element or in the buffer.
    std::string_view DisplayBytes(const TRow& row, int column, std::string& buffer) const;
    const TAtom* Referenced(const TRow& row, int column, int64_t code) const;
    bool RowMatches(const TRow& row) const;
    void Rebuild();
    void Refresh();
    std::vector<TRow> AllRows() const;

    TRuleDocument& document_;
    std::function<bool(RuleList, int32_t)> marked_;
    RuleList list_ = rlNone;
    int32_t folder_ = 0;
    const TTableInfo* table_ = nullptr;
    std::vector<TRow> rows_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QString filterText_;
    std::vector<std::string> words_;  // Windows-1251, folded to small letters
    std::vector<TCondition> conditions_;
    bool structureDirty_ = false;
    bool cellsDirty_ = false;
};
