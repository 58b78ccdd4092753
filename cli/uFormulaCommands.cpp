/*
 * Prints the dependency graph of a set's formulas, or renames an Ident and reports the effect as a
 * diff. Graph nodes and rename plans name elements by list and position, so they mean something
 * only together with a set whose elements stand in the same order. The rename is planned on the
 * loaded set but applied to a second copy, which leaves the first untouched for the comparison.
 */
#include "uFormulaCommands.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "uDiff.h"
#include "uFormulaGraph.h"
#include "uRenameIdent.h"
#include "uReports.h"

namespace {

using nlohmann::ordered_json;

// Nodes of other lists have no Ident here and give an empty view, which the JSON shows as "". The
// result is a view in Windows-1251, not a copy, so the set must outlive it.
std::string_view IdentOf(const TRuleSet& rs, const TGraphNode& node) {
    if (node.List == rlAttributes) return rs.Attributes.GetByIndex(node.Index)->Ident;
    if (node.List == rlSkills) return rs.Skills.GetByIndex(node.Index)->Ident;
    return {};
}

// "Attributes 15 "Макс. здоровье"": the list, code and name (as a JSON string) of a node.
std::string NodeLabel(const TRuleSet& rs, const TGraphNode& node) {
    return Label(node.List, *ElementAt(rs, node.List, node.Index));
}

// Edges and cycles hold positions in graph.Nodes. A node that is in no edge and no cycle does not
// appear in the text, though the JSON lists it.
std::string GraphText(const TRuleSet& rs, const TFormulaGraph& graph) {
    std::string out;
    for (const auto& [from, to] : graph.Edges)
        out += NodeLabel(rs, graph.Nodes[static_cast<size_t>(from)]) + " -> " +
               NodeLabel(rs, graph.Nodes[static_cast<size_t>(to)]) + "\n";
    for (const auto& cycle : graph.Cycles) {
        out += "! cycle: ";
        for (size_t i = 0; i < cycle.size(); ++i)
            out += (i ? ", " : "") + NodeLabel(rs, graph.Nodes[static_cast<size_t>(cycle[i])]);
        out += "\n";
    }
    return out;
}

// Nodes are written in the order of graph.Nodes because edges and cycles refer to them by position
// from 0: the edge [0,2] leads from the first node listed to the third.
std::string GraphJson(const TRuleSet& rs, const TFormulaGraph& graph) {
    std::string out = "{\n  \"nodes\": [";
    for (size_t i = 0; i < graph.Nodes.size(); ++i) {
        const TGraphNode& node = graph.Nodes[i];
        const TAtom& element = *ElementAt(rs, node.List, node.Index);
        ordered_json entry = {{"list", RuleListKey(node.List)},
                              {"code", element.Code},
                              {"name", Cp1251ToUtf8(element.Name)},
                              {"ident", Cp1251ToUtf8(IdentOf(rs, node))}};
        out += (i ? ",\n    " : "\n    ") + entry.dump();
    }
    // An empty list closes on the same line, as "nodes": [].
    out += graph.Nodes.empty() ? "],\n" : "\n  ],\n";
    out += "  \"edges\": [";
    for (size_t i = 0; i < graph.Edges.size(); ++i)
        out += (i ? ", " : "") +
               ordered_json::array({graph.Edges[i].first, graph.Edges[i].second}).dump();
    out += "],\n  \"cycles\": [";
    for (size_t i = 0; i < graph.Cycles.size(); ++i)
        out += (i ? ", " : "") + ordered_json(graph.Cycles[i]).dump();
    out += "]\n}\n";
    return out;
}

// newIdent is the UTF-8 text as the user typed it, not the converted name, which may have become
// "?". The old Ident comes from the set and needs converting. plan.Blocked is read only for
// StandardFormula, where it must point at an existing element.
std::string RefusalText(const TRuleSet& rs, const TRenamePlan& plan, const std::string& newIdent) {
    const std::string old = Cp1251ToUtf8(plan.OldIdent);
    switch (plan.Refusal) {
        case TRenameRefusal::BadIdent:
            return "'" + newIdent + "' is not a name for formulas (letters only, not blank)";
        case TRenameRefusal::IdentTaken:
            return "'" + newIdent + "' already names an attribute, a skill or the level";
        case TRenameRefusal::OldIdentShared:
            return "the Ident '" + old + "' also names another attribute or skill, or the level";
        case TRenameRefusal::StandardTarget:
            return "the element is standard and cannot be changed";
        case TRenameRefusal::StandardFormula:
            return "the formula " + std::string(RuleListKey(plan.Blocked.List)) + " " +
                   std::to_string(ElementAt(rs, plan.Blocked.List, plan.Blocked.Index)->Code) +
                   " " + plan.Blocked.Path.Text() + " names '" + old +
                   "' and belongs to a standard element";
        default:
            return "cannot rename";
    }
}

}  // namespace

int GraphCommand(const TCommandLine& args) {
    ExpectFiles("graph", args, {"FILE"});
    auto rs = LoadRules(args.Files[0]);
    const TFormulaGraph graph = BuildFormulaGraph(*rs);
    const std::optional<std::string> format = args.Optional("--format");
    if (format == "json")
        Print(GraphJson(*rs, graph));
    else if (format == "dot")
        Print(FormulaGraphDot(*rs, graph));
    else
        Print(GraphText(*rs, graph));
    // A cycle gives status 1 after the graph has been printed in full, so a script can test for
    // cycles without reading the output.
    return graph.Cycles.empty() ? 0 : 1;
}

int RenameIdentCommand(const TCommandLine& args) {
    const std::string command = "rename-ident";
    ExpectFiles(command, args, {"FILE", "LIST", "CODE", "NEW"});
    const std::string& outName = RequiredOutput(command, args);
    const std::string& listKey = args.Files[1];
    const std::optional<RuleList> list = RuleListOfKey(listKey);
    // An unknown key gives an empty optional, which differs from both lists, so this one test
    // refuses it too and *list below always has a value.
    if (list != rlAttributes && list != rlSkills)
        throw TCommandError(command + ": LIST must be Attributes or Skills, not '" + listKey + "'");
    const int32_t code = CodeArgument(command, args.Files[2]);
    const std::string& newUtf8 = args.Files[3];
    auto rs = LoadRules(args.Files[0]);
    const int32_t index = IndexOfCodeArgument(command, *rs, *list, code);
    // A name Windows-1251 cannot hold is no name for formulas.
    const std::string newIdent = Utf8ToCp1251(newUtf8).value_or(std::string("?"));
    // The positions in this plan also hold for the copy made below, which is loaded from this
    // set's own bytes.
    const TRenamePlan plan = PlanIdentRename(*rs, *list, index, newIdent);
    if (plan.Refusal != TRenameRefusal::None)
        throw TCommandError(command + ": " + RefusalText(*rs, plan, newUtf8));
    // A copy of the set as read (the file may have been standard input, which reads once).
    auto renamed = std::make_unique<TRuleSet>();
    if (!renamed->LoadFromBytes(rs->SaveToBytes()))
        throw TCommandError(command + ": the set could not be copied");
    ApplyIdentRename(*renamed, plan, newIdent);
    // Changes carry pointers to elements, so both sets must live until the report is built. It is
    // built before the save, so a failure while formatting leaves OUT unwritten.
    const std::vector<TDiffChange> changes = DiffRuleSets(*rs, *renamed);
    const std::string report =
        args.Optional("--format") == "json" ? DiffJson(changes) : DiffText(changes);
    SaveFile(outName, renamed->SaveToBytes());
    Print(report);
    return 0;
}
