/*
 * Merges three rule sets (common base, ours, theirs) and lets the user settle the conflicts in the
 * ordinary editor form. StartMergeEditor reads the sets; OpenMerge puts the merged one into the
 * form's document and only then creates the mode, which attaches the session and docks the panel.
 * The session works out a conflict's state from the document's present values, so undo and hand
 * edits show at once; a decision for ours is instead recognised by the text of its undo step.
 * StatesChanged makes the panel redraw, and the mode closes the form after a finished save.
 */
#include "uMergeView.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "uFieldPath.h"
#include "uFiles.h"
#include "uMainForm.h"
#include "uQtText.h"
#include "uValueText.h"

namespace {

// The element of a list with a code in a set; none when it has none.
const TAtom* ElementOfCode(const TRuleSet& set, RuleList list, int32_t code) {
    return ElementAt(set, list, IndexOfCode(set, list, code));
}

// The last key of a path ("Name" of "CritFaultTable.Name").
std::string_view LastKey(std::string_view path) {
    // Without a dot the whole path is its own last key: "Name" gives "Name".
    const size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

}  // namespace

// ---- the session --------------------------------------------------------------------------------

TMergeSession::TMergeSession(std::unique_ptr<TRuleSet> base, std::unique_ptr<TRuleSet> ours,
                             std::unique_ptr<TRuleSet> theirs, QObject* parent)
    : QObject(parent), base_(std::move(base)), ours_(std::move(ours)), theirs_(std::move(theirs)) {
    result_ = MergeRuleSets(*base_, *ours_, *theirs_);
    conflicts_ = result_.Conflicts;
    for (const TRenumbering& r : result_.Renumbered)
        renames_[size_t(r.List)].emplace(r.Old, r.New);  // the first with the old code was named
}

TMergeSession::~TMergeSession() = default;

// Moves the merged set out, so it can be taken once. The conflicts and renumberings stay behind,
// and the session goes on using them.
std::unique_ptr<TRuleSet> TMergeSession::TakeMerged() {
    return std::move(result_.Merged);
}

// Needs the document to hold the merged set exactly as merged: c.Index is good only until the
// first insertion or removal, so it is turned here into an element pointer and a code that can be
// followed through later edits.
void TMergeSession::Attach(TRuleDocument& document) {
    doc_ = &document;
    tracked_.assign(conflicts_.size(), {});
    for (size_t i = 0; i < conflicts_.size(); ++i) {
        const TMergeConflict& c = conflicts_[i];
        if (c.List == rlGeneral || !c.Element) continue;
        // The code is kept even for an element that is absent from the merge. If the user brings
        // it in from theirs, Place finds it by this code.
        tracked_[i].Code = c.Element->Code;
        // Ours removed it: the merge does not hold it.
        if (c.IsRemoval() && c.Ours.IsNull()) continue;
        tracked_[i].Element = document.Element({EditorList(c.List), c.Index});
    }
    // kept_ has to be rebuilt before the signal, because the listeners call State, which reads it.
    auto changed = [this] {
        RefreshKept();
        emit StatesChanged();
    };
    connect(&document, &TRuleDocument::Changed, this, changed);
    // Undo and redo move the index of the stack, and with it which decisions for ours are in
    // force.
    connect(&document.History(), &QUndoStack::indexChanged, this, changed);
    // Another set in the document makes the tracked pointers and codes meaningless. The session
    // detaches for good: Place then finds nothing, State answers Open, and the two Take methods do
    // nothing.
    connect(&document, &TRuleDocument::SetReplaced, this, [this] {
        doc_ = nullptr;
        emit StatesChanged();
    });
    RefreshKept();
}

// Collects the texts of the steps now in force. Steps at or past index() are undone and left out:
// with five steps and index 3, texts 0 to 2 count. Undoing a decision for ours thus reopens its
// conflict.
void TMergeSession::RefreshKept() {
    kept_.clear();
    if (!doc_) return;
    const QUndoStack& history = doc_->History();
    for (int k = 0; k < history.index(); ++k)
        kept_.insert(history.text(k));
}

// This text is both what the undo step is called and the key by which KeptActive finds the
// decision, so TakeOurs must name its step with it. Numbers shown start at 1: conflict 2 gives
// "конфликт 3: взять наше".
QString TMergeSession::KeepText(int i) const {
    return QStringLiteral("конфликт %1: взять наше").arg(i + 1);
}

bool TMergeSession::KeptActive(int i) const {
    return kept_.contains(KeepText(i));
}

// Finds where the conflict's element is now, as edits may have shifted its index. The tracked
// pointer is tried first, then the code. An invalid result means the element is not in the
// document or the session is detached.
TElementRef TMergeSession::Place(int i) const {
    if (!doc_) return {};
    const TMergeConflict& c = Conflict(i);
    // General data has no element to follow. Its fields sit in one of two fixed places, told apart
    // by the prefix of the path.
    if (c.List == rlGeneral)
        return c.Field.starts_with("CritFaultTable.") ? TElementRef{liCritFault, 0}
                                                      : TElementRef{liGeneral, 0};
    const TListId list = EditorList(c.List);
    const TTracked& t = tracked_[size_t(i)];
    if (t.Element)
        if (const TElementRef ref = doc_->RefOf(list, t.Element, t.Code); ref.IsValid()) return ref;
    // Put back by an undo, or brought in from theirs: a new element with the same code.
    return doc_->RefOfCode(list, t.Code);
}

// Callers must have checked doc_ already. A null value comes back when the place holds no element.
TValue TMergeSession::Current(int i, TElementRef place) const {
    const TMergeConflict& c = Conflict(i);
    if (c.List == rlGeneral) return ValueAt(doc_->Set(), rlGeneral, nullptr, c.Field);
    const TAtom* element = doc_->Element(place);
    if (!element) return {};
    return ValueAt(doc_->Set(), c.List, element, c.Field);
}

// Judges a conflict by comparing the document with both sides. A value equal to ours looks the
// same whether it was chosen or never touched, so it counts as Ours only while the keep step is in
// force, and as Open otherwise. A value equal to theirs needs no such mark, and anything else is
// Edited, which counts as settled.
TMergeSession::TState TMergeSession::State(int i) const {
    if (!doc_) return TState::Open;
    const TMergeConflict& c = Conflict(i);
    const TElementRef place = Place(i);
    if (c.IsRemoval()) {
        const bool oursRemoved = c.Ours.IsNull();
        // An absent element is the result that the removing side wanted. If ours removed it, that
        // still needs the keep step to count as decided; if theirs did, its absence means theirs
        // was taken.
        if (!place.IsValid())
            return oursRemoved ? (KeptActive(i) ? TState::Ours : TState::Open) : TState::Theirs;
        // Wraps the whole element as a value of the conflict's type, so that it is compared with
        // the side that changed it and not field by field here.
        const TValue now{doc_->Element(place), c.Base.Type};
        if (oursRemoved) return now == c.Theirs ? TState::Theirs : TState::Edited;
        return now == c.Ours ? (KeptActive(i) ? TState::Ours : TState::Open) : TState::Edited;
    }
    if (c.List != rlGeneral && !place.IsValid()) return TState::Edited;  // the element was deleted
    const TValue now = Current(i, place);
    if (now.IsNull()) return TState::Edited;
    // Ours is tested before theirs, so a value equal to both would be judged as ours.
    if (now == c.Ours) return KeptActive(i) ? TState::Ours : TState::Open;
    if (now == c.Theirs) return TState::Theirs;
    return TState::Edited;
}

int TMergeSession::OpenCount() const {
    int open = 0;
    for (int i = 0; i < Count(); ++i)
        if (State(i) == TState::Open) ++open;
    return open;
}

QString TMergeSession::ElementText(int i) const {
    const TMergeConflict& c = Conflict(i);
    if (c.List == rlGeneral)
        return c.Field.starts_with("CritFaultTable.")
                   ? QStringLiteral("Таблица критических промахов")
                   : QStringLiteral("Общие данные");
    return ElementLabel(c.List, *c.Element);
}

QString TMergeSession::FieldText(int i) const {
    const TMergeConflict& c = Conflict(i);
    if (c.IsRemoval()) return QStringLiteral("удалён против изменения");
    // The prefix with its dot is 15 characters long, so "CritFaultTable.Name" is captioned as the
    // field "Name" of a critical table.
    if (c.Field.starts_with("CritFaultTable."))
        return FieldCaption(rlCritTables, std::string_view(c.Field).substr(15));
    return FieldCaption(c.List, c.Field);
}

// Side is 0 for the base, 1 for ours and 2 for theirs; the set and the value must be picked for
// the same side, since the text of a value is made from the set it belongs to.
QString TMergeSession::ValueText(int i, int side) const {
    const TMergeConflict& c = Conflict(i);
    const TRuleSet& set = side == 0 ? *base_ : side == 1 ? *ours_ : *theirs_;
    const TValue& value = side == 0 ? c.Base : side == 1 ? c.Ours : c.Theirs;
    if (c.IsRemoval()) {
        // In a removal conflict a null value marks the side that removed the element.
        if (value.IsNull()) return QStringLiteral("удалён");
        const auto* element = static_cast<const TAtom*>(value.Value);
        QString text = QStringLiteral("«") + ToQt(element->Name) + QStringLiteral("»");
        if (side == 0) return text;
        // What this side changed in it.
        TFieldList before, after;
        // Both lists are walked by one index below, which relies on CollectFields giving the same
        // fields in the same order for two elements of one type.
        CollectFields(c.Base, before);
        CollectFields(value, after);
        QStringList changed;
        for (size_t k = 0; k < before.size(); ++k)
            if (!before[k].Type->Equal(before[k].Value, after[k].Value))
                changed << FieldCaption(c.List, before[k].Key);
        return text + QStringLiteral(", изменено: ") + changed.join(QStringLiteral(", "));
    }
    // A side's own element is looked up by code, as its index may differ from set to set.
    const TAtom* element = c.List == rlGeneral ? nullptr
                           : side == 0         ? c.Element
                                               : ElementOfCode(set, c.List, c.Element->Code);
    if (c.List != rlGeneral && !element) return QString();
    // An array tells its rows that differ: from the base, and for the base from ours.
    const TValue& against = side == 0 ? c.Ours : c.Base;
    return TValueTexts(set, c.List, element).Text(LastKey(c.Field), value, against);
}

QStringList TMergeSession::RenumberedTexts() const {
    QStringList texts;
    for (const TRenumbering& r : result_.Renumbered) {
        // Looked up in theirs by the old code, because the new one was given by the merge and
        // theirs does not know the element under it.
        const TAtom* element = ElementOfCode(*theirs_, r.List, r.Old);
        texts << KindWord(r.List) + QStringLiteral(" «") +
                     (element ? ToQt(element->Name) : QString()) +
                     QStringLiteral("» их ветки получил") + KindEnding(r.List) +
                     QStringLiteral(" код ") + QString::number(r.New);
    }
    return texts;
}

// Turns codes copied from theirs into the codes the merge gave. If theirs' 7 became 12, a
// reference to 7 becomes 12. Each code is looked up once, so with 12 also renumbered to 13 that
// reference still ends at 12. For the same reason call it once per copy, straight after copying: a
// second run would turn the 12 into 13. An empty key covers all fields of the element, and a null
// element means the general data.
void TMergeSession::Renumber(TRuleSet& set, RuleList list, TAtom* element,
                             std::string_view key) const {
    auto fix = [&](const TRef& ref) {
        // Skipped are empty references (code 0), those without a target list, and fields other
        // than the one just copied, whose codes already belong to the merged set.
        if (!ref.Code || ref.Target < 0 || (!key.empty() && ref.Path.Field != key)) return;
        const auto& renames = renames_[size_t(ref.Target)];
        if (const auto it = renames.find(*ref.Code); it != renames.end()) *ref.Code = it->second;
    };
    if (!element) {
        ForEachGeneralReference(set, fix);
        return;
    }
    WithList(set, list, [&](auto& elements) {
        using E = std::remove_const_t<ElementOf<std::remove_cvref_t<decltype(elements)>>>;
        ForEachReference(static_cast<E&>(*element), fix);
    });
}

// Appends a copy of source under its own code, so that references to that code find it. The code
// must be free in the list; the callers come here only after Place has found no element with it.
TAtom& BringInElement(TRuleChange& step, const TRuleDocument& doc, RuleList list,
                      const TAtom& source) {
    const TListId id = EditorList(list);
    // Read before Append, which gives a new code of its own. The counter is set from this value at
    // the end, so that temporary code does not use up a number.
    const int32_t last = VisitList(doc.Set(), id, [](auto& l) -> int32_t { return l.LastCode; });
    TAtom& element = step.Append(id);
    const int32_t given = element.Code;
    // Restore copies the source's code along with the other fields, so the code given by Append is
    // put back before SetCode makes the change properly.
    TRuleDocument::Restore(element, TRuleDocument::Snapshot(source));
    element.Code = given;  // the list knows it under this code until SetCode
    const TElementRef ref{id, VisitList(doc.Set(), id, [](auto& l) { return l.LastIndex(); })};
    step.SetCode(ref, source.Code);
    // The counter must not fall below a code in use. With last 9, a source code of 4 leaves it at
    // 9, while a source code of 12 raises it to 12.
    VisitList(step.General(), id, [&](auto& l) { l.LastCode = std::max(last, source.Code); });
    return element;
}

// Writes one side's value into the conflict's field within the caller's step and leaves the commit
// to the caller. With theirs set, references in that field are renumbered as well; values from
// ours are written as they are.
void TMergeSession::SetField(TRuleChange& step, int i, TElementRef place, const TValue& value,
                             bool theirs) const {
    const TMergeConflict& c = Conflict(i);
    TAtom* element = nullptr;
    if (c.List == rlGeneral) {
        if (place.List == liCritFault)
            step.Edit(place);  // its record kept before it changes
        else
            step.General();
    } else {
        if (!place.IsValid()) return;  // the element was deleted
        element = &step.Edit(place);
    }
    // Looked up after Edit or General has announced the change, and it points into the live
    // document, so the Assign below writes straight into the set. A null result means there is no
    // such field to write.
    const TValue now = ValueAt(doc_->Set(), c.List, element, c.Field);
    if (now.IsNull()) return;
    now.Type->Assign(WritableValue(now), value.Value);
    if (theirs) Renumber(step.General(), c.List, element, c.Field);
}

// Settles the conflict as theirs in one undo step. No mark is needed, since State recognises the
// result by its value or by the element's absence.
void TMergeSession::TakeTheirs(int i) {
    if (!doc_) return;
    doc_->Flush();
    const TMergeConflict& c = Conflict(i);
    TRuleChange step(*doc_, QStringLiteral("конфликт %1: взять их").arg(i + 1));
    const TElementRef place = Place(i);
    if (c.IsRemoval()) {
        if (!c.Ours.IsNull()) {
            if (place.IsValid()) step.Remove(place);  // theirs removed it
        } else {
            const auto& source = *static_cast<const TAtom*>(c.Theirs.Value);
            TAtom* element = nullptr;
            // The element may be back already, through an earlier choice or an undo. It is then
            // overwritten in place, since bringing it in again would make a second element with
            // the same code.
            if (place.IsValid()) {
                element = &step.Edit(place);
                TRuleDocument::Restore(*element, TRuleDocument::Snapshot(source));
            } else {
                element = &BringInElement(step, *doc_, c.List, source);
            }
            // The whole element came from theirs, so the references in all its fields need the new
            // codes, hence the empty key.
            Renumber(step.General(), c.List, element, {});
        }
        step.Commit();
        return;
    }
    SetField(step, i, place, c.Theirs, true);
    step.Commit();
}

// Settles the conflict as ours. The document often holds ours already, so the step itself is the
// record of the decision, and undoing it opens the conflict again.
void TMergeSession::TakeOurs(int i) {
    if (!doc_) return;
    doc_->Flush();
    const TMergeConflict& c = Conflict(i);
    TRuleChange step(*doc_, KeepText(i));
    step.SetKept(true);  // a step even when ours is there already
    const TElementRef place = Place(i);
    if (c.IsRemoval()) {
        if (c.Ours.IsNull()) {
            // Ours removed the element, so one brought in from theirs earlier goes again.
            if (place.IsValid()) step.Remove(place);
        } else {
            const auto& source = *static_cast<const TAtom*>(c.Ours.Value);
            // An element equal to ours already is left alone; the kept step is enough to settle
            // the conflict.
            if (!place.IsValid())
                BringInElement(step, *doc_, c.List, source);
            else if (!(TValue{doc_->Element(place), c.Ours.Type} == c.Ours))
                TRuleDocument::Restore(step.Edit(place), TRuleDocument::Snapshot(source));
        }
        step.Commit();
        return;
    }
    SetField(step, i, place, c.Ours, false);
    step.Commit();
}

// ---- the panel ----------------------------------------------------------------------------------

namespace {

// The order is relied on: colBase + side gives the column for sides 0 to 2, and the header labels
// are listed in the same order.
enum TColumn { colElement, colField, colBase, colOurs, colTheirs, colState, colCount };

QString StateText(TMergeSession::TState state) {
    switch (state) {
        case TMergeSession::TState::Ours:
            return QStringLiteral("✓ взято наше");
        case TMergeSession::TState::Theirs:
            return QStringLiteral("✓ взято их");
        case TMergeSession::TState::Edited:
            return QStringLiteral("✓ изменено");
        case TMergeSession::TState::Open:
            break;
    }
    return QStringLiteral("не решён");
}

}  // namespace

TMergePanel::TMergePanel(TMergeSession& session, QWidget* parent)
    : QDockWidget(parent), session_(session) {
    setObjectName(QStringLiteral("MergePanel"));
    // Movable only: the dock can be neither closed nor floated, so the conflicts stay in view
    // while the merge lasts.
    setFeatures(QDockWidget::DockWidgetMovable);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    list_ = new QTreeWidget(body);
    list_->setObjectName(QStringLiteral("MergeConflicts"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels({QStringLiteral("Элемент"), QStringLiteral("Поле"),
                            QStringLiteral("Общая версия"), QStringLiteral("Наше"),
                            QStringLiteral("Их"), QStringLiteral("Решение")});
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(QHeaderView::Interactive);
    list_->setMinimumHeight(list_->fontMetrics().height() * 7);
    layout->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout;
    ours_ = new QPushButton(QStringLiteral("Взять наше"), body);
    ours_->setObjectName(QStringLiteral("sbTakeOurs"));
    ours_->setToolTip(QStringLiteral("Оставить значение нашей ветки (Ctrl+1)"));
    theirs_ = new QPushButton(QStringLiteral("Взять их"), body);
    theirs_->setObjectName(QStringLiteral("sbTakeTheirs"));
    theirs_->setToolTip(QStringLiteral("Взять значение их ветки (Ctrl+2)"));
    goTo_ = new QPushButton(QStringLiteral("Перейти к элементу"), body);
    goTo_->setObjectName(QStringLiteral("sbGoToConflict"));
    goTo_->setToolTip(QStringLiteral("Показать элемент в дереве и его поля (Enter)"));
    status_ = new QLabel(body);
    status_->setObjectName(QStringLiteral("lbMergeStatus"));
    buttons->addWidget(ours_);
    buttons->addWidget(theirs_);
    buttons->addWidget(goTo_);
    buttons->addSpacing(12);
    buttons->addWidget(status_, 1);
    layout->addLayout(buttons);
    renumbered_ = new QLabel(body);
    renumbered_->setObjectName(QStringLiteral("lbRenumbered"));
    renumbered_->setWordWrap(true);
    layout->addWidget(renumbered_);
    setWidget(body);

    // Keys that work wherever the focus is in the window.
    auto action = [this](const QKeySequence& key, auto slot) {
        auto* a = new QAction(this);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
    };
    action(QKeySequence(Qt::CTRL | Qt::Key_1), &TMergePanel::TakeOurs);
    action(QKeySequence(Qt::CTRL | Qt::Key_2), &TMergePanel::TakeTheirs);
    connect(ours_, &QPushButton::clicked, this, &TMergePanel::TakeOurs);
    connect(theirs_, &QPushButton::clicked, this, &TMergePanel::TakeTheirs);
    connect(goTo_, &QPushButton::clicked, this, &TMergePanel::GoToSelected);
    connect(list_, &QTreeWidget::itemActivated, this, &TMergePanel::GoToSelected);
    // Only the buttons are switched off without a selection. The shortcuts stay live, which is why
    // the slots check Selected() themselves.
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
        const bool chosen = Selected() >= 0;
        ours_->setEnabled(chosen);
        theirs_->setEnabled(chosen);
        goTo_->setEnabled(chosen);
    });
    connect(&session_, &TMergeSession::StatesChanged, this, &TMergePanel::Refresh);

    for (int i = 0; i < session_.Count(); ++i) {
        auto* item = new QTreeWidgetItem(list_);
        // The row carries its conflict's number for Selected and Refresh. Select instead takes the
        // row's position as that number, so the rows must stay in the order they are added here.
        item->setData(0, Qt::UserRole, i);
        item->setText(colElement, session_.ElementText(i));
        item->setText(colField, session_.FieldText(i));
        item->setToolTip(colElement, item->text(colElement));
        item->setToolTip(colField, item->text(colField));
        for (int side = 0; side < 3; ++side) {
            const QString text = session_.ValueText(i, side);
            item->setText(colBase + side, text);
            item->setToolTip(colBase + side, text);
        }
    }
    // The element and the field as wide as they need (up to a limit), the three values sharing
    // the rest, the decision as wide as its words: the list fits the window, every text is whole
    // in its hint.
    for (int column : {colElement, colField}) {
        list_->resizeColumnToContents(column);
        list_->setColumnWidth(column, std::min(list_->columnWidth(column), 230));
    }
    for (int column : {colBase, colOurs, colTheirs})
        list_->header()->setSectionResizeMode(column, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(colState, QHeaderView::ResizeToContents);
    const QStringList renumbered = session_.RenumberedTexts();
    renumbered_->setText(renumbered.join(QLatin1Char('\n')));
    renumbered_->setVisible(!renumbered.isEmpty());
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
    // The first drawing of the states. The session has to be attached before the panel is built,
    // or every conflict would show as open.
    Refresh();
}

int TMergePanel::Selected() const {
    const QTreeWidgetItem* item = list_->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

void TMergePanel::Select(int conflict) {
    if (conflict >= 0 && conflict < list_->topLevelItemCount())
        list_->setCurrentItem(list_->topLevelItem(conflict));
}

// Recomputes each state and redraws the decision column, the fonts, the title and the count. With
// five conflicts and two open the title shows 2 and the status "Решено 3 из 5."
void TMergePanel::Refresh() {
    const int open = session_.OpenCount();
    setWindowTitle(QStringLiteral("Конфликты (%1)").arg(open));
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        const auto state = session_.State(item->data(0, Qt::UserRole).toInt());
        item->setText(colState, StateText(state));
        const bool settled = state != TMergeSession::TState::Open;
        QFont font = item->font(0);
        font.setBold(!settled);
        for (int column = 0; column < colCount; ++column) {
            item->setFont(column, font);
            item->setForeground(column, settled ? QBrush(QColor(0x40, 0x70, 0x40)) : QBrush());
        }
        // The side that was taken stands out.
        const int taken = state == TMergeSession::TState::Ours     ? colOurs
                          : state == TMergeSession::TState::Theirs ? colTheirs
                                                                   : -1;
        // Runs after the loop that gives every column the plain font, which would otherwise wipe
        // out the underline. For Open and Edited taken is -1, so neither side is underlined.
        for (int column : {colOurs, colTheirs}) {
            QFont side = font;
            side.setUnderline(column == taken);
            item->setFont(column, side);
        }
    }
    status_->setText(open == 0 ? QStringLiteral("Все конфликты решены: сохраните набор.")
                               : QStringLiteral("Решено %1 из %2.")
                                     .arg(session_.Count() - open)
                                     .arg(session_.Count()));
}

void TMergePanel::TakeOurs() {
    if (const int i = Selected(); i >= 0) session_.TakeOurs(i);
}

void TMergePanel::TakeTheirs() {
    if (const int i = Selected(); i >= 0) session_.TakeTheirs(i);
}

void TMergePanel::GoToSelected() {
    if (const int i = Selected(); i >= 0) {
        const TElementRef place = session_.Place(i);
        // No jump when the element is absent, as after a removal or once the session is detached.
        if (place.IsValid()) emit Jump(place);
    }
}

// ---- the mode -----------------------------------------------------------------------------------

TMergeMode::TMergeMode(TRuleEditForm& form, std::unique_ptr<TMergeSession> session,
                       const QString& outName)
    : QObject(&form),
      form_(form),
      session_(std::move(session)),
      outName_(QFile::encodeName(outName).toStdString()) {
    // The form is the parent and deletes the mode with itself, so the reference form_ stays good
    // for as long as the mode lives.
    setObjectName(QStringLiteral("MergeMode"));
    // Attached before the panel is made, as the panel reads the states in its constructor.
    session_->Attach(form.Document());
    panel_ = new TMergePanel(*session_, &form);
    form.addDockWidget(Qt::BottomDockWidgetArea, panel_);
    connect(panel_, &TMergePanel::Jump, &form, &TRuleEditForm::GoTo);
    form.installEventFilter(this);
    // Saved with every conflict settled: the merge is done.
    connect(&form, &TRuleEditForm::FileUsed, this, [this] {
        if (session_->Detached() || session_->OpenCount() > 0 || form_.Document().Modified())
            return;
        // Closing waits for the event loop, so the code that emitted the signal finishes before
        // the window starts to close. With the form as context, the call is dropped if the form is
        // gone by then.
        QTimer::singleShot(0, &form_, &QWidget::close);
    });
}

// Zero needs all four: the session still attached, nothing open, nothing unsaved, and the document
// under the name the merge was asked to write. A set saved under another name therefore gives 1
// even with every conflict settled.
int TMergeMode::ExitCode() const {
    const TRuleDocument& doc = form_.Document();
    return !session_->Detached() && session_->OpenCount() == 0 && !doc.Modified() &&
                   doc.FileName() == outName_
               ? 0
               : 1;
}

// Asks before the form closes with conflicts open. A refusal ignores the event and stops it here,
// so the form never sees it; otherwise it goes on to the form's usual handling.
bool TMergeMode::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &form_ && event->type() == QEvent::Close && !session_->Detached()) {
        const int open = session_->OpenCount();
        if (open > 0 &&
            !form_.Dialogs().Ask(&form_, QStringLiteral("Решены не все конфликты (осталось %1). "
                                                        "Закрыть редактор? Файл останется "
                                                        "неслитым.")
                                             .arg(open))) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Enlarges the window to at most 90% of the screen and 1200 by 860, and never shrinks it. With
// 1366 by 768 available, a window of 1000 by 700 becomes 1200 by 700, as 90% of the height is just
// 691.
void GiveRoomForPanel(QWidget& window) {
    const QScreen* screen = window.screen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 900);
    const QSize wanted(std::max(window.width(), std::min(room.width() * 9 / 10, 1200)),
                       std::max(window.height(), std::min(room.height() * 9 / 10, 860)));
    window.resize(wanted);
}

// Reads a set without touching any document. Throws runtime_error, with a message for the user,
// when the bytes do not load as a rule set.
std::unique_ptr<TRuleSet> ReadSetForComparison(const QString& fileName) {
    const std::string name = QFile::encodeName(fileName).toStdString();
    const std::string bytes = ReadWholeFile(name);
    auto set = std::make_unique<TRuleSet>();
    if (!set->LoadFromBytes(bytes))
        throw std::runtime_error(
            (QStringLiteral("Файл ") + fileName +
             QStringLiteral(" не является файлом набора правил ЯРТ или поврежден! Загрузка "
                            "невозможна"))
                .toStdString());
    set->FileName = name;
    set->Unnamed = false;
    set->Modified = false;
    return set;
}

// The order matters: the merged set goes into the document before the mode attaches the session.
// Attached earlier, the session would take this Replace for a foreign set and detach. The returned
// mode belongs to the form.
TMergeMode* OpenMerge(TRuleEditForm& form, std::unique_ptr<TMergeSession> session,
                      const QString& outName) {
    std::unique_ptr<TRuleSet> merged = session->TakeMerged();
    merged->FileName = QFile::encodeName(outName).toStdString();
    merged->Unnamed = false;
    // Not modified when the file holds this merge already (as git's merge driver left it).
    bool there = false;
    // Compares bytes, so a file written differently counts as changed even if its rules are equal.
    // A file that cannot be read counts as not holding the merge, which leaves the set to be
    // saved.
    try {
        there = ReadWholeFile(merged->FileName) == merged->SaveToBytes();
    } catch (const std::exception&) {
        there = false;
    }
    merged->Modified = !there;
    form.Document().Replace(std::move(merged));
    form.UpdateCaption();
    form.SetSaveEnabled(form.Document().Modified());
    return new TMergeMode(form, std::move(session), outName);
}

// All three files are read before a window is made, so a bad one leads to a message on stderr and
// a null result, which the caller must check. The returned form owns the mode, and the mode owns
// the session.
std::unique_ptr<TRuleEditForm> StartMergeEditor(const QString& base, const QString& ours,
                                                const QString& theirs, const QString& outName) {
    std::unique_ptr<TMergeSession> session;
    try {
        session = std::make_unique<TMergeSession>(
            ReadSetForComparison(base), ReadSetForComparison(ours), ReadSetForComparison(theirs));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "yart-editor: %s\n", e.what());
        return nullptr;
    }
    auto form = std::make_unique<TRuleEditForm>();
    form->CreateSecondaryWindows();
    OpenMerge(*form, std::move(session), outName);
    GiveRoomForPanel(*form);
    form->show();
    return form;
}
