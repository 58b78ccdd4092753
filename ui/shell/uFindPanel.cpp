/*
 * Keeps a find box, a count and a result list in step with the document. A change of the text, or
 * of the document while there is text, runs Search, which refills the list from the finder's
 * index; a chosen row goes out as Chosen with the place stored in it. The document's signals
 * update the index in place where they can and set stale_ where they cannot, and MakeIndex then
 * builds it anew at the next search or focus.
 */
#include "uFindPanel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "uPanelUtils.h"

namespace {
constexpr int kListRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;
}  // namespace

TFindPanel::TFindPanel(TRuleDocument& document, QWidget* parent) : QWidget(parent), doc_(document) {
    setObjectName(QStringLiteral("FindPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    box_ = new QLineEdit(this);
    box_->setObjectName(QStringLiteral("FindBox"));
    box_->setPlaceholderText(QStringLiteral("Найти: название или код (Ctrl+F)"));
    box_->setClearButtonEnabled(true);
    box_->installEventFilter(this);
    layout->addWidget(box_);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("FindCount"));
    count_->hide();
    layout->addWidget(count_);
    results_ = new QListWidget(this);
    results_->setObjectName(QStringLiteral("FindResults"));
    results_->setUniformItemSizes(true);
    results_->installEventFilter(this);
    results_->hide();
    // A few rows, so the tree below stays usable at the least window size; the list scrolls.
    results_->setMaximumHeight(results_->fontMetrics().height() * 9 + 6);
    layout->addWidget(results_, 1);

    connect(box_, &QLineEdit::textChanged, this, &TFindPanel::Search);
    connect(results_, &QListWidget::itemClicked, this, &TFindPanel::Choose);
    connect(results_, &QListWidget::itemActivated, this, &TFindPanel::Choose);
    // The index is made on the first search after a set is opened, and kept in step with the
    // set element by element from then on; the list shown is searched again after each change,
    // so it never names an element that moved or went.
    connect(&doc_, &TRuleDocument::ElementInserted, this, [this](TElementRef ref) {
        // An index already due for a rebuild is not touched, and an update the finder turns down
        // only marks it, so the cost of rebuilding waits for MakeIndex.
        if (!stale_ && !finder_.Insert(doc_.Set(), ref)) stale_ = true;
    });
    connect(&doc_, &TRuleDocument::ElementRemoved, this, [this](TElementRef ref) {
        if (!stale_ && !finder_.Remove(ref)) stale_ = true;
    });
    connect(&doc_, &TRuleDocument::ElementChanged, this, [this](TElementRef ref) {
        if (!stale_ && !finder_.Update(doc_.Set(), ref)) stale_ = true;
    });
    connect(&doc_, &TRuleDocument::SetReplaced, this, [this] { stale_ = true; });
    connect(&doc_, &TRuleDocument::Changed, this, [this] {
        // An index that no longer fits the set is marked stale before the search just below uses
        // it.
        if (!stale_ && !finder_.Fits(doc_.Set())) stale_ = true;
        if (!box_->text().isEmpty()) Search();
    });
}

void TFindPanel::Activate() {
    box_->setFocus(Qt::ShortcutFocusReason);
    box_->selectAll();
}

void TFindPanel::MakeIndex() {
    if (!stale_) return;
    finder_.Build(doc_.Set());
    stale_ = false;
}

void TFindPanel::Search() {
    MakeIndex();
    results_->clear();
    size_t total = 0;
    const std::vector<TElementRef> found = finder_.Find(box_->text(), kShown, &total);
    // Text of spaces alone counts as no search.
    const bool searching = !box_->text().trimmed().isEmpty();
    results_->setVisible(searching);
    count_->setVisible(searching);
    if (!searching) return;
    // With 350 matches and kShown at 200, total is 350 while found holds at most 200 refs, so the
    // text gives both numbers; with 12 matches all listed, only the total is given.
    count_->setText(
        total == 0 ? QStringLiteral("Ничего не найдено")
        : total > found.size()
            ? QStringLiteral("Найдено: %1, показаны первые %2").arg(total).arg(found.size())
            : QStringLiteral("Найдено: %1").arg(total));
    for (const TElementRef& ref : found) {
        const TAtom* element = doc_.Element(ref);
        if (!element) continue;
        auto* item = new QListWidgetItem(QStringLiteral("%1 [%2] — %3")
                                             .arg(ToQt(element->Name))
                                             .arg(element->Code)
                                             .arg(ElementPlace(doc_.Set(), ref)),
                                         results_);
        // Choose reads the place back from these two roles; the row number alone would not tell
        // it.
        item->setData(kListRole, int(ref.List));
        item->setData(kIndexRole, ref.Index);
    }
    // The first row is made current so that Enter in the box chooses it at once.
    if (results_->count() > 0) results_->setCurrentRow(0);
}

void TFindPanel::Choose(QListWidgetItem* item) {
    // Enter with no results passes the list's null current item.
    if (!item) return;
    emit Chosen({TListId(item->data(kListRole).toInt()), item->data(kIndexRole).toInt()});
}

bool TFindPanel::eventFilter(QObject* watched, QEvent* event) {
    // The index of a set just opened is made as the box gets the focus, before the first key.
    if (watched == box_ && event->type() == QEvent::FocusIn) MakeIndex();
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        // Clearing a box that has text runs Search through textChanged, which hides the list
        // before Escaped goes out.
        box_->clear();
        emit Escaped();
        return true;
    }
    if (watched == box_) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Choose(results_->currentItem());
            return true;
        }
        // The focus stays in the box, so the arrows move the list's current row from here; at
        // either end the key is swallowed and the row stays.
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            const int row = results_->currentRow() + (key == Qt::Key_Down ? 1 : -1);
            if (row >= 0 && row < results_->count()) results_->setCurrentRow(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
