#include "uRecovery.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <exception>
#include <functional>

#include "uDialogs.h"
#include "uFiles.h"
#include "uQtText.h"
#include "uRuleDocument.h"
#include "uWorker.h"

namespace {

constexpr char kMagic[] = "YART-RECOVERY 1";
const QString kSuffix = QStringLiteral(".recovery");

QString& Folder() {
    static QString folder;
    return folder;
}

std::string Hex(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex().toStdString();
}

// Reads a recovery file as a rule set's file is read: only a regular file (never through a link,
// which has no business in the folder), bounded by its size and the limit; false when it cannot
// be read, memory running out included.
bool ReadWhole(const QString& path, std::string* bytes) {
    try {
        *bytes = ReadWholeFile(QFile::encodeName(path).toStdString(), {.FollowLinks = false});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// A name beside the file that no file has yet, to keep a bad recovery file aside.
QString AsideName(const QString& path) {
    QString aside = path + QStringLiteral(".bad");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".bad%1").arg(n);
    return aside;
}

QString ShownName(const TRecoveryData& data) {
    if (!data.Unnamed && !data.FileName.empty())
        return QFile::decodeName(QByteArray::fromStdString(data.FileName));
    if (!data.SetName.empty()) return ToQt(data.SetName);
    return QStringLiteral("без имени");
}

}  // namespace

QString RecoveryFolder() {
    return Folder();
}

void SetRecoveryFolder(const QString& folder) {
    Folder() = folder;
}

QString DefaultRecoveryFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/recovery");
}

std::string RecoveryHead(const TRecoveryData& data) {
    std::string out = kMagic;
    out += "\ntime=" + data.Time.toUTC().toString(Qt::ISODateWithMs).toStdString();
    out += "\nunnamed=" + std::string(data.Unnamed ? "1" : "0");
    out += "\nfile=" + Hex(data.FileName);
    out += "\nname=" + Hex(data.SetName);
    out += "\n\n";
    return out;
}

std::string RecoveryFileBytes(const TRecoveryData& data) {
    std::string out = RecoveryHead(data);
    out.reserve(out.size() + data.Bytes.size());
    out += data.Bytes;
    return out;
}

bool ParseRecoveryFile(std::string_view bytes, TRecoveryData* data) {
    const size_t end = bytes.find("\n\n");
    if (end == std::string_view::npos || end > 64 * 1024) return false;
    const QList<QByteArray> lines =
        QByteArray(bytes.data(), static_cast<qsizetype>(end)).split('\n');
    if (lines.isEmpty() || lines[0] != kMagic) return false;
    TRecoveryData read;
    bool hasTime = false, hasUnnamed = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf('=');
        if (eq <= 0) return false;
        const QByteArray key = lines[i].left(eq), value = lines[i].mid(eq + 1);
        if (key == "time") {
            read.Time = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODateWithMs);
            hasTime = read.Time.isValid();
        } else if (key == "unnamed") {
            if (value != "0" && value != "1") return false;
            read.Unnamed = value == "1";
            hasUnnamed = true;
        } else if (key == "file") {
            read.FileName = QByteArray::fromHex(value).toStdString();
        } else if (key == "name") {
            read.SetName = QByteArray::fromHex(value).toStdString();
        }  // keys of later versions are passed over
    }
    if (!hasTime || !hasUnnamed) return false;
    read.Bytes.assign(bytes.substr(end + 2));
    *data = std::move(read);
    return true;
}

TRecovery::TRecovery(TRuleDocument& document, const QString& folder, QObject* parent)
    : QObject(parent), doc_(document), folder_(folder) {
    QDir().mkpath(folder_);
    RemoveStaleLocks();
    // The process and the moment it started: unique among the editors of this user, also when a
    // process number comes again after a restart.
    id_ = QStringLiteral("%1-%2")
              .arg(QCoreApplication::applicationPid())
              .arg(QDateTime::currentMSecsSinceEpoch());
    // Each window of one editor keeps a file of its own.
    static int windows = 0;
    if (++windows > 1) id_ += QStringLiteral("-%1").arg(windows);
    lock_ = std::make_unique<QLockFile>(LockPath());
    lock_->setStaleLockTime(0);  // held as long as the editor runs
    lock_->tryLock(0);

    writer_ = new TWorker(QStringLiteral("RecoveryWriter"), this);
    copier_ = new TSetCopier(doc_, this);
    // A recovery file that cannot be written costs nothing of the user's work yet: it is told on
    // the terminal, and the next write tries again.
    connect(this, &TRecovery::WriteFailed, this, [](const QString& reason) {
        qWarning("yart-editor: файл восстановления не записан: %s", qUtf8Printable(reason));
    });

    period_ = new QTimer(this);
    period_->setInterval(kPeriod);
    connect(period_, &QTimer::timeout, this, [this] {
        if (dirty_ && doc_.Modified()) WriteNow();
    });
    period_->start();
    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    idle_->setInterval(kIdle);
    connect(idle_, &QTimer::timeout, this, [this] {
        if (dirty_ && doc_.Modified()) WriteNow();
    });
    connect(&doc_, &TRuleDocument::Changed, this, &TRecovery::OnChanged);
    connect(&doc_, &TRuleDocument::ModifiedChanged, this, &TRecovery::OnModifiedChanged);
    // A set that is already modified (a new one) is kept from the start.
    dirty_ = doc_.Modified();
}

TRecovery::~TRecovery() {
    copier_->Cancel();  // the file goes anyway
    writer_->Wait();
    if (written_) QFile::remove(FilePath());
    delete writer_;
    lock_->unlock();
}

void TRecovery::SetIntervals(int period, int idle) {
    period_->setInterval(period);
    idle_->setInterval(idle);
}

QString TRecovery::FilePath() const {
    return folder_ + QLatin1Char('/') + id_ + kSuffix;
}

void TRecovery::RemoveStaleLocks() {
    // The lock of an editor ended by a signal stays behind. One whose editor no longer runs is
    // taken and so removed, unless a recovery file beside it waits for the offer, which takes it.
    const QDir dir(folder_);
    for (const QString& name :
         dir.entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        if (QFileInfo::exists(path.chopped(5) + kSuffix)) continue;
        QLockFile stale(path);
        stale.setStaleLockTime(0);
        if (stale.tryLock(0)) stale.unlock();
    }
}

QString TRecovery::LockPath() const {
    return folder_ + QLatin1Char('/') + id_ + QStringLiteral(".lock");
}

void TRecovery::WaitForWriter() {
    copier_->Finish();
    writer_->Wait();
}

void TRecovery::OnChanged() {
    dirty_ = true;
    if (doc_.Modified()) idle_->start();
}

void TRecovery::OnModifiedChanged(bool modified) {
    if (modified) return;
    // Saved, or another set came unmodified: nothing is left to recover.
    dirty_ = false;
    idle_->stop();
    RemoveOwn();
}

void TRecovery::WriteNow() {
    dirty_ = false;
    idle_->stop();
    copier_->Request([this](std::shared_ptr<TSetPieces> pieces) {
        // The head as the set is when its bytes are complete.
        auto head = std::make_shared<TRecoveryData>();
        head->FileName = doc_.FileName();
        head->Unnamed = doc_.Unnamed();
        head->SetName = doc_.Set().Name;
        head->Time = QDateTime::currentDateTimeUtc();
        Write(std::move(head), std::move(pieces));
    });
}

void TRecovery::Write(std::shared_ptr<const TRecoveryData> head, std::shared_ptr<TSetPieces> set) {
    written_ = true;
    writer_->Post([this, head, set, path = FilePath()] {
        try {
            TAtomicFile file(QFile::encodeName(path).toStdString());
            file.Write(RecoveryHead(*head));
            for (const std::string& piece : *set)
                file.Write(piece);
            file.Commit();
            emit Written(path);
        } catch (const std::exception& error) {
            emit WriteFailed(QString::fromUtf8(error.what()));
        }
        // The pieces' memory serves the next copy: the copy of a large set then writes into
        // memory the editor has, not into fresh pages.
        if (set.use_count() == 1) {
            for (std::string& piece : *set)
                TWriter::GiveBack(std::move(piece));
        }
    });
}

void TRecovery::RemoveOwn() {
    copier_->Cancel();  // a copy under way is of changes that are saved or dropped now
    if (!written_) return;
    written_ = false;
    writer_->Post([path = FilePath()] { QFile::remove(path); });
}

bool TRecovery::OfferRecovery(TDialogs& dialogs, QWidget* parent) {
    const QDir dir(folder_);
    // Newest first; what is no regular file (a link, a device) is listed too, to be set aside.
    const QStringList names = dir.entryList({QStringLiteral("*") + kSuffix},
                                            QDir::Files | QDir::System | QDir::Hidden, QDir::Time);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (path == FilePath()) continue;
        const QString base = path.chopped(kSuffix.size());
        // Held while the file is looked at, so an editor starting at the same time passes it
        // over; taken only when its editor no longer runs.
        auto lock = std::make_shared<QLockFile>(base + QStringLiteral(".lock"));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) continue;

        TRecoveryData data;
        std::string bytes;
        auto set = std::make_unique<TRuleSet>();
        bool ok = ReadWhole(path, &bytes) && ParseRecoveryFile(bytes, &data);
        if (ok) {
            try {
                ok = set->LoadFromBytes(data.Bytes, true);  // exactly the set as it was
            } catch (const std::exception&) {
                ok = false;
            }
        }
        if (!ok) {
            const QString aside = AsideName(path);
            QFile::rename(path, aside);
            dialogs.Error(parent, QStringLiteral("Файл восстановления ") + path +
                                      QStringLiteral(" не удалось прочитать. Он отложен как ") +
                                      aside + QLatin1Char('.'));
            continue;
        }
        const QString when =
            QLocale().toString(data.Time.toLocalTime(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        const QString question = QStringLiteral(
                                     "Восстановить несохраненные изменения набора "
                                     "правил «") +
                                 ShownName(data) + QStringLiteral("» от ") + when +
                                 QStringLiteral("?");
        // Enter takes the set back; Cancel (Escape, closing the box) keeps the file for the next
        // start; only No deletes it.
        const TDialogs::Answer answer = dialogs.Confirm(parent, question);
        if (answer == TDialogs::Cancel) continue;
        if (answer == TDialogs::No) {
            QFile::remove(path);
            continue;
        }
        set->FileName = data.FileName;
        set->Unnamed = data.Unnamed;
        set->Modified = true;  // modified until saved
        doc_.Replace(std::move(set));
        // This editor's own recovery file holds the set (the bytes just read are exactly it)
        // before the old one goes.
        dirty_ = false;
        idle_->stop();
        auto pieces = std::make_shared<TSetPieces>();
        pieces->push_back(std::move(data.Bytes));
        data.Time = QDateTime::currentDateTimeUtc();
        Write(std::make_shared<TRecoveryData>(std::move(data)), std::move(pieces));
        writer_->Post([path, lock] {
            QFile::remove(path);
            lock->unlock();
        });
        return true;
    }
    return false;
}
