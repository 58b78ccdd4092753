/*
 * Two dialogs that settle what is inserted into a rule set from another one. The paste dialog
 * lists what the chosen elements refer to and lets the user decide, for each element the receiving
 * set lacks, between copying it and leaving the reference empty. Each choice goes into the
 * options, from which the plan and the rows are then made anew, so the rows hold no state of their
 * own. The import dialog shows a set as a tree of boxes, and Chosen turns the ticked ones into
 * copy items, the same form the paste dialog takes.
 */
#include "uPasteDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "uElementTransfer.h"
#include "uQtText.h"
#include "uRuleKinds.h"

namespace {

// The captions of the lists in the order of RuleList: one element, and the tree's root.
struct TListCaption {
    const char16_t* One;
    const char16_t* Many;
};
// Indexed by the value of RuleList, so a new list needs its captions at the same position. Too
// many entries do not compile, but a missing one does and leaves null pointers at the end.
constexpr TListCaption kCaptions[RuleListCount] = {
    {u"Характеристика", u"Характеристики"},
    {u"Класс", u"Классы"},
    {u"Раса", u"Расы"},
    {u"Приз или особенность", u"Призы и особенности"},
    {u"Свойство", u"Свойства"},
    {u"Группа умений", u"Группы умений"},
    {u"Умение", u"Умения"},
    {u"Оружие", u"Оружие"},
    {u"Броня", u"Броня"},
    {u"Предмет", u"Предметы"},
    {u"Таблица критических событий", u"Таблицы критических событий"},
    {u"Заклинание", u"Заклинания"},
};

// The element is used without a check, so the index must be one that exists in the list. Gives for
// instance «Ножи» (код 13); the code tells apart elements of the same name.
QString ElementText(const TRuleSet& set, RuleList list, int32_t index) {
    const TAtom* element = ElementAt(set, list, index);
    return QStringLiteral("«%1» (код %2)").arg(ToQt(element->Name)).arg(element->Code);
}

// Where a row keeps the element it is about.
constexpr int kListRole = Qt::UserRole;
// Both roles are set in column 2 of rows that offer a choice; a row without them is one whose
// element was matched.
constexpr int kIndexRole = Qt::UserRole + 1;

}  // namespace

// The list is not checked against the table, so it must be below RuleListCount.
QString ListCaption(RuleList list, bool plural) {
    const TListCaption& c = kCaptions[static_cast<size_t>(list)];
    return QString::fromUtf16(plural ? c.Many : c.One);
}

// True as soon as one dependency has no match: with three dependencies of which two are matched
// the user is asked, with none at all he is not.
bool TPasteDialog::Asks(const TCopyPlan& plan) {
    return std::any_of(plan.Dependencies.begin(), plan.Dependencies.end(),
                       [](const TCopyDependency& d) { return !d.Matched; });
}

// Fill needs the label and the tree, so it runs after they are made, and before the width is
// computed, because it sets the column widths that the header's length adds up.
TPasteDialog::TPasteDialog(const TRuleSet& from, std::vector<TCopyItem> items, const TRuleSet& into,
                           QWidget* parent)
    : QDialog(parent), from_(from), items_(std::move(items)), into_(into) {
    setObjectName(QStringLiteral("PasteDialog"));
    setWindowTitle(QStringLiteral("Вставка элементов"));
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("lbPasteSummary"));
    summary_->setWordWrap(true);
    layout->addWidget(summary_);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("twPasteDeps"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setHeaderLabels({QStringLiteral("На что ссылаются вставляемые элементы"),
                            QStringLiteral("В этом наборе"), QStringLiteral("Что сделать")});
    // A stretched last column would take its width from the view, and the header's length could
    // not serve below to find the width the columns need.
    list_->header()->setStretchLastSection(false);
    // The rows are made anew after a choice, once the row that told of it is done with.
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
        // The signal comes for any change in any column; just the box column of a row that carries
        // its element can hold a choice.
        if (column != 2 || !row->data(2, kListRole).isValid()) return;
        // Copied out of the row by value, since the row is deleted by the next Fill and the timer
        // fires later. With the dialog as the timer's context, nothing is called once the dialog
        // is gone.
        const TCopyItem item{static_cast<RuleList>(row->data(2, kListRole).toInt()),
                             row->data(2, kIndexRole).toInt()};
        const bool copy = row->checkState(2) == Qt::Checked;
        QTimer::singleShot(0, this, [this, item, copy] { Choose(item, copy); });
    });

    layout->addWidget(list_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Вставить"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btPaste"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    Fill();
    const QFontMetrics metrics = fontMetrics();
    // Wide enough for every column, the scroll bar and the frame, with room for the longer
    // choice.
    const int margins = layout->contentsMargins().left() + layout->contentsMargins().right();
    const int width = list_->header()->length() + 2 * list_->frameWidth() +
                      list_->verticalScrollBar()->sizeHint().width() + margins;
    // At least 80 average characters wide and 24 lines high. With columns of 700, a frame of 1, a
    // scroll bar of 17 and margins of 22 the width is 741; characters of 7 ask for 560, so 741 is
    // taken.
    resize(std::max(width, metrics.averageCharWidth() * 80), metrics.height() * 24);
}

// Otherwise holds the dependencies not to be copied. The old entry is removed first in either
// case, so unticking twice still leaves one entry and ticking again leaves none.
void TPasteDialog::Choose(const TCopyItem& dependency, bool copy) {
    auto& otherwise = options_.Otherwise;
    otherwise.erase(std::remove(otherwise.begin(), otherwise.end(), dependency), otherwise.end());
    // The default is to copy; leaving one out is the other choice.
    if (!copy) otherwise.push_back(dependency);
    Fill();
}

void TPasteDialog::Fill() {
    // Planned from the start each time, from the same items and the present options, so the result
    // does not depend on the order in which the choices were made.
    plan_ = PlanCopy(from_, into_, items_, options_);
    // A row's box is ticked here, not by the user: that is no choice.
    const QSignalBlocker filling(list_);
    list_->clear();
    for (const TCopyDependency& d : plan_.Dependencies) {
        auto* row = new QTreeWidgetItem(list_);
        row->setText(0, ListCaption(d.From.List, false) + QStringLiteral(" ") +
                            ElementText(from_, d.From.List, d.From.Index));
        // A matched element leaves nothing to decide: its row gets neither a box nor the data that
        // the itemChanged handler looks for.
        if (d.Matched) {
            // A negative Counterpart means the match is no element of the receiving set's list, so
            // there is no index to pass to ElementText.
            row->setText(1, d.Counterpart >= 0 ? QStringLiteral("есть: ") +
                                                     ElementText(into_, d.From.List, d.Counterpart)
                                               : QStringLiteral("имя известно набору"));
            row->setText(2, QStringLiteral("использовать"));
            continue;
        }
        // The choice is the box of the last column: ticked, the element is copied too.
        row->setText(1, QStringLiteral("нет"));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        // Ticked by what the plan does with the element, not by what the options ask for.
        row->setCheckState(2, d.Copied ? Qt::Checked : Qt::Unchecked);
        row->setText(
            2, d.Copied ? QStringLiteral("скопировать") : QStringLiteral("оставить ссылку пустой"));
        // This is a change in column 2 with valid data, just what the itemChanged handler takes
        // for a choice. Without the blocked signals each filling would queue a Choose, which fills
        // again, without end.
        row->setData(2, kListRole, static_cast<int>(d.From.List));
        row->setData(2, kIndexRole, d.From.Index);
    }
    for (int column = 0; column < 3; ++column)
        list_->resizeColumnToContents(column);
    // Room for the longer choice, so a change of mind does not widen the column.
    const QFontMetrics metrics = list_->fontMetrics();
    // Must follow the fitting to the contents, which would narrow the column again. Three text
    // heights are added for the box and the spacing: if the longer text takes 180 pixels at a
    // height of 16, the column gets at least 228.
    list_->setColumnWidth(
        2, std::max(list_->columnWidth(2),
                    metrics.horizontalAdvance(QStringLiteral("оставить ссылку пустой")) +
                        3 * metrics.height()));
    // The first number stays as it was when the dialog opened; the second comes from the plan and
    // follows the choices.
    summary_->setText(
        QStringLiteral("Выбрано элементов: %1; вместе с тем, на что они ссылаются, будет "
                       "вставлено: %2. Не всё, на что они ссылаются, есть в этом наборе: "
                       "выберите для каждого, скопировать ли его или оставить ссылку пустой.")
            .arg(items_.size())
            .arg(plan_.Copies.size()));
}

// Rows keep a list and a position, not the element itself, so what Chosen returns fits the set as
// long as its lists are not changed after the tree is built.
TImportDialog::TImportDialog(const TRuleSet& set, const QString& fileName, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ImportDialog"));
    setWindowTitle(QStringLiteral("Импорт элементов из набора"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Отметьте элементы набора %1, которые нужно "
                                            "вставить. То, на что они ссылаются, будет найдено "
                                            "в этом наборе или скопировано вместе с ними.")
                                 .arg(fileName),
                             this);
    label->setWordWrap(true);
    layout->addWidget(label);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("twImportTree"));
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    // The lists in the order of the rule tree.
    ForEachList(set, [&](TListId id, const auto& elements) {
        // An empty list gets no root, so each root has at least one child to take its state from.
        if (elements.Count() == 0) return;
        const RuleList list = RuleListOfId(id);
        auto* root = new QTreeWidgetItem(tree_, {ListCaption(list, true)});
        // With the automatic third state a tick on the root ticks all its children, and the root
        // shows a partial tick when just some of them are ticked.
        root->setFlags(root->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        root->setCheckState(0, Qt::Unchecked);
        root->setData(0, Qt::UserRole, static_cast<int>(list));
        // The position in the list, counted along with the loop; Chosen hands it on as the index
        // of the copy item.
        int32_t index = 0;
        for (const auto& element : elements) {
            auto* item = new QTreeWidgetItem(
                root, {QStringLiteral("%1 (%2)").arg(ToQt(element.Name)).arg(element.Code)});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Qt draws no box for an item whose check state was never set, even if it is
            // checkable.
            item->setCheckState(0, Qt::Unchecked);
            item->setData(0, Qt::UserRole, index++);
        }
    });
    layout->addWidget(tree_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("Вставить"));
    ok->setObjectName(QStringLiteral("btImport"));
    // Nothing is ticked at the start, and an empty choice cannot be accepted.
    ok->setEnabled(false);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the tree is filled, so that setting up the boxes does not run Chosen for
    // every row.
    connect(tree_, &QTreeWidget::itemChanged, this,
            [this, ok] { ok->setEnabled(!Chosen().empty()); });
    layout->addWidget(buttons);
    const QFontMetrics metrics = fontMetrics();
    resize(metrics.averageCharWidth() * 70, metrics.height() * 28);
}

// The result follows the order of the tree, not the order of ticking.
std::vector<TCopyItem> TImportDialog::Chosen() const {
    std::vector<TCopyItem> chosen;
    for (int r = 0; r < tree_->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* root = tree_->topLevelItem(r);
        // The root's state comes from its children, so an unticked root has no ticked child and
        // can be passed over. A partly ticked one goes on: with children 0 and 2 of three ticked,
        // it yields the items {list, 0} and {list, 2}.
        if (root->checkState(0) == Qt::Unchecked) continue;
        const auto list = static_cast<RuleList>(root->data(0, Qt::UserRole).toInt());
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->checkState(0) == Qt::Checked)
                chosen.push_back({list, root->child(i)->data(0, Qt::UserRole).toInt()});
    }
    return chosen;
}
