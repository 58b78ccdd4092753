/*
 * Passes texts to a sink in the order they were added, while several threads build them at once.
 * Pieces wait in one queue: makers fill in those given as functions, and a single writer takes the
 * front piece once it is made. One mutex guards the queue, its position and the flags. The first
 * failure stops all threads and is thrown to the caller by a later Add or by Finish. Finish must
 * be called to get everything written, since destruction alone drops what is still queued.
 */
#include "uOrderedTexts.h"

#include <new>
#include <system_error>
#include <utility>

#include "uUtils.h"

TOrderedTexts::TOrderedTexts(TSink sink, size_t makers) : sink_(std::move(sink)) {
    if (makers == 0) return;
    // Enough to keep every maker busy while the writer is behind, and no more.
    most_ = 4 * makers + 4;
    // If a thread cannot be started, Stop joins those already running and empties threads_, which
    // is what Add and Finish test to work in the calling thread instead.
    try {
        threads_.reserve(makers + 1);
        threads_.emplace_back(&TOrderedTexts::Writer, this);
        for (size_t i = 0; i < makers; ++i)
            threads_.emplace_back(&TOrderedTexts::Maker, this);
    } catch (const std::system_error&) {
        Stop();  // without threads, all is done as it is asked for
    } catch (const std::bad_alloc&) {
        Stop();
    }
}

TOrderedTexts::~TOrderedTexts() {
    Stop();
}

// Must be called without the mutex and not from a maker or the writer, which would then join
// itself. A second call finds no threads and does no harm.
void TOrderedTexts::Stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    toMake_.notify_all();
    toWrite_.notify_all();
    room_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
}

// Called from a catch block on a worker thread, so it only signals the stop and leaves the joining
// to RaiseFailure.
void TOrderedTexts::Fail() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
        stopping_ = true;
    }
    toMake_.notify_all();
    toWrite_.notify_all();
    room_.notify_all();
}

void TOrderedTexts::RaiseFailure() {
    Stop();
    // The threads are joined by now, so failure_ is read without the lock. It is not cleared, so
    // later calls throw it again.
    if (failure_) std::rethrow_exception(failure_);
}

void TOrderedTexts::Add(TMake make) {
    if (threads_.empty()) {
        std::string text;
        make(text);
        Add(std::move(text));
        return;
    }
    Push({std::move(make), {}, false});
}

void TOrderedTexts::Add(std::string text) {
    if (threads_.empty()) {
        RaiseFailure();
        sink_(text);
        return;
    }
    Push({nullptr, std::move(text), true});
}

void TOrderedTexts::Push(TPiece piece) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return stopping_ || pieces_.size() < most_; });
    if (stopping_) {
        // Stop takes the mutex itself, so holding it here would deadlock.
        lock.unlock();
        RaiseFailure();
        return;
    }
    const bool made = piece.Made;
    pieces_.push_back(std::move(piece));
    // A ready text further back needs no signal, as the writer looks at the new front after each
    // piece.
    const bool front = pieces_.size() == 1;
    lock.unlock();
    if (!made) {
        toMake_.notify_one();
    } else if (front) {
        toWrite_.notify_one();
    }
}

void TOrderedTexts::Finish() {
    if (!threads_.empty()) {
        std::unique_lock<std::mutex> lock(mutex_);
        finishing_ = true;
        toWrite_.notify_one();
        room_.wait(lock, [&] { return stopping_ || pieces_.empty(); });
    }
    // An empty queue does not mean the last text is written: the writer removes it before calling
    // the sink. The join in here waits for that call and picks up its failure.
    RaiseFailure();
}

void TOrderedTexts::Maker() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        toMake_.wait(lock, [&] {
            // Texts given as they are need no maker.
            while (unmade_ < pieces_.size() && pieces_[unmade_].Made)
                ++unmade_;
            return stopping_ || unmade_ < pieces_.size();
        });
        if (stopping_) return;
        // The writer takes a piece away only once it is made, so this one stays where it is.
        TPiece& piece = pieces_[unmade_++];
        TMake make = std::move(piece.Make);
        lock.unlock();
        try {
            make(piece.Text);
            make = nullptr;  // what it holds is let go of here, beside the other makers
        } catch (...) {
            Fail();
            return;
        }
        lock.lock();
        piece.Made = true;
        // The writer waits for the first piece only.
        if (&piece == &pieces_.front()) toWrite_.notify_one();
    }
}

void TOrderedTexts::Writer() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        toWrite_.wait(lock, [&] {
            return stopping_ || (!pieces_.empty() && pieces_.front().Made) ||
                   (finishing_ && pieces_.empty());
        });
        // A stop leaves the remaining pieces unwritten; otherwise an empty queue here means Finish
        // was called.
        if (stopping_ || pieces_.empty()) return;
        std::string text = std::move(pieces_.front().Text);
        pieces_.pop_front();
        // Removing the front moves every piece down by one, so an unmade_ of 3 becomes 2 to name
        // the same piece. It is 0 when no maker has yet stepped past a ready-made text.
        if (unmade_ > 0) --unmade_;
        lock.unlock();
        room_.notify_all();
        try {
            sink_(text);
        } catch (...) {
            Fail();
            return;
        }
        FreeText(text);
        lock.lock();
    }
}
