/*
 * Keeps the entries of combo boxes in step with the lists of a rule set, so that they need not be
 * refilled after each edit. TElementChoices, one per document, holds one TKeptChoices model per
 * shape and passes the document's signals on to the models of the list concerned. Between signals
 * a model may lag behind its list; whatever it cannot follow step by step marks it stale, and
 * Settle, run at the document's Changed, puts it right. TChoiceBox is the model a combo box really
 * has: it mirrors a shared TKeptChoices and can add one entry of its own for a held element that
 * the choice leaves out.
 */
#include "uElementChoices.h"

#include <QComboBox>
#include <QListView>
#include <algorithm>

#include "uChoiceModels.h"
#include "uQtText.h"

namespace {

// A filter gives the elements it keeps one common key, 0, so they stay in the order of the list.
int32_t PerkOfGroup(const TRuleSet&, const TAtom& element, int32_t group) {
    return static_cast<const TPerk&>(element).Group == group ? 0 : kLeftOut;
}

int32_t AttributeOfGroup(const TRuleSet&, const TAtom& element, int32_t group) {
    return static_cast<const TAttribute&>(element).Group == group ? 0 : kLeftOut;
}

int32_t TraitOfGroup(const TRuleSet&, const TAtom& element, int32_t group) {
    return static_cast<const TTrait&>(element).Group == group ? 0 : kLeftOut;
}

// A skill by its group, as long as the group is one of 1 up to the groups' LastCode.
int32_t SkillByGroup(const TRuleSet& set, const TAtom& element, int32_t) {
    const int32_t group = static_cast<const TSkill&>(element).SkillGroup;
    return group >= 1 && group <= set.SkillGroups.LastCode ? group : kLeftOut;
}

// Serves as the State of a shape: when LastCode moves, skills can enter or leave the choice
// although no skill has changed, and comparing this number is how the model notices.
int64_t SkillGroupsLastCode(const TRuleSet& set) {
    return set.SkillGroups.LastCode;
}

// Beyond this many elements whose key changes at once the entries are made anew.
constexpr int kRekeyLimit = 64;

}  // namespace

// ---- a kept choice -----------------------------------------------------------------------------

TKeptChoices::TKeptChoices(const TRuleDocument& document, TChoiceShape shape, QObject* parent)
    : QAbstractListModel(parent), doc_(document), shape_(std::move(shape)) {}

int TKeptChoices::Entries() const {
    if (!built_) return 0;
    return Keyed() ? static_cast<int>(rows_.size()) : count_;
}

// The length of the list now. count_ is the length the entries were last matched to, and the two
// may differ in the middle of a step.
int32_t TKeptChoices::ListCount() const {
    return VisitList(Set(), shape_.List, [](const auto& list) { return list.Count(); });
}

const TAtom* TKeptChoices::Element(int32_t index) const {
    return ElementAt(Set(), shape_.List, index);
}

// A shape without a key function covers the whole list, with 0 as the key of its elements.
int32_t TKeptChoices::KeyOf(const TAtom& element) const {
    return shape_.Key ? shape_.Key(Set(), element, shape_.Param) : 0;
}

int32_t TKeptChoices::IndexOfEntry(int entry) const {
    return Keyed() ? rows_[static_cast<size_t>(entry)].Index : entry;
}

// The inverse of IndexOfEntry, by binary search, which relies on rows_ being sorted by key and
// then by index. Gives -1 for an element the choice leaves out or does not know of yet.
int TKeptChoices::EntryOfIndex(int32_t index) const {
    if (!built_ || index < 0 || index >= count_) return -1;
    if (!Keyed()) return index;
    const int32_t key = keys_[static_cast<size_t>(index)];
    if (key == kLeftOut) return -1;
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), TRow{key, index});
    return it != rows_.end() && *it == TRow{key, index} ? static_cast<int>(it - rows_.begin()) : -1;
}

int TKeptChoices::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !built_) return 0;
    return Lead() + Entries() + (shape_.Tail ? 1 : 0);
}

// The lead and tail rows have no element, which gives them the code 0 in CodeOfRow.
const TAtom* TKeptChoices::ElementOfRow(int row) const {
    const int entry = row - Lead();
    if (entry < 0 || entry >= Entries()) return nullptr;
    return Element(IndexOfEntry(entry));
}

int32_t TKeptChoices::CodeOfRow(int row) const {
    const TAtom* element = ElementOfRow(row);
    return element ? element->Code : 0;
}

QVariant TKeptChoices::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int row = index.row();
    if (role == Qt::UserRole) return CodeOfRow(row);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (shape_.Lead && row == 0) return *shape_.Lead;
    if (shape_.Tail && row == rowCount() - 1) return *shape_.Tail;
    const TAtom* element = ElementOfRow(row);
    return element ? ToQt(element->Name) : QString();
}

bool TKeptChoices::Duplicates() const {
    // The list's code index is made anew after every change of a code and every insert inside
    // the list: only then can a code have come twice (an append is checked as it comes).
    const int64_t rebuilds =
        VisitList(Set(), shape_.List, [](const auto& list) { return list.IndexRebuilds(); });
    if (dupsKnown_ && rebuilds == rebuildsSeen_) return dups_;
    dups_ = VisitList(Set(), shape_.List, [](const auto& list) {
        // A lookup by code finds the first element that has it. With the codes 3, 5, 3 the element
        // at index 2 asks for 3 and gets index 0, which shows the duplicate.
        for (int32_t i = 0; i < list.Count(); ++i)
            if (list.IndexOfCode(list.GetByIndex(i)->Code) != i) return true;
        return false;
    });
    // Read again after the loop, since its lookups may themselves have made the index anew; with
    // the earlier number the next call would scan the list once more.
    rebuildsSeen_ =
        VisitList(Set(), shape_.List, [](const auto& list) { return list.IndexRebuilds(); });
    dupsKnown_ = true;
    return dups_;
}

// Walks the entries in shown order, so among elements of one code the topmost is found. RowOfCode
// uses this slow way just for a keyed choice over a list with duplicates.
int TKeptChoices::ScanEntries(int32_t code) const {
    for (int entry = 0; entry < Entries(); ++entry) {
        const TAtom* element = Element(IndexOfEntry(entry));
        if (element && element->Code == code) return entry;
    }
    return -1;
}

// Code 0 goes to the lead if there is one, then to an element that has this code, and last to the
// tail. A result of -1 means that no row shows the code.
int TKeptChoices::RowOfCode(int32_t code) const {
    if (!built_) return -1;
    if (code == 0 && shape_.Lead) return 0;
    int entry = EntryOfIndex(IndexOfCode(Set(), shape_.List, code));
    // The list's first element of the code is the first entry of a choice of the whole list;
    // a filtered or sorted choice may list another element of that code first.
    if (Keyed() && Duplicates()) entry = ScanEntries(code);
    if (entry >= 0) return Lead() + entry;
    if (code == 0 && shape_.Tail) return rowCount() - 1;
    return -1;
}

// A half-open range of rows. With a lead and entries keyed 1, 1, 2, key 1 gives {1, 3} and key 2
// gives {3, 4}. A key that no entry has gives an empty range.
std::pair<int, int> TKeptChoices::RowsOfKey(int32_t key) const {
    if (!Keyed()) return key == 0 ? std::pair{Lead(), Lead() + Entries()} : std::pair{0, 0};
    const auto first = std::lower_bound(rows_.begin(), rows_.end(),
                                        TRow{key, std::numeric_limits<int32_t>::min()});
    const auto end =
        std::upper_bound(first, rows_.end(), TRow{key, std::numeric_limits<int32_t>::max()});
    return {Lead() + static_cast<int>(first - rows_.begin()),
            Lead() + static_cast<int>(end - rows_.begin())};
}

// Finds an element that the set has but this choice does not list. Null if the code is unknown or
// listed, and for a choice of the whole list, which leaves nothing out. With duplicate codes the
// first left-out element of that code is taken, even if another one is listed.
const TAtom* TKeptChoices::LeftOutElement(int32_t code) const {
    if (!built_ || !Keyed()) return nullptr;
    const int32_t index = IndexOfCode(Set(), shape_.List, code);
    if (index < 0) return nullptr;
    if (!Duplicates())
        return index < count_ && keys_[static_cast<size_t>(index)] == kLeftOut ? Element(index)
                                                                               : nullptr;
    for (int32_t i = 0; i < count_; ++i) {
        const TAtom* element = Element(i);
        if (element && element->Code == code && keys_[static_cast<size_t>(i)] == kLeftOut)
            return element;
    }
    return nullptr;
}

// Run before the choice is handed out. Unlike Settle it builds a model never used or cleared, and
// leaves a built one alone while a removal is under way, because Removed still has to finish that.
void TKeptChoices::Prepare() {
    if (!built_ || (removing_ < 0 && (stale_ || ListCount() != count_)))
        Build();
    else if (removing_ < 0 && shape_.State && shape_.State(Set()) != state_)
        Refilter();
}

void TKeptChoices::Build() {
    beginResetModel();
    Fill();
    endResetModel();
}

// Has to run between beginResetModel and endResetModel, as it replaces the entries without telling
// of them. keys_ gets one key per element of the list, including the left-out ones, while rows_
// gets the listed ones only.
void TKeptChoices::Fill() {
    built_ = true;
    stale_ = false;
    removing_ = -1;
    dupsKnown_ = false;
    count_ = ListCount();
    state_ = shape_.State ? shape_.State(Set()) : 0;
    rows_.clear();
    keys_.clear();
    if (!Keyed()) return;
    VisitList(Set(), shape_.List, [&](const auto& list) {
        keys_.reserve(static_cast<size_t>(list.Count()));
        for (int32_t i = 0; i < list.Count(); ++i) {
            const int32_t key = KeyOf(*list.GetByIndex(i));
            keys_.push_back(key);
            if (key != kLeftOut) rows_.push_back({key, i});
        }
    });
    // A plain filter yields equal keys with rising indexes, which are sorted already; a choice
    // keyed by group usually needs the sort.
    if (!std::is_sorted(rows_.begin(), rows_.end())) std::sort(rows_.begin(), rows_.end());
}

void TKeptChoices::Clear() {
    beginResetModel();
    if (Keyed()) {
        // Made again on the next use only: a set just opened walks none of its lists here.
        built_ = false;
        count_ = 0;
        removing_ = -1;
        std::vector<TRow>().swap(rows_);
        std::vector<int32_t>().swap(keys_);
    } else {
        // A choice of the whole list has no keys to work out, so filling it costs no more than
        // taking the count.
        Fill();
    }
    endResetModel();
}

// Moves, adds or drops the one entry of an element whose key went from before to after. The
// callers put the new key into keys_ first; here only rows_ is changed and the views are told.
// Equal keys are allowed and just announce changed data, as after a new name.
void TKeptChoices::Rekey(int32_t index, int32_t before, int32_t after) {
    const int lead = Lead();
    if (before == kLeftOut && after == kLeftOut) return;
    if (before == kLeftOut) {
        const auto it = std::lower_bound(rows_.begin(), rows_.end(), TRow{after, index});
        const int at = static_cast<int>(it - rows_.begin());
        beginInsertRows({}, lead + at, lead + at);
        rows_.insert(it, TRow{after, index});
        endInsertRows();
        return;
    }
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), TRow{before, index});
    // The entry is not where its old key says, so the rows no longer match the keys; Settle will
    // build them anew.
    if (it == rows_.end() || !(*it == TRow{before, index})) {
        stale_ = true;
        return;
    }
    const int from = static_cast<int>(it - rows_.begin());
    if (after == kLeftOut) {
        beginRemoveRows({}, lead + from, lead + from);
        rows_.erase(it);
        endRemoveRows();
        return;
    }
    // Where the entry goes, counted with it still in its old place.
    const int to = static_cast<int>(
        std::lower_bound(rows_.begin(), rows_.end(), TRow{after, index}) - rows_.begin());
    // With entries {1,0}, {1,1}, {2,2}, {3,3}, written as key and index, a change of index 0 from
    // key 1 to 2 gives from 0 and to 2. beginMoveRows wants the target counted before the move;
    // once the entry is taken out, its place is 1.
    int now = from;
    if (to != from && to != from + 1) {
        beginMoveRows({}, lead + from, lead + from, {}, lead + to);
        rows_.erase(rows_.begin() + from);
        now = to > from ? to - 1 : to;
        rows_.insert(rows_.begin() + now, TRow{after, index});
        endMoveRows();
    } else {
        // A target equal to from or from + 1 is the place the entry already has. beginMoveRows
        // refuses such a move, so just the key is replaced.
        rows_[static_cast<size_t>(from)].Key = after;
    }
    emit dataChanged(this->index(lead + now), this->index(lead + now));
}

// Needs count_ to match the list, which Prepare and Settle check beforehand. The changes are
// gathered before one is applied, so that with the 65th it can still turn to a single reset in
// place of many row signals.
void TKeptChoices::Refilter() {
    state_ = shape_.State(Set());
    std::vector<std::pair<int32_t, int32_t>> changed;  // index and new key
    for (int32_t i = 0; i < count_; ++i) {
        const TAtom* element = Element(i);
        const int32_t key = element ? KeyOf(*element) : kLeftOut;
        if (key != keys_[static_cast<size_t>(i)]) changed.push_back({i, key});
        if (changed.size() > size_t{kRekeyLimit}) return Build();
    }
    for (const auto& [index, key] : changed) {
        const int32_t before = keys_[static_cast<size_t>(index)];
        keys_[static_cast<size_t>(index)] = key;
        Rekey(index, before, key);
    }
}

// A step that appends several elements tells of them one by one when it is made: until then
// they stand at the end of the list, past the elements the entries know of.
void TKeptChoices::Inserted(int32_t index) {
    if (!built_) return;
    if (ListCount() <= count_) return;  // made anew with it already
    // An index past count_ would leave a gap in what the entries know, and an insert during a
    // removal would shift the index that Removed waits for. Both are left to Settle.
    if (index < 0 || index > count_ || removing_ >= 0) {
        stale_ = true;
        return;
    }
    if (!Keyed()) {
        beginInsertRows({}, Lead() + index, Lead() + index);
        ++count_;
        endInsertRows();
        return;
    }
    // The entries behind the new element move up by one: after an insert at 2, indexes 2 and 3
    // become 3 and 4. Their order stays the same, so rows_ needs no sorting.
    for (TRow& row : rows_)
        if (row.Index >= index) ++row.Index;
    const TAtom* element = Element(index);
    const int32_t key = element ? KeyOf(*element) : kLeftOut;
    keys_.insert(keys_.begin() + index, key);
    ++count_;
    // An element appended with a code the list has already (a file's LastCode below its codes).
    if (dupsKnown_ && element && index == ListCount() - 1 &&
        IndexOfCode(Set(), shape_.List, element->Code) != index)
        dups_ = true;
    Rekey(index, kLeftOut, key);
}

// Runs while the element is still in the list; a list already shorter than count_ means it came
// too late. The rows go now, and removing_ marks the removal as open until Removed is called with
// the same index.
void TKeptChoices::AboutToRemove(int32_t index) {
    if (!built_) return;
    if (removing_ >= 0 || index < 0 || index >= count_ || ListCount() < count_) {
        stale_ = true;
        return;
    }
    removing_ = index;
    if (!Keyed()) {
        beginRemoveRows({}, Lead() + index, Lead() + index);
        --count_;
        endRemoveRows();
        return;
    }
    const int32_t key = keys_[static_cast<size_t>(index)];
    // The key is marked left out rather than erased, so that keys_ still lines up with the list
    // until the element has really gone.
    keys_[static_cast<size_t>(index)] = kLeftOut;
    Rekey(index, key, kLeftOut);
}

void TKeptChoices::Removed(int32_t index) {
    if (!built_) return;
    if (removing_ != index) {
        stale_ = true;
        return;
    }
    removing_ = -1;
    // A choice of the whole list lowered count_ in AboutToRemove already; a keyed one does it
    // here, together with its keys and indexes.
    if (Keyed()) {
        keys_.erase(keys_.begin() + index);
        for (TRow& row : rows_)
            if (row.Index > index) --row.Index;
        --count_;
    }
    // More elements are gone than were told of, so the entries cannot be trusted to match.
    if (ListCount() < count_) stale_ = true;
}

void TKeptChoices::Changed(int32_t index) {
    // A stale model is built anew by Settle in any case, so following single changes would be
    // wasted.
    if (!built_ || stale_) return;
    if (removing_ >= 0 || index < 0 || index >= count_ || ListCount() < count_) {
        stale_ = true;
        return;
    }
    if (!Keyed()) {
        const QModelIndex row = this->index(Lead() + index);
        emit dataChanged(row, row);
        return;
    }
    const TAtom* element = Element(index);
    const int32_t before = keys_[static_cast<size_t>(index)];
    const int32_t after = element ? KeyOf(*element) : kLeftOut;
    keys_[static_cast<size_t>(index)] = after;
    Rekey(index, before, after);
}

// Brings the model in line once a step is complete. A removal still open, a differing length or a
// stale mark leads to a full build; a changed State alone leads to the gentler Refilter.
void TKeptChoices::Settle() {
    if (!built_) return;
    if (stale_ || removing_ >= 0 || ListCount() != count_)
        Build();
    else if (shape_.State && shape_.State(Set()) != state_)
        Refilter();
}

// ---- the choices of a document -----------------------------------------------------------------

TElementChoices::TElementChoices(TRuleDocument& document) : QObject(&document), doc_(document) {
    connect(&document, &TRuleDocument::ElementInserted, this, [this](TElementRef ref) {
        ForList(ref.List, [&](TKeptChoices& m) { m.Inserted(ref.Index); });
    });
    connect(&document, &TRuleDocument::ElementAboutToBeRemoved, this, [this](TElementRef ref) {
        ForList(ref.List, [&](TKeptChoices& m) { m.AboutToRemove(ref.Index); });
    });
    connect(&document, &TRuleDocument::ElementRemoved, this, [this](TElementRef ref) {
        ForList(ref.List, [&](TKeptChoices& m) { m.Removed(ref.Index); });
    });
    connect(&document, &TRuleDocument::ElementChanged, this, [this](TElementRef ref) {
        ForList(ref.List, [&](TKeptChoices& m) { m.Changed(ref.Index); });
    });
    connect(&document, &TRuleDocument::SetReplaced, this, [this] {
        for (TKeptChoices* model : models_)
            model->Clear();
    });
    connect(&document, &TRuleDocument::Changed, this, [this] {
        for (TKeptChoices* model : models_)
            model->Settle();
        // Emitted after all models have settled, because the boxes then look up codes in them in
        // UpdateLeftOut.
        emit Settled();
    });
}

TElementChoices& TElementChoices::Of(const TRuleDocument& document) {
    // The choices only read the set and follow the document's signals; they hang on the document
    // so that they live as long as it does.
    auto& owner = const_cast<TRuleDocument&>(document);
    auto* choices = owner.findChild<TElementChoices*>(QString(), Qt::FindDirectChildrenOnly);
    // The constructor makes the document the parent, which is how the next call finds the same
    // object again.
    return choices ? *choices : *new TElementChoices(owner);
}

// Boxes that ask for equal shapes share one model, owned by this object. Gives null for a list
// that is no element list.
TKeptChoices* TElementChoices::Choice(const TChoiceShape& shape) {
    if (!IsElementList(shape.List)) return nullptr;
    TKeptChoices* found = nullptr;
    for (TKeptChoices* model : models_)
        if (model->Shape() == shape) found = model;
    if (!found) {
        found = new TKeptChoices(doc_, shape, this);
        models_.push_back(found);
    }
    // Needed for a found model too: it may have been cleared when the set was replaced, and it
    // gets its entries back here.
    found->Prepare();
    return found;
}

TKeptChoices* TElementChoices::Whole(RuleList list, std::optional<QString> lead,
                                     std::optional<QString> tail) {
    return Choice({list, nullptr, 0, nullptr, std::move(lead), std::move(tail)});
}

TKeptChoices* TElementChoices::PerksOfGroup(uint8_t group) {
    return Choice({rlPerks, PerkOfGroup, group, nullptr, QStringLiteral("(отсутствует)"), {}});
}

TKeptChoices* TElementChoices::AttributesOfGroup(uint8_t group, std::optional<QString> lead) {
    return Choice({rlAttributes, AttributeOfGroup, group, nullptr, std::move(lead), {}});
}

TKeptChoices* TElementChoices::CharacterTraits() {
    return Choice({rlTraits, TraitOfGroup, tgCharacter, nullptr, {}, {}});
}

// Entries come group by group, in list order within a group, so RowsOfKey with a group's code
// gives the rows of that group.
TKeptChoices* TElementChoices::SkillsByGroup() {
    return Choice({rlSkills, SkillByGroup, 0, SkillGroupsLastCode, {}, {}});
}

// ---- the model of a box ------------------------------------------------------------------------

TChoiceBox::TChoiceBox(QComboBox* combo) : QAbstractListModel(combo), combo_(combo) {}

// The type of the combo box's model tells whether it has been set up, so repeated calls return the
// same box.
TChoiceBox* TChoiceBox::Of(QComboBox* combo) {
    if (auto* box = qobject_cast<TChoiceBox*>(combo->model())) return box;
    auto* box = new TChoiceBox(combo);
    combo->setModel(box);  // the box deletes the model it owned before
    combo->setCurrentIndex(-1);
    // Entries of one height: the drop-down list of a long choice opens without measuring each.
    if (auto* list = qobject_cast<QListView*>(combo->view())) list->setUniformItemSizes(true);
    return box;
}

int TChoiceBox::SourceRows() const {
    return source_ ? source_->rowCount() : 0;
}

int TChoiceBox::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : SourceRows() + (leftOut_ ? 1 : 0);
}

QVariant TChoiceBox::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int rows = SourceRows();
    if (index.row() < rows) return source_->data(source_->index(index.row()), role);
    if (role == Qt::UserRole) return leftOutCode_;
    if (role == Qt::DisplayRole || role == Qt::EditRole) return *leftOut_;
    return {};
}

// Lookups by code, the kind QComboBox::findData makes with an int, are answered through RowOfCode
// instead of reading row after row. Any other search goes to the base class. The box's own entry
// is tried last.
QModelIndexList TChoiceBox::match(const QModelIndex& start, int role, const QVariant& value,
                                  int hits, Qt::MatchFlags flags) const {
    if (role != Qt::UserRole || (flags & Qt::MatchTypeMask) != Qt::MatchExactly ||
        value.typeId() != QMetaType::Int || start.parent().isValid() || start.row() != 0 ||
        hits != 1)
        return QAbstractListModel::match(start, role, value, hits, flags);
    const int32_t code = value.toInt();
    int row = source_ ? source_->RowOfCode(code) : -1;
    if (row < 0 && leftOut_ && leftOutCode_ == code) row = SourceRows();
    if (row < 0) return {};
    return {index(row)};
}

// Blocks the combo box's signals while its rows change, so that a shift of the current index is
// not taken for a choice of the user. Calls may nest: the first one notes the state and the last
// Release restores it.
void TChoiceBox::Hold() {
    if (holds_++ > 0) return;
    hadCurrent_ = combo_->currentIndex() >= 0;
    blocked_ = combo_->blockSignals(true);
}

void TChoiceBox::Release() {
    if (--holds_ > 0) return;
    // A box that showed nothing shows nothing still (a box filled from empty selects its first
    // entry on its own).
    if (!hadCurrent_ && combo_->currentIndex() >= 0) combo_->setCurrentIndex(-1);
    combo_->blockSignals(blocked_);
}

// The handlers work in pairs: the one before a change calls Hold and begins it, the one after ends
// it and calls Release. Dropping one of a pair would leave the combo box blocked. Row numbers pass
// through unchanged because the box's own entry stands behind those of the source.
void TChoiceBox::Connect() {
    const auto* model = source_;
    connections_ = {
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex&, int first, int last) {
                    Hold();
                    beginInsertRows({}, first, last);
                }),
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this] {
                    endInsertRows();
                    Release();
                }),
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) {
                    Hold();
                    const int current = combo_->currentIndex();
                    // The entry shown goes: the box shows nothing rather than a neighbour.
                    if (current >= first && current <= last) combo_->setCurrentIndex(-1);
                    beginRemoveRows({}, first, last);
                }),
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [this] {
                    endRemoveRows();
                    Release();
                }),
        connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this,
                [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                    Hold();
                    beginMoveRows({}, first, last, {}, to);
                }),
        connect(model, &QAbstractItemModel::rowsMoved, this,
                [this] {
                    endMoveRows();
                    Release();
                }),
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) {
                    emit dataChanged(index(from.row()), index(to.row()));
                }),
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                [this] {
                    Hold();
                    resetCode_.reset();
                    // The code is remembered rather than the row, which may stand for another
                    // element after the reset. Without a code the box showed nothing, and it stays
                    // that way.
                    if (combo_->currentIndex() >= 0) resetCode_ = combo_->currentData().toInt();
                    beginResetModel();
                }),
        connect(model, &QAbstractItemModel::modelReset, this,
                [this] {
                    endResetModel();
                    // The entries made anew: the box goes back to the code it showed.
                    int row = -1;
                    if (resetCode_) {
                        const QModelIndexList found =
                            match(index(0), Qt::UserRole, *resetCode_, 1, Qt::MatchExactly);
                        if (!found.isEmpty()) row = found.first().row();
                    }
                    combo_->setCurrentIndex(row);
                    Release();
                }),
        connect(model, &QObject::destroyed, this,
                [this] {
                    Hold();
                    beginResetModel();
                    source_ = nullptr;
                    // This drops the handles but cuts no connection. Settled may still call
                    // UpdateLeftOut, which does nothing once both source_ and leftOut_ are empty.
                    connections_.clear();
                    leftOut_.reset();
                    endResetModel();
                    combo_->setCurrentIndex(-1);
                    Release();
                }),
    };
}

void TChoiceBox::Disconnect() {
    for (const QMetaObject::Connection& connection : connections_)
        disconnect(connection);
    connections_.clear();
}

void TChoiceBox::Show(TKeptChoices* choices) {
    // Showing the same choices again keeps the current entry and the connections. Other choices
    // leave the box without a current entry, so the caller has to select one afterwards.
    if (choices == source_) return;
    Hold();
    beginResetModel();
    Disconnect();
    source_ = choices;
    leftOutCode_ = 0;
    leftOut_.reset();
    if (source_) {
        Connect();
        // The box's own entry follows the set through the choices of its document.
        connections_.push_back(connect(&TElementChoices::Of(source_->Document()),
                                       &TElementChoices::Settled, this,
                                       &TChoiceBox::UpdateLeftOut));
    }
    endResetModel();
    combo_->setCurrentIndex(-1);
    Release();
}

// The code is kept even if it needs no entry now: should a later edit move the element out of the
// choice, UpdateLeftOut adds the entry then.
void TChoiceBox::ShowLeftOut(int32_t code) {
    leftOutCode_ = code;
    UpdateLeftOut();
}

// The extra entry exists just while the choice does not list the held code but the set has an
// element of it. Code 0 and a code unknown to the set get none.
void TChoiceBox::UpdateLeftOut() {
    std::optional<QString> text;
    if (leftOutCode_ != 0 && source_ && source_->RowOfCode(leftOutCode_) < 0)
        if (const TAtom* element = source_->LeftOutElement(leftOutCode_))
            text = OtherGroupName(element->Name);
    if (text == leftOut_) return;
    const int row = SourceRows();
    Hold();
    const bool shown = combo_->currentIndex() == row && leftOut_;
    if (text && leftOut_) {
        leftOut_ = text;
        emit dataChanged(index(row), index(row));
    } else if (text) {
        beginInsertRows({}, row, row);
        leftOut_ = text;
        endInsertRows();
    } else {
        // Cleared before the row goes, so that the combo box does not move on to a neighbouring
        // entry by itself.
        if (shown) combo_->setCurrentIndex(-1);
        beginRemoveRows({}, row, row);
        leftOut_.reset();
        endRemoveRows();
        // The element came into the choice: the box shows it there.
        if (shown && source_) combo_->setCurrentIndex(source_->RowOfCode(leftOutCode_));
    }
    Release();
}

// ---- helpers -----------------------------------------------------------------------------------

void ShowChoices(QComboBox* combo, TKeptChoices* choices) {
    TChoiceBox::Of(combo)->Show(choices);
}

void ShowPerkChoice(QComboBox* combo, const TRuleDocument& document, uint8_t group, int32_t held) {
    TChoiceBox* box = TChoiceBox::Of(combo);
    // Show has to come first: on a change of choices it forgets the held code, and ShowLeftOut
    // looks the code up in the new ones.
    box->Show(TElementChoices::Of(document).PerksOfGroup(group));
    box->ShowLeftOut(held);
}

// Gives rlNone for a combo box that has another kind of model or has not been given choices.
RuleList ChoiceList(const QComboBox* combo) {
    const auto* box = qobject_cast<const TChoiceBox*>(combo->model());
    return box && box->Choices() ? box->Choices()->List() : rlNone;
}
