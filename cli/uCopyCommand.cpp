/*
 * Checks the arguments, loads both sets, plans the copy, applies it to INTO, saves the result and
 * only then prints the report. Items are parsed before any set is loaded, so a malformed one fails
 * early. The plan holds positions, not codes: copied elements are looked up in FROM, matched ones
 * in INTO, so both sets must stay alive until the report is built. The text and JSON reports walk
 * the same plan and share their warning lines.
 */
#include "uCopyCommand.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "uReports.h"

namespace {

using nlohmann::ordered_json;

// LIST:CODE, checked for its form before any file is read.
struct TItemArg {
    RuleList List = rlAttributes;
    int32_t Code = 0;
    std::string Text;
};

// Splits at the first colon: "Attributes:15" gives the key "Attributes" and the code 15. A second
// colon stays in the code part, which is then refused because it is not a decimal number.
TItemArg ParseItem(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        throw TCommandError("copy: ITEM must be LIST:CODE, not '" + text + "'");
    const RuleList list = ListArgument("copy", text.substr(0, colon));
    const int32_t code = CodeArgument("copy", std::string_view(text).substr(colon + 1));
    return {list, code, text};
}

// The code is passed apart from the element because a copy can have another code in INTO, while
// its name is read from the source element.
std::string CopyLabel(RuleList list, int32_t code, const TAtom& element) {
    return std::string(RuleListKey(list)) + " " + std::to_string(code) + " " +
           JsonString(element.Name);
}

// item.Index is a position in FROM's list, and the result is dereferenced unchecked, so the item
// must point at an existing element.
const TAtom& SourceOf(const TRuleSet& from, const TCopyItem& item) {
    return *ElementAt(from, item.List, item.Index);
}

// `copy` is a position in plan.Copies, the form in which warnings and cleared references name
// their element.
std::string CopyLabelOf(const TRuleSet& from, const TCopyPlan& plan, int32_t copy) {
    const TCopiedElement& c = plan.Copies[static_cast<size_t>(copy)];
    return CopyLabel(c.From.List, c.Code, SourceOf(from, c.From));
}

// A warning as its text line without the "! ".
std::string WarningText(const TRuleSet& from, const TRuleSet& into, const TCopyPlan& plan,
                        const TCopyWarning& w) {
    std::string text = CopyLabelOf(from, plan, w.Copy) + ": ";
    if (w.Kind == TCopyWarning::UnknownName)
        return text + w.Path.Text() + ": " + JsonString(w.Name) + " is not known in INTO";
    // The other holder of the Ident is looked up in INTO, unlike the copy itself, whose name comes
    // from FROM.
    return text + "Ident " + JsonString(w.Name) + " is also " +
           Label(w.Other.List, *ElementAt(into, w.Other.List, w.Other.Index));
}

std::vector<std::string> Warnings(const TRuleSet& from, const TRuleSet& into,
                                  const TCopyPlan& plan) {
    std::vector<std::string> lines;
    for (const TCopyWarning& w : plan.Warnings)
        lines.push_back(WarningText(from, into, plan, w));
    return lines;
}

}  // namespace

// The first character tells the kind of line: "+" copied, "=" matched, "-" a reference set to 0,
// "!" a warning. A copy of Weapons 8 that gets code 12 starts "+ Weapons 12" and ends "<- 8": new
// code first, source code last.
std::string CopyText(const TRuleSet& from, const TRuleSet& into, const TCopyPlan& plan) {
    std::string out;
    for (const TCopiedElement& c : plan.Copies)
        out += "+ " + CopyLabel(c.From.List, c.Code, SourceOf(from, c.From)) + " <- " +
               std::to_string(SourceOf(from, c.From).Code) + "\n";
    for (const TCopyDependency& d : plan.Dependencies) {
        // Counterpart is used as a position in INTO, so an entry without one must be skipped
        // before ElementAt.
        if (!d.Matched || d.Counterpart < 0) continue;
        out += "= " + Label(d.From.List, *ElementAt(into, d.From.List, d.Counterpart)) + " <- " +
               std::to_string(SourceOf(from, d.From).Code) + "\n";
    }
    for (const TClearedReference& r : plan.Cleared)
        out += "- " + CopyLabelOf(from, plan, r.Copy) + ": " + r.Path.Text() + ": " +
               std::to_string(r.Old) + " -> 0\n";
    for (const std::string& line : Warnings(from, into, plan))
        out += "! " + line + "\n";
    return out;
}

std::string CopyJson(const TRuleSet& from, const TRuleSet& into, const TCopyPlan& plan) {
    // A vector of pairs fixes the order of the four keys, and an array with nothing in it is still
    // printed, as [].
    std::vector<std::pair<std::string, std::vector<ordered_json>>> arrays(4);
    arrays[0].first = "copied";
    for (const TCopiedElement& c : plan.Copies) {
        const TAtom& source = SourceOf(from, c.From);
        // A braced list of pairs that each begin with a string becomes a JSON object. Names are
        // converted first, since dump() throws on text that is not UTF-8.
        arrays[0].second.push_back({{"list", RuleListKey(c.From.List)},
                                    {"from", source.Code},
                                    {"code", c.Code},
                                    {"name", Cp1251ToUtf8(source.Name)}});
    }
    arrays[1].first = "matched";
    for (const TCopyDependency& d : plan.Dependencies) {
        if (!d.Matched || d.Counterpart < 0) continue;
        const TAtom& match = *ElementAt(into, d.From.List, d.Counterpart);
        arrays[1].second.push_back({{"list", RuleListKey(d.From.List)},
                                    {"from", SourceOf(from, d.From).Code},
                                    {"code", match.Code},
                                    {"name", Cp1251ToUtf8(match.Name)}});
    }
    arrays[2].first = "cleared";
    for (const TClearedReference& r : plan.Cleared) {
        const TCopiedElement& c = plan.Copies[static_cast<size_t>(r.Copy)];
        arrays[2].second.push_back({{"list", RuleListKey(c.From.List)},
                                    {"code", c.Code},
                                    {"name", Cp1251ToUtf8(SourceOf(from, c.From).Name)},
                                    {"field", r.Path.Text()},
                                    {"old", r.Old}});
    }
    arrays[3].first = "warnings";
    // These lines already hold quoted names, so dump() escapes their quotes once more.
    for (const std::string& line : Warnings(from, into, plan))
        arrays[3].second.push_back(line);
    // One entry a line keeps long results readable.
    std::string out = "{";
    // The separator goes before an entry, not after it, so no comma trails the last one. The
    // closing bracket takes its own line only when there are entries.
    for (size_t a = 0; a < arrays.size(); ++a) {
        const auto& [key, entries] = arrays[a];
        out += (a == 0 ? "\n  " : ",\n  ") + ordered_json(key).dump() + ": [";
        for (size_t i = 0; i < entries.size(); ++i)
            out += (i == 0 ? "\n    " : ",\n    ") + entries[i].dump();
        out += entries.empty() ? "]" : "\n  ]";
    }
    out += "\n}\n";
    return out;
}

std::vector<TOption> CopyOptions() {
    return {OutputOption(), ChoiceOption("--deps", "--deps", "copy or clear", {"copy", "clear"}),
            FormatOption({"text", "json"})};
}

int CopyCommand(const TCommandLine& args) {
    const std::vector<std::string>& plain = args.Files;  // FROM, INTO, then the items
    if (plain.size() < 1) throw TCommandError("copy: missing FROM");
    if (plain.size() < 2) throw TCommandError("copy: missing INTO");
    if (plain.size() < 3) throw TCommandError("copy: missing ITEM");
    const std::string& outName = RequiredOutput("copy", args);
    std::vector<TItemArg> itemArgs;
    for (size_t i = 2; i < plain.size(); ++i)
        itemArgs.push_back(ParseItem(plain[i]));
    const std::unique_ptr<TRuleSet> from = LoadRules(plain[0]);
    const std::unique_ptr<TRuleSet> into = LoadRules(plain[1]);
    std::vector<TCopyItem> items;
    // Codes become positions in FROM here; when several elements share a code, the first is taken.
    for (const TItemArg& item : itemArgs)
        items.push_back({item.List, IndexOfCodeArgument("copy", *from, item.List, item.Code)});
    TCopyOptions options;
    // An option that was not given compares unequal to "clear", so leaving out --deps means
    // copying the dependencies.
    options.Deps = args.Optional("--deps") == "clear" ? TCopyDeps::Clear : TCopyDeps::Copy;
    const TCopyPlan plan = PlanCopy(*from, *into, items, options);
    ApplyCopy(*from, *into, plan);  // INTO's own elements keep their places for the report
    // Saving comes before printing, so a failed save raises without a report of success. Both
    // inputs are already in memory by now.
    SaveFile(outName, into->SaveToBytes());
    Print(args.Optional("--format") == "json" ? CopyJson(*from, *into, plan)
                                              : CopyText(*from, *into, plan));
    return 0;
}
