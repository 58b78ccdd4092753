// Crash recovery: while the set has unsaved changes, the editor keeps a copy of it in a recovery
// file of its own in the user's data folder, written now and then (every minute, and soon after a
// burst of edits ends) without holding up the window. Saving, dropping the changes, opening another
// set or a clean exit removes the file; after a crash or a power cut the next start finds it and
// offers to bring the set back.
//
// A recovery file is one file, written atomically: a short text head (what it is, which rule-set
// file it belongs to, when it was written) and after an empty line the rule set's bytes. Each
// running editor holds a lock file beside its recovery file, so several editors at once keep
// separate files and a file whose editor still runs is never offered.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "uSetCopy.h"

class QLockFile;
class QTimer;
class QWidget;
class TDialogs;
class TRuleDocument;
class TWorker;

// The folder of the recovery files. Empty until the program (or a test) sets it: windows built
// without one keep no recovery files and look at none of the user's.
QString RecoveryFolder();
void SetRecoveryFolder(const QString& folder);
// The program's folder: "recovery" in the user's data folder of the application.
QString DefaultRecoveryFolder();

// What a recovery file holds.
struct TRecoveryData {
    std::string FileName;  // the rule-set file the set belongs to, as the set keeps it
    bool Unnamed = true;   // the set was never saved
    std::string SetName;   // the set's own name (Windows-1251), for the question
    QDateTime Time;        // when it was written (UTC)
    std::string Bytes;     // the rule set as a file holds it
};

// A recovery file's head (up to and with the empty line) and its whole bytes, and reading them
// back; false when the bytes are no recovery file.
std::string RecoveryHead(const TRecoveryData& data);
std::string RecoveryFileBytes(const TRecoveryData& data);
bool ParseRecoveryFile(std::string_view bytes, TRecoveryData* data);

class TRecovery : public QObject {
    Q_OBJECT
  public:
    // Starts keeping recovery files of the document in the folder (made when missing).
    TRecovery(TRuleDocument& document, const QString& folder, QObject* parent = nullptr);
    // A clean end: the recovery file is removed.
    ~TRecovery() override;

    // How often the set is written while it has unsaved changes, and the pause after the last
    // edit of a burst after which it is written (milliseconds).
    static constexpr int kPeriod = 60'000;
    static constexpr int kIdle = 3'000;
    void SetIntervals(int period, int idle);

    // Removes the lock files of editors that no longer run and left no recovery file (done at
    // the start).
    void RemoveStaleLocks();

    // This editor's recovery file and lock file.
    QString FilePath() const;
    QString LockPath() const;

    // Writes the set now: its bytes are made on this thread in slices between the window's
    // events (a small set's at once), the file is written by the writer thread.
    void WriteNow();
    // Returns once a write under way is done: the rest of its slices run here, then everything
    // asked of the writer thread so far.
    void WaitForWriter();
    // The copies of the set taken for the recovery file.
    TSetCopier& Copier() { return *copier_; }

    // Offers the recovery files of editors that no longer run, one after another, until one is
    // taken. Yes makes the recovered set the document's (modified, under its file name); No
    // deletes the file; Cancel leaves it for the next start; a file that cannot be read is reported
    // and renamed aside (".bad"). True when a set was recovered.
    bool OfferRecovery(TDialogs& dialogs, QWidget* parent);

  signals:
    // A recovery file was written (path) or could not be (the reason).
    void Written(const QString& path);
    void WriteFailed(const QString& reason);

  private:
    void OnChanged();
    void OnModifiedChanged(bool modified);
    void RemoveOwn();
    // Has the writer thread write a recovery file of the set's pieces under the head's data.
    void Write(std::shared_ptr<const TRecoveryData> head, std::shared_ptr<TSetPieces> set);

    TRuleDocument& doc_;
    QString folder_;
    QString id_;
    std::unique_ptr<QLockFile> lock_;
    TWorker* writer_ = nullptr;
    TSetCopier* copier_ = nullptr;
    QTimer* period_ = nullptr;
    QTimer* idle_ = nullptr;
    bool dirty_ = false;    // changed since last written
    bool written_ = false;  // the recovery file may exist
};
