// Helpers of the editor shell on top of the kind panels' shared ones (uPanelUtils): the code-page
// guard of edits and memos, texts that keep their bytes when the user did not change them, and
// drop-down lists of elements that share one model and stay quick with many entries.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "uData.h"
#include "uPanelUtils.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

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

// Gives a one-line edit the code-page guard (characters that Windows-1251 cannot hold are left
// out of what is typed or pasted, with a word to the user) and room for a text of any length.
void GuardEdit(QLineEdit* edit);
// Gives a memo the code-page guard: characters the code page cannot hold are taken out again as
// soon as they are typed or pasted, with a word to the user. Tab leaves the memo; it types no
// tab character.
void GuardMemo(QPlainTextEdit* memo);
// The text of a memo as Windows-1251 bytes with Windows line breaks. When the memo still shows
// exactly what was loaded into it, the original bytes come back unchanged, so an untouched text
// keeps its own line breaks.
std::string MemoText(const QPlainTextEdit* memo, std::string_view original);
// Shows Windows-1251 text in a memo.
void SetMemoText(QPlainTextEdit* memo, std::string_view cp1251);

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

    // Refills from a list of the current rule set (a model reset).
    template <class L, class Keep>
    void Fill(L TRuleSet::*list, Keep keep) {
        beginResetModel();
        entries_.clear();
        for (const auto& element : RuleDocument().Set().*list)
            if (keep(element)) entries_.push_back({&element, element.Code});
        const void* chosen = &(RuleDocument().Set().*list);
        list_ = liNone;
        ForEachList(RuleDocument().Set(), [&](TListId id, const auto& l) {
            if (static_cast<const void*>(&l) == chosen) list_ = id;
        });
        name_ = [list](int32_t code, const void* element) -> const TText* {
            const auto* found = LiveElement(RuleDocument().Set().*list, code, element);
            return found ? &found->Name : nullptr;
        };
        endResetModel();
    }
    template <class L>
    void FillAll(L TRuleSet::*list) {
        Fill(list, [](const auto&) { return true; });
    }

    // The list the entries come from; none before the first fill.
    TListId List() const { return list_; }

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
    TListId list_ = liNone;
};

// Makes a combo box a drop-down list on the given model that stays quick with many entries.
void PrepareCombo(QComboBox* combo, QAbstractItemModel* model);
