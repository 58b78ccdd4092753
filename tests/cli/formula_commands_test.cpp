// yart-rules graph and rename-ident run as the program: what they print, their exit codes and
// that a refused rename writes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "tool_fixture.h"
#include "uRuleSetType.h"

namespace {

using namespace clitest;

// Runs the tool on a small rule set whose formulas refer to one another, and compares its output,
// exit codes and files. SetUp saves two attributes and a spell: attribute 301 depends on 300, and
// the spell depends on both. The set stays in the fixture, so a test can alter it, but it must
// save it again before running the tool, which sees only the file.
class FormulaCommands : public Tool {
  protected:
    void SetUp() override {
        Tool::SetUp();
        TAttribute* a = rs_.Attributes.AddNew();  // 300
        a->Name = W("Сила");
        a->Ident = W("С");
        a->Formula = W("10");
        TAttribute* b = rs_.Attributes.AddNew();  // 301
        b->Name = W("Груз \"макс\"");
        b->Ident = W("Гр");
        // С is also the first letter of Сила, so a rename that replaced text instead of whole
        // identifiers would damage the second operand.
        b->Formula = W("С*2+Сила");
        TSpell* s = rs_.Spells.AddNew();  // 1
        s->Name = W("Огонь");
        s->Range = W("Гр+С");
        file_ = Path("set.rules").string();
        WriteFile(file_, rs_.SaveToBytes());
    }

    TRuleSet rs_;
    std::string file_;
};

TEST_F(FormulaCommands, GraphAsTextJsonAndDot) {
    TResult r = Run({"graph", file_});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "Attributes 301 \"Груз \\\"макс\\\"\" -> Attributes 300 \"Сила\"\n"
              "Spells 1 \"Огонь\" -> Attributes 300 \"Сила\"\n"
              "Spells 1 \"Огонь\" -> Attributes 301 \"Груз \\\"макс\\\"\"\n");
    r = Run({"graph", "--format=json", file_});
    EXPECT_EQ(r.Code, 0) << r.Err;
    // Edges are pairs of zero-based positions in nodes, from the dependent to what it uses: [2, 1]
    // is the spell using attribute 301. Parsing both sides leaves key order and spacing out of the
    // comparison.
    EXPECT_EQ(nlohmann::json::parse(r.Out), nlohmann::json::parse(R"({"nodes": [
        {"list": "Attributes", "code": 300, "name": "Сила", "ident": "С"},
        {"list": "Attributes", "code": 301, "name": "Груз \"макс\"", "ident": "Гр"},
        {"list": "Spells", "code": 1, "name": "Огонь", "ident": ""}],
        "edges": [[1, 0], [2, 0], [2, 1]], "cycles": []})"));
    r = Run({"graph", file_, "--format", "dot"});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(r.Out.starts_with("digraph")) << r.Out;
    // The label must hold a backslash before each inner quote and a literal backslash followed by
    // n, not a real line break.
    EXPECT_NE(r.Out.find("label=\"Груз \\\"макс\\\"\\n(Гр)\""), std::string::npos) << r.Out;
    // Graphviz reads what the tool writes.
    if (std::system("command -v dot >/dev/null 2>&1") == 0) {
        WriteFile(Path("g.dot"), r.Out);
        const std::string command =
            "dot -Tsvg '" + Path("g.dot").string() + "' -o '" + Path("g.svg").string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        // SVG writes a quote in text as &quot;, so finding it shows that the escaped quotes
        // reached the drawing as part of the name.
        EXPECT_NE(ReadFile(Path("g.svg")).find("Груз &quot;макс&quot;"), std::string::npos);
    }
}

TEST_F(FormulaCommands, GraphExitsWith1OnACycleAnd2OnAFault) {
    // Closes a loop: 301 already uses 300 through С, and now 300 uses 301 through Гр.
    rs_.Attributes.GetByIndex(0)->Formula = W("Гр");
    WriteFile(file_, rs_.SaveToBytes());
    TResult r = Run({"graph", file_});
    EXPECT_EQ(r.Code, 1) << r.Err;
    // A cycle gives exit code 1 but the graph is still printed, with the cycle line last. Code 2
    // is kept for the faults below, where there is no graph to show.
    EXPECT_TRUE(
        r.Out.ends_with("! cycle: Attributes 300 \"Сила\", Attributes 301 \"Груз \\\"макс\\\"\"\n"))
        << r.Out;
    EXPECT_NE(Run({"graph", file_, "--format", "dot"}).Out.find("color=red"), std::string::npos);
    EXPECT_EQ(Run({"graph", file_, "--format", "xml"}).Code, 2);
    EXPECT_EQ(Run({"graph"}).Code, 2);
    r = Run({"graph", Path("none.rules").string()});
    EXPECT_EQ(r.Code, 2);
    EXPECT_EQ(r.Err, "yart-rules: Не удалось открыть файл " + Path("none.rules").string() +
                         ": нет такого файла\n");
}

TEST_F(FormulaCommands, RenameRewritesTheFormulasAndPrintsTheDiff) {
    const std::string out = Path("out.rules").string();
    TResult r = Run({"rename-ident", file_, "Attributes", "300", "Сл", "-o", out});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "~ Attributes 300 \"Сила\": Ident: \"С\" -> \"Сл\"\n"
              "~ Attributes 301 \"Груз \\\"макс\\\"\": Formula: \"С*2+Сила\" -> \"Сл*2+Сила\"\n"
              "~ Spells 1 \"Огонь\": Range: \"Гр+С\" -> \"Гр+Сл\"\n");
    // What diff prints for the same two files.
    EXPECT_EQ(Run({"diff", file_, out}).Out, r.Out);
    // The input file was not touched by the first rename, so С is still there to rename; the
    // existing output file is simply replaced.
    r = Run({"rename-ident", file_, "Attributes", "300", "Сл", "-o", out, "--format", "json"});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(nlohmann::json::parse(r.Out),
              nlohmann::json::parse(Run({"diff", file_, out, "--format", "json"}).Out));
}

TEST_F(FormulaCommands, RefusedRenamesWriteNothing) {
    // Takes the identifier Мч, so renaming attribute 300 to it below must be refused as a
    // duplicate.
    rs_.Skills.AddNew()->Ident = W("Мч");
    TSkill* standard = rs_.Skills.AddNew();
    standard->Standard = true;
    // Only Гр is named here, so this formula blocks renaming attribute 301 and has no part in the
    // refusals for 300.
    standard->Formula = W("Гр");
    WriteFile(file_, rs_.SaveToBytes());
    const std::string out = Path("out.rules").string();
    // Each row is the list, the code and the new identifier, in command-line order.
    const std::vector<std::vector<std::string>> refused = {
        {"Spells", "1", "Сл"},         {"Weapons", "1", "Сл"},      {"Attributes", "999", "Сл"},
        {"Attributes", "x", "Сл"},     {"Attributes", "300", ""},   {"Attributes", "300", "С2"},
        {"Attributes", "300", "Мч"},   {"Attributes", "300", "Ур"}, {"Attributes", "300", "Ω"},
        {"Attributes", "301", "Груз"},  // a standard skill's formula names Гр
    };
    for (const auto& args : refused) {
        TResult r = Run({"rename-ident", file_, args[0], args[1], args[2], "-o", out});
        EXPECT_EQ(r.Code, 2) << args[0] << " " << args[1] << " " << args[2];
        EXPECT_TRUE(r.Err.starts_with("yart-rules: ")) << r.Err;
        EXPECT_EQ(r.Out, "");
        // Checked inside the loop, so a file written by mistake is first reported for the row that
        // caused it.
        EXPECT_FALSE(fs::exists(out)) << args[2];
    }
    EXPECT_EQ(Run({"rename-ident", file_, "Attributes", "300", "Сл"}).Code, 2);  // no -o
}

}  // namespace
