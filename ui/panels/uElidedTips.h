// Texts drawn cut short because their place is too narrow (a long element name in the tree, a
// message line, a choice box's entry, a number wider than its edit) are shown whole in a tip when
// the mouse rests on them.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QWidget;

// The width a one-line edit needs to show the text whole in its present font.
int EditWidthFor(const QLineEdit* edit, const QString& text);
// Makes a number edit exactly as wide as the longest 32-bit number, "-2147483648", needs.
void FitAnyNumber(QLineEdit* edit);
// Makes a choice box of a fixed list wide enough to show each of its entries whole.
void FitChoices(QComboBox* combo, const QStringList& entries);

class TElidedTips : public QObject {
  public:
    // Watches every item view (its lines), choice box (its text and its drop-down list) and
    // one-line edit inside root, root itself included. The watcher belongs to root.
    static void WatchAll(QWidget* root);

    // The whole text of what lies under pos (in the widget's own coordinates; for an item view,
    // in its viewport's) when it is drawn cut short; empty when it fits or there is no text. An
    // item that has a tip of its own keeps it.
    static QString HiddenText(const QWidget* widget, QPoint pos);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit TElidedTips(QObject* parent) : QObject(parent) {}
};
