/*
 * Builds the main window: a tool bar, a tree of the rule set and a column of panels that show and
 * edit the selected node. A selection change runs OnCurrentChanged, which first stores the panels
 * into the node being left and then lets TreeChange fill them from the new one. The Current
 * members describe the selected kind and folder, and shownNode_ tells whose element the panels
 * hold. Typed values stay in the controls until StoreNode runs, so saving and validation call
 * TreeChanging first. Loading is raised while code fills the controls, so that their signals do
 * not mark the set as modified.
 */
#include "uMainForm.h"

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
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <limits>
#include <vector>

#include "uAboutForm.h"
#include "uCreateForm.h"
#include "uData.h"
#include "uDesktop.h"
#include "uGeneralPanel.h"
#include "uKindPanel.h"
#include "uPanelFactory.h"
#include "uQtUtils.h"
#include "uRuleTree.h"
#include "uValidateForm.h"

// The pictures are compiled into the editor library; a static library registers them by hand.
static void InitEditorResources() {
    // The macro declares an external function and does not work inside a namespace, so this
    // wrapper has to stay outside the unnamed one below.
    Q_INIT_RESOURCE(resources);
}

// The sign of the tool bar: a picture that reports clicks.
class TSignLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  signals:
    // The class is declared in a .cpp file, so the code moc makes for this signal comes in through
    // the include at the end of the file.
    void clicked();

  protected:
    // Reacts to the press of any mouse button, not to the release; the label's own handling runs
    // first.
    void mousePressEvent(QMouseEvent* event) override {
        QLabel::mousePressEvent(event);
        emit clicked();
    }
};

namespace {

const QString kTitle = QStringLiteral("Редактор правил ЯРТ");

// Caption of the common box by element kind; kinds without an entry have an empty text.
QString ElementCaption(int32_t kind) {
    // Perks and armor have no entry: their captions come from GroupCaption. The texts carry no
    // padding here, because TreeChange adds a space on both sides.
    switch (kind) {
        case rkAttribute:
            return QStringLiteral("Характеристика");
        case rkTrait:
            return QStringLiteral("Свойство");
        case rkCritTable:
            return QStringLiteral("Таблица критических событий");
        case rkSkill:
            return QStringLiteral("Группа умений");
        case rkRace:
            return QStringLiteral("Раса");
        case rkClass:
            return QStringLiteral("Класс");
        case rkWeapon:
            return QStringLiteral("Оружие");
        case rkItem:
            return QStringLiteral("Предмет");
        case rkSpell:
            return QStringLiteral("Заклинание");
        case rkGeneral:
            return QStringLiteral("Общие данные набора правил");
        default:
            return QString();
    }
}

// Caption of the common box for an element inside folder `folder` of a kind with folders.
QString GroupCaption(int32_t kind, int32_t folder) {
    // The position in each list is the folder's number less one, so the order of the texts must
    // follow the order of the folders in the tree. The lists are made once, at the first call.
    static const QStringList attributes = {
        QStringLiteral(" Первичная характеристика "), QStringLiteral(" Вторичная характеристика "),
        QStringLiteral(" Системная характеристика "), QStringLiteral(" Действие ")};
    static const QStringList traits = {QStringLiteral(" Свойство персонажа "),
                                       QStringLiteral(" Свойство предмета ")};
    // Folders 1 to 3 are plain groups, 4 to 8 are the five prize levels and 9 is the item group.
    // sbAddClick splits the folder number by the same limits.
    static const QStringList perks = {QStringLiteral(" Расовая особенность "),
                                      QStringLiteral(" Классовая особеность "),
                                      QStringLiteral(" Особенность персонажа "),
                                      QStringLiteral(" Приз I "),
                                      QStringLiteral(" Приз II "),
                                      QStringLiteral(" Приз III "),
                                      QStringLiteral(" Приз IV "),
                                      QStringLiteral(" Приз V "),
                                      QStringLiteral(" Особенность предмета ")};
    // The position here is the folder's number, not the group stored in the armor; sbAddClick
    // converts between them with ArmorGroupOfFolder.
    static const QStringList armors = {
        QStringLiteral(" Броня рук "),           QStringLiteral(" Броня ног "),
        QStringLiteral(" Броня головы "),        QStringLiteral(" Легкая броня торса "),
        QStringLiteral(" Средняя броня торса "), QStringLiteral(" Тяжелая броня торса ")};
    const QStringList* table = nullptr;
    switch (kind) {
        case rkAttribute:
            table = &attributes;
            break;
        case rkTrait:
            table = &traits;
            break;
        case rkPerk:
            table = &perks;
            break;
        case rkArmor:
            table = &armors;
            break;
        default:
            return QString();
    }
    // Folder numbers start at 1: perk folder 4 reads index 3, the first prize level. Zero, the
    // value while no folder is current, gives an empty text, and ShowElement then keeps the
    // caption of the kind.
    if (folder < 1 || folder > table->size()) return QString();
    return table->at(folder - 1);
}

// Skills are left out although their groups also have children in the tree: a skill group is an
// element that can be edited and deleted, while a folder of these four kinds is only a heading.
bool HasFolders(int32_t kind) {
    return kind == rkAttribute || kind == rkTrait || kind == rkPerk || kind == rkArmor;
}

// A window title shows "[*]" as the modified placeholder; a doubled one stands for itself.
QString TitleText(QString text) {
    // A file named a[*]b becomes a[*][*]b here, and Qt shows that as a[*]b; without the doubling
    // the three characters would vanish from the title.
    text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return text;
}

// The second picture is the one a view draws for a selected row; without it the icon has only its
// normal state.
QIcon ResourceIcon(const QString& normal, const QString& selected = QString()) {
    QIcon icon(normal);
    if (!selected.isEmpty()) icon.addFile(selected, QSize(), QIcon::Selected);
    return icon;
}

}  // namespace

TRuleEditForm::TRuleEditForm(QWidget* parent)
    : QMainWindow(parent), dialogs_(std::make_unique<TStdDialogs>()) {
    // Must come before the first icon is made in BuildToolBar, since a path into an unregistered
    // resource gives an empty picture.
    InitEditorResources();
    setObjectName(QStringLiteral("RuleEditForm"));

    BuildToolBar();

    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(3);

    // The tree is a view over a model of the rule set, so it stays quick and small with a
    // million elements.
    model_ = new TRuleTreeModel(this);
    model_->SetIcons(
        ResourceIcon(QStringLiteral(":/icons/tree0.png"), QStringLiteral(":/icons/tree1.png")),
        ResourceIcon(QStringLiteral(":/icons/tree2.png"), QStringLiteral(":/icons/tree3.png")));
    tree_ = new QTreeView(central);
    tree_->setObjectName(QStringLiteral("Tree"));
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    // Lets the view work out row positions without measuring every row, which matters with a very
    // large set. It holds only while all rows have the same height.
    tree_->setUniformRowHeights(true);
    // Names are changed through ceName_ alone; ceNameChange carries the typing over to the node.
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setIconSize(QSize(12, 12));
    tree_->setAllColumnsShowFocus(false);
    // The selected node is drawn in blue on the tree's own background, without a highlight bar.
    QPalette palette = tree_->palette();
    // Both groups are set so that the selected node looks the same when the window is not the
    // active one.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, palette.color(group, QPalette::Base));
        palette.setColor(group, QPalette::HighlightedText, Qt::blue);
    }
    tree_->setPalette(palette);
    // Brings the key releases of the tree to eventFilter, where Insert and Delete are handled.
    tree_->installEventFilter(this);
    // setModel has created this selection model, so the connection can only be made after it.
    // Another call of setModel would bring a new selection model and leave this connection behind.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TRuleEditForm::OnCurrentChanged);
    // The tree takes all the spare width; the panel column has a fixed one.
    layout->addWidget(tree_, 1);

    auto* right = new QWidget(central);
    panelArea_ = right;
    BuildPanels(right);
    layout->addWidget(right, 0);
    setCentralWidget(central);

    ApplyScreenSize();
    UpdateCaption();
    AskBeforeOpen = false;
    SignAnimated = false;
    // Selecting the first node runs TreeChange, which writes to the panels and the code row, so
    // the tool bar and all panels must exist by now.
    BuildTree(RuleSet());
    desktop_ = new TDesktop(this);
}

TRuleEditForm::~TRuleEditForm() {
    // The label and the movie are both owned by the window, one of them through the tool bar.
    // Parting them first makes the order in which Qt deletes them unimportant.
    if (animSign_) animSign_->setMovie(nullptr);
}

void TRuleEditForm::BuildToolBar() {
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(20, 20));
    // Together with the disabled toggle action below, this keeps the user from hiding the bar
    // through a context menu.
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    bar->toggleViewAction()->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, bar);

    // Makes one button: the icon name "new" becomes :/icons/new.png, and slot is a member function
    // of this form. The button is returned for a caller that needs it later, as with sbSave_,
    // which is enabled and disabled with the modified mark.
    auto button = [&](const char* name, const QString& hint, const char* icon, auto slot) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(QString::fromLatin1(icon))));
        b->setAutoRaise(true);
        // A click leaves the keyboard focus where it was, so an edit may still be in use while a
        // command runs. The commands therefore collect its text through TreeChanging and do not
        // wait for the edit to lose the focus.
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
    bar->addSeparator();
    button("sbAdd", QStringLiteral("Добавить новый элемент правил"), "add",
           &TRuleEditForm::sbAddClick);
    button("sbDelete", QStringLiteral("Удалить текущий элемент правил"), "delete",
           &TRuleEditForm::sbDeleteClick);
    bar->addSeparator();
    button("sbValidate", QStringLiteral("Проверить корректность набора правил"), "validate",
           &TRuleEditForm::sbValidateClick);

    // Everything after the spacer stays at the right edge.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    auto* lbMaster = new QLabel(QStringLiteral("мастер-версия"), bar);
    lbMaster->setObjectName(QStringLiteral("lbMaster"));
    lbMaster->setStyleSheet(QStringLiteral("color: maroon; font-weight: bold; margin: 0 6px;"));
    QAction* masterAction = bar->addWidget(lbMaster);
    // A widget placed in a tool bar is shown and hidden through its action; hiding the label alone
    // would not last, because the bar lays it out by the action's state.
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
    // Keeps the decoded frames, so repeating the animation or going back to the first frame needs
    // no new decoding.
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
    ceCode_->setMinimumWidth(70);
    // Shares its place with the label ceCode_: an attribute that is not fixed shows this edit,
    // while a fixed one and the elements of other kinds show the label. TreeChange and ShowElement
    // switch between the two.
    ceEnterCode_ = new QLineEdit(row);
    ceEnterCode_->setObjectName(QStringLiteral("ceEnterCode"));
    ceEnterCode_->setFont(bold);
    ceEnterCode_->setAlignment(Qt::AlignRight);
    ceEnterCode_->setFixedWidth(80);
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
    // The page depends on the edition, not on the element. Where the notice covers the row, the
    // check boxes under it still hold the element's flags and StoreNode reads them back, so
    // ShowElement has to fill them even when nobody sees them.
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

    // clicked is not sent when code calls setChecked, so showing an element does not set off these
    // two. textChanged is sent for text set by code as well, and there ceWasModified depends on
    // Loading.
    connect(ceStandart_, &QCheckBox::clicked, this, &TRuleEditForm::ceWasModified);
    connect(ceFixed_, &QCheckBox::clicked, this, &TRuleEditForm::ceWasModified);
    connect(ceEnterCode_, &QLineEdit::textChanged, this, &TRuleEditForm::ceWasModified);
    connect(ceDescription_, &QPlainTextEdit::textChanged, this, &TRuleEditForm::ceWasModified);
    // The name has a slot of its own because the tree node has to follow the typing as well as the
    // modified mark.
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
    auto* kinds = new QWidget(scroll);
    auto* kindLayout = new QVBoxLayout(kinds);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    // The position in advBoxes_ is the box number used by TreeChange, ShowPanels and StoreNode.
    // Box 0 stands for "no fields of its own" and is the one visible at the start.
    for (int adv = 0; adv <= 12; ++adv) {
        TKindPanel* panel = CreateKindPanel(adv, kinds);
        advBoxes_[static_cast<size_t>(adv)] = panel;
        kindLayout->addWidget(panel);
        panel->setVisible(adv == 0);
        connect(panel, &TKindPanel::Modified, this, &TRuleEditForm::ceWasModified);
    }
    // The cast is not checked at run time, so CreateKindPanel must give a TGeneralAdvPanel for
    // number 12. That box works on the whole rule set and is reached through this pointer.
    advBox12_ = static_cast<TGeneralAdvPanel*>(advBoxes_[12]);
    // Every one-line edit of the panels takes a text of any length: the toolkit's default limit
    // of 32767 characters would cut a longer text of a loaded set when its element is stored.
    // Edits with a limit of their own (an attack name, the stamp) keep it.
    constexpr int kDefaultMaxLength = 32767;
    // The search goes through all levels below the column, the kind boxes included, so it has to
    // follow the creation of the last box. An edit made later would keep the default limit.
    for (QLineEdit* edit : right->findChildren<QLineEdit*>())
        if (edit->maxLength() == kDefaultMaxLength)
            edit->setMaxLength(std::numeric_limits<int>::max());
    scroll->setWidget(kinds);

    column->addWidget(common, 0);
    column->addWidget(scroll, 1);

    // Rounding lets a reported 96.2 count as the standard 96; every other density takes the larger
    // sizes. The fixed height of the common area keeps the kind box in its place when the common
    // boxes change.
    bool standardDpi = qRound(screen()->logicalDotsPerInch()) == 96;
    right->setFixedWidth(standardDpi ? 400 : 485);
    common->setFixedHeight(standardDpi ? 190 : 230);
}

QSize TRuleEditForm::WindowSizeForDpi(qreal dpi) {
    // The sizes go with the panel widths in BuildPanels: of 652 pixels the panels take 400 and the
    // margins and spacing 7, which leaves 245 for the tree. With 790 and 485 the tree gets 298.
    // Change both places together.
    return qRound(dpi) == 96 ? QSize(652, 460) : QSize(790, 564);
}

void TRuleEditForm::ApplyScreenSize() {
    QSize size = WindowSizeForDpi(screen()->logicalDotsPerInch());
    setMinimumSize(size);
    resize(size);
}

// Calls the getters only for their side effect: each makes its window at the first call and
// afterwards returns the same one.
void TRuleEditForm::CreateSecondaryWindows() {
    AboutForm();
    ValidateForm();
    CreateForm();
}

TAboutForm* TRuleEditForm::AboutForm() {
    // The main window is the parent and so the owner. The pointer stays null until the first
    // request, which closeEvent allows for.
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

void TRuleEditForm::UpdateCaption() {
    const TRuleSet& rs = RuleSet();
    // The file name is held as bytes in the encoding of the file system, so it is decoded for
    // display.
    QString name = QFile::decodeName(QByteArray::fromStdString(rs.FileName));
    // The whole text goes through TitleText, not just the name: a modified set with an empty file
    // name gives exactly "[*]", which Qt would otherwise take for its placeholder.
    setWindowTitle(TitleText(kTitle + QStringLiteral(" [") +
                             (rs.Modified ? QStringLiteral("*") : QString()) + name +
                             QStringLiteral("]")));
}

void TRuleEditForm::SetSaveEnabled(bool enabled) {
    sbSave_->setEnabled(enabled);
}

void TRuleEditForm::ceWasModified() {
    // Text signals also arrive while code fills the controls; these are not edits by the user.
    if (Loading) return;
    TRuleSet& rs = RuleSet();
    // The caption is rebuilt only on the step from unmodified to modified, not on every key typed.
    // The values themselves stay in the controls until StoreNode.
    if (!rs.Modified) {
        rs.Modified = true;
        UpdateCaption();
    }
    rs.Modified = true;
    sbSave_->setEnabled(true);
}

// ---- the tree --------------------------------------------------------------------------------

void TRuleEditForm::BuildTree(const TRuleSet& ruleSet) {
    // Nothing is stored: the model reset clears the selection without reporting it.
    shownNode_ = QPersistentModelIndex();
    model_->Build(ruleSet);
    const QModelIndex general = model_->index(0, 0);
    // The kind and folder are set before the selection moves, so TreeChange does not start from
    // nodes of the former tree.
    CurrentKindNode = general;
    CurrentKind = rkGeneral;
    CurrentGroupNode = QPersistentModelIndex();
    CurrentGroup = 0;
    // Runs OnCurrentChanged with no valid previous node, so this only shows the general data.
    tree_->setCurrentIndex(general);
}

void TRuleEditForm::SelectNode(const QModelIndex& node) {
    if (!node.isValid()) return;
    // The store of the old node and the show of the new one are finished when this call returns;
    // sbDeleteClick relies on that.
    tree_->setCurrentIndex(node);
    tree_->scrollTo(node);
}

void TRuleEditForm::OnCurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The store has to come first: StoreNode reads CurrentKind and CurrentGroupNode, which still
    // describe the node being left until TreeChange replaces them.
    if (previous.isValid() && !skipStore_) StoreNode(previous);
    // The request to skip a store holds for one change of selection only.
    skipStore_ = false;
    if (current.isValid()) TreeChange(current);
}

bool TRuleEditForm::IsFolderNode(const QModelIndex& node) const {
    // Correct only for the selected node, or for the one being left before TreeChange has run, as
    // it compares with CurrentGroupNode. The test of the kind is needed because that member can
    // also be a skill group, which is an element.
    return node.isValid() && node == CurrentGroupNode && HasFolders(CurrentKind);
}

TAtom* TRuleEditForm::FindElement(const QModelIndex& node) const {
    return model_->Element(node);
}

QString TRuleEditForm::FolderCaption() const {
    return GroupCaption(CurrentKind, CurrentGroup);
}

// Empties the element fields for a node without an element. Loading keeps the clearing from
// counting as an edit, and as TreeChange has already reset shownNode_, the blanks are not stored
// anywhere.
void TRuleEditForm::ShowRootFields() {
    Loading = true;
    ceStandart_->setChecked(false);
    ceName_->clear();
    ceDescription_->clear();
    ceCode_->setText(QString::number(CurrentKind));
    Loading = false;
}

// Brings the Current members up to date, then picks the panels: the general data or a notice for a
// root, a notice for a folder, and the element's fields for the rest.
void TRuleEditForm::TreeChange(const QModelIndex& node) {
    // A text longer than its edit is shown from its beginning, not scrolled to its end where
    // setting it leaves the cursor; whichever way the show step ends.
    struct TFromStart {
        QWidget* area;
        ~TFromStart() {
            // The edit with the focus keeps its cursor. sbValidateClick shows the same element
            // again without taking the focus away, so the user may be in the middle of a text.
            for (QLineEdit* edit : area->findChildren<QLineEdit*>())
                if (!edit->hasFocus()) edit->setCursorPosition(0);
        }
    } fromStart{panelArea_};
    // Until ShowElement sets it again the panels count as showing nothing, so StoreNode and
    // ceNameChange ignore them on every early return below.
    shownNode_ = QPersistentModelIndex();
    const QModelIndex root = model_->RootOf(node);
    const QModelIndex second = model_->SecondLevelOf(node);
    if (root != CurrentKindNode) {
        CurrentKindNode = root;
        CurrentKind = NodeValue(root);
    }
    baseBox1_->setTitle(QStringLiteral(" ") + ElementCaption(CurrentKind) + QStringLiteral(" "));
    if (second != CurrentGroupNode) {
        CurrentGroupNode = second;
        CurrentGroup = NodeValue(second);
    }

    if (node == root) {
        ShowRootFields();
        // The root of the general data is the only root with fields to edit; the others get the
        // notice.
        if (CurrentKind != rkGeneral) {
            ShowPanels(0, 0, true);
            return;
        }
        // Raised again because ShowRootFields has lowered it on its way out.
        Loading = true;
        baseBox2_->ShowRuleSet(RuleSet());
        advBox12_->ShowRuleSet(RuleSet());
        ShowPanels(2, 12, true);
        // Comes after ShowPanels, whose general pass enables the controls of the box and would
        // undo an earlier lock.
        baseBox2_->LockBaseVersion();
        Loading = false;
        return;
    }
    if (IsFolderNode(node)) {
        ShowRootFields();
        ShowPanels(0, 0, true);
        return;
    }

    // A first choice by kind; for an attribute ShowElement then decides between label and edit by
    // its fixed flag.
    ceEnterCode_->setVisible(CurrentKind == rkAttribute);
    ceCode_->setVisible(CurrentKind != rkAttribute);

    TAtom* element = FindElement(node);
    if (!element) return;  // the panels stay as they were; nothing is stored for this node

    Loading = true;
    // StoreNode makes the same choice of box by kind. The two must agree, or a box would be stored
    // into an element it has not shown. Traits and skill groups use box 0, as the common fields
    // are all they have.
    switch (CurrentKind) {
        case rkAttribute:
            ShowElement(*element, node, 1, FolderCaption());
            break;
        case rkTrait:
            ShowElement(*element, node, 0, FolderCaption());
            break;
        case rkCritTable:
            ShowElement(*element, node, 3, QString());
            break;
        case rkPerk:
            ShowElement(*element, node, 4, FolderCaption());
            break;
        case rkSkill:
            if (node == CurrentGroupNode)
                ShowElement(*element, node, 0, QString());
            else
                ShowElement(*element, node, 5, QStringLiteral(" Умение "));
            break;
        case rkArmor:
            ShowElement(*element, node, 9, FolderCaption());
            break;
        default:  // races 6, classes 7, weapons 8, items 10, spells 11: the box of the kind's
                  // number
            ShowElement(*element, node, CurrentKind, QString());
            break;
    }
    Loading = false;
}

void TRuleEditForm::ShowElement(TAtom& element, const QModelIndex& node, int adv,
                                const QString& caption) {
    // An empty caption leaves the title of the kind that TreeChange has just set.
    if (!caption.isEmpty()) baseBox1_->setTitle(caption);
    ceStandart_->setChecked(element.Standard);
    ceName_->setText(ToQt(element.Name));
    // Kept beside the memo because StoreNode passes both the memo and this text to MemoText.
    shownDescription_ = element.Description;
    SetMemoText(ceDescription_, element.Description);
    // This table is a member of the rule set itself, so it is recognised by its address. It shows
    // no code, has the fixed box ticked and is refused by sbDeleteClick.
    bool isFaultTable = &element == &RuleSet().CritFaultTable;
    ceCode_->setText(isFaultTable ? QString() : QString::number(element.Code));

    // Only attributes and traits have a fixed flag of their own; for the other kinds ShowPanels
    // keeps the check box disabled.
    fixedUsable_ = false;
    if (CurrentKind == rkAttribute) {
        auto& attr = static_cast<TAttribute&>(element);
        ceFixed_->setChecked(attr.Fixed);
        fixedUsable_ = true;
        ceEnterCode_->setText(QString::number(attr.Code));
        // The code of a fixed attribute can only be read, so it is shown as a label; StoreNode
        // likewise reads the edit only for an attribute that is not fixed.
        ceCode_->setVisible(attr.Fixed);
        ceEnterCode_->setVisible(!attr.Fixed);
    } else if (CurrentKind == rkTrait) {
        ceFixed_->setChecked(static_cast<TTrait&>(element).Fixed);
        fixedUsable_ = true;
    } else {
        ceFixed_->setChecked(isFaultTable);
    }

    if (adv != 0) advBoxes_[static_cast<size_t>(adv)]->ShowElement(element);
    // Set only after the controls are filled: from here on StoreNode accepts the panels as this
    // node's, and ceNameChange takes name changes for the user's.
    shownNode_ = node;
    // Standard elements can be edited in the master edition alone.
    ShowPanels(1, adv, MasterEdition || !element.Standard);
}

// base picks the common box: 0 the notice, 1 the element fields, 2 the general data. adv picks the
// kind box by its position in advBoxes_. The editable state is applied just to the boxes about to
// be shown, so each show has to pass it anew.
void TRuleEditForm::ShowPanels(int base, int adv, bool editable) {
    if (base == 1) {
        SetPanelEditable(baseBox1_, editable);
        // Must follow SetPanelEditable, which has just enabled this check box along with the
        // others.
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

// Goes through the direct children and decides for each type of control. Disabling the box as a
// whole would be shorter, but would also stop its lists and grids from scrolling.
void TRuleEditForm::SetPanelEditable(QWidget* box, bool editable) {
    const auto children = box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* w : children) {
        // A dialog or popup that has the box as its parent is a window of its own and keeps its
        // state.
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
            // The grid's own triggers are remembered at the first call, before they are ever
            // replaced. Without that, showing a standard element and then a user's one would bring
            // back "no editing" as the grid's normal state.
            QVariant saved = table->property("yartEditTriggers");
            if (!saved.isValid()) {
                saved = static_cast<int>(table->editTriggers());
                table->setProperty("yartEditTriggers", saved);
            }
            table->setEditTriggers(editable ? QAbstractItemView::EditTriggers(saved.toInt())
                                            : QAbstractItemView::NoEditTriggers);
            continue;
        }
        // Tables are item views too, so this test has to stay below the one for grids.
        if (qobject_cast<QAbstractItemView*>(w)) continue;  // lists stay usable for browsing
        if (qobject_cast<QLabel*>(w)) continue;
        // The last test accepts only a plain QWidget; a widget class with a meta-object of its own
        // falls through and is enabled or disabled whole. For a scroll area the work goes on in
        // its content widget, since its direct children are the viewport and the scroll bars.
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

// ---- store -----------------------------------------------------------------------------------

void TRuleEditForm::TreeChanging() {
    // Stores the node on show without leaving it, for commands that need the rule set to be up to
    // date.
    StoreNode(tree_->currentIndex());
}

void TRuleEditForm::StoreGeneral() {
    TRuleSet& rs = RuleSet();
    baseBox2_->StoreRuleSet(rs);
    advBox12_->StoreRuleSet(rs);
    // Tested after the boxes are stored, because the stamp that counts is the one just written to
    // the set. OpenFile uses the same limit of 1000.
    if (!MasterEdition && rs.Stamp < 1000) {
        rs.Stamp = NewStamp();
        // The former value is put back instead of false, so a caller that is loading stays in that
        // state. The guard keeps the new stamp from being taken for an edit.
        bool wasLoading = Loading;
        Loading = true;
        baseBox2_->ShowStamp(rs.Stamp);
        Loading = wasLoading;
        Dialogs().Warning(this, QStringLiteral(" ") + QString::number(rs.Stamp));
    }
}

void TRuleEditForm::StoreNode(const QModelIndex& node) {
    if (!node.isValid()) return;
    // A root has no element; only the general one has data, and it goes to the rule set itself.
    if (node == CurrentKindNode) {
        if (CurrentKind == rkGeneral) StoreGeneral();
        return;
    }
    if (IsFolderNode(node)) return;
    if (node != shownNode_) return;  // the panels do not show this node's element
    TAtom* element = FindElement(node);
    if (!element) return;

    // In the common case of a read-only element this writes back what was shown, because its
    // controls were disabled.
    element->Standard = ceStandart_->isChecked();
    element->Name = FromQt(ceName_->text());
    model_->ClearNodeText();  // the node shows the stored name from now on
    element->Description = MemoText(ceDescription_, shownDescription_);
    // After TreeChanging the element stays on show and can be stored again, so the next store must
    // start from the text as it is now.
    shownDescription_ = element->Description;

    int adv = 0;
    switch (CurrentKind) {
        case rkAttribute: {
            auto& attr = static_cast<TAttribute&>(*element);
            attr.Fixed = ceFixed_->isChecked();
            // The flag has just been taken from the check box, so ticking it now also means that a
            // code typed in the same visit is not read.
            if (!attr.Fixed) {
                // A new code is taken only when it is positive and no other attribute has it.
                int32_t code = ReadInt(ceEnterCode_->text());
                TAttributeList& list = RuleSet().Attributes;
                if (code != attr.Code && code > 0 && !list.Exists(code)) {
                    list.SetCode(&attr, code);
                    // Keeps LastCode from falling behind the codes in use: with LastCode at 12, a
                    // new code 20 raises it to 20, while a new code 7 leaves it at 12.
                    if (code > list.LastCode) list.LastCode = code;
                    // The tree node carries a value of its own, which has to change together with
                    // the code.
                    model_->SetValue(node, code);
                }
            }
            adv = 1;
            break;
        }
        case rkTrait:
            static_cast<TTrait&>(*element).Fixed = ceFixed_->isChecked();
            break;
        case rkCritTable:
            adv = 3;
            break;
        case rkPerk:
            adv = 4;
            break;
        case rkSkill:
            // A skill group has only the common fields; the skills inside it use box 5.
            adv = node == CurrentGroupNode ? 0 : 5;
            break;
        case rkArmor:
            adv = 9;
            break;
        default:
            adv = CurrentKind;
            break;
    }
    // Box 0 has nothing to store, and box 12 belongs to the general data, which StoreGeneral
    // handles.
    if (adv > 0 && adv < 12) advBoxes_[static_cast<size_t>(adv)]->StoreElement(*element);
}

void TRuleEditForm::ceNameChange() {
    const QModelIndex node = tree_->currentIndex();
    // While the panels are being filled shownNode_ is not yet set, so a name put in by ShowElement
    // ends here.
    if (!node.isValid() || node == CurrentKindNode || node != shownNode_) return;
    ceWasModified();
    // Only the text in the tree changes now. The element gets the name in StoreNode, which then
    // drops this temporary text.
    if (!Loading) model_->SetNodeText(node, ceName_->text());
}

// ---- file commands ---------------------------------------------------------------------------

bool TRuleEditForm::SaveIfNeeded(bool force, bool ask, bool saveAs) {
    // The latest edits may still be only in the controls, so they are stored before anything is
    // tested or written. The result tells the caller whether to go on: true after a save, when
    // there was nothing to save or when the user declined; false after a cancel or a failed save.
    TreeChanging();
    TRuleSet& rs = RuleSet();
    if (!force && !rs.Modified) return true;
    if (ask) {
        QString text =
            QStringLiteral("Сохранить набор правил \"") + ToQt(rs.Name) + QStringLiteral("\"?");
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
    std::string target = rs.FileName;
    // An unnamed set asks for a file even on a plain save.
    if (saveAs || rs.Unnamed) {
        QString chosen = Dialogs().SaveFileName(
            this, saveAs ? QStringLiteral("Сохранить как") : QStringLiteral("Сохранить"),
            QFile::decodeName(QByteArray::fromStdString(rs.FileName)));
        // Closing the file dialog without a choice counts as a cancel, so a pending open or exit
        // is stopped as well.
        if (chosen.isEmpty()) return false;
        target = QFile::encodeName(chosen).toStdString();
    }
    TSaveMode saved = TSaveMode::Atomic;
    try {
        saved = rs.SaveToFile(target);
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
    // The caption and the button are taken from the set after the save, so they show the name and
    // the flag it holds by then.
    UpdateCaption();
    sbSave_->setEnabled(rs.Modified);
    AskBeforeOpen = true;
    emit FileUsed(QFile::decodeName(QByteArray::fromStdString(target)));
    return true;
}

void TRuleEditForm::sbSaveClick() {
    // Without force, a set that is not modified is left alone and no file is written.
    SaveIfNeeded(false, false, false);
}

void TRuleEditForm::sbSaveAsClick() {
    // Forced, so a copy under a new name can be made of an unmodified set too.
    SaveIfNeeded(true, false, true);
}

void TRuleEditForm::sbLoadClick() {
    // The file is chosen before the question about unsaved changes; cancelling either one leaves
    // the current set in place.
    QString fileName = Dialogs().OpenFileName(this);
    if (fileName.isEmpty()) return;
    // Unsaved changes are offered for saving before they are replaced, whatever came before.
    if (!SaveIfNeeded(false, true, false)) return;
    OpenFile(fileName);
}

void TRuleEditForm::OpenFile(const QString& fileName) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    setWindowTitle(kTitle + QStringLiteral(" [Загрузка...]"));
    // The file is read into a set of its own, so a failed load leaves the current set and its tree
    // untouched.
    auto loaded = std::make_unique<TRuleSet>();
    bool ok = false;
    QString ioError;
    // Two kinds of failure are told apart: a file error keeps its reason for the message, while a
    // false result or any other exception is reported as a damaged or foreign file.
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
        // The wait cursor has to go before the message box opens; UpdateCaption then takes the
        // loading text out of the title.
        QGuiApplication::restoreOverrideCursor();
        UpdateCaption();
        Dialogs().Error(this, !ioError.isEmpty()
                                  ? ioError
                                  : QStringLiteral("Файл ") + fileName +
                                        QStringLiteral(" не является файлом набора правил ЯРТ или "
                                                       "поврежден! Загрузка невозможна"));
        return;
    }
    // Ownership passes to the program's current set, so a reference to the former one must not be
    // used after this, and rs is fetched only below. The tree still describes the former set until
    // BuildTree runs.
    ReplaceRuleSet(std::move(loaded));
    TRuleSet& rs = RuleSet();
    rs.Version = std::string(FormatVersion);
    // Done before BuildTree, which shows the general data and so already has the new stamp on
    // display.
    if (!MasterEdition && rs.Stamp < 1000) rs.Stamp = NewStamp();
    BuildTree(rs);
    QGuiApplication::restoreOverrideCursor();
    sbSave_->setEnabled(rs.Modified);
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
    // The check works on the rule set, so what is still in the controls has to be stored first.
    TreeChanging();
    TValidateForm* form = ValidateForm();
    form->RunValidation();
    // The reference check may have cleared references of the element on show: show it anew, so
    // leaving it does not write the old values back.
    const QModelIndex node = tree_->currentIndex();
    // Called directly because the selection does not change and would send no signal. For the same
    // reason nothing is stored on the way.
    if (node.isValid()) TreeChange(node);
    form->show();
    form->raise();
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
    // A cancelled question, a cancelled file dialog and a failed save all keep the window open.
    if (!SaveIfNeeded(false, true, false)) {
        event->ignore();
        return;
    }
    // Any of the three may be null, since each is made only when first asked for.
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
        // Stopping leaves the movie on whatever frame it had reached, so the still picture has to
        // be chosen again.
        sign_->jumpToFrame(0);
    }
}

bool TRuleEditForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_ && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is not among those tested, so Insert and Delete on the numeric keypad
        // work too.
        bool plain =
            !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        // A held key can send repeated releases. Counting just the final one means that one press
        // adds or deletes one element.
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
    return QMainWindow::eventFilter(watched, event);
}

// ---- add and delete --------------------------------------------------------------------------

void TRuleEditForm::sbAddClick() {
    TRuleSet& rs = RuleSet();
    // The general data has no list to add to.
    if (CurrentKind == rkGeneral || !CurrentKindNode.isValid()) return;
    // In kinds with folders the folder decides the group of the new element, so adding on the root
    // of such a kind does nothing.
    if (HasFolders(CurrentKind) && !CurrentGroupNode.isValid()) return;

    QModelIndex parent = CurrentKindNode;
    TAtom* element = nullptr;
    bool folderNode = false;
    ceWasModified();
    switch (CurrentKind) {
        case rkAttribute: {
            TAttribute* a = rs.Attributes.AddNew();
            // Attribute groups count from 0 and folders from 1, so folder 1 gives group 0. Traits
            // below use the folder number unchanged.
            a->Group = static_cast<uint8_t>(CurrentGroup - 1);
            element = a;
            parent = CurrentGroupNode;
            break;
        }
        case rkTrait: {
            TTrait* t = rs.Traits.AddNew();
            t->Group = static_cast<uint8_t>(CurrentGroup);
            element = t;
            parent = CurrentGroupNode;
            break;
        }
        case rkCritTable:
            element = rs.CritTables.AddNew();
            break;
        case rkPerk: {
            TPerk* p = rs.Perks.AddNew();
            // Folders 1 to 3 are groups by number. Folders 4 to 8 share one group and differ by
            // level, so folder 6 becomes prize level 3. What remains, folder 9, is the item group.
            if (CurrentGroup <= 3) {
                p->Group = static_cast<uint8_t>(CurrentGroup);
            } else if (CurrentGroup <= 8) {
                p->Group = pgPrize;
                p->PrizeLevel = CurrentGroup - 3;
            } else {
                p->Group = pgItem;
            }
            element = p;
            parent = CurrentGroupNode;
            break;
        }
        case rkSkill:
            // With a group or one of its skills selected, the new element is a skill of that
            // group; on the root of the kind it is a new group. CurrentGroup is the value of the
            // group's node and links the skill to it.
            if (CurrentGroupNode.isValid()) {
                TSkill* s = rs.Skills.AddNew();
                s->SkillGroup = CurrentGroup;
                element = s;
                parent = CurrentGroupNode;
            } else {
                element = rs.SkillGroups.AddNew();
                folderNode = true;
            }
            break;
        case rkRace:
            element = rs.Races.AddNew();
            break;
        case rkClass:
            element = rs.Classes.AddNew();
            break;
        case rkWeapon:
            element = rs.Weapons.AddNew();
            break;
        case rkArmor: {
            TArmor* a = rs.Armors.AddNew();
            a->Group = static_cast<uint8_t>(ArmorGroupOfFolder(CurrentGroup));
            element = a;
            parent = CurrentGroupNode;
            break;
        }
        case rkItem:
            element = rs.Items.AddNew();
            break;
        case rkSpell:
            element = rs.Spells.AddNew();
            break;
        default:
            return;
    }
    // Selecting the new node stores the element shown before and fills the panels from the new
    // one.
    SelectNode(model_->Append(parent, *element, folderNode));
}

namespace {

// Deletes exactly this element of the list. Deleting by code takes the first element of that
// code, so a later element that shares its code with an earlier one first gets a code no element
// has.
template <class T>
void DeleteElement(TAtomList<T>& list, TAtom* element) {
    // A node for which no element was found gives null here; the list then stays as it is.
    if (!element) return;
    int32_t code = element->Code;
    if (list.FindByCode(code) != element) {
        // With two elements of code 5, the later one gets the lowest 32-bit number, or the next
        // free one above it, and is then deleted by that code. The earlier one keeps its 5.
        code = std::numeric_limits<int32_t>::min();
        while (list.Exists(code))
            ++code;
        list.SetCode(static_cast<T*>(element), code);
    }
    list.DeleteByCode(code);
}

}  // namespace

void TRuleEditForm::sbDeleteClick() {
    // A persistent index goes on pointing at the same row while the selection moves and the panels
    // change, so it can still be used for the removal at the end.
    const QPersistentModelIndex node = tree_->currentIndex();
    if (!node.isValid() || node == CurrentKindNode) return;
    bool folder = IsFolderNode(node);
    // The check box holds the flag of the selected element. Folders are let through here, to be
    // refused with a message of their own below.
    if (!folder && ceStandart_->isChecked() && !MasterEdition) return;
    if (!Dialogs().AskWarning(this, QStringLiteral("Вы действительно хотите удалить ") +
                                        node.data().toString() + QStringLiteral("?")))
        return;

    // Chosen while the row still exists: the next sibling, else the previous one, else the root of
    // the kind. Deleting row 2 of rows 0 to 2 leads to row 1.
    QModelIndex next = node.sibling(node.row() + 1, 0);
    if (!next.isValid())
        next = node.row() > 0 ? node.sibling(node.row() - 1, 0) : QModelIndex(CurrentKindNode);

    auto refuse = [&](const QString& text) { Dialogs().Error(this, text); };
    TRuleSet& rs = RuleSet();
    TAtom* element = FindElement(node);
    switch (CurrentKind) {
        case rkAttribute:
            if (folder) return refuse(QStringLiteral("Группы характеристик не удаляются."));
            // Goes by the check box, so a flag the user has changed but not yet stored already
            // counts.
            if (ceFixed_->isChecked())
                return refuse(QStringLiteral("Нельзя! Характеристика фиксирована."));
            break;
        case rkTrait:
            if (folder) return refuse(QStringLiteral("Группы свойств не удаляются."));
            if (ceFixed_->isChecked())
                return refuse(QStringLiteral("Нельзя! Свойство фиксировано."));
            break;
        case rkCritTable:
            if (element == &rs.CritFaultTable)
                return refuse(QStringLiteral("Нельзя! Таблица фиксирована."));
            break;
        case rkPerk:
            if (folder) return refuse(QStringLiteral("Группы призов и особенностей не удаляются."));
            break;
        case rkArmor:
            if (folder) return refuse(QStringLiteral("Группы брони не удаляются."));
            break;
        default:
            break;
    }

    // The skills listed under a skill group go with it.
    std::vector<TAtom*> skills;
    // Worked out before SelectNode, which moves CurrentGroupNode on to the next node. The skills
    // are collected here as well, while their rows can still be turned into elements.
    bool skillGroup = CurrentKind == rkSkill && node == CurrentGroupNode;
    if (skillGroup)
        for (int row = 0; row < model_->rowCount(node); ++row)
            skills.push_back(FindElement(model_->index(row, 0, node)));
    int32_t kind = CurrentKind;
    ceWasModified();
    // Move away first without storing the panels into the element that is about to go.
    skipStore_ = true;
    SelectNode(next);
    // OnCurrentChanged has normally cleared this already; clearing it again covers a move that
    // sent no signal, so that a later store is not lost.
    skipStore_ = false;
    switch (kind) {
        case rkAttribute:
            DeleteElement(rs.Attributes, element);
            break;
        case rkTrait:
            DeleteElement(rs.Traits, element);
            break;
        case rkCritTable:
            DeleteElement(rs.CritTables, element);
            break;
        case rkPerk:
            DeleteElement(rs.Perks, element);
            break;
        case rkSkill:
            if (skillGroup) {
                for (TAtom* skill : skills)
                    DeleteElement(rs.Skills, skill);
                DeleteElement(rs.SkillGroups, element);
            } else {
                DeleteElement(rs.Skills, element);
            }
            break;
        case rkRace:
            DeleteElement(rs.Races, element);
            break;
        case rkClass:
            DeleteElement(rs.Classes, element);
            break;
        case rkWeapon:
            DeleteElement(rs.Weapons, element);
            break;
        case rkArmor:
            DeleteElement(rs.Armors, element);
            break;
        case rkItem:
            DeleteElement(rs.Items, element);
            break;
        case rkSpell:
            DeleteElement(rs.Spells, element);
            break;
        default:
            break;
    }
    // The row goes last, together with the rows below it. As the selection is already elsewhere,
    // the removal does not make the panels store into the deleted element.
    model_->Remove(node);
}

#include "uMainForm.moc"
