#include "uMainForm.h"

#include "uCompareView.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <limits>
#include <vector>

#include "uAboutForm.h"
#include "uBookExport.h"
#include "uCommandMenu.h"
#include "uCreateForm.h"
#include "uData.h"
#include "uDesktop.h"
#include "uElementCommands.h"
#include "uElementEditor.h"
#include "uElidedTips.h"
#include "uFileCommands.h"
#include "uFindPanel.h"
#include "uGeneralPanel.h"
#include "uIdentRename.h"
#include "uKindPanel.h"
#include "uPanelFactory.h"
#include "uPanelUtils.h"
#include "uProblemCount.h"
#include "uRuleTree.h"
#include "uSheetView.h"
#include "uTabOrder.h"
#include "uValidateForm.h"
#include "uValidation.h"
#include "uWindows.h"

// The pictures are compiled into the editor library; a static library registers them by hand.
static void InitEditorResources() {
    Q_INIT_RESOURCE(resources);
}

// The sign of the tool bar: a picture that reports clicks.
class TSignLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        QLabel::mousePressEvent(event);
        emit clicked();
    }
};

namespace {

const QString kTitle = QStringLiteral("Редактор правил ЯРТ");

// A window title shows "[*]" as the modified placeholder; a doubled one stands for itself.
QString TitleText(QString text) {
    text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return text;
}

QIcon ResourceIcon(const QString& normal, const QString& selected = QString()) {
    QIcon icon(normal);
    if (!selected.isEmpty()) icon.addFile(selected, QSize(), QIcon::Selected);
    return icon;
}

}  // namespace

TRuleEditForm::TRuleEditForm(QWidget* parent, TRuleDocument* document)
    : QMainWindow(parent),
      doc_(document ? *document : RuleDocument()),
      files_(new TFileCommands(doc_, this)),
      bookExport_(std::make_unique<TBookExport>(doc_, *files_)) {
    InitEditorResources();
    setObjectName(QStringLiteral("RuleEditForm"));

    BuildToolBar();

    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(3);

    // The tree is a view over a model of the rule set, so it stays quick and small with a
    // million elements.
    model_ = new TRuleTreeModel(doc_, this);
    model_->SetIcons(
        ResourceIcon(QStringLiteral(":/icons/tree0.png"), QStringLiteral(":/icons/tree1.png")),
        ResourceIcon(QStringLiteral(":/icons/tree2.png"), QStringLiteral(":/icons/tree3.png")));
    problems_ = new TProblemCounter(doc_, this);
    model_->SetProblemMarks(
        [this](RuleList list, int32_t code) { return problems_->Marked(list, code); });
    connect(problems_, &TProblemCounter::Counted, this, &TRuleEditForm::ShowProblemCount);
    ShowProblemCount(-1);
    tree_ = new QTreeView(central);
    tree_->setObjectName(QStringLiteral("Tree"));
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Several elements of one kind can be selected (Shift, Ctrl) for copy and paste, and the sheet
    // of their list then shows them selected; the current node is the one shown. The panels and
    // Delete act on the selected node: a click beside the nodes keeps it.
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    KeepHighlight(tree_);
    tree_->setIconSize(QSize(12, 12));
    tree_->setAllColumnsShowFocus(false);
    // The selected node is drawn in blue on the tree's own background, without a highlight bar.
    QPalette palette = tree_->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, palette.color(group, QPalette::Base));
        palette.setColor(group, QPalette::HighlightedText, Qt::blue);
    }
    tree_->setPalette(palette);
    tree_->installEventFilter(this);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TRuleEditForm::OnCurrentChanged);
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TRuleEditForm::TreeSelectionChanged);
    // The find box sits above the tree.
    auto* left = new QWidget(central);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    findPanel_ = new TFindPanel(doc_, left);
    leftLayout->addWidget(findPanel_);
    leftLayout->addWidget(tree_, 1);

    // The tree and the panels share the width through a splitter: the user widens either side;
    // the window's own growth (a maximised window) goes to the panels and sheets at the right.
    splitter_ = new QSplitter(Qt::Horizontal, central);
    splitter_->setObjectName(QStringLiteral("pSplitter"));
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(left);
    BuildPanels();
    panelArea_ = editor_;
    splitter_->addWidget(editor_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    layout->addWidget(splitter_);
    setCentralWidget(central);
    BuildNavigation();

    // Edits typed into the panels become a step after a pause in typing.
    idleCommit_ = new QTimer(this);
    idleCommit_->setSingleShot(true);
    idleCommit_->setInterval(800);
    connect(idleCommit_, &QTimer::timeout, this, &TRuleEditForm::IdleCommit);
    // Undo and redo in the panels' own fields reach the history: see UndoKey.
    for (QWidget* field : editor_->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(field) || qobject_cast<QPlainTextEdit*>(field))
            field->installEventFilter(this);

    TElidedTips::WatchAll(this);
    // Tab follows the fields as they stand in each box.
    for (QWidget* box :
         {static_cast<QWidget*>(editor_->BaseBox1), static_cast<QWidget*>(editor_->BaseBox2)})
        TTabOrderByPlace::Keep(box);
    for (TKindPanel* box : editor_->AdvBoxes)
        TTabOrderByPlace::Keep(box);
    ApplyScreenSize();
    UpdateCaption();
    AskBeforeOpen = false;
    SignAnimated = false;
    ConnectDocument();
    BuildTree(doc_.Set());
    desktop_ = new TDesktop(this, *files_);
    TWindows::Instance().Add(this);
    // A file another window shows already is brought to the front there.
    files_->SetShownElsewhere(
        [this](const QString& fileName) { return TWindows::BringToFront(fileName, this); });
    new TElementCommands(this);
    new TCompareMode(*this);  // the compare commands and view
    new TCommandMenu(this);   // every command of the window with its key
}

TRuleEditForm::~TRuleEditForm() {
    doc_.SetCommitter(nullptr);  // the document outlives the window
    if (animSign_) animSign_->setMovie(nullptr);
}

void TRuleEditForm::ConnectDocument() {
    doc_.SetCommitter([this] { CommitNode(tree_->currentIndex(), true); });
    connect(&doc_, &TRuleDocument::SetReplaced, this, [this] { BuildTree(doc_.Set()); });
    // The caption and Save follow the file name and the modified mark.
    auto follow = [this] {
        UpdateCaption();
        sbSave_->setEnabled(doc_.Modified());
    };
    connect(&doc_, &TRuleDocument::ModifiedChanged, this, follow);
    connect(&doc_, &TRuleDocument::FileNameChanged, this, follow);
    connect(files_, &TFileCommands::Settled, this, [this] { AskBeforeOpen = true; });
    connect(files_, &TFileCommands::FileUsed, this, &TRuleEditForm::FileUsed);
    connect(files_, &TFileCommands::Reading, this, [this](bool reading) {
        if (reading)
            setWindowTitle(kTitle + QStringLiteral(" [Загрузка...]"));
        else
            UpdateCaption();
    });
    connect(&doc_, &TRuleDocument::ElementInserted, this, [this](TElementRef ref) {
        if (!model_->Inserted(ref)) RebuildTree();
    });
    connect(&doc_, &TRuleDocument::ElementAboutToBeRemoved, this, [this](TElementRef ref) {
        if (const TAtom* element = doc_.Element(ref)) removedCode_ = element->Code;
        const QModelIndex node = model_->NodeOf(ref);
        if (!node.isValid()) return;
        LeaveNode(node);
        model_->Remove(node);
    });
    connect(&doc_, &TRuleDocument::ElementRemoved, this, [this](TElementRef ref) {
        if (!model_->Removed(ref, removedCode_)) RebuildTree();
    });
    connect(&doc_, &TRuleDocument::ElementChanged, this, [this](TElementRef ref, QObject* origin) {
        if (!model_->Changed(ref)) {
            RebuildTree();
            return;
        }
        if (!OwnOrigin(origin) && shownElement_ &&
            doc_.RefOf(shownList_, shownElement_, shownCode_) == ref)
            reshow_ = true;
    });
    connect(&doc_, &TRuleDocument::GeneralChanged, this, [this](QObject* origin) {
        if (!OwnOrigin(origin) && CurrentKind == rkGeneral &&
            tree_->currentIndex() == QModelIndex(CurrentKindNode))
            reshow_ = true;
    });
    connect(&doc_, &TRuleDocument::StepRevisited, this, [this](TElementRef focus) {
        // After an undo or a redo the element of the step is selected and shown as it is now.
        const QModelIndex node = model_->NodeOf(focus);
        if (!node.isValid()) return;
        reshow_ = false;
        if (node == tree_->currentIndex())
            TreeChange(node);
        else
            SelectNode(node);
    });
    connect(&doc_, &TRuleDocument::Changed, this, [this] {
        if (!reshow_) return;
        reshow_ = false;
        const QModelIndex node = tree_->currentIndex();
        if (node.isValid()) TreeChange(node);
    });
    QUndoStack& history = doc_.History();
    connect(&history, &QUndoStack::canUndoChanged, this, &TRuleEditForm::UpdateHistoryButtons);
    connect(&history, &QUndoStack::canRedoChanged, this, &TRuleEditForm::UpdateHistoryButtons);
    connect(&history, &QUndoStack::undoTextChanged, this, &TRuleEditForm::UpdateHistoryButtons);
    connect(&history, &QUndoStack::redoTextChanged, this, &TRuleEditForm::UpdateHistoryButtons);
    connect(&history, &QUndoStack::indexChanged, this, &TRuleEditForm::UpdateHistoryButtons);
    UpdateHistoryButtons();
}

bool TRuleEditForm::OwnOrigin(const QObject* origin) const {
    if (origin == this) return true;
    for (const TKindPanel* panel : editor_->AdvBoxes)
        if (origin == panel) return true;
    return false;
}

void TRuleEditForm::UpdateHistoryButtons() {
    const QUndoStack& history = doc_.History();
    undo_->setEnabled(history.canUndo());
    redo_->setEnabled(history.canRedo());
    // The hints name the step and the key.
    undo_->setToolTip((history.canUndo() ? QStringLiteral("Отменить: ") + history.undoText()
                                         : QStringLiteral("Отменить")) +
                      QStringLiteral(" (Ctrl+Z)"));
    redo_->setToolTip((history.canRedo() ? QStringLiteral("Повторить: ") + history.redoText()
                                         : QStringLiteral("Повторить")) +
                      QStringLiteral(" (Ctrl+Shift+Z)"));
}

void TRuleEditForm::SetIdleCommitDelay(int milliseconds) {
    idleCommit_->setInterval(milliseconds);
}

void TRuleEditForm::BuildToolBar() {
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(20, 20));
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    bar->toggleViewAction()->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, bar);

    auto button = [&](const char* name, const QString& hint, const char* icon, auto slot) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(QString::fromLatin1(icon))));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button("sbNew", QStringLiteral("Создать новый набор правил"), "new",
           &TRuleEditForm::sbNewClick);
    button("sbLoad", QStringLiteral("Открыть набор правил"), "open", &TRuleEditForm::sbLoadClick);
    sbSave_ = button("sbSave", QStringLiteral("Сохранить набор правил"), "save",
                     &TRuleEditForm::sbSaveClick);
    button("sbSaveAs", QStringLiteral("Сохранить набор правил под новым именем"), "saveas",
           &TRuleEditForm::sbSaveAsClick);
    button("sbBook", QStringLiteral("Сохранить как книгу правил"), "book",
           &TRuleEditForm::sbBookClick);
    bar->addSeparator();
    button("sbAdd", QStringLiteral("Добавить новый элемент правил (Insert)"), "add",
           &TRuleEditForm::sbAddClick);
    button("sbDelete", QStringLiteral("Удалить текущий элемент правил (Delete)"), "delete",
           &TRuleEditForm::sbDeleteClick);
    // Undo and redo: a button each and the keys Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y; the hint names
    // the step.
    auto history = [&](const char* name, const QString& hint, const char* icon,
                       const QList<QKeySequence>& keys, auto slot) {
        auto* action = new QAction(
            QIcon(QStringLiteral(":/icons/%1.png").arg(QString::fromLatin1(icon))), hint, this);
        action->setShortcuts(keys);
        action->setToolTip(hint);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setDefaultAction(action);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        return action;
    };
    undo_ = history("sbUndo", QStringLiteral("Отменить"), "undo", {QKeySequence::Undo},
                    &TRuleEditForm::sbUndoClick);
    redo_ = history(
        "sbRedo", QStringLiteral("Повторить"), "redo",
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
        &TRuleEditForm::sbRedoClick);
    history("sbDuplicate", QStringLiteral("Создать копию текущего элемента правил (Ctrl+D)"),
            "duplicate", {QKeySequence(Qt::CTRL | Qt::Key_D)}, &TRuleEditForm::sbDuplicateClick);
    history("sbWhereUsed", QStringLiteral("Где используется текущий элемент (Ctrl+U)"), "whereused",
            {QKeySequence(Qt::CTRL | Qt::Key_U)}, &TRuleEditForm::sbWhereUsedClick);
    history("sbDependencies", QStringLiteral("Зависимости формул текущего элемента (Ctrl+Shift+U)"),
            "deps", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U)},
            &TRuleEditForm::sbDependenciesClick);
    history("sbFormulaGraph", QStringLiteral("Граф формул набора правил (Ctrl+G)"), "graph",
            {QKeySequence(Qt::CTRL | Qt::Key_G)}, &TRuleEditForm::sbFormulaGraphClick);
    bar->addSeparator();
    button("sbValidate", QStringLiteral("Проверить корректность набора правил"), "validate",
           &TRuleEditForm::sbValidateClick);
    // The live count of the set's problems; a click opens the validation window.
    lbProblems_ = new QToolButton(bar);
    lbProblems_->setObjectName(QStringLiteral("lbProblems"));
    lbProblems_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    lbProblems_->setAutoRaise(true);
    lbProblems_->setFocusPolicy(Qt::NoFocus);
    lbProblems_->setToolTip(
        QStringLiteral("Ошибки набора правил, найденные после последнего "
                       "изменения. Щелчок открывает окно проверки"));
    connect(lbProblems_, &QToolButton::clicked, this, &TRuleEditForm::sbValidateClick);
    bar->addWidget(lbProblems_);

    // Everything after the spacer stays at the right edge.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    auto* lbMaster = new QLabel(QStringLiteral("мастер-версия"), bar);
    lbMaster->setObjectName(QStringLiteral("lbMaster"));
    lbMaster->setStyleSheet(QStringLiteral("color: maroon; font-weight: bold; margin: 0 6px;"));
    QAction* masterAction = bar->addWidget(lbMaster);
    masterAction->setVisible(MasterEdition);
    lbMaster->setVisible(MasterEdition);
    button("sbAbout", QStringLiteral("О программе"), "about", &TRuleEditForm::sbAboutClick);
    button("sbExit", QStringLiteral("Завершение работы"), "exit", &TRuleEditForm::sbExitClick);

    animSign_ = new TSignLabel(bar);
    animSign_->setObjectName(QStringLiteral("AnimSign"));
    animSign_->setFixedSize(64, 30);
    animSign_->setAlignment(Qt::AlignCenter);
    animSign_->setCursor(Qt::PointingHandCursor);
    sign_ = new QMovie(QStringLiteral(":/IDX_SIGN"), QByteArray(), this);
    sign_->setCacheMode(QMovie::CacheAll);
    animSign_->setMovie(sign_);
    sign_->jumpToFrame(0);  // still until clicked
    connect(animSign_, &TSignLabel::clicked, this, &TRuleEditForm::AnimSignClick);
    bar->addWidget(animSign_);
}

void TRuleEditForm::BuildPanels() {
    editor_ = new TElementEditor(doc_, this);
    connect(editor_, &TElementEditor::Modified, this, &TRuleEditForm::ceWasModified);
    connect(editor_, &TElementEditor::NameEdited, this, &TRuleEditForm::ceNameChange);
    sheet_ = editor_->Sheet;
    sheet_->Model()->SetProblemMarks(
        [this](RuleList list, int32_t code) { return problems_->Marked(list, code); });
    connect(problems_, &TProblemCounter::Counted, sheet_->Table()->viewport(),
            qOverload<>(&QWidget::update));
    connect(sheet_, &TSheetView::OpenRequested, this, [this](TElementRef ref) {
        const QModelIndex node = model_->NodeOf(ref);
        if (node.isValid()) SelectNode(node);
    });
    connect(sheet_->Table()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TRuleEditForm::SheetSelectionChanged);
    connect(sheet_, &TSheetView::DeleteRequested, this, &TRuleEditForm::DeleteElements);
    connect(sheet_, &TSheetView::DuplicateRequested, this, &TRuleEditForm::DuplicateElements);
    connect(sheet_, &TSheetView::CutRequested, this, [this](std::vector<TElementRef> refs) {
        if (auto* commands = findChild<TElementCommands*>()) commands->Cut(refs);
    });
    connect(sheet_, &TSheetView::PasteElementsRequested, this, [this] {
        if (auto* commands = findChild<TElementCommands*>()) commands->Paste();
    });
}

void TRuleEditForm::FitPanels() {
    if (editor_) editor_->FitPanels();  // not while the window is being built
}

void TRuleEditForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Another font or style measures the panels anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) FitPanels();
}

void TRuleEditForm::showEvent(QShowEvent* event) {
    // The window's screen and font are final now: the panels are measured with them.
    FitPanels();
    QMainWindow::showEvent(event);
    // The tree was given the whole width to take what the panels leave; once laid out, the width
    // it has is the one it keeps, so that a wider window widens the panels and not the tree.
    if (!splitterSettled_) {
        splitterSettled_ = true;
        QTimer::singleShot(0, splitter_,
                           [splitter = splitter_] { splitter->setSizes(splitter->sizes()); });
    }
}

void TRuleEditForm::GrowToFitPanels() {
    auto* area = qobject_cast<QScrollArea*>(editor_ ? editor_->KindArea() : nullptr);
    if (!area) return;
    int need = 0;
    for (TKindPanel* panel : editor_->AdvBoxes)
        need = std::max(need, panel->sizeHint().height());
    const int extra = std::max(0, need - area->viewport()->height());
    // As wide as the tool bar needs, so that none of its commands waits behind its overflow.
    int wide = 0;
    if (auto* bar = findChild<QToolBar*>(QStringLiteral("ToolBar")))
        wide = std::max(0, bar->sizeHint().width() - bar->width());
    QSize size = this->size() + QSize(wide, extra);
    if (screen()) size = size.boundedTo(screen()->availableGeometry().size());
    resize(size.expandedTo(minimumSize()));
}

QSize TRuleEditForm::WindowSizeForDpi(qreal dpi) {
    return qRound(dpi) == 96 ? QSize(652, 460) : QSize(790, 564);
}

void TRuleEditForm::ApplyScreenSize() {
    QSize size = WindowSizeForDpi(screen()->logicalDotsPerInch());
    setMinimumSize(size);
    resize(size);
    // The panels start at the width they need; the tree takes the rest.
    splitter_->setSizes({size.width(), panelArea_->minimumWidth()});
}

void TRuleEditForm::CreateSecondaryWindows() {
    AboutForm();
    ValidateForm();
    CreateForm();
}

TAboutForm* TRuleEditForm::AboutForm() {
    if (!aboutForm_) aboutForm_ = new TAboutForm(this);
    return aboutForm_;
}

TValidateForm* TRuleEditForm::ValidateForm() {
    if (!validateForm_) {
        validateForm_ = new TValidateForm(this, doc_);
        connect(validateForm_, &TValidateForm::AnchorChosen, this, &TRuleEditForm::SelectAnchor);
    }
    return validateForm_;
}

TCreateForm* TRuleEditForm::CreateForm() {
    if (!createForm_) createForm_ = new TCreateForm(this, *files_);
    return createForm_;
}

int32_t TRuleEditForm::NodeValue(const QModelIndex& node) {
    return TRuleTreeModel::Value(node);
}

QModelIndex TRuleEditForm::CurrentNode() const {
    return tree_->currentIndex();
}

QModelIndex TRuleEditForm::ChildWithValue(const QModelIndex& parent, int32_t value) const {
    return model_->ChildWithValue(parent, value);
}

void TRuleEditForm::SelectAnchor(int32_t kind, int32_t node, int32_t subNode) {
    QModelIndex found = ChildWithValue(QModelIndex(), kind);
    if (!found.isValid()) return;
    if (node != 0) {
        found = ChildWithValue(found, node);
        if (!found.isValid()) return;
        if (subNode != 0) {
            found = ChildWithValue(found, subNode);
            if (!found.isValid()) return;
        }
    }
    SelectNode(found);
}

// ---- caption and modified mark -------------------------------------------------------------

// The caption follows the modified mark: it changes when the set becomes modified (the first edit
// after a save or an open) or saved, so it shows the file name that was current then.
void TRuleEditForm::UpdateCaption() {
    QString name = QFile::decodeName(QByteArray::fromStdString(doc_.FileName()));
    setWindowTitle(TitleText(kTitle + QStringLiteral(" [") +
                             (doc_.Modified() ? QStringLiteral("*") : QString()) + name +
                             QStringLiteral("]")));
}

void TRuleEditForm::ceWasModified() {
    if (Loading) return;
    doc_.MarkPending();
    idleCommit_->start();
}

// ---- the tree --------------------------------------------------------------------------------

void TRuleEditForm::BuildTree(const TRuleSet& ruleSet) {
    // Nothing is stored: the model reset clears the selection without reporting it.
    shownNode_ = QPersistentModelIndex();
    shownElement_ = nullptr;
    model_->Build(ruleSet);
    const QModelIndex general = model_->index(0, 0);
    CurrentKindNode = general;
    CurrentKind = rkGeneral;
    CurrentGroupNode = QPersistentModelIndex();
    CurrentGroup = 0;
    tree_->setCurrentIndex(general);
}

void TRuleEditForm::RebuildTree() {
    const QModelIndex current = tree_->currentIndex();
    const TElementRef ref = model_->RefOf(current);
    const TAtom* element = doc_.Element(ref);
    const int32_t code = element ? element->Code : 0;
    const bool general =
        current.isValid() && current == QModelIndex(CurrentKindNode) && CurrentKind == rkGeneral;
    BuildTree(doc_.Set());
    if (general || !element) return;
    SelectNode(model_->NodeOf(doc_.RefOf(ref.List, element, code)));
}

void TRuleEditForm::SelectNode(const QModelIndex& node) {
    if (!node.isValid()) return;
    // The node alone is selected then, whatever was selected with it before.
    tree_->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    tree_->scrollTo(node);
}

void TRuleEditForm::LeaveNode(const QModelIndex& node) {
    QModelIndex current = tree_->currentIndex();
    while (current.isValid() && current != node)
        current = current.parent();
    if (!current.isValid()) return;
    // The next sibling, else the one before, else the root of the kind; the panels of the node
    // that goes are not stored.
    QModelIndex next = node.sibling(node.row() + 1, 0);
    if (!next.isValid())
        next = node.row() > 0 ? node.sibling(node.row() - 1, 0) : model_->RootOf(node);
    QScopedValueRollback<bool> skip(skipStore_, true);
    SelectNode(next);
}

void TRuleEditForm::OnCurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (previous.isValid() && !skipStore_) CommitNode(previous, true);
    if (current.isValid()) TreeChange(current);
}

bool TRuleEditForm::IsFolderNode(const QModelIndex& node) const {
    return node.isValid() && node == CurrentGroupNode && HasFolders(CurrentKind);
}

void TRuleEditForm::ShowRootFields() {
    QScopedValueRollback<bool> loading(Loading, true);
    editor_->Standard->setChecked(false);
    editor_->Name->clear();
    editor_->Description->clear();
    editor_->Code->setText(QString::number(CurrentKind));
}

void TRuleEditForm::TreeChange(const QModelIndex& node) {
    // A text longer than its edit is shown from its beginning, not scrolled to its end where
    // setting it leaves the cursor; whichever way the show step ends.
    struct TFromStart {
        QWidget* area;
        ~TFromStart() {
            for (QLineEdit* edit : area->findChildren<QLineEdit*>())
                if (!edit->hasFocus()) edit->setCursorPosition(0);
        }
    } fromStart{panelArea_};
    // What is shown from here on is the set as it is: nothing typed waits to be stored.
    idleCommit_->stop();
    doc_.ClearPending();
    model_->ClearNodeText();
    const TAtom* shownBefore = shownElement_;
    const TElementRef leftRef =
        shownBefore ? doc_.RefOf(shownList_, shownBefore, shownCode_) : TElementRef{};
    shownNode_ = QPersistentModelIndex();
    shownElement_ = nullptr;
    const QModelIndex root = model_->RootOf(node);
    const QModelIndex second = model_->SecondLevelOf(node);
    if (root != CurrentKindNode) {
        CurrentKindNode = root;
        CurrentKind = NodeValue(root);
    }
    const TKindInfo* kind = KindInfo(CurrentKind);
    editor_->BaseBox1->setTitle(QStringLiteral(" ") + (kind ? kind->ElementCaption : QString()) +
                                QStringLiteral(" "));
    if (second != CurrentGroupNode) {
        CurrentGroupNode = second;
        CurrentGroup = NodeValue(second);
    }

    ShowSheet(rlNone, 0);
    if (node == root) {
        ShowRootFields();
        if (CurrentKind != rkGeneral) {
            ShowPanels(0, 0, true);
            ShowSheet(kind ? kind->List : rlNone, 0, leftRef);
            return;
        }
        QScopedValueRollback<bool> loading(Loading, true);
        editor_->BaseBox2->ShowRuleSet(doc_.Set());
        editor_->AdvBox12->ShowRuleSet(doc_.Set());
        ShowPanels(2, 12, true);
        editor_->BaseBox2->LockBaseVersion();
        return;
    }
    if (IsFolderNode(node)) {
        ShowRootFields();
        ShowPanels(0, 0, true);
        ShowSheet(kind ? kind->List : rlNone, CurrentGroup, leftRef);
        return;
    }

    editor_->EnterCode->setVisible(CurrentKind == rkAttribute);
    editor_->Code->setVisible(CurrentKind != rkAttribute);

    const TElementRef ref = model_->RefOf(node);
    const TAtom* element = doc_.Element(ref);
    if (!element) return;  // the panels stay as they were; nothing is stored for this node

    // The kind box of the element: skill groups and properties have none; elements in folders
    // take the caption of their folder, skills one of their own.
    int box = kind ? kind->Box : 0;
    QString caption;
    if (ref.List == rlSkillGroups) box = 0;
    if (ref.List == rlSkills) caption = QStringLiteral(" Умение ");
    if (HasFolders(CurrentKind)) caption = FolderElementCaption(CurrentKind, CurrentGroup);

    QScopedValueRollback<bool> loading(Loading, true);
    shownList_ = ref.List;
    shownElement_ = element;
    shownCode_ = element->Code;
    shownBox_ = box;
    ShowElement(*element, node, box, caption, element == shownBefore);
}

void TRuleEditForm::ShowElement(const TAtom& element, const QModelIndex& node, int adv,
                                const QString& caption, bool again) {
    if (!caption.isEmpty()) editor_->BaseBox1->setTitle(caption);
    editor_->Standard->setChecked(element.Standard);
    editor_->Name->setText(ToQt(element.Name));
    shownDescription_ = element.Description;
    SetMemoText(editor_->Description, element.Description);
    bool isFaultTable = shownList_ == rlCritFault;
    editor_->Code->setText(isFaultTable ? QString() : QString::number(element.Code));

    fixedUsable_ = false;
    if (shownList_ == rlAttributes) {
        const auto& attr = static_cast<const TAttribute&>(element);
        editor_->Fixed->setChecked(attr.Fixed);
        fixedUsable_ = true;
        editor_->EnterCode->setText(QString::number(attr.Code));
        editor_->Code->setVisible(attr.Fixed);
        editor_->EnterCode->setVisible(!attr.Fixed);
    } else if (shownList_ == rlTraits) {
        editor_->Fixed->setChecked(IsFixed(shownList_, element));
        fixedUsable_ = true;
    } else {
        editor_->Fixed->setChecked(isFaultTable);
    }

    if (adv != 0) {
        TKindPanel* box = editor_->AdvBoxes[static_cast<size_t>(adv)];
        if (again)
            box->ShowAgain(element);
        else
            box->ShowElement(element);
    }
    shownNode_ = node;
    ShowPanels(1, adv, MasterEdition || !element.Standard);
}

void TRuleEditForm::ShowPanels(int base, int adv, bool editable) {
    if (base == 1) {
        SetPanelEditable(editor_->BaseBox1, editable);
        editor_->Fixed->setEnabled(editable && fixedUsable_);
    }
    editor_->BaseBox1->setVisible(base == 1);
    if (base == 2) SetPanelEditable(editor_->BaseBox2, editable);
    editor_->BaseBox2->setVisible(base == 2);
    editor_->BaseBox0->setVisible(base == 0);
    for (int i = 1; i <= 12; ++i) {
        TKindPanel* box = editor_->AdvBoxes[static_cast<size_t>(i)];
        if (i == adv) {
            SetPanelEditable(box, editable);
            box->EditableChanged(editable);
        }
        box->setVisible(i == adv);
    }
    editor_->AdvBoxes[0]->setVisible(adv == 0);
}

void TRuleEditForm::SetPanelEditable(QWidget* box, bool editable) {
    const auto children = box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* w : children) {
        if (w->isWindow()) continue;
        if (w == editor_->StdNotice) {
            editor_->StdNotice->setText(
                editable ? QStringLiteral("Пользовательский элемент правил")
                         : QStringLiteral("Стандартный элемент правил (не редактируется)"));
            continue;
        }
        if (auto* table = qobject_cast<QTableView*>(w)) {
            // Grids stay enabled so they can be scrolled; only cell editing follows the state.
            if (table->objectName() == QLatin1String("ceCritEvents")) continue;
            QVariant saved = table->property("yartEditTriggers");
            if (!saved.isValid()) {
                saved = static_cast<int>(table->editTriggers());
                table->setProperty("yartEditTriggers", saved);
            }
            table->setEditTriggers(editable ? QAbstractItemView::EditTriggers(saved.toInt())
                                            : QAbstractItemView::NoEditTriggers);
            continue;
        }
        if (qobject_cast<QAbstractItemView*>(w)) continue;  // lists stay usable for browsing
        if (qobject_cast<QLabel*>(w)) continue;
        if (qobject_cast<QGroupBox*>(w) || qobject_cast<QStackedWidget*>(w) ||
            qobject_cast<QScrollArea*>(w) || w->metaObject() == &QWidget::staticMetaObject) {
            // Containers pass the state on to their controls, so lists inside stay usable.
            SetPanelEditable(
                qobject_cast<QScrollArea*>(w) ? qobject_cast<QScrollArea*>(w)->widget() : w,
                editable);
            continue;
        }
        w->setEnabled(editable);  // edits, memos, combo boxes, buttons, check boxes, panels
    }
}

// ---- commit: the panels' edits become a step ---------------------------------------------------

void TRuleEditForm::TreeChanging() {
    doc_.Flush();
}

void TRuleEditForm::CommitNode(const QModelIndex& node, bool leaving) {
    if (!doc_.Pending()) return;
    idleCommit_->stop();
    bool waiting = false;
    if (node.isValid() && node == QModelIndex(CurrentKindNode)) {
        if (CurrentKind == rkGeneral) waiting = CommitGeneral(leaving);
    } else if (node.isValid() && node == QModelIndex(shownNode_) && shownElement_) {
        const TElementRef ref = doc_.RefOf(shownList_, shownElement_, shownCode_);
        if (ref.IsValid()) waiting = CommitElement(ref, leaving);
    }
    if (!waiting) doc_.ClearPending();
}

bool TRuleEditForm::CommitGeneral(bool leaving) {
    TRuleChange change(doc_, QStringLiteral("изменение общих данных"), this);
    TRuleSet& rs = change.General();
    const uint32_t stamp = rs.Stamp;
    editor_->BaseBox2->StoreRuleSet(rs);
    editor_->AdvBox12->StoreRuleSet(rs);
    bool waiting = false, replaced = false;
    if (!MasterEdition && rs.Stamp < 1000) {
        if (leaving) {
            rs.Stamp = NewStamp();
            replaced = true;
        } else {
            rs.Stamp = stamp;  // a stamp still being typed is judged when the panel is left
            waiting = true;
        }
    }
    change.Commit();
    if (replaced) {
        {
            QScopedValueRollback<bool> loading(Loading, true);
            editor_->BaseBox2->ShowStamp(doc_.Set().Stamp);
        }
        Dialogs().Warning(this, QStringLiteral(" ") + QString::number(doc_.Set().Stamp));
    }
    return waiting;
}

bool TRuleEditForm::CommitElement(TElementRef ref, bool leaving) {
    // An Ident that formulas use is renamed only once the user is done with it, and asks first.
    TIdentRename rename;
    if ((ref.List == rlAttributes || ref.List == rlSkills) && !askingRename_) {
        auto* ident = panelArea_->findChild<QLineEdit*>(ref.List == rlAttributes
                                                            ? QStringLiteral("ceAttrIdent")
                                                            : QStringLiteral("ceSkillIdent"));
        if (ident) {
            QScopedValueRollback<bool> asking(askingRename_, true);
            const bool final = leaving || identDone_ || !ident->hasFocus();
            rename = PrepareIdentRename(doc_, ref, ident->text(), final, Dialogs(), this);
        }
    }
    TRuleChange change(doc_, QString(), this);
    TAtom& element = change.Edit(ref);
    element.Standard = editor_->Standard->isChecked();
    element.Name = FromQt(editor_->Name->text());
    element.Description = MemoText(editor_->Description, shownDescription_);
    shownDescription_ = element.Description;

    bool waiting = false;
    if (ref.List == rlAttributes) {
        auto& attr = static_cast<TAttribute&>(element);
        attr.Fixed = editor_->Fixed->isChecked();
        if (!attr.Fixed) {
            // A new code is taken only when it is positive and no other attribute has it, and
            // only once the user is done with it: typing it does not walk LastCode through every
            // prefix.
            const int32_t code = ReadInt(editor_->EnterCode->text());
            if (code != attr.Code && !leaving)
                waiting = true;
            else if (code != attr.Code && code > 0 && !doc_.Set().Attributes.Exists(code))
                change.SetCode(ref, code);
        }
    } else if (ref.List == rlTraits) {
        static_cast<TTrait&>(element).Fixed = editor_->Fixed->isChecked();
    }
    if (shownBox_ > 0 && shownBox_ < 12)
        editor_->AdvBoxes[static_cast<size_t>(shownBox_)]->StoreElement(element);
    change.SetText(QStringLiteral("изменение «%1»").arg(ToQt(element.Name)));
    const bool ownFormula = ApplyIdentRename(change, rename, element);
    waiting = waiting || rename.Wait;
    if (change.Commit()) shownCode_ = element.Code;
    if (ownFormula && shownBox_ > 0 && shownBox_ < 12) {
        // The panel shows the formula as the rename rewrote it.
        QScopedValueRollback<bool> loading(Loading, true);
        if (const TAtom* shown = doc_.Element(ref))
            editor_->AdvBoxes[static_cast<size_t>(shownBox_)]->ShowAgain(*shown);
    }
    model_->ClearNodeText();  // the node shows the stored name from now on
    return waiting;
}

void TRuleEditForm::IdleCommit() {
    if (!doc_.Pending()) return;
    // Not while a cell is being edited or a list is open: the user is still at it.
    QWidget* focus = QApplication::focusWidget();
    const bool inCell = focus && focus->parentWidget() &&
                        qobject_cast<QAbstractItemView*>(focus->parentWidget()->parentWidget());
    if (inCell || QApplication::activePopupWidget()) {
        idleCommit_->start();
        return;
    }
    CommitNode(tree_->currentIndex(), false);
}

void TRuleEditForm::ceNameChange() {
    const QModelIndex node = tree_->currentIndex();
    if (!node.isValid() || node == CurrentKindNode || node != shownNode_) return;
    ceWasModified();
    if (!Loading) model_->SetNodeText(node, editor_->Name->text());
}

// ---- undo and redo -----------------------------------------------------------------------------

void TRuleEditForm::sbUndoClick() {
    doc_.Undo();
}

void TRuleEditForm::sbRedoClick() {
    doc_.Redo();
}

// The keys of undo and redo in a field of the panels reach the history, not the field's own
// undo: what was typed is made into a step first (the document's Undo flushes it), so one Ctrl+Z
// takes back the typing and the next the step before it. The field's own undo would change its
// text once more, and that change would be stored as a step of its own.
bool TRuleEditForm::UndoKey(const QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride) return false;
    if (!qobject_cast<const QLineEdit*>(watched) && !qobject_cast<const QPlainTextEdit*>(watched))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool undo = key->matches(QKeySequence::Undo);
    const bool redo = key->matches(QKeySequence::Redo) ||
                      key->keyCombination() == QKeyCombination(Qt::CTRL | Qt::Key_Y);
    if (!undo && !redo) return false;
    event->ignore();
    return true;
}

// ---- file commands ---------------------------------------------------------------------------

TDialogs& TRuleEditForm::Dialogs() {
    return files_->Dialogs();
}

void TRuleEditForm::SetDialogs(std::unique_ptr<TDialogs> dialogs) {
    files_->SetDialogs(std::move(dialogs));
}

bool TRuleEditForm::SaveIfNeeded(bool force, bool ask, bool saveAs) {
    return files_->SaveIfNeeded(force, ask, saveAs);
}

void TRuleEditForm::sbSaveClick() {
    SaveIfNeeded(false, false, false);
}

void TRuleEditForm::sbSaveAsClick() {
    SaveIfNeeded(true, false, true);
}

void TRuleEditForm::sbBookClick() {
    bookExport_->Run();
}

void TRuleEditForm::sbLoadClick() {
    files_->OpenChosen();
}

void TRuleEditForm::OpenFile(const QString& fileName) {
    files_->Open(fileName);
}

void TRuleEditForm::sbNewClick() {
    TCreateForm* form = CreateForm();
    form->show();
    form->raise();
    form->activateWindow();
}

void TRuleEditForm::sbValidateClick() {
    TreeChanging();
    TValidateForm* form = ValidateForm();
    TMessageList messages;
    doc_.Validate(&messages, this);
    form->ShowMessages(std::move(messages));
    // The reference check may have cleared references of the element on show: show it anew, so
    // the panels show what the set holds.
    const QModelIndex node = tree_->currentIndex();
    if (node.isValid()) TreeChange(node);
    form->show();
    form->raise();
}

void TRuleEditForm::ShowProblemCount(int64_t count) {
    lbProblems_->setText(count < 0 ? QStringLiteral("Ошибок: …") : TProblemCounter::Text(count));
    lbProblems_->setStyleSheet(count > 0 ? QStringLiteral("color: #b00000; font-weight: bold;")
                                         : QStringLiteral("color: #2e7d32;"));
    // The marks are read when rows are drawn: the tree draws its rows afresh, which costs the
    // rows in sight only, however many nodes the tree holds.
    if (count >= 0) tree_->viewport()->update();
}

void TRuleEditForm::sbAboutClick() {
    TAboutForm* form = AboutForm();
    form->show();
    form->raise();
}

void TRuleEditForm::sbExitClick() {
    close();
}

void TRuleEditForm::closeEvent(QCloseEvent* event) {
    if (!SaveIfNeeded(false, true, false)) {
        event->ignore();
        return;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{aboutForm_, validateForm_, createForm_})
        if (w) w->hide();
    event->accept();
}

void TRuleEditForm::AnimSignClick() {
    SignAnimated = !SignAnimated;
    if (SignAnimated) {
        sign_->start();
    } else {
        sign_->stop();
        sign_->jumpToFrame(0);
    }
}

bool TRuleEditForm::eventFilter(QObject* watched, QEvent* event) {
    if (FollowClick(watched, event)) return true;
    if (watched == tree_ && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool plain =
            !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        if (plain && !key->isAutoRepeat()) {
            if (key->key() == Qt::Key_Insert) {
                sbAddClick();
                return true;
            }
            if (key->key() == Qt::Key_Delete) {
                sbDeleteClick();
                return true;
            }
        }
    }
    if (UndoKey(watched, event)) return true;
    return QMainWindow::eventFilter(watched, event);
}

// ---- add and delete --------------------------------------------------------------------------

void TRuleEditForm::sbAddClick() {
    if (CurrentKind == rkGeneral || !CurrentKindNode.isValid()) return;
    if (HasFolders(CurrentKind) && !CurrentGroupNode.isValid()) return;
    const TKindInfo* kind = KindInfo(CurrentKind);
    if (!kind) return;
    // The node left is stored first, so the steps come in the order the user made them.
    doc_.Flush();
    RuleList list = kind->List;
    const int32_t group = CurrentGroup;
    // Under "Умения": a skill in the selected skill group, or a skill group under the root.
    if (CurrentKind == rkSkill && !CurrentGroupNode.isValid()) list = rlSkillGroups;
    const TElementRef added = doc_.Add(
        list,
        [&](TAtom& element) {
            if (list == rlSkills)
                static_cast<TSkill&>(element).SkillGroup = group;
            else
                PlaceInFolder(list, element, group);
        },
        this);
    SelectNode(model_->NodeOf(added));
    ReadyForName();
}

void TRuleEditForm::ReadyForName() {
    // What the user types next names the new element instead of searching the tree.
    if (!shownElement_ || !editor_->Name->isEnabled()) return;
    editor_->Name->setFocus(Qt::OtherFocusReason);
    editor_->Name->selectAll();
}

void TRuleEditForm::sbDeleteClick() {
    if (const std::vector<TElementRef> several = SelectedElements(); several.size() > 1) {
        DeleteElements(several);
        return;
    }
    const QPersistentModelIndex node = tree_->currentIndex();
    if (!node.isValid() || node == CurrentKindNode) return;
    bool folder = IsFolderNode(node);
    if (!folder && editor_->Standard->isChecked() && !MasterEdition) return;
    // A skill group goes with the skills listed under it, in one step.
    auto goneWith = [&](TElementRef ref) {
        std::vector<TElementRef> gone;
        for (int row = 0; ref.List == rlSkillGroups && row < model_->rowCount(node); ++row)
            gone.push_back(model_->RefOf(model_->index(row, 0, node)));
        gone.push_back(ref);
        return gone;
    };
    // The references to what goes are counted on the set as the user sees it.
    std::vector<TUsage> references;
    std::vector<TElementRef> targets;
    const RuleList shown = model_->RefOf(node).List;
    if (!folder && shown != rlCritFault && shown != rlGeneral) doc_.Flush();
    if (!AskDelete(node, folder ? std::vector<TElementRef>{} : goneWith(model_->RefOf(node)),
                   references, targets))
        return;

    const TKindInfo* kind = KindInfo(CurrentKind);
    TElementRef ref = model_->RefOf(node);
    // Folders, fixed attributes and properties (as the panel shows them now) and the
    // critical-fault table stay.
    QString refusal;
    if (folder)
        refusal = kind ? kind->FolderRefusal : QString();
    else if ((fixedUsable_ && editor_->Fixed->isChecked()) || ref.List == rlCritFault)
        refusal = kind ? kind->FixedRefusal : QString();
    if (!refusal.isEmpty()) {
        Dialogs().Error(this, refusal);
        return;
    }
    if (!ref.IsValid()) return;

    // What was typed into the element goes into the history first: undoing the delete gives it
    // back with those edits.
    doc_.Flush();
    ref = model_->RefOf(node);
    const QString text = QStringLiteral("удаление «%1»").arg(node.data().toString());
    std::vector<TElementRef> gone = goneWith(ref);
    // The code fields that name what goes are cleared in the same step, so one undo gives back
    // both; formulas stay as they are.
    doc_.Remove(std::move(gone), text, this, [&](TRuleChange& step) {
        for (const TUsage& usage : references)
            ClearUsage(step, doc_.Set(), usage, targets);
    });
}

#include "uMainForm.moc"
