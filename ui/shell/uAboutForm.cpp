/*
 * Builds the about window once, in the form's constructor: sign and titles, support link,
 * versions, credits and a close button, stacked in one column of child widgets. Links work by
 * themselves: a press emits clicked, which leads through OpenAddress to the desktop's handler for
 * that kind of address. The animated sign is one movie that goes back to its first frame whenever
 * the form is shown or becomes the active window.
 */
#include "uAboutForm.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMovie>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "uBuildInfo.h"
#include "uDesktop.h"
#include "uUtils.h"

namespace {

// Shared by the form's palette and by links at rest, so a link matches the text around it until
// the pointer is over it.
const QColor kNavy(0, 0, 128);

QLabel* Bold(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QFrame* Bevel(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

TLinkLabel::TLinkLabel(const QString& text, const QString& address, QWidget* parent)
    : QLabel(text, parent), address_(address) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(address);
    SetHot(false);
    // The label opens its own address, so whoever creates one has nothing to connect.
    connect(this, &TLinkLabel::clicked, this, [this] { TAboutForm::OpenAddress(address_); });
}

// Changes only the colour and the underline on copies of the current palette and font, so bold set
// on a link after its construction survives hovering.
void TLinkLabel::SetHot(bool hot) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, hot ? QColor(Qt::blue) : kNavy);
    setPalette(p);
    QFont f = font();
    f.setUnderline(hot);
    setFont(f);
}

void TLinkLabel::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    SetHot(true);
}

void TLinkLabel::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    SetHot(false);
}

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    // Sent on the press itself, whichever button it is, without waiting for the release.
    emit clicked();
}

void TAboutForm::OpenAddress(const QString& address) {
    QDesktopServices::openUrl(QUrl(address));
}

TAboutForm::TAboutForm(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("О программе"));
    // This window does not count when Qt looks for the last open one: closing the others can end
    // the program while it is still up.
    setAttribute(Qt::WA_QuitOnClose, false);
    QPalette navy = palette();
    // Children inherit both roles: labels draw with WindowText, the close button with ButtonText.
    navy.setColor(QPalette::WindowText, kNavy);
    navy.setColor(QPalette::ButtonText, kNavy);
    setPalette(navy);

    // With the mailto scheme, openUrl starts the mail program instead of a browser.
    const QString mailFirst = QStringLiteral("mailto:") + QString::fromUtf8(YART_MAIL_FIRST);
    const QString mailSecond = QStringLiteral("mailto:") + QString::fromUtf8(YART_MAIL_SECOND);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);

    // The sign in its frame, the title and the subtitle beside it.
    auto* head = new QHBoxLayout;
    auto* signFrame = new QFrame(this);
    signFrame->setFrameShape(QFrame::Panel);
    signFrame->setFrameShadow(QFrame::Sunken);
    // A plain frame leaves its background unpainted; without this the palette's Window colour set
    // below would not show.
    signFrame->setAutoFillBackground(true);
    QPalette sky = signFrame->palette();
    sky.setColor(QPalette::Window, QColor(0xA6, 0xCA, 0xF0));
    signFrame->setPalette(sky);
    auto* signLayout = new QVBoxLayout(signFrame);
    signLayout->setContentsMargins(4, 4, 4, 4);
    imgSign_ = new QLabel(signFrame);
    imgSign_->setObjectName(QStringLiteral("imgSign"));
    imgSign_->setFixedSize(64, 30);
    imgSign_->setAlignment(Qt::AlignCenter);
    signLayout->addWidget(imgSign_);
    head->addWidget(signFrame, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Редактор правил ЯРТ"), this);
    title->setObjectName(QStringLiteral("lbTitle"));
    QFont titleFont = title->font();
    titleFont.setUnderline(true);
    // Scaled from the inherited size, so the title follows the desktop font: 10 pt gives 15 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    title->setFont(titleFont);
    titles->addWidget(title);
    titles->addWidget(new QLabel(QStringLiteral("(комплекс программ для РИ \"ЯРТ\")"), this));
    head->addLayout(titles, 1);
    layout->addLayout(head);
    layout->addWidget(new QLabel(QString(), this));  // the terms line, empty

    auto* site = new QHBoxLayout;
    site->addWidget(new QLabel(QStringLiteral("Сайт поддержки"), this));
    const QString siteAddress = QString::fromUtf8(YART_SUPPORT_SITE);
    auto* label7 = new TLinkLabel(siteAddress, siteAddress, this);
    label7->setObjectName(QStringLiteral("Label7"));
    site->addWidget(label7);
    // Takes the spare width, so the link stays beside its caption and only its own text reacts to
    // the pointer.
    site->addStretch(1);
    layout->addLayout(site);
    layout->addWidget(Bevel(this));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->addWidget(new QLabel(QStringLiteral("Версия игромеханики.............."), this), 0, 0);
    grid->addWidget(Bold(QStringLiteral("2.01"), this), 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Версия программы......................"), this), 1,
                    0);
    QString version = QString::fromUtf8(YART_VERSION);
    if (MasterEdition) version += QStringLiteral(" (мастер)");
    QLabel* lbVersion = Bold(version, this);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    grid->addWidget(lbVersion, 1, 1, Qt::AlignLeft);
    layout->addLayout(grid);
    layout->addWidget(Bevel(this));

    auto* credits = new QGridLayout;
    credits->setHorizontalSpacing(4);
    // The visible text and the address differ here: the credit is shown, while the tooltip and the
    // click use the address. Bold is added to the font the label already has.
    auto link = [&](const char* name, const char* text, const QString& address) {
        auto* label = new TLinkLabel(QString::fromUtf8(text), address, this);
        label->setObjectName(QString::fromLatin1(name));
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        return label;
    };
    credits->addWidget(
        new QLabel(QStringLiteral("Игромеханика................................"), this), 0, 0);
    // Left alignment keeps the label at its own width; otherwise it would fill the cell and the
    // blank part would be clickable too.
    credits->addWidget(link("Label8", YART_CREDIT_MECHANICS, mailFirst), 0, 1, Qt::AlignLeft);
    credits->addWidget(
        new QLabel(QStringLiteral("Разработка ядра.........................."), this), 1, 0);
    // Two links and the sign between them share one grid cell, hence a row layout of their own.
    auto* kernel = new QHBoxLayout;
    kernel->setSpacing(4);
    kernel->addWidget(link("Label9", YART_CREDIT_KERNEL_FIRST, mailSecond));
    // The label has no buddy, so the ampersand is drawn as it is and not taken for a shortcut
    // mark.
    kernel->addWidget(Bold(QStringLiteral("&"), this));
    kernel->addWidget(link("Label14", YART_CREDIT_KERNEL_SECOND, mailFirst));
    kernel->addStretch(1);
    credits->addLayout(kernel, 1, 1);
    credits->addWidget(new QLabel(QStringLiteral("Программирование..................."), this), 2,
                       0);
    credits->addWidget(link("Label17", YART_CREDIT_PROGRAMMING, mailSecond), 2, 1, Qt::AlignLeft);
    credits->setColumnStretch(1, 1);
    layout->addLayout(credits);

    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("SpeedButton1"));
    close->setText(QStringLiteral("Закрыть"));
    close->setIcon(QIcon(QStringLiteral(":/icons/close.png")));
    close->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    close->setAutoRaise(true);
    close->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    layout->addWidget(close);

    // The same animated sign as the main window's tool bar.
    sign_ = new QMovie(QStringLiteral(":/IDX_SIGN"), QByteArray(), this);
    // Decoded frames are kept, so loops and restarts need not decode them again.
    sign_->setCacheMode(QMovie::CacheAll);
    imgSign_->setMovie(sign_);
    sign_->start();

    // Must follow the last widget added, as the size hint covers only what the layout holds by
    // then; the user cannot resize the window afterwards.
    setFixedSize(sizeHint());
    CloseOnEscape(this);
}

TAboutForm::~TAboutForm() {
    // Label and movie are both freed as children after this body; the label lets go of the movie
    // while both still exist.
    imgSign_->setMovie(nullptr);
}

void TAboutForm::RestartSign() {
    // Calling start on a running movie does nothing; stopping first makes it begin again at the
    // first frame.
    sign_->stop();
    sign_->start();
}

void TAboutForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    RestartSign();
}

void TAboutForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The event comes both on gaining and on losing activation; the second test keeps only the
    // gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) RestartSign();
}
