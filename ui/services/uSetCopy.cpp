#include "uSetCopy.h"

#include <QTimer>
#include <utility>

#include "uRuleDocument.h"

namespace {

// The pause before another try while a step is being made (the set is half changed).
constexpr int kStepWait = 20;

}  // namespace

TSetCopier::TSetCopier(const TRuleDocument& document, QObject* parent)
    : QObject(parent), doc_(document) {
    next_ = new QTimer(this);
    next_->setSingleShot(true);
    connect(next_, &QTimer::timeout, this, &TSetCopier::Slice);
}

TSetCopier::~TSetCopier() = default;

void TSetCopier::Request(TDone done) {
    waiting_.push_back(std::move(done));
    if (save_) return;  // the copy under way answers it
    Restart();
    Slice();
}

void TSetCopier::Cancel() {
    next_->stop();
    waiting_.clear();
    save_.reset();
}

bool TSetCopier::Busy() const {
    return save_ != nullptr;
}

void TSetCopier::Finish() {
    // A step half made is not copied; a clean end or a test does not wait on a step anyway.
    while (save_ && !doc_.Changing()) {
        next_->stop();
        Slice();
    }
}

void TSetCopier::Restart() {
    save_ = std::make_unique<TSaveInPieces>(doc_.Set());
    revision_ = doc_.Revision();
}

void TSetCopier::Slice() {
    if (!save_) return;
    if (doc_.Changing()) {
        next_->start(kStepWait);
        return;
    }
    if (doc_.Revision() != revision_) Restart();  // the set changed since the copy began
    if (!save_->Step(sliceBytes_)) {
        next_->start(0);
        return;
    }
    auto pieces = std::make_shared<TSetPieces>(save_->TakePieces());
    save_.reset();
    std::vector<TDone> waiting;
    waiting.swap(waiting_);
    for (const TDone& done : waiting)
        done(pieces);
}
