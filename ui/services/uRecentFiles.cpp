/*
 * Keeps the list of recent paths by rewriting it whole: a change takes a cleaned copy from Files,
 * alters it and hands it to Store. The list lives in the settings when they are given, else in
 * files_.
 */
#include "uRecentFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString kKey = QStringLiteral("RecentFiles");

}  // namespace

TRecentFiles::TRecentFiles(QSettings* settings) : settings_(settings) {}

QString TRecentFiles::Normalized(const QString& fileName) {
    // Follows no links, so a link and its target are two entries; a relative name is resolved
    // against the working directory.
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

QStringList TRecentFiles::Files() const {
    const QStringList stored = settings_ ? settings_->value(kKey).toStringList() : files_;
    // The settings file may have been edited by hand: no empty lines, no repeats, ten at most.
    QStringList files;
    for (const QString& file : stored) {
        if (file.isEmpty() || files.contains(file)) continue;
        files << file;
        if (files.size() == kMax) break;
    }
    return files;
}

void TRecentFiles::Add(const QString& fileName) {
    const QString file = Normalized(fileName);
    QStringList files = Files();
    // Taken out before it is put first, so a file used again moves up and pushes no other out.
    files.removeAll(file);
    files.prepend(file);
    while (files.size() > kMax)
        files.removeLast();
    Store(files);
}

void TRecentFiles::Remove(const QString& fileName) {
    QStringList files = Files();
    if (files.removeAll(Normalized(fileName)) > 0) Store(files);
}

void TRecentFiles::Clear() {
    Store({});
}

void TRecentFiles::Store(const QStringList& files) {
    if (!settings_) {
        files_ = files;
        return;
    }
    // An empty list removes the key, which Files then reads as an empty list.
    if (files.isEmpty())
        settings_->remove(kKey);
    else
        settings_->setValue(kKey, files);
}
