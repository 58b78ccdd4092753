// Where a secondary window appears: beside the main window the first time, then where the user
// last put it, remembered from one run to the next.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QString>

class QWidget;

// The frame of a window of the frame size `size` beside the main window's frame `main`, inside the
// screen's free area `available`: below the main window, else to its right, to its left or above
// it, sliding along that side as far as needed to stay on the screen. Where no side has room it is
// centred on the main window, kept inside `available` as far as its size allows.
QRect PlaceBeside(const QRect& main, const QSize& size, const QRect& available);

// Watches a secondary window: each time it is shown it goes where it was last put, or beside the
// main window when it was never put anywhere; each time it is hidden its place is remembered, for
// this run and in the editor's settings under `key`.
class TWindowPlace : public QObject {
  public:
    TWindowPlace(QWidget* window, QWidget* mainWindow, const QString& key);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Place();
    void Remember();

    QWidget* window_;
    QWidget* main_;
    QString key_;
    QByteArray geometry_;  // the last place, as saveGeometry() gives it
};
