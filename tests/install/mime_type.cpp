// Prints the MIME type the desktop's database gives each file named, and the type's icon name:
// one "type icon" line per file.
#include <QCoreApplication>
#include <QMimeDatabase>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QMimeDatabase database;
    for (const QString& file : QCoreApplication::arguments().mid(1)) {
        const QMimeType type = database.mimeTypeForFile(file);
        std::printf("%s %s\n", qPrintable(type.name()), qPrintable(type.iconName()));
    }
    return 0;
}
