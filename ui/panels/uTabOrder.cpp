#include "uTabOrder.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {

// A field Tab stops at on its own (not the edit inside a combo box or a spin box, nor a
// widget of an item view's viewport).
bool IsStop(const QWidget* w) {
    if (w->isWindow() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) return false;
    const QWidget* parent = w->parentWidget();
    return !qobject_cast<const QComboBox*>(parent) &&
           !qobject_cast<const QAbstractSpinBox*>(parent) &&
           !(parent && qobject_cast<const QAbstractItemView*>(parent->parentWidget()));
}

bool HoldsStops(const QWidget* w) {
    const auto children = w->findChildren<QWidget*>();
    return std::any_of(children.begin(), children.end(),
                       [w](const QWidget* c) { return c->isVisibleTo(w) && IsStop(c); });
}

// The shown fields of a container in order: its direct children that are fields or hold some,
// in rows by their tops (a place joins the row while it starts in the upper half of the row's
// first place), left to right within a row; a child holding fields is ordered within itself.
void Collect(QWidget* container, QWidget* panel, std::vector<QWidget*>& order) {
    struct TPlace {
        QWidget* widget;
        QRect rect;
        bool stop;
    };
    std::vector<TPlace> places;
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || !w->isVisibleTo(panel)) continue;
        const bool stop = IsStop(w);
        if (!stop && (w->isWindow() || !HoldsStops(w))) continue;
        places.push_back({w, QRect(w->mapTo(panel, QPoint(0, 0)), w->size()), stop});
    }
    std::stable_sort(places.begin(), places.end(),
                     [](const TPlace& a, const TPlace& b) { return a.rect.top() < b.rect.top(); });
    for (size_t first = 0; first < places.size();) {
        const QRect& lead = places[first].rect;
        size_t end = first + 1;
        while (end < places.size() && places[end].rect.top() < lead.top() + lead.height() / 2)
            ++end;
        std::stable_sort(
            places.begin() + static_cast<std::ptrdiff_t>(first),
            places.begin() + static_cast<std::ptrdiff_t>(end),
            [](const TPlace& a, const TPlace& b) { return a.rect.left() < b.rect.left(); });
        for (size_t i = first; i < end; ++i) {
            if (places[i].stop)
                order.push_back(places[i].widget);
            else
                Collect(places[i].widget, panel, order);
        }
        first = end;
    }
}

}  // namespace

TTabOrderByPlace::TTabOrderByPlace(QWidget* panel) : QObject(panel), panel_(panel) {}

void TTabOrderByPlace::Keep(QWidget* panel) {
    auto* keeper = new TTabOrderByPlace(panel);
    panel->installEventFilter(keeper);
    // Boxes inside are laid out on their own: those holding fields are watched too.
    for (QWidget* w : panel->findChildren<QWidget*>())
        if (!IsStop(w) && HoldsStops(w)) w->installEventFilter(keeper);
}

void TTabOrderByPlace::Order(QWidget* panel) {
    std::vector<QWidget*> order;
    Collect(panel, panel, order);
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

bool TTabOrderByPlace::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!due_ && (type == QEvent::LayoutRequest || type == QEvent::Show || type == QEvent::Resize ||
                  type == QEvent::ShowToParent || type == QEvent::HideToParent)) {
        // Once the layout has placed the fields: after the events now waiting.
        due_ = true;
        QTimer::singleShot(0, this, [this] {
            due_ = false;
            if (panel_->isVisible()) Order(panel_);
        });
    }
    return QObject::eventFilter(watched, event);
}
