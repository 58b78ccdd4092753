/*
 * Formats references, differences and merge results as text lines or JSON documents. Values pass
 * through a builder that receives them as a stream of write calls, and the text reports show
 * values in that same JSON form. Rule-set text is Windows-1251 and is converted to UTF-8 before it
 * enters JSON. The JSON documents share one layout: a few head members, then a single array with
 * one entry a line.
 */
#include "uReports.h"

#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

namespace {

using nlohmann::ordered_json;

// Builds the JSON value of a rule-set value.
class TJsonBuilder : public TValueWriter {
  public:
    // Moves the result out, so call it once, after the value has been written completely.
    ordered_json Take() { return std::move(root_); }

    void Null() override { Put(nullptr); }
    void Bool(bool value) override { Put(value); }
    void Int(int64_t value) override { Put(value); }
    void Text(std::string_view cp1251) override { Put(Cp1251ToUtf8(cp1251)); }
    // The empty container is put in its place first and the address of that stored copy is kept,
    // so its members are written directly into the tree and closing it only drops the pointer.
    void BeginObject() override { open_.push_back(Put(ordered_json::object())); }
    // The key waits for the next Put. A nested object may overwrite it, since the outer key was
    // used when that object was placed.
    void Key(std::string_view key) override { key_ = key; }
    void EndObject() override { open_.pop_back(); }
    void BeginArray() override { open_.push_back(Put(ordered_json::array())); }
    void EndArray() override { open_.pop_back(); }

  private:
    // Places a value in the open container (or as the whole value); only the innermost container
    // grows, so the pointers to the open ones stay valid.
    ordered_json* Put(ordered_json value) {
        // With nothing open the value becomes the root, and a second top-level value would replace
        // the first.
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        ordered_json& into = *open_.back();
        // For {"a": [1]}: the object becomes the root, the array is stored under "a" and opened,
        // and 1 is then appended to it by the push_back below. A repeated key keeps one member,
        // with the later value.
        if (into.is_object()) return &(into[key_] = std::move(value));
        into.push_back(std::move(value));
        return &into.back();
    }

    ordered_json root_;
    // The innermost container is last. The pointers lead into root_, so it must not be moved while
    // a container is open.
    std::vector<ordered_json*> open_;
    std::string key_;
};

ordered_json Json(const TValue& value) {
    TJsonBuilder builder;
    value.Write(builder);
    return builder.Take();
}

// The list, code and name of an entry as JSON; null for the general data.
void PutElement(ordered_json& entry, RuleList list, const TAtom* element) {
    // A default-made ordered_json is null. The list and the element are tested apart, so an entry
    // about a whole list has its key but a null code and name.
    entry["list"] = list == rlGeneral ? ordered_json() : ordered_json(RuleListKey(list));
    entry["code"] = element ? ordered_json(element->Code) : ordered_json();
    entry["name"] = element ? ordered_json(Cp1251ToUtf8(element->Name)) : ordered_json();
}

// One JSON object a line: the head's members, then an array of entries, one a line.
std::string Document(const ordered_json& head, std::string_view arrayKey,
                     const std::vector<ordered_json>& entries) {
    std::string out = "{\n";
    // Each head member can end with a comma because the array always follows.
    for (const auto& [key, value] : head.items())
        out += "  " + ordered_json(key).dump() + ": " + value.dump() + ",\n";
    out += "  " + ordered_json(arrayKey).dump() + ": [";
    for (size_t i = 0; i < entries.size(); ++i) {
        out += i == 0 ? "\n    " : ",\n    ";
        out += entries[i].dump();
    }
    out += entries.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

}  // namespace

// The result includes its quotes, and line breaks inside the name are escaped, so a name cannot
// split a report line.
std::string JsonString(std::string_view cp1251) {
    return ordered_json(Cp1251ToUtf8(cp1251)).dump();
}

// "Weapons 8 \"Лук\"": the list, the code and the name of an element.
std::string Label(RuleList list, const TAtom& element) {
    return std::string(RuleListKey(list)) + " " + std::to_string(element.Code) + " " +
           JsonString(element.Name);
}

std::string ValueJson(const TValue& value) {
    return Json(value).dump();
}

// ---- refs --------------------------------------------------------------------------------------

std::string RefsText(const TRuleSet& rs, const std::vector<TReferrer>& found) {
    std::string out;
    for (const TReferrer& r : found) {
        const TAtom* element = ElementAt(rs, r.List, r.Index);
        // A null element stands for the general data, which has no code or name to show.
        out += element ? Label(r.List, *element) : "general";
        out.append(": ").append(r.Path.Text()).append("\n");
    }
    return out;
}

// The target goes into the head as an object of its own, and each reference adds the path of the
// referring field to its list, code and name.
std::string RefsJson(const TRuleSet& rs, RuleList list, const TAtom& target,
                     const std::vector<TReferrer>& found) {
    ordered_json head;
    head["target"] = ordered_json::object();
    PutElement(head["target"], list, &target);
    std::vector<ordered_json> entries;
    for (const TReferrer& r : found) {
        ordered_json entry;
        PutElement(entry, r.List, ElementAt(rs, r.List, r.Index));
        entry["field"] = r.Path.Text();
        entries.push_back(std::move(entry));
    }
    return Document(head, "references", entries);
}

// ---- diff --------------------------------------------------------------------------------------

std::string DiffText(const std::vector<TDiffChange>& changes) {
    std::string out;
    for (const TDiffChange& c : changes) {
        switch (c.Op) {
            case TChangeOp::Changed:
                out += "~ ";
                // A change in an element starts with its label, one in a list without an element
                // with the list key, and one in the general data with the field alone. A number
                // going from 10 to 12 ends as "10 -> 12".
                if (c.Element)
                    out += Label(c.List, *c.Element) + ": ";
                else if (c.List != rlGeneral)
                    out.append(RuleListKey(c.List)).append(": ");
                out += c.Field + ": " + ValueJson(c.Old) + " -> " + ValueJson(c.New);
                break;
            case TChangeOp::Added:
                // The element is dereferenced unchecked here and for Removed, so both kinds of
                // change must carry one.
                out += "+ " + Label(c.List, *c.Element);
                break;
            case TChangeOp::Removed:
                out += "- " + Label(c.List, *c.Element);
                break;
            case TChangeOp::Order:
                out.append("* ").append(RuleListKey(c.List)).append(": order");
                break;
        }
        out += '\n';
    }
    return out;
}

std::string DiffJson(const std::vector<TDiffChange>& changes) {
    // Indexed by the numeric value of TChangeOp, so the words must stay in the order of its
    // enumerators.
    static constexpr const char* kOps[] = {"changed", "added", "removed", "order"};
    std::vector<ordered_json> entries;
    entries.reserve(changes.size());
    for (const TDiffChange& c : changes) {
        ordered_json entry;
        entry["op"] = kOps[static_cast<size_t>(c.Op)];
        PutElement(entry, c.List, c.Element);
        entry["field"] = c.Field.empty() ? ordered_json() : ordered_json(c.Field);
        entry["old"] = Json(c.Old);
        entry["new"] = Json(c.New);
        entries.push_back(std::move(entry));
    }
    // "same" is true exactly when the array of changes is empty.
    return Document({{"same", changes.empty()}}, "changes", entries);
}

// ---- merge -------------------------------------------------------------------------------------

namespace {

// A side of a conflict: its value, or "removed" for the side that removed the element.
ordered_json Side(const TMergeConflict& c, const TValue& value) {
    // An empty Field means the conflict is about the element as a whole, and only then does a null
    // value read as "removed". With a field named, null is printed as a plain null.
    return c.Field.empty() && value.IsNull() ? ordered_json("removed") : Json(value);
}

std::string SideText(const TMergeConflict& c, const TValue& value) {
    return c.Field.empty() && value.IsNull() ? "removed" : ValueJson(value);
}

}  // namespace

std::string MergeText(const TMergeResult& result) {
    std::string out;
    for (const TMergeConflict& c : result.Conflicts) {
        out += "! ";
        if (c.Element) out += Label(c.List, *c.Element) + ": ";
        if (!c.Field.empty()) out += c.Field + ": ";
        out += "base " + SideText(c, c.Base) + ", ours " + SideText(c, c.Ours) + ", theirs " +
               SideText(c, c.Theirs) + "\n";
    }
    // Conflicts hide the renumberings: the text has either "!" lines or ">" lines, never both.
    // Without conflicts or renumberings it is empty.
    if (!result.Conflicts.empty()) return out;
    // A code changed from 8 to 12 in Weapons gives "> Weapons: 8 -> 12".
    for (const TRenumbering& r : result.Renumbered) {
        out.append("> ").append(RuleListKey(r.List)).append(": ");
        out += std::to_string(r.Old) + " -> " + std::to_string(r.New) + "\n";
    }
    return out;
}

// "merged" tells the reader which array follows: "conflicts" when false, "renumbered" when true.
// The latter is present even when no code changed, as an empty array.
std::string MergeJson(const TMergeResult& result) {
    std::vector<ordered_json> entries;
    if (!result.Conflicts.empty()) {
        for (const TMergeConflict& c : result.Conflicts) {
            ordered_json entry;
            PutElement(entry, c.List, c.Element);
            entry["field"] = c.Field.empty() ? ordered_json() : ordered_json(c.Field);
            entry["base"] = Side(c, c.Base);
            entry["ours"] = Side(c, c.Ours);
            entry["theirs"] = Side(c, c.Theirs);
            entries.push_back(std::move(entry));
        }
        return Document({{"merged", false}}, "conflicts", entries);
    }
    for (const TRenumbering& r : result.Renumbered)
        entries.push_back({{"list", RuleListKey(r.List)}, {"old", r.Old}, {"new", r.New}});
    return Document({{"merged", true}}, "renumbered", entries);
}
