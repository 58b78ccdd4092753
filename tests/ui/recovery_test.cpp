// Crash recovery: the recovery file while a set has unsaved changes and its removal once they are
// saved or the editor ends cleanly; the offer at the next start (Yes, No, Cancel, a file of an
// editor that still runs, bad and foreign files); and the real program killed with SIGKILL, its set
// brought back byte for byte.
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include "uEditorTestKit.h"
#include "uRecovery.h"
#include "uRuleDocument.h"

namespace {

QString FileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

std::string Bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

void WriteBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

QStringList Listing(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The sample set as a recovery file of the named rule-set file would hold it.
TRecoveryData SampleData(const std::string& fileName, bool unnamed) {
    TRecoveryData data;
    auto set = SampleSet();
    set->Name = W("Набор, что был открыт");
    set->Items.GetByIndex(0)->Name.clear();  // an empty text comes back empty, not as a default
    data.Bytes = set->SaveToBytes();
    data.FileName = fileName;
    data.Unnamed = unnamed;
    data.SetName = set->Name;
    data.Time = QDateTime(QDate(2026, 3, 5), QTime(14, 30, 15), Qt::UTC);
    return data;
}

void Rename(const char* name) {
    TRuleChange step(RuleDocument(), QStringLiteral("имя"));
    step.General().Name = W(name);
    step.Commit();
}

}  // namespace

class RecoveryTest : public QObject {
    Q_OBJECT
  private slots:
    void headRoundTrip() {
        for (bool unnamed : {false, true}) {
            const TRecoveryData data = SampleData("/дом/правила \xff.rules", unnamed);
            TRecoveryData read;
            QVERIFY(ParseRecoveryFile(RecoveryFileBytes(data), &read));
            QCOMPARE(read.FileName, data.FileName);
            QCOMPARE(read.Unnamed, unnamed);
            QCOMPARE(read.SetName, data.SetName);
            QCOMPARE(read.Time, data.Time);
            QVERIFY(read.Bytes == data.Bytes);
        }
    }

    void notRecoveryFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("rule-set file") << QByteArray::fromStdString(SampleSet()->SaveToBytes());
        QTest::newRow("head cut") << QByteArray("YART-RECOVERY 1\ntime=2026-01-01T00:00:00Z\n");
        QTest::newRow("no time") << QByteArray("YART-RECOVERY 1\nunnamed=0\n\nxyz");
        QTest::newRow("bad time") << QByteArray("YART-RECOVERY 1\ntime=вчера\nunnamed=0\n\nx");
        QTest::newRow("bad flag") << QByteArray(
            "YART-RECOVERY 1\ntime=2026-01-01T00:00:00Z\n"
            "unnamed=2\n\nx");
        QTest::newRow("line without key")
            << QByteArray("YART-RECOVERY 1\ntime=2026-01-01T00:00:00Z\nunnamed=0\nx\n\ny");
        QTest::newRow("other version") << QByteArray(
            "YART-RECOVERY 2\n"
            "time=2026-01-01T00:00:00Z\nunnamed=0\n\nx");
    }
    void notRecoveryFiles() {
        QFETCH(QByteArray, bytes);
        TRecoveryData read;
        QVERIFY(!ParseRecoveryFile(bytes.toStdString(), &read));
    }

    // Written while the set has unsaved changes, after a burst of edits; removed when it is saved
    // and again at a clean end.
    void writtenWhileModifiedRemovedWhenSaved() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("recovery"));
        const QString rules = dir.filePath(QStringLiteral("набор.rules"));
        ResetRuleSet(SampleSet());
        RuleDocument().Save(QFile::encodeName(rules).toStdString());
        {
            TRecovery recovery(RuleDocument(), folder);
            recovery.SetIntervals(60'000, 20);
            QSignalSpy written(&recovery, &TRecovery::Written);
            QTest::qWait(100);
            QVERIFY(!QFile::exists(recovery.FilePath()));  // nothing unsaved yet
            Rename("Первое");
            Rename("Второе");
            QTRY_COMPARE(written.size(), 1);  // one write for the burst
            TRecoveryData data;
            QVERIFY(ParseRecoveryFile(Bytes(recovery.FilePath()), &data));
            QVERIFY(data.Bytes == RuleDocument().Set().SaveToBytes());
            QCOMPARE(QFile::decodeName(data.FileName.c_str()), rules);
            QVERIFY(!data.Unnamed);
            QVERIFY(qAbs(data.Time.secsTo(QDateTime::currentDateTimeUtc())) < 60);

            RuleDocument().Save(QFile::encodeName(rules).toStdString());
            recovery.WaitForWriter();
            QVERIFY(!QFile::exists(recovery.FilePath()));

            RuleDocument().Undo();  // unsaved again
            recovery.WriteNow();
            recovery.WaitForWriter();
            QVERIFY(QFile::exists(recovery.FilePath()));
            QVERIFY(QFile::exists(recovery.LockPath()));
        }
        QCOMPARE(Listing(folder), QStringList());  // the clean end removes the file and the lock
    }

    // A write whose copy of the set is still being made when the set is saved is dropped: no
    // recovery file of changes that are saved already is left behind.
    void saveDuringTheCopyLeavesNoFile() {
        QTemporaryDir dir;
        ResetRuleSet(SampleSet());
        Rename("Изменённый");
        TRecovery recovery(RuleDocument(), dir.filePath(QStringLiteral("recovery")));
        recovery.Copier().SetSliceBytes(1);  // a slice an element
        recovery.WriteNow();
        QVERIFY(recovery.Copier().Busy());
        RuleDocument().Save(
            QFile::encodeName(dir.filePath(QStringLiteral("набор.rules"))).toStdString());
        QVERIFY(!recovery.Copier().Busy());
        QTest::qWait(20);
        recovery.WaitForWriter();
        QVERIFY(!QFile::exists(recovery.FilePath()));
    }

    // Two editors at once keep two files; neither is offered to the other while both run.
    void editorsAtOnceKeepTheirOwnFiles() {
        QTemporaryDir dir;
        ResetRuleSet(SampleSet());
        Rename("Изменённый");
        TRecovery first(RuleDocument(), dir.path());
        QTest::qWait(2);  // another start moment
        TRecovery second(RuleDocument(), dir.path());
        QVERIFY(first.FilePath() != second.FilePath());
        first.WriteNow();
        second.WriteNow();
        first.WaitForWriter();
        second.WaitForWriter();
        QVERIFY(QFile::exists(first.FilePath()) && QFile::exists(second.FilePath()));
        TScriptedDialogs dialogs;
        dialogs.confirmAnswers = {TDialogs::Yes, TDialogs::Yes};
        QVERIFY(!second.OfferRecovery(dialogs, nullptr));
        QCOMPARE(dialogs.Total(), 0);
        QVERIFY(QFile::exists(first.FilePath()));
    }

    // The offer at the start: a file whose editor is gone (no lock left) is offered; Yes brings
    // its set back modified under its file name, No deletes it; a bad file is reported and kept
    // aside; files that are no recovery files are left alone.
    void offerAtStart_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("unnamed");
        QTest::newRow("yes") << int(TDialogs::Yes) << false;
        QTest::newRow("yes, never saved") << int(TDialogs::Yes) << true;
        QTest::newRow("no") << int(TDialogs::No) << false;
        QTest::newRow("cancel") << int(TDialogs::Cancel) << false;
    }
    void offerAtStart() {
        QFETCH(int, answer);
        QFETCH(bool, unnamed);
        const bool yes = answer == TDialogs::Yes;
        QTemporaryDir dir;
        ResetRuleSet(SampleSet());
        const std::string before = RuleDocument().Set().SaveToBytes();
        const TRecoveryData data = SampleData("/правила/мой.rules", unnamed);
        const QString orphan = dir.filePath(QStringLiteral("77-1.recovery"));
        WriteBytes(orphan, RecoveryFileBytes(data));
        const QString bad = dir.filePath(QStringLiteral("78-1.recovery"));
        WriteBytes(bad, "YART-RECOVERY 1\ntime=2026-01-01T00:00:00Z\nunnamed=0\n\nне набор");
        {
            QFile newer(bad);  // the newer one comes first
            QVERIFY(newer.open(QIODevice::ReadWrite));
            QVERIFY(newer.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                      QFileDevice::FileModificationTime));
        }
        WriteBytes(dir.filePath(QStringLiteral("заметки.txt")), "чужой файл");

        TEditor e;
        TRecovery recovery(RuleDocument(), dir.path());
        e.dialogs->confirmAnswers = {TDialogs::Answer(answer)};
        QCOMPARE(recovery.OfferRecovery(*e.dialogs, e.form.get()), yes);

        QCOMPARE(e.dialogs->errors.size(), 1);
        QVERIFY(e.dialogs->errors[0].contains(bad));
        QVERIFY(QFile::exists(bad + QStringLiteral(".bad")));
        QCOMPARE(e.dialogs->confirms.size(), 1);
        const QString name = unnamed ? QStringLiteral("Набор, что был открыт")
                                     : QStringLiteral("/правила/мой.rules");
        const QString when =
            QLocale().toString(data.Time.toLocalTime(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        QCOMPARE(e.dialogs->confirms[0],
                 QStringLiteral("Восстановить несохраненные изменения набора правил «") + name +
                     QStringLiteral("» от ") + when + QStringLiteral("?"));
        recovery.WaitForWriter();
        QCOMPARE(QFile::exists(orphan), answer == TDialogs::Cancel);  // kept for the next start
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("заметки.txt"))));
        if (yes) {
            QVERIFY(RuleDocument().Set().SaveToBytes() == data.Bytes);
            QVERIFY(RuleDocument().Modified());
            QCOMPARE(RuleDocument().Unnamed(), unnamed);
            QCOMPARE(RuleDocument().FileName(), data.FileName);
            // Kept in this editor's own file from now on.
            TRecoveryData own;
            QVERIFY(ParseRecoveryFile(Bytes(recovery.FilePath()), &own));
            QVERIFY(own.Bytes == data.Bytes);
        } else {
            QVERIFY(RuleDocument().Set().SaveToBytes() == before);
        }
    }

    // What is no regular file is never read: a link to an endless device, a link to a good
    // recovery file and a FIFO are set aside at once, before anything else is asked, and the
    // good file beside them is still offered.
    void oddFilesAreSetAsideUnread() {
        QTemporaryDir dir;
        ResetRuleSet(SampleSet());
        const QString good = dir.filePath(QStringLiteral("70-1.recovery"));
        WriteBytes(good, RecoveryFileBytes(SampleData("/правила/мой.rules", false)));
        const QString zero = dir.filePath(QStringLiteral("71-1.recovery"));
        const QString link = dir.filePath(QStringLiteral("72-1.recovery"));
        const QString fifo = dir.filePath(QStringLiteral("73-1.recovery"));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zero));
        QVERIFY(QFile::link(good, link));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

        TEditor e;
        TRecovery recovery(RuleDocument(), dir.path());
        e.dialogs->confirmAnswers = {TDialogs::Cancel};
        QVERIFY(!recovery.OfferRecovery(*e.dialogs, e.form.get()));
        QCOMPARE(e.dialogs->errors.size(), 3);
        for (const QString& odd : {zero, link, fifo}) {
            QVERIFY2(!QFileInfo(odd).exists() && !QFileInfo(odd).isSymLink(), qPrintable(odd));
            QVERIFY(QFileInfo(odd + QStringLiteral(".bad")).isSymLink() ||
                    QFileInfo(odd + QStringLiteral(".bad")).exists());
        }
        QCOMPARE(e.dialogs->confirms.size(), 1);  // the good one
        QVERIFY(QFile::exists(good));
    }

    // The locks of editors ended by a signal do not pile up: a start removes those of processes
    // that no longer run, and keeps a running editor's and one whose recovery file waits.
    void locksOfGoneEditorsAreRemoved() {
        QTemporaryDir dir;
        ResetRuleSet(SampleSet());
        // A lock as an editor that has ended leaves it: its process number is of no process.
        QProcess gone;
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForFinished());
        const qint64 pid = gone.processId() > 0 ? gone.processId() : 999'999;
        auto leftBehind = [&](const QString& name) {
            const QString path = dir.filePath(name);
            WriteBytes(path, QStringLiteral("%1\nyart-editor\n%2\n")
                                 .arg(pid)
                                 .arg(QSysInfo::machineHostName())
                                 .toStdString());
            return path;
        };
        const QString stale = leftBehind(QStringLiteral("90-1.lock"));
        const QString waiting = leftBehind(QStringLiteral("91-1.lock"));
        WriteBytes(dir.filePath(QStringLiteral("91-1.recovery")),
                   RecoveryFileBytes(SampleData("/a.rules", false)));
        QLockFile running(dir.filePath(QStringLiteral("92-1.lock")));
        QVERIFY(running.tryLock(0));

        TRecovery recovery(RuleDocument(), dir.path());
        QVERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(waiting));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("92-1.lock"))));
        QVERIFY(QFile::exists(recovery.LockPath()));
    }

    // The program itself: it opens a file, renames the set, writes its recovery file and is
    // killed; the next start brings the set back byte for byte.
    void killedEditorIsRecovered() {
        QTemporaryDir home;
        const QString rules = home.filePath(QStringLiteral("набор.rules"));
        auto set = SampleSet();
        set->Version = std::string(FormatVersion);
        set->Stamp = 4242;  // kept as it is by the opening
        set->SaveToFile(QFile::encodeName(rules).toStdString());
        set->Name = W("Изменено перед сбоем");
        const std::string expected = set->SaveToBytes();

        QProcess editor;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("YART_AUTOSAVE_MS"), QStringLiteral("100"));
        env.insert(QStringLiteral("YART_TEST_SET_NAME"), QStringLiteral("Изменено перед сбоем"));
        editor.setProcessEnvironment(env);
        editor.start(QStringLiteral(YART_EDITOR_BIN), {rules});
        QVERIFY(editor.waitForStarted());
        const QString folder = home.filePath(QStringLiteral("data/yart/yart-editor/recovery"));
        auto recoveryFiles = [&] {
            return QDir(folder).entryList({QStringLiteral("*.recovery")}, QDir::Files);
        };
        QTRY_COMPARE_WITH_TIMEOUT(recoveryFiles().size(), 1, 60'000);
        QTRY_VERIFY_WITH_TIMEOUT(FileText(folder + QLatin1Char('/') + recoveryFiles()[0])
                                     .contains(QStringLiteral("unnamed=0")),
                                 10'000);

        ResetRuleSet(SampleSet());
        TScriptedDialogs dialogs;
        dialogs.confirmAnswers = {TDialogs::Yes};
        {
            // The editor still runs: its file is not offered.
            TRecovery other(RuleDocument(), folder);
            QVERIFY(!other.OfferRecovery(dialogs, nullptr));
            QCOMPARE(dialogs.Total(), 0);
        }

        QCOMPARE(::kill(static_cast<pid_t>(editor.processId()), SIGKILL), 0);
        QVERIFY(editor.waitForFinished());
        QCOMPARE(editor.exitStatus(), QProcess::CrashExit);

        TEditor e;
        e.dialogs->confirmAnswers = {TDialogs::Yes};
        TRecovery recovery(RuleDocument(), folder);
        QVERIFY(recovery.OfferRecovery(*e.dialogs, e.form.get()));
        QCOMPARE(e.dialogs->confirms.size(), 1);
        QVERIFY(e.dialogs->confirms[0].contains(rules));
        QVERIFY(RuleDocument().Set().SaveToBytes() == expected);
        QCOMPARE(QFile::decodeName(RuleDocument().FileName().c_str()), rules);
        QVERIFY(RuleDocument().Modified());
        QVERIFY(!RuleDocument().Unnamed());
    }
};

QTEST_MAIN(RecoveryTest)
#include "recovery_test.moc"
