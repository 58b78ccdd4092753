/*
 * Compares two rule sets and gathers the differences in one flat list, the general data first and
 * then list after list. Elements are paired by code, and the differ descends only into values that
 * are unequal, extending and cutting back one shared path string as it goes. The current list and
 * element are kept as state, so General and List set them before any value is compared.
 */
#include "uDiff.h"

// The map answers firstInB without a search through b. Repeated codes pair up in order: a = {5, 5}
// and b = {5, 7, 5} give AToB = {0, 2} and BToA = {0, -1, 1}.
TCodeMatch MatchCodes(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
    std::unordered_map<int32_t, int32_t> first;
    first.reserve(b.size());
    for (size_t j = 0; j < b.size(); ++j)
        first.emplace(b[j], static_cast<int32_t>(j));  // the first of equal codes stays
    return MatchByCode(
        static_cast<int32_t>(a.size()), [&a](int32_t i) { return a[static_cast<size_t>(i)]; },
        static_cast<int32_t>(b.size()), [&b](int32_t j) { return b[static_cast<size_t>(j)]; },
        [&first](int32_t code) {
            auto it = first.find(code);
            return it == first.end() ? -1 : it->second;
        });
}

namespace {

class TDiffer {
  public:
    explicit TDiffer(std::vector<TDiffChange>& out) : out_(out) {}

    void General(const TRuleSet& older, const TRuleSet& newer) {
        list_ = rlGeneral;
        element_ = nullptr;
        Fields(GeneralType(), &older, &newer);
    }

    template <class L>
    void List(RuleList list, const L& older, const L& newer) {
        list_ = list;
        element_ = nullptr;
        // LastCode belongs to the list and not to an element, so no field visit reaches it; it is
        // compared by hand and wrapped as an integer leaf.
        if (older.LastCode != newer.LastCode) {
            const TValueType& type = fields_detail::LeafType<int32_t>();
            out_.push_back({TChangeOp::Changed,
                            list,
                            nullptr,
                            "LastCode",
                            {&older.LastCode, &type},
                            {&newer.LastCode, &type}});
        }
        const TCodeMatch match = MatchByCode(older, newer);
        bool moved = false;
        int32_t last = -1;  // the new place of the last matched element
        for (int32_t i = 0; i < older.Count(); ++i) {
            const auto* before = older.GetByIndex(i);
            const int32_t j = match.AToB[static_cast<size_t>(i)];
            if (j < 0) {
                out_.push_back({TChangeOp::Removed, list, before, {}, ElementValue(*before), {}});
                continue;
            }
            // Only matched elements count, so additions and removals alone are no move. Old codes
            // 1, 2, 3 against new 9, 1, 3 give places 1 and 2, still rising; against 2, 1, 3 they
            // give 1, 0, 2, and 0 < 1 sets the flag.
            moved = moved || j < last;
            last = j;
            const auto* after = newer.GetByIndex(j);
            element_ = after;
            Element(*before, *after);
        }
        for (int32_t j = 0; j < newer.Count(); ++j) {
            if (match.BToA[static_cast<size_t>(j)] >= 0) continue;
            const auto* added = newer.GetByIndex(j);
            out_.push_back({TChangeOp::Added, list, added, {}, {}, ElementValue(*added)});
        }
        if (moved) out_.push_back({TChangeOp::Order, list, nullptr, {}, {}, {}});
    }

  private:
    // Two elements of one kind, top-level field by field; the fields of every element are
    // gathered into the same two buffers.
    template <class E>
    void Element(const E& before, const E& after) {
        // CollectFields appends, so fields left from the previous element would be compared again
        // and soon overflow the fixed capacity.
        fieldsA_.clear();
        fieldsB_.clear();
        CollectFields(before, fieldsA_);
        CollectFields(after, fieldsB_);
        for (size_t k = 0; k < fieldsA_.size(); ++k) {
            const TField& a = fieldsA_[k];
            const TField& b = fieldsB_[k];
            if (a.Type->Equal(a.Value, b.Value)) continue;
            // Starts the path afresh for each top-level field; the nested calls only append to it
            // and cut it back.
            path_.assign(a.Key);
            Value(*a.Type, a.Value, b.Value);
        }
    }

    // Two values of one type at path_: one change for every leaf that differs, and for every row
    // that only one side has.
    void Value(const TValueType& type, const void* a, const void* b) {
        if (type.Equal(a, b)) return;
        switch (type.Shape) {
            case TValueShape::Leaf:
                Emit({a, &type}, {b, &type});
                break;
            case TValueShape::Record:
                Fields(type, a, b);
                break;
            case TValueShape::Array:
                Rows(type, a, b);
                break;
        }
    }

    void Fields(const TValueType& type, const void* a, const void* b) {
        TFieldList fa, fb;
        type.Fields(a, fa);
        type.Fields(b, fb);
        // Each field is added behind this length and cut off again. Under "CritFaultTable" the
        // mark is 14, and ".Name" is appended and then dropped; at the top level it is 0 and no
        // dot is written.
        const size_t mark = path_.size();
        for (size_t k = 0; k < fa.size(); ++k) {
            if (mark > 0) path_ += '.';
            path_ += fa[k].Key;
            Value(*fa[k].Type, fa[k].Value, fb[k].Value);
            path_.resize(mark);
        }
    }

    void Rows(const TValueType& type, const void* a, const void* b) {
        const size_t countA = type.Count(a);
        const size_t countB = type.Count(b);
        const size_t mark = path_.size();
        // Rows are paired by position, having no codes, so a row inserted in front shows as
        // changes in the rows after it. With two rows against three, [0] and [1] are compared and
        // [2] is emitted whole.
        for (size_t i = 0; i < std::max(countA, countB); ++i) {
            path_ += '[';
            path_ += std::to_string(i);
            path_ += ']';
            if (i < countA && i < countB) {
                Value(*type.RowType, type.Row(a, i), type.Row(b, i));
            } else {
                // A side without this row keeps the default TValue, which is none.
                TValue rowA, rowB;
                if (i < countA) rowA = {type.Row(a, i), type.RowType};
                if (i < countB) rowB = {type.Row(b, i), type.RowType};
                Emit(rowA, rowB);
            }
            path_.resize(mark);
        }
    }

    // The path is copied into the change because path_ goes on being edited; the values stay
    // pointers.
    void Emit(TValue older, TValue newer) {
        out_.push_back({TChangeOp::Changed, list_, element_, path_, older, newer});
    }

    std::vector<TDiffChange>& out_;
    RuleList list_ = rlGeneral;
    const TAtom* element_ = nullptr;
    std::string path_;
    TFieldList fieldsA_, fieldsB_;
};

}  // namespace

std::vector<TDiffChange> DiffRuleSets(const TRuleSet& older, const TRuleSet& newer) {
    std::vector<TDiffChange> changes;
    TDiffer differ(changes);
    differ.General(older, newer);
    // The lambda is generic because each list has its own type.
    ForEachListOf(
        [&differ](RuleList list, const auto& a, const auto& b) { differ.List(list, a, b); }, older,
        newer);
    return changes;
}
