// Finding elements by name or code, without widgets: an index of every element's name folded to
// lower case (Latin and Cyrillic, on the Windows-1251 bytes the set keeps), searched by substring
// as the user types. The index is made once for a set and then kept in step with it element by
// element (an element added, taken out or changed), so a search after an edit only scans the
// folded names.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "uRuleDocument.h"

// Lower case of a Windows-1251 byte: A-Z, А-Я and Ё; every other byte as it is.
char FoldCp1251(char c);
std::string FoldCp1251(std::string_view text);

class TElementFinder {
  public:
    TElementFinder() = default;
    explicit TElementFinder(const TRuleSet& set) { Build(set); }

    // Makes the index from the set as it is now.
    void Build(const TRuleSet& set);
    bool Empty() const;

    // Keeping the index in step with the set: an element came in at a place (the ones after it
    // move up), the element at a place left (the ones after it move down), the element at a
    // place changed its name or code. Each returns false, changing nothing, when the place does
    // not fit the index; the index is then no longer the set's and must be made again.
    bool Insert(const TRuleSet& set, TElementRef ref);
    bool Remove(TElementRef ref);
    bool Update(const TRuleSet& set, TElementRef ref);
    // Whether the index holds as many elements of each list as the set does: a cheap check that
    // no change went by unseen.
    bool Fits(const TRuleSet& set) const;

    // The elements whose name contains the text (any case), and for a text of digits those with
    // that code, in the order of the lists (the critical-fault table first among the critical
    // tables); at most limit of them. total, when given, receives
    // how many match in all. A blank text finds nothing.
    std::vector<TElementRef> Find(const QString& text, size_t limit = SIZE_MAX,
                                  size_t* total = nullptr) const;

  private:
    // One element, by its place in its list.
    struct TEntry {
        int32_t Code = 0;
        uint32_t Offset = 0;  // of the folded name in names_
        uint32_t Length = 0;
    };
    TEntry MakeEntry(const TAtom& element);
    // Drops the names no entry points at any more once they are the greater part of names_.
    void Compact();

    std::array<std::vector<TEntry>, kListCount> lists_;
    TEntry fault_;       // the critical-fault table, which is no list's element
    std::string names_;  // the folded names, one after another
    size_t unused_ = 0;  // bytes of names_ that belong to names since replaced or gone
};

// The element of a list at a place; none for the general data or a place out of its list.
const TAtom* ElementAt(const TRuleSet& set, TElementRef ref);

// Where an element sits, as the tree shows it: the root of its kind and its folder ("Умения /
// Бой"), the root alone for kinds without folders.
QString ElementPlace(const TRuleSet& set, TElementRef ref);
