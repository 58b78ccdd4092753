// What formulas depend on: the graph whose nodes are attributes, skills and spells and whose
// edges run from an element with a formula to every attribute and skill it names by Ident, with
// the cycles of formulas (an element whose value depends on itself) that no other check finds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "uReferences.h"

struct TGraphNode {
    RuleList List = rlAttributes;
    int32_t Index = 0;
    bool operator==(const TGraphNode&) const = default;
};

using TGraphEdge = std::pair<int32_t, int32_t>;  // node indices: from, to

struct TFormulaGraph {
    // The ends of the edges: lists in the order Attributes, Skills, Spells, elements in list order.
    std::vector<TGraphNode> Nodes;
    // Each pair once, in the order of their source node, then of their target node.
    std::vector<TGraphEdge> Edges;
    // Sets of two or more nodes each reachable from every other, and nodes with an edge to
    // themselves; members in node order, cycles in the order of their first member.
    std::vector<std::vector<int32_t>> Cycles;
    // Per node: the cycle it belongs to, -1 for none.
    std::vector<int32_t> CycleOf;

    // The node of an element, -1 when it is no end of an edge.
    int32_t NodeOf(RuleList list, int32_t index) const;
};

// The formula fields are an attribute's and a skill's Formula and a spell's Range and
// Region.Radius; their names are those of the reference relation (ForEachFormulaName).
TFormulaGraph BuildFormulaGraph(const TRuleSet& rs);

// The cycles of a graph of nodeCount nodes, as TFormulaGraph::Cycles describes them.
std::vector<std::vector<int32_t>> FindCycles(int32_t nodeCount,
                                             const std::vector<TGraphEdge>& edges);

// The part of a graph around one node: the nodes at most depth edges away from it, either way
// (the nearest first, at most limit of them), with the edges between them. A node keeps its cycle
// mark; a cycle lists the members that are in the part.
TFormulaGraph GraphAround(const TFormulaGraph& graph, int32_t node, int depth, size_t limit);

// The graph in the DOT language of Graphviz (UTF-8): nodes labelled with the element's name and
// its Ident in brackets, each with the id "nN" (N its index), nodes and edges of cycles red.
std::string FormulaGraphDot(const TRuleSet& rs, const TFormulaGraph& graph);

// A text as a quoted DOT string for a label: quotes and backslashes escaped, line breaks as the
// label's line breaks, other control characters as blanks.
std::string DotQuoted(std::string_view utf8);
