#include "uWindowPlace.h"

#include <QEvent>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <algorithm>

#include "uSettings.h"

namespace {

// The start of a span of `length` inside [low, high], as near to `start` as it can be.
int Clamp(int start, int length, int low, int high) {
    return std::max(low, std::min(start, high - length + 1));
}

}  // namespace

QRect PlaceBeside(const QRect& main, const QSize& size, const QRect& available) {
    const int w = size.width();
    const int h = size.height();
    const int x = Clamp(main.left(), w, available.left(), available.right());
    const int y = Clamp(main.top(), h, available.top(), available.bottom());
    const QRect sides[] = {
        {QPoint(x, main.bottom() + 1), size},  // below
        {QPoint(main.right() + 1, y), size},   // right
        {QPoint(main.left() - w, y), size},    // left
        {QPoint(x, main.top() - h), size},     // above
    };
    for (const QRect& place : sides)
        if (available.contains(place)) return place;
    QRect centred(QPoint(0, 0), size);
    centred.moveCenter(main.center());
    centred.moveTopLeft(QPoint(Clamp(centred.left(), w, available.left(), available.right()),
                               Clamp(centred.top(), h, available.top(), available.bottom())));
    return centred;
}

TWindowPlace::TWindowPlace(QWidget* window, QWidget* mainWindow, const QString& key)
    : QObject(window), window_(window), main_(mainWindow), key_(key + QStringLiteral("/geometry")) {
    if (QSettings* settings = EditorSettings()) geometry_ = settings->value(key_).toByteArray();
    window->installEventFilter(this);
}

bool TWindowPlace::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        // A hide by the desktop (the program minimised) is not a new place.
        if (event->type() == QEvent::Show && !event->spontaneous()) Place();
        if (event->type() == QEvent::Hide && !event->spontaneous()) Remember();
    }
    return QObject::eventFilter(watched, event);
}

void TWindowPlace::Place() {
    if (!geometry_.isEmpty() && window_->restoreGeometry(geometry_)) return;
    if (!main_->isVisible()) return;
    // The frame a window manager draws around the window is not known before it is first shown:
    // the main window's is a good guess.
    const QRect inner = main_->geometry();
    const QRect outer = main_->frameGeometry();
    const QSize frame =
        window_->size() + QSize(outer.width() - inner.width(), outer.height() - inner.height());
    const QRect place = PlaceBeside(outer, frame, main_->screen()->availableGeometry());
    // The window is placed by its inside, which lies within its frame as the main window's does.
    window_->setGeometry(
        QRect(place.topLeft() + (inner.topLeft() - outer.topLeft()), window_->size()));
}

void TWindowPlace::Remember() {
    geometry_ = window_->saveGeometry();
    if (QSettings* settings = EditorSettings()) settings->setValue(key_, geometry_);
}
