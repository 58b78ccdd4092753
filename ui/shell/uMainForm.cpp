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
#include "uCreateForm.h"
#include "uData.h"
#include "uDesktop.h"
#include "uElementCommands.h"
#include "uElidedTips.h"
#include "uFindPanel.h"
#include "uGeneralPanel.h"
#include "uIdentRename.h"
#include "uKindPanel.h"
#include "uPanelFactory.h"
#include "uProblemCount.h"
#include "uQtUtils.h"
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
      dialogs_(std::make_unique<TStdDialogs>()),
      bookExport_(std::make_unique<TBookExport>(*this)) {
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
        [this](TListId list, int32_t code) { return problems_->Marked(list, code); });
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
    auto* right = new QWidget(central);
    panelArea_ = right;
    BuildPanels(right);
    splitter_->addWidget(right);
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
    for (QWidget* field : right->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(field) || qobject_cast<QPlainTextEdit*>(field))
            field->installEventFilter(this);

    TElidedTips::WatchAll(this);
    // Tab follows the fields as they stand in each box.
    for (QWidget* box : {static_cast<QWidget*>(baseBox1_), static_cast<QWidget*>(baseBox2_)})
        TTabOrderByPlace::Keep(box);
    for (TKindPanel* box : advBoxes_)
        TTabOrderByPlace::Keep(box);
    ApplyScreenSize();
    UpdateCaption();
    AskBeforeOpen = false;
    SignAnimated = false;
    ConnectDocument();
    BuildTree(doc_.Set());
    desktop_ = new TDesktop(this);
    new TElementCommands(this);
    new TCompareMode(*this);  // the compare commands and view
}

TRuleEditForm::~TRuleEditForm() {
    doc_.SetCommitter(nullptr);  // the document outlives the window
    if (animSign_) animSign_->setMovie(nullptr);
}

void TRuleEditForm::ConnectDocument() {
    doc_.SetCommitter([this] { CommitNode(tree_->currentIndex(), true); });
    connect(&doc_, &TRuleDocument::SetReplaced, this, [this] { BuildTree(doc_.Set()); });
    connect(&doc_, &TRuleDocument::ModifiedChanged, this, [this](bool modified) {
        UpdateCaption();
        sbSave_->setEnabled(modified);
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
    for (const TKindPanel* panel : advBoxes_)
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

void TRuleEditForm::BuildPanels(QWidget* right) {
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);

    // The common panel area: exactly one of three boxes is visible.
    auto* common = new QWidget(right);
    common->setObjectName(QStringLiteral("pCommon"));
    auto* commonLayout = new QVBoxLayout(common);
    commonLayout->setContentsMargins(0, 0, 0, 0);

    auto* box0 = new QGroupBox(common);
    box0->setObjectName(QStringLiteral("ceBaseBox0"));
    auto* box0Layout = new QVBoxLayout(box0);
    auto* groupNotice =
        new QLabel(QStringLiteral("Выбранный элемент является группой и не редактируется "), box0);
    groupNotice->setAlignment(Qt::AlignCenter);
    groupNotice->setWordWrap(true);
    groupNotice->setStyleSheet(QStringLiteral("color: grey;"));
    box0Layout->addWidget(groupNotice);
    baseBox0_ = box0;

    baseBox1_ = new QGroupBox(QStringLiteral(" Элемент правил "), common);
    baseBox1_->setObjectName(QStringLiteral("ceBaseBox1"));
    auto* box1Layout = new QVBoxLayout(baseBox1_);
    box1Layout->setSpacing(2);

    // The row of the standard flag, the fixed flag and the code, covered by the notice pStd
    // unless the master edition lets the user change them.
    auto* rowStack = new QStackedWidget(baseBox1_);
    rowStack->setObjectName(QStringLiteral("pCodeRow"));
    auto* row = new QWidget(rowStack);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    ceStandart_ = new QCheckBox(QStringLiteral("Cтандарт"), row);
    ceStandart_->setObjectName(QStringLiteral("ceStandart"));
    ceFixed_ = new QCheckBox(QStringLiteral("Фиксирован"), row);
    ceFixed_->setObjectName(QStringLiteral("ceFixed"));
    auto* lbCode = new QLabel(QStringLiteral("Внутренний код"), row);
    lbCode->setObjectName(QStringLiteral("lbCode"));
    ceCode_ = new QLabel(row);
    ceCode_->setObjectName(QStringLiteral("ceCode"));
    ceCode_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = ceCode_->font();
    bold.setBold(true);
    ceCode_->setFont(bold);
    ceCode_->setMinimumWidth(
        ceCode_->fontMetrics().horizontalAdvance(QStringLiteral("-2147483648")));
    ceEnterCode_ = new QLineEdit(row);
    ceEnterCode_->setObjectName(QStringLiteral("ceEnterCode"));
    ceEnterCode_->setFont(bold);
    ceEnterCode_->setAlignment(Qt::AlignRight);
    FitAnyNumber(ceEnterCode_);
    GuardEdit(ceEnterCode_);
    ceEnterCode_->hide();
    rowLayout->addWidget(ceStandart_);
    rowLayout->addWidget(ceFixed_);
    rowLayout->addStretch(1);
    rowLayout->addWidget(lbCode);
    rowLayout->addWidget(ceCode_);
    rowLayout->addWidget(ceEnterCode_);
    pStd_ = new QLabel(rowStack);
    pStd_->setObjectName(QStringLiteral("pStd"));
    pStd_->setAlignment(Qt::AlignCenter);
    pStd_->setFrameShape(QFrame::StyledPanel);
    pStd_->setFrameShadow(QFrame::Sunken);
    pStd_->setText(QStringLiteral("Пользовательский элемент правил"));
    rowStack->addWidget(row);
    rowStack->addWidget(pStd_);
    rowStack->setCurrentWidget(MasterEdition ? row : static_cast<QWidget*>(pStd_));
    pStd_->setVisible(!MasterEdition);
    rowStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    box1Layout->addWidget(rowStack);

    ceName_ = new QLineEdit(baseBox1_);
    ceName_->setObjectName(QStringLiteral("ceName"));
    GuardEdit(ceName_);
    ceDescription_ = new QPlainTextEdit(baseBox1_);
    ceDescription_->setObjectName(QStringLiteral("ceDescription"));
    ceDescription_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    GuardMemo(ceDescription_);
    auto* lbName = new QLabel(QStringLiteral("Название"), baseBox1_);
    lbName->setBuddy(ceName_);
    auto* lbDescription = new QLabel(QStringLiteral("Описание"), baseBox1_);
    lbDescription->setBuddy(ceDescription_);
    box1Layout->addWidget(lbName);
    box1Layout->addWidget(ceName_);
    box1Layout->addWidget(lbDescription);
    box1Layout->addWidget(ceDescription_, 1);

    connect(ceStandart_, &QCheckBox::clicked, this, &TRuleEditForm::ceWasModified);
    connect(ceFixed_, &QCheckBox::clicked, this, &TRuleEditForm::ceWasModified);
    connect(ceEnterCode_, &QLineEdit::textChanged, this, &TRuleEditForm::ceWasModified);
    connect(ceDescription_, &QPlainTextEdit::textChanged, this, &TRuleEditForm::ceWasModified);
    connect(ceName_, &QLineEdit::textChanged, this, &TRuleEditForm::ceNameChange);

    baseBox2_ = new TGeneralBox(common);
    connect(baseBox2_, &TGeneralBox::Modified, this, &TRuleEditForm::ceWasModified);

    commonLayout->addWidget(baseBox0_);
    commonLayout->addWidget(baseBox1_);
    commonLayout->addWidget(baseBox2_);
    baseBox1_->hide();
    baseBox2_->hide();

    // The kind panel area: exactly one of thirteen boxes is visible. The area scrolls when a box
    // needs more height than the window gives it.
    auto* scroll = new QScrollArea(right);
    scroll->setObjectName(QStringLiteral("pKindArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No stop of its own for Tab: it goes from the description straight to the box's first
    // field, and the area scrolls to whichever field has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* kinds = new QWidget(scroll);
    auto* kindLayout = new QVBoxLayout(kinds);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    for (int adv = 0; adv <= 12; ++adv) {
        TKindPanel* panel = CreateKindPanel(adv, kinds);
        advBoxes_[static_cast<size_t>(adv)] = panel;
        kindLayout->addWidget(panel);
        panel->setVisible(adv == 0);
        connect(panel, &TKindPanel::Modified, this, &TRuleEditForm::ceWasModified);
    }
    advBox12_ = static_cast<TGeneralAdvPanel*>(advBoxes_[12]);
    // Every one-line edit of the panels takes a text of any length: the toolkit's default limit
    // of 32767 characters would cut a longer text of a loaded set when its element is stored.
    // Edits with a limit of their own (an attack name, the stamp) keep it.
    constexpr int kDefaultMaxLength = 32767;
    for (QLineEdit* edit : right->findChildren<QLineEdit*>())
        if (edit->maxLength() == kDefaultMaxLength)
            edit->setMaxLength(std::numeric_limits<int>::max());
    scroll->setWidget(kinds);

    // The sheet of a list stands in the kind area's place when a root or a folder is selected.
    sheet_ = new TSheetView(doc_, right);
    sheet_->hide();
    sheet_->Model()->SetProblemMarks(
        [this](TListId list, int32_t code) { return problems_->Marked(list, code); });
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
    column->addWidget(common, 0);
    column->addWidget(scroll, 1);
    column->addWidget(sheet_, 1);

    commonArea_ = common;
    kindArea_ = scroll;
    FitPanels();
}

void TRuleEditForm::FitPanels() {
    // The sizes follow the font: the common area is as high as its tallest box needs, with the
    // descriptions showing a few lines, and the panels are as wide as their widest box needs,
    // the kind area's scroll bar included, so that no field is cut off.
    if (!commonArea_) return;  // a change of font while the window is being built
    constexpr int kMemoLines = 3;
    for (QPlainTextEdit* memo : commonArea_->findChildren<QPlainTextEdit*>())
        memo->setMinimumHeight(memo->fontMetrics().lineSpacing() * kMemoLines +
                               2 * (memo->frameWidth() + int(memo->document()->documentMargin())));
    int height = 0;
    int width = 0;
    for (QWidget* box :
         {baseBox0_, static_cast<QWidget*>(baseBox1_), static_cast<QWidget*>(baseBox2_)}) {
        height = std::max(height, box->minimumSizeHint().height());
        width = std::max(width, box->minimumSizeHint().width());
    }
    // Beside a sheet the common area shows only its notice, so the sheet gets the height.
    if (sheet_ && sheet_->isVisibleTo(panelArea_)) height = baseBox0_->minimumSizeHint().height();
    commonArea_->setFixedHeight(height);
    const int scrollBar =
        kindArea_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, kindArea_);
    for (TKindPanel* panel : advBoxes_)
        width = std::max(width, panel->minimumSizeHint().width() + scrollBar);
    panelArea_->setMinimumWidth(width);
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
}

void TRuleEditForm::GrowToFitPanels() {
    auto* area = qobject_cast<QScrollArea*>(kindArea_);
    if (!area) return;
    int need = 0;
    for (TKindPanel* panel : advBoxes_)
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
    if (!validateForm_) validateForm_ = new TValidateForm(this);
    return validateForm_;
}

TCreateForm* TRuleEditForm::CreateForm() {
    if (!createForm_) createForm_ = new TCreateForm(this);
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

// ---- caption and modified mark -------------------------------------------------------------

// The caption follows the modified mark: it changes when the set becomes modified (the first edit
// after a save or an open) or saved, so it shows the file name that was current then.
void TRuleEditForm::UpdateCaption() {
    QString name = QFile::decodeName(QByteArray::fromStdString(doc_.FileName()));
    setWindowTitle(TitleText(kTitle + QStringLiteral(" [") +
                             (doc_.Modified() ? QStringLiteral("*") : QString()) + name +
                             QStringLiteral("]")));
}

void TRuleEditForm::SetSaveEnabled(bool enabled) {
    sbSave_->setEnabled(enabled);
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

TAtom* TRuleEditForm::FindElement(const QModelIndex& node) const {
    return model_->Element(node);
}

void TRuleEditForm::ShowRootFields() {
    QScopedValueRollback<bool> loading(Loading, true);
    ceStandart_->setChecked(false);
    ceName_->clear();
    ceDescription_->clear();
    ceCode_->setText(QString::number(CurrentKind));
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
    baseBox1_->setTitle(QStringLiteral(" ") + (kind ? kind->ElementCaption : QString()) +
                        QStringLiteral(" "));
    if (second != CurrentGroupNode) {
        CurrentGroupNode = second;
        CurrentGroup = NodeValue(second);
    }

    ShowSheet(liNone, 0);
    if (node == root) {
        ShowRootFields();
        if (CurrentKind != rkGeneral) {
            ShowPanels(0, 0, true);
            ShowSheet(kind ? kind->List : liNone, 0, leftRef);
            return;
        }
        QScopedValueRollback<bool> loading(Loading, true);
        baseBox2_->ShowRuleSet(doc_.Set());
        advBox12_->ShowRuleSet(doc_.Set());
        ShowPanels(2, 12, true);
        baseBox2_->LockBaseVersion();
        return;
    }
    if (IsFolderNode(node)) {
        ShowRootFields();
        ShowPanels(0, 0, true);
        ShowSheet(kind ? kind->List : liNone, CurrentGroup, leftRef);
        return;
    }

    ceEnterCode_->setVisible(CurrentKind == rkAttribute);
    ceCode_->setVisible(CurrentKind != rkAttribute);

    const TElementRef ref = model_->RefOf(node);
    const TAtom* element = doc_.Element(ref);
    if (!element) return;  // the panels stay as they were; nothing is stored for this node

    // The kind box of the element: skill groups and properties have none; elements in folders
    // take the caption of their folder, skills one of their own.
    int box = kind ? kind->Box : 0;
    QString caption;
    if (ref.List == liSkillGroups) box = 0;
    if (ref.List == liSkills) caption = QStringLiteral(" Умение ");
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
    if (!caption.isEmpty()) baseBox1_->setTitle(caption);
    ceStandart_->setChecked(element.Standard);
    ceName_->setText(ToQt(element.Name));
    shownDescription_ = element.Description;
    SetMemoText(ceDescription_, element.Description);
    bool isFaultTable = shownList_ == liCritFault;
    ceCode_->setText(isFaultTable ? QString() : QString::number(element.Code));

    fixedUsable_ = false;
    if (shownList_ == liAttributes) {
        const auto& attr = static_cast<const TAttribute&>(element);
        ceFixed_->setChecked(attr.Fixed);
        fixedUsable_ = true;
        ceEnterCode_->setText(QString::number(attr.Code));
        ceCode_->setVisible(attr.Fixed);
        ceEnterCode_->setVisible(!attr.Fixed);
    } else if (shownList_ == liTraits) {
        ceFixed_->setChecked(IsFixed(shownList_, element));
        fixedUsable_ = true;
    } else {
        ceFixed_->setChecked(isFaultTable);
    }

    if (adv != 0) {
        TKindPanel* box = advBoxes_[static_cast<size_t>(adv)];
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
        SetPanelEditable(baseBox1_, editable);
        ceFixed_->setEnabled(editable && fixedUsable_);
    }
    baseBox1_->setVisible(base == 1);
    if (base == 2) SetPanelEditable(baseBox2_, editable);
    baseBox2_->setVisible(base == 2);
    baseBox0_->setVisible(base == 0);
    for (int i = 1; i <= 12; ++i) {
        TKindPanel* box = advBoxes_[static_cast<size_t>(i)];
        if (i == adv) {
            SetPanelEditable(box, editable);
            box->EditableChanged(editable);
        }
        box->setVisible(i == adv);
    }
    advBoxes_[0]->setVisible(adv == 0);
}

void TRuleEditForm::SetPanelEditable(QWidget* box, bool editable) {
    const auto children = box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* w : children) {
        if (w->isWindow()) continue;
        if (w == pStd_) {
            pStd_->setText(editable
                               ? QStringLiteral("Пользовательский элемент правил")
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
    baseBox2_->StoreRuleSet(rs);
    advBox12_->StoreRuleSet(rs);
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
            baseBox2_->ShowStamp(doc_.Set().Stamp);
        }
        Dialogs().Warning(this, QStringLiteral(" ") + QString::number(doc_.Set().Stamp));
    }
    return waiting;
}

bool TRuleEditForm::CommitElement(TElementRef ref, bool leaving) {
    // An Ident that formulas use is renamed only once the user is done with it, and asks first.
    TIdentRename rename;
    if ((ref.List == liAttributes || ref.List == liSkills) && !askingRename_) {
        auto* ident = panelArea_->findChild<QLineEdit*>(ref.List == liAttributes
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
    element.Standard = ceStandart_->isChecked();
    element.Name = FromQt(ceName_->text());
    element.Description = MemoText(ceDescription_, shownDescription_);
    shownDescription_ = element.Description;

    bool waiting = false;
    if (ref.List == liAttributes) {
        auto& attr = static_cast<TAttribute&>(element);
        attr.Fixed = ceFixed_->isChecked();
        if (!attr.Fixed) {
            // A new code is taken only when it is positive and no other attribute has it, and
            // only once the user is done with it: typing it does not walk LastCode through every
            // prefix.
            const int32_t code = ReadInt(ceEnterCode_->text());
            if (code != attr.Code && !leaving)
                waiting = true;
            else if (code != attr.Code && code > 0 && !doc_.Set().Attributes.Exists(code))
                change.SetCode(ref, code);
        }
    } else if (ref.List == liTraits) {
        static_cast<TTrait&>(element).Fixed = ceFixed_->isChecked();
    }
    if (shownBox_ > 0 && shownBox_ < 12)
        advBoxes_[static_cast<size_t>(shownBox_)]->StoreElement(element);
    change.SetText(QStringLiteral("изменение «%1»").arg(ToQt(element.Name)));
    const bool ownFormula = ApplyIdentRename(change, rename, element);
    waiting = waiting || rename.Wait;
    if (change.Commit()) shownCode_ = element.Code;
    if (ownFormula && shownBox_ > 0 && shownBox_ < 12) {
        // The panel shows the formula as the rename rewrote it.
        QScopedValueRollback<bool> loading(Loading, true);
        if (const TAtom* shown = doc_.Element(ref))
            advBoxes_[static_cast<size_t>(shownBox_)]->ShowAgain(*shown);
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
    if (!Loading) model_->SetNodeText(node, ceName_->text());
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

bool TRuleEditForm::SaveIfNeeded(bool force, bool ask, bool saveAs) {
    TreeChanging();
    if (!force && !doc_.Modified()) return true;
    if (ask) {
        QString text = QStringLiteral("Сохранить набор правил \"") + ToQt(doc_.Set().Name) +
                       QStringLiteral("\"?");
        switch (Dialogs().Confirm(this, text)) {
            case TDialogs::Cancel:
                return false;
            case TDialogs::No:
                AskBeforeOpen = true;
                return true;
            case TDialogs::Yes:
                break;
        }
    }
    std::string target = doc_.FileName();
    if (saveAs || doc_.Unnamed()) {
        QString chosen = Dialogs().SaveFileName(
            this, saveAs ? QStringLiteral("Сохранить как") : QStringLiteral("Сохранить"),
            QFile::decodeName(QByteArray::fromStdString(doc_.FileName())));
        if (chosen.isEmpty()) return false;
        target = QFile::encodeName(chosen).toStdString();
    }
    TSaveMode saved = TSaveMode::Atomic;
    try {
        saved = doc_.Save(target);
    } catch (const std::exception& error) {
        // The previous file, the caption and the flags stay as they were.
        Dialogs().Error(this, QString::fromUtf8(error.what()));
        return false;
    }
    if (saved == TSaveMode::InPlace)
        Dialogs().Warning(this, QStringLiteral("Файл ") + QFile::decodeName(target.c_str()) +
                                    QStringLiteral(" сохранён поверх прежнего, не атомарно: в его "
                                                   "папке нельзя создать временный файл. Сбой во "
                                                   "время такого сохранения повредил бы файл."));
    UpdateCaption();
    sbSave_->setEnabled(doc_.Modified());
    AskBeforeOpen = true;
    emit FileUsed(QFile::decodeName(QByteArray::fromStdString(target)));
    return true;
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
    QString fileName = Dialogs().OpenFileName(this);
    if (fileName.isEmpty()) return;
    // Unsaved changes are offered for saving before they are replaced, whatever came before.
    if (!SaveIfNeeded(false, true, false)) return;
    OpenFile(fileName);
}

void TRuleEditForm::OpenFile(const QString& fileName) {
    // A file another window shows already is brought to the front there.
    if (TWindows::BringToFront(fileName, this)) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    setWindowTitle(kTitle + QStringLiteral(" [Загрузка...]"));
    auto loaded = std::make_unique<TRuleSet>();
    bool ok = false;
    QString ioError;
    try {
        ok = loaded->LoadFromFile(QFile::encodeName(fileName).toStdString());
    } catch (const TFileError& error) {
        // The name as the user chose it, with the reason in Russian.
        ioError = QString::fromUtf8(error.Action()) + QLatin1Char(' ') + fileName +
                  QStringLiteral(": ") + QString::fromUtf8(error.Reason());
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        loaded.reset();
        QGuiApplication::restoreOverrideCursor();
        UpdateCaption();
        Dialogs().Error(this, !ioError.isEmpty()
                                  ? ioError
                                  : QStringLiteral("Файл ") + fileName +
                                        QStringLiteral(" не является файлом набора правил ЯРТ или "
                                                       "поврежден! Загрузка невозможна"));
        return;
    }
    loaded->Version = std::string(FormatVersion);
    if (!MasterEdition && loaded->Stamp < 1000) loaded->Stamp = NewStamp();
    doc_.Replace(std::move(loaded));  // the tree is built anew for it
    QGuiApplication::restoreOverrideCursor();
    sbSave_->setEnabled(doc_.Modified());
    AskBeforeOpen = true;
    UpdateCaption();
    emit FileUsed(fileName);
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
    TListId list = kind->List;
    const int32_t group = CurrentGroup;
    // Under "Умения": a skill in the selected skill group, or a skill group under the root.
    if (CurrentKind == rkSkill && !CurrentGroupNode.isValid()) list = liSkillGroups;
    const TElementRef added = doc_.Add(
        list,
        [&](TAtom& element) {
            if (list == liSkills)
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
    if (!shownElement_ || !ceName_->isEnabled()) return;
    ceName_->setFocus(Qt::OtherFocusReason);
    ceName_->selectAll();
}

void TRuleEditForm::sbDeleteClick() {
    if (const std::vector<TElementRef> several = SelectedElements(); several.size() > 1) {
        DeleteElements(several);
        return;
    }
    const QPersistentModelIndex node = tree_->currentIndex();
    if (!node.isValid() || node == CurrentKindNode) return;
    bool folder = IsFolderNode(node);
    if (!folder && ceStandart_->isChecked() && !MasterEdition) return;
    // A skill group goes with the skills listed under it, in one step.
    auto goneWith = [&](TElementRef ref) {
        std::vector<TElementRef> gone;
        for (int row = 0; ref.List == liSkillGroups && row < model_->rowCount(node); ++row)
            gone.push_back(model_->RefOf(model_->index(row, 0, node)));
        gone.push_back(ref);
        return gone;
    };
    // The references to what goes are counted on the set as the user sees it.
    std::vector<TUsage> references;
    std::vector<TElementRef> targets;
    if (!folder && model_->RefOf(node).List < kListCount) doc_.Flush();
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
    else if ((fixedUsable_ && ceFixed_->isChecked()) || ref.List == liCritFault)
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
