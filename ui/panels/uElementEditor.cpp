#include "uElementEditor.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "uElidedTips.h"
#include "uGeneralPanel.h"
#include "uKindPanel.h"
#include "uPanelFactory.h"
#include "uPanelUtils.h"
#include "uSheetView.h"

TElementEditor::TElementEditor(TRuleDocument& document, QWidget* parent) : QWidget(parent) {
    QWidget* right = this;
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
    BaseBox0 = box0;

    BaseBox1 = new QGroupBox(QStringLiteral(" Элемент правил "), common);
    BaseBox1->setObjectName(QStringLiteral("ceBaseBox1"));
    auto* box1Layout = new QVBoxLayout(BaseBox1);
    box1Layout->setSpacing(2);

    // The row of the standard flag, the fixed flag and the code, covered by the notice pStd
    // unless the master edition lets the user change them.
    auto* rowStack = new QStackedWidget(BaseBox1);
    rowStack->setObjectName(QStringLiteral("pCodeRow"));
    auto* row = new QWidget(rowStack);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    Standard = new QCheckBox(QStringLiteral("Cтандарт"), row);
    Standard->setObjectName(QStringLiteral("ceStandart"));
    Fixed = new QCheckBox(QStringLiteral("Фиксирован"), row);
    Fixed->setObjectName(QStringLiteral("ceFixed"));
    auto* lbCode = new QLabel(QStringLiteral("Внутренний код"), row);
    lbCode->setObjectName(QStringLiteral("lbCode"));
    Code = new QLabel(row);
    Code->setObjectName(QStringLiteral("ceCode"));
    Code->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = Code->font();
    bold.setBold(true);
    Code->setFont(bold);
    Code->setMinimumWidth(Code->fontMetrics().horizontalAdvance(QStringLiteral("-2147483648")));
    EnterCode = new QLineEdit(row);
    EnterCode->setObjectName(QStringLiteral("ceEnterCode"));
    EnterCode->setFont(bold);
    EnterCode->setAlignment(Qt::AlignRight);
    FitAnyNumber(EnterCode);
    GuardEdit(EnterCode);
    EnterCode->hide();
    rowLayout->addWidget(Standard);
    rowLayout->addWidget(Fixed);
    rowLayout->addStretch(1);
    rowLayout->addWidget(lbCode);
    rowLayout->addWidget(Code);
    rowLayout->addWidget(EnterCode);
    StdNotice = new QLabel(rowStack);
    StdNotice->setObjectName(QStringLiteral("pStd"));
    StdNotice->setAlignment(Qt::AlignCenter);
    StdNotice->setFrameShape(QFrame::StyledPanel);
    StdNotice->setFrameShadow(QFrame::Sunken);
    StdNotice->setText(QStringLiteral("Пользовательский элемент правил"));
    rowStack->addWidget(row);
    rowStack->addWidget(StdNotice);
    rowStack->setCurrentWidget(MasterEdition ? row : static_cast<QWidget*>(StdNotice));
    StdNotice->setVisible(!MasterEdition);
    rowStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    box1Layout->addWidget(rowStack);

    Name = new QLineEdit(BaseBox1);
    Name->setObjectName(QStringLiteral("ceName"));
    GuardEdit(Name);
    Description = new QPlainTextEdit(BaseBox1);
    Description->setObjectName(QStringLiteral("ceDescription"));
    Description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    GuardMemo(Description);
    auto* lbName = new QLabel(QStringLiteral("Название"), BaseBox1);
    lbName->setBuddy(Name);
    auto* lbDescription = new QLabel(QStringLiteral("Описание"), BaseBox1);
    lbDescription->setBuddy(Description);
    box1Layout->addWidget(lbName);
    box1Layout->addWidget(Name);
    box1Layout->addWidget(lbDescription);
    box1Layout->addWidget(Description, 1);

    connect(Standard, &QCheckBox::clicked, this, &TElementEditor::Modified);
    connect(Fixed, &QCheckBox::clicked, this, &TElementEditor::Modified);
    connect(EnterCode, &QLineEdit::textChanged, this, &TElementEditor::Modified);
    connect(Description, &QPlainTextEdit::textChanged, this, &TElementEditor::Modified);
    connect(Name, &QLineEdit::textChanged, this, &TElementEditor::NameEdited);

    BaseBox2 = new TGeneralBox(common);
    connect(BaseBox2, &TGeneralBox::Modified, this, &TElementEditor::Modified);

    commonLayout->addWidget(BaseBox0);
    commonLayout->addWidget(BaseBox1);
    commonLayout->addWidget(BaseBox2);
    BaseBox1->hide();
    BaseBox2->hide();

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
        TKindPanel* panel = CreateKindPanel(adv, document, kinds);
        AdvBoxes[static_cast<size_t>(adv)] = panel;
        kindLayout->addWidget(panel);
        panel->setVisible(adv == 0);
        connect(panel, &TKindPanel::Modified, this, &TElementEditor::Modified);
    }
    AdvBox12 = static_cast<TGeneralAdvPanel*>(AdvBoxes[12]);
    // Every one-line edit of the panels takes a text of any length: the toolkit's default limit
    // of 32767 characters would cut a longer text of a loaded set when its element is stored.
    // Edits with a limit of their own (an attack name, the stamp) keep it.
    constexpr int kDefaultMaxLength = 32767;
    for (QLineEdit* edit : right->findChildren<QLineEdit*>())
        if (edit->maxLength() == kDefaultMaxLength)
            edit->setMaxLength(std::numeric_limits<int>::max());
    scroll->setWidget(kinds);

    // The sheet of a list stands in the kind area's place when a root or a folder is selected.
    Sheet = new TSheetView(document, right);
    Sheet->hide();

    column->addWidget(common, 0);
    column->addWidget(scroll, 1);
    column->addWidget(Sheet, 1);

    commonArea_ = common;
    kindArea_ = scroll;
    FitPanels();
}

void TElementEditor::FitPanels() {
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
         {BaseBox0, static_cast<QWidget*>(BaseBox1), static_cast<QWidget*>(BaseBox2)}) {
        height = std::max(height, box->minimumSizeHint().height());
        width = std::max(width, box->minimumSizeHint().width());
    }
    // Beside a sheet the common area shows only its notice, so the sheet gets the height.
    if (Sheet && Sheet->isVisibleTo(this)) height = BaseBox0->minimumSizeHint().height();
    commonArea_->setFixedHeight(height);
    const int scrollBar =
        kindArea_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, kindArea_);
    for (TKindPanel* panel : AdvBoxes)
        width = std::max(width, panel->minimumSizeHint().width() + scrollBar);
    setMinimumWidth(width);
}
