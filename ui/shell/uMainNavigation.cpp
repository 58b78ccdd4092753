// The main window's finding and moving about: the find box, the panel "Где используется", going
// to an element and back, following a reference, the delete question that names the references,
// and duplicating an element.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>

#include "uDependencyPanel.h"
#include "uElidedTips.h"
#include "uFindPanel.h"
#include "uFormulaField.h"
#include "uFormulaGraphWindow.h"
#include "uMainForm.h"
#include "uPanelUtils.h"
#include "uRuleTree.h"
#include "uUtils.h"

namespace {

const QString kFollowHint = QStringLiteral("Ctrl+щелчок — перейти к элементу");

}  // namespace

void TRuleEditForm::BuildNavigation() {
    connect(findPanel_, &TFindPanel::Chosen, this, [this](TElementRef ref) {
        GoTo(ref);
        tree_->setFocus(Qt::OtherFocusReason);
    });
    connect(findPanel_, &TFindPanel::Escaped, this,
            [this] { tree_->setFocus(Qt::OtherFocusReason); });
    auto* find = new QAction(QStringLiteral("Найти"), this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, findPanel_, &TFindPanel::Activate);
    addAction(find);

    whereUsed_ = new TWhereUsedPanel(doc_, this);
    addDockWidget(Qt::BottomDockWidgetArea, whereUsed_);
    whereUsed_->hide();
    connect(whereUsed_, &TWhereUsedPanel::Jump, this, &TRuleEditForm::GoTo);
    connect(whereUsed_, &TWhereUsedPanel::Escaped, this, &TRuleEditForm::CloseWhereUsed);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { whereUsed_->ShowFor(model_->RefOf(current)); });

    auto* back = new QAction(QStringLiteral("Назад"), this);
    back->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    connect(back, &QAction::triggered, this, &TRuleEditForm::GoBack);
    addAction(back);
    connect(&doc_, &TRuleDocument::SetReplaced, this, [this] { back_.Clear(); });

    // Ctrl+click on a drop-down list of elements goes to the element it shows.
    for (QComboBox* combo : panelArea_->findChildren<QComboBox*>())
        combo->installEventFilter(this);

    // Formulas: Ctrl+click on a name goes to its element; the panel "Зависимости" and the graph
    // window follow the selection.
    for (TFormulaField* field : panelArea_->findChildren<TFormulaField*>())
        connect(field, &TFormulaField::Follow, this, &TRuleEditForm::GoTo);
    dependencies_ = new TDependencyPanel(doc_, this);
    addDockWidget(Qt::BottomDockWidgetArea, dependencies_);
    dependencies_->hide();
    connect(dependencies_, &TDependencyPanel::Jump, this, &TRuleEditForm::GoTo);
    formulaGraph_ = new TFormulaGraphWindow(doc_, this);
    connect(formulaGraph_, &TFormulaGraphWindow::Select, this, &TRuleEditForm::GoTo);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                const TElementRef ref = model_->RefOf(current);
                dependencies_->ShowFor(ref);
                formulaGraph_->SetSelected(ref);
            });
    // The Ident typed is judged when its field is left: a rename that formulas use asks first.
    for (const char* name : {"ceAttrIdent", "ceSkillIdent"}) {
        auto* ident = panelArea_->findChild<QLineEdit*>(QString::fromLatin1(name));
        if (!ident) continue;
        connect(ident, &QLineEdit::editingFinished, this, [this] {
            if (askingRename_) return;
            QScopedValueRollback<bool> done(identDone_, true);
            CommitNode(tree_->currentIndex(), false);
        });
    }
}

void TRuleEditForm::sbDependenciesClick() {
    doc_.Flush();
    dependencies_->ShowFor(model_->RefOf(tree_->currentIndex()));
    if (!dependencies_->isVisible()) {
        dependencies_->show();
        resizeDocks({dependencies_}, {dependencies_->fontMetrics().height() * 9}, Qt::Vertical);
    }
    dependencies_->raise();
}

void TRuleEditForm::sbFormulaGraphClick() {
    doc_.Flush();
    formulaGraph_->SetSelected(model_->RefOf(tree_->currentIndex()));
    formulaGraph_->show();
    formulaGraph_->raise();
    formulaGraph_->activateWindow();
}

bool TRuleEditForm::FollowClick(QObject* watched, QEvent* event) {
    auto* combo = qobject_cast<QComboBox*>(watched);
    if (!combo) return false;
    if (event->type() == QEvent::ToolTip) {
        // The hint is given where the click leads somewhere: a box showing an element, not a
        // list of fixed words or an empty choice. A name cut short is shown whole above it.
        if (!ChosenElement(doc_, combo).IsValid()) return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        QString text = TElidedTips::HiddenText(combo, help->pos());
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += kFollowHint;
        QToolTip::showText(help->globalPos(), text, combo);
        return true;
    }
    if (event->type() != QEvent::MouseButtonPress) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ControlModifier))
        return false;
    const TElementRef target = ChosenElement(doc_, combo);
    if (!target.IsValid()) return false;
    GoTo(target);
    return true;
}

namespace {

// The sub-lists of the panel shown (an attack list, a change list, a critical table), which hold
// a row of their own; the drop-down lists' views are none of them.
std::vector<QAbstractItemView*> SubLists(QWidget* area) {
    std::vector<QAbstractItemView*> lists;
    for (QAbstractItemView* view : area->findChildren<QAbstractItemView*>()) {
        const bool own = qobject_cast<QListWidget*>(view) || qobject_cast<QTableWidget*>(view);
        if (own && !view->objectName().isEmpty() && view->isVisibleTo(area)) lists.push_back(view);
    }
    return lists;
}

}  // namespace

void TRuleEditForm::GoTo(TElementRef ref) {
    const QModelIndex node = model_->NodeOf(ref);
    if (!node.isValid()) return;
    // Stored first, so the place left is found again by its element.
    doc_.Flush();
    const TElementRef from = model_->RefOf(tree_->currentIndex());
    if (from.IsValid() && !(from == ref)) {
        // The place is the element and the rows its sub-lists had selected.
        TBackHistory::TRows rows;
        for (const QAbstractItemView* list : SubLists(panelArea_))
            rows.push_back({list->objectName(), list->currentIndex().row(),
                            std::max(list->currentIndex().column(), 0)});
        back_.Push(doc_, from, std::move(rows));
    }
    SelectNode(model_->NodeOf(ref));
}

void TRuleEditForm::GoBack() {
    doc_.Flush();
    TBackHistory::TRows rows;
    const TElementRef ref = back_.Pop(doc_, &rows);
    if (!ref.IsValid()) return;
    SelectNode(model_->NodeOf(ref));
    for (QAbstractItemView* list : SubLists(panelArea_)) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const TBackHistory::TRow& r) {
            return r.List == list->objectName();
        });
        if (row == rows.end() || row->Row < 0 || row->Row >= list->model()->rowCount()) continue;
        list->setCurrentIndex(list->model()->index(row->Row, row->Column));
    }
}

void TRuleEditForm::sbWhereUsedClick() {
    // Pressed again in the panel: it closes and the tree has the focus back.
    QWidget* focus = QApplication::focusWidget();
    if (whereUsed_->isVisible() && focus && whereUsed_->isAncestorOf(focus)) {
        CloseWhereUsed();
        return;
    }
    doc_.Flush();
    // Several elements selected together: the references to all of them.
    if (const std::vector<TElementRef> several = SelectedElements(); several.size() > 1)
        whereUsed_->ShowFor(several);
    else
        whereUsed_->ShowFor(model_->RefOf(tree_->currentIndex()));
    if (!whereUsed_->isVisible()) {
        whereUsed_->show();
        // Room for ten entries under its title; the user can drag it taller or lower.
        resizeDocks({whereUsed_}, {whereUsed_->HeightForLines(10)}, Qt::Vertical);
    }
    whereUsed_->raise();
    // The focus goes into the list: arrows move through the entries, Enter goes to one.
    QListView* list = whereUsed_->List();
    if (!list->currentIndex().isValid() && list->model()->rowCount() > 0)
        list->setCurrentIndex(list->model()->index(0, 0));
    list->setFocus(Qt::ShortcutFocusReason);
}

void TRuleEditForm::CloseWhereUsed() {
    whereUsed_->hide();
    tree_->setFocus(Qt::OtherFocusReason);
}

bool TRuleEditForm::AskDelete(const QModelIndex& node, const std::vector<TElementRef>& gone,
                              std::vector<TUsage>& references, std::vector<TElementRef>& targets) {
    return AskDelete(node.data().toString(), gone, references, targets);
}

bool TRuleEditForm::AskDelete(const QString& what, const std::vector<TElementRef>& gone,
                              std::vector<TUsage>& references, std::vector<TElementRef>& targets) {
    QString question = QStringLiteral("Вы действительно хотите удалить ") + what + '?';
    // A code another element of the list keeps (a set may hold twins) still names that one, so
    // its references stay.
    for (TElementRef each : gone) {
        const TAtom* element = doc_.Element(each);
        if (!element) continue;
        const bool twin = VisitList(doc_.Set(), each.List, [&](const auto& list) {
            for (int32_t i = 0; i < list.Count(); ++i)
                if (list.GetByIndex(i)->Code == element->Code &&
                    std::find(gone.begin(), gone.end(), TElementRef{each.List, i}) == gone.end())
                    return true;
            return false;
        });
        if (!twin) targets.push_back(each);
    }
    for (TElementRef each : targets)
        for (const TUsage& usage : FindUsages(doc_.Set(), each))
            if (std::find(gone.begin(), gone.end(), usage.Referrer) == gone.end())
                references.push_back(usage);
    if (!references.empty()) {
        constexpr size_t kNamed = 5;
        QStringList codes, formulas;
        int codeCount = 0, formulaCount = 0;
        for (const TUsage& usage : references) {
            QStringList& named = usage.Formula ? formulas : codes;
            (usage.Formula ? formulaCount : codeCount)++;
            if (static_cast<size_t>(named.size()) < kNamed)
                named << QStringLiteral("  • ") + UsageText(doc_.Set(), usage);
        }
        question += QStringLiteral("\n\nНа удаляемое ссылаются: %1.").arg(references.size());
        if (codeCount > 0) {
            question += QStringLiteral("\n") + codes.join('\n');
            if (codeCount > codes.size())
                question += QStringLiteral("\n  … и ещё %1").arg(codeCount - codes.size());
            question += QStringLiteral("\nЭти ссылки будут очищены.");
        }
        if (formulaCount > 0) {
            question += QStringLiteral(
                            "\n\nИмя используется в формулах (они останутся как есть, "
                            "проверка набора правил сообщит о них):\n") +
                        formulas.join('\n');
            if (formulaCount > formulas.size())
                question += QStringLiteral("\n  … и ещё %1").arg(formulaCount - formulas.size());
        }
        question += QStringLiteral("\n\nУдаление можно отменить.");
    }
    return Dialogs().AskWarning(this, question);
}

namespace {

// An Ident no attribute or skill has yet: the one given with letters after it (A, B, ... Z,
// AA, ...), which keeps it a name formulas can use.
std::string UniqueIdent(const TRuleSet& set, std::string_view ident) {
    auto taken = [&](const std::string& candidate) {
        const std::string folded = FoldCp1251(candidate);
        for (const auto& a : set.Attributes)
            if (FoldCp1251(a.Ident.View()) == folded) return true;
        for (const auto& s : set.Skills)
            if (FoldCp1251(s.Ident.View()) == folded) return true;
        return false;
    };
    for (int n = 1;; ++n) {
        std::string suffix;
        for (int k = n; k > 0; k = (k - 1) / 26)
            suffix.insert(suffix.begin(), static_cast<char>('A' + (k - 1) % 26));
        std::string candidate = std::string(ident) + suffix;
        if (!taken(candidate)) return candidate;
    }
}

}  // namespace

void TRuleEditForm::sbDuplicateClick() {
    if (const std::vector<TElementRef> several = SelectedElements(); several.size() > 1) {
        DuplicateElements(several);
        return;
    }
    // Refused where adding is refused: roots, folders, the general data and the fault table.
    const QModelIndex node = tree_->currentIndex();
    if (CurrentKind == rkGeneral || !node.isValid() || node == CurrentKindNode) return;
    if (IsFolderNode(node)) return;
    doc_.Flush();
    const TElementRef source = model_->RefOf(tree_->currentIndex());
    if (!source.IsValid() || source.List >= kListCount) return;
    const TAtom* original = doc_.Element(source);
    if (!original) return;
    const QString name = ToQt(original->Name);
    TRuleChange step(doc_, QStringLiteral("добавление копии «%1»").arg(name), this);
    TAtom& copy = step.AppendCopy(source);
    copy.Standard = false;
    copy.Name = FromQt(name + QStringLiteral(" (копия)"));
    if (source.List == liAttributes || source.List == liSkills) {
        TText& ident = source.List == liAttributes ? static_cast<TAttribute&>(copy).Ident
                                                   : static_cast<TSkill&>(copy).Ident;
        if (!IsBlank(ident)) ident = UniqueIdent(doc_.Set(), ident.View());
    }
    const TElementRef added = doc_.RefOf(source.List, &copy, copy.Code);
    step.Commit();
    SelectNode(model_->NodeOf(added));
    ReadyForName();
}
