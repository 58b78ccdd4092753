#include "uApplication.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

void SetUpApplication(QCoreApplication& app) {
    // Technical names: the settings' folder and file, the window class the desktop matches with
    // the desktop entry. The program's title shown by the desktop is the entry's name, "Редактор
    // правил ЯРТ". No display name is set, because the toolkit appends one to every window title.
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganization));
    QCoreApplication::setApplicationName(QString::fromLatin1(kProgramName));
    QCoreApplication::setApplicationVersion(QStringLiteral(YART_VERSION));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kProgramName));

    // Everything the window shows is Russian, the toolkit's own texts included.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    auto* toolkit = new QTranslator(&app);
    if (toolkit->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(toolkit);
    else
        delete toolkit;
}

void PrepareScreenScaling() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Floor);
}

void DeclareCommandLine(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Редактор правил ЯРТ: наборы правил ролевой игры ЯРТ (*.rules)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("файл"),
                                 QStringLiteral("Набор правил, который открыть при запуске. "
                                                "Каждый следующий открывается в своём окне."),
                                 QStringLiteral("[файл]..."));
    parser.addOption(QCommandLineOption(
        QStringLiteral("merge"),
        QStringLiteral("Слить три версии набора: БАЗА НАШЕ ИХ -o ФАЙЛ (для git mergetool); "
                       "код выхода 0, когда все конфликты решены и ФАЙЛ сохранён.")));
    parser.addOption(
        QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                           QStringLiteral("Файл, в который --merge записывает слитый набор."),
                           QStringLiteral("файл")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("diff"),
        QStringLiteral("Сравнить две версии набора: СТАРЫЙ НОВЫЙ (для git difftool).")));
}

bool AsksForTextOnly(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) return false;  // file names follow
        for (const char* option : {"-h", "-?", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(arg, option) == 0) return true;
    }
    return false;
}
