/*
 * Turns the names used in formulas into a dependency graph, finds its cycles, cuts out the
 * surroundings of one node and writes a graph as Graphviz text. BuildFormulaGraph works with
 * element numbers first, keeps only the elements an edge touches, and hands the renumbered edges
 * to FindCycles. GraphAround returns a graph of the same form and order, so NodeOf and
 * FormulaGraphDot work on a part as on the whole. Nodes hold list positions, so a graph fits its
 * rule set only while the lists keep their order.
 */
#include "uFormulaGraph.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Calls f(text) for every formula field of an element (an attribute's or skill's Formula, a
// spell's Range and Radius), as the reference relation hands them out.
template <class E, class F>
void ForEachFormula(const E& element, F&& f) {
    ForEachReference(element, [&](const TConstRef& ref) {
        if (ref.Formula) f(*ref.Formula);
    });
}

}  // namespace

// Binary search, so Nodes must be sorted by list and then by index, as BuildFormulaGraph and
// GraphAround leave them.
int32_t TFormulaGraph::NodeOf(RuleList list, int32_t index) const {
    auto it = std::lower_bound(Nodes.begin(), Nodes.end(), TGraphNode{list, index},
                               [](const TGraphNode& a, const TGraphNode& b) {
                                   // The ranks are spelled out so that the search does not hang on
                                   // the values of the enum. Any other list shares rank 0 with the
                                   // attributes; the equality test below then turns it away.
                                   auto order = [](RuleList l) {
                                       return l == rlSpells ? 2 : l == rlSkills ? 1 : 0;
                                   };
                                   if (a.List != b.List) return order(a.List) < order(b.List);
                                   return a.Index < b.Index;
                               });
    if (it == Nodes.end() || *it != TGraphNode{list, index}) return -1;
    return static_cast<int32_t>(it - Nodes.begin());
}

TFormulaGraph BuildFormulaGraph(const TRuleSet& rs) {
    // Every element gets a number in node order: attributes, then skills, then spells.
    const int32_t attributes = rs.Attributes.Count();
    const int32_t skills = rs.Skills.Count();
    const int32_t spells = rs.Spells.Count();
    // The inverse of that numbering: with 3 attributes and 2 skills, 4 is skill 1 and 5 is spell
    // 0.
    auto nodeAt = [&](int32_t id) -> TGraphNode {
        if (id < attributes) return {rlAttributes, id};
        if (id < attributes + skills) return {rlSkills, id - attributes};
        return {rlSpells, id - attributes - skills};
    };

    // The attributes and skills each Ident names: the first in first, the others chained.
    std::unordered_map<std::string_view, int32_t> firstWith;
    // Elements that share an Ident form a linked list through nextWith, ended by -1. lastWith is
    // kept up only at the number of the first one, so that appending needs no walk. If 1, 4 and 6
    // share an Ident, firstWith gives 1, nextWith[1] is 4, nextWith[4] is 6 and lastWith[1] is 6.
    // Spells need no slot, as no edge leads to them.
    std::vector<int32_t> nextWith(static_cast<size_t>(attributes + skills), -1);
    std::vector<int32_t> lastWith(static_cast<size_t>(attributes + skills), -1);
    auto index = [&](std::string_view ident, int32_t id) {
        if (ident.empty()) return;
        auto [it, added] = firstWith.try_emplace(ident, id);
        const auto first = static_cast<size_t>(it->second);
        // For a new Ident lastWith[first] is still -1 and must not serve as an index; otherwise
        // the link has to be set before the tail moves on.
        if (!added) nextWith[static_cast<size_t>(lastWith[first])] = id;
        lastWith[first] = id;
    };
    for (int32_t i = 0; i < attributes; ++i)
        index(rs.Attributes.GetByIndex(i)->Ident, i);
    for (int32_t i = 0; i < skills; ++i)
        index(rs.Skills.GetByIndex(i)->Ident, attributes + i);

    std::vector<TGraphEdge> edges;  // by element numbers for now
    std::vector<int32_t> targets;
    auto collect = [&](const auto& element, int32_t from) {
        targets.clear();
        ForEachFormula(element, [&](std::string_view formula) {
            ForEachFormulaName(formula, [&](std::string_view name) {
                auto it = firstWith.find(name);
                if (it == firstWith.end()) return;
                for (int32_t to = it->second; to >= 0; to = nextWith[static_cast<size_t>(to)])
                    targets.push_back(to);
            });
        });
        // unique drops only neighbours, hence the sort. A name used twice, or in both the Range
        // and the Radius of a spell, thus gives a single edge.
        std::sort(targets.begin(), targets.end());
        targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
        for (int32_t to : targets)
            edges.emplace_back(from, to);
    };
    if (!firstWith.empty()) {
        for (int32_t i = 0; i < attributes; ++i)
            collect(*rs.Attributes.GetByIndex(i), i);
        for (int32_t i = 0; i < skills; ++i)
            collect(*rs.Skills.GetByIndex(i), attributes + i);
        for (int32_t i = 0; i < spells; ++i)
            collect(*rs.Spells.GetByIndex(i), attributes + skills + i);
    }

    // The nodes are the ends of the edges, numbered in element order.
    std::vector<int32_t> nodeOfId(static_cast<size_t>(attributes + skills + spells), -1);
    // The 0 is only a mark for an end of an edge; the next loop replaces it with the node index.
    for (const auto& [from, to] : edges) {
        nodeOfId[static_cast<size_t>(from)] = 0;
        nodeOfId[static_cast<size_t>(to)] = 0;
    }
    TFormulaGraph graph;
    for (size_t id = 0; id < nodeOfId.size(); ++id) {
        if (nodeOfId[id] < 0) continue;
        // Going up through the element numbers gives Nodes the order NodeOf searches by: ends 1, 4
        // and 5 become nodes 0, 1 and 2.
        nodeOfId[id] = static_cast<int32_t>(graph.Nodes.size());
        graph.Nodes.push_back(nodeAt(static_cast<int32_t>(id)));
    }
    // Sources came in element order and targets sorted, so the renumbered edges stay in order.
    graph.Edges.reserve(edges.size());
    for (const auto& [from, to] : edges)
        graph.Edges.emplace_back(nodeOfId[static_cast<size_t>(from)],
                                 nodeOfId[static_cast<size_t>(to)]);
    const auto nodeCount = static_cast<int32_t>(graph.Nodes.size());
    graph.Cycles = FindCycles(nodeCount, graph.Edges);
    graph.CycleOf.assign(graph.Nodes.size(), -1);
    for (size_t c = 0; c < graph.Cycles.size(); ++c)
        for (int32_t n : graph.Cycles[c])
            graph.CycleOf[static_cast<size_t>(n)] = static_cast<int32_t>(c);
    return graph;
}

std::vector<std::vector<int32_t>> FindCycles(int32_t nodeCount,
                                             const std::vector<TGraphEdge>& edges) {
    const auto n = static_cast<size_t>(std::max(nodeCount, 0));
    // The edges of each node, in one array.
    std::vector<int32_t> firstEdge(n + 1, 0);
    // Counting one place further on lets the running sum turn counts into starts: the edges of
    // node v lie from firstEdge[v] up to, not including, firstEdge[v + 1]. For three nodes with
    // the edges 0-1, 0-2 and 2-0 the counts 0, 2, 0, 1 become 0, 2, 2, 3.
    for (const auto& [from, to] : edges)
        if (from >= 0 && static_cast<size_t>(from) < n && to >= 0 && static_cast<size_t>(to) < n)
            ++firstEdge[static_cast<size_t>(from) + 1];
    for (size_t i = 0; i < n; ++i)
        firstEdge[i + 1] += firstEdge[i];
    std::vector<int32_t> targets(static_cast<size_t>(firstEdge[n]));
    std::vector<bool> selfEdge(n, false);
    {
        std::vector<int32_t> fill(firstEdge.begin(), firstEdge.end() - 1);
        for (const auto& [from, to] : edges) {
            // The same test as in the counting; if the two differed, targets would overflow or
            // keep gaps.
            if (from < 0 || static_cast<size_t>(from) >= n || to < 0 ||
                static_cast<size_t>(to) >= n)
                continue;
            targets[static_cast<size_t>(fill[static_cast<size_t>(from)]++)] = to;
            if (from == to) selfEdge[static_cast<size_t>(from)] = true;
        }
    }

    // Tarjan's strongly connected sets, with an explicit stack so that a long chain of formulas
    // cannot exhaust the call stack.
    std::vector<int32_t> order(n, -1), low(n, 0);
    std::vector<bool> onStack(n, false);
    std::vector<int32_t> stack;
    std::vector<std::pair<int32_t, int32_t>> walk;  // node, next edge
    std::vector<std::vector<int32_t>> cycles;
    int32_t counter = 0;
    for (size_t root = 0; root < n; ++root) {
        if (order[root] >= 0) continue;
        walk.emplace_back(static_cast<int32_t>(root), firstEdge[root]);
        order[root] = low[root] = counter++;
        stack.push_back(static_cast<int32_t>(root));
        onStack[root] = true;
        while (!walk.empty()) {
            // These refer into the last entry of walk. The emplace_back below may move the
            // entries, so v and e must not be used after it.
            auto& [v, e] = walk.back();
            const auto vi = static_cast<size_t>(v);
            if (e < firstEdge[vi + 1]) {
                const auto w = static_cast<size_t>(targets[static_cast<size_t>(e++)]);
                if (order[w] < 0) {
                    order[w] = low[w] = counter++;
                    stack.push_back(static_cast<int32_t>(w));
                    onStack[w] = true;
                    walk.emplace_back(static_cast<int32_t>(w), firstEdge[w]);
                } else if (onStack[w]) {
                    // A reached node that is off the stack belongs to a finished set; counting it
                    // would join two sets wrongly.
                    low[vi] = std::min(low[vi], order[w]);
                }
                continue;
            }
            // Nothing reached from v leads further back than v, so v and what lies above it on the
            // stack form one set. In 0-1-2-0 node 2 takes low 0 from its edge, the value passes up
            // through 1, and only node 0 meets this test and pops all three.
            if (low[vi] == order[vi]) {
                std::vector<int32_t> members;
                int32_t w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[static_cast<size_t>(w)] = false;
                    members.push_back(w);
                } while (w != v);
                // A lone node is a set too, but a cycle only with an edge to itself.
                if (members.size() > 1 || selfEdge[vi]) {
                    std::sort(members.begin(), members.end());
                    cycles.push_back(std::move(members));
                }
            }
            // Copied because v refers to the entry that pop_back removes.
            const int32_t finished = v;
            walk.pop_back();
            if (!walk.empty()) {
                const auto parent = static_cast<size_t>(walk.back().first);
                // What a recursive call would hand to its caller. A set just popped changes
                // nothing, its low being above the parent's.
                low[parent] = std::min(low[parent], low[static_cast<size_t>(finished)]);
            }
        }
    }
    std::sort(cycles.begin(), cycles.end(),
              [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return cycles;
}

TFormulaGraph GraphAround(const TFormulaGraph& graph, int32_t node, int depth, size_t limit) {
    TFormulaGraph part;
    const size_t n = graph.Nodes.size();
    if (node < 0 || static_cast<size_t>(node) >= n || limit == 0) return part;
    std::vector<std::vector<int32_t>> near(n);
    for (const auto& [from, to] : graph.Edges) {
        near[static_cast<size_t>(from)].push_back(to);
        near[static_cast<size_t>(to)].push_back(from);
    }
    // Breadth first from the node, so the nearest come first.
    std::vector<int32_t> distance(n, -1);
    std::vector<int32_t> reached = {node};
    distance[static_cast<size_t>(node)] = 0;
    // reached is queue and result in one, and a distance below 0 means not yet seen. Nodes at the
    // full depth stay in but are not expanded, so depth 0 leaves the node alone.
    for (size_t i = 0; i < reached.size() && reached.size() < limit; ++i) {
        const int32_t at = reached[i];
        if (distance[static_cast<size_t>(at)] >= depth) continue;
        for (int32_t next : near[static_cast<size_t>(at)]) {
            if (distance[static_cast<size_t>(next)] >= 0 || reached.size() >= limit) continue;
            distance[static_cast<size_t>(next)] = distance[static_cast<size_t>(at)] + 1;
            reached.push_back(next);
        }
    }
    // Back from nearness to node order, which NodeOf needs and which keeps the copied edges
    // sorted. With 7, 2 and 9 reached, the old nodes 2, 7 and 9 become 0, 1 and 2.
    std::sort(reached.begin(), reached.end());
    std::vector<int32_t> newIndex(n, -1);
    for (size_t i = 0; i < reached.size(); ++i) {
        newIndex[static_cast<size_t>(reached[i])] = static_cast<int32_t>(i);
        part.Nodes.push_back(graph.Nodes[static_cast<size_t>(reached[i])]);
    }
    for (const auto& [from, to] : graph.Edges) {
        const int32_t a = newIndex[static_cast<size_t>(from)];
        const int32_t b = newIndex[static_cast<size_t>(to)];
        if (a >= 0 && b >= 0) part.Edges.emplace_back(a, b);
    }
    // The cycles keep their order; those without a member here are left out.
    std::vector<int32_t> cycleIndex(graph.Cycles.size(), -1);
    part.CycleOf.assign(part.Nodes.size(), -1);
    for (size_t i = 0; i < reached.size(); ++i) {
        // The mark is copied, not computed anew: in the part a cycle may have lost the nodes that
        // close it.
        const int32_t cycle = graph.CycleOf[static_cast<size_t>(reached[i])];
        if (cycle < 0) continue;
        if (cycleIndex[static_cast<size_t>(cycle)] < 0) {
            cycleIndex[static_cast<size_t>(cycle)] = static_cast<int32_t>(part.Cycles.size());
            part.Cycles.emplace_back();
        }
        const int32_t c = cycleIndex[static_cast<size_t>(cycle)];
        part.CycleOf[i] = c;
        part.Cycles[static_cast<size_t>(c)].push_back(static_cast<int32_t>(i));
    }
    return part;
}

std::string DotQuoted(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                // Left single, a backslash would start one of Graphviz's own label escapes, such
                // as \N for the node's name.
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '&':  // Graphviz reads entities in labels: "&amp;" shows as "&"
                out += "&amp;";
                break;
            default:
                // The cast matters where char is signed: the bytes of UTF-8 letters beyond ASCII
                // are then negative and would turn into blanks.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                    out += ' ';
                else
                    out += c;
        }
    }
    out += '"';
    return out;
}

std::string FormulaGraphDot(const TRuleSet& rs, const TFormulaGraph& graph) {
    std::string out =
        "digraph formulas {\n"
        "  graph [rankdir=LR, charset=\"UTF-8\"];\n"
        "  node [shape=box, style=rounded, fontname=\"Sans\", fontsize=10];\n"
        "  edge [arrowsize=0.7];\n";
    for (size_t i = 0; i < graph.Nodes.size(); ++i) {
        const TGraphNode& node = graph.Nodes[i];
        const TAtom* element = ElementAt(rs, node.List, node.Index);
        std::string label = Cp1251ToUtf8(element->Name);
        std::string_view ident;
        if (node.List == rlAttributes) ident = rs.Attributes.GetByIndex(node.Index)->Ident;
        if (node.List == rlSkills) ident = rs.Skills.GetByIndex(node.Index)->Ident;
        // The line break goes in raw and DotQuoted writes it as an escape; escaping it here would
        // double the backslash.
        if (!IsBlank(ident)) label += "\n(" + Cp1251ToUtf8(ident) + ")";
        const std::string id = "n" + std::to_string(i);
        out += "  " + id + " [id=" + id + ", label=" + DotQuoted(label);
        if (graph.CycleOf[i] >= 0) out += ", color=red, fontcolor=red";
        out += "];\n";
    }
    for (const auto& [from, to] : graph.Edges) {
        out += "  n" + std::to_string(from) + " -> n" + std::to_string(to);
        const int32_t cycle = graph.CycleOf[static_cast<size_t>(from)];
        // An edge between two different cycles lies on neither, so both ends must carry the same
        // one.
        if (cycle >= 0 && cycle == graph.CycleOf[static_cast<size_t>(to)]) out += " [color=red]";
        out += ";\n";
    }
    out += "}\n";
    return out;
}
