// The editor's program: the application, its windows in their order, the event loop.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "uMainForm.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Редактор правил ЯРТ"));
    QApplication::setApplicationDisplayName(QStringLiteral("Редактор правил ЯРТ"));
    QApplication::setApplicationVersion(QStringLiteral(YART_VERSION));

    // The toolkit's own texts (file dialogs, context menus) in Russian where installed.
    QTranslator toolkit;
    if (toolkit.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkit);

    TRuleEditForm mainForm;
    mainForm.CreateSecondaryWindows();
    mainForm.show();
    return QApplication::exec();
}
