#include "uWindows.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include "uData.h"
#include "uDesktop.h"
#include "uMainForm.h"
#include "uRecovery.h"

namespace {

// A file as two windows compare it: its full path without links.
QString SameFile(const QString& fileName) {
    const QFileInfo info(fileName);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// The main window an object belongs to; none for an object outside the windows.
TRuleEditForm* FormOf(QObject* object) {
    while (object) {
        if (object->isWidgetType()) {
            QWidget* window = static_cast<QWidget*>(object)->window();
            if (auto* form = qobject_cast<TRuleEditForm*>(window)) return form;
            // A dialog of a window (its parent is the window or a widget in it).
            object = window->parentWidget();
            continue;
        }
        object = object->parent();
    }
    return nullptr;
}

}  // namespace

TWindows& TWindows::Instance() {
    static TWindows* windows = [] {
        auto* w = new TWindows;
        w->setParent(qApp);
        qApp->installEventFilter(w);
        return w;
    }();
    return *windows;
}

void TWindows::Add(TRuleEditForm* form) {
    if (Windows().contains(form)) return;
    windows_.append(form);
    TRuleDocument* document = &form->Document();
    connect(form, &QObject::destroyed, this, [this, document] {
        // Told by isNull: comparing with nullptr reads the pointer as the window class, which
        // the object being destroyed no longer is.
        windows_.removeIf([](const QPointer<TRuleEditForm>& window) { return window.isNull(); });
        // The window's document may go now: RuleDocument() stops giving it.
        if (&RuleDocument() == document) UseDocument(nullptr);
    });
    auto* newSet = new QAction(QStringLiteral("Новый набор в новом окне"), form);
    newSet->setObjectName(QStringLiteral("NewWindow"));
    newSet->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    connect(newSet, &QAction::triggered, this, [] { NewWindow(); });
    form->addAction(newSet);
    auto* open = new QAction(QStringLiteral("Открыть в новом окне…"), form);
    open->setObjectName(QStringLiteral("OpenInNewWindow"));
    connect(open, &QAction::triggered, this, [form] {
        const QString fileName = form->Dialogs().OpenFileName(form);
        if (!fileName.isEmpty()) OpenInNewWindow(fileName);
    });
    if (QMenu* menu = form->Desktop() ? form->Desktop()->RecentMenu() : nullptr)
        connect(menu, &QMenu::aboutToShow, this, [menu, open, newSet] {
            menu->addSeparator();
            menu->addAction(open);
            menu->addAction(newSet);
        });
}

QList<TRuleEditForm*> TWindows::Windows() const {
    QList<TRuleEditForm*> list;
    for (const QPointer<TRuleEditForm>& form : windows_)
        if (form) list.append(form.data());
    return list;
}

TRuleEditForm* TWindows::NewWindow() {
    // The document lives as long as its window and goes right after it.
    auto* document = new TRuleDocument;
    auto* form = new TRuleEditForm(nullptr, document);
    form->setAttribute(Qt::WA_DeleteOnClose);
    connect(form, &QObject::destroyed, document, &QObject::deleteLater);
    Instance().Add(form);
    form->CreateSecondaryWindows();
    if (!RecoveryFolder().isEmpty()) new TRecovery(form->Document(), RecoveryFolder(), form);
    if (QWidget* active = QApplication::activeWindow(); active && active->isWindow())
        form->move(active->window()->pos() + QPoint(32, 32));
    form->show();
    return form;
}

TRuleEditForm* TWindows::OpenInNewWindow(const QString& fileName) {
    if (TRuleEditForm* shown = WindowOf(fileName)) {
        BringToFront(fileName);
        return shown;
    }
    TRuleEditForm* form = NewWindow();
    form->Desktop()->OpenNamed(fileName);
    if (form->Document().Unnamed()) {
        // Not opened (the error was told): the window goes again.
        form->close();
        return nullptr;
    }
    return form;
}

TRuleEditForm* TWindows::WindowOf(const QString& fileName, const TRuleEditForm* except) {
    const QString wanted = SameFile(fileName);
    for (TRuleEditForm* form : Instance().Windows()) {
        if (form == except || form->Document().Unnamed() || !form->isVisible()) continue;
        const QString shown =
            QFile::decodeName(QByteArray::fromStdString(form->Document().FileName()));
        if (SameFile(shown) == wanted) return form;
    }
    return nullptr;
}

bool TWindows::BringToFront(const QString& fileName, const TRuleEditForm* except) {
    TRuleEditForm* form = WindowOf(fileName, except);
    if (!form) return false;
    if (form->isMinimized()) form->showNormal();
    form->raise();
    form->activateWindow();
    return true;
}

bool TWindows::eventFilter(QObject* watched, QEvent* event) {
    // Whatever an event makes a window do, RuleDocument() is that window's document meanwhile.
    TRuleEditForm* form = FormOf(watched);
    if (!form) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Hide && watched == form) {
        // A window closed: its document is no one's to work in, the program's own is again.
        if (&RuleDocument() == &form->Document()) UseDocument(nullptr);
    } else {
        UseDocument(&form->Document());
    }
    return QObject::eventFilter(watched, event);
}
