#include "uRuleDocument.h"

#include <QFile>
#include <QScopedValueRollback>
#include <algorithm>

#include "uQtText.h"
#include "uValidation.h"

namespace {

enum TOpKind : uint8_t { opEdit, opInsert, opRemove };

// One change of a step as the history keeps it: an element changed, put in or taken out at a
// place, with its record before (edit, remove) and after (edit, insert).
struct TStepOp {
    TOpKind Kind;
    TElementRef Ref;
    std::string Before;
    std::string After;
};

// The general data of a set as a record of its own: the texts with their lengths, then the
// numbers. Only the history reads it back, so it is plain and exact.
std::string GeneralRecord(const TRuleSet& set) {
    TWriter writer;
    for (const std::string* text : {&set.Version, &set.BaseVersion, &set.Name, &set.Author,
                                    &set.Description, &set.LevelName}) {
        writer.WriteUInt32(static_cast<uint32_t>(text->size()));
        writer.WriteBytes(text->data(), text->size());
    }
    writer.WriteUInt32(set.Stamp);
    for (int32_t code : {set.ArmorSkill, set.CritSkill, set.DodgeSkill, set.NaturalHand,
                         set.NaturalFoot, set.NaturalHead})
        writer.WriteInt32(code);
    std::string record = writer.Take();
    record.shrink_to_fit();
    return record;
}

void RestoreGeneral(TRuleSet& set, std::string_view record) {
    TReader reader(record);
    for (std::string* text : {&set.Version, &set.BaseVersion, &set.Name, &set.Author,
                              &set.Description, &set.LevelName}) {
        const uint32_t size = reader.ReadUInt32();
        text->assign(reinterpret_cast<const char*>(reader.ReadSpan(size)), size);
    }
    set.Stamp = reader.ReadUInt32();
    for (int32_t* code : {&set.ArmorSkill, &set.CritSkill, &set.DodgeSkill, &set.NaturalHand,
                          &set.NaturalFoot, &set.NaturalHead})
        *code = reader.ReadInt32();
}

// The code a record carries: it follows the standard flag at the head of every record.
int32_t CodeOfRecord(std::string_view record) {
    TReader reader(record);
    reader.ReadByte();
    return reader.ReadInt32();
}

}  // namespace

// ---- the steps of the history -----------------------------------------------------------------

class TRuleCommand : public QUndoCommand {
  public:
    TRuleCommand(TRuleDocument& document, const QString& text) : doc_(document) { setText(text); }
    // The history's count of bytes loses the step when the stack lets it go (it was cut off, had
    // been undone before a new step, or merged into the step before it).
    ~TRuleCommand() override { doc_.historyBytes_ -= counted_; }

    // Counts the step's bytes into the history's: when it is put on the history, and again when a
    // following step merges into it.
    void Count() {
        const size_t bytes = Bytes();
        doc_.historyBytes_ += bytes - counted_;
        counted_ = bytes;
    }

    std::vector<TStepOp> Ops;
    std::string GeneralBefore, GeneralAfter;  // both empty when the general data stayed
    struct TLastCode {
        RuleList List;
        int32_t Before, After;
    };
    std::vector<TLastCode> LastCodes;
    int MergeKey = 0;
    bool Silent = false;
    // The change is already made on the set when the step is put on the history (or put there
    // again when the history is cut short): the first redo has nothing to do.
    bool SkipRedo = true;

    int id() const override { return MergeKey > 0 ? MergeKey : -1; }

    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const TRuleCommand*>(other);
        if (doc_.rebuilding_ || Ops.size() != 1 || next->Ops.size() != 1 || Ops[0].Kind != opEdit ||
            next->Ops[0].Kind != opEdit || Ops[0].Ref != next->Ops[0].Ref ||
            !next->LastCodes.empty() || !LastCodes.empty() || !GeneralAfter.empty() ||
            !next->GeneralAfter.empty() || Silent != next->Silent)
            return false;
        Ops[0].After = next->Ops[0].After;
        Count();
        // Typing back what was there leaves no step at all.
        if (Ops[0].After == Ops[0].Before) setObsolete(true);
        return true;
    }

    void redo() override {
        if (SkipRedo) {
            SkipRedo = false;
            return;
        }
        Apply(true);
    }
    void undo() override { Apply(false); }

    size_t Bytes() const {
        size_t bytes = sizeof(*this) + GeneralBefore.size() + GeneralAfter.size() +
                       LastCodes.size() * sizeof(TLastCode);
        for (const TStepOp& op : Ops)
            bytes += sizeof(op) + op.Before.size() + op.After.size();
        return bytes;
    }

  private:
    // Puts the records of one side of the step back, forwards for a redo and backwards for an
    // undo, and tells the views element by element.
    // Moves the revisions of the lists the step is about: before it is applied and again after,
    // as the views hear of each element on the way and may index the lists meanwhile.
    void Touch() {
        for (const TStepOp& op : Ops)
            doc_.TouchList(op.Ref.List);
        if (!GeneralAfter.empty()) doc_.TouchList(rlGeneral);
    }

    void Apply(bool forward) {
        ++doc_.revision_;
        Touch();
        TRuleSet& set = doc_.Data();
        // The step is about the first element it leaves in place, in the order it is applied (a
        // skill group put back before its skills).
        const TAtom* focus = nullptr;
        RuleList focusList = rlNone;
        bool focusSet = false;
        const size_t n = Ops.size();
        for (size_t k = 0; k < n; ++k) {
            const TStepOp& op = Ops[forward ? k : n - 1 - k];
            const bool insert = forward ? op.Kind == opInsert : op.Kind == opRemove;
            const bool remove = forward ? op.Kind == opRemove : op.Kind == opInsert;
            const std::string& record = forward ? op.After : op.Before;
            if (remove) {
                if (doc_.Element(op.Ref) == focus) focus = nullptr;
                emit doc_.ElementAboutToBeRemoved(op.Ref);
                VisitList(set, op.Ref.List, [&](auto& list) { list.DeleteAt(op.Ref.Index); });
                emit doc_.ElementRemoved(op.Ref);
                continue;
            }
            TAtom* element = nullptr;
            if (insert) {
                VisitList(set, op.Ref.List, [&](auto& list) {
                    element = list.InsertWithCode(op.Ref.Index, CodeOfRecord(record));
                });
                TRuleDocument::Restore(*element, record);
                emit doc_.ElementInserted(op.Ref);
            } else {
                element = doc_.WritableElement(op.Ref);
                const int32_t code = element->Code;
                TRuleDocument::Restore(*element, record);
                if (element->Code != code && IsElementList(op.Ref.List))
                    VisitList(set, op.Ref.List, [](auto& list) { list.Reindex(); });
                emit doc_.ElementChanged(op.Ref, nullptr);
            }
            if (!focusSet) {
                focus = element;
                focusList = op.Ref.List;
                focusSet = true;
            }
        }
        if (!GeneralAfter.empty()) {
            RestoreGeneral(set, forward ? GeneralAfter : GeneralBefore);
            emit doc_.GeneralChanged(nullptr);
        }
        for (const TLastCode& last : LastCodes)
            VisitList(set, last.List,
                      [&](auto& list) { list.LastCode = forward ? last.After : last.Before; });
        Touch();
        TElementRef ref;
        if (focus)
            ref = doc_.RefOf(focusList, focus, focus->Code);
        else if (!GeneralAfter.empty())
            ref = {rlGeneral, 0};
        emit doc_.StepRevisited(ref);
    }

    TRuleDocument& doc_;
    size_t counted_ = 0;
};

// ---- the document -------------------------------------------------------------------------------

TRuleDocument::TRuleDocument(QObject* parent)
    : QObject(parent), set_(std::make_unique<TRuleSet>()) {
    qRegisterMetaType<TElementRef>();
    set_->Modified = false;  // an untouched start-up set is not offered for saving
    TouchAll();
    history_.setUndoLimit(kStepLimit);
    connect(&history_, &QUndoStack::indexChanged, this, &TRuleDocument::UpdateModified);
    connect(&history_, &QUndoStack::cleanChanged, this, &TRuleDocument::UpdateModified);
}

TRuleDocument::~TRuleDocument() {
    // The steps are about this set: they go first.
    history_.blockSignals(true);
    history_.clear();
}

namespace {

// The place of a list's revision: the general data, the critical-fault table, then the lists.
int RevisionSlot(RuleList list) {
    if (list == rlGeneral) return 0;
    if (list == rlCritFault) return 1;
    if (list >= 0 && list < RuleListCount) return 2 + list;
    return -1;
}

// The revisions of every document's lists come from one count, so that no two states of any
// lists ever share a revision, not even in two windows or a set made where another one was.
quint64 NextListRevision() {
    static quint64 last = 0;
    return ++last;
}

}  // namespace

quint64 TRuleDocument::ListRevision(RuleList list) const {
    const int slot = RevisionSlot(list);
    return slot < 0 ? 0 : listRevisions_[static_cast<size_t>(slot)];
}

void TRuleDocument::TouchList(RuleList list) {
    const int slot = RevisionSlot(list);
    if (slot >= 0) listRevisions_[static_cast<size_t>(slot)] = NextListRevision();
}

void TRuleDocument::TouchAll() {
    for (quint64& revision : listRevisions_)
        revision = NextListRevision();
}

void TRuleDocument::Replace(std::unique_ptr<TRuleSet> set) {
    if (!set) return;
    pending_ = false;
    bornModified_ = set->Modified;
    ++revision_;
    TouchAll();
    set_ = std::move(set);
    {
        QScopedValueRollback<bool> quiet(rebuilding_, true);
        history_.clear();
    }
    emit SetReplaced();
    UpdateModified();
    emit FileNameChanged();
    emit Changed();
}

QString TRuleDocument::Open(const QString& fileName) {
    auto loaded = std::make_unique<TRuleSet>();
    bool ok = false;
    try {
        ok = loaded->LoadFromFile(QFile::encodeName(fileName).toStdString());
    } catch (const TFileError& error) {
        // The name as the user chose it, with the reason in Russian.
        return QString::fromUtf8(error.Action()) + QLatin1Char(' ') + fileName +
               QStringLiteral(": ") + QString::fromUtf8(error.Reason());
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok)
        return QStringLiteral("Файл ") + fileName +
               QStringLiteral(
                   " не является файлом набора правил ЯРТ или поврежден! Загрузка "
                   "невозможна");
    loaded->Version = std::string(FormatVersion);
    if (!MasterEdition && loaded->Stamp < 1000) loaded->Stamp = NewStamp();
    Replace(std::move(loaded));
    return {};
}

TSaveMode TRuleDocument::Save(const std::string& fileName) {
    const bool renamed = fileName != set_->FileName;
    const TSaveMode mode = set_->SaveToFile(fileName);  // on failure nothing below happens
    bornModified_ = false;
    pending_ = false;
    history_.setClean();
    UpdateModified();
    if (renamed) emit FileNameChanged();
    return mode;
}

void TRuleDocument::UpdateModified() {
    if (rebuilding_) return;  // told once the history is whole again
    bool changed = bornModified_ || pending_;
    if (!changed) {
        const int clean = history_.cleanIndex();
        const int index = history_.index();
        if (clean < 0) {
            changed = true;
        } else {
            // After the saved state, only steps that do not count. A repair the saved file
            // holds is a change when it is undone: the set then differs from the file.
            for (int i = std::min(clean, index); i < std::max(clean, index) && !changed; ++i)
                changed =
                    index < clean || !static_cast<const TRuleCommand*>(history_.command(i))->Silent;
        }
    }
    set_->Modified = changed;
    if (changed == modified_) return;
    modified_ = changed;
    emit ModifiedChanged(changed);
}

void TRuleDocument::MarkPending() {
    if (pending_) return;
    pending_ = true;
    UpdateModified();
}

void TRuleDocument::ClearPending() {
    if (!pending_) return;
    pending_ = false;
    UpdateModified();
}

void TRuleDocument::Flush() {
    if (!pending_ || flushing_ || !committer_) return;
    QScopedValueRollback<bool> once(flushing_, true);
    committer_();
}

void TRuleDocument::Undo() {
    Flush();
    if (!history_.canUndo()) return;
    history_.undo();
    emit Changed();
}

void TRuleDocument::Redo() {
    Flush();
    if (!history_.canRedo()) return;
    history_.redo();
    emit Changed();
}

void TRuleDocument::Push(std::unique_ptr<TRuleCommand> command) {
    command->Count();
    history_.push(command.release());
    Trim();
    UpdateModified();
}

// Keeps the history within its bytes: the newest steps that fit stay, the older go. The history
// is then made again from the steps that stay (their changes are on the set already).
void TRuleDocument::Trim() {
    if (historyBytes_ <= kByteLimit) return;
    const int count = history_.count();
    size_t total = 0;
    int first = count;
    while (first > 0) {
        const size_t bytes = static_cast<const TRuleCommand*>(history_.command(first - 1))->Bytes();
        if (total + bytes > kByteLimit) break;
        total += bytes;
        --first;
    }
    if (first == 0) return;
    // The latest push left no steps to redo, so the steps kept end at the present state.
    const int clean = history_.cleanIndex();
    std::vector<std::unique_ptr<TRuleCommand>> kept;
    for (int i = first; i < count; ++i) {
        const auto* old = static_cast<const TRuleCommand*>(history_.command(i));
        auto copy = std::make_unique<TRuleCommand>(*this, old->text());
        auto* source = const_cast<TRuleCommand*>(old);
        copy->Ops = std::move(source->Ops);
        copy->GeneralBefore = std::move(source->GeneralBefore);
        copy->GeneralAfter = std::move(source->GeneralAfter);
        copy->LastCodes = std::move(source->LastCodes);
        copy->MergeKey = source->MergeKey;
        copy->Silent = source->Silent;
        copy->Count();
        kept.push_back(std::move(copy));
    }
    QScopedValueRollback<bool> quiet(rebuilding_, true);
    history_.clear();
    if (clean != first) history_.resetClean();  // the saved state is gone with the old steps
    for (size_t k = 0; k < kept.size(); ++k) {
        history_.push(kept[k].release());
        if (clean == first + int(k) + 1) history_.setClean();
    }
}

// ---- elements by place
// ---------------------------------------------------------------------------

const TAtom* TRuleDocument::Element(TElementRef ref) const {
    if (ref.List == rlCritFault) return ref.Index == 0 ? &set_->CritFaultTable : nullptr;
    if (!IsElementList(ref.List)) return nullptr;
    return VisitList(std::as_const(*set_), ref.List,
                     [&](const auto& list) -> const TAtom* { return list.GetByIndex(ref.Index); });
}

TAtom* TRuleDocument::WritableElement(TElementRef ref) {
    if (ref.List == rlCritFault) return ref.Index == 0 ? &set_->CritFaultTable : nullptr;
    if (!IsElementList(ref.List)) return nullptr;
    return VisitList(*set_, ref.List,
                     [&](auto& list) -> TAtom* { return list.GetByIndex(ref.Index); });
}

TElementRef TRuleDocument::RefOf(RuleList list, const TAtom* element, int32_t code) const {
    if (!element) return {};
    if (list == rlCritFault)
        return element == &set_->CritFaultTable ? TElementRef{rlCritFault, 0} : TElementRef{};
    if (!IsElementList(list)) return {};
    return VisitList(*set_, list, [&](auto& l) -> TElementRef {
        // The element is compared by its address only, never read: it may be gone.
        const int32_t index = l.IndexOfCode(code);
        if (index >= 0 && l.GetByIndex(index) == element) return {list, index};
        for (int32_t i = 0; i < l.Count(); ++i)
            if (l.GetByIndex(i) == element) return {list, i};
        return {};
    });
}

TElementRef TRuleDocument::RefOfCode(RuleList list, int32_t code) const {
    if (!IsElementList(list)) return {};
    const int32_t index =
        VisitList(*set_, list, [&](auto& l) -> int32_t { return l.IndexOfCode(code); });
    return index < 0 ? TElementRef{} : TElementRef{list, index};
}

std::string TRuleDocument::Snapshot(const TAtom& element) {
    TWriter counter = TWriter::Counter();
    element.SaveToFile(counter);
    TWriter writer;
    writer.Reserve(counter.Size());
    element.SaveToFile(writer);
    return writer.Take();
}

void TRuleDocument::Restore(TAtom& element, std::string_view record) {
    element.SetDefaults();
    TReader reader(record);
    reader.SetExactTexts(true);
    element.LoadFromFile(reader);
}

// ---- steps of one element -------------------------------------------------------------------

bool TRuleDocument::Edit(TElementRef ref, const QString& text,
                         const std::function<void(TAtom&)>& change, int mergeKey, QObject* origin) {
    if (!Element(ref)) return false;
    TRuleChange step(*this, text, origin);
    change(step.Edit(ref));
    step.SetMergeKey(mergeKey);
    return step.Commit();
}

TElementRef TRuleDocument::Add(RuleList list, const std::function<void(TAtom&)>& init,
                               QObject* origin) {
    if (!IsElementList(list)) return {};
    TRuleChange step(*this, QString(), origin);
    TAtom& element = step.Append(list);
    if (init) init(element);
    step.SetText(QStringLiteral("добавление «%1»").arg(ToQt(element.Name)));
    const TElementRef ref = RefOf(list, &element, element.Code);
    step.Commit();
    return ref;
}

TElementRef TRuleDocument::AddCopy(TElementRef source, QObject* origin) {
    const TAtom* original = Element(source);
    if (!original || !IsElementList(source.List)) return {};
    TRuleChange step(*this, QStringLiteral("добавление копии «%1»").arg(ToQt(original->Name)),
                     origin);
    TAtom& element = step.AppendCopy(source);
    const TElementRef ref = RefOf(source.List, &element, element.Code);
    step.Commit();
    return ref;
}

void TRuleDocument::Remove(std::vector<TElementRef> elements, const QString& text, QObject* origin,
                           const std::function<void(TRuleChange&)>& first) {
    TRuleChange step(*this, text, origin);
    if (first) first(step);
    // Each place is as it was before the step: those after a place already taken out move up.
    std::vector<TElementRef> done;
    for (TElementRef ref : elements) {
        if (std::find(done.begin(), done.end(), ref) != done.end()) continue;  // named twice
        TElementRef now = ref;
        for (const TElementRef& gone : done)
            if (gone.List == ref.List && gone.Index < ref.Index) --now.Index;
        if (!Element(now)) continue;
        step.Remove(now);
        done.push_back(ref);
    }
    step.Commit();
}

bool TRuleDocument::Validate(TMessageList* messages, QObject* origin) {
    // Every record as it is before the check, end to end, so the elements it changes can be
    // told and kept as they were.
    TWriter writer;
    std::vector<size_t> ends;
    ends.reserve(static_cast<size_t>(set_->ElementCount()) + 1);
    set_->CritFaultTable.SaveToFile(writer);
    ends.push_back(writer.Size());
    ForEachList(*set_, [&](RuleList, const auto& list) {
        for (const auto& element : list) {
            element.SaveToFile(writer);
            ends.push_back(writer.Size());
        }
    });
    const std::string before = writer.Take();
    const std::string general = GeneralRecord(*set_);

    ++revision_;  // the check clears references before its step is made
    TouchAll();
    const bool clean = ::Validate(*set_, messages);

    TRuleChange step(*this, QStringLiteral("очистка ссылок на несуществующие элементы"), origin);
    step.SetSilent(true);
    size_t k = 0;
    auto check = [&](TElementRef ref, const TAtom& element) {
        const size_t start = k == 0 ? 0 : ends[k - 1];
        const std::string_view was(before.data() + start, ends[k] - start);
        ++k;
        TWriter now;
        now.Reserve(was.size());
        element.SaveToFile(now);
        if (now.Bytes() != was) step.Changed(ref, std::string(was));
    };
    check({rlCritFault, 0}, set_->CritFaultTable);
    ForEachList(*set_, [&](RuleList id, const auto& list) {
        int32_t index = 0;
        for (const auto& element : list)
            check({id, index++}, element);
    });
    if (GeneralRecord(*set_) != general) {
        // The check changed the general data already: the step keeps it as it was.
        std::string after = GeneralRecord(*set_);
        RestoreGeneral(*set_, general);
        RestoreGeneral(step.General(), after);
    }
    step.Commit();
    return clean;
}

// ---- a step being made
// ---------------------------------------------------------------------------

struct TRuleChange::TOp {
    TOpKind Kind;
    TElementRef Ref;  // the place at the time of the change
    TAtom* Element;   // the live element, none once it is taken out
    std::string Before;
    std::string After;
};

TRuleChange::TRuleChange(TRuleDocument& document, QString text, QObject* origin)
    : doc_(document), text_(std::move(text)), origin_(origin) {
    ++doc_.openSteps_;
    ++doc_.revision_;
}

TRuleChange::~TRuleChange() {
    if (!done_) Revert();
    --doc_.openSteps_;
    ++doc_.revision_;
}

TRuleChange::TOp& TRuleChange::Record(int kind, TElementRef ref, TAtom* element) {
    if (element) touched_.insert(element);
    doc_.TouchList(ref.List);
    ops_.push_back({TOpKind(kind), ref, element, {}, {}});
    return ops_.back();
}

void TRuleChange::NoteLastCode(RuleList list) {
    for (const auto& [noted, value] : lastCodes_)
        if (noted == list) return;
    lastCodes_.emplace_back(
        list, VisitList(doc_.Data(), list, [](auto& l) -> int32_t { return l.LastCode; }));
}

TAtom& TRuleChange::Edit(TElementRef ref) {
    TAtom* element = doc_.WritableElement(ref);
    Q_ASSERT(element);
    if (touched_.contains(element)) return *element;  // its record from before is kept already
    Record(opEdit, ref, element).Before = TRuleDocument::Snapshot(*element);
    return *element;
}

void TRuleChange::Changed(TElementRef ref, std::string before) {
    TAtom* element = doc_.WritableElement(ref);
    if (!element) return;
    Record(opEdit, ref, element).Before = std::move(before);
}

TRuleSet& TRuleChange::General() {
    // The whole set is handed out: any list may change through it.
    doc_.TouchAll();
    if (!general_) {
        generalBefore_ = GeneralRecord(doc_.Data());
        general_ = true;
    }
    return doc_.Data();
}

TAtom& TRuleChange::Append(RuleList list) {
    NoteLastCode(list);
    TRuleSet& set = doc_.Data();
    TAtom* element = VisitList(set, list, [](auto& l) -> TAtom* { return l.AddNew(); });
    const int32_t index = VisitList(set, list, [](auto& l) { return l.LastIndex(); });
    Record(opInsert, {list, index}, element);
    return *element;
}

TAtom& TRuleChange::AppendCopy(TElementRef source) {
    const std::string record = TRuleDocument::Snapshot(*doc_.Element(source));
    TAtom& element = Append(source.List);
    const int32_t code = element.Code;
    TRuleDocument::Restore(element, record);
    element.Code = code;  // the list knows it under the code it handed out
    return element;
}

void TRuleChange::Remove(TElementRef ref) {
    TAtom* element = doc_.WritableElement(ref);
    if (!element) return;
    // A change of this element earlier in the step ends with what it is now.
    if (touched_.erase(element))
        for (TOp& op : ops_)
            if (op.Element == element) {
                op.After = TRuleDocument::Snapshot(*element);
                op.Element = nullptr;
            }
    Record(opRemove, ref, nullptr).Before = TRuleDocument::Snapshot(*element);
    emit doc_.ElementAboutToBeRemoved(ref);
    VisitList(doc_.Data(), ref.List, [&](auto& list) { list.DeleteAt(ref.Index); });
    doc_.TouchList(ref.List);  // the views may have indexed the list while it was still there
    emit doc_.ElementRemoved(ref);
}

void TRuleChange::SetCode(TElementRef ref, int32_t code) {
    TAtom& element = Edit(ref);
    NoteLastCode(ref.List);
    VisitList(doc_.Data(), ref.List, [&](auto& list) {
        using T = std::remove_pointer_t<decltype(list.GetByIndex(0))>;
        list.SetCode(static_cast<T*>(&element), code);
        if (code > list.LastCode) list.LastCode = code;
    });
}

bool TRuleChange::Commit() {
    done_ = true;
    // The changes are all made now: what was indexed while they were being made is old.
    for (const TOp& op : ops_)
        doc_.TouchList(op.Ref.List);
    if (general_) doc_.TouchAll();
    TRuleSet& set = doc_.Data();
    auto command = std::make_unique<TRuleCommand>(doc_, text_);
    command->MergeKey = mergeKey_;
    command->Silent = silent_;
    std::vector<const TOp*> told;  // the elements the views hear of
    for (TOp& op : ops_) {
        if (op.Element) op.After = TRuleDocument::Snapshot(*op.Element);
        if (op.Kind == opEdit && op.After == op.Before) continue;
        if (op.Element) told.push_back(&op);
        command->Ops.push_back({op.Kind, op.Ref, std::move(op.Before), std::move(op.After)});
    }
    if (general_) {
        std::string after = GeneralRecord(set);
        if (after != generalBefore_) {
            command->GeneralBefore = std::move(generalBefore_);
            command->GeneralAfter = std::move(after);
        }
    }
    for (const auto& [list, before] : lastCodes_) {
        const int32_t after = VisitList(set, list, [](auto& l) -> int32_t { return l.LastCode; });
        if (after != before) command->LastCodes.push_back({list, before, after});
    }
    if (command->Ops.empty() && command->GeneralAfter.empty() && command->LastCodes.empty() &&
        !kept_)
        return false;

    // The views hear of the elements as they are now, at their places now.
    for (const TOp* op : told) {
        const TElementRef now = doc_.RefOf(op->Ref.List, op->Element, op->Element->Code);
        if (op->Kind == opInsert)
            emit doc_.ElementInserted(now);
        else
            emit doc_.ElementChanged(now, origin_);
    }
    if (!command->GeneralAfter.empty()) emit doc_.GeneralChanged(origin_);
    doc_.Push(std::move(command));
    emit doc_.Changed();
    return true;
}

void TRuleChange::Revert() {
    // Backwards, each change at the place it had when it was made.
    TRuleSet& set = doc_.Data();
    for (const TOp& op : ops_)
        doc_.TouchList(op.Ref.List);
    if (general_) doc_.TouchAll();
    for (auto op = ops_.rbegin(); op != ops_.rend(); ++op) {
        const TElementRef ref = op->Ref;
        switch (op->Kind) {
            case opEdit:
                if (TAtom* element = doc_.WritableElement(ref))
                    TRuleDocument::Restore(*element, op->Before);
                break;
            case opInsert:
                VisitList(set, ref.List, [&](auto& list) { list.DeleteAt(ref.Index); });
                break;
            case opRemove:
                VisitList(set, ref.List, [&](auto& list) {
                    TRuleDocument::Restore(
                        *list.InsertWithCode(ref.Index, CodeOfRecord(op->Before)), op->Before);
                });
                emit doc_.ElementInserted(ref);
                break;
        }
        if (IsElementList(ref.List)) VisitList(set, ref.List, [](auto& list) { list.Reindex(); });
    }
    if (general_) RestoreGeneral(set, generalBefore_);
    for (const auto& last : lastCodes_)
        VisitList(set, last.first, [&](auto& l) { l.LastCode = last.second; });
}
