/*
 * Compares the open rule set with another version of it and lets the user bring values, whole
 * elements or removed elements over from there. The session owns the other set and keeps the diff,
 * which points into both sets and feeds the tree's marks and the panel's rows. An edit signal
 * makes the diff stale; the document's Changed signal makes it anew, and the panel then refills
 * itself. What the user takes goes into the document as a step, so it returns through the same
 * signal. The mode sets up and takes down session, marks and panel together.
 */
#include "uCompareView.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "uFieldPath.h"
#include "uMainForm.h"
#include "uMergeView.h"
#include "uQtText.h"
#include "uValueText.h"

namespace {

// Packs list and code into one key, the list above bit 32 and the code below: list 2 with code 5
// gives 0x200000005. The cast to quint32 keeps a negative code from spreading its sign bits over
// the list.
quint64 MarkKey(TListId list, int32_t code) {
    return (quint64(uint8_t(list)) << 32) | quint32(code);
}

// Elements of the two versions are paired by code, not by position or name, so a moved or renamed
// element still finds its counterpart. Callers take a null result to mean that the set has no such
// element.
const TAtom* ElementOfCode(const TRuleSet& set, RuleList list, int32_t code) {
    return ElementAt(set, list, IndexOfCode(set, list, code));
}

// The key a value is told by: the last key of its path, without a row ("Range" of
// "Attacks[0].Range", "Attacks" of "Attacks[2]").
std::string_view KeyOf(std::string_view path) {
    if (const size_t dot = path.rfind('.'); dot != std::string_view::npos)
        path = path.substr(dot + 1);
    // Without a bracket find gives npos, and substr then keeps the whole key.
    return path.substr(0, path.find('['));
}

// The diff reports the fault table as a field of the general data, while the editor shows it under
// a list of its own, liCritFault. This test splits the general changes between the two, so that
// none is shown in both places.
bool InFaultTable(const TDiffChange& change) {
    return change.List == rlGeneral && change.Field.starts_with("CritFaultTable");
}

}  // namespace

// ---- the session --------------------------------------------------------------------------------

TCompareSession::TCompareSession(TRuleDocument& document, std::unique_ptr<TRuleSet> other,
                                 QString otherName, QObject* parent)
    : QObject(parent), doc_(document), other_(std::move(other)), otherName_(std::move(otherName)) {
    // The diff points into the document's set: it is made again as soon as a step is in.
    connect(&doc_, &TRuleDocument::Changed, this, &TCompareSession::Refresh);
    // Between such an edit and the next Changed signal the diff may still point to an element that
    // has moved or gone. The panel asks Stale() before it follows the diff's pointers.
    auto stale = [this] { stale_ = true; };
    connect(&doc_, &TRuleDocument::ElementAboutToBeRemoved, this, stale);
    connect(&doc_, &TRuleDocument::ElementInserted, this, stale);
    connect(&doc_, &TRuleDocument::ElementChanged, this, stale);
    connect(&doc_, &TRuleDocument::GeneralChanged, this, stale);
    Refresh();
}

// Makes the diff and all that is derived from it anew. Pointers handed out earlier by ChangesOf
// and Removed are dead after this, so whoever keeps them must fetch them again on Refreshed.
void TCompareSession::Refresh() {
    // The other set stands as the old side and the document as the new one. Added therefore means
    // present only here, and Removed present only in the other version.
    changes_ = DiffRuleSets(*other_, doc_.Set());
    stale_ = false;
    marks_.clear();
    lost_.clear();
    for (const TDiffChange& c : changes_) {
        switch (c.Op) {
            case TChangeOp::Changed:
                // General data have no element, so their marks use code 0: one for the fault table
                // and one for the rest. A change with neither, such as a list's LastCode, gets no
                // mark. An element with several changed fields comes here once for each, and
                // emplace keeps its first mark.
                if (c.List == rlGeneral)
                    marks_[InFaultTable(c) ? MarkKey(liCritFault, 0) : MarkKey(liGeneral, 0)] =
                        TRuleTreeModel::TCompareMark::Changed;
                else if (c.Element)
                    marks_.emplace(MarkKey(EditorList(c.List), c.Element->Code),
                                   TRuleTreeModel::TCompareMark::Changed);
                break;
            case TChangeOp::Added:
                marks_[MarkKey(EditorList(c.List), c.Element->Code)] =
                    TRuleTreeModel::TCompareMark::Added;
                break;
            case TChangeOp::Removed:
                // A removed element has no row in the tree that could be coloured, so it is
                // counted for its kind instead.
                ++lost_[KindOfList(EditorList(c.List))];
                break;
            // A different order alone marks no element.
            case TChangeOp::Order:
                break;
        }
    }
    // Sent last, when changes, marks and counts agree with each other, because the panel reads
    // them at once.
    emit Refreshed();
}

TRuleTreeModel::TCompareMark TCompareSession::Mark(TListId list, int32_t code) const {
    const auto it = marks_.find(MarkKey(list, code));
    return it == marks_.end() ? TRuleTreeModel::TCompareMark::None : it->second;
}

int TCompareSession::LostInKind(int32_t kind) const {
    const auto it = lost_.find(kind);
    return it == lost_.end() ? 0 : it->second;
}

// Gives the changes shown for one tree node. The pointers lead into changes_ and hold until the
// next Refresh. An element is matched by its address, which works because for Changed and Added
// the diff's Element is the document's own.
std::vector<const TDiffChange*> TCompareSession::ChangesOf(TElementRef ref) const {
    std::vector<const TDiffChange*> found;
    const TAtom* element = ref.List == liGeneral ? nullptr : doc_.Element(ref);
    for (const TDiffChange& c : changes_) {
        // Removed elements belong to the other set and have no node here; the panel lists them
        // separately.
        if (c.Op == TChangeOp::Removed || c.Op == TChangeOp::Order) continue;
        const bool match = ref.List == liGeneral     ? c.List == rlGeneral && !InFaultTable(c)
                           : ref.List == liCritFault ? InFaultTable(c)
                                                     : element && c.Element == element;
        if (match) found.push_back(&c);
    }
    return found;
}

std::vector<const TDiffChange*> TCompareSession::Removed() const {
    std::vector<const TDiffChange*> found;
    for (const TDiffChange& c : changes_)
        if (c.Op == TChangeOp::Removed) found.push_back(&c);
    return found;
}

// Finds the element on the other side of a change. For Removed the change already points into the
// other set; for Changed its Element is the document's, so the counterpart is looked up by code.
const TAtom* TCompareSession::OtherElement(const TDiffChange& change) const {
    if (change.List == rlGeneral || !change.Element) return nullptr;
    if (change.Op == TChangeOp::Removed) return change.Element;
    if (change.Op == TChangeOp::Added) return nullptr;
    return ElementOfCode(*other_, change.List, change.Element->Code);
}

QString TCompareSession::OtherText(const TDiffChange& change) const {
    if (change.Op == TChangeOp::Added) return QStringLiteral("(нет)");
    if (change.Op == TChangeOp::Removed)
        return QStringLiteral("«") + ToQt(change.Element->Name) + QStringLiteral("»");
    // Each value is worded with the set and element it belongs to: the old one with the other
    // version here, the new one with the document in OwnText.
    return TValueTexts(*other_, change.List, OtherElement(change))
        .Text(KeyOf(change.Field), change.Old);
}

QString TCompareSession::OwnText(const TDiffChange& change) const {
    if (change.Op == TChangeOp::Removed) return QStringLiteral("(нет)");
    if (change.Op == TChangeOp::Added)
        return QStringLiteral("«") + ToQt(change.Element->Name) + QStringLiteral("»");
    return TValueTexts(doc_.Set(), change.List, change.List == rlGeneral ? nullptr : change.Element)
        .Text(KeyOf(change.Field), change.New);
}

// Writes one field of the other version into the document as a single step. Only Changed entries
// have a value on both sides to copy; an added or removed element is handled by TakeElement or
// Restore.
void TCompareSession::TakeValue(const TDiffChange& change) {
    // What the step needs is copied first: making the panels' edits a step makes the diff anew.
    const RuleList list = change.List;
    const std::string path = change.Field;
    const TAtom* element = change.Element;
    // The code is read while the element pointer is still good. After the flush, RefOf gets both
    // to find the element again.
    const int32_t code = element ? element->Code : 0;
    if (change.Op != TChangeOp::Changed) return;
    doc_.Flush();
    TRuleChange step(doc_,
                     QStringLiteral("значение из другой версии: ") + FieldCaption(list, path));
    // The step is told which part is about to change before anything is written. The results of
    // Edit and General are not needed here, since ValueAt finds the place by its path in the
    // document's set.
    if (list == rlGeneral) {
        if (path.starts_with("CritFaultTable"))
            step.Edit({liCritFault, 0});
        else
            step.General();
        const TValue target = ValueAt(doc_.Set(), rlGeneral, nullptr, path);
        const TValue source = ValueAt(*other_, rlGeneral, nullptr, path);
        if (!target.IsNull() && !source.IsNull())
            target.Type->Assign(WritableValue(target), source.Value);
    } else if (!element) {
        // A list's LastCode.
        const int32_t last =
            WithList(*other_, list, [](const auto& l) -> int32_t { return l.LastCode; });
        VisitList(step.General(), EditorList(list), [&](auto& l) { l.LastCode = last; });
    } else {
        // Both lookups come before Edit, so when either side no longer has the element the method
        // leaves without having written or committed anything.
        const TElementRef ref = doc_.RefOf(EditorList(list), element, code);
        const TAtom* other = ElementOfCode(*other_, list, code);
        if (!ref.IsValid() || !other) return;
        TAtom& edited = step.Edit(ref);
        TValue target = ValueAt(doc_.Set(), list, &edited, path);
        TValue source = ValueAt(*other_, list, other, path);
        // If "Attacks[2].Range" differs because one side has only two rows, that path leads
        // nowhere on that side. The path is then cut at its first bracket or dot, to "Attacks",
        // and the whole array is copied, which brings the row count over too.
        if (target.IsNull() || source.IsNull()) {
            // A row only one side has: the whole array.
            const std::string top = path.substr(0, path.find_first_of("[."));
            target = ValueAt(doc_.Set(), list, &edited, top);
            source = ValueAt(*other_, list, other, top);
        }
        if (!target.IsNull() && !source.IsNull())
            target.Type->Assign(WritableValue(target), source.Value);
    }
    step.Commit();
}

// Makes one node equal to the other version in one step. For an element that exists only here this
// means removing it.
void TCompareSession::TakeElement(TElementRef ref) {
    doc_.Flush();
    if (ref.List == liGeneral) {
        TRuleChange step(doc_, QStringLiteral("общие данные из другой версии"));
        TFieldList mine, theirs;
        GeneralType().Fields(&step.General(), mine);
        GeneralType().Fields(other_.get(), theirs);
        // Both lists come from the same type, so index k names the same field in each. The fault
        // table is left out because it has its own node and is taken from there.
        for (size_t k = 0; k < mine.size(); ++k)
            if (mine[k].Key != "CritFaultTable")
                mine[k].Type->Assign(Writable(mine[k]), theirs[k].Value);
        step.Commit();
        return;
    }
    const TAtom* element = doc_.Element(ref);
    if (!element) return;
    // There is one fault table in a set, so it is taken directly; other elements are looked up by
    // code.
    const TAtom* other = ref.List == liCritFault
                             ? &other_->CritFaultTable
                             : ElementOfCode(*other_, CoreList(ref.List), element->Code);
    // The caption is built from the element's name now, before Remove can take the element away.
    TRuleChange step(doc_, QStringLiteral("«%1» из другой версии").arg(ToQt(element->Name)));
    if (other)
        TRuleDocument::Restore(step.Edit(ref), TRuleDocument::Snapshot(*other));
    else
        step.Remove(ref);  // the other version has no such element
    step.Commit();
}

void TCompareSession::Restore(const TDiffChange& removal) {
    if (removal.Op != TChangeOp::Removed) return;
    const RuleList list = removal.List;
    const TAtom* source = removal.Element;  // the other version's, which stays as it is
    // The flush may make the diff anew, so the removal must not be read after it. The list was
    // copied, and the source lies in the other set, which a new diff does not touch.
    doc_.Flush();
    TRuleChange step(doc_, QStringLiteral("возврат «%1»").arg(ToQt(source->Name)));
    BringInElement(step, doc_, list, *source);
    step.Commit();
}

// ---- the panel ----------------------------------------------------------------------------------

TComparePanel::TComparePanel(TRuleEditForm& form, TCompareSession& session)
    : QDockWidget(&form), form_(form), session_(session) {
    setObjectName(QStringLiteral("ComparePanel"));
    setWindowTitle(QStringLiteral("Сравнение"));
    // Movable but neither closable nor floating: the panel goes away by ending the comparison,
    // which also clears the marks and the filter.
    setFeatures(QDockWidget::DockWidgetMovable);
    auto* body = new QWidget(this);
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(2, 2, 2, 2);
    auto* layout = new QVBoxLayout;
    auto* side = new QVBoxLayout;
    columns->addLayout(layout, 3);
    columns->addLayout(side, 1);
    summary_ = new QLabel(body);
    summary_->setObjectName(QStringLiteral("lbCompareSummary"));
    summary_->setWordWrap(true);
    onlyChanged_ = new QCheckBox(QStringLiteral("только изменённые"), body);
    onlyChanged_->setObjectName(QStringLiteral("ceOnlyChanged"));
    auto* top = new QHBoxLayout;
    top->addWidget(summary_, 1);
    top->addWidget(onlyChanged_);
    layout->addLayout(top);

    fields_ = new QTreeWidget(body);
    fields_->setObjectName(QStringLiteral("CompareFields"));
    fields_->setRootIsDecorated(false);
    fields_->setUniformRowHeights(true);
    fields_->setHeaderLabels(
        {QStringLiteral("Поле"), QStringLiteral("Здесь"), QStringLiteral("В другой версии")});
    fields_->setMinimumHeight(fields_->fontMetrics().height() * 6);
    layout->addWidget(fields_, 1);
    auto* takeRow = new QHBoxLayout;
    takeValue_ = new QPushButton(QStringLiteral("Взять значение"), body);
    takeValue_->setObjectName(QStringLiteral("sbTakeOtherValue"));
    takeValue_->setToolTip(QStringLiteral("Взять значение поля из другой версии (Ctrl+3)"));
    takeElement_ = new QPushButton(QStringLiteral("Взять весь элемент"), body);
    takeElement_->setObjectName(QStringLiteral("sbTakeOtherElement"));
    takeElement_->setToolTip(QStringLiteral("Взять элемент целиком, как в другой версии"));
    takeRow->addWidget(takeValue_);
    takeRow->addWidget(takeElement_);
    takeRow->addStretch(1);
    layout->addLayout(takeRow);

    auto* removedLabel = new QLabel(QStringLiteral("Удалены (есть только в другой версии):"), body);
    removedLabel->setWordWrap(true);
    side->addWidget(removedLabel);
    removed_ = new QListWidget(body);
    removed_->setObjectName(QStringLiteral("CompareRemoved"));
    side->addWidget(removed_, 1);
    restore_ = new QPushButton(QStringLiteral("Вернуть элемент"), body);
    restore_->setObjectName(QStringLiteral("sbRestoreRemoved"));
    auto* restoreRow = new QHBoxLayout;
    restoreRow->addWidget(restore_);
    restoreRow->addStretch(1);
    side->addLayout(restoreRow);
    setWidget(body);

    auto* takeKey = new QAction(this);
    takeKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_3));
    // Ctrl+3 works wherever the focus is in the window, for instance in the tree, not just inside
    // the panel.
    takeKey->setShortcutContext(Qt::WindowShortcut);
    addAction(takeKey);
    // Row k of the table stands for shown_[k]. While the diff is stale those pointers may be dead,
    // so nothing is taken.
    auto takeSelected = [this] {
        if (session_.Stale()) return;
        const int row = fields_->currentIndex().row();
        if (row >= 0 && size_t(row) < shown_.size()) session_.TakeValue(*shown_[size_t(row)]);
    };
    connect(takeKey, &QAction::triggered, this, takeSelected);
    connect(takeValue_, &QPushButton::clicked, this, takeSelected);
    connect(takeElement_, &QPushButton::clicked, this, [this] {
        if (const TElementRef ref = SelectedRef(); ref.IsValid() && !session_.Stale())
            session_.TakeElement(ref);
    });
    // The same rule for the list of removed elements: its row is the index into removals_.
    auto restoreSelected = [this] {
        if (session_.Stale()) return;
        const int row = removed_->currentRow();
        if (row >= 0 && size_t(row) < removals_.size()) session_.Restore(*removals_[size_t(row)]);
    };
    connect(restore_, &QPushButton::clicked, this, restoreSelected);
    connect(removed_, &QListWidget::itemActivated, this, restoreSelected);
    connect(onlyChanged_, &QCheckBox::toggled, this, &TComparePanel::ApplyFilter);
    connect(&session_, &TCompareSession::Refreshed, this, &TComparePanel::Refresh);
    connect(form_.Tree()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TComparePanel::ShowSelected);
    // A tree built anew shows every row again.
    auto refilter = [this] {
        if (onlyChanged_->isChecked()) QTimer::singleShot(0, this, &TComparePanel::ApplyFilter);
    };
    connect(form_.TreeModel(), &QAbstractItemModel::modelReset, this, refilter);
    connect(form_.TreeModel(), &QAbstractItemModel::rowsInserted, this, refilter);
    // The session sent its first Refreshed from its constructor, before this panel was connected,
    // so the first filling is done by hand.
    Refresh();
}

void TComparePanel::Refresh() {
    int added = 0, removed = 0, changed = 0;
    const TAtom* last = nullptr;
    bool general = false;
    for (const TDiffChange& c : session_.Changes()) {
        if (c.Op == TChangeOp::Added) ++added;
        if (c.Op == TChangeOp::Removed) ++removed;
        // The diff has one entry for each changed field, and neighbouring entries of one element
        // count once: three fields of one element followed by one field of another give 2. This
        // relies on an element's entries standing together.
        if (c.Op == TChangeOp::Changed && c.Element && c.Element != last) {
            ++changed;
            last = c.Element;
        }
        if (c.Op == TChangeOp::Changed && c.List == rlGeneral) general = true;
    }
    QString text = QStringLiteral("Сравнение с: ") + session_.OtherName() + QStringLiteral(". ");
    if (session_.Changes().empty())
        text += QStringLiteral("Наборы одинаковы.");
    else
        text += QStringLiteral("Добавлено: %1, удалено: %2, изменено: %3%4")
                    .arg(added)
                    .arg(removed)
                    .arg(changed)
                    .arg(general ? QStringLiteral(", и общие данные") : QString());
    summary_->setText(text);

    // removals_ and the rows of the list are filled in the same order, which restoreSelected
    // depends on.
    removals_ = session_.Removed();
    removed_->clear();
    for (const TDiffChange* c : removals_)
        removed_->addItem(ElementLabel(c->List, *c->Element));
    restore_->setEnabled(!removals_.empty());
    ShowSelected();
    // The marks reach the model through callbacks, so no model signal tells the tree that they
    // changed; it is repainted here.
    form_.Tree()->viewport()->update();
    if (onlyChanged_->isChecked()) ApplyFilter();
}

// The model has no valid reference for the general data's node, so a top-level node with the value
// rkGeneral is turned into {liGeneral, 0} here.
TElementRef TComparePanel::SelectedRef() const {
    const QModelIndex node = form_.Tree()->currentIndex();
    const TElementRef ref = form_.TreeModel()->RefOf(node);
    if (!ref.IsValid() && node.isValid() && TRuleTreeModel::Value(node) == rkGeneral &&
        !form_.TreeModel()->parent(node).isValid())
        return {liGeneral, 0};
    return ref;
}

void TComparePanel::ShowSelected() {
    if (session_.Stale()) return;  // shown again once the diff is made anew
    const TElementRef ref = SelectedRef();
    // Read before clear(), which loses the current row. After a value is taken the selection stays
    // near its place: row 4 of five becomes row 3 when four are left, and no row (-1) becomes row
    // 0.
    const int row = fields_->currentIndex().row();
    shown_ = ref.IsValid() ? session_.ChangesOf(ref) : std::vector<const TDiffChange*>{};
    fields_->clear();
    for (const TDiffChange* c : shown_) {
        auto* item = new QTreeWidgetItem(fields_);
        const RuleList list = InFaultTable(*c) ? rlGeneral : c->List;
        item->setText(0, c->Op == TChangeOp::Added ? QStringLiteral("весь элемент (добавлен)")
                                                   : FieldCaption(list, c->Field));
        item->setText(1, session_.OwnText(*c));
        item->setText(2, session_.OtherText(*c));
        // The columns are limited to 360 pixels below, so the tooltip carries the text in full.
        for (int column = 0; column < 3; ++column)
            item->setToolTip(column, item->text(column));
    }
    for (int column = 0; column < 3; ++column) {
        fields_->resizeColumnToContents(column);
        fields_->setColumnWidth(column, std::min(fields_->columnWidth(column), 360));
    }
    if (!shown_.empty())
        fields_->setCurrentItem(fields_->topLevelItem(std::clamp(row, 0, int(shown_.size()) - 1)));
    const bool changedHere = !shown_.empty();
    // An added element has no value in the other version to take, only its absence, so for it just
    // the whole-element button is enabled.
    takeValue_->setEnabled(changedHere && shown_.front()->Op == TChangeOp::Changed);
    takeElement_->setEnabled(changedHere);
}

void TComparePanel::ApplyFilter() {
    QTreeView* tree = form_.Tree();
    TRuleTreeModel* model = form_.TreeModel();
    const bool only = onlyChanged_->isChecked();
    // A row stays when it is marked or holds a marked row.
    std::function<bool(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        bool any = false;
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex child = model->index(row, 0, parent);
            // Walked even when the filter is off, because rows hidden earlier deeper in the tree
            // must be shown again.
            const bool inside = model->rowCount(child) > 0 && walk(child);
            // A marked row is known by the background the model gives it.
            const bool keep = !only || inside || model->data(child, Qt::BackgroundRole).isValid();
            tree->setRowHidden(row, parent, !keep);
            any = any || keep;
        }
        return any;
    };
    walk(QModelIndex());
}

// ---- the mode -----------------------------------------------------------------------------------

TCompareMode::TCompareMode(TRuleEditForm& form) : QObject(&form), form_(form) {
    setObjectName(QStringLiteral("CompareMode"));
    auto* bar = form.findChild<QToolBar*>(QStringLiteral("ToolBar"));
    if (!bar) return;
    auto* button = new QToolButton(bar);
    // The "sb" name and the key at the end of the hint are what TCommandMenu reads to list this
    // button with its shortcut.
    button->setObjectName(QStringLiteral("sbCompare"));
    button->setText(QStringLiteral("Сравнить"));
    button->setIcon(QIcon(QStringLiteral(":/icons/compare.png")));
    button->setToolTip(QStringLiteral("Сравнить набор с другой его версией (Ctrl+Shift+C)"));
    // The action has no text, so TCommandMenu skips it and the command is not listed twice.
    auto* key = new QAction(&form);
    key->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C")));
    connect(key, &QAction::triggered, button, &QToolButton::showMenu);
    form.addAction(key);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("CompareMenu"));
    menu->addAction(QStringLiteral("Сравнить с файлом…"), this, &TCompareMode::CompareWithFile)
        ->setObjectName(QStringLiteral("actCompareWithFile"));
    menu->addAction(QStringLiteral("Сравнить с сохранённым"), this, &TCompareMode::CompareWithSaved)
        ->setObjectName(QStringLiteral("actCompareWithSaved"));
    QAction* end = menu->addAction(QStringLiteral("Закончить сравнение"), this, &TCompareMode::End);
    end->setObjectName(QStringLiteral("actEndCompare"));
    // Checked each time the menu opens, since a comparison can also end without this menu, when
    // the set is replaced.
    connect(menu, &QMenu::aboutToShow, this, [this, end] { end->setEnabled(session_ != nullptr); });
    button->setMenu(menu);
    // After the validation button, before the problem count.
    QAction* before = nullptr;
    for (QAction* action : bar->actions())
        if (bar->widgetForAction(action) &&
            bar->widgetForAction(action)->objectName() == QLatin1String("lbProblems"))
            before = action;
    // When the problem count is not on the bar, before is null and the button goes to the end.
    bar->insertWidget(before, button);
    // Another set ends the comparison; a save renews a comparison with the saved file.
    connect(&form.Document(), &TRuleDocument::SetReplaced, this, &TCompareMode::End);
    connect(&form, &TRuleEditForm::FileUsed, this, [this] {
        if (session_ && withSaved_) CompareWithSaved();
    });
}

// Takes ownership of the other set and replaces any running comparison. The marks and the panel
// refer to the session, so it is made first.
void TCompareMode::Start(std::unique_ptr<TRuleSet> other, const QString& otherName) {
    End();
    session_ = std::make_unique<TCompareSession>(form_.Document(), std::move(other), otherName);
    TCompareSession* session = session_.get();
    form_.TreeModel()->SetCompareMarks(
        [session](TListId list, int32_t code) { return session->Mark(list, code); },
        [session](int32_t kind) { return session->LostInKind(kind); });
    panel_ = new TComparePanel(form_, *session_);
    form_.addDockWidget(Qt::BottomDockWidgetArea, panel_);
    panel_->show();
    form_.Tree()->viewport()->update();
}

void TCompareMode::End() {
    if (!session_) return;
    // The callbacks hold a bare pointer to the session, so they are taken from the model before
    // the session is destroyed.
    form_.TreeModel()->SetCompareMarks(nullptr, nullptr);
    if (panel_) {
        // Unticking the box runs ApplyFilter, which shows the hidden rows again; otherwise the
        // tree would stay filtered with no box to undo it.
        panel_->OnlyChanged()->setChecked(false);
        panel_->deleteLater();
        panel_->hide();
    }
    panel_ = nullptr;
    session_.reset();
    form_.Tree()->viewport()->update();
}

void TCompareMode::CompareWithFile() {
    const QString name = form_.Dialogs().OpenFileName(&form_);
    if (name.isEmpty()) return;
    try {
        // The file is read before Start is entered, so a file that cannot be read leaves a running
        // comparison and withSaved_ as they were.
        Start(ReadSetForComparison(name), name);
        withSaved_ = false;
    } catch (const std::exception& e) {
        form_.Dialogs().Error(&form_, QString::fromUtf8(e.what()));
    }
}

void TCompareMode::CompareWithSaved() {
    const TRuleDocument& doc = form_.Document();
    if (doc.Unnamed()) {
        form_.Dialogs().Error(&form_, QStringLiteral("Набор ещё не сохранён: сравнивать не с чем"));
        return;
    }
    const QString name = QFile::decodeName(QByteArray::fromStdString(doc.FileName()));
    try {
        Start(ReadSetForComparison(name),
              QStringLiteral("сохранённым файлом ") + QFileInfo(name).fileName());
        // Set after Start has succeeded. From then on FileUsed reads the file again, so that after
        // a save the comparison is with the new contents.
        withSaved_ = true;
    } catch (const std::exception& e) {
        form_.Dialogs().Error(&form_, QString::fromUtf8(e.what()));
    }
}

// Opens a window on the newer file, compared with the older one. Both are read before the window
// is made; if either fails, the message goes to stderr and the result is null.
std::unique_ptr<TRuleEditForm> StartDiffEditor(const QString& oldName, const QString& newName) {
    std::unique_ptr<TRuleSet> older, newer;
    try {
        older = ReadSetForComparison(oldName);
        newer = ReadSetForComparison(newName);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "yart-editor: %s\n", e.what());
        return nullptr;
    }
    auto form = std::make_unique<TRuleEditForm>();
    form->CreateSecondaryWindows();
    // Must come before Start: replacing the set sends SetReplaced, which ends a comparison.
    form->Document().Replace(std::move(newer));
    form->UpdateCaption();
    // The window is for looking at differences, so saving is switched off.
    form->SetSaveEnabled(false);
    if (auto* mode = form->findChild<TCompareMode*>()) mode->Start(std::move(older), oldName);
    GiveRoomForPanel(*form);
    form->show();
    return form;
}
