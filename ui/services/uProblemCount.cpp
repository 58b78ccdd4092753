#include "uProblemCount.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "uRuleDocument.h"
#include "uValidation.h"

namespace {

// The pause before another try while a step is being made (the set is half changed).
constexpr int kStepWait = 20;
// The elements a slice counts between two looks at the clock.
constexpr int64_t kStepElements = 512;

quint64 Key(TListId list, int32_t code) {
    return (quint64(uint8_t(list)) << 32) | quint32(code);
}

// The editor's list of a list of the core, which numbers them 0 to 11 in this order (the general
// data is -1).
TListId ListIdOf(RuleList list) {
    static constexpr TListId kLists[] = {liAttributes, liClasses,     liRaces,      liPerks,
                                         liTraits,     liSkillGroups, liSkills,     liWeapons,
                                         liArmors,     liItems,       liCritTables, liSpells};
    const auto i = static_cast<int32_t>(list);
    return i >= 0 && i < 12 ? kLists[i] : liGeneral;
}

}  // namespace

TProblemCounter::TProblemCounter(TRuleDocument& document, QObject* parent)
    : QObject(parent), doc_(document) {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &TProblemCounter::Start);
    slice_ = new QTimer(this);
    slice_->setSingleShot(true);
    connect(slice_, &QTimer::timeout, this, &TProblemCounter::Slice);
    connect(&doc_, &TRuleDocument::Changed, this, &TProblemCounter::Schedule);
    Schedule();
}

TProblemCounter::~TProblemCounter() = default;

void TProblemCounter::SetDelay(int milliseconds) {
    delay_ = milliseconds;
}

bool TProblemCounter::Pending() const {
    return timer_->isActive() || steps_ != nullptr;
}

bool TProblemCounter::Marked(TListId list, int32_t code) const {
    if (list == liCritFault) list = liGeneral, code = 0;  // the table is part of the general data
    return marks_.contains(Key(list, code));
}

QString TProblemCounter::Text(int64_t count) {
    return count > 0 ? QStringLiteral("Ошибок: %1").arg(count) : QStringLiteral("Ошибок нет");
}

void TProblemCounter::Schedule() {
    // A count under way is of a set that is no more (and may be gone).
    slice_->stop();
    steps_.reset();
    const bool large = doc_.Set().ElementCount() > inlineLimit_;
    timer_->start(large ? std::max(delay_, kLargeDelay) : delay_);
}

void TProblemCounter::CountNow() {
    timer_->stop();
    slice_->stop();
    steps_.reset();
    Apply(CountProblems(doc_.Set(), true));
}

void TProblemCounter::Start() {
    const int64_t elements = doc_.Set().ElementCount();
    if (elements <= inlineLimit_) {
        QElapsedTimer took;
        took.start();
        CountNow();
        // Too long for the window on this machine: a set this large is counted in slices from
        // now on.
        if (took.nsecsElapsed() > inlineBudget_)
            inlineLimit_ = std::min(inlineLimit_, elements - 1);
        return;
    }
    // Counted on the set itself, a slice at a time between the window's events.
    steps_ = std::make_unique<TProblemCountSteps>(doc_.Set(), true);
    revision_ = doc_.Revision();
    Slice();
}

void TProblemCounter::Slice() {
    if (!steps_) return;
    if (doc_.Changing()) {
        slice_->start(kStepWait);
        return;
    }
    if (doc_.Revision() != revision_) {  // the set changed since the count began: anew
        steps_ = std::make_unique<TProblemCountSteps>(doc_.Set(), true);
        revision_ = doc_.Revision();
    }
    QElapsedTimer took;
    took.start();
    bool done = false;
    if (sliceElements_ > 0) {
        done = steps_->Step(sliceElements_);
    } else {
        do
            done = steps_->Step(kStepElements);
        while (!done && took.nsecsElapsed() < kSliceBudget);
    }
    if (!done) {
        slice_->start(0);
        return;
    }
    const TProblemCount count = steps_->Take();
    steps_.reset();
    Apply(count);
}

void TProblemCounter::Apply(const TProblemCount& count) {
    marks_.clear();
    marks_.reserve(static_cast<qsizetype>(count.Elements.size()) + 1);
    for (const auto& [list, code] : count.Elements)
        marks_.insert(Key(ListIdOf(list), code));
    if (count.General) marks_.insert(Key(liGeneral, 0));
    // The number the validation reports: the faults of the set once its reference check has
    // repaired it. A dead reference is no fault of its own (the check repairs it), only what is
    // missing once it is cleared; its element is marked all the same.
    count_ = count.Faults;
    emit Counted(count_);
}
