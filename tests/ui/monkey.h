// Seeded random sessions of the editor: the real main window driven by random steps of what a
// user does with keys and clicks, the window's own timers (the problem count, the autosave, the
// commit after a pause in typing) let run between the steps, and after every step the invariants
// that tie what the window shows to the set the document holds.
//
// A session is a list of steps, each an action of the table in monkey.cpp and a seed of its own
// for its choices, so a step list with steps left out still replays the rest (shrinking).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

// A small generator whose numbers are the same on every platform and library.
class TMonkeyRng {
  public:
    explicit TMonkeyRng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= result < n (0 for n <= 0).
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }

  private:
    uint64_t state_;
};

class TMonkey;

// One thing a user does. Run makes the step with the generator of the step and says in a few
// words what it did (for the step list a failure prints).
struct TMonkeyAction {
    const char* Name;
    int Weight;  // how often it is chosen, against the others
    std::function<QString(TMonkey&, TMonkeyRng&)> Run;
    // Trips a fault known and being mended elsewhere; left out unless asked for (--known).
    const char* HeldBack = nullptr;
};

struct TMonkeyStep {
    int Action = 0;
    uint64_t Seed = 0;
};

struct TMonkeyOptions {
    int Steps = 150;
    bool Known = false;  // the held-back actions too
    bool Verbose = false;
    // The session starts from a set with references to elements that are not there (odd seeds).
    bool DeadReferences = false;
    // The recovery folder and the file the session saves to; empty: a folder of its own.
    QString Folder;
    // The soak's child: every step, save and autosave written to this file descriptor.
    int LogFd = -1;
};

// The outcome of a session: empty Failure when every invariant held.
struct TMonkeyResult {
    QString Failure;
    int FailedStep = -1;  // the index in the step list, or the list's size for the end checks
    QStringList Done;     // what each step made, one line each
    int StepsRun = 0;
};

// The action table and the steps of a seed.
const std::vector<TMonkeyAction>& MonkeyActions();
std::vector<TMonkeyStep> MonkeySteps(uint64_t seed, const TMonkeyOptions& options);

// Runs one session of the steps on a fresh editor window and the monkey's own rule set.
TMonkeyResult RunMonkey(const std::vector<TMonkeyStep>& steps, const TMonkeyOptions& options);
