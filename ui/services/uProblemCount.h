// The live count of the set's problems: after every change of the document (an edit, an add, a
// delete, an undo, a redo, another set) and a short pause, the set is checked as the validation
// would check it, without changing a byte of it, and the tool bar's counter and the marks of the
// tree follow. A set of up to kInlineLimit elements is counted on the GUI thread (about 10 ms at
// the limit, lowered where a count takes longer than kInlineBudget); a larger one is copied in
// short slices between the window's events (TSetCopier) and counted on the copy on a thread of its
// own, so the window never waits for it. A count is shown only while the set is still the one
// counted: a count overtaken by a change is dropped.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include "uRuleKinds.h"

struct TProblemCount;
class TRuleDocument;
class TSetCopier;
class TWorker;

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

    // The problems found by the last count, -1 before the first.
    int64_t Count() const { return count_; }
    // Whether a count is due or under way (the shown one may be behind the set).
    bool Pending() const;
    // Whether an element (liGeneral with code 0 for the general data) had a problem.
    bool Marked(TListId list, int32_t code) const;

    // Counts now, on this thread, whatever the size.
    void CountNow();
    // The copies of a large set taken for its counts.
    TSetCopier& Copier() { return *copier_; }

    // The counter's text: "Ошибок: N", or "Ошибок нет".
    static QString Text(int64_t count);

  signals:
    // A count is done (its result differs or not).
    void Counted(int64_t count);

  private:
    void Schedule();
    void Start();
    void Apply(const TProblemCount& count);

    TRuleDocument& doc_;
    class QTimer* timer_ = nullptr;
    TWorker* worker_ = nullptr;
    TSetCopier* copier_ = nullptr;
    int64_t inlineLimit_ = kInlineLimit;
    qint64 inlineBudget_ = kInlineBudget;
    int delay_ = kDelay;
    int64_t count_ = -1;
    QSet<quint64> marks_;
    bool running_ = false;  // a copy or a count on the other thread under way
    bool again_ = false;    // the set changed while it ran
    quint64 generation_ = 0;
    quint64 copied_ = ~quint64{0};  // the document's revision when the last copy was complete
};
