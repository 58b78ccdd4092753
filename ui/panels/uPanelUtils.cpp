/*
 * Shared helpers behind the panels: they turn typed text into numbers, fill choice boxes, run the
 * two-column grid and keep edits within Windows-1251. A choice box is filled by comparing the new
 * entries, in order, with those it shows (TEntryRefill) and passing the result to ApplyEntries or
 * TChoiceModels::Apply, which replace the entries only if something differs. Both leave nothing
 * selected, so SelectCode has to follow. Grid edits run from TGridModel::setData through its
 * Edited callback to CellEdited, while SetRows and ShowValue change cells without it.
 */
#include "uPanelUtils.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <array>
#include <functional>

#include "uData.h"
#include "uUtils.h"

// Accepts blanks around an optional sign and decimal digits. Anything else, an empty text
// included, counts as 0, and the lower bound is applied last: "+7" gives 7, "12a" gives 0, and
// "-5" with a bound of 0 gives 0.
int32_t ReadInt(const QString& text, int32_t lowerBound) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    bool number = i < t.size();
    for (; number && i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        // Stopping above 2^31 keeps the 64-bit value from overflowing on a long run of digits. One
        // more digit may still get in after exactly 2147483648, and the range test below catches
        // it.
        if (c < u'0' || c > u'9' || value > (int64_t{1} << 31)) {
            number = false;
            break;
        }
        value = value * 10 + (c - u'0');
    }
    if (negative) value = -value;
    // A number out of range becomes 0 and is not clamped: "3000000000" gives 0, or the lower bound
    // if that is higher.
    if (!number || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        value = 0;
    return std::max(static_cast<int32_t>(value), lowerBound);
}

void StoreInt(const QLineEdit* edit, int32_t& field, int32_t lowerBound) {
    // A text nobody touched and that still equals the field is skipped, so the lower bound cannot
    // alter it: a loaded -5 stays -5 with a bound of 0, but typing -5 anew stores 0.
    if (edit->isModified() || edit->text() != QString::number(field))
        field = ReadInt(edit->text(), lowerBound);
}

// Ends the comparison with the old entries and starts a list of its own. With old entries A, B, C
// and new ones A, B, X, the first two are only counted; X then brings A and B over before it is
// appended itself.
void TEntryRefill::Diverge() {
    same_ = false;
    // Without old entries nothing can have matched, so there is nothing to take over.
    if (!old_) return;
    // The entries that matched so far are taken over; their texts are shared, not copied.
    const auto n = size_t(added_);
    new_.Bytes.assign(old_->Bytes.begin(), old_->Bytes.begin() + qsizetype(n));
    new_.Texts = old_->Texts.mid(0, added_);
    new_.Codes = old_->Codes.mid(0, added_);
}

void TEntryRefill::Add(int32_t code, std::string_view bytes) {
    // Position, code and bytes must all agree, so a mere change of order also counts as a
    // difference. While entries match, no text is converted or stored.
    if (same_ && old_ && added_ < old_->Count() && old_->Codes[added_] == code &&
        old_->Bytes[size_t(added_)] == bytes) {
        ++added_;
        return;
    }
    if (same_) Diverge();
    new_.Bytes.emplace_back(bytes);
    new_.Texts.append(ToQt(bytes));
    new_.Codes.append(code);
    ++added_;
}

void TEntryRefill::AddText(int32_t code, const QString& text) {
    Add(code, FromQt(text));
}

void TEntryRefill::AddAll(const TStringList& list) {
    for (const TStringItem& line : list)
        Add(line.Value, line.Text);
}

// Can be used once, since the new list is moved out. The old entries must still exist at this
// point: they are either returned as a copy or supply the matching first part.
TEntries TEntryRefill::Take() {
    if (Same()) return *old_;
    if (same_) Diverge();  // fewer entries than before, all of them equal to the first old ones
    same_ = false;
    return std::move(new_);
}

namespace {

// The entries of a choice box, held in plain arrays, so a box of many thousand entries is filled
// at once. It also takes the rows a box inserts and removes on its own (insertItem, removeItem,
// clear).
class TCodeListModel : public QAbstractListModel {
  public:
    using QAbstractListModel::beginResetModel;
    using QAbstractListModel::endResetModel;
    using QAbstractListModel::QAbstractListModel;

    // Bytes, Texts and Codes are parallel arrays, one element per row in each; every insertion and
    // removal has to treat all three alike.
    TEntries Entries;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : Entries.Count();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= Entries.Count()) return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole) return Entries.Texts[index.row()];
        if (role == Qt::UserRole) return Entries.Codes[index.row()];
        return {};
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || index.row() >= Entries.Count()) return false;
        const int row = index.row();
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            Entries.Texts[row] = value.toString();
            // The bytes follow the edited text because the next refill compares bytes; stale ones
            // would make it misjudge what the box shows.
            Entries.Bytes[size_t(row)] = FromQt(Entries.Texts[row]);
        } else if (role == Qt::UserRole) {
            Entries.Codes[row] = value.toInt();
        } else {
            return false;
        }
        emit dataChanged(index, index, {role});
        return true;
    }
    bool insertRows(int row, int count, const QModelIndex& parent) override {
        // A row equal to the count is allowed and appends. The new rows have no text and code 0
        // until setData fills them.
        if (parent.isValid() || row < 0 || row > Entries.Count() || count < 1) return false;
        beginInsertRows(parent, row, row + count - 1);
        Entries.Bytes.insert(Entries.Bytes.begin() + row, size_t(count), std::string());
        Entries.Texts.insert(row, count, QString());
        Entries.Codes.insert(row, count, 0);
        endInsertRows();
        return true;
    }
    bool removeRows(int row, int count, const QModelIndex& parent) override {
        if (parent.isValid() || row < 0 || count < 1 || row + count > Entries.Count()) return false;
        // Qt wants the last row inclusive: row 2 with count 3 announces rows 2 to 4.
        beginRemoveRows(parent, row, row + count - 1);
        Entries.Bytes.erase(Entries.Bytes.begin() + row, Entries.Bytes.begin() + row + count);
        Entries.Texts.remove(row, count);
        Entries.Codes.remove(row, count);
        endRemoveRows();
        return true;
    }
};

// Entries of one height: the drop-down list of a long choice opens without measuring each.
void UniformEntries(QComboBox* combo) {
    // The setting exists only on QListView; a box with another kind of view is left as it is.
    if (auto* list = qobject_cast<QListView*>(combo->view())) list->setUniformItemSizes(true);
}

}  // namespace

// Gives the box the entries of the refill: a new model when they differ from what it shows.
void ApplyEntries(QComboBox* combo, TEntryRefill& refill) {
    UniformEntries(combo);
    auto* shown = dynamic_cast<TCodeListModel*>(combo->model());
    if (shown && refill.Same()) {
        // Even with unchanged entries the selection is dropped, so callers find the same state on
        // both paths.
        combo->setCurrentIndex(-1);
        return;
    }
    auto* model = new TCodeListModel(combo);
    // Taken before setModel, which may delete the old model and with it the entries the refill
    // still reads.
    model->Entries = refill.Take();
    combo->setModel(model);  // the box deletes the model it owned before
    // setModel picks an entry by itself when there is one, so the selection has to be cleared
    // afterwards.
    combo->setCurrentIndex(-1);
}

// Null means the box does not have a TCodeListModel yet; a refill started from null treats every
// entry as new.
const TEntries* ComboEntries(const QComboBox* combo) {
    auto* shown = dynamic_cast<const TCodeListModel*>(combo->model());
    return shown ? &shown->Entries : nullptr;
}

// Keeps one model per source number, so a box that switches between sources gets each list back
// without filling it again. As a child of the box it goes away with it, and so do the models it
// owns.
TChoiceModels::TChoiceModels(QComboBox* combo) : QObject(combo), combo_(combo) {}

const TEntries* TChoiceModels::Entries(int source) const {
    for (const auto& [key, model] : models_)
        if (key == source) return &static_cast<const TCodeListModel*>(model)->Entries;
    return nullptr;
}

// The refill has to be started from Entries(source): if it reports no difference, this source's
// model is taken to be right as it stands, whatever the box shows at the moment.
void TChoiceModels::Apply(int source, TEntryRefill& refill) {
    UniformEntries(combo_);
    TCodeListModel* model = nullptr;
    for (const auto& [key, kept] : models_)
        if (key == source) model = static_cast<TCodeListModel*>(kept);
    if (!model) {
        model = new TCodeListModel(this);  // owned here, so the box never deletes it
        models_.emplace_back(source, model);
    }
    if (!refill.Same()) {
        // The model may be on show already, so the views must be told that all its rows are
        // replaced.
        model->beginResetModel();
        model->Entries = refill.Take();
        model->endResetModel();
    }
    if (combo_->model() != model) combo_->setModel(model);
    combo_->setCurrentIndex(-1);
}

// The address is kept as a plain number in a dynamic property. It serves to tell which list the
// entries came from and keeps nothing alive.
void SetElementList(QComboBox* combo, const void* list) {
    combo->setProperty("elementList", QVariant::fromValue(reinterpret_cast<quintptr>(list)));
}

const void* ElementListOf(const QComboBox* combo) {
    // A box on which the property was never set gives 0, hence null.
    return reinterpret_cast<const void*>(combo->property("elementList").value<quintptr>());
}

void FillCombo(QComboBox* combo, const TStringList& list, const QString& zeroEntry) {
    // These entries come from a string list and no element list, so the mark of an earlier filling
    // has to go.
    SetElementList(combo, nullptr);
    TEntryRefill refill(ComboEntries(combo));
    if (!zeroEntry.isEmpty()) refill.AddText(0, zeroEntry);
    refill.AddAll(list);
    ApplyEntries(combo, refill);
}

void AddOtherGroupEntry(TEntryRefill& refill, int32_t code, std::string_view name) {
    refill.AddText(code, ToQt(name) + QStringLiteral(" (другая группа)"));
}

// Offers the perks of one group, plus the held perk if it belongs to another. With group 1 wanted
// and held code 40 in group 2, that perk comes last, marked as from another group. A held code
// found nowhere gets no entry: SelectCode then selects nothing, and SelectedCode returns its
// fallback.
void FillPerkChoice(QComboBox* combo, uint8_t perkGroup, int32_t held) {
    const TPerkList& perks = RuleDocument().Set().Perks;
    TEntryRefill refill(ComboEntries(combo));
    SetElementList(combo, &perks);
    refill.AddText(0, QStringLiteral("(отсутствует)"));
    // Code 0 already has its entry for "none" above.
    bool heldListed = held == 0;
    const TPerk* other = nullptr;
    for (const TPerk& perk : perks) {
        if (perk.Group == perkGroup) {
            refill.Add(perk.Code, perk.Name);
            heldListed = heldListed || perk.Code == held;
        } else if (perk.Code == held && !other) {
            other = &perk;
        }
    }
    if (!heldListed && other) AddOtherGroupEntry(refill, held, other->Name);
    ApplyEntries(combo, refill);
}

// A code that is not listed clears the selection and returns false, so the box never shows a wrong
// entry for it.
bool SelectCode(QComboBox* combo, int32_t code) {
    const TEntries* entries = ComboEntries(combo);
    const int index = entries ? entries->IndexOfCode(code) : combo->findData(QVariant(code));
    combo->setCurrentIndex(index);
    return index >= 0;
}

int32_t SelectedCode(const QComboBox* combo, int32_t fallback) {
    if (combo->currentIndex() < 0) return fallback;
    return combo->currentData().toInt();
}

int GridRowHeight(const QWidget* grid) {
    // The designed height gives way to the font: at 96 DPI with a font 16 high the row is 17, not
    // 15.
    const int designed = grid->logicalDpiY() == 96 ? 15 : 18;
    return std::max(designed, grid->fontMetrics().height() + 1);
}

int GridLeastHeight(const QTableView* grid) {
    constexpr int kLeastRows = 5;
    return kLeastRows * GridRowHeight(grid) + 2 * grid->frameWidth();
}

int ControlRowHeight(const QWidget* widget) {
    return widget->fontMetrics().height() + 6;
}

void CompactControls(QWidget* panel) {
    const int height = ControlRowHeight(panel);
    for (QWidget* control : panel->findChildren<QWidget*>()) {
        // The line edit inside an editable combo box is passed over, since the box lays it out
        // itself. With a font 16 high, plain edits become 22 and boxes and buttons 24. Controls
        // added after this call are not reached.
        if (qobject_cast<QLineEdit*>(control) && !qobject_cast<QComboBox*>(control->parentWidget()))
            control->setFixedHeight(height);
        else if (qobject_cast<QComboBox*>(control) || qobject_cast<QPushButton*>(control))
            control->setFixedHeight(height + 2);
    }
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

    void Reset(TEntryRefill& rows, QVector<QString> values) {
        beginResetModel();
        // The refill has to be started from the names held here; when nothing differs they stay as
        // they are.
        if (!rows.Same()) Names = rows.Take();
        Values = std::move(values);
        // Keeps one value per name: missing values become empty and surplus ones are dropped, so
        // data can index both by the same row.
        Values.resize(Names.Count());
        endResetModel();
    }
    // Does not check the row and does not call Edited; ShowValue checks the range first.
    void Show(int row, const QString& text) {
        Values[row] = text;
        const QModelIndex cell = index(row, 1);
        emit dataChanged(cell, cell);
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
    // The way in for what the user types; only the value column takes it.
    bool setData(const QModelIndex& cell, const QVariant& value, int role) override {
        if (!cell.isValid() || cell.column() != 1 || cell.row() >= Names.Count() ||
            role != Qt::EditRole)
            return false;
        Values[cell.row()] = value.toString();
        emit dataChanged(cell, cell);
        // Called last, so a handler that reads the cell already gets the new text. It is called
        // even if the text did not change.
        if (Edited) Edited(cell.row());
        return true;
    }

  private:
    QString headers_[2];
};

TStringGrid::TStringGrid(const QString& objectName, const QString& nameHeader,
                         const QString& valueHeader, QWidget* parent)
    : QTableView(parent), model_(new TGridModel(nameHeader, valueHeader, this)) {
    setObjectName(objectName);
    setModel(model_);
    model_->Edited = [this](int row) { emit CellEdited(row); };
    connect(this, &QAbstractItemView::clicked, this, [this] {
        // A click on a read-only grid is not reported.
        if (editTriggers() != QAbstractItemView::NoEditTriggers) emit Touched();
    });
    // The header row is filled but not shown; the rows have the grid rows' fixed height.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The style's own minimum could be larger than the grid row height and would then override it.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(GridRowHeight(this));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setMinimumHeight(GridLeastHeight(this));
    ApplyColumnRule();
}

void TStringGrid::SetRows(TEntryRefill& rows, QVector<QString> values) {
    model_->Reset(rows, std::move(values));
}

int TStringGrid::RowCount() const {
    return model_->rowCount();
}

const TEntries* TStringGrid::Rows() const {
    return &model_->Names;
}

// A row or column out of range gives an invalid index, which reads as an empty text.
QString TStringGrid::Cell(int row, int column) const {
    return model_->data(model_->index(row, column), Qt::DisplayRole).toString();
}

int32_t TStringGrid::RowCode(int row) const {
    // 0 also stands for a row out of range, so it cannot be told from a row whose code is 0.
    return row >= 0 && row < RowCount() ? model_->Names.Codes[row] : 0;
}

int32_t TStringGrid::RowNumber(int row) const {
    return row >= 0 && row < RowCount() ? ReadInt(model_->Values[row], 0) : 0;
}

void TStringGrid::ShowValue(int row, const QString& text) {
    if (row >= 0 && row < RowCount()) model_->Show(row, text);
}

void TStringGrid::SetCurrentRow(int row) {
    // Column 1 becomes current, so typing at once edits the value.
    if (row >= 0 && row < RowCount()) setCurrentIndex(model_->index(row, 1));
}

// Text in an open cell editor is not in the model yet, so this has to run before the cells are
// read for storing. Committing goes through setData and so reports CellEdited as usual.
void TStringGrid::CommitOpenEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        // NoHint closes the editor without moving on to another cell.
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TStringGrid::SetQuarterColumns(bool on) {
    quarter_ = on;
    ApplyColumnRule();
}

// Gives the values a quarter of the width and the names the rest. With a viewport of 200 and a
// frame of 1 the width is 202, the values get 50 and the names 202 - 50 - 2 = 150, which together
// fill the viewport exactly.
void TStringGrid::ApplyColumnRule() {
    if (!quarter_) return;
    // The grid's width without a vertical scroll bar that is shown (the frame counts).
    const int width = viewport()->width() + 2 * frameWidth();
    const int value = width / 4;
    const int name = std::max(1, width - value - 2);
    if (columnWidth(1) != value) setColumnWidth(1, value);
    if (columnWidth(0) != name) setColumnWidth(0, name);
}

void TStringGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // A vertical scroll bar that comes or goes changes the viewport as well, so the columns are
    // fitted on every resize.
    ApplyColumnRule();
}

// Row 0, a negative row and a row past the end return false and leave the list alone. Otherwise
// the caller's own flag is set during the change, so slots that check it stay quiet.
bool ReselectRow(QListWidget* list, int row, bool& filling) {
    if (row <= 0 || row >= list->count()) return false;
    QScopedValueRollback<bool> guard(filling, true);
    list->setCurrentRow(row);
    return true;
}

// Selects the current entry again whenever the selection becomes empty. Call it after the view has
// its model: setModel brings a new selection model, which this connection would not follow.
void KeepHighlight(QAbstractItemView* view) {
    QItemSelectionModel* selection = view->selectionModel();
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, view, [view, selection] {
        const QModelIndex current = selection->currentIndex();
        if (selection->hasSelection() || !current.isValid()) return;
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select;
        if (view->selectionBehavior() == QAbstractItemView::SelectRows)
            flags |= QItemSelectionModel::Rows;
        // This emits selectionChanged once more; the nested call finds a selection and returns,
        // which ends the loop.
        selection->select(current, flags);
    });
}

int HighlightedRow(const QAbstractItemView* view) {
    const QModelIndex current = view->currentIndex();
    // A current entry alone is not enough: -1 is returned unless it is selected too.
    return current.isValid() && view->selectionModel()->isSelected(current) ? current.row() : -1;
}

const QString kUnstorableMessage =
    QStringLiteral("Символы, которых нет в кодировке Windows-1251, не сохраняются в наборе правил");

void ReportUnstorable(QWidget* field) {
    // The validator passes null when its parent is not a widget.
    if (!field) return;
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), kUnstorableMessage, field);
}

bool TCp1251Validator::Representable(const QString& text) {
    // toUcs4 joins surrogate pairs, so a character outside the basic plane is judged as one.
    for (char32_t ch : text.toUcs4())
        if (UnicodeToCp1251(ch) < 0) return false;
    return true;
}

// Drops what Windows-1251 cannot hold and moves the cursor back by the units dropped before it. In
// "a😀b" with the cursor at 3 the emoji takes units 1 and 2, so the result is "ab" with the cursor
// at 1.
QString TCp1251Validator::Storable(const QString& text, int* pos) {
    QString kept;
    kept.reserve(text.size());
    // The starting position is kept apart, because i counts in the original text while *pos
    // already shrinks.
    const int before = pos ? *pos : 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t ch = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const int length = pair ? 2 : 1;
        if (UnicodeToCp1251(ch) >= 0)
            kept.append(QStringView(text).mid(i, length));
        else if (pos && i < before)
            *pos -= length;
        i += length - 1;
    }
    return kept;
}

QValidator::State TCp1251Validator::validate(QString& input, int& pos) const {
    if (!Representable(input)) {
        ReportUnstorable(qobject_cast<QWidget*>(parent()));
        QString kept = Storable(input, &pos);
        // An edit that brought nothing storable is turned away whole: the text stays as it was
        // and no change is reported.
        if (kept == accepted_) return Invalid;
        input = std::move(kept);
    }
    // Remembered for the next call, where it tells an edit that brought nothing storable from one
    // that can be kept in part.
    accepted_ = input;
    return Acceptable;
}
