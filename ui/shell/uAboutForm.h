// The About box: the program's name, the game-mechanics and program versions, the credits with
// their mail links, the support site and the animated sign.
#pragma once

#include <QLabel>
#include <QWidget>

class QMovie;

// A label that opens an address with the desktop's default handler and lights up under the mouse.
class TLinkLabel : public QLabel {
    Q_OBJECT
  public:
    TLinkLabel(const QString& text, const QString& address, QWidget* parent);
    const QString& Address() const { return address_; }

  signals:
    void clicked();

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void SetHot(bool hot);
    QString address_;
};

class TAboutForm : public QWidget {
    Q_OBJECT
  public:
    explicit TAboutForm(QWidget* parent = nullptr);
    ~TAboutForm() override;

    // Opens an address with the desktop's default handler; the result is not checked.
    static void OpenAddress(const QString& address);

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void RestartSign();
    QLabel* imgSign_;
    QMovie* sign_;
};
