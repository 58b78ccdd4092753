// The choices of the kind panels: named entries that carry element codes, drop-down lists filled
// from them or straight from an element list (an unchanged list costs no new entries), and one
// model a source for a box whose list switches. The drop-down lists of a document's elements are
// its kept choices (uElementChoices).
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

// The text of an element a choice shows though its group leaves it out: its name marked
// "(другая группа)". A file may hold such a value; it is shown as it is and kept unless another
// is chosen.
QString OtherGroupName(std::string_view name);
void AddOtherGroupEntry(TEntryRefill& refill, int32_t code, std::string_view name);
// Selects the first entry carrying the code; selects nothing when no entry does. True if found.
bool SelectCode(QComboBox* combo, int32_t code);
// The code of the selected entry, or fallback when nothing is selected.
int32_t SelectedCode(const QComboBox* combo, int32_t fallback);

// Makes a combo box a drop-down list on the given model that stays quick with many entries.
void PrepareCombo(QComboBox* combo, QAbstractItemModel* model);
