// The live count of the set's problems: after every change of the document (an edit, an add, a
// delete, an undo, a redo, another set) and a short pause, the set is checked as the validation
// would check it, without changing a byte of it, and the tool bar's counter and the marks of the
// tree follow. A set of up to kInlineLimit elements is counted at once (about 10 ms at the limit,
// lowered where a count takes longer than kInlineBudget); a larger one is counted on the set
// itself a slice at a time between the window's events (TProblemCountSteps), each slice holding
// the window about 2 ms, so no copy of the set is ever made and the window never waits for the
// count. A change of the set drops a count under way: only the count of the set as it is now is
// shown.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

#include "uRuleKinds.h"

struct TProblemCount;
class TProblemCountSteps;
class TRuleDocument;

class TProblemCounter : public QObject {
    Q_OBJECT
  public:
    explicit TProblemCounter(TRuleDocument& document, QObject* parent = nullptr);
    ~TProblemCounter() override;

    // The pause after the last change before the count (milliseconds), and after it for a set
    // counted on the other thread.
    static constexpr int kDelay = 250;
    static constexpr int kLargeDelay = 1000;
    static constexpr int64_t kInlineLimit = 100'000;
    // The longest a count may hold the window (nanoseconds). A machine slower than the limit was
    // chosen for counts a set of the size that took longer on the other thread from then on.
    static constexpr qint64 kInlineBudget = 10'000'000;
    void SetDelay(int milliseconds);
    void SetInlineLimit(int64_t elements) { inlineLimit_ = elements; }
    int64_t InlineLimit() const { return inlineLimit_; }
    void SetInlineBudget(qint64 nanoseconds) { inlineBudget_ = nanoseconds; }

    // The faults found by the last count, as many as a validation would report, -1 before the
    // first.
    int64_t Count() const { return count_; }
    // Whether a count is due or under way (the shown one may be behind the set).
    bool Pending() const;
    // Whether an element (liGeneral with code 0 for the general data) had a problem.
    bool Marked(TListId list, int32_t code) const;

    // Counts now, at once, whatever the size.
    void CountNow();
    // Whether a count of a large set is under way, in slices.
    bool Counting() const { return steps_ != nullptr; }
    // How long a slice may hold the window (nanoseconds), or, for a test, a fixed number of
    // elements a slice (0: by the time).
    static constexpr qint64 kSliceBudget = 2'000'000;
    void SetSliceElements(int64_t elements) { sliceElements_ = elements; }

    // The counter's text: "Ошибок: N", or "Ошибок нет".
    static QString Text(int64_t count);

  signals:
    // A count is done (its result differs or not).
    void Counted(int64_t count);

  private:
    void Schedule();
    void Start();
    void Slice();
    void Apply(const TProblemCount& count);

    TRuleDocument& doc_;
    class QTimer* timer_ = nullptr;
    class QTimer* slice_ = nullptr;  // the next slice of a large count
    std::unique_ptr<TProblemCountSteps> steps_;
    quint64 revision_ = 0;  // of the set the count under way began with
    int64_t sliceElements_ = 0;
    int64_t inlineLimit_ = kInlineLimit;
    qint64 inlineBudget_ = kInlineBudget;
    int delay_ = kDelay;
    int64_t count_ = -1;
    QSet<quint64> marks_;
};
