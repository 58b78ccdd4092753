/*
 * Finds where rule elements are used and turns places in the interface into element references.
 * The dock panel keeps one target, lists what FindUsages reports for it and emits Jump when a line
 * is picked. The back history stacks earlier places and looks each one up in the document again
 * when it is popped, while ChosenElement does a similar lookup for the entry selected in a combo
 * box.
 */
#include "uNavigation.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "uPanelUtils.h"
#include "uQtUtils.h"

namespace {
constexpr int kListRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;
}  // namespace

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
    list_ = new QListWidget(body);
    list_->setObjectName(QStringLiteral("WhereUsedList"));
    list_->setUniformItemSizes(true);
    layout->addWidget(list_, 1);
    setWidget(body);
    connect(list_, &QListWidget::itemClicked, this, &TWhereUsedPanel::Choose);
    connect(list_, &QListWidget::itemActivated, this, &TWhereUsedPanel::Choose);
    // A hidden panel skips the search; becoming visible runs Refresh through the connection below,
    // so changes made meanwhile are caught up then.
    connect(&doc_, &TRuleDocument::Changed, this, [this] {
        if (isVisible()) Refresh();
    });
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) Refresh();
    });
}

void TWhereUsedPanel::ShowFor(TElementRef target) {
    target_ = target;
    if (isVisible()) Refresh();
}

void TWhereUsedPanel::Refresh() {
    list_->clear();
    // The list number is checked before Element is called, so a target outside the real lists ends
    // in the prompt text.
    const TAtom* element =
        target_.List >= 0 && target_.List < kListCount ? doc_.Element(target_) : nullptr;
    if (!element) {
        title_->setText(QStringLiteral("Выберите элемент в дереве."));
        return;
    }
    const std::vector<TUsage> usages = FindUsages(doc_.Set(), target_);
    title_->setText(
        usages.empty()
            ? QStringLiteral("«%1» нигде не используется.").arg(ToQt(element->Name))
            : QStringLiteral("«%1» используется: %2").arg(ToQt(element->Name)).arg(usages.size()));
    for (const TUsage& usage : usages) {
        auto* item = new QListWidgetItem(UsageText(doc_.Set(), usage), list_);
        // The referrer travels as two plain integers, from which Choose rebuilds the reference.
        item->setData(kListRole, int(usage.Referrer.List));
        item->setData(kIndexRole, usage.Referrer.Index);
    }
}

void TWhereUsedPanel::Choose(QListWidgetItem* item) {
    if (!item) return;
    emit Jump({TListId(item->data(kListRole).toInt()), item->data(kIndexRole).toInt()});
}

void TBackHistory::Push(const TRuleDocument& document, TElementRef from) {
    const TAtom* element = from.List == liGeneral ? nullptr : document.Element(from);
    if (from.List != liGeneral && !element) return;
    // liGeneral is stored with a null element and code 0; Pop answers it without a lookup.
    places_.push_back({from.List, element, element ? element->Code : 0});
    if (places_.size() > kLimit) places_.erase(places_.begin());
}

TElementRef TBackHistory::Pop(const TRuleDocument& document) {
    while (!places_.empty()) {
        // An entry is removed before it is resolved, so stale ones are used up: with A, B, C
        // stored and C no longer found, Pop returns B and leaves A.
        const TPlace place = places_.back();
        places_.pop_back();
        if (place.List == liGeneral) return {liGeneral, 0};
        const TElementRef ref = document.RefOf(place.List, place.Element, place.Code);
        if (ref.IsValid()) return ref;
    }
    return {};
}

TElementRef ChosenElement(const TRuleDocument& document, const QComboBox* combo) {
    TListId list = liNone;
    // A box tied to an element list is recognised by the list's address, compared as void pointers
    // because the lists differ in type. An address that matches no list of this document leaves
    // liNone.
    if (const void* address = ElementListOf(combo)) {
        ForEachList(document.Set(), [&](TListId id, const auto& elements) {
            if (static_cast<const void*>(&elements) == address) list = id;
        });
    } else if (const auto* model = qobject_cast<const TElementChoiceModel*>(combo->model())) {
        list = model->List();
    }
    if (list == liNone || combo->currentIndex() < 0) return {};
    const int32_t code = combo->currentData().toInt();
    // Code 0 stands for no element, as in the first entry of FillPerkChoice, so it gives the same
    // empty reference as no selection.
    if (code == 0) return {};
    return document.RefOfCode(list, code);
}
