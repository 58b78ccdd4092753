/*
 * Runs the save question and moves rule sets between the document and their files. OpenChosen and
 * New first pass through SaveIfNeeded and stop when it returns false, whereas Open called directly
 * asks nothing about unsaved changes. A successful save or opening emits Settled and then
 * FileUsed; a failed one shows an error box and returns false.
 */
#include "uFileCommands.h"

#include <QFile>
#include <QGuiApplication>

#include "uQtText.h"
#include "uRuleDocument.h"

TFileCommands::TFileCommands(TRuleDocument& document, QWidget* window)
    : QObject(window), doc_(document), window_(window), dialogs_(std::make_unique<TStdDialogs>()) {}

TFileCommands::~TFileCommands() = default;

bool TFileCommands::SaveIfNeeded(bool force, bool ask, bool saveAs) {
    // Edits still pending in the panels must reach the document first, or Modified could miss them
    // and they would go unsaved.
    doc_.Flush();
    if (!force && !doc_.Modified()) return true;
    if (ask) {
        QString text = QStringLiteral("Сохранить набор правил \"") + ToQt(doc_.Set().Name) +
                       QStringLiteral("\"?");
        switch (Dialogs().Confirm(window_, text)) {
            case TDialogs::Cancel:
                return false;
            case TDialogs::No:
                // Nothing is written or reset here: the set keeps its changes, and the caller may
                // go on to replace it.
                emit Settled();
                return true;
            case TDialogs::Yes:
                break;
        }
    }
    // The document's file name is bytes in the file system's encoding; decodeName and encodeName
    // convert it wherever it meets Qt's text.
    std::string target = doc_.FileName();
    if (saveAs || doc_.Unnamed()) {
        QString chosen = Dialogs().SaveFileName(
            window_, saveAs ? QStringLiteral("Сохранить как") : QStringLiteral("Сохранить"),
            QFile::decodeName(QByteArray::fromStdString(doc_.FileName())));
        if (chosen.isEmpty()) return false;
        target = QFile::encodeName(chosen).toStdString();
    }
    TSaveMode saved = TSaveMode::Atomic;
    try {
        saved = doc_.Save(target);
    } catch (const std::exception& error) {
        // The previous file, the caption and the flags stay as they were.
        Dialogs().Error(window_, QString::fromUtf8(error.what()));
        return false;
    }
    if (saved == TSaveMode::InPlace)
        Dialogs().Warning(window_, QStringLiteral("Файл ") + QFile::decodeName(target.c_str()) +
                                       QStringLiteral(" сохранён поверх прежнего, не атомарно: в "
                                                      "его папке нельзя создать временный файл. "
                                                      "Сбой во время такого сохранения повредил "
                                                      "бы файл."));
    emit Settled();
    emit FileUsed(QFile::decodeName(QByteArray::fromStdString(target)));
    return true;
}

bool TFileCommands::Open(const QString& fileName) {
    // Without the function set, this check is skipped. A file shown elsewhere ends in false with
    // no error box.
    if (shownElsewhere_ && shownElsewhere_(fileName)) return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    emit Reading(true);
    const QString error = doc_.Open(fileName);  // the tree is built anew for a set opened
    // Restored before the error box below, which would otherwise come up under the wait cursor.
    QGuiApplication::restoreOverrideCursor();
    emit Reading(false);
    if (!error.isEmpty()) {
        Dialogs().Error(window_, error);
        return false;
    }
    emit Settled();
    emit FileUsed(fileName);
    return true;
}

void TFileCommands::OpenChosen() {
    QString fileName = Dialogs().OpenFileName(window_);
    if (fileName.isEmpty()) return;
    // Unsaved changes are offered for saving before they are replaced, whatever came before.
    if (!SaveIfNeeded(false, true, false)) return;
    Open(fileName);
}

bool TFileCommands::New(std::unique_ptr<TRuleSet> set) {
    // On false the set passed in is destroyed with the parameter, and the current one stays.
    if (!SaveIfNeeded(false, true, false)) return false;
    doc_.Replace(std::move(set));
    return true;
}
