#include "uCopy.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

using TNameIndex = std::unordered_map<std::string_view, int32_t>;

int64_t Key(const TCopyItem& item) {
    return (int64_t{item.List} << 32) | static_cast<uint32_t>(item.Index);
}

// The Ident of an element of a list whose elements have one; empty for the others.
std::string_view IdentOf(RuleList list, const TAtom& element) {
    if (list == rlAttributes) return static_cast<const TAttribute&>(element).Ident;
    if (list == rlSkills) return static_cast<const TSkill&>(element).Ident;
    return {};
}

// The first attribute (or skill) of a set for each Ident, made when first asked for.
class TIdentIndex {
  public:
    explicit TIdentIndex(const TRuleSet& rs) : rs_(rs) {}

    // The index of the first element of the list (Attributes or Skills) with this Ident, -1.
    int32_t First(RuleList list, std::string_view ident) {
        TNameIndex& index = list == rlAttributes ? attributes_ : skills_;
        bool& built = list == rlAttributes ? attributesBuilt_ : skillsBuilt_;
        if (!built) {
            auto fill = [&](const auto& elements) {
                index.reserve(static_cast<size_t>(elements.Count()));
                int32_t i = 0;
                for (const auto& e : elements) {
                    if (!IsBlank(e.Ident)) index.emplace(e.Ident.View(), i);  // first stays
                    ++i;
                }
            };
            if (list == rlAttributes)
                fill(rs_.Attributes);
            else
                fill(rs_.Skills);
            built = true;
        }
        const auto it = index.find(ident);
        return it == index.end() ? -1 : it->second;
    }

    // The first attribute with the Ident, else the first skill.
    std::optional<TCopyItem> Find(std::string_view ident) {
        if (int32_t i = First(rlAttributes, ident); i >= 0) return TCopyItem{rlAttributes, i};
        if (int32_t i = First(rlSkills, ident); i >= 0) return TCopyItem{rlSkills, i};
        return std::nullopt;
    }

    // Whether a formula of the set knows the name: an Ident or the level name.
    bool Knows(std::string_view name) {
        return name == std::string_view(rs_.LevelName) || Find(name).has_value();
    }

  private:
    const TRuleSet& rs_;
    TNameIndex attributes_, skills_;
    bool attributesBuilt_ = false, skillsBuilt_ = false;
};

// The first element of each list of a set for each name, a list at a time when first asked for.
class TNameLookup {
  public:
    explicit TNameLookup(const TRuleSet& rs) : rs_(rs) {}

    int32_t First(RuleList list, std::string_view name) {
        TNameIndex& index = names_[static_cast<size_t>(list)];
        if (!built_[static_cast<size_t>(list)]) {
            WithList(rs_, list, [&](const auto& elements) {
                index.reserve(static_cast<size_t>(elements.Count()));
                int32_t i = 0;
                for (const auto& e : elements)
                    index.emplace(e.Name.View(), i++);
            });
            built_[static_cast<size_t>(list)] = true;
        }
        const auto it = index.find(name);
        return it == index.end() ? -1 : it->second;
    }

  private:
    const TRuleSet& rs_;
    std::array<TNameIndex, RuleListCount> names_;
    std::array<bool, RuleListCount> built_{};
};

// The walk over the copied elements that settles every dependency once. Without a target set
// every dependency is copied (the closure of the items).
class TCopier {
  public:
    TCopier(const TRuleSet& from, const TRuleSet* into, const TCopyOptions& options,
            TCopyPlan& plan)
        : from_(from), into_(into), plan_(plan), fromIdents_(from) {
        mode_ = options.Deps;
        for (const TCopyItem& item : options.Otherwise)
            otherwise_.insert(Key(item));
        if (into_) {
            intoIdents_.emplace(*into_);
            intoNames_.emplace(*into_);
        }
    }

    void Walk(const std::vector<TCopyItem>& items) {
        for (const TCopyItem& item : items) {
            if (!ElementAt(from_, item.List, item.Index))
                throw std::out_of_range("copy: no element at this index");
            int32_t& state = State(item);
            if (state == 0) state = NewCopy(item);
        }
        for (size_t k = 0; k < plan_.Copies.size(); ++k) {
            const TCopyItem item = plan_.Copies[k].From;
            WithList(from_, item.List, [&](const auto& elements) {
                ForEachReference(std::as_const(*elements.GetByIndex(item.Index)),
                                 [&](const TConstRef& ref) { Meet(ref); });
            });
        }
    }

    // The new codes, list by list in copied order.
    void GiveCodes() {
        std::array<int64_t, RuleListCount> last{};
        for (int32_t i = 0; i < RuleListCount; ++i)
            last[static_cast<size_t>(i)] = plan_.LastCode[i] = WithList(
                *into_, static_cast<RuleList>(i), [](const auto& l) { return l.LastCode; });
        for (TCopiedElement& copy : plan_.Copies) {
            int64_t& code = last[static_cast<size_t>(copy.From.List)];
            WithList(*into_, copy.From.List, [&](const auto& list) {
                do
                    ++code;
                while (code <= std::numeric_limits<int32_t>::max() &&
                       (code == 0 || list.Exists(static_cast<int32_t>(code))));
            });
            if (code > std::numeric_limits<int32_t>::max())
                throw TCopyError(std::string(RuleListKey(copy.From.List)) +
                                 ": no free code left for a copy");
            copy.Code = static_cast<int32_t>(code);
            plan_.LastCode[copy.From.List] = copy.Code;
        }
    }

    // The code a reference of a copy takes: a copied element's new code, a matched element's
    // code, else 0.
    int32_t NewCode(RuleList list, int32_t code) const {
        if (code == 0) return 0;
        const int32_t index = IndexOfCode(from_, list, code);
        if (index < 0) return 0;
        const int32_t state = StateOf({list, index});
        if (state > 0) return plan_.Copies[static_cast<size_t>(state - 1)].Code;
        if (state < 0) {
            const TCopyDependency& d = plan_.Dependencies[static_cast<size_t>(-state - 1)];
            if (d.Counterpart >= 0) return ElementAt(*into_, list, d.Counterpart)->Code;
        }
        return 0;
    }

    // The value every code field of the copies takes, and the ones set to 0.
    void ListReferences() {
        for (size_t k = 0; k < plan_.Copies.size(); ++k) {
            const TCopyItem item = plan_.Copies[k].From;
            WithList(from_, item.List, [&](const auto& elements) {
                ForEachReference(
                    std::as_const(*elements.GetByIndex(item.Index)), [&](const TConstRef& ref) {
                        if (!ref.Code) return;
                        const int32_t code = NewCode(ref.Target, *ref.Code);
                        plan_.References.push_back(code);
                        if (code == 0 && *ref.Code != 0)
                            plan_.Cleared.push_back({static_cast<int32_t>(k), ref.Path, *ref.Code});
                    });
            });
        }
    }

    void ListWarnings() {
        // The names the result knows besides the target's: the Idents of the copies.
        std::unordered_set<std::string_view> copied;
        for (const TCopiedElement& copy : plan_.Copies) {
            std::string_view ident = IdentOf(copy.From.List, *Source(copy.From));
            if (!IsBlank(ident)) copied.insert(ident);
        }
        std::vector<std::string_view> seen;
        for (size_t k = 0; k < plan_.Copies.size(); ++k) {
            const TCopyItem item = plan_.Copies[k].From;
            WithList(from_, item.List, [&](const auto& elements) {
                ForEachReference(std::as_const(*elements.GetByIndex(item.Index)),
                                 [&](const TConstRef& ref) {
                                     if (!ref.Formula) return;
                                     seen.clear();
                                     ForEachFormulaName(*ref.Formula, [&](std::string_view name) {
                                         for (std::string_view s : seen)
                                             if (s == name) return;
                                         seen.push_back(name);
                                         if (copied.contains(name) || intoIdents_->Knows(name))
                                             return;
                                         plan_.Warnings.push_back({TCopyWarning::UnknownName,
                                                                   static_cast<int32_t>(k),
                                                                   ref.Path,
                                                                   std::string(name),
                                                                   {}});
                                     });
                                 });
            });
        }
        for (size_t k = 0; k < plan_.Copies.size(); ++k) {
            const TCopyItem item = plan_.Copies[k].From;
            const std::string_view ident = IdentOf(item.List, *Source(item));
            if (IsBlank(ident)) continue;
            for (RuleList list : {rlAttributes, rlSkills}) {
                const int32_t other = intoIdents_->First(list, ident);
                if (other < 0) continue;
                plan_.Warnings.push_back({TCopyWarning::IdentClash,
                                          static_cast<int32_t>(k),
                                          {},
                                          std::string(ident),
                                          {list, other}});
                break;
            }
        }
    }

  private:
    const TAtom* Source(const TCopyItem& item) const {
        return ElementAt(from_, item.List, item.Index);
    }

    // 0 not met yet; k + 1 the k-th copy; -(d + 1) the d-th dependency, matched or cleared.
    int32_t& State(const TCopyItem& item) {
        auto& states = states_[static_cast<size_t>(item.List)];
        if (states.empty())
            states.resize(static_cast<size_t>(
                WithList(from_, item.List, [](const auto& l) { return l.Count(); })));
        return states[static_cast<size_t>(item.Index)];
    }
    int32_t StateOf(const TCopyItem& item) const {
        const auto& states = states_[static_cast<size_t>(item.List)];
        return states.empty() ? 0 : states[static_cast<size_t>(item.Index)];
    }

    int32_t NewCopy(const TCopyItem& item) {
        plan_.Copies.push_back({item, 0});
        return static_cast<int32_t>(plan_.Copies.size());
    }

    void Meet(const TConstRef& ref) {
        if (ref.Formula) {
            ForEachFormulaName(*ref.Formula, [&](std::string_view name) {
                if (name == std::string_view(from_.LevelName)) return;
                if (const auto dependency = fromIdents_.Find(name)) Settle(*dependency, name);
            });
            return;
        }
        if (*ref.Code == 0) return;
        const int32_t index = IndexOfCode(from_, ref.Target, *ref.Code);
        if (index >= 0) Settle({ref.Target, index}, {});
    }

    // The first meeting of a dependency settles it: matched, copied or cleared. A name is given
    // when a formula met it.
    void Settle(const TCopyItem& item, std::optional<std::string_view> name) {
        int32_t& state = State(item);
        if (state != 0) return;
        TCopyDependency d;
        d.From = item;
        d.ByName = name.has_value();
        if (into_) {
            if (name) {
                d.Matched = intoIdents_->Knows(*name);
                if (d.Matched) d.Counterpart = intoIdents_->First(item.List, *name);
            } else {
                d.Counterpart = Counterpart(item);
                d.Matched = d.Counterpart >= 0;
            }
        }
        if (!d.Matched) d.Copied = (mode_ == TCopyDeps::Copy) != otherwise_.contains(Key(item));
        if (!into_) d.Copied = true;
        plan_.Dependencies.push_back(d);
        // NewCopy may grow the copies, which the walk reads by index, never by reference.
        state = d.Copied ? NewCopy(item) : -static_cast<int32_t>(plan_.Dependencies.size());
    }

    // The target's element for an element met by its code: the same code when both are
    // standard, else the same name.
    int32_t Counterpart(const TCopyItem& item) {
        const TAtom& element = *Source(item);
        if (element.Standard) {
            const int32_t same = IndexOfCode(*into_, item.List, element.Code);
            if (same >= 0 && ElementAt(*into_, item.List, same)->Standard) return same;
        }
        return intoNames_->First(item.List, element.Name);
    }

    const TRuleSet& from_;
    const TRuleSet* into_;
    TCopyPlan& plan_;
    TCopyDeps mode_ = TCopyDeps::Copy;
    std::unordered_set<int64_t> otherwise_;
    TIdentIndex fromIdents_;
    std::optional<TIdentIndex> intoIdents_;
    std::optional<TNameLookup> intoNames_;
    std::array<std::vector<int32_t>, RuleListCount> states_;
};

}  // namespace

TCopyPlan PlanCopy(const TRuleSet& from, const TRuleSet& into, const std::vector<TCopyItem>& items,
                   const TCopyOptions& options) {
    TCopyPlan plan;
    TCopier copier(from, &into, options, plan);
    copier.Walk(items);
    copier.GiveCodes();
    copier.ListReferences();
    copier.ListWarnings();
    return plan;
}

void ApplyCopy(const TRuleSet& from, TRuleSet& into, const TCopyPlan& plan) {
    // The copies' code fields take the plan's values one after the other, walked in the order
    // the plan walked them: the fields of a copy are those of its source.
    size_t next = 0;
    auto rewire = [&](const TRef& ref) {
        if (ref.Code) *ref.Code = plan.References.at(next++);
    };
    for (const TCopiedElement& copy : plan.Copies) {
        WithLists(
            copy.From.List,
            [&](const auto& source, auto& target) {
                auto* element = target.InsertWithCode(target.Count(), copy.Code);
                *element = *source.GetByIndex(copy.From.Index);
                // The code index already holds the new code for this element.
                element->Code = copy.Code;
                element->Standard = false;
                ForEachReference(*element, rewire);
            },
            from, into);
    }
    for (int32_t i = 0; i < RuleListCount; ++i)
        WithList(into, static_cast<RuleList>(i),
                 [&](auto& list) { list.LastCode = plan.LastCode[i]; });
}

void UndoCopy(TRuleSet& into, const TCopyPlan& plan,
              const int32_t (&lastCodeBefore)[RuleListCount]) {
    std::array<int32_t, RuleListCount> counts{};
    for (const TCopiedElement& copy : plan.Copies)
        ++counts[copy.From.List];
    for (int32_t i = 0; i < RuleListCount; ++i)
        WithList(into, static_cast<RuleList>(i), [&](auto& list) {
            for (int32_t n = 0; n < counts[static_cast<size_t>(i)]; ++n)
                list.DeleteAt(list.LastIndex());
            list.LastCode = lastCodeBefore[i];
        });
}

TCopySource ExtractForCopy(const TRuleSet& from, const std::vector<TCopyItem>& items) {
    TCopyPlan plan;
    TCopier copier(from, nullptr, {}, plan);
    copier.Walk(items);
    TCopySource source;
    source.Set = std::make_unique<TRuleSet>();
    TRuleSet& set = *source.Set;
    set.LevelName = from.LevelName;
    // Which elements of each list go, and where they land.
    std::array<std::vector<int32_t>, RuleListCount> chosen;
    for (const TCopiedElement& copy : plan.Copies)
        chosen[copy.From.List].push_back(copy.From.Index);
    std::array<std::unordered_map<int32_t, int32_t>, RuleListCount> placed;
    for (int32_t i = 0; i < RuleListCount; ++i) {
        auto& indices = chosen[static_cast<size_t>(i)];
        std::sort(indices.begin(), indices.end());
        WithLists(
            static_cast<RuleList>(i),
            [&](const auto& fromList, auto& toList) {
                toList.Clear();
                toList.LastCode = fromList.LastCode;
                for (int32_t index : indices) {
                    const auto& element = *fromList.GetByIndex(index);
                    placed[static_cast<size_t>(i)].emplace(index, toList.Count());
                    *toList.InsertWithCode(toList.Count(), element.Code) = element;
                }
            },
            from, set);
    }
    for (const TCopyItem& item : items)
        source.Items.push_back({item.List, placed[item.List].at(item.Index)});
    return source;
}
