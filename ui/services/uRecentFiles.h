// The files last opened or saved, newest first, at most ten. Kept in the editor's settings when it
// has them, so every run and every window shares one list; otherwise for this run only.
#pragma once

#include <QStringList>

class QSettings;

class TRecentFiles {
  public:
    static constexpr int kMax = 10;

    explicit TRecentFiles(QSettings* settings = nullptr);

    // Absolute paths, newest first.
    QStringList Files() const;
    // Puts the file first: a file already listed moves up, the oldest beyond ten drops out.
    void Add(const QString& fileName);
    void Remove(const QString& fileName);
    void Clear();

    // The form a file has in the list: absolute, without "." and ".." parts.
    static QString Normalized(const QString& fileName);

  private:
    void Store(const QStringList& files);

    QSettings* settings_;
    QStringList files_;  // the list when there are no settings
};
