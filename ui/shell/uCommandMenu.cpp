#include "uCommandMenu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

#include "uMainForm.h"

namespace {

// The key a hint names at its end, "Сохранить набор правил (Ctrl+S)": the hint without it and
// the key.
std::pair<QString, QString> SplitHint(const QString& hint) {
    static const QRegularExpression key(QStringLiteral("^(.*) \\(([^()]+)\\)$"));
    const QRegularExpressionMatch match = key.match(hint);
    if (!match.hasMatch()) return {hint, QString()};
    return {match.captured(1), match.captured(2)};
}

}  // namespace

TCommandMenu::TCommandMenu(TRuleEditForm* form) : QObject(form), form_(form) {
    auto* bar = form->findChild<QToolBar*>(QStringLiteral("ToolBar"));
    menu_ = new QMenu(form);
    menu_->setObjectName(QStringLiteral("CommandMenu"));
    connect(menu_, &QMenu::aboutToShow, this, &TCommandMenu::Fill);
    button_ = new QToolButton(bar);
    button_->setObjectName(QStringLiteral("sbMenu"));
    // A narrow arrow, so the tool bar still fits the window's least width.
    button_->setText(QStringLiteral("Меню"));
    button_->setToolTip(QStringLiteral("Меню: все команды с их клавишами (Alt, F10)"));
    button_->setArrowType(Qt::DownArrow);
    button_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button_->setAutoRaise(true);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setPopupMode(QToolButton::InstantPopup);
    button_->setMenu(menu_);
    QAction* first = bar->actions().isEmpty() ? nullptr : bar->actions().first();
    bar->insertWidget(first, button_);

    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), form);
    connect(f10, &QShortcut::activated, this, &TCommandMenu::Open);
    qApp->installEventFilter(this);
}

void TCommandMenu::Open() {
    if (!form_->isActiveWindow() || menu_->isVisible()) return;
    // Not waited for: the window's events go on while it is open.
    menu_->popup(button_->mapToGlobal(QPoint(0, button_->height())));
}

void TCommandMenu::Fill() {
    menu_->clear();
    auto* bar = form_->findChild<QToolBar*>(QStringLiteral("ToolBar"));
    for (QAction* item : bar->actions()) {
        if (item->isSeparator()) {
            if (!menu_->isEmpty() && !menu_->actions().last()->isSeparator()) menu_->addSeparator();
            continue;
        }
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(item));
        if (!button || button == button_ ||
            !button->objectName().startsWith(QStringLiteral("sb")) || !item->isVisible())
            continue;
        const auto [text, key] = SplitHint(button->toolTip());
        // The key stands in the menu's column of keys; it is the window's, not the entry's own.
        QAction* entry = menu_->addAction(button->icon(), key.isEmpty() ? text : text + '\t' + key);
        entry->setObjectName(QStringLiteral("menu_") + button->objectName());
        entry->setEnabled(button->isEnabled());
        connect(entry, &QAction::triggered, button, &QToolButton::click);
    }
    // The window's commands that have a key and no button.
    menu_->addSeparator();
    for (QAction* action : form_->actions()) {
        if (action->text().isEmpty() || action->shortcut().isEmpty() || action->toolTip().isEmpty())
            continue;
        bool onBar = false;
        for (QToolButton* button : bar->findChildren<QToolButton*>())
            if (button->defaultAction() == action) onBar = true;
        if (onBar) continue;
        QAction* entry = menu_->addAction(action->text() + '\t' +
                                          action->shortcut().toString(QKeySequence::NativeText));
        connect(entry, &QAction::triggered, action, &QAction::trigger);
    }
}

bool TCommandMenu::eventFilter(QObject* watched, QEvent* event) {
    // Alt pressed and let go with no other key between opens the menu, as a menu bar does.
    // A key that makes a shortcut with Alt (Alt+Left) reaches the window as a shortcut only, so
    // the look for another key is at the shortcut's override too.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Alt)
            altAlone_ = false;
        else if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
            altAlone_ = key->modifiers() == Qt::AltModifier;
    } else if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt && altAlone_ && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == form_) {
            altAlone_ = false;
            Open();
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        altAlone_ = false;
    }
    return QObject::eventFilter(watched, event);
}
