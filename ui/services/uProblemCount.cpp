#include "uProblemCount.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "uRuleDocument.h"
#include "uSetCopy.h"
#include "uValidation.h"
#include "uWorker.h"

namespace {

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
    copier_ = new TSetCopier(doc_, this);
    connect(&doc_, &TRuleDocument::Changed, this, &TProblemCounter::Schedule);
    Schedule();
}

TProblemCounter::~TProblemCounter() {
    delete worker_;  // finishes a count under way; its result is never delivered
}

void TProblemCounter::SetDelay(int milliseconds) {
    delay_ = milliseconds;
}

bool TProblemCounter::Pending() const {
    return timer_->isActive() || running_;
}

bool TProblemCounter::Marked(TListId list, int32_t code) const {
    if (list == liCritFault) list = liGeneral, code = 0;  // the table is part of the general data
    return marks_.contains(Key(list, code));
}

QString TProblemCounter::Text(int64_t count) {
    return count > 0 ? QStringLiteral("Ошибок: %1").arg(count) : QStringLiteral("Ошибок нет");
}

void TProblemCounter::Schedule() {
    ++generation_;  // a count under way is of a set that is no more
    const bool large = doc_.Set().ElementCount() > inlineLimit_;
    timer_->start(large ? std::max(delay_, kLargeDelay) : delay_);
}

void TProblemCounter::CountNow() {
    timer_->stop();
    Apply(CountProblems(doc_.Set(), true));
}

void TProblemCounter::Start() {
    const int64_t elements = doc_.Set().ElementCount();
    if (elements <= inlineLimit_) {
        QElapsedTimer took;
        took.start();
        CountNow();
        // Too long for the window on this machine: a set this large is counted on the other
        // thread from now on.
        if (took.nsecsElapsed() > inlineBudget_)
            inlineLimit_ = std::min(inlineLimit_, elements - 1);
        return;
    }
    // The set is still the one copied last (a change during that copy started it again): its
    // count is under way or shown.
    if (doc_.Revision() == copied_) return;
    if (running_) {
        again_ = true;  // counted anew once the count under way ends
        return;
    }
    if (!worker_) worker_ = new TWorker(QStringLiteral("ProblemCounter"), this);
    running_ = true;
    // The set may change while it is counted: the other thread counts a copy, made here in
    // slices between the window's events. The copy is of the set as it is when it is complete.
    copier_->Request([this](std::shared_ptr<TSetPieces> pieces) {
        copied_ = doc_.Revision();
        const quint64 generation = generation_;
        worker_->Post([this, pieces, generation] {
            auto result = std::make_shared<TProblemCount>();
            {
                TRuleSet copy;
                if (copy.LoadFromBytes(TSaveInPieces::Join(std::move(*pieces)), true))
                    *result = CountProblems(copy, true);
            }
            QMetaObject::invokeMethod(this, [this, result, generation] {
                running_ = false;
                const bool stale = generation != generation_;
                if (again_) {
                    again_ = false;
                    Start();
                }
                if (!stale) Apply(*result);
            });
        });
    });
}

void TProblemCounter::Apply(const TProblemCount& count) {
    marks_.clear();
    marks_.reserve(static_cast<qsizetype>(count.Elements.size()) + 1);
    for (const auto& [list, code] : count.Elements)
        marks_.insert(Key(ListIdOf(list), code));
    if (count.General) marks_.insert(Key(liGeneral, 0));
    count_ = count.Total();
    emit Counted(count_);
}
