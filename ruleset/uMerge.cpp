#include "uMerge.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "uDiff.h"

namespace {

// A record of the result (the general data, or an element by list and index) and which of its
// top-level fields, one bit a field in the order of the JSON form, the merge took from theirs.
struct TTakenFromTheirs {
    RuleList List = rlGeneral;
    int32_t Index = -1;
    uint32_t Fields = 0;
};
constexpr uint32_t kWholeRecord = ~uint32_t{0};

// An addition of theirs placed in the result that is to get a new code.
struct TPendingCode {
    int32_t Index = 0;  // in the result's list
    int32_t Old = 0;
};

class TMerger {
  public:
    TMerger(const TRuleSet& base, const TRuleSet& ours, const TRuleSet& theirs,
            TMergeResult& result)
        : base_(base), ours_(ours), theirs_(theirs), result_(result), merged_(*result.Merged) {}

    void Run() {
        General();
        ForEachListOf([this](RuleList list, const auto& base, const auto& ours, const auto& theirs,
                             auto& merged) { List(list, base, ours, theirs, merged); },
                      base_, ours_, theirs_, merged_);
        for (int32_t i = 0; i < RuleListCount; ++i) {
            const auto list = static_cast<RuleList>(i);
            WithList(merged_, list, [&](auto& elements) { GiveCodes(list, elements); });
        }
        RewriteReferences();
    }

  private:
    // The three-way rule for one value: theirs where ours is the base's, else ours where theirs
    // is the base's or both agree; anything else is a conflict. The result already holds ours;
    // true when it took theirs, which differs from the base.
    bool MergeValue(RuleList list, const TAtom* element, int32_t index, std::string_view key,
                    const TField& b, const TField& o, const TField& t, const TField& r) {
        const TValueType& type = *b.Type;
        if (type.Equal(o.Value, b.Value)) {
            if (type.Equal(t.Value, b.Value)) return false;
            type.Assign(Writable(r), t.Value);
            return true;
        }
        if (!type.Equal(t.Value, b.Value) && !type.Equal(o.Value, t.Value)) {
            result_.Conflicts.push_back({list,
                                         element,
                                         std::string(key),
                                         {b.Value, &type},
                                         {o.Value, &type},
                                         {t.Value, &type},
                                         index});
        }
        return false;
    }

    // The general data, field by field, and the fields of the critical-fault table one by one.
    void General() {
        std::array<TFieldList, 4> fields;
        const TRuleSet* sets[] = {&base_, &ours_, &theirs_, &merged_};
        for (size_t s = 0; s < 4; ++s)
            GeneralType().Fields(sets[s], fields[s]);
        uint32_t taken = 0;
        for (size_t k = 0; k < fields[0].size(); ++k) {
            const TField& b = fields[0][k];
            const TField& o = fields[1][k];
            const TField& t = fields[2][k];
            const TField& r = fields[3][k];
            if (b.Type->Shape != TValueShape::Record) {
                b.Type->Assign(Writable(r), o.Value);
                if (MergeValue(rlGeneral, nullptr, -1, b.Key, b, o, t, r))
                    taken |= uint32_t{1} << k;
                continue;
            }
            std::array<TFieldList, 4> inner;
            for (size_t s = 0; s < 4; ++s)
                CollectFields(TValue{fields[s][k].Value, b.Type}, inner[s]);
            for (size_t m = 0; m < inner[0].size(); ++m) {
                const TField& ib = inner[0][m];
                ib.Type->Assign(Writable(inner[3][m]), inner[1][m].Value);
                MergeValue(rlGeneral, nullptr, -1, std::string(b.Key) + "." + std::string(ib.Key),
                           ib, inner[1][m], inner[2][m], inner[3][m]);
            }
        }
        if (taken != 0) taken_.push_back({rlGeneral, -1, taken});
    }

    template <class L>
    void List(RuleList list, const L& base, const L& ours, const L& theirs, L& merged) {
        using E = ElementOf<L>;
        const TValueType& whole = ElementType<E>();
        const TCodeMatch withOurs = MatchByCode(base, ours);
        const TCodeMatch withTheirs = MatchByCode(base, theirs);

        // The base's elements, in the base's order.
        for (int32_t i = 0; i < base.Count(); ++i) {
            const E& b = *base.GetByIndex(i);
            const int32_t io = withOurs.AToB[static_cast<size_t>(i)];
            const int32_t it = withTheirs.AToB[static_cast<size_t>(i)];
            if (io >= 0 && it >= 0) {
                E& r = Append(merged, *ours.GetByIndex(io));
                MergeElement(list, b, *ours.GetByIndex(io), *theirs.GetByIndex(it), r,
                             merged.LastIndex());
            } else if (io >= 0 || it >= 0) {
                // Removed on one side: a conflict when the other side changed it, at which the
                // result keeps the element as ours has it.
                const E& kept = io >= 0 ? *ours.GetByIndex(io) : *theirs.GetByIndex(it);
                if (whole.Equal(&b, &kept)) continue;
                TMergeConflict conflict{list, &b, {}, ElementValue(b), {}, {}, merged.Count()};
                (io >= 0 ? conflict.Ours : conflict.Theirs) = ElementValue(kept);
                result_.Conflicts.push_back(conflict);
                if (io >= 0) Append(merged, kept);
            }
        }

        // Additions: ours in their order, then theirs in their order. Additions of both sides
        // with the same code pair k-th with k-th: equal ones are added once, and a different one
        // of theirs is to take a new code.
        std::vector<int32_t> oursAdded, theirsAdded, oursCodes, theirsCodes;
        for (int32_t j = 0; j < ours.Count(); ++j) {
            if (withOurs.BToA[static_cast<size_t>(j)] >= 0) continue;
            oursAdded.push_back(j);
            oursCodes.push_back(ours.GetByIndex(j)->Code);
        }
        for (int32_t j = 0; j < theirs.Count(); ++j) {
            if (withTheirs.BToA[static_cast<size_t>(j)] >= 0) continue;
            theirsAdded.push_back(j);
            theirsCodes.push_back(theirs.GetByIndex(j)->Code);
        }
        for (int32_t j : oursAdded)
            Append(merged, *ours.GetByIndex(j));
        const TCodeMatch pairs = MatchCodes(oursCodes, theirsCodes);
        std::vector<TPendingCode>& pending = pending_[static_cast<size_t>(list)];
        for (size_t k = 0; k < theirsAdded.size(); ++k) {
            const E& t = *theirs.GetByIndex(theirsAdded[k]);
            const int32_t p = pairs.BToA[k];
            if (p >= 0 && whole.Equal(ours.GetByIndex(oursAdded[static_cast<size_t>(p)]), &t))
                continue;
            Append(merged, t);
            taken_.push_back({list, merged.LastIndex(), kWholeRecord});
            if (p >= 0) pending.push_back({merged.LastIndex(), t.Code});
        }
        merged.LastCode = std::max(ours.LastCode, theirs.LastCode);
        merged.Reindex();  // the copies brought their own codes
    }

    // A matched element: the result holds ours; each top-level field is merged.
    template <class E>
    void MergeElement(RuleList list, const E& b, const E& o, const E& t, E& r, int32_t index) {
        for (auto& f : fields_)
            f.clear();
        CollectFields(b, fields_[0]);
        CollectFields(o, fields_[1]);
        CollectFields(t, fields_[2]);
        CollectFields(r, fields_[3]);
        uint32_t taken = 0;
        for (size_t k = 0; k < fields_[0].size(); ++k) {
            if (MergeValue(list, &b, index, fields_[0][k].Key, fields_[0][k], fields_[1][k],
                           fields_[2][k], fields_[3][k]))
                taken |= uint32_t{1} << k;
        }
        if (taken != 0) taken_.push_back({list, index, taken});
    }

    template <class L>
    static ElementOf<L>& Append(L& list, const ElementOf<L>& source) {
        auto* element = list.AddNew();
        *element = source;
        return *element;
    }

    // The additions of theirs that met a different addition of ours with their code take the
    // next free code of the list: the smallest above its LastCode that no element has.
    template <class L>
    void GiveCodes(RuleList list, L& merged) {
        const std::vector<TPendingCode>& pending = pending_[static_cast<size_t>(list)];
        if (pending.empty()) return;
        // Only codes above LastCode can be in the way; there are few of them, if any.
        std::unordered_set<int32_t> used;
        for (const auto& element : merged)
            if (element.Code > merged.LastCode) used.insert(element.Code);
        auto& renames = renames_[static_cast<size_t>(list)];
        for (const TPendingCode& p : pending) {
            int64_t code = int64_t{merged.LastCode} + 1;
            while (code <= std::numeric_limits<int32_t>::max() &&
                   used.contains(static_cast<int32_t>(code)))
                ++code;
            if (code > std::numeric_limits<int32_t>::max())
                throw TMergeError(std::string(RuleListKey(list)) +
                                  ": no free code left for the element with code " +
                                  std::to_string(p.Old));
            const auto given = static_cast<int32_t>(code);
            merged.SetCode(merged.GetByIndex(p.Index), given);
            merged.LastCode = given;
            used.insert(given);
            renames.emplace(p.Old, given);  // the first element with the old code was named
            result_.Renumbered.push_back({list, p.Old, given});
        }
    }

    // Whatever the result took from theirs names the renumbered elements by their new codes.
    void RewriteReferences() {
        if (result_.Renumbered.empty()) return;
        TFieldList fields;
        auto rewrite = [&](uint32_t taken, const TRef& ref) {
            if (!ref.Code) return;
            const auto& renames = renames_[static_cast<size_t>(ref.Target)];
            const auto it = renames.find(*ref.Code);
            if (it == renames.end()) return;
            for (size_t k = 0; k < fields.size(); ++k) {
                if (fields[k].Key != ref.Path.Field) continue;
                if ((taken >> k) & 1u) *ref.Code = it->second;
                return;
            }
        };
        for (const TTakenFromTheirs& record : taken_) {
            fields.clear();
            if (record.List == rlGeneral) {
                GeneralType().Fields(&merged_, fields);
                ForEachGeneralReference(merged_,
                                        [&](const TRef& ref) { rewrite(record.Fields, ref); });
                continue;
            }
            WithList(merged_, record.List, [&](auto& elements) {
                auto& element = *elements.GetByIndex(record.Index);
                CollectFields(element, fields);
                ForEachReference(element, [&](const TRef& ref) { rewrite(record.Fields, ref); });
            });
        }
    }

    const TRuleSet& base_;
    const TRuleSet& ours_;
    const TRuleSet& theirs_;
    TMergeResult& result_;
    TRuleSet& merged_;
    std::array<TFieldList, 4> fields_;  // base, ours, theirs, result of one element
    std::vector<TTakenFromTheirs> taken_;
    std::array<std::vector<TPendingCode>, RuleListCount> pending_;
    std::array<std::unordered_map<int32_t, int32_t>, RuleListCount> renames_;
};

}  // namespace

TMergeResult MergeRuleSets(const TRuleSet& base, const TRuleSet& ours, const TRuleSet& theirs) {
    TMergeResult result;
    result.Merged = std::make_unique<TRuleSet>();
    TMerger(base, ours, theirs, result).Run();
    return result;
}
