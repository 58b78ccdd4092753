// A copy of the document's rule set as file bytes, made on the window thread a slice at a time, so
// that a set of a million elements never holds the window up for more than a few milliseconds:
// each slice writes about SliceBytes() bytes of whole elements and the next slice runs from the
// event loop. A change of the set between two slices starts the copy again, and no slice runs
// while a step is being made, so a finished copy is always the set as it was at one moment: when
// the copy finished. The recovery file of a large set takes its copy here and is written on a
// thread of its own.
#pragma once

#include <QObject>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;
class TRuleDocument;
class TSaveInPieces;

// The set's file bytes in pieces; joined they are what the set's SaveToBytes gives.
using TSetPieces = std::vector<std::string>;

class TSetCopier : public QObject {
    Q_OBJECT
  public:
    using TDone = std::function<void(std::shared_ptr<TSetPieces> pieces)>;

    explicit TSetCopier(const TRuleDocument& document, QObject* parent = nullptr);
    ~TSetCopier() override;

    // About 2 ms of the window thread's time a slice.
    static constexpr size_t kSliceBytes = size_t{2} << 20;
    size_t SliceBytes() const { return sliceBytes_; }
    void SetSliceBytes(size_t bytes) { sliceBytes_ = bytes; }

    // Asks for a copy: done is called on this thread with a copy of the set as it is at some
    // moment from now on. The first slice runs at once, so a small set is copied before this
    // returns. Requests made while a copy runs are answered by that copy.
    void Request(TDone done);
    // Drops the requests not yet answered and the copy under way.
    void Cancel();
    // Whether a copy is under way.
    bool Busy() const;
    // Runs the rest of a copy under way now, on this thread (a clean end, a test).
    void Finish();

  private:
    void Slice();
    void Restart();

    const TRuleDocument& doc_;
    QTimer* next_ = nullptr;  // the next slice
    size_t sliceBytes_ = kSliceBytes;
    std::vector<TDone> waiting_;
    std::unique_ptr<TSaveInPieces> save_;
    quint64 revision_ = 0;  // of the set the copy under way began with
};
