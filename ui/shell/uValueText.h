// Values of a rule set told as the panels tell them, for the views that set two versions of a set
// side by side (the merge and the compare views): a field by the caption its panel gives it, a
// reference by the name of the element it names, a choice by its words, a text in quotes.
#pragma once

#include <QString>
#include <string_view>
#include <unordered_map>

#include "uFields.h"
#include "uRuleKinds.h"

// The editor's list of a list of the core, and back; liGeneral for the general data.
TListId EditorList(RuleList list);
RuleList CoreList(TListId list);

// The word for an element of a list ("Умение", "Оружие"), and the past-tense ending that goes
// with it ("о" for "получило", "а" for "получила", "" for "получил").
QString KindWord(RuleList list);
QString KindEnding(RuleList list);
// "Оружие «Меч»".
QString ElementLabel(RuleList list, const TAtom& element);

// The caption of a field path as the merge and the diff name it ("Price", "Attacks[0].Range",
// "CritFaultTable.Name"), in the panels' words: "Цена", "Атака 1: Дальность",
// "Таблица критических промахов: Название". list is rlGeneral for the general data.
QString FieldCaption(RuleList list, std::string_view path);

// The values of one element of a set (or of its general data, when element is none), told in
// words: the references it holds are named by the elements of that set they name.
class TValueTexts {
  public:
    TValueTexts(const TRuleSet& set, RuleList list, const TAtom* element);

    // A value that lies in the element (or the general data), its field key given; a value
    // elsewhere is told without its references named. A missing value reads "(нет)".
    QString Text(std::string_view key, const TValue& value) const;
    // The same, but an array tells only its rows that differ from those of another value of its
    // type (the rows of the base of a merge), "(как в общей версии)" when none does.
    QString Text(std::string_view key, const TValue& value, const TValue& against) const;

  private:
    QString Leaf(std::string_view key, const void* value, const TValueType& type) const;
    QString Any(std::string_view key, const void* value, const TValueType& type,
                const void* against = nullptr) const;

    const TRuleSet& set_;
    RuleList list_;
    const TAtom* element_;
    std::unordered_map<const void*, RuleList> refs_;  // code fields and the lists they name
};
