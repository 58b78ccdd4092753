#include "uBookExport.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>
#include <exception>

#include "uBook.h"
#include "uData.h"
#include "uFileCommands.h"
#include "uRuleDocument.h"
#include "uRuleSetType.h"

namespace {

// The wait cursor while the book is written, restored however the writing ends.
class TWaitCursor {
  public:
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

TBookExport::TBookExport(TRuleDocument& document, TFileCommands& files)
    : doc_(document),
      files_(files),
      opener_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

QString TBookExport::BookFileName(const QString& ruleFileName) {
    const qsizetype slash = ruleFileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = ruleFileName.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the name ("/home/u/.rules") is no extension.
    const bool extension = dot > slash + 1;
    return (extension ? ruleFileName.left(dot) : ruleFileName) + QStringLiteral(".html");
}

QString TBookExport::Run() {
    doc_.Flush();  // the book shows the set as the user sees it
    const QString fileName = files_.Dialogs().SaveBookName(
        files_.Window(),
        BookFileName(QFile::decodeName(QByteArray::fromStdString(doc_.FileName()))));
    if (fileName.isEmpty()) return {};
    try {
        TWaitCursor wait;
        // The document's set, which BookMessages leaves exactly as it is: its validation runs on
        // a copy whenever the reference check would repair something, so the set is handed over
        // writable only because the validation's signature asks so.
        TRuleSet& ruleSet = const_cast<TRuleSet&>(doc_.Set());
        const TMessageList messages = BookMessages(ruleSet);
        TAtomicFile file(QFile::encodeName(fileName).toStdString());
        WriteRuleBook(ruleSet, messages, [&file](std::string_view piece) { file.Write(piece); });
        file.Commit();
    } catch (const std::exception& error) {
        files_.Dialogs().Error(files_.Window(), QStringLiteral("Книга правил не сохранена.\n") +
                                                    QString::fromUtf8(error.what()));
        return {};
    }
    if (files_.Dialogs().Ask(files_.Window(), QStringLiteral("Открыть книгу правил в браузере?")) &&
        !opener_(QUrl::fromLocalFile(fileName)))
        files_.Dialogs().Error(files_.Window(),
                               QStringLiteral("Не удалось открыть книгу правил в браузере."));
    return fileName;
}
