// The two-column string grids of the kind panels (an element's name beside a number the user
// types), their row heights, and the list views whose current line stays highlighted.
#pragma once

#include <QString>
#include <QTableView>
#include <QVector>
#include <cstdint>
#include <utility>
#include <vector>

#include "uChoiceModels.h"

class QAbstractItemView;
class QListWidget;
class QWidget;

// Row height of the two-column grids: 15 pixels at 96 dots per inch, 18 otherwise; a font too
// tall for that row gets one pixel more than its own height.
int GridRowHeight(const QWidget* grid);
// The least height of a grid: the rows it shows at least, five, and its frame.
int GridLeastHeight(const QTableView* grid);

class TGridModel;

// A two-column string grid with an invisible, but filled, header row: column 0 names an element
// (read-only, its code riding with it), column 1 holds a number the user may type. Rows are filled
// in one piece, so a grid of many thousand rows shows at once. Unless it is told otherwise, the
// number column takes a quarter of the grid's width (integer division) and the name column the
// rest less 2 pixels, kept so when the grid is resized; a vertical scroll bar, when shown, is not
// counted in the grid's width, so the number column never slides under it.
class TStringGrid : public QTableView {
    Q_OBJECT
  public:
    TStringGrid(const QString& objectName, const QString& nameHeader, const QString& valueHeader,
                QWidget* parent = nullptr);

    // Fills the rows: names and codes from the refill, the texts of column 1 from values (one a
    // row). Reports no edit. The current cell is left unset.
    void SetRows(TEntryRefill& rows, QVector<QString> values);
    // Keeps the rows and shows other texts in column 1: the given (row, text) pairs, every other
    // cell empty, at the cost of the cells that change, not of the rows. Reports no edit; the
    // current cell is left unset. False, changing nothing, while a cell is being edited.
    bool ShowValuesOnly(const std::vector<std::pair<int, QString>>& values);
    int RowCount() const;
    // The names and codes of the rows, to refill against.
    const TEntries* Rows() const;
    QString Cell(int row, int column) const;
    int32_t RowCode(int row) const;
    // The number in column 1: text that is not a number and negative numbers count as 0.
    int32_t RowNumber(int row) const;
    // Sets a text of column 1 as showing does, reporting no edit.
    void ShowValue(int row, const QString& text);
    // Makes the number cell of the row the current cell.
    void SetCurrentRow(int row);
    // Commits a value still open in a cell editor, as leaving the grid would.
    void CommitOpenEditor();
    // Whether the column widths follow the quarter rule (on by default).
    void SetQuarterColumns(bool on);
    // Applies the column rule for the grid's present size.
    void ApplyColumnRule();

  signals:
    // The user changed the text of a cell (typed into it, or the model was written from outside
    // the show).
    void CellEdited(int row);
    // The user clicked a cell while the grid can be edited (a click on a read-only element's
    // grid, which only browses it, is no edit).
    void Touched();

  protected:
    // A scroll area hears of its viewport's resizes here: the grid's own and a scroll bar's
    // coming and going.
    void resizeEvent(QResizeEvent* event) override;

  private:
    TGridModel* model_;
    bool quarter_ = true;
};

class QListWidget;
// Makes a row of a list filled anew its current row again, reporting nothing (filling is the
// panel's flag); false when the list has no such row or it is the first, where a show starts.
bool ReselectRow(QListWidget* list, int row, bool& filling);

// Keeps the current line of a single-selection view highlighted: a click beside the lines or a
// Ctrl+click on the highlighted one would otherwise take the highlight away while the controls
// beside the view still edit that line. A view with no current line shows no highlight.
void KeepHighlight(QAbstractItemView* view);
// The row of the view's highlighted line, -1 when no line is highlighted.
int HighlightedRow(const QAbstractItemView* view);
