/*
 * Shows where an element is used, leads from a reference to its element and keeps the way back.
 * The panel remembers its targets by place, address and code; on each change of the document while
 * it is visible it finds their places anew, gathers their usages and hands them to the list model,
 * which makes a line's text when the view asks for it. A chosen line leaves the panel as the Jump
 * signal. The history stores places in the same address-and-code form and resolves them when they
 * are popped, so both survive shifts within the lists.
 */
#include "uNavigation.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

#include "uPanelUtils.h"

TUsageListModel::TUsageListModel(const TRuleDocument& document, QObject* parent)
    : QAbstractListModel(parent), doc_(document) {}

void TUsageListModel::SetUsages(std::vector<TUsage> usages) {
    beginResetModel();
    usages_ = std::move(usages);
    endResetModel();
}

// A default reference stands for "no line", which Choose tests with IsValid before it jumps.
TElementRef TUsageListModel::Referrer(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    return usages_[static_cast<size_t>(index.row())].Referrer;
}

// The list is flat: a valid parent has no children, as Qt expects of a list model.
int TUsageListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(usages_.size());
}

QVariant TUsageListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    return UsageText(doc_.Set(), usages_[static_cast<size_t>(index.row())]);
}

TWhereUsedPanel::TWhereUsedPanel(TRuleDocument& document, QWidget* parent)
    : QDockWidget(QStringLiteral("Где используется"), parent), doc_(document) {
    setObjectName(QStringLiteral("WhereUsedPanel"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    title_ = new QLabel(body);
    title_->setObjectName(QStringLiteral("WhereUsedTitle"));
    title_->setWordWrap(true);
    layout->addWidget(title_);
    list_ = new QListView(body);
    list_->setObjectName(QStringLiteral("WhereUsedList"));
    // The view then measures one line for the height of all; otherwise it would ask for the text
    // of every usage just to lay them out.
    list_->setUniformItemSizes(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model_ = new TUsageListModel(doc_, list_);
    list_->setModel(model_);
    layout->addWidget(list_, 1);
    setWidget(body);
    connect(list_, &QListView::clicked, this, &TWhereUsedPanel::Choose);
    connect(list_, &QListView::activated, this, &TWhereUsedPanel::Choose);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape counts while the focus is in the panel or its children; the default context would
    // take the key from the whole window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &TWhereUsedPanel::Escaped);
    // A hidden panel skips the search for usages; visibilityChanged below makes up for it when the
    // panel appears.
    connect(&doc_, &TRuleDocument::Changed, this, [this] {
        if (isVisible()) Refresh();
    });
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) Refresh();
    });
}

// An empty list gives -1 as the hint for row 0, so the font's height plus 2 takes its place. With
// a title of 16, lines of 18 and a frame of 1, five lines need 16 + 90 + 2 + 16 = 124 pixels.
int TWhereUsedPanel::HeightForLines(int lines) const {
    const int line = std::max(list_->sizeHintForRow(0), list_->fontMetrics().height() + 2);
    return title_->sizeHint().height() + lines * line + 2 * list_->frameWidth() + 16;
}

void TWhereUsedPanel::ShowFor(TElementRef target) {
    ShowFor(std::vector<TElementRef>{target});
}

void TWhereUsedPanel::ShowFor(std::vector<TElementRef> targets) {
    targets_ = std::move(targets);
    shown_.clear();
    for (TElementRef target : targets_) {
        // The address and code are taken now, while the place is still right. A place that is no
        // element gets a null entry, so shown_ keeps the same indexes as targets_, on which
        // Refresh relies.
        const TAtom* element = IsElementList(target.List) ? doc_.Element(target) : nullptr;
        shown_.push_back({element, element ? element->Code : 0});
    }
    if (isVisible()) Refresh();
}

void TWhereUsedPanel::Refresh() {
    // The elements are found again by their address and code: after a delete or an undo before
    // them, their places in the lists are others, and the old places hold other elements.
    for (size_t i = 0; i < targets_.size() && i < shown_.size(); ++i)
        if (shown_[i].Element)
            targets_[i] = doc_.RefOf(targets_[i].List, shown_[i].Element, shown_[i].Code);
    std::vector<TUsage> usages;
    const TAtom* element = nullptr;
    int found = 0;
    for (TElementRef target : targets_) {
        const TAtom* each = IsElementList(target.List) ? doc_.Element(target) : nullptr;
        if (!each) continue;
        // Holds the last element found; its name is shown just when found is 1, and null means
        // that no target is there.
        element = each;
        ++found;
        std::vector<TUsage> more = FindUsages(doc_.Set(), target);
        // Usages of several targets are joined without merging, so an element that refers to two
        // of them has a line for each.
        usages.insert(usages.end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
    }
    if (!element)
        title_->setText(QStringLiteral("Выберите элемент в дереве."));
    else if (found > 1 && usages.empty())
        title_->setText(
            QStringLiteral("Выбранные элементы (%1) нигде не используются.").arg(found));
    else if (found > 1)
        title_->setText(QStringLiteral("Выбранные элементы (%1) используются: %2")
                            .arg(found)
                            .arg(usages.size()));
    else if (usages.empty())
        title_->setText(QStringLiteral("«%1» нигде не используется.").arg(ToQt(element->Name)));
    else
        title_->setText(
            QStringLiteral("«%1» используется: %2").arg(ToQt(element->Name)).arg(usages.size()));
    // Moved last, since the titles above still read the size of usages.
    model_->SetUsages(std::move(usages));
}

void TWhereUsedPanel::Choose(const QModelIndex& index) {
    const TElementRef referrer = model_->Referrer(index);
    if (referrer.IsValid()) emit Jump(referrer);
}

void TBackHistory::Push(const TRuleDocument& document, TElementRef from, TRows rows) {
    const TAtom* element = from.List == rlGeneral ? nullptr : document.Element(from);
    // The general data has no element and is kept with a null address; any other place without an
    // element could not be found again and is not stored.
    if (from.List != rlGeneral && !element) return;
    places_.push_back({from.List, element, element ? element->Code : 0, std::move(rows)});
    // The oldest place gives way: the 101st push drops the first.
    if (places_.size() > kLimit) places_.erase(places_.begin());
}

// Goes from the newest place back until one can still be found. If B was pushed after A and then
// deleted, the call drops B and returns A. When nothing is left, rows stays untouched.
TElementRef TBackHistory::Pop(const TRuleDocument& document, TRows* rows) {
    while (!places_.empty()) {
        TPlace place = std::move(places_.back());
        places_.pop_back();
        const TElementRef ref = place.List == rlGeneral
                                    ? TElementRef{rlGeneral, 0}
                                    : document.RefOf(place.List, place.Element, place.Code);
        if (!ref.IsValid()) continue;
        if (rows) *rows = std::move(place.Rows);
        return ref;
    }
    return {};
}

TElementRef ChosenElement(const TRuleDocument& document, const QComboBox* combo) {
    RuleList list = rlNone;
    // A combo box tied to an element list is matched by that list's address within the document's
    // present set; if no list has this address, the result is invalid. Other combo boxes name
    // their list through ChoiceList.
    if (const void* address = ElementListOf(combo)) {
        ForEachList(document.Set(), [&](RuleList id, const auto& elements) {
            if (static_cast<const void*>(&elements) == address) list = id;
        });
    } else {
        list = ChoiceList(combo);
    }
    if (list == rlNone || combo->currentIndex() < 0) return {};
    const int32_t code = combo->currentData().toInt();
    // Code 0 is the empty entry; an entry without data also gives 0 through toInt.
    if (code == 0) return {};
    return document.RefOfCode(list, code);
}
