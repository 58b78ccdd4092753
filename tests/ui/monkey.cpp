// The editor's monkey: seeded random sessions of the real main window (offscreen), checked after
// every step. Without options it runs the fixed seeds CI runs; a failing seed prints the seed, the
// step it failed at and the steps so far, then shrinks them to a short list that still fails.
//
//   ui_monkey                      the fixed seeds
//   ui_monkey --seed 17            one seed (replay)
//   ui_monkey --seed 17 --only 3,9,40   the steps of seed 17 with these indices only
//   ui_monkey --minutes 30         new seeds until the time is up
//   ui_monkey --soak --minutes 5   editor processes driven by the monkey, killed and recovered
//   --steps N (per session), --known (also the actions held back for known faults), --verbose
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <map>
#include <optional>

#include "monkey.h"
#include "uRecovery.h"
#include "uRuleSetType.h"

namespace {

// The seeds CI runs: a minute or so in all, every action many times over.
constexpr uint64_t kCiSeeds[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

void Print(const QString& text) {
    // The flush matters in the soak, where a child may be killed by SIGKILL at any moment: text
    // still waiting in the stdio buffer would be lost with it.
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The failure without the names and numbers it mentions, to tell it from another.
QString Kind(const QString& failure) {
    // Drops each digit and each text in «», the quotes included. «row 12 of «Sword 3» lost» shows
    // the idea with nested quotes left aside: a failure reading "row 12 lost" and one reading "row
    // 7 lost" both become "row  lost" and count as the same.
    QString kind;
    bool quoted = false;
    for (QChar c : failure) {
        if (c == QChar(0x00AB)) quoted = true;
        if (!quoted && !c.isDigit()) kind += c;
        if (c == QChar(0x00BB)) quoted = false;
    }
    return kind;
}

// The positions in keep refer to the whole session of the seed, and each must exist in it. The
// order of keep becomes the order of the steps, so a shorter list stays a subsequence of the
// session as long as keep is ascending.
std::vector<TMonkeyStep> Pick(const std::vector<TMonkeyStep>& all, const std::vector<int>& keep) {
    std::vector<TMonkeyStep> steps;
    for (int i : keep)
        steps.push_back(all[static_cast<size_t>(i)]);
    return steps;
}

// Writes the positions in the form --only reads back: 3, 9 and 40 become "3,9,40".
QString Indices(const std::vector<int>& keep) {
    QStringList list;
    for (int i : keep)
        list << QString::number(i);
    return list.join(QLatin1Char(','));
}

// Leaves out steps while the session still fails the same way (delta debugging), within a time.
std::vector<int> Shrink(const std::vector<TMonkeyStep>& all, std::vector<int> keep,
                        const QString& kind, const TMonkeyOptions& options) {
    QElapsedTimer clock;
    clock.start();
    // A candidate counts when it fails with the same Kind as the first failure. Without that
    // comparison, shrinking could wander off to another fault that leaving out steps happens to
    // provoke.
    auto fails = [&](const std::vector<int>& candidate) {
        const TMonkeyResult r = RunMonkey(Pick(all, candidate), options);
        return !r.Failure.isEmpty() && Kind(r.Failure) == kind;
    };
    // With 8 steps the first pieces left out are 4 long, then 2, then 1. A single step gives chunk
    // 0, so the loop does not run and the list comes back unchanged.
    size_t chunk = keep.size() / 2;
    // The limit of 300'000 ms, five minutes, is checked between sessions, so a session under way
    // is finished first. Stopping early is harmless to the result: keep is replaced by nothing but
    // a list that was seen to fail, so the shortest one found so far is returned.
    while (chunk >= 1 && clock.elapsed() < 300'000) {
        bool removed = false;
        for (size_t start = 0; start < keep.size() && clock.elapsed() < 300'000;) {
            std::vector<int> candidate;
            for (size_t i = 0; i < keep.size(); ++i)
                if (i < start || i >= start + chunk) candidate.push_back(keep[i]);
            // After a successful removal start stays where it is, because the steps behind the
            // piece have moved into its place. With steps 0 to 7 and chunk 2, leaving out 2 and 3
            // at start 2 puts 4 and 5 there, and they are tried next. An empty candidate is not
            // run.
            if (!candidate.empty() && fails(candidate)) {
                keep = candidate;
                removed = true;
            } else {
                start += chunk;
            }
        }
        // A size that removed something gets another pass, since a piece that was needed before
        // may have become needless. Once a pass removes nothing the size is halved, and 1 / 2
        // gives 0, which ends the loop.
        if (!removed) chunk /= 2;
    }
    return keep;
}

// One seed: true when it held. A failure is printed with its steps, then shrunk.
bool RunSeed(uint64_t seed, TMonkeyOptions options, const std::vector<int>& only, bool shrink,
             int64_t* steps) {
    // Derived from the seed alone, so a replay gets the same setting: seed 17 turns it on, seed 18
    // off. The options are a copy, so the caller's stay as they were for the next seed.
    options.DeadReferences = seed & 1;
    // The full list is made even for --only, because the indices count from its beginning. The
    // options go into its making too, so a replay should be given the same ones as the failing
    // run.
    const std::vector<TMonkeyStep> all = MonkeySteps(seed, options);
    std::vector<int> keep = only;
    // An empty list of indices stands for the whole session.
    if (keep.empty())
        for (int i = 0; i < static_cast<int>(all.size()); ++i)
            keep.push_back(i);
    const TMonkeyResult result = RunMonkey(Pick(all, keep), options);
    *steps += result.StepsRun;
    // The steps run are added to the caller's total before this, so a failed session counts in the
    // summary too. The sessions run while shrinking do not.
    if (result.Failure.isEmpty()) return true;
    Print(QStringLiteral("FAIL seed %1 at step %2: %3")
              .arg(seed)
              .arg(result.FailedStep)
              .arg(result.Failure));
    Print(QStringLiteral("steps:"));
    for (const QString& line : result.Done)
        Print(QStringLiteral("  ") + line);
    if (!shrink) return false;
    // Steps after the failing one were not needed for the failure and are cut off before
    // shrinking. FailedStep is used as a position in the list that was run: a failure at 4 keeps
    // the first 5. The minimum holds the range within keep.
    std::vector<int> tried(keep.begin(),
                           keep.begin() + std::min<size_t>(keep.size(), result.FailedStep + 1));
    const std::vector<int> shrunk = Shrink(all, tried, Kind(result.Failure), options);
    // Shrink returns indices and no result, so the short list is run once more to get its failure
    // text and its steps for printing.
    const TMonkeyResult again = RunMonkey(Pick(all, shrunk), options);
    Print(QStringLiteral("shrunk to %1 steps (replay: --seed %2 --only %3): %4")
              .arg(shrunk.size())
              .arg(seed)
              .arg(Indices(shrunk), again.Failure));
    for (const QString& line : again.Done)
        Print(QStringLiteral("  ") + line);
    return false;
}

// ---- the soak: editor processes killed at random moments and recovered ------------------------

struct TSoakLog {
    // Sets are kept here as the tags TagOf makes, not as their bytes. lastWritten and saved carry
    // over from one child to the next, as the files do; the other three fields describe one child
    // and are reset by Soak after its checks.
    QString lastWritten;               // the set of the last recovery file written
    std::map<QString, QString> saved;  // file: the set saved there last
    QString saving;                    // the set of a save begun and not reported done
    bool cleanAfterWritten = false;    // the set was saved after the last recovery write
    QStringList statesAfterWritten;    // sets the editor held after the last write
};

std::string ReadAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty. Soak relies on this when it looks into a
    // child's log that may not exist yet.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

QString TagOf(const std::string& bytes) {
    // Each byte is xored in and the product wraps modulo 2^64, so both the bytes and their order
    // count. The byte is taken as unsigned char because a negative char would be sign-extended and
    // change the upper bits as well. These tags are compared with those in the child's log, so
    // both sides must compute them alike.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ull;
    return QString::number(h, 16);
}

// Replays a child's log, line by line, on top of what is known from earlier children. The order of
// lines matters: a later "written" cancels what the states and saves before it had established.
// Lines with other first words, such as "recovered", are passed over.
void ReadLog(const QString& path, TSoakLog& log) {
    const QStringList lines = QString::fromUtf8(QByteArray::fromStdString(ReadAll(path)))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // value() gives an empty string for a word that is not there, so a short line does not
        // read past the list.
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.value(0) == QLatin1String("written")) {
            log.lastWritten = words.value(1);
            log.cleanAfterWritten = false;
            log.statesAfterWritten.clear();
        } else if (words.value(0) == QLatin1String("held") ||
                   words.value(0) == QLatin1String("state")) {
            // The tag is remembered because an autosave of this state may reach the disk without
            // its "written" line. A third word of 0 counts as clean, just as a finished save does.
            log.statesAfterWritten << words.value(1);
            if (words.value(2) == QLatin1String("0")) log.cleanAfterWritten = true;
        } else if (words.value(0) == QLatin1String("saving")) {
            // Stays set until a "saved" line follows. If it is still set at the end of the log,
            // the child was killed between the two.
            log.saving = words.value(1);
        } else if (words.value(0) == QLatin1String("saved")) {
            // The path may contain spaces, so it is everything between the first word and the
            // last: "saved /tmp/a b/x.rules 1f" gives the path "/tmp/a b/x.rules" and the tag
            // "1f".
            log.saved[line.section(QLatin1Char(' '), 1, -2)] = words.last();
            log.saving.clear();
            log.cleanAfterWritten = true;
        }
    }
}

// Runs the children one after another, kills each, checks what it left and starts the next,
// which recovers. True when every restart held.
bool Soak(const TMonkeyOptions& options, double minutes, uint64_t seed, int64_t* kills,
          int64_t* inSave, int64_t* recovered) {
    // All children work in the same folder, which is what lets each one find the files its
    // predecessor left. The directory is removed when Soak returns, also after a failure.
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("monkey"));
    QDir().mkpath(folder);
    TMonkeyRng rng(seed);
    TSoakLog log;
    // Empty before the first child, whose start is therefore not checked.
    QString expectRecovered;  // what the next child must recover ("-" for nothing)
    QElapsedTimer clock;
    clock.start();
    bool ok = true;
    for (int run = 0; ok && double(clock.elapsed()) < minutes * 60'000; ++run) {
        // One log per child, so what a child reports is not mixed with the lines of those before
        // it.
        const QString logPath = folder + QStringLiteral("/log%1.txt").arg(run);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // The child is this same program, sent into the --soak-child branch of main.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--soak-child"), QStringLiteral("--seed"),
                     QString::number(rng.Next() >> 1), QStringLiteral("--folder"), folder,
                     QStringLiteral("--log"), logPath, QStringLiteral("--steps"),
                     QString::number(options.Steps)});
        if (!child.waitForStarted()) {
            Print(QStringLiteral("FAIL soak: the editor does not start"));
            return false;
        }
        // Killed at a random moment, or just as a save begins.
        const bool atSave = rng.Chance(30);
        QElapsedTimer life;
        life.start();
        const int wait = 300 + rng.Below(2500);
        // The 20 seconds bound both ways of waiting: a child chosen to be killed at a save that
        // never logs one is killed when they are over.
        while (child.state() == QProcess::Running && life.elapsed() < 20'000) {
            // The log is polled every few milliseconds at most, in uneven pauses, so that the kill
            // can fall inside a save and at varying points of it.
            QThread::usleep(static_cast<unsigned>(200 + rng.Below(2000)));
            if (atSave) {
                if (life.elapsed() > wait && ReadAll(logPath).find("saving") != std::string::npos)
                    break;
            } else if (life.elapsed() > wait) {
                break;
            }
        }
        const bool running = child.state() == QProcess::Running;
        // SIGKILL cannot be caught, so the child runs no destructors and no handlers, and its
        // files stay exactly as that instant left them.
        if (running) ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        child.waitForFinished(10'000);
        // Both conditions are needed: the child may have ended before the state was read, or
        // normally in the short time between that and the signal. A process ended by a signal
        // reports CrashExit, which is the expected end here.
        if (!running || child.exitStatus() != QProcess::CrashExit) {
            Print(QStringLiteral("FAIL soak run %1: the editor ended by itself (%2)")
                      .arg(run)
                      .arg(child.exitCode()));
            return false;
        }
        ++*kills;
        // What the child recovered at its start.
        const std::string text = ReadAll(logPath);
        // Compares the first "recovered" line with the tag of the recovery file the previous child
        // left, or with "-" if there was none. Having no such line is no failure, as the child may
        // have been killed before it wrote one.
        if (!expectRecovered.isEmpty()) {
            const QString want = QStringLiteral("recovered ") + expectRecovered;
            QString first;
            for (const QString& line :
                 QString::fromUtf8(QByteArray::fromStdString(text)).split(QLatin1Char('\n')))
                if (line.startsWith(QStringLiteral("recovered "))) {
                    first = line;
                    break;
                }
            if (!first.isEmpty() && first != want) {
                Print(QStringLiteral("FAIL soak run %1: the start brought back «%2», the last "
                                     "autosave held «%3»")
                          .arg(run)
                          .arg(first, expectRecovered));
                ok = false;
            }
        }
        // Read after the check of the start and before the checks of the files, which need this
        // child's tags. A pending save then counts as a kill during a save. The size test counts
        // tags but neither the "-" for nothing nor the empty text of the first run.
        ReadLog(logPath, log);
        *inSave += !log.saving.isEmpty();
        *recovered += expectRecovered.size() > 1;
        // The saved files are whole: each the old set or the new one.
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.rules")})) {
            const QString path = folder + QLatin1Char('/') + name;
            const std::string bytes = ReadAll(path);
            TRuleSet set;
            if (!set.LoadFromBytes(bytes, true)) {
                Print(QStringLiteral("FAIL soak run %1: %2 is torn").arg(run).arg(name));
                ok = false;
            }
            // A file may hold the set whose save was begun but not reported, since the kill can
            // fall after the file was complete and before the "saved" line. It is then entered as
            // saved, so later runs expect it. Otherwise the tag must equal the one recorded for
            // this path, perhaps by an earlier child; a file with no record fails.
            const QString tag = TagOf(bytes);
            const auto last = log.saved.find(path);
            if (tag == log.saving) {
                log.saved[path] = tag;  // the save was done when the editor was killed
            } else if (last == log.saved.end() || last->second != tag) {
                Print(QStringLiteral("FAIL soak run %1: %2 holds neither the set saved last nor "
                                     "one being saved")
                          .arg(run)
                          .arg(name));
                ok = false;
            }
        }
        // The recovery file: the set of the last autosave, or of one that was finishing.
        const QStringList files = QDir(folder + QStringLiteral("/recovery"))
                                      .entryList({QStringLiteral("*.recovery")}, QDir::Files,
                                                 QDir::Time);  // the newest, offered first
        // Stands unless a readable recovery file is found below, and becomes what the next child
        // has to report.
        expectRecovered = QStringLiteral("-");
        if (!files.isEmpty()) {
            TRecoveryData data;
            const std::string bytes =
                ReadAll(folder + QStringLiteral("/recovery/") + files.first());
            if (!ParseRecoveryFile(bytes, &data)) {
                Print(QStringLiteral("FAIL soak run %1: the recovery file is torn").arg(run));
                ok = false;
            } else {
                const QString tag = TagOf(data.Bytes);
                // The file may be newer than the last "written" line when the child was killed
                // between finishing the file and logging it. It must then hold one of the states
                // logged since that line.
                if (tag != log.lastWritten && !log.statesAfterWritten.contains(tag)) {
                    Print(QStringLiteral("FAIL soak run %1: the recovery file holds «%2», the "
                                         "last autosave «%3»")
                              .arg(run)
                              .arg(tag, log.lastWritten));
                    ok = false;
                }
                expectRecovered = tag;
                // What is on the disk is now the last autosave, whether or not it was logged, so
                // the next run is measured against it.
                log.lastWritten = tag;
            }
        } else if (!log.lastWritten.isEmpty() && !log.cleanAfterWritten && log.saving.isEmpty()) {
            // A missing recovery file is accepted if no autosave was ever logged, if the set
            // became clean after the last one, or if a save was still pending at the kill. Here
            // none of these holds.
            Print(QStringLiteral("FAIL soak run %1: the autosave «%2» is gone")
                      .arg(run)
                      .arg(log.lastWritten));
            ok = false;
        }
        if (!ok) {
            Print(QStringLiteral("the end of the editor's log:"));
            const QStringList lines =
                QString::fromUtf8(QByteArray::fromStdString(text)).split(QLatin1Char('\n'));
            // The last 25 pieces of the log: with 100 of them printing starts at 75, and with
            // fewer than 25 the maximum keeps it at 0.
            for (const QString& line : lines.mid(std::max<qsizetype>(0, lines.size() - 25)))
                Print(QStringLiteral("  ") + line);
        }
        // These belong to the child just killed. Left in place, a pending save or an old state
        // would excuse a wrong file in the next run.
        log.statesAfterWritten.clear();
        log.cleanAfterWritten = false;
        log.saving.clear();
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("one seed"),
                                        QStringLiteral("n"));
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("only these steps of the seed"),
                                        QStringLiteral("i,j,..."));
    const QCommandLineOption minutesOption(
        QStringLiteral("minutes"), QStringLiteral("new seeds for this long"), QStringLiteral("m"));
    const QCommandLineOption stepsOption(QStringLiteral("steps"),
                                         QStringLiteral("steps per session"), QStringLiteral("n"));
    const QCommandLineOption seedsOption(QStringLiteral("seeds"),
                                         QStringLiteral("the first n of the fixed seeds"),
                                         QStringLiteral("n"));
    const QCommandLineOption knownOption(QStringLiteral("known"),
                                         QStringLiteral("also the actions held back"));
    const QCommandLineOption noShrinkOption(QStringLiteral("no-shrink"),
                                            QStringLiteral("do not shrink a failure"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("print every step"));
    const QCommandLineOption soakOption(QStringLiteral("soak"),
                                        QStringLiteral("kill and recover editor processes"));
    // This option and the two after it are given by Soak to the processes it starts.
    const QCommandLineOption childOption(QStringLiteral("soak-child"),
                                         QStringLiteral("(the soak's editor process)"));
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("(soak)"),
                                          QStringLiteral("path"));
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("(soak)"),
                                       QStringLiteral("path"));
    parser.addOptions({seedOption, onlyOption, minutesOption, stepsOption, seedsOption, knownOption,
                       noShrinkOption, verboseOption, soakOption, childOption, folderOption,
                       logOption});
    // Ends the program itself on --help or an unknown option.
    parser.process(app);

    TMonkeyOptions options;
    if (parser.isSet(stepsOption)) options.Steps = parser.value(stepsOption).toInt();
    options.Known = parser.isSet(knownOption);
    options.Verbose = parser.isSet(verboseOption);
    // 0 when the option is absent or not a number; the soak then takes 1, while the other modes
    // ask isSet instead.
    const uint64_t seed = parser.value(seedOption).toULongLong();

    // Comes before the other modes because a child is also given --seed and --steps, which would
    // otherwise be taken for a replay.
    if (parser.isSet(childOption)) {
        // Runs until killed: session after session on the same files, recovering at the start.
        options.Folder = parser.value(folderOption);
        QFile log(parser.value(logOption));
        if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return 2;
        // The session gets the bare descriptor, which log owns, so log has to stay open until
        // RunMonkey returns. Bytes written to a descriptor are with the system and outlive the
        // killed process.
        options.LogFd = log.handle();
        // The session has to last longer than the parent waits, since a child that ends by itself
        // fails the soak.
        options.Steps = 100'000;
        const TMonkeyResult r = RunMonkey(MonkeySteps(seed, options), options);
        if (!r.Failure.isEmpty()) {
            Print(QStringLiteral("FAIL soak child seed %1 at step %2: %3")
                      .arg(seed)
                      .arg(r.FailedStep)
                      .arg(r.Failure));
            for (const QString& line : r.Done.mid(std::max<qsizetype>(0, r.Done.size() - 30)))
                Print(QStringLiteral("  ") + line);
        }
        // Reached when the session ended before the kill, with or without a failure. The parent
        // prints this code in its own message.
        return 3;
    }

    const double minutes = parser.value(minutesOption).toDouble();
    int64_t steps = 0;
    if (parser.isSet(soakOption)) {
        int64_t kills = 0, inSave = 0, recovered = 0;
        if (!parser.isSet(stepsOption)) options.Steps = 100'000;
        const bool ok =
            Soak(options, minutes > 0 ? minutes : 1, seed ? seed : 1, &kills, &inSave, &recovered);
        Print(QStringLiteral("soak: %1 kills (%2 during a save), %3 sets recovered, %4")
                  .arg(kills)
                  .arg(inSave)
                  .arg(recovered)
                  .arg(ok ? "held" : "FAILED"));
        return ok ? 0 : 1;
    }

    std::vector<int> only;
    for (const QString& i : parser.value(onlyOption).split(QLatin1Char(','), Qt::SkipEmptyParts))
        only.push_back(i.toInt());
    const bool shrink = !parser.isSet(noShrinkOption);
    QElapsedTimer clock;
    clock.start();
    int seeds = 0, failed = 0;
    // --seed takes precedence over --minutes, and --only has an effect in this branch alone.
    if (parser.isSet(seedOption)) {
        ++seeds;
        failed += !RunSeed(seed, options, only, shrink, &steps);
    } else if (minutes > 0) {
        // The clock gives a new starting point each time, and the seeds count up from it. A
        // failing one can still be replayed, as RunSeed prints its number.
        const uint64_t first = static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch());
        for (uint64_t s = first; double(clock.elapsed()) < minutes * 60'000; ++s, ++seeds)
            failed += !RunSeed(s, options, {}, shrink, &steps);
    } else {
        // --seeds can shorten the fixed list but not extend it: 5 runs the first five, 100 runs
        // all 24.
        size_t count = std::size(kCiSeeds);
        if (parser.isSet(seedsOption))
            count = std::min<size_t>(count, parser.value(seedsOption).toULongLong());
        for (size_t i = 0; i < count; ++i, ++seeds)
            failed += !RunSeed(kCiSeeds[i], options, {}, shrink, &steps);
    }
    Print(QStringLiteral("monkey: %1 seeds, %2 steps, %3 failed, %4 s")
              .arg(seeds)
              .arg(steps)
              .arg(failed)
              .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
    return failed == 0 ? 0 : 1;
}
