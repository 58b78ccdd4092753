#include "uDesktop.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include "uApplication.h"
#include "uCommandMenu.h"
#include "uMainForm.h"
#include "uRecovery.h"
#include "uWindows.h"

namespace {

const QString kGeometryKey = QStringLiteral("MainWindow/geometry");
const QString kSplitterKey = QStringLiteral("MainWindow/splitter/");

// The tool bar's commands and their keys; the keys work anywhere in the main window.
struct TCommandKey {
    const char* button;
    const char* key;
};
constexpr TCommandKey kCommandKeys[] = {
    {"sbNew", "Ctrl+N"},  {"sbLoad", "Ctrl+O"}, {"sbSave", "Ctrl+S"}, {"sbSaveAs", "Ctrl+Shift+S"},
    {"sbBook", "Ctrl+B"}, {"sbValidate", "F9"}, {"sbAbout", "F1"},    {"sbExit", "Ctrl+Q"},
};
constexpr char kRecentKey[] = "Ctrl+Shift+O";

// A path as a menu shows it: "&" stands for itself, a long path loses its middle.
QString MenuText(const QMenu* menu, int number, const QString& path) {
    const QFontMetrics metrics = menu->fontMetrics();
    QString shown = metrics.elidedText(path, Qt::ElideMiddle, metrics.averageCharWidth() * 70);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // 1 to 9, then 0 for the tenth: each line has its own key.
    return QStringLiteral("&%1  %2").arg(number % 10).arg(shown);
}

}  // namespace

void CloseOnEscape(QWidget* window) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
}

std::unique_ptr<TRuleEditForm> StartEditor(const QString& fileName) {
    auto form = std::make_unique<TRuleEditForm>();
    form->CreateSecondaryWindows();
    form->show();
    // The questions and errors of the start stand over the window: it is placed and shown on
    // the screen first (within a second; a window manager that never shows it is not waited for).
    QElapsedTimer placed;
    placed.start();
    while (form->windowHandle() && !form->windowHandle()->isExposed() && placed.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    bool recovered = false;
    if (!RecoveryFolder().isEmpty()) {
        auto* recovery = new TRecovery(form->Document(), RecoveryFolder(), form.get());
        recovered = recovery->OfferRecovery(form->Dialogs(), form.get());
        if (recovered) {
            form->UpdateCaption();
            form->SetSaveEnabled(true);
        }
    }
    // A recovered set stays the one shown; the file named on the command line waits.
    if (!recovered && !fileName.isEmpty()) form->Desktop()->OpenNamed(fileName);
    return form;
}

TDesktop::TDesktop(TRuleEditForm* form) : QObject(form), form_(form), recent_(EditorSettings()) {
    // The icon of the desktop entry; the secondary windows and boxes take their parent's.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/app/%1.png").arg(size));
    form->setWindowIcon(icon);
    AddKeys();
    new TCommandMenu(form);

    recentMenu_ = new QMenu(form);
    recentMenu_->setObjectName(QStringLiteral("RecentMenu"));
    recentMenu_->setToolTipsVisible(true);
    connect(recentMenu_, &QMenu::aboutToShow, this, &TDesktop::FillRecentMenu);
    auto* sbLoad = form->findChild<QToolButton*>(QStringLiteral("sbLoad"));
    sbLoad->setMenu(recentMenu_);
    sbLoad->setPopupMode(QToolButton::MenuButtonPopup);
    auto* recentAction = new QAction(form);
    recentAction->setShortcut(QKeySequence(QString::fromLatin1(kRecentKey)));
    connect(recentAction, &QAction::triggered, sbLoad, &QToolButton::showMenu);
    form->addAction(recentAction);

    // Files dragged from a file manager may land on any control of the window, the edits too
    // (which would take a path as text): the application's events are looked at before them.
    form->setAcceptDrops(true);
    qApp->installEventFilter(this);
    connect(form, &TRuleEditForm::FileUsed, this, &TDesktop::FileUsed);

    RestoreWindowState();
    TWindows::Instance().Add(form);
}

void TDesktop::AddKeys() {
    for (const TCommandKey& command : kCommandKeys) {
        auto* button = form_->findChild<QToolButton*>(QString::fromLatin1(command.button));
        const QKeySequence key(QString::fromLatin1(command.key));
        auto* action = new QAction(form_);
        action->setShortcut(key);
        // Clicking the button keeps its own rules: a disabled button does nothing.
        connect(action, &QAction::triggered, button, &QToolButton::click);
        form_->addAction(action);
        button->setToolTip(button->toolTip() + QStringLiteral(" (") +
                           key.toString(QKeySequence::NativeText) + QStringLiteral(")"));
    }
}

void TDesktop::FillRecentMenu() {
    recentMenu_->clear();
    const QStringList files = recent_.Files();
    if (files.isEmpty())
        recentMenu_->addAction(QStringLiteral("Нет недавних файлов"))->setEnabled(false);
    for (int i = 0; i < files.size(); ++i) {
        const QString file = files[i];
        QAction* action = recentMenu_->addAction(MenuText(recentMenu_, i + 1, file));
        action->setToolTip(file);
        action->setData(file);
        // Opened once the menu has closed, so its question or error box stands alone.
        connect(action, &QAction::triggered, this,
                [this, file] { QTimer::singleShot(0, this, [this, file] { OpenRecent(file); }); });
    }
    recentMenu_->addSeparator();
    QAction* clear = recentMenu_->addAction(QStringLiteral("Очистить список недавних файлов"));
    clear->setObjectName(QStringLiteral("ClearRecent"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, [this] { recent_.Clear(); });
}

void TDesktop::FileUsed(const QString& fileName) {
    recent_.Add(fileName);
}

void TDesktop::OpenNamed(const QString& fileName) {
    const QString file = TRecentFiles::Normalized(fileName);
    if (!QFileInfo::exists(file)) {
        form_->Dialogs().Error(form_,
                               QStringLiteral("Файл ") + file + QStringLiteral(" не найден"));
        return;
    }
    if (!form_->SaveIfNeeded(false, true, false)) return;
    form_->OpenFile(file);
}

void TDesktop::OpenRecent(const QString& fileName) {
    if (!QFileInfo::exists(fileName)) {
        recent_.Remove(fileName);
        form_->Dialogs().Error(form_, QStringLiteral("Файл ") + fileName +
                                          QStringLiteral(" не найден. Он убран из списка "
                                                         "недавних файлов."));
        return;
    }
    OpenNamed(fileName);
}

QString TDesktop::RulesFileOf(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString file = url.toLocalFile();
        if (QFileInfo(file).suffix().compare(QLatin1String("rules"), Qt::CaseInsensitive) == 0)
            return file;
    }
    return {};
}

bool TDesktop::DragEvent(QWidget* target, QEvent* event) {
    if (target->window() != form_) return false;
    auto* drag = static_cast<QDropEvent*>(event);  // enter and move events are drop events too
    const QString file = RulesFileOf(drag->mimeData());
    if (file.isEmpty()) return false;
    drag->acceptProposedAction();
    // The file manager waits for the drop to finish: the save prompt and the opening come after.
    // With Ctrl held the file opens in a new window.
    if (event->type() == QEvent::Drop) {
        const bool newWindow = drag->modifiers().testFlag(Qt::ControlModifier);
        QTimer::singleShot(0, this, [this, file, newWindow] {
            if (newWindow)
                TWindows::OpenInNewWindow(file);
            else
                OpenNamed(file);
        });
    }
    return true;
}

bool TDesktop::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (watched->isWidgetType() && DragEvent(static_cast<QWidget*>(watched), event))
                return true;
            break;
        case QEvent::Hide:
            // The window closes (or is destroyed): its place is kept for the next run.
            if (watched == form_ && !event->spontaneous()) SaveWindowState();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void TDesktop::RestoreWindowState() {
    QSettings* settings = EditorSettings();
    if (!settings) return;
    const QByteArray geometry = settings->value(kGeometryKey).toByteArray();
    if (!geometry.isEmpty())
        form_->restoreGeometry(geometry);
    else  // the first start: once laid out, as large as the panels need
        QTimer::singleShot(0, form_, [form = form_] { form->GrowToFitPanels(); });
    form_->resize(form_->size().expandedTo(form_->minimumSize()));
    for (QSplitter* splitter : form_->findChildren<QSplitter*>()) {
        if (splitter->objectName().isEmpty()) continue;
        const QByteArray state =
            settings->value(kSplitterKey + splitter->objectName()).toByteArray();
        if (!state.isEmpty()) splitter->restoreState(state);
    }
}

void TDesktop::SaveWindowState() const {
    QSettings* settings = EditorSettings();
    if (!settings) return;
    settings->setValue(kGeometryKey, form_->saveGeometry());
    for (QSplitter* splitter : form_->findChildren<QSplitter*>())
        if (!splitter->objectName().isEmpty())
            settings->setValue(kSplitterKey + splitter->objectName(), splitter->saveState());
}
