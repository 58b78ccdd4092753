/*
 * Lets the user pick an empty rule set or one filled by BuildStandardKernel, and hands the result
 * to the main window's document. The constructor lays out the choice and routes clicks, Enter and
 * Escape. The set is built in sbOKClick from the choice at that moment, once SaveIfNeeded has
 * agreed; showEvent leaves the choice alone and only moves the focus.
 */
#include "uCreateForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "uDesktop.h"
#include "uKernel.h"
#include "uMainForm.h"

TCreateForm::TCreateForm(TRuleEditForm* mainForm)
    : QWidget(mainForm, Qt::Dialog), mainForm_(mainForm) {
    setObjectName(QStringLiteral("CreateForm"));
    setWindowTitle(QStringLiteral("Новый набор правил"));
    // Qt leaves this window out when it looks for the last open window, so closing it does not end
    // the application.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral(" Ядро игромеханики "), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* groupLayout = new QVBoxLayout(group);
    rbKernel1 = new QRadioButton(QStringLiteral("Без ядра (пустой набор правил)"), group);
    rbKernel1->setObjectName(QStringLiteral("rbKernel1"));
    rbKernel2 = new QRadioButton(QStringLiteral("Стандартная версия ЯРТ 2.01"), group);
    rbKernel2->setObjectName(QStringLiteral("rbKernel2"));
    rbKernel2->setChecked(true);
    groupLayout->addWidget(rbKernel1);
    groupLayout->addWidget(rbKernel2);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    auto button = [&](const char* name, const QString& text, const char* icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(QString::fromLatin1(icon))));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        // A tool button's own size policy is fixed; without Expanding the two would not fill the
        // row in the 2 to 1 stretch given below.
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    };
    QToolButton* sbOK = button("sbOK", QStringLiteral("Создать"), "ok");
    QToolButton* sbCancel = button("sbCancel", QStringLiteral("Отмена"), "cancel");
    buttons->addWidget(sbOK, 2);
    buttons->addWidget(sbCancel, 1);
    layout->addLayout(buttons);
    connect(sbOK, &QToolButton::clicked, this, &TCreateForm::sbOKClick);
    connect(sbCancel, &QToolButton::clicked, this, &TCreateForm::sbCancelClick);

    // Taken once the layout is filled, as the hint depends on it. The width is at least 300 and
    // the height stays the hint's: 260 by 120 becomes 300 by 120.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
    CloseOnEscape(this);
    // Enter creates the set, wherever the focus is in the dialog.
    for (QKeyCombination key : {QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::Key_Enter)})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, sbOK,
                &QToolButton::click);
}

void TCreateForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each opening starts at the kernel choice, on the choice that stands.
    (rbKernel1->isChecked() ? rbKernel1 : rbKernel2)->setFocus(Qt::ActiveWindowFocusReason);
}

void TCreateForm::sbOKClick() {
    // On false the document keeps its set and the dialog stays open.
    if (!mainForm_->SaveIfNeeded(false, true, false)) return;
    auto ruleSet = std::make_unique<TRuleSet>();
    if (rbKernel2->isChecked()) {
        BuildStandardKernel(*ruleSet);
        ruleSet->BaseVersion = W("ядро 2.01");
    }
    // The document takes the new set with an empty history; the tree follows it.
    mainForm_->Document().Replace(std::move(ruleSet));
    // Asked after Replace, so the button follows the new set's state and not that of the set it
    // replaced.
    mainForm_->SetSaveEnabled(mainForm_->Document().Modified());
    // The caption names the new set, so the file it shows is the one a save would ask for.
    mainForm_->UpdateCaption();
    close();
}

void TCreateForm::sbCancelClick() {
    close();
}
