#include "uBookExport.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>
#include <exception>

#include "uBook.h"
#include "uData.h"
#include "uMainForm.h"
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

TBookExport::TBookExport(TRuleEditForm& form)
    : form_(form), opener_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

QString TBookExport::BookFileName(const QString& ruleFileName) {
    const qsizetype slash = ruleFileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = ruleFileName.lastIndexOf(QLatin1Char('.'));
    // A dot that starts the name ("/home/u/.rules") is no extension.
    const bool extension = dot > slash + 1;
    return (extension ? ruleFileName.left(dot) : ruleFileName) + QStringLiteral(".html");
}

QString TBookExport::Run() {
    TRuleDocument& doc = form_.Document();
    doc.Flush();  // the book shows the set as the user sees it
    const QString fileName = form_.Dialogs().SaveBookName(
        &form_, BookFileName(QFile::decodeName(QByteArray::fromStdString(doc.FileName()))));
    if (fileName.isEmpty()) return {};
    try {
        TWaitCursor wait;
        // The document's set, which BookMessages leaves exactly as it is: its validation runs on
        // a copy whenever the reference check would repair something.
        TRuleSet& ruleSet = RuleSet();
        const TMessageList messages = BookMessages(ruleSet);
        TAtomicFile file(QFile::encodeName(fileName).toStdString());
        WriteRuleBook(ruleSet, messages, [&file](std::string_view piece) { file.Write(piece); });
        file.Commit();
    } catch (const std::exception& error) {
        form_.Dialogs().Error(&form_, QStringLiteral("Книга правил не сохранена.\n") +
                                          QString::fromUtf8(error.what()));
        return {};
    }
    if (form_.Dialogs().Ask(&form_, QStringLiteral("Открыть книгу правил в браузере?")) &&
        !opener_(QUrl::fromLocalFile(fileName)))
        form_.Dialogs().Error(&form_,
                              QStringLiteral("Не удалось открыть книгу правил в браузере."));
    return fileName;
}
