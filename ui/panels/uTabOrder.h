// Tab moves through a panel's fields in the order the user sees them: row by row from the top,
// left to right within a row. A group of fields (a box, a frame) is one place in its row and its
// own fields follow each other, so Tab finishes the attack box before it leaves it. The order is
// made again whenever the panel is laid out anew, as fields show, hide or move.
#pragma once

#include <QObject>

class QWidget;

class TTabOrderByPlace : public QObject {
  public:
    // Keeps the tab order of the panel's fields by their places from now on.
    static void Keep(QWidget* panel);
    // Orders the panel's shown fields by their places now.
    static void Order(QWidget* panel);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit TTabOrderByPlace(QWidget* panel);
    QWidget* panel_;
    bool due_ = false;
};
