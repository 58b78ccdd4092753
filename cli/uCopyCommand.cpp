#include "uCopyCommand.h"

#include <charconv>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "uReports.h"

namespace {

using nlohmann::ordered_json;

struct TCopyArgs {
    std::vector<std::string> Positional;  // FROM, INTO, then the items
    std::optional<std::string> Output;
    std::optional<std::string> Deps;
    std::optional<std::string> Format;
    bool Help = false;
};

TCopyArgs ParseCopyArgs(const std::vector<std::string>& args) {
    TCopyArgs parsed;
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            parsed.Positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        auto take = [&](std::optional<std::string>& slot, std::string_view what) {
            if (slot) throw std::invalid_argument("option " + name + " given twice");
            if (!value) {
                if (i + 1 >= args.size())
                    throw std::invalid_argument("option " + name + " needs " + std::string(what));
                value = args[++i];
            }
            slot = value;
        };
        if ((name == "--help" || name == "-h") && !value) {
            parsed.Help = true;
        } else if (name == "-o") {
            take(parsed.Output, "a file name");
        } else if (name == "--deps") {
            take(parsed.Deps, "copy or clear");
            if (*parsed.Deps != "copy" && *parsed.Deps != "clear")
                throw std::invalid_argument("unknown --deps '" + *parsed.Deps +
                                            "' (copy or clear)");
        } else if (name == "--format") {
            take(parsed.Format, "text or json");
            if (*parsed.Format != "text" && *parsed.Format != "json")
                throw std::invalid_argument("unknown format '" + *parsed.Format +
                                            "' (text or json)");
        } else {
            throw std::invalid_argument("unknown option '" + arg + "' for copy");
        }
    }
    return parsed;
}

// LIST:CODE, checked for its form before any file is read.
struct TItemArg {
    RuleList List = rlAttributes;
    int32_t Code = 0;
    std::string Text;
};

TItemArg ParseItem(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        throw std::invalid_argument("copy: ITEM must be LIST:CODE, not '" + text + "'");
    const std::string key = text.substr(0, colon);
    const std::optional<RuleList> list = RuleListOfKey(key);
    if (!list) {
        std::string keys;
        for (int32_t i = 0; i < RuleListCount; ++i)
            keys.append(i == 0 ? "" : ", ").append(RuleListKey(static_cast<RuleList>(i)));
        throw std::invalid_argument("copy: unknown list '" + key + "' (" + keys + ")");
    }
    const std::string_view digits = std::string_view(text).substr(colon + 1);
    int32_t code = 0;
    const char* end = digits.data() + digits.size();
    auto [ptr, error] = std::from_chars(digits.data(), end, code);
    if (digits.empty() || error != std::errc() || ptr != end)
        throw std::invalid_argument("copy: CODE must be a decimal integer within 32 bits, not '" +
                                    std::string(digits) + "'");
    return {*list, code, text};
}

std::string CopyLabel(RuleList list, int32_t code, const TAtom& element) {
    return std::string(RuleListKey(list)) + " " + std::to_string(code) + " " +
           JsonString(element.Name);
}

const TAtom& SourceOf(const TRuleSet& from, const TCopyItem& item) {
    return *ElementAt(from, item.List, item.Index);
}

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

std::string CopyText(const TRuleSet& from, const TRuleSet& into, const TCopyPlan& plan) {
    std::string out;
    for (const TCopiedElement& c : plan.Copies)
        out += "+ " + CopyLabel(c.From.List, c.Code, SourceOf(from, c.From)) + " <- " +
               std::to_string(SourceOf(from, c.From).Code) + "\n";
    for (const TCopyDependency& d : plan.Dependencies) {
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
    std::vector<std::pair<std::string, std::vector<ordered_json>>> arrays(4);
    arrays[0].first = "copied";
    for (const TCopiedElement& c : plan.Copies) {
        const TAtom& source = SourceOf(from, c.From);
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
    for (const std::string& line : Warnings(from, into, plan))
        arrays[3].second.push_back(line);
    // One entry a line keeps long results readable.
    std::string out = "{";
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

int CopyCommand(const std::vector<std::string>& args, const TCopyCommandIo& io) {
    const TCopyArgs parsed = ParseCopyArgs(args);
    if (parsed.Help) {
        std::cout << io.Usage;
        return 0;
    }
    if (parsed.Positional.size() < 1) throw std::invalid_argument("copy: missing FROM");
    if (parsed.Positional.size() < 2) throw std::invalid_argument("copy: missing INTO");
    if (parsed.Positional.size() < 3) throw std::invalid_argument("copy: missing ITEM");
    if (!parsed.Output) throw std::invalid_argument("copy: missing -o OUT");
    std::vector<TItemArg> itemArgs;
    for (size_t i = 2; i < parsed.Positional.size(); ++i)
        itemArgs.push_back(ParseItem(parsed.Positional[i]));
    const std::unique_ptr<TRuleSet> from = io.Load(parsed.Positional[0]);
    const std::unique_ptr<TRuleSet> into = io.Load(parsed.Positional[1]);
    std::vector<TCopyItem> items;
    for (const TItemArg& item : itemArgs) {
        const int32_t index = IndexOfCode(*from, item.List, item.Code);
        if (index < 0)
            throw std::invalid_argument("copy: " + std::string(RuleListKey(item.List)) +
                                        " has no element with code " + std::to_string(item.Code));
        items.push_back({item.List, index});
    }
    TCopyOptions options;
    options.Deps = parsed.Deps == "clear" ? TCopyDeps::Clear : TCopyDeps::Copy;
    const TCopyPlan plan = PlanCopy(*from, *into, items, options);
    ApplyCopy(*from, *into, plan);  // INTO's own elements keep their places for the report
    io.NoteSaved(*parsed.Output, WriteFileAtomically(*parsed.Output, into->SaveToBytes()));
    std::cout << (parsed.Format == "json" ? CopyJson(*from, *into, plan)
                                          : CopyText(*from, *into, plan));
    std::cout.flush();
    if (!std::cout) throw std::runtime_error("cannot write to standard output");
    return 0;
}
