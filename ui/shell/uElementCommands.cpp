/*
 * Carries elements between rule sets, through the clipboard or from another file. The actions work
 * on refs read from the tree's selection: Copy turns them into clipboard data, and Cut does so
 * before it deletes. Paste and ImportFromFile each build a TCopySource, a set with the items to
 * take from it, and hand it to PasteFrom, which plans the copy, asks where the plan needs it,
 * changes the document and selects the result. The document is flushed before it is copied from or
 * planned against, so edits still held in panels count.
 */
#include "uElementCommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTreeView>
#include <algorithm>

#include "uData.h"
#include "uDesktop.h"
#include "uElementTransfer.h"
#include "uMainForm.h"
#include "uPasteDialog.h"
#include "uQtText.h"
#include "uRuleTree.h"
#include "uWhereUsed.h"

// The form must already have its tree, and its desktop with the recent menu: without that menu the
// import action is made but put in no menu.
TElementCommands::TElementCommands(TRuleEditForm* form) : QObject(form), form_(form) {
    setObjectName(QStringLiteral("ElementCommands"));
    QTreeView* tree = form->Tree();
    // The action gets no shortcut of its own; its standard key is kept beside it in keys_, where
    // eventFilter looks it up.
    auto command = [&](const char* name, const QString& text, QKeySequence::StandardKey key,
                       auto run) {
        auto* action = new QAction(text, tree);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, run);
        tree->addAction(action);
        keys_.push_back({key, action});
    };
    command("acCopyElements", QStringLiteral("Копировать элементы"), QKeySequence::Copy,
            [this] { Copy(SelectedElements()); });
    command("acCutElements", QStringLiteral("Вырезать элементы"), QKeySequence::Cut,
            [this] { Cut(SelectedElements()); });
    command("acPasteElements", QStringLiteral("Вставить элементы"), QKeySequence::Paste,
            [this] { Paste(); });
    // The keys are the tree's own, taken from its key events: in a field or a sheet Ctrl+C,
    // Ctrl+X and Ctrl+V stay theirs.
    tree->installEventFilter(this);

    // The import sits in the open button's menu, after the recent files the desktop puts there.
    import_ = new QAction(QStringLiteral("Импорт элементов из набора…"), form);
    import_->setObjectName(QStringLiteral("ImportElements"));
    connect(import_, &QAction::triggered, this, &TElementCommands::ImportFromFile);
    if (QMenu* menu = form->Desktop() ? form->Desktop()->RecentMenu() : nullptr)
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            menu->addSeparator();
            menu->addAction(import_);
        });
}

bool TElementCommands::eventFilter(QObject* watched, QEvent* event) {
    if (watched != form_->Tree() ||
        (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    for (const auto& [sequence, action] : keys_) {
        if (!key->matches(sequence)) continue;
        // Claimed before the window's shortcuts see it, then done on the key itself.
        event->accept();
        // One Ctrl+V comes here twice: as ShortcutOverride it is only claimed, and as the KeyPress
        // that follows it runs the action. Running it on both would paste twice.
        if (event->type() == QEvent::KeyPress) action->trigger();
        // The tree must not get the key as well: an item view's own copy puts the current item's
        // text on the clipboard.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

std::vector<TElementRef> TElementCommands::SelectedElements() const {
    std::vector<TElementRef> elements;
    // Several selected indexes can give the same element, so a ref is taken once; nodes that stand
    // for no list element are dropped.
    auto take = [&](const QModelIndex& node) {
        const TElementRef ref = form_->TreeModel()->RefOf(node);
        if (ref.IsValid() && ref.List < kListCount &&
            std::find(elements.begin(), elements.end(), ref) == elements.end())
            elements.push_back(ref);
    };
    for (const QModelIndex& node : form_->Tree()->selectionModel()->selectedIndexes())
        take(node);
    // This also applies when there is a selection but none of its nodes is an element.
    if (elements.empty()) take(form_->Tree()->currentIndex());
    // The order of selecting does not matter: with lists compared by RuleListOfId, places 2/5, 1/9
    // and 2/3 (list/index) come out as 1/9, 2/3, 2/5.
    std::sort(elements.begin(), elements.end(), [](const TElementRef& a, const TElementRef& b) {
        return RuleListOfId(a.List) != RuleListOfId(b.List)
                   ? RuleListOfId(a.List) < RuleListOfId(b.List)
                   : a.Index < b.Index;
    });
    return elements;
}

void TElementCommands::Copy(const std::vector<TElementRef>& elements) {
    const TUsingDocument use(form_->Document());
    if (elements.empty()) return;
    // What the panels hold goes into the set first: the clipboard gets what the user sees.
    TRuleDocument& doc = form_->Document();
    doc.Flush();
    QApplication::clipboard()->setMimeData(ElementsToMimeData(doc.Set(), elements));
}

void TElementCommands::Cut(const std::vector<TElementRef>& elements) {
    const TUsingDocument use(form_->Document());
    if (elements.empty()) return;
    // Copying must come first, since a ref is a list and an index and may name another element
    // once some are deleted. A deletion the user then refuses still leaves the copy on the
    // clipboard.
    Copy(elements);
    if (elements.size() == 1) {
        // One element goes as Delete takes it, with its question and its refusals.
        form_->SelectNode(form_->TreeModel()->NodeOf(elements.front()));
        form_->sbDeleteClick();
        return;
    }
    DeleteElements(elements);
}

void TElementCommands::DeleteElements(const std::vector<TElementRef>& elements) {
    form_->DeleteElements(elements);
}

bool TElementCommands::Paste() {
    const std::optional<TCopySource> source =
        ElementsFromMimeData(QApplication::clipboard()->mimeData());
    return source && PasteFrom(*source);
}

bool TElementCommands::PasteFrom(const TCopySource& source) {
    const TUsingDocument use(form_->Document());
    TRuleDocument& doc = form_->Document();
    doc.Flush();
    TCopyPlan plan;
    try {
        // The first plan tells whether there is something to ask; an accepted dialog replaces it
        // with its own, and a cancel returns before PasteElements is reached.
        plan = PlanCopy(*source.Set, doc.Set(), source.Items);
        if (TPasteDialog::Asks(plan)) {
            TPasteDialog dialog(*source.Set, source.Items, doc.Set(), form_);
            if (dialog.exec() != QDialog::Accepted) return false;
            plan = dialog.Plan();
        }
    } catch (const TCopyError&) {
        form_->Dialogs().Error(form_, QStringLiteral("Вставка невозможна: в списке не осталось "
                                                     "свободных кодов."));
        return false;
    }
    const std::vector<TElementRef> pasted =
        PasteElements(doc, *source.Set, plan,
                      QStringLiteral("вставка элементов (%1)").arg(plan.Copies.size()), form_);
    if (pasted.empty()) return false;
    Select(pasted);
    return true;
}

void TElementCommands::Select(const std::vector<TElementRef>& elements) {
    TRuleTreeModel* model = form_->TreeModel();
    QItemSelectionModel* selection = form_->Tree()->selectionModel();
    bool first = true;
    for (const TElementRef& ref : elements) {
        const QModelIndex node = model->NodeOf(ref);
        if (!node.isValid()) continue;
        // The old selection is cleared by the first ref that has a node: if ref 1 of 3 has none,
        // ref 2 becomes current and ref 3 is added to it. With no nodes at all the selection
        // stays.
        if (first) {
            form_->SelectNode(node);
            selection->select(node, QItemSelectionModel::ClearAndSelect);
            first = false;
        } else {
            selection->select(node, QItemSelectionModel::Select);
        }
    }
}

void TElementCommands::ImportFromFile() {
    const QString fileName = form_->Dialogs().OpenFileName(form_);
    if (fileName.isEmpty()) return;
    // The source owns the loaded set, which must outlive the dialog and the paste, as both read
    // from it.
    TCopySource source;
    source.Set = std::make_unique<TRuleSet>();
    bool loaded = false;
    try {
        loaded = source.Set->LoadFromFile(QFile::encodeName(fileName).toStdString());
    } catch (const TFileError& error) {
        // The name as the user chose it, with the reason in Russian, as the open command says.
        form_->Dialogs().Error(form_, QString::fromUtf8(error.Action()) + QLatin1Char(' ') +
                                          fileName + QStringLiteral(": ") +
                                          QString::fromUtf8(error.Reason()));
        return;
    } catch (const std::exception&) {
        // Any other standard exception gives the same message as a load that returned false.
        loaded = false;
    }
    if (!loaded) {
        form_->Dialogs().Error(form_, QStringLiteral("Файл ") + fileName +
                                          QStringLiteral(" не является файлом набора правил ЯРТ "
                                                         "или поврежден! Загрузка невозможна"));
        return;
    }
    TImportDialog dialog(*source.Set, fileName, form_);
    if (dialog.exec() != QDialog::Accepted) return;
    source.Items = dialog.Chosen();
    if (!source.Items.empty()) PasteFrom(source);
}
