// The main window's side of the sheets: showing the sheet of the selected root or folder, and the
// commands on several elements at once that the sheet's selection gives.
#include <QModelIndex>
#include <QScopedValueRollback>
#include <algorithm>

#include "uMainForm.h"
#include "uQtText.h"
#include "uRuleTree.h"
#include "uSheetView.h"
#include "uWhereUsed.h"

void TRuleEditForm::ShowSheet(TListId list, int32_t folder, TElementRef select) {
    const bool show = list != liNone && list < kListCount;
    if (show) {
        if (sheet_->Model()->List() != list || sheet_->Model()->Folder() != folder ||
            !sheet_->Model()->Table())
            sheet_->ShowList(list, folder);
        // The element last shown in the panels is the sheet's current row.
        if (select.IsValid()) sheet_->SelectElement(select);
    }
    if (sheet_->isVisibleTo(panelArea_) == show && kindArea_->isVisibleTo(panelArea_) != show)
        return;
    kindArea_->setVisible(!show);
    sheet_->setVisible(show);
    FitPanels();
}

void TRuleEditForm::DeleteElements(std::vector<TElementRef> refs) {
    std::erase_if(refs, [&](TElementRef ref) { return !doc_.Element(ref); });
    if (refs.empty()) return;
    if (refs.size() == 1) {
        const QModelIndex node = model_->NodeOf(refs.front());
        if (node.isValid()) {
            SelectNode(node);
            sbDeleteClick();
            return;
        }
    }
    // Standard, fixed and skill-group elements are refused as their own delete refuses them.
    const TKindInfo* kind = KindInfo(KindOfList(refs.front().List));
    for (TElementRef ref : refs) {
        const TAtom* element = doc_.Element(ref);
        if ((element->Standard && !MasterEdition) || IsFixed(ref.List, *element)) {
            Dialogs().Error(this, kind ? kind->FixedRefusal : QString());
            return;
        }
    }
    doc_.Flush();
    std::vector<TElementRef> gone = refs;
    // The skills of a skill group go with it.
    for (TElementRef ref : refs) {
        if (ref.List != liSkillGroups) continue;
        const int32_t code = doc_.Element(ref)->Code;
        for (int32_t i = 0; i < doc_.Set().Skills.Count(); ++i)
            if (doc_.Set().Skills.GetByIndex(i)->SkillGroup == code) gone.push_back({liSkills, i});
    }
    std::vector<TUsage> references;
    std::vector<TElementRef> targets;
    const QString what = QStringLiteral("%1 элементов").arg(refs.size());
    if (!AskDelete(what, gone, references, targets)) return;
    doc_.Remove(std::move(gone), QStringLiteral("удаление %1").arg(what), this,
                [&](TRuleChange& step) {
                    for (const TUsage& usage : references)
                        ClearUsage(step, doc_.Set(), usage, targets);
                });
}

void TRuleEditForm::DuplicateElements(const std::vector<TElementRef>& refs) {
    if (refs.empty()) return;
    if (refs.size() == 1) {
        const QModelIndex node = model_->NodeOf(refs.front());
        if (node.isValid()) {
            SelectNode(node);
            sbDuplicateClick();
            return;
        }
    }
    doc_.Flush();
    TRuleChange step(doc_, QStringLiteral("добавление копий %1 элементов").arg(refs.size()), this);
    for (TElementRef source : refs) {
        if (!doc_.Element(source)) continue;
        const QString name = ToQt(doc_.Element(source)->Name);
        TAtom& copy = step.AppendCopy(source);
        copy.Standard = false;
        copy.Name = FromQt(name + QStringLiteral(" (копия)"));
    }
    step.Commit();
}

std::vector<TElementRef> TRuleEditForm::SelectedElements() const {
    std::vector<TElementRef> refs;
    auto add = [&](TElementRef ref) {
        if (ref.IsValid() && ref.List < kListCount &&
            std::find(refs.begin(), refs.end(), ref) == refs.end())
            refs.push_back(ref);
    };
    if (sheet_->isVisible() && sheet_->Table()->hasFocus() && !sheet_->Model()->IsArrayTable()) {
        for (int row : sheet_->Table()->SelectedRows())
            add(sheet_->Model()->RefAt(row));
        return refs;
    }
    for (const QModelIndex& node : tree_->selectionModel()->selectedIndexes())
        add(model_->RefOf(node));
    // Only elements of one list go together.
    for (TElementRef ref : refs)
        if (ref.List != refs.front().List) return {};
    return refs.size() > 1 ? refs : std::vector<TElementRef>{};
}

void TRuleEditForm::TreeSelectionChanged() {
    if (syncingSelection_) return;
    const std::vector<TElementRef> refs = SelectedElements();
    if (refs.size() < 2 || sheet_->Table()->hasFocus()) return;
    QScopedValueRollback<bool> syncing(syncingSelection_, true);
    // The panels showed one of them: what they hold is a step first, then nothing is shown
    // there until one element is selected again.
    TreeChanging();
    shownNode_ = QPersistentModelIndex();
    shownElement_ = nullptr;
    ShowRootFields();
    ShowPanels(0, 0, true);
    // The folder they share, when they share one.
    int32_t folder = FolderOf(refs.front().List, *doc_.Element(refs.front()));
    for (TElementRef ref : refs)
        if (FolderOf(ref.List, *doc_.Element(ref)) != folder) folder = 0;
    ShowSheet(refs.front().List, std::max(folder, 0));
    TSheetTable* table = sheet_->Table();
    QItemSelection selection;
    for (TElementRef ref : refs) {
        const int row = sheet_->Model()->RowOfElement(ref.Index);
        if (row >= 0)
            selection.select(sheet_->Model()->index(row, 0),
                             sheet_->Model()->index(row, sheet_->Model()->columnCount() - 1));
    }
    table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TRuleEditForm::SheetSelectionChanged() {
    if (syncingSelection_ || !sheet_->isVisible() || sheet_->Model()->IsArrayTable()) return;
    // A very large selection is not mirrored node by node in the tree.
    constexpr size_t kMirrored = 2000;
    const std::vector<int> rows = sheet_->Table()->SelectedRows();
    if (rows.size() > kMirrored) return;
    QScopedValueRollback<bool> syncing(syncingSelection_, true);
    QItemSelection selection;
    const QModelIndex current = tree_->currentIndex();
    if (current.isValid()) selection.select(current, current);
    for (int row : rows) {
        const QModelIndex node = model_->NodeOf(sheet_->Model()->RefAt(row));
        if (node.isValid()) selection.select(node, node);
    }
    tree_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}
