// Texts made on several threads and handed on in the order they were asked for: the pieces of a
// long output (the JSON of a huge set) are made at the same time, and written out by a thread of
// their own while the caller reads on.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class TOrderedTexts {
  public:
    // Fills a text, on whichever thread is free.
    using TMake = std::function<void(std::string&)>;
    // Takes a text; it may keep its bytes.
    using TSink = std::function<void(std::string&)>;

    // The texts go to sink, one after another, in their order, on a thread of their own. With
    // makers 0 everything is done on the calling thread, as it is asked for.
    TOrderedTexts(TSink sink, size_t makers);
    // Stops the threads; texts not yet written are dropped.
    ~TOrderedTexts();
    TOrderedTexts(const TOrderedTexts&) = delete;
    TOrderedTexts& operator=(const TOrderedTexts&) = delete;

    // The next text, made by make. Waits while many texts are waiting to be made or written, so
    // that few are in memory at once. Raises the first failure of a maker or of the sink.
    void Add(TMake make);
    // The next text, as it is.
    void Add(std::string text);
    // Waits until every text is written; raises the first failure of a maker or of the sink.
    void Finish();

  private:
    struct TPiece {
        TMake Make;
        std::string Text;
        bool Made = false;
    };

    void Push(TPiece piece);
    void Maker();
    void Writer();
    void Fail();
    void RaiseFailure();
    void Stop();

    TSink sink_;
    std::mutex mutex_;
    std::condition_variable toMake_;   // a piece waits for a maker
    std::condition_variable toWrite_;  // the first piece is made
    std::condition_variable room_;     // a piece was written
    std::deque<TPiece> pieces_;        // from the next one to write on
    size_t unmade_ = 0;                // of those, the first that no maker has taken
    bool finishing_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    size_t most_ = 0;  // pieces in memory at most
    std::vector<std::thread> threads_;
};
