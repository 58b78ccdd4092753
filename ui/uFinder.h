// Finding elements by name or code, without widgets: an index of every element's name folded to
// lower case (Latin and Cyrillic, on the Windows-1251 bytes the set keeps), searched by substring
// as the user types. The index is made once per state of the set; each search then only scans
// the folded names.
#pragma once

#include <QString>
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
    bool Empty() const { return entries_.empty(); }

    // The elements whose name contains the text (any case), and for a text of digits those with
    // that code, in the order of the lists; at most limit of them. total, when given, receives
    // how many match in all. A blank text finds nothing.
    std::vector<TElementRef> Find(const QString& text, size_t limit = SIZE_MAX,
                                  size_t* total = nullptr) const;

  private:
    struct TEntry {
        TElementRef Ref;
        int32_t Code = 0;
        uint32_t Offset = 0;  // of the folded name in names_
        uint32_t Length = 0;
    };
    std::vector<TEntry> entries_;
    std::string names_;
};

// Where an element sits, as the tree shows it: the root of its kind and its folder ("Умения /
// Бой"), the root alone for kinds without folders.
QString ElementPlace(const TRuleSet& set, TElementRef ref);
