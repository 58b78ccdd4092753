#include "uValidation.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "uFormula.h"
#include "uReferences.h"
#include "uRuleSetType.h"

namespace {

// The message texts, converted to Windows-1251 once.
struct TTexts {
    std::string rules = W("Правила");
    std::string general = W("Общие");
    std::string faultTable = W("Общие/Таб. крит. промахов");

    std::string checkingReferences = W("Проверка ссылок...");
    std::string destroyedPrefix = W("Уничтожено / очищено ");
    std::string destroyedSuffix = W(" ссылок на несуществующие элементы.");
    std::string checkingElements = W("Проверка элементов правил...");
    std::string failurePrefix = W("Неудача. В текущем наборе правил обнаружено ");
    std::string failureSuffix = W(" ошибок");
    std::string success = W("ОК. В текущем наборе правил ошибок не обнаружено");

    std::string noLevelName = W("Не задано имя уровня, используемое для формул");
    std::string badLevelName = W("Неверное имя Уровня персонажа для формул");
    std::string noArmorSkill = W("Не выбрано умение ношения брони");
    std::string noCritSkill = W("Не выбрано умение критического удара");
    std::string noDodgeSkill = W("Не выбрано умение уклонения");
    std::string noNaturalHead = W("Не выбрано натуральное оружие (голова)");
    std::string noNaturalHand = W("Не выбрано натуральное оружие (рука)");
    std::string noNaturalFoot = W("Не выбрано натуральное оружие (нога)");
    std::string noRace = W("Нет ни одной расы");
    std::string noClass = W("Нет ни одного класса");
    std::string noFaultTableName = W("Не задано имя таблица крит. промахов");
    std::string noEventContent = W("Не задано содержание критического события ");

    std::string noName = W("Не задано имя объекта");
    std::string noValueFormula = W("Не задана формула расчета или начальное значение");
    // A text that ends in an open parenthesis is a head for Bracketed, which appends the formula
    // or the unknown names and the closing parenthesis.
    std::string badValueFormula = W("Неверно записана формула значения (");
    std::string unknownInValueFormula = W("В формуле значения найдены неизв. имена (");
    std::string badIdent = W("Неверное имя для формул");
    std::string nonConstantWithIdent =
        W("Неконстантная формула значения при заданном имени для формул");
    std::string nonConstantPrimary = W("Неконстантная формула первичной характеристики");
    std::string noMin = W("Не выбрана характеристика Минимума");
    std::string minNotStartOnly =
        W("В характ. минимума не установлен флаг \"Менять только при создании\"");
    std::string minNotConstant = W("Характ. минимума имеет неконстантную формулу расчета\"");
    std::string noMax = W("Не выбрана характеристика Максимума");
    std::string maxNotStartOnly =
        W("В характ. максимума не установлен флаг \"Менять только при создании\"");
    std::string maxNotConstant = W("Характ. максимума имеет неконстантную формулу расчета\"");

    std::string noLostAttribute = W("Не задана уменьшаемая характеристика в крит. событии ");
    std::string noChangeObject = W("Не задан объект  изменения ");

    std::string badSkillFormula = W("Неверно записана формула расчета (");
    std::string unknownInSkillFormula = W("В формуле расчета найдены неизв. имена (");

    std::string noAttackSkill = W("Не задано умение атаки");
    std::string noAttackCritTable = W("Не задана таблица критических ударов атаки");

    std::string noRange = W("Не задана формула расстояния");
    std::string badRange = W("Неверно записана формула расcтояния (");
    std::string unknownInRange = W("В формуле расстояния найдены неизв. имена (");
    std::string noRadius = W("Не задана формула размера зоны");
    std::string badRadius = W("Неверно записана формула размера зоны (");
    std::string unknownInRadius = W("В формуле размера зоны найдены неизв. имены (");
    std::string noMaterial = W("Не задан мат. компонент");
    std::string noDemandSkill = W("Не задано умение требования ");
};

// Built on the first call and kept until the program ends, so messages may hold views of these
// strings.
const TTexts& Texts() {
    static const TTexts texts;
    return texts;
}

// Folder a message about a perk names: the tree's folder, except that a prize names 3 + its level
// as written, whatever the level; the level may be any 32-bit value read from a file, so the sum
// wraps around instead of overflowing.
int32_t MessagePerkFolder(const TPerk& perk) {
    // A prize of level 2 gives 5 and one of level -1 gives 2; level 2147483647 wraps to
    // -2147483646, where a signed sum would be undefined behaviour.
    if (perk.Group == pgPrize)
        return static_cast<int32_t>(3u + static_cast<uint32_t>(perk.PrizeLevel));
    return PerkFolder(perk);
}

// A message as the list keeps it: a fixed head that many lines share and a tail of its own.
struct TMessage {
    // Not explicit, so that a plain text can be passed where a message is expected, with an empty
    // tail. Both members are views: the head must be a lasting string such as those of Texts(),
    // and the tail must live until the message has been added.
    TMessage(const std::string& head, std::string_view tail = {}) : Head(head), Tail(tail) {}
    std::string_view Head;
    std::string_view Tail;
};

// What the reference check does with one reference: keeps it, clears it or removes its row; a
// dead reference counts when the check reports it (a cleared one only when it named something).
enum class TRefFix { Keep, Clear, RemoveRow };

// Decides only and changes nothing but the count, so it serves the repairing walk and the const
// ones alike. With code 57 and no such element, a Clear field adds 1 to the count; with code 0 and
// no such element it is still judged Clear but adds nothing, since nothing is lost.
template <class Ref>
TRefFix JudgeReference(const TRuleSet& ruleSet, const Ref& ref, int64_t& count) {
    // This test has to come first: a formula reference carries None, has no list as its target and
    // holds a null Code, which the lookup below would dereference.
    if (ref.Repair == TRefRepair::None) return TRefFix::Keep;
    const bool exists =
        WithList(ruleSet, ref.Target, [&](const auto& list) { return list.Exists(*ref.Code); });
    if (exists) return TRefFix::Keep;
    // A row that stands for its reference (a class's allowance, a spell's demand) is removed
    // and counted when it names nothing, whatever its code, 0 included.
    if (ref.Repair == TRefRepair::RemoveRow) {
        ++count;
        return TRefFix::RemoveRow;
    }
    if (*ref.Code != 0) ++count;
    return TRefFix::Clear;
}

// The references the reference check would clear or remove, found without changing the set, so
// the element checks can see the set as the check would leave it.
// The addresses are kept in one open-addressed table, sized once for all it will hold: it never
// stops for a rehash while it fills and is freed at once, where a set of nodes frees each of its
// hundreds of thousands one by one and so holds the window for many milliseconds.
class TAddressSet {
  public:
    // Makes room for n addresses; before any Insert, and only once.
    void Reserve(size_t n) {
        size_t size = 16;
        while (size < 2 * n)
            size *= 2;
        slots_.assign(size, nullptr);
        mask_ = size - 1;
    }
    // At most the reserved number of distinct addresses.
    void Insert(const int32_t* address) {
        for (size_t i = Hash(address) & mask_;; i = (i + 1) & mask_) {
            if (slots_[i] == address) return;
            if (!slots_[i]) {
                slots_[i] = address;
                ++count_;
                return;
            }
        }
    }
    bool Contains(const int32_t* address) const {
        if (count_ == 0) return false;
        for (size_t i = Hash(address) & mask_;; i = (i + 1) & mask_) {
            if (slots_[i] == address) return true;
            if (!slots_[i]) return false;
        }
    }
    bool Empty() const { return count_ == 0; }

  private:
    static size_t Hash(const int32_t* address) {
        const uint64_t h =
            static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h ^ (h >> 32));
    }

    std::vector<const int32_t*> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

struct TDeadReferences {
    TAddressSet Cleared;
    TAddressSet Removed;  // the codes of rows the check would remove

    // The dead references as they are found; they go into the sets a part at a time once all are
    // known (IndexFound), so that the sets are sized once.
    std::vector<const int32_t*> FoundCleared;
    std::vector<const int32_t*> FoundRemoved;
    size_t Indexed = 0;  // of FoundCleared, then of FoundRemoved, put into the sets

    void Found(TRefFix fix, const int32_t* code) {
        if (fix == TRefFix::RemoveRow) FoundRemoved.push_back(code);
        if (fix == TRefFix::Clear) FoundCleared.push_back(code);
    }
    // Puts up to `budget` more of the references found into the sets; true once all are.
    bool IndexFound(int64_t& budget) {
        if (Indexed == 0) {
            Cleared.Reserve(FoundCleared.size());
            Removed.Reserve(FoundRemoved.size());
        }
        for (; Indexed < FoundCleared.size() + FoundRemoved.size(); ++Indexed) {
            if (budget-- <= 0) return false;
            if (Indexed < FoundCleared.size())
                Cleared.Insert(FoundCleared[Indexed]);
            else
                Removed.Insert(FoundRemoved[Indexed - FoundCleared.size()]);
        }
        FoundCleared = {};
        FoundRemoved = {};
        return true;
    }
};

// The list an element belongs to, for the problem marks.
RuleList ListOf(const TAttribute&) {
    return rlAttributes;
}
RuleList ListOf(const TClass&) {
    return rlClasses;
}
RuleList ListOf(const TRace&) {
    return rlRaces;
}
RuleList ListOf(const TPerk&) {
    return rlPerks;
}
RuleList ListOf(const TTrait&) {
    return rlTraits;
}
RuleList ListOf(const TSkillGroup&) {
    return rlSkillGroups;
}
RuleList ListOf(const TSkill&) {
    return rlSkills;
}
RuleList ListOf(const TWeapon&) {
    return rlWeapons;
}
RuleList ListOf(const TArmor&) {
    return rlArmors;
}
RuleList ListOf(const TItem&) {
    return rlItems;
}
RuleList ListOf(const TCritTable&) {
    return rlCritTables;
}
RuleList ListOf(const TSpell&) {
    return rlSpells;
}

// One run of the element checks over a rule set whose references are repaired, or, given the dead
// references, as if they were: a dead reference reads as none and a row the check would remove is
// passed over.
class TValidator {
  public:
    TValidator(const TRuleSet& ruleSet, TMessageList* list, const TDeadReferences* dead = nullptr,
               TProblemCount* marks = nullptr)
        : rs_(ruleSet),
          list_(list),
          dead_(dead),
          marks_(marks),
          t_(Texts()),
          names_(ruleSet, TFormulaNames::TInParts{}) {}

    int64_t Faults() const { return faults_; }

    void Run() {
        int64_t all = std::numeric_limits<int64_t>::max();
        Step(all);
    }

    // Checks up to `budget` more elements (the general data counting as one), in the order of
    // Run; true once every check is made.
    bool Step(int64_t& budget) {
        // The index of the names formulas may use first: on a huge set it is itself a slice's
        // work many times over.
        if (!names_.Build(budget)) return false;
        for (;;) {
            switch (stage_) {
                case 0:
                    if (budget-- <= 0) return false;
                    CheckGeneral();
                    break;
                case 1:
                    if (!Over(rs_.Attributes, budget,
                              [&](const TAttribute& a) { CheckAttribute(a); }))
                        return false;
                    break;
                case 2:
                    if (!Over(rs_.Traits, budget, [&](const TTrait& p) {
                            if (IsBlank(p.Name)) Element(rkTrait, p, t_.noName, 8, p.Group, p.Code);
                        }))
                        return false;
                    break;
                case 3:
                    if (!Over(rs_.CritTables, budget,
                              [&](const TCritTable& c) { CheckCritTable(c); }))
                        return false;
                    break;
                case 4:
                    if (!Over(rs_.Perks, budget, [&](const TPerk& p) { CheckPerk(p); }))
                        return false;
                    break;
                case 5:
                    if (!Over(rs_.SkillGroups, budget, [&](const TSkillGroup& g) {
                            if (IsBlank(g.Name)) Element(rkSkill, g, t_.noName, 8, g.Code, 0);
                        }))
                        return false;
                    break;
                case 6:
                    if (!Over(rs_.Skills, budget, [&](const TSkill& sk) { CheckSkill(sk); }))
                        return false;
                    break;
                case 7:
                    if (!Over(rs_.Races, budget, [&](const TRace& r) {
                            if (IsBlank(r.Name)) Element(rkRace, r, t_.noName, 8, r.Code, 0);
                        }))
                        return false;
                    break;
                case 8:
                    if (!Over(rs_.Classes, budget, [&](const TClass& c) {
                            if (IsBlank(c.Name)) Element(rkClass, c, t_.noName, 8, c.Code, 0);
                        }))
                        return false;
                    break;
                case 9:
                    if (!Over(rs_.Weapons, budget, [&](const TWeapon& w) { CheckWeapon(w); }))
                        return false;
                    break;
                case 10:
                    if (!Over(rs_.Armors, budget, [&](const TArmor& a) {
                            if (IsBlank(a.Name))
                                Element(rkArmor, a, t_.noName, 8, ArmorFolderOfGroup(a.Group),
                                        a.Code);
                        }))
                        return false;
                    break;
                case 11:
                    if (!Over(rs_.Items, budget, [&](const TItem& i) {
                            if (IsBlank(i.Name)) Element(rkItem, i, t_.noName, 8, i.Code, 0);
                        }))
                        return false;
                    break;
                case 12:
                    if (!Over(rs_.Spells, budget, [&](const TSpell& sp) { CheckSpell(sp); }))
                        return false;
                    break;
                default:
                    return true;
            }
            ++stage_;
            index_ = 0;
        }
    }

  private:
    // Checks the elements of a list from where the last step left off; false when the budget
    // ran out before its end.
    template <class L, class F>
    bool Over(const L& list, int64_t& budget, F check) {
        for (; index_ < list.Count(); ++index_) {
            if (budget-- <= 0) return false;
            check(*list.GetByIndex(index_));
        }
        return true;
    }

    // A reference as the check would leave it: 0 when it would be cleared.
    int32_t Live(const int32_t& code) const {
        return dead_ && dead_->Cleared.Contains(&code) ? 0 : code;
    }
    bool Removed(const int32_t& code) const { return dead_ && dead_->Removed.Contains(&code); }

    void General(std::string_view message, int32_t check) {
        ++faults_;
        if (marks_) marks_->General = true;
        AddMessage(list_, t_.general, message, check, rkGeneral, 0, 0);
        // This message has a place of its own, so the next message about an element must begin its
        // place again, even if it is the same element as before.
        placeOf_ = nullptr;
    }

    // A message about an element: its place is the kind's group name and the element's name,
    // given to the list once for all the messages about that element in a row.
    template <class E>
    void Element(int32_t kind, const E& element, const TMessage& message, int32_t check,
                 int32_t node, int32_t subNode) {
        ++faults_;
        if (marks_ && markedLast_ != &element) {
            marks_->Elements.emplace_back(ListOf(element), element.Code);
            markedLast_ = &element;
        }
        if (!list_) return;
        if (placeOf_ != &element) {
            place_.assign(KindGroupNames(kind));
            place_ += '/';
            place_ += element.Name;
            list_->BeginPlace(place_);
            if (place_.capacity() > 4096) FreeText(place_);  // the list has its copy
            placeOf_ = &element;
        }
        list_->AddAtPlace(message.Head, message.Tail, TAnchor{check, kind, node, subNode});
    }

    // Tails are composed in one reused buffer: inner + ")" ...
    TMessage Bracketed(const std::string& head, std::string_view inner) {
        // The returned message views text_, so it has to be added before the next Bracketed or
        // Numbered call overwrites the buffer. The inner text "A+" comes out as "A+)", closing the
        // parenthesis the head opened.
        text_.assign(inner);
        text_ += ')';
        return {head, text_};
    }
    // ... and a number.
    TMessage Numbered(const std::string& head, int64_t number) {
        text_ = std::to_string(number);
        return {head, text_};
    }

    FormulaClass Classify(std::string_view formula) {
        // The unknown names stay in unknown_ only until the next classification, so each caller
        // reports them before it classifies another formula.
        return ClassifyFormula(names_, formula, unknown_);
    }

    void CheckGeneral() {
        if (IsBlank(rs_.LevelName))
            General(t_.noLevelName, 1);
        else if (!IsLettersOnly(rs_.LevelName))
            General(t_.badLevelName, 2);
        // The codes go through Live, so a skill or weapon that no longer exists is reported as not
        // chosen, just as it would be after a repair.
        if (Live(rs_.ArmorSkill) == 0) General(t_.noArmorSkill, 3);
        if (Live(rs_.CritSkill) == 0) General(t_.noCritSkill, 53);
        if (Live(rs_.DodgeSkill) == 0) General(t_.noDodgeSkill, 54);
        if (Live(rs_.NaturalHead) == 0) General(t_.noNaturalHead, 50);
        if (Live(rs_.NaturalHand) == 0) General(t_.noNaturalHand, 51);
        if (Live(rs_.NaturalFoot) == 0) General(t_.noNaturalFoot, 52);
        if (rs_.Races.Count() == 0) General(t_.noRace, 6);
        if (rs_.Classes.Count() == 0) General(t_.noClass, 7);
        if (IsBlank(rs_.CritFaultTable.Name)) General(t_.noFaultTableName, 5);
        // Rows are numbered from 1 in the messages and from 0 in the array: row 1 is Events[0].
        // These faults belong to the general data but have the fault table as their place, so the
        // steps of General are repeated here with another text.
        for (int32_t row = 1; row <= CritRowCount; ++row) {
            if (rs_.CritFaultTable.Events[static_cast<size_t>(row - 1)].Flags == 0) {
                ++faults_;
                if (marks_) marks_->General = true;
                AddMessage(list_, t_.faultTable, t_.noEventContent + std::to_string(row), 101,
                           rkGeneral, 0, 0);
                placeOf_ = nullptr;
            }
        }
    }

    void CheckAttribute(const TAttribute& a) {
        const int32_t node = a.Group + 1;
        auto report = [&](const TMessage& message, int32_t check) {
            Element(rkAttribute, a, message, check, node, a.Code);
        };
        if (IsBlank(a.Name)) report(t_.noName, 8);
        // The class is kept in f because it is tested several times. fcValid means a correct
        // formula that is not constant; a constant one is fcConstant. A primary attribute with an
        // Ident and an fcValid formula therefore gets two faults, 13 and 104.
        FormulaClass f = Classify(a.Formula);
        if (f == fcBlank) report(t_.noValueFormula, 9);
        if (f == fcInvalid) report(Bracketed(t_.badValueFormula, a.Formula), 10);
        if (f == fcUnknownNames) report(Bracketed(t_.unknownInValueFormula, unknown_), 11);
        bool hasIdent = !IsBlank(a.Ident);
        if (hasIdent && !IsLettersOnly(a.Ident)) report(t_.badIdent, 12);
        if (hasIdent && f == fcValid) report(t_.nonConstantWithIdent, 13);
        // Bounds matter only for primary attributes. ForEachReference hands out Min and Max under
        // the same condition, so the codes read below have been judged by the reference check.
        if (a.Group != agPrimary) return;
        if (f == fcValid) report(t_.nonConstantPrimary, 104);
        // CheckBound classifies the bound's formula and so may overwrite unknown_; it must stay
        // below the message that uses those names.
        CheckBound(Live(a.Min), report, t_.noMin, t_.minNotStartOnly, t_.minNotConstant);
        CheckBound(Live(a.Max), report, t_.noMax, t_.maxNotStartOnly, t_.maxNotConstant);
    }

    // The attribute that bounds a primary attribute: chosen, start-only, constant.
    template <class Report>
    void CheckBound(int32_t code, Report& report, const std::string& notChosen,
                    const std::string& notStartOnly, const std::string& notConstant) {
        // The code has already been through Live, so 0 covers both a bound never chosen and one
        // whose attribute is gone. No further test makes sense then.
        if (code == 0) {
            report(notChosen, 101);
            return;
        }
        // The reference check has cleared every bound that names no attribute.
        const TAttribute* bound = rs_.Attributes.FindByCode(code);
        if (!bound) return;
        if (!bound->StartOnly) report(notStartOnly, 102);
        // Anything but fcConstant is reported, so a bound whose own formula is blank or invalid
        // counts here as well as at that attribute itself. One bound can give both 102 and 103.
        if (Classify(bound->Formula) != fcConstant) report(notConstant, 103);
    }

    void CheckCritTable(const TCritTable& c) {
        if (IsBlank(c.Name)) Element(rkCritTable, c, t_.noName, 8, c.Code, 0);
        for (int32_t row = 1; row <= CritRowCount; ++row) {
            const TCritHitEvent& e = c.Events[static_cast<size_t>(row - 1)];
            if (e.Flags == 0)
                Element(rkCritTable, c, Numbered(t_.noEventContent, row), 120, c.Code, 0);
            // Attr counts only while chLoseAttr is set, the same condition under which
            // ForEachReference hands it out. A row with no flags gets 120 alone, never 121 too.
            if ((e.Flags & chLoseAttr) != 0 && Live(e.Attr) == 0)
                Element(rkCritTable, c, Numbered(t_.noLostAttribute, row), 121, c.Code, 0);
        }
    }

    void CheckPerk(const TPerk& p) {
        const int32_t folder = MessagePerkFolder(p);
        if (IsBlank(p.Name)) Element(rkPerk, p, t_.noName, 8, folder, p.Code);
        int64_t number = 0;
        for (const PerkChange& c : p.Changes) {
            ++number;
            // These are the kinds for which ForEachReference treats Object as a reference. A new
            // kind that names an object has to be added in both places, or its dead codes are
            // either not repaired or not reported.
            bool named = c.Kind == ckAttributeChange || c.Kind == ckSkillChange ||
                         c.Kind == ckPropertyChange;
            // The number in the message counts every change of the perk from 1, including those
            // that name nothing: if only the third change lacks its object, the message says 3.
            if (named && Live(c.Object) == 0)
                Element(rkPerk, p, Numbered(t_.noChangeObject, number), 130, folder, p.Code);
        }
    }

    void CheckSkill(const TSkill& s) {
        auto report = [&](const TMessage& message, int32_t check) {
            Element(rkSkill, s, message, check, s.SkillGroup, s.Code);
        };
        if (IsBlank(s.Name)) report(t_.noName, 8);
        FormulaClass f = Classify(s.Formula);
        // Unlike an attribute, a skill may have a blank formula or one that is not constant;
        // neither is reported.
        if (f == fcInvalid) report(Bracketed(t_.badSkillFormula, s.Formula), 10);
        if (f == fcUnknownNames) report(Bracketed(t_.unknownInSkillFormula, unknown_), 11);
        if (!IsBlank(s.Ident) && !IsLettersOnly(s.Ident)) report(t_.badIdent, 12);
    }

    void CheckWeapon(const TWeapon& w) {
        if (IsBlank(w.Name)) Element(rkWeapon, w, t_.noName, 8, w.Code, 0);
        for (const TWeaponAttack& attack : w.Attacks) {
            if (Live(attack.Skill) == 0) Element(rkWeapon, w, t_.noAttackSkill, 180, w.Code, 0);
            // A block needs no critical table, but it still needs a skill. Each attack is reported
            // by itself, so two attacks without a skill are two faults with the same text.
            if (Live(attack.CritTable) == 0 && attack.Kind != akBlock)
                Element(rkWeapon, w, t_.noAttackCritTable, 181, w.Code, 0);
        }
    }

    void CheckSpell(const TSpell& s) {
        auto report = [&](const TMessage& message, int32_t check) {
            Element(rkSpell, s, message, check, s.Code, 0);
        };
        if (IsBlank(s.Name)) report(t_.noName, 8);
        FormulaClass range = Classify(s.Range);
        if (range == fcBlank) report(t_.noRange, 9);
        if (range == fcInvalid) report(Bracketed(t_.badRange, s.Range), 10);
        if (range == fcUnknownNames) report(Bracketed(t_.unknownInRange, unknown_), 11);
        // The radius is checked only for a spell that targets a zone; otherwise whatever it holds
        // is ignored. It is classified after the range has been reported because both use
        // unknown_.
        if ((s.Region.Targets & stZone) != 0) {
            FormulaClass radius = Classify(s.Region.Radius);
            if (radius == fcBlank) report(t_.noRadius, 9);
            if (radius == fcInvalid) report(Bracketed(t_.badRadius, s.Region.Radius), 10);
            if (radius == fcUnknownNames) report(Bracketed(t_.unknownInRadius, unknown_), 11);
        }
        // A missing material is a fault only when the spell needs one. The reference check makes
        // no such distinction: it clears a dead Material code on any spell.
        if ((s.Components & scMaterial) != 0 && Live(s.Material) == 0) report(t_.noMaterial, 212);
        // In a const run the rows the repair would remove are still here and must not count as
        // faults, since they are already counted as dead references.
        for (const TSpellDemand& d : s.Demands)
            if (!Removed(d.Skill) && Live(d.Skill) == 0) report(t_.noDemandSkill, 212);
    }

    const TRuleSet& rs_;
    TMessageList* list_;
    const TDeadReferences* dead_;
    TProblemCount* marks_;
    int64_t faults_ = 0;
    const TAtom* markedLast_ = nullptr;  // the element last marked
    const TTexts& t_;
    TFormulaNames names_;
    std::string unknown_;             // reused by every classification
    std::string place_;               // the place of an element, while it is composed
    const TAtom* placeOf_ = nullptr;  // the element whose place the list's last line has
    std::string text_;                // reused by every composed message
    int stage_ = 0;                   // of Step: the general data, then the lists in Run's order
    int32_t index_ = 0;               // the next element of the list being checked
};

}  // namespace

// One walk is enough: a repair changes codes and rows but never removes an element, so it cannot
// make another reference dead. Modified is left as it is.
void CheckReferences(TRuleSet& ruleSet, TMessageList* messages) {
    const TTexts& t = Texts();
    AddMessage(messages, t.rules, t.checkingReferences, 0, 0, 0, 0);

    int64_t count = 0;
    // A single reference that names nothing is cleared; a row that stands for its reference is
    // removed, the other rows keep their order.
    ForEachReferenceInSet(ruleSet, [&](RuleList, int32_t, const TRef& ref) {
        // Both returns must give a TRefAction, because the walk removes rows only for a callback
        // with exactly that result type; with another type it would compile and keep every row.
        // For a spell with demands on skills 0, 7 and 5, where only 5 exists, the count grows by 2
        // and the row of 5 becomes the first.
        switch (JudgeReference(ruleSet, ref, count)) {
            case TRefFix::RemoveRow:
                return TRefAction::RemoveRow;
            case TRefFix::Clear:
                *ref.Code = 0;
                break;
            case TRefFix::Keep:
                break;
        }
        // A cleared field keeps its row. For fields outside the removable rows the walk ignores
        // this result.
        return TRefAction::Keep;
    });

    if (count > 0) {
        AddMessage(messages, t.rules, t.destroyedPrefix + std::to_string(count) + t.destroyedSuffix,
                   0, 0, 0, 0);
    }
}

bool Validate(TRuleSet& ruleSet, TMessageList* messages) {
    TMessageList own;
    // The errors are counted from the lines of the list, so a list is needed even when the caller
    // wants no messages.
    TMessageList* list = messages ? messages : &own;
    list->Clear();

    CheckReferences(ruleSet, list);
    const TTexts& t = Texts();
    AddMessage(list, t.rules, t.checkingElements, 0, 0, 0, 0);
    // Taken after the headings and the report of the reference check, so that only the lines the
    // validator adds count as errors.
    const int32_t base = list->Count();

    TValidator(ruleSet, list).Run();

    const int32_t errors = list->Count() - base;
    // Repaired references alone do not make the check fail. A dead Perk of an armor is cleared and
    // the result can still be true; a dead Skill of an attack is cleared and then reported as not
    // chosen, which makes it false.
    if (errors > 0) {
        AddMessage(list, t.rules, t.failurePrefix + std::to_string(errors) + t.failureSuffix, 0, 0,
                   0, 0);
        return false;
    }
    AddMessage(list, t.rules, t.success, 0, 0, 0, 0);
    return true;
}

bool ReferencesNeedRepair(const TRuleSet& ruleSet) {
    int64_t dead = 0;
    ForEachReferenceInSet(ruleSet, [&](RuleList, int32_t, const TConstRef& ref) {
        // The walk cannot be stopped early, but after the first dead reference the remaining
        // lookups are skipped. A field that is merely 0 does not raise the count, so an unset
        // reference asks for no repair.
        if (dead == 0) JudgeReference(ruleSet, ref, dead);
    });
    return dead > 0;
}

TProblemCount CountProblems(const TRuleSet& ruleSet, bool listElements) {
    TProblemCount result;
    TDeadReferences dead;
    ForEachReferenceInSet(ruleSet, [&](RuleList list, int32_t index, const TConstRef& ref) {
        const int64_t before = result.DeadReferences;
        dead.Found(JudgeReference(ruleSet, ref, result.DeadReferences), ref.Code);
        if (!listElements || result.DeadReferences == before) return;
        if (list == rlGeneral)
            result.General = true;
        else
            result.Elements.emplace_back(list, ElementAt(ruleSet, list, index)->Code);
    });
    int64_t all = std::numeric_limits<int64_t>::max();
    dead.IndexFound(all);
    TValidator validator(ruleSet, nullptr, &dead, listElements ? &result : nullptr);
    validator.Run();
    result.Faults = validator.Faults();
    std::sort(result.Elements.begin(), result.Elements.end());
    result.Elements.erase(std::unique(result.Elements.begin(), result.Elements.end()),
                          result.Elements.end());
    return result;
}

// ---- the count a part at a time ---------------------------------------------------------------

struct TProblemCountSteps::TState {
    explicit TState(const TRuleSet& ruleSet, bool listElements)
        : Rs(ruleSet), ListElements(listElements) {}

    const TRuleSet& Rs;
    bool ListElements;
    TProblemCount Result;
    TDeadReferences Dead;
    int32_t List = rlGeneral;  // of the dead references: the general data, then every list
    int32_t Index = 0;
    std::unique_ptr<TValidator> Checks;  // once the dead references are known

    // The dead references of one element, or of the general data, as CountProblems finds them.
    template <class R>
    void Judge(RuleList list, int32_t index, R& where) {
        auto judge = [&](const TConstRef& ref) {
            const int64_t before = Result.DeadReferences;
            Dead.Found(JudgeReference(Rs, ref, Result.DeadReferences), ref.Code);
            if (!ListElements || Result.DeadReferences == before) return;
            if (list == rlGeneral)
                Result.General = true;
            else
                Result.Elements.emplace_back(list, ElementAt(Rs, list, index)->Code);
        };
        if constexpr (std::is_same_v<std::remove_const_t<R>, TRuleSet>)
            ForEachGeneralReference(where, judge);
        else
            ForEachReference(where, judge);
    }
};

TProblemCountSteps::TProblemCountSteps(const TRuleSet& ruleSet, bool listElements)
    : state_(std::make_unique<TState>(ruleSet, listElements)) {}

TProblemCountSteps::~TProblemCountSteps() = default;

bool TProblemCountSteps::Step(int64_t elements) {
    TState& s = *state_;
    int64_t budget = std::max<int64_t>(elements, 1);
    while (!s.Checks) {
        if (s.List >= RuleListCount) {
            if (!s.Dead.IndexFound(budget)) return false;
            s.Checks = std::make_unique<TValidator>(s.Rs, nullptr, &s.Dead,
                                                    s.ListElements ? &s.Result : nullptr);
            break;
        }
        if (budget-- <= 0) return false;
        if (s.List == rlGeneral) {
            s.Judge(rlGeneral, -1, s.Rs);
            s.List = 0;
            continue;
        }
        const auto list = static_cast<RuleList>(s.List);
        const bool more = WithList(s.Rs, list, [&](const auto& l) {
            if (s.Index >= l.Count()) return false;
            // A list hands out its elements mutable: they are read as const here.
            s.Judge(list, s.Index, std::as_const(*l.GetByIndex(s.Index)));
            return true;
        });
        if (more) {
            ++s.Index;
        } else {
            ++s.List;
            s.Index = 0;
        }
    }
    if (!s.Checks->Step(budget)) return false;
    s.Result.Faults = s.Checks->Faults();
    return true;
}

TProblemCount TProblemCountSteps::Take() {
    TProblemCount result = std::move(state_->Result);
    std::sort(result.Elements.begin(), result.Elements.end());
    result.Elements.erase(std::unique(result.Elements.begin(), result.Elements.end()),
                          result.Elements.end());
    return result;
}
