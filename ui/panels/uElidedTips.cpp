#include "uElidedTips.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <algorithm>

namespace {

// The width a one-line edit gives its text: the contents less the frame, the text margins and
// the small margin the edit keeps on either side.
int EditTextWidth(const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    constexpr int kSideMargin = 2;
    return contents.marginsRemoved(edit->textMargins()).width() - 2 * kSideMargin;
}

// The text of an edit, or the hint it shows while empty, when it does not fit.
QString HiddenEditText(const QLineEdit* edit) {
    if (edit->echoMode() != QLineEdit::Normal) return {};
    const QString text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    return edit->fontMetrics().horizontalAdvance(text) > EditTextWidth(edit) ? text : QString();
}

QString HiddenComboText(const QComboBox* combo) {
    const QString text = combo->currentText();
    if (text.isEmpty()) return {};
    if (combo->isEditable() && combo->lineEdit()) return HiddenEditText(combo->lineEdit());
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = combo->hasFrame();
    option.currentText = text;
    option.currentIcon = combo->itemIcon(combo->currentIndex());
    option.iconSize = combo->iconSize();
    QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                 QStyle::SC_ComboBoxEditField, combo);
    int width = field.width();
    if (!option.currentIcon.isNull()) width -= option.iconSize.width() + 4;
    return combo->fontMetrics().horizontalAdvance(text) > width ? text : QString();
}

// The line of an item view under pos (viewport coordinates) when the view shows less of it than
// it needs: cut short by its column, or running past the viewport's edge.
QString HiddenItemText(const QAbstractItemView* view, QPoint pos) {
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty()) return {};
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return {};
    const QRect shown = view->visualRect(index) & view->viewport()->rect();
    return view->sizeHintForIndex(index).width() > shown.width() ? text : QString();
}

}  // namespace

int EditWidthFor(const QLineEdit* edit, const QString& text) {
    // What the edit keeps around its text does not depend on its width.
    const int around = edit->width() - EditTextWidth(edit);
    return edit->fontMetrics().horizontalAdvance(text) + around;
}

void FitAnyNumber(QLineEdit* edit) {
    edit->setFixedWidth(EditWidthFor(edit, QStringLiteral("-2147483648")));
}

void FitChoices(QComboBox* combo, const QStringList& entries) {
    int text = 0;
    for (const QString& entry : entries)
        text = std::max(text, combo->fontMetrics().horizontalAdvance(entry));
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    // The box adds its arrow and frame to the text; a little room keeps the text off the arrow.
    constexpr int kRoom = 4;
    const QSize box = combo->style()->sizeFromContents(
        QStyle::CT_ComboBox, &option, QSize(text + kRoom, combo->fontMetrics().height()), combo);
    combo->setMinimumWidth(box.width());
}

QString TElidedTips::HiddenText(const QWidget* widget, QPoint pos) {
    if (const auto* view = qobject_cast<const QAbstractItemView*>(widget))
        return HiddenItemText(view, pos);
    if (const auto* view = qobject_cast<const QAbstractItemView*>(widget->parentWidget()))
        if (view->viewport() == widget) return HiddenItemText(view, pos);
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return HiddenComboText(combo);
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) return HiddenEditText(edit);
    return {};
}

void TElidedTips::WatchAll(QWidget* root) {
    auto* tips = new TElidedTips(root);
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            view->viewport()->installEventFilter(tips);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            combo->installEventFilter(tips);
            combo->view()->viewport()->installEventFilter(tips);
        } else if (qobject_cast<QLineEdit*>(widget) &&
                   !qobject_cast<QComboBox*>(widget->parentWidget())) {
            widget->installEventFilter(tips);
        }
    }
}

bool TElidedTips::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = HiddenText(widget, help->pos());
        if (!text.isEmpty()) {
            QToolTip::showText(help->globalPos(), text, widget);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
