/*
 * Shows names beside editable texts in a table view, and keeps a list's line current and
 * highlighted. Texts reach column 1 by two paths: the program writes through Reset, Show and
 * ClearValues, which tell the view but report no edit, while a cell editor writes through setData,
 * which also calls Edited and so raises CellEdited. The model keeps Names and Values equally long
 * and remembers in filled_ which rows may hold a text, so that clearing a long grid costs little.
 * Show does not check its row, so the grid's methods do that before they call it.
 */
#include "uStringGrid.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "uFieldEdits.h"

int GridRowHeight(const QWidget* grid) {
    const int designed = grid->logicalDpiY() == 96 ? 15 : 18;
    // At 96 dots per inch a font 14 pixels high gives max(15, 15) = 15, one 17 pixels high gives
    // max(15, 18) = 18.
    return std::max(designed, grid->fontMetrics().height() + 1);
}

int GridLeastHeight(const QTableView* grid) {
    constexpr int kLeastRows = 5;
    // With rows of 15 pixels and a frame of 1 pixel this is 5 * 15 + 2 * 1 = 77.
    return kLeastRows * GridRowHeight(grid) + 2 * grid->frameWidth();
}

// ---- two-column grids ------------------------------------------------------------------------

// The rows of a two-column grid: the names with their codes, and the texts of column 1.
class TGridModel : public QAbstractTableModel {
  public:
    TGridModel(const QString& nameHeader, const QString& valueHeader, QObject* parent)
        : QAbstractTableModel(parent), headers_{nameHeader, valueHeader} {}

    TEntries Names;
    QVector<QString> Values;
    // Told of every change of a cell that did not come from filling the grid.
    std::function<void(int row)> Edited;

    // Names are replaced only when the refill reports a difference, and before Values is sized,
    // because the texts are cut or padded to the number of names: three names with two texts get
    // an empty third text. data() relies on this, as it checks a row against Names alone and then
    // indexes Values. The rows in filled_ belong to the former texts, so they are collected
    // afresh.
    void Reset(TEntryRefill& rows, QVector<QString> values) {
        beginResetModel();
        if (!rows.Same()) Names = rows.Take();
        Values = std::move(values);
        Values.resize(Names.Count());
        filled_.clear();
        for (int row = 0; row < Values.size(); ++row)
            if (!Values[row].isEmpty()) filled_.push_back(row);
        endResetModel();
    }
    // The row must lie within Values. Edited is not called, so a text shown by the program never
    // passes for the user's edit. An empty text is not noted in filled_, which also lets
    // ClearValues call this while it walks that vector.
    void Show(int row, const QString& text) {
        Values[row] = text;
        if (!text.isEmpty()) filled_.push_back(row);
        const QModelIndex cell = index(row, 1);
        emit dataChanged(cell, cell);
    }
    // Empties every cell of column 1 that holds a text, at the cost of those cells only.
    void ClearValues() {
        // A row noted twice is emptied once: with filled_ holding 3, 7, 3 the second 3 finds its
        // text already empty and is skipped, sparing the view a needless report.
        for (const int row : filled_)
            if (!Values[row].isEmpty()) Show(row, QString());
        filled_.clear();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : Names.Count();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : 2;
    }
    QVariant data(const QModelIndex& cell, int role) const override {
        if (!cell.isValid() || cell.row() >= Names.Count()) return {};
        const int row = cell.row();
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return cell.column() == 0 ? Names.Texts[row] : Values[row];
            case Qt::UserRole:
                // The code is given for either column, so a cell of column 1 leads to the
                // element's code as well.
                return Names.Codes[row];
            case Qt::TextAlignmentRole:
                if (cell.column() == 1) return int(Qt::AlignRight | Qt::AlignVCenter);
                return {};
            default:
                return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
            return headers_[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex& cell) const override {
        if (!cell.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (cell.column() == 1) flags |= Qt::ItemIsEditable;
        return flags;
    }
    bool setData(const QModelIndex& cell, const QVariant& value, int role) override {
        if (!cell.isValid() || cell.column() != 1 || cell.row() >= Names.Count() ||
            role != Qt::EditRole)
            return false;
        // A cell editor closed on the text it opened with changed nothing: the rows the grid
        // does not show (a demand of a skill of another group) stay as they are.
        if (value.toString() == Values[cell.row()]) return true;
        Values[cell.row()] = value.toString();
        if (!Values[cell.row()].isEmpty()) filled_.push_back(cell.row());
        emit dataChanged(cell, cell);
        // Called last, when the new text is stored and the view told, so a listener that reads the
        // row back through RowNumber or Cell gets the new value.
        if (Edited) Edited(cell.row());
        return true;
    }

  private:
    QString headers_[2];
    std::vector<int> filled_;  // the rows whose value may hold a text (some twice)
};

TStringGrid::TStringGrid(const QString& objectName, const QString& nameHeader,
                         const QString& valueHeader, QWidget* parent)
    : QTableView(parent), model_(new TGridModel(nameHeader, valueHeader, this)) {
    setObjectName(objectName);
    setModel(model_);
    model_->Edited = [this](int row) { emit CellEdited(row); };
    // With the edit triggers taken away the grid only browses, and a click stays unreported.
    connect(this, &QAbstractItemView::clicked, this, [this] {
        if (editTriggers() != QAbstractItemView::NoEditTriggers) emit Touched();
    });
    // The header row is filled but not shown; the rows have the grid rows' fixed height.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lowered so that the header's own minimum does not stand in the way of the small row height
    // set next; the same is done for the columns, whose name column may shrink to 1 pixel.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(GridRowHeight(this));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    // Tab leaves the grid for the next field instead of walking through its cells.
    setTabKeyNavigation(false);
    setMinimumHeight(GridLeastHeight(this));
    ApplyColumnRule();
}

void TStringGrid::SetRows(TEntryRefill& rows, QVector<QString> values) {
    model_->Reset(rows, std::move(values));
}

// An open editor is a reason to refuse, since reports of changed cells could overwrite what is
// being typed. Otherwise the old texts go first and the pairs follow in order, so a row given
// twice ends with its later text; rows outside the grid are skipped.
bool TStringGrid::ShowValuesOnly(const std::vector<std::pair<int, QString>>& values) {
    if (state() == QAbstractItemView::EditingState) return false;
    model_->ClearValues();
    for (const auto& [row, text] : values)
        if (row >= 0 && row < RowCount()) model_->Show(row, text);
    setCurrentIndex(QModelIndex());
    return true;
}

int TStringGrid::RowCount() const {
    return model_->rowCount();
}

// Points into the model itself: it lives as long as the grid, and its contents change when SetRows
// takes other names.
const TEntries* TStringGrid::Rows() const {
    return &model_->Names;
}

// A row or column outside the grid yields an invalid index, for which the model returns nothing,
// hence an empty string.
QString TStringGrid::Cell(int row, int column) const {
    return model_->data(model_->index(row, column), Qt::DisplayRole).toString();
}

// 0 also stands for a row outside the grid.
int32_t TStringGrid::RowCode(int row) const {
    return row >= 0 && row < RowCount() ? model_->Names.Codes[row] : 0;
}

int32_t TStringGrid::RowNumber(int row) const {
    return row >= 0 && row < RowCount() ? ReadInt(model_->Values[row], 0) : 0;
}

void TStringGrid::ShowValue(int row, const QString& text) {
    if (row >= 0 && row < RowCount()) model_->Show(row, text);
}

void TStringGrid::SetCurrentRow(int row) {
    if (row >= 0 && row < RowCount()) setCurrentIndex(model_->index(row, 1));
}

// The commit must come before the close, which gives the editor up. It goes through setData, so
// CellEdited is raised if the text differs from the stored one.
void TStringGrid::CommitOpenEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// Switching the rule off leaves the columns at their present widths.
void TStringGrid::SetQuarterColumns(bool on) {
    quarter_ = on;
    ApplyColumnRule();
}

void TStringGrid::ApplyColumnRule() {
    if (!quarter_) return;
    // The grid's width without a vertical scroll bar that is shown (the frame counts).
    const int width = viewport()->width() + 2 * frameWidth();
    const int value = width / 4;
    // A width of 203 gives a value column of 203 / 4 = 50 and a name column of 203 - 50 - 2 = 151;
    // in a very narrow grid the name column stops at 1.
    const int name = std::max(1, width - value - 2);
    if (columnWidth(1) != value) setColumnWidth(1, value);
    if (columnWidth(0) != name) setColumnWidth(0, name);
}

void TStringGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    ApplyColumnRule();
}

// The flag is raised only for the call that changes the row and then gets its former value back.
// The panel's handler is thereby silenced, so the caller has to refresh its controls itself when
// this returns true.
bool ReselectRow(QListWidget* list, int row, bool& filling) {
    if (row <= 0 || row >= list->count()) return false;
    QScopedValueRollback<bool> guard(filling, true);
    list->setCurrentRow(row);
    return true;
}

// Call it after the view has its model, because setting another model gives the view a new
// selection model that this connection does not follow.
void KeepHighlight(QAbstractItemView* view) {
    QItemSelectionModel* selection = view->selectionModel();
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, view, [view, selection] {
        const QModelIndex current = selection->currentIndex();
        if (selection->hasSelection() || !current.isValid()) return;
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select;
        if (view->selectionBehavior() == QAbstractItemView::SelectRows)
            flags |= QItemSelectionModel::Rows;
        // This selection raises selectionChanged once more, but then hasSelection() is true and
        // the handler returns, so it does not go round in a loop.
        selection->select(current, flags);
    });
}

int HighlightedRow(const QAbstractItemView* view) {
    const QModelIndex current = view->currentIndex();
    return current.isValid() && view->selectionModel()->isSelected(current) ? current.row() : -1;
}
