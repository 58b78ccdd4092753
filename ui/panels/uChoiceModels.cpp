/*
 * Fills drop-down lists with named entries that carry codes, and rebuilds them only when something
 * changed. A TEntryRefill starts from the entries a box already has, takes the wanted ones in
 * order and ends up either the same or with a new set. ApplyEntries then keeps the box's model or
 * swaps in a new one, while TChoiceModels keeps a model for each source and refills it in place.
 * Both leave nothing selected, so SelectCode has to come after the fill; SelectedCode reads the
 * choice back.
 */
#include "uChoiceModels.h"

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

#include "uRuleDocument.h"
#include "uUtils.h"

void TEntryRefill::Diverge() {
    same_ = false;
    // Without old entries the first Add already ends up here, so there is no matching prefix to
    // take over.
    if (!old_) return;
    // The entries that matched so far are taken over; their texts are shared, not copied.
    const auto n = size_t(added_);
    new_.Bytes.assign(old_->Bytes.begin(), old_->Bytes.begin() + qsizetype(n));
    new_.Texts = old_->Texts.mid(0, added_);
    new_.Codes = old_->Codes.mid(0, added_);
}

void TEntryRefill::Add(int32_t code, std::string_view bytes) {
    // Code and bytes must both match at the same place. With old entries (1, A), (2, B), adding
    // (1, A) only counts; adding (3, C) then diverges, copies the one matched entry and appends
    // the new one. From there on nothing is compared any more.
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

// The text goes through bytes so that it is compared in the same way as an element's name.
void TEntryRefill::AddText(int32_t code, const QString& text) {
    Add(code, FromQt(text));
}

void TEntryRefill::AddAll(const TStringList& list) {
    for (const TStringItem& line : list)
        Add(line.Value, line.Text);
}

TEntries TEntryRefill::Take() {
    if (Same()) return *old_;
    // Three old entries and two equal ones added: Same() is false, yet new_ is still empty until
    // Diverge copies those two.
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

    // Its three arrays must stay equally long, as a row indexes all of them. Once a box shows the
    // model, replace them only between beginResetModel and endResetModel.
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
            // The bytes follow the text; otherwise the next refill would match the old name and
            // keep the changed text on show.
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
        if (parent.isValid() || row < 0 || row > Entries.Count() || count < 1) return false;
        // Qt wants the last row inclusive and the call before the arrays change: row 2 with count
        // 3 announces rows 2 to 4.
        beginInsertRows(parent, row, row + count - 1);
        Entries.Bytes.insert(Entries.Bytes.begin() + row, size_t(count), std::string());
        Entries.Texts.insert(row, count, QString());
        Entries.Codes.insert(row, count, 0);
        endInsertRows();
        return true;
    }
    bool removeRows(int row, int count, const QModelIndex& parent) override {
        if (parent.isValid() || row < 0 || count < 1 || row + count > Entries.Count()) return false;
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
    if (auto* list = qobject_cast<QListView*>(combo->view())) list->setUniformItemSizes(true);
}

}  // namespace

// Gives the box the entries of the refill: a new model when they differ from what it shows.
void ApplyEntries(QComboBox* combo, TEntryRefill& refill) {
    UniformEntries(combo);
    auto* shown = dynamic_cast<TCodeListModel*>(combo->model());
    // Same() speaks about the entries the refill was started from, so that must have been
    // ComboEntries of this box.
    if (shown && refill.Same()) {
        combo->setCurrentIndex(-1);
        return;
    }
    auto* model = new TCodeListModel(combo);
    // Take may still read the old entries, which live in the model that setModel deletes, so it
    // has to come first.
    model->Entries = refill.Take();
    combo->setModel(model);  // the box deletes the model it owned before
    // setModel selects the first enabled entry on its own; this undoes it.
    combo->setCurrentIndex(-1);
}

const TEntries* ComboEntries(const QComboBox* combo) {
    auto* shown = dynamic_cast<const TCodeListModel*>(combo->model());
    return shown ? &shown->Entries : nullptr;
}

// As a child of the box, this object and the models it owns go away with it.
TChoiceModels::TChoiceModels(QComboBox* combo) : QObject(combo), combo_(combo) {}

const TEntries* TChoiceModels::Entries(int source) const {
    // The cast holds because Apply alone adds to models_, and it adds nothing but TCodeListModel.
    for (const auto& [key, model] : models_)
        if (key == source) return &static_cast<const TCodeListModel*>(model)->Entries;
    return nullptr;
}

void TChoiceModels::Apply(int source, TEntryRefill& refill) {
    UniformEntries(combo_);
    TCodeListModel* model = nullptr;
    for (const auto& [key, kept] : models_)
        if (key == source) model = static_cast<TCodeListModel*>(kept);
    if (!model) {
        model = new TCodeListModel(this);  // owned here, so the box never deletes it
        models_.emplace_back(source, model);
    }
    // The refill must have been started from Entries(source). For a new source that is null, so
    // Same() is false and the new model gets filled even when the list is empty.
    if (!refill.Same()) {
        model->beginResetModel();
        model->Entries = refill.Take();
        model->endResetModel();
    }
    if (combo_->model() != model) combo_->setModel(model);
    combo_->setCurrentIndex(-1);
}

// The address is kept as a plain number and does not keep the list alive. A box that never had one
// reads back as 0, hence null.
void SetElementList(QComboBox* combo, const void* list) {
    combo->setProperty("elementList", QVariant::fromValue(reinterpret_cast<quintptr>(list)));
}

const void* ElementListOf(const QComboBox* combo) {
    return reinterpret_cast<const void*>(combo->property("elementList").value<quintptr>());
}

void FillCombo(QComboBox* combo, const TStringList& list, const QString& zeroEntry) {
    // Clears the address an earlier FillComboFrom may have left, since these entries come from a
    // string list.
    SetElementList(combo, nullptr);
    TEntryRefill refill(ComboEntries(combo));
    if (!zeroEntry.isEmpty()) refill.AddText(0, zeroEntry);
    refill.AddAll(list);
    ApplyEntries(combo, refill);
}

QString OtherGroupName(std::string_view name) {
    return ToQt(name) + QStringLiteral(" (другая группа)");
}

void AddOtherGroupEntry(TEntryRefill& refill, int32_t code, std::string_view name) {
    refill.AddText(code, OtherGroupName(name));
}

bool SelectCode(QComboBox* combo, int32_t code) {
    const TEntries* entries = ComboEntries(combo);
    // A model not made here has no entry arrays, so the box searches its item data instead.
    const int index = entries ? entries->IndexOfCode(code) : combo->findData(QVariant(code));
    combo->setCurrentIndex(index);
    return index >= 0;
}

int32_t SelectedCode(const QComboBox* combo, int32_t fallback) {
    if (combo->currentIndex() < 0) return fallback;
    return combo->currentData().toInt();
}

void PrepareCombo(QComboBox* combo, QAbstractItemModel* model) {
    combo->setEditable(false);
    // The width follows the minimum length set below, not the longest entry, so the entries need
    // not be measured for it.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    combo->setMaxVisibleItems(20);
    // A null model leaves the box on the one it has.
    if (model) combo->setModel(model);
    // The open list lays out one row height for all entries instead of measuring each.
    if (auto* list = qobject_cast<QListView*>(combo->view())) list->setUniformItemSizes(true);
}
