// Kept choices of elements: the entries of the drop-down lists that name elements, one model for
// each list and filter, shared by every box that offers those elements and kept as long as the
// document lives. A model is made when it is first used and from then on follows the document's
// signals element by element (an element added, taken out, renamed, given another code or
// group), so showing an element walks none of its lists. A replaced set empties the models until
// they are used again. A box shows a kept model through a model of its own, which can add one
// entry the filter leaves out (a value a file may hold) and which keeps the box on the entry it
// shows whatever happens to the other entries.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "uRuleDocument.h"

class QComboBox;

// Which elements of its list a kept choice offers, and in which order: every element gets a key
// (kLeftOut leaves it out); the entries stand by key, those of one key in list order.
inline constexpr int32_t kLeftOut = std::numeric_limits<int32_t>::min();
using TChoiceKey = int32_t (*)(const TRuleSet& set, const TAtom& element, int32_t param);
// What the keys depend on beside the elements themselves; when it changes, the keys are taken
// anew.
using TChoiceState = int64_t (*)(const TRuleSet& set);

// The shape of a kept choice: its list, which of its elements it offers in which order, and its
// entries of the editor's own before and after them.
struct TChoiceShape {
    RuleList List = rlNone;
    TChoiceKey Key = nullptr;  // none: every element, in list order
    int32_t Param = 0;
    TChoiceState State = nullptr;
    std::optional<QString> Lead;  // an entry carrying 0 before the elements
    std::optional<QString> Tail;  // and one after them
    bool operator==(const TChoiceShape&) const = default;
};

// The entries of one kept choice: the lead entry, the elements the shape takes, the tail entry.
// DisplayRole is the element's name, read when it is drawn; Qt::UserRole its code (0 for the
// lead and the tail).
class TKeptChoices : public QAbstractListModel {
    Q_OBJECT
  public:
    const TRuleDocument& Document() const { return doc_; }
    const TChoiceShape& Shape() const { return shape_; }
    RuleList List() const { return shape_.List; }

    // Makes the entries when they are not made yet, or anew when the set changed past the
    // document (as a test's fixture does).
    void Prepare();

    // The first row carrying the code, -1 for none: a lookup of the code in its list, no walk
    // over the entries (unless the list holds codes twice).
    int RowOfCode(int32_t code) const;
    // The element of a row; none for the lead, the tail and a row out of range.
    const TAtom* ElementOfRow(int row) const;
    int32_t CodeOfRow(int row) const;
    // The rows [first, end) of the elements of one key.
    std::pair<int, int> RowsOfKey(int32_t key) const;
    // The first element of the list with this code that the choice leaves out; none when there
    // is none.
    const TAtom* LeftOutElement(int32_t code) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    friend class TElementChoices;
    // An entry of a keyed choice: the element's key and its place in the list.
    struct TRow {
        int32_t Key;
        int32_t Index;
        friend bool operator<(TRow a, TRow b) {
            return a.Key != b.Key ? a.Key < b.Key : a.Index < b.Index;
        }
        friend bool operator==(TRow, TRow) = default;
    };

    TKeptChoices(const TRuleDocument& document, TChoiceShape shape, QObject* parent);

    const TRuleSet& Set() const { return doc_.Set(); }
    bool Keyed() const { return shape_.Key != nullptr; }
    int Lead() const { return shape_.Lead ? 1 : 0; }
    int Entries() const;
    int32_t ListCount() const;
    const TAtom* Element(int32_t index) const;
    int32_t KeyOf(const TAtom& element) const;
    int32_t IndexOfEntry(int entry) const;
    // The entry of the element at a place of the list, -1 when the choice leaves it out.
    int EntryOfIndex(int32_t index) const;
    // Whether two elements of the list share a code (worked out again after the list's code
    // index was).
    bool Duplicates() const;
    int ScanEntries(int32_t code) const;

    void Build();
    void Fill();
    void Clear();
    // An element's key changed from one to another: its entry comes, goes or moves.
    void Rekey(int32_t index, int32_t before, int32_t after);
    void Refilter();
    // Following the document, by the element's place in the list.
    void Inserted(int32_t index);
    void AboutToRemove(int32_t index);
    void Removed(int32_t index);
    void Changed(int32_t index);
    // After each change of the set: the entries made anew if a change went by unseen.
    void Settle();

    const TRuleDocument& doc_;
    TChoiceShape shape_;
    bool built_ = false;
    bool stale_ = false;
    int32_t count_ = 0;      // the elements of the list the entries know of
    int32_t removing_ = -1;  // the element announced to leave, until it has left
    int64_t state_ = 0;
    std::vector<TRow> rows_;     // a keyed choice's entries, by key and place
    std::vector<int32_t> keys_;  // a keyed choice's key of every element of the list
    mutable bool dupsKnown_ = false;
    mutable bool dups_ = false;
    mutable int64_t rebuildsSeen_ = -1;
};

// The kept choices of one document, made on first use.
class TElementChoices : public QObject {
    Q_OBJECT
  public:
    static TElementChoices& Of(const TRuleDocument& document);

    // The kept choice of a shape, prepared for a show.
    TKeptChoices* Choice(const TChoiceShape& shape);
    // Every element of a list in list order.
    TKeptChoices* Whole(RuleList list, std::optional<QString> lead = std::nullopt,
                        std::optional<QString> tail = std::nullopt);
    // "(отсутствует)", then the perks of one group in list order.
    TKeptChoices* PerksOfGroup(uint8_t group);
    TKeptChoices* AttributesOfGroup(uint8_t group, std::optional<QString> lead = std::nullopt);
    // The properties of a character.
    TKeptChoices* CharacterTraits();
    // The skills by skill group (1 up to the groups' LastCode), each group in list order.
    TKeptChoices* SkillsByGroup();

  signals:
    // After each change of the set (and a replaced set), once the choices follow it.
    void Settled();

  private:
    explicit TElementChoices(TRuleDocument& document);
    template <class Call>
    void ForList(RuleList list, Call call) {
        for (TKeptChoices* model : models_)
            if (model->List() == list) call(*model);
    }

    const TRuleDocument& doc_;
    std::vector<TKeptChoices*> models_;
};

// The model of one combo box that shows a kept choice: its entries, then, when asked, one entry
// of the box's own for a value the choice leaves out ("Имя (другая группа)"). Changes of the
// choice come through row by row; the box stays on the entry it shows and tells of no change of
// selection the user did not make: when the shown entry's element goes, nothing is selected.
class TChoiceBox : public QAbstractListModel {
    Q_OBJECT
  public:
    // The box's model, made and set on first call.
    static TChoiceBox* Of(QComboBox* combo);

    // Shows the entries of a choice (none for no choice); nothing is selected after a switch.
    void Show(TKeptChoices* choices);
    TKeptChoices* Choices() const { return source_; }
    // Adds the entry of the box's own for the element of the choice's list with that code when
    // the choice leaves it out, and keeps it in step with the set; 0 for none.
    void ShowLeftOut(int32_t code);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Finding an entry by its code (QComboBox::findData) asks the choice's lookup.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith |
                                                                Qt::MatchWrap)) const override;

  private:
    explicit TChoiceBox(QComboBox* combo);
    int SourceRows() const;
    void Connect();
    void Disconnect();
    // Around a change of the entries: the box's signals held, its selection kept.
    void Hold();
    void Release();
    void UpdateLeftOut();

    QComboBox* combo_;
    TKeptChoices* source_ = nullptr;
    std::vector<QMetaObject::Connection> connections_;
    int32_t leftOutCode_ = 0;
    std::optional<QString> leftOut_;  // the text of the box's own entry while it shows
    int holds_ = 0;
    bool blocked_ = false;
    bool hadCurrent_ = false;
    std::optional<int32_t> resetCode_;
};

// Shows a kept choice in a combo box.
void ShowChoices(QComboBox* combo, TKeptChoices* choices);
// The perk choice: "(отсутствует)" carrying 0, the perks of one group in list order, then the
// held perk when it is of another group, marked "(другая группа)".
void ShowPerkChoice(QComboBox* combo, const TRuleDocument& document, uint8_t group, int32_t held);
// The list whose elements a combo box's kept choice names; rlNone for none.
RuleList ChoiceList(const QComboBox* combo);
