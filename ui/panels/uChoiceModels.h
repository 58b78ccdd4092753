// The choices of the kind panels: named entries that carry element codes, drop-down lists filled
// from them or straight from an element list (an unchanged list costs no new entries), one model
// a source for a box whose list switches, and drop-down lists of elements that share one model
// and stay quick with many entries.
#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "uQtText.h"
#include "uRuleDocument.h"

class QAbstractItemModel;
class QComboBox;
class TRuleSet;
class TStringList;

// The element of a list at a known address, found through its code: the element of that code when
// it is the one, else a walk over the list (several elements share the code). The address is only
// compared with those of the live elements, never followed, so an element that is gone yields none.
template <class T>
T* LiveElement(const TAtomList<T>& list, int32_t code, const void* element) {
    T* found = list.FindByCode(code);
    if (found && static_cast<const void*>(found) == element) return found;
    for (T& e : list)
        if (static_cast<const void*>(&e) == element) return &e;
    return nullptr;
}

// Named entries that carry codes: the choices of a drop-down list or the rows of a grid. Each
// entry keeps the bytes its text was made from, so a refill with the same names and codes is
// recognised and the texts already made are kept.
struct TEntries {
    std::vector<std::string> Bytes;
    QVector<QString> Texts;
    QVector<int32_t> Codes;

    int Count() const { return int(Codes.size()); }
    // The first entry carrying the code, or -1.
    int IndexOfCode(int32_t code) const { return int(Codes.indexOf(code)); }
};

// Builds new entries against the old ones: as long as every entry added equals the old entry at
// its place, nothing is converted or copied; Same() then tells that the old entries can stay.
class TEntryRefill {
  public:
    explicit TEntryRefill(const TEntries* old) : old_(old) {}
    void Add(int32_t code, std::string_view bytes);
    // An entry of the editor's own, such as "(отсутствует)".
    void AddText(int32_t code, const QString& text);
    void AddAll(const TStringList& list);
    // True when the entries added are exactly the old ones.
    bool Same() const { return same_ && old_ && added_ == old_->Count(); }
    // The new entries (the old ones copied when they are the same).
    TEntries Take();

  private:
    void Diverge();

    const TEntries* old_;
    TEntries new_;
    int added_ = 0;
    bool same_ = true;
};

// Replaces the entries of a combo box: an optional first entry carrying 0 (zeroEntry), then the
// lines of a string list, each entry carrying the line's value (an element's code) as its item
// data; nothing is selected afterwards. When the entries are those the box already shows, its
// model stays as it is, so showing element after element of a long list costs no new entries;
// any change of a name, a code, or of which elements are listed makes a new model. Emits the box's
// usual signals.
void FillCombo(QComboBox* combo, const TStringList& list, const QString& zeroEntry = QString());
// The entries a combo box shows when it was filled here, else nothing; a refill starts from them.
const TEntries* ComboEntries(const QComboBox* combo);
// The element list a combo box was filled from (its address), so that a click can follow an entry
// to its element; nothing when its entries name no element list.
void SetElementList(QComboBox* combo, const void* list);
const void* ElementListOf(const QComboBox* combo);
// Gives the box the refill's entries as FillCombo does.
void ApplyEntries(QComboBox* combo, TEntryRefill& refill);
// Fills a combo box straight from an element list (no string list in between, so an unchanged
// long list costs no allocation at all): an optional first entry carrying 0, then every element
// the filter takes, in list order, each carrying its code.
template <class List, class Filter>
void FillComboFrom(QComboBox* combo, const List& list, Filter take,
                   const QString& zeroEntry = QString()) {
    TEntryRefill refill(ComboEntries(combo));
    SetElementList(combo, &list);
    if (!zeroEntry.isEmpty()) refill.AddText(0, zeroEntry);
    for (const auto& element : list)
        if (take(element)) refill.Add(element.Code, element.Name);
    ApplyEntries(combo, refill);
}
template <class List>
void FillComboFrom(QComboBox* combo, const List& list, const QString& zeroEntry = QString()) {
    FillComboFrom(
        combo, list, [](const auto&) { return true; }, zeroEntry);
}
// The entries of a combo box whose list switches between a few sources (the attributes, the
// skills, ...): one model is kept for each source, so switching back and forth costs no new
// entries. Every fill still compares the entries with the source, so a model never offers an
// element that is gone or a name that changed.
class TChoiceModels : public QObject {
  public:
    explicit TChoiceModels(QComboBox* combo);
    // The entries last given for the source, to refill against.
    const TEntries* Entries(int source) const;
    // Shows the refill's entries for the source in the box, nothing selected.
    void Apply(int source, TEntryRefill& refill);

  private:
    QComboBox* combo_;
    std::vector<std::pair<int, QAbstractItemModel*>> models_;
};

// An entry for an element a choice shows though its group leaves it out: its name marked
// "(другая группа)". A file may hold such a value; it is shown as it is and kept unless another
// is chosen.
void AddOtherGroupEntry(TEntryRefill& refill, int32_t code, std::string_view name);
// Fills a perk choice: "(отсутствует)" carrying 0, then the perks of one group in list order,
// then the held perk when it is of another group.
void FillPerkChoice(QComboBox* combo, const TRuleSet& set, uint8_t perkGroup, int32_t held = 0);
// Selects the first entry carrying the code; selects nothing when no entry does. True if found.
bool SelectCode(QComboBox* combo, int32_t code);
// The code of the selected entry, or fallback when nothing is selected.
int32_t SelectedCode(const QComboBox* combo, int32_t fallback);

// The entries of drop-down lists of elements: the elements of one list of the current rule set
// (all of them, or those a test keeps) in list order, each entry carrying the element's code as
// Qt::UserRole, after an optional first entry carrying 0. It holds codes and addresses only and
// reads each name from the element when the entry is drawn, so filling it is one pass over the
// list whatever its length, and all combo boxes on it show the new entries at once. It is filled
// anew each time the panel shows, so it never offers an element that is gone or misses a new one;
// an entry whose element went away meanwhile shows an empty text and still carries its code.
class TElementChoiceModel : public QAbstractListModel {
    Q_OBJECT
  public:
    explicit TElementChoiceModel(QObject* parent = nullptr, const QString& zeroEntry = QString());

    // Refills from a list of the document's rule set (a model reset).
    template <class L, class Keep>
    void Fill(const TRuleDocument& document, L TRuleSet::*list, Keep keep) {
        beginResetModel();
        entries_.clear();
        for (const auto& element : document.Set().*list)
            if (keep(element)) entries_.push_back({&element, element.Code});
        list_ = ListOfKind<ElementOf<L>>();
        name_ = [&document, list](int32_t code, const void* element) -> const TText* {
            const auto* found = LiveElement(document.Set().*list, code, element);
            return found ? &found->Name : nullptr;
        };
        endResetModel();
    }
    template <class L>
    void FillAll(const TRuleDocument& document, L TRuleSet::*list) {
        Fill(document, list, [](const auto&) { return true; });
    }

    // The list the entries come from; none before the first fill.
    RuleList List() const { return list_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Finding an entry by its code (QComboBox::findData) looks at the codes directly.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith |
                                                                Qt::MatchWrap)) const override;

  private:
    struct TEntry {
        const void* Element;
        int32_t Code;
    };
    int32_t CodeAt(int row) const;

    std::vector<TEntry> entries_;
    std::function<const TText*(int32_t, const void*)> name_;
    QString zeroEntry_;
    RuleList list_ = rlNone;
};

// Makes a combo box a drop-down list on the given model that stays quick with many entries.
void PrepareCombo(QComboBox* combo, QAbstractItemModel* model);
