// What the formula fields tell their author (pieces, the fault and its line), the rename of an
// Ident through every formula, the graph of what formulas depend on and its cycles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formula_cases.h"
#include "uFormulaGraph.h"
#include "uFormulaTokens.h"
#include "uRenameIdent.h"
#include "uRuleSetType.h"

namespace {

// The set of the formula table: attributes Сил and Лов, the skill Фех and the level name Ур.
class FormulaTools : public ::testing::Test {
  protected:
    // AddCaseNames puts Сил at attribute index 0, Лов at 1, an attribute without an Ident at 2 and
    // Фех at skill index 0. The completion test below counts on these positions, so reordering the
    // additions would change its expected indexes.
    FormulaTools() { formulacases::AddCaseNames(rs); }
    TRuleSet rs;
};

// Undoes the ", " joining of the unknown names, so "Жж, Ыы, Хз" gives three strings. An empty list
// must give no strings rather than one empty string, which is why the loop condition looks at
// names; after that the loop ends only through the break.
std::vector<std::string> SplitNames(const std::string& names) {
    std::vector<std::string> out;
    size_t start = 0;
    while (!names.empty()) {
        size_t comma = names.find(", ", start);
        // On the last name comma is npos, and npos - start is still larger than what remains, so
        // substr stops at the end of the text.
        out.push_back(names.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 2;
    }
    return out;
}

TEST_F(FormulaTools, ExplanationAgreesWithTheClassificationOnTheFormulaTable) {
    // The index is built once and serves the whole table, while the call taking rs below goes the
    // single-call way. Comparing the pieces from both keeps the two paths in step.
    const TFormulaNames names(rs);
    for (const formulacases::Case& c : formulacases::kCases) {
        // The text after W holds one byte per letter, so the starts and lengths of the pieces
        // count letters as well as bytes.
        const std::string formula = W(c.formula);
        std::string unknown;
        const FormulaClass expected = ClassifyFormula(rs, formula, unknown);
        // The flag may change only whether a blank formula is a fault. The class has to come out
        // the same for both values.
        for (bool blankIsFault : {false, true}) {
            const TFormulaReport report = ExplainFormula(names, formula, blankIsFault);
            SCOPED_TRACE(c.formula);
            EXPECT_EQ(report.Class, expected);
            EXPECT_EQ(ExplainFormula(rs, formula, blankIsFault).Tokens, report.Tokens);
            const bool fault = expected == fcInvalid || expected == fcUnknownNames ||
                               (expected == fcBlank && blankIsFault);
            EXPECT_EQ(report.Fault, fault);
            // This equality relies on the table's formulas being shorter than 255 characters: a
            // longer valid formula carries a note without being a fault, as the test of the
            // 255-character limit shows.
            EXPECT_EQ(report.Message.empty(), !fault);
            if (expected == fcUnknownNames) {
                EXPECT_EQ(report.UnknownNames, unknown);
                EXPECT_EQ(Cp1251ToUtf8(report.Message),
                          std::string("неизвестные имена: ") + c.names);
            }
            // Only a badly written formula has a position. Unknown names are a fault too, but
            // FaultAt stays -1 for them, because the pieces already show where each name stands.
            if (expected == fcInvalid)
                EXPECT_TRUE(Cp1251ToUtf8(report.Message).starts_with("формула записана неверно"));
            else
                EXPECT_EQ(report.FaultAt, -1);
            // The pieces stand in order without overlapping and leave out only blanks.
            size_t covered = 0;
            std::string outside;
            std::vector<std::string> unknownTokens;
            for (const TFormulaToken& t : report.Tokens) {
                // These two are assertions because the substr calls depend on them: a piece
                // starting before the end of the previous one would make t.Start - covered wrap
                // round, and a start past the end of the text would throw.
                ASSERT_GE(t.Start, covered);
                ASSERT_LE(t.Start + t.Length, formula.size());
                // Gathers the text between the pieces. For "Сил + 1" it collects the two blanks
                // around the plus; a letter or bracket that no piece covered would land here and
                // fail the IsBlank check below.
                outside += formula.substr(covered, t.Start - covered);
                covered = t.Start + t.Length;
                if (t.Kind == TTokenKind::UnknownName)
                    unknownTokens.push_back(formula.substr(t.Start, t.Length));
                // The kind given to a name must match what IsKnownName says about the same stretch
                // of text, so the colouring of a piece can't drift from the validation.
                if (t.Kind == TTokenKind::KnownName || t.Kind == TTokenKind::UnknownName) {
                    EXPECT_EQ(t.Kind == TTokenKind::KnownName,
                              IsKnownName(rs, formula.substr(t.Start, t.Length)));
                }
            }
            // Adds what follows the last piece. With no pieces at all covered is still 0, so the
            // whole formula is added and must be blank.
            outside += formula.substr(covered);
            EXPECT_TRUE(IsBlank(outside));
            // A well written formula has exactly the unknown names the validation lists, in any
            // order; a valid one has none.
            if (expected == fcUnknownNames || expected == fcValid) {
                // The validation lists names in the order of the reduction, the pieces come in
                // text order: "Хз+Жж*Ыы" gives Жж, Ыы, Хз against Хз, Жж, Ыы. Both sides are
                // sorted, which keeps duplicates, so "Хз+Хз" still needs two pieces.
                std::vector<std::string> listed = SplitNames(unknown);
                std::sort(listed.begin(), listed.end());
                std::sort(unknownTokens.begin(), unknownTokens.end());
                EXPECT_EQ(unknownTokens, listed);
            }
        }
    }
}

TEST_F(FormulaTools, TellsWhereAndWhyAFormulaIsBadlyWritten) {
    struct THintCase {
        const char* formula;
        // Its length after W is the expected FaultAt. For "(Сил+Лов)*" that is 10, the position of
        // the second opening bracket.
        const char* before;  // the text before the fault
        TFormulaHint hint;
        // Null where only the hint and the position are checked.
        const char* message;
    };
    // The position depends on the hint. A blank inside an operand, a digit in a name and a bad
    // number point at the start of the operand, so "Лов*3+Сил2" gives 6; a bad character points at
    // itself, so "Сил_Лов" gives 3. In "2)*(3" the stray bracket at 1 is reported, not the
    // unclosed one after it.
    const THintCase cases[] = {
        {"(Сил+Лов)*(Сил+Лов)", "(Сил+Лов)*", TFormulaHint::TwoGroups,
         "формула записана неверно: две группы в скобках на одном уровне не разбираются"},
        {"((Сил)+(Лов))", "((Сил)+", TFormulaHint::TwoGroups, nullptr},
        {"(Сил", "", TFormulaHint::Unclosed, "формула записана неверно: скобка не закрыта"},
        {"Сил)", "Сил", TFormulaHint::StrayClose,
         "формула записана неверно: лишняя закрывающая скобка"},
        {"2)*(3", "2", TFormulaHint::StrayClose, nullptr},
        {"Сил 2", "", TFormulaHint::BlankInOperand,
         "формула записана неверно: пробел внутри операнда «Сил 2»"},
        {"Лов*3+Сил2", "Лов*3+", TFormulaHint::DigitInName,
         "формула записана неверно: цифра в имени «Сил2»"},
        {"1E-5", "", TFormulaHint::BadNumber,
         "формула записана неверно: число записано неверно «1E»"},
        {"Сил_Лов", "Сил", TFormulaHint::BadCharacter,
         "формула записана неверно: недопустимый знак «_»"},
        {"Ёж", "", TFormulaHint::BadCharacter, nullptr},
        {" Сил ", "", TFormulaHint::BlankAround,
         "формула записана неверно: пробелы вокруг единственного операнда"},
        {"(Сил )", "(Сил", TFormulaHint::BlankAround, nullptr},
    };
    for (const THintCase& c : cases) {
        SCOPED_TRACE(c.formula);
        const TFormulaReport report = ExplainFormula(rs, W(c.formula), true);
        ASSERT_EQ(report.Class, fcInvalid);
        EXPECT_EQ(report.Hint, c.hint);
        // The length is taken after W because the UTF-8 literal is longer: "Сил" is 6 bytes in the
        // source and 3 in the formula.
        EXPECT_EQ(report.FaultAt, static_cast<int32_t>(W(c.before).size()));
        if (c.message) {
            EXPECT_EQ(Cp1251ToUtf8(report.Message), c.message);
        }
    }
}

TEST_F(FormulaTools, SaysWhenOnlyTheFirst255CharactersCount) {
    // One digit and 126 pairs of "+1" make 253 characters, so exactly two more fit under the limit
    // of 255.
    std::string base = "1";
    for (int i = 0; i < 126; ++i)
        base += "+1";
    // The cut leaves "+Ж" of "+Жж": the name the validation lists is "Ж".
    TFormulaReport report = ExplainFormula(rs, base + W("+Жж"), true);
    EXPECT_EQ(report.Class, fcUnknownNames);
    EXPECT_TRUE(report.Cut);
    EXPECT_EQ(Cp1251ToUtf8(report.Message),
              "неизвестные имена: Ж (учитываются только первые 255 знаков)");
    // A tail that is never read is a note, not a fault.
    report = ExplainFormula(rs, base + "+1)))((Сил2", true);
    // The first 255 characters end with the added "+1" and reduce cleanly, so the stray brackets
    // after them affect neither the class nor Fault. Message is filled all the same, so callers
    // must read Fault, not the presence of a message.
    EXPECT_EQ(report.Class, fcValid);
    EXPECT_FALSE(report.Fault);
    EXPECT_EQ(Cp1251ToUtf8(report.Message), "дальше 255-го знака формула не проверяется");
    // Exactly 255 characters lose nothing to the cut, so there is no note.
    EXPECT_EQ(ExplainFormula(rs, base + "+1", true).Message, "");
}

TEST_F(FormulaTools, ABlankFormulaIsAFaultOnlyWhereOneIsRequired) {
    EXPECT_EQ(Cp1251ToUtf8(ExplainFormula(rs, "  ", true).Message), "формула не задана");
    EXPECT_EQ(ExplainFormula(rs, "  ", false).Message, "");
    const TFormulaReport constant = ExplainFormula(rs, "  $1F", true);
    ASSERT_EQ(constant.Tokens.size(), 1u);
    // The two leading blanks belong to no piece: the number starts at 2, and its 3 characters
    // include the dollar sign.
    EXPECT_EQ(constant.Tokens[0], (TFormulaToken{2, 3, TTokenKind::Number}));
}

TEST_F(FormulaTools, PiecesOfAFormula) {
    // "1E5" must stay one number of three characters although it holds a letter, and "#" is
    // neither operator nor bracket but a piece of its own kind.
    const std::string formula = W("(Сил+Хз)*1E5/2.5-#");
    const std::vector<TFormulaToken> expected = {
        {0, 1, TTokenKind::Bracket},  {1, 3, TTokenKind::KnownName},
        {4, 1, TTokenKind::Operator}, {5, 2, TTokenKind::UnknownName},
        {7, 1, TTokenKind::Bracket},  {8, 1, TTokenKind::Operator},
        {9, 3, TTokenKind::Number},   {12, 1, TTokenKind::Operator},
        {13, 3, TTokenKind::Number},  {16, 1, TTokenKind::Operator},
        {17, 1, TTokenKind::Other},
    };
    EXPECT_EQ(ExplainFormula(rs, formula, true).Tokens, expected);
}

TEST_F(FormulaTools, CompletionOffersKnownNamesFromTheStartInTheirCase) {
    // Gets attribute index 3, since the attribute without an Ident also takes up a place.
    rs.Attributes.AddNew()->Ident = W("Сила");
    rs.Skills.AddNew()->Ident = W("Сил");  // a second element with the name
    rs.LevelName = W("Сл");
    // Prints each choice as name/list/index. List 0 is the attributes and 6 the skills; the level
    // name belongs to no list and shows as -1/-1.
    auto names = [&](const char* prefix, size_t limit = 100) {
        std::string out;
        for (const TNameChoice& c : NamesStartingWith(rs, W(prefix), limit))
            out += Cp1251ToUtf8(c.Name) + "/" + std::to_string(c.List) + "/" +
                   std::to_string(c.Index) + " ";
        return out;
    };
    // Choices are ordered by name, and equal names by list, so the attribute Сил stands before the
    // skill Сил and both are offered.
    EXPECT_EQ(names("С"), "Сил/0/0 Сил/6/1 Сила/0/3 Сл/-1/-1 ");
    EXPECT_EQ(names("Сил"), "Сил/0/0 Сил/6/1 Сила/0/3 ");
    EXPECT_EQ(names("с"), "");
    // "ил" occurs inside Сил, but only the beginning of a name counts.
    EXPECT_EQ(names("ил"), "");
    // The limit cuts the ordered list, so the first two choices remain.
    EXPECT_EQ(names("С", 2), "Сил/0/0 Сил/6/1 ");
    // An empty prefix offers all the names, yet the attribute without an Ident is left out.
    EXPECT_EQ(names(""), "Лов/0/1 Сил/0/0 Сил/6/1 Сила/0/3 Сл/-1/-1 Фех/6/0 ");
}

// ---- renaming an Ident -------------------------------------------------------------------------

TEST(RenameIdent, RewritesOnlyTheNamesOfAFormula) {
    // The rename works on the text and doesn't need a well written formula: "С С" is no valid
    // formula, yet both names in it are replaced.
    const std::pair<const char*, const char*> cases[] = {
        {"С", "Сл"},
        {"С+С*2", "Сл+Сл*2"},
        {"(С)/ С", "(Сл)/ Сл"},
        {"Сила+С", "Сила+Сл"},  // inside another name
        {"ХС+СХ", "ХС+СХ"},
        {"2С+С", "2С+Сл"},  // after a digit: part of a number
        {"1.С+С.1", "1.С+Сл.1"},
        {"С С", "Сл Сл"},
        {"", ""},
    };
    for (const auto& [before, after] : cases)
        EXPECT_EQ(Cp1251ToUtf8(RenameInFormula(W(before), W("С"), W("Сл"))), after) << before;
    // The E of "1E5" is an exponent inside a number and stays; the E after the plus is a name and
    // changes.
    EXPECT_EQ(RenameInFormula("1E5+E", "E", "Ex"), "1E5+Ex");
}

class RenamePlan : public ::testing::Test {
  protected:
    RenamePlan() {
        TAttribute* strength = rs.Attributes.AddNew();  // 300
        strength->Ident = W("С");
        strength->Formula = W("10");
        TAttribute* carry = rs.Attributes.AddNew();  // 301
        carry->Ident = W("Гр");
        // Holds one real use of С and two lookalikes, Сила and 2С, which a rename must leave
        // alone.
        carry->Formula = W("С*2+Сила+2С");
        // Has no Ident, and its formula names only Гр, so it must not appear among the sites when
        // С is renamed.
        rs.Attributes.AddNew()->Formula = W("Гр");  // 302
        TSkill* skill = rs.Skills.AddNew();         // 1
        skill->Ident = W("Мч");
        skill->Formula = W("(С)");
        TSpell* spell = rs.Spells.AddNew();
        spell->Range = W("С+Мч");
        spell->Region.Radius = W("С/2");
    }
    TRuleSet rs;
};

TEST_F(RenamePlan, RewritesEveryFormulaAndTheIdent) {
    const TRenamePlan plan = PlanIdentRename(rs, rlAttributes, 0, W("Сл"));
    ASSERT_EQ(plan.Refusal, TRenameRefusal::None);
    std::vector<std::string> sites;
    for (const TFormulaSite& s : plan.Sites)
        sites.push_back(std::to_string(s.List) + ":" + std::to_string(s.Index) + ":" +
                        s.Path.Text());
    // Sites are ordered by list and then index, and a nested field is given by its path. The
    // renamed attribute itself is absent, since its own formula "10" doesn't name С;
    // ApplyIdentRename changes its Ident apart from the sites.
    EXPECT_EQ(sites, (std::vector<std::string>{"0:1:Formula", "6:0:Formula", "11:0:Range",
                                               "11:0:Region.Radius"}));
    ApplyIdentRename(rs, plan, W("Сл"));
    EXPECT_EQ(Cp1251ToUtf8(rs.Attributes.GetByIndex(0)->Ident), "Сл");
    EXPECT_EQ(Cp1251ToUtf8(rs.Attributes.GetByIndex(1)->Formula), "Сл*2+Сила+2С");
    EXPECT_EQ(Cp1251ToUtf8(rs.Attributes.GetByIndex(2)->Formula), "Гр");
    EXPECT_EQ(Cp1251ToUtf8(rs.Skills.GetByIndex(0)->Formula), "(Сл)");
    EXPECT_EQ(Cp1251ToUtf8(rs.Spells.GetByIndex(0)->Range), "Сл+Мч");
    EXPECT_EQ(Cp1251ToUtf8(rs.Spells.GetByIndex(0)->Region.Radius), "Сл/2");
    // A blank Ident gets a name without touching a formula.
    const TRenamePlan blank = PlanIdentRename(rs, rlAttributes, 2, W("Нв"));
    EXPECT_EQ(blank.Refusal, TRenameRefusal::None);
    EXPECT_TRUE(blank.Sites.empty());
}

TEST_F(RenamePlan, RefusesWhatWouldBreakTheSet) {
    // Only plans and never applies, so the set stays as the test last left it and each case can
    // build on the one before.
    auto refusal = [&](RuleList list, int32_t index, const char* name) {
        return PlanIdentRename(rs, list, index, W(name)).Refusal;
    };
    EXPECT_EQ(refusal(rlSpells, 0, "Сл"), TRenameRefusal::NotFormulaList);
    EXPECT_EQ(refusal(rlAttributes, 7, "Сл"), TRenameRefusal::NoElement);
    EXPECT_EQ(refusal(rlAttributes, 0, ""), TRenameRefusal::BadIdent);
    EXPECT_EQ(refusal(rlAttributes, 0, "С2"), TRenameRefusal::BadIdent);
    EXPECT_EQ(refusal(rlAttributes, 0, "С л"), TRenameRefusal::BadIdent);
    // Мч belongs to a skill: attributes and skills share one space of names, because a formula
    // gives no hint of the list it means.
    EXPECT_EQ(refusal(rlAttributes, 0, "Мч"), TRenameRefusal::IdentTaken);
    // The element's own current Ident counts as taken too.
    EXPECT_EQ(refusal(rlAttributes, 0, "С"), TRenameRefusal::IdentTaken);
    EXPECT_EQ(refusal(rlAttributes, 0, "Ур"), TRenameRefusal::IdentTaken);
    // With two elements called С, a formula naming С can't be tied to one of them, so rewriting it
    // would take the name away from the other.
    rs.Skills.AddNew()->Ident = W("С");
    EXPECT_EQ(refusal(rlAttributes, 0, "Сл"), TRenameRefusal::OldIdentShared);
    // Clears the shared Ident so that the next refusal can come only from the level name.
    rs.Skills.GetByIndex(1)->Ident = "";
    rs.LevelName = W("С");
    EXPECT_EQ(refusal(rlAttributes, 0, "Сл"), TRenameRefusal::OldIdentShared);
    rs.LevelName = W("Ур");
    // The formula of this skill is "(С)", so the rename would have to rewrite a standard element.
    // Blocked tells which element stands in the way.
    rs.Skills.GetByIndex(0)->Standard = true;
    const TRenamePlan plan = PlanIdentRename(rs, rlAttributes, 0, W("Сл"));
    EXPECT_EQ(plan.Refusal, TRenameRefusal::StandardFormula);
    EXPECT_EQ(plan.Blocked.List, rlSkills);
    // The skill is still standard here, so this also shows that a standard target is reported
    // ahead of a standard formula.
    rs.Attributes.GetByIndex(0)->Standard = true;
    EXPECT_EQ(refusal(rlAttributes, 0, "Сл"), TRenameRefusal::StandardTarget);
    // A refused plan changes nothing.
    const TText before = rs.Attributes.GetByIndex(1)->Formula;
    ApplyIdentRename(rs, plan, W("Сл"));
    EXPECT_EQ(rs.Attributes.GetByIndex(1)->Formula, before);
}

// ---- the graph and its cycles ------------------------------------------------------------------

TEST(FindCycles, SmallGraphs) {
    using Cycles = std::vector<std::vector<int32_t>>;
    struct TGraphCase {
        int32_t nodes;
        std::vector<TGraphEdge> edges;
        Cycles cycles;
    };
    // Members of a cycle are expected in ascending order and the cycles in order of their first
    // member, whatever the order of the edges. A single node counts as a cycle only with an edge
    // to itself, as in {1, 1}.
    const TGraphCase cases[] = {
        {0, {}, {}},
        {3, {{0, 1}, {1, 2}}, {}},
        {2, {{0, 1}, {1, 0}}, {{0, 1}}},
        {3, {{1, 1}, {0, 1}}, {{1}}},
        {3, {{0, 1}, {1, 2}, {2, 0}}, {{0, 1, 2}}},
        // a tail into a cycle and out of it: only the cycle
        {5, {{0, 1}, {1, 2}, {2, 1}, {2, 3}, {4, 4}}, {{1, 2}, {4}}},
        // two cycles found in the other order, reported by their first member
        {6, {{0, 5}, {5, 4}, {4, 5}, {1, 3}, {3, 1}, {2, 2}}, {{1, 3}, {2}, {4, 5}}},
        // the same nodes reached from several sides
        {4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {3, 0}}, {{0, 1, 2, 3}}},
    };
    for (const TGraphCase& c : cases)
        EXPECT_EQ(FindCycles(c.nodes, c.edges), c.cycles);
    // A chain too long for a recursive walk.
    std::vector<TGraphEdge> chain;
    // Adds the edges 0 -> 1 up to 199998 -> 199999; the edge back to 0 added after the loop turns
    // the chain into one cycle of 200000 nodes.
    for (int32_t i = 0; i + 1 < 200000; ++i)
        chain.emplace_back(i, i + 1);
    chain.emplace_back(199999, 0);
    const Cycles all = FindCycles(200000, chain);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].size(), 200000u);
}

TEST(FormulaGraph, EdgesRunFromFormulasToTheElementsTheyName) {
    TRuleSet rs;
    TAttribute* a = rs.Attributes.AddNew();  // node 0
    a->Ident = W("А");
    a->Formula = W("Б+Б*А");                 // a self edge, one edge to Б for two names
    TAttribute* b = rs.Attributes.AddNew();  // node 1
    b->Ident = W("Б");
    b->Formula = W("2Б+ББ");                    // names neither: after a digit, inside another name
    TAttribute* lone = rs.Attributes.AddNew();  // no edge at either end: no node
    lone->Ident = W("Л");
    TSkill* s = rs.Skills.AddNew();  // node 2, shares the Ident Б
    s->Ident = W("Б");
    s->Formula = W("А");
    TSpell* spell = rs.Spells.AddNew();  // node 3
    spell->Range = W("Б");
    spell->Region.Radius = W("А");
    const TFormulaGraph g = BuildFormulaGraph(rs);
    // Nodes are numbered by list and then index, skipping elements without edges. The attribute Л
    // gets no number, so the skill follows directly as node 2.
    EXPECT_EQ(g.Nodes, (std::vector<TGraphNode>{
                           {rlAttributes, 0}, {rlAttributes, 1}, {rlSkills, 0}, {rlSpells, 0}}));
    // The name Б stands for both the attribute and the skill that carry it, so the first formula
    // yields 0 -> 1 and 0 -> 2, each once although Б occurs twice. The spell's two fields give the
    // edges of node 3 together.
    EXPECT_EQ(g.Edges,
              (std::vector<TGraphEdge>{{0, 0}, {0, 1}, {0, 2}, {2, 0}, {3, 0}, {3, 1}, {3, 2}}));
    // Node 0 reaches the skill through Б, and the skill's formula leads back through А. Node 1
    // names nothing, so it can't be on a cycle, and the self edge of node 0 adds no cycle of its
    // own.
    EXPECT_EQ(g.Cycles, (std::vector<std::vector<int32_t>>{{0, 2}}));
    // Holds, for each node, the index of its cycle in Cycles, or -1 outside any cycle.
    EXPECT_EQ(g.CycleOf, (std::vector<int32_t>{0, -1, 0, -1}));
    EXPECT_EQ(g.NodeOf(rlSkills, 0), 2);
    EXPECT_EQ(g.NodeOf(rlAttributes, 2), -1);
    EXPECT_EQ(g.NodeOf(rlSpells, 0), 3);
}

// The DOT text is read by Graphviz whatever the names hold.
TEST(FormulaGraph, DotIsReadByGraphviz) {
    if (std::system("command -v dot >/dev/null 2>&1") != 0) GTEST_SKIP() << "no dot program";
    TRuleSet rs;
    // Quotes, backslashes, line breaks, braces, markup and escapes such as \N, which Graphviz
    // would replace with the node's name, all have to come through as plain label text.
    const char* names[] = {"Кавычка \" и \\", "Строка\nдругая\r", "}; digraph x { a -> b",
                           "<b>&amp;</b>",    "\\N\\G\\",         "Таб\tконец\\"};
    for (size_t i = 0; i < std::size(names); ++i) {
        TAttribute* a = rs.Attributes.AddNew();
        a->Name = W(names[i]);
        a->Ident = std::string(1, static_cast<char>('A' + i));
        // Each formula names the next Ident and the remainder brings the last one back to A, so
        // the six attributes form the single cycle asserted below.
        a->Formula = std::string(1, static_cast<char>('A' + (i + 1) % std::size(names)));
    }
    // The byte 0x98 has no character in Windows-1251, so the label must stay readable even when a
    // name can't be converted in full.
    rs.Attributes.GetByIndex(0)->Name = std::string(rs.Attributes.GetByIndex(0)->Name) + '\x98';
    const TFormulaGraph graph = BuildFormulaGraph(rs);
    ASSERT_EQ(graph.Cycles.size(), 1u);
    const std::string dot = FormulaGraphDot(rs, graph);
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "yart-dot-test";
    fs::create_directories(dir);
    // The temporary stream is destroyed at the end of this statement, which writes the text out
    // and closes the file before dot reads it.
    std::ofstream(dir / "g.dot", std::ios::binary) << dot;
    const std::string command = "dot -Tsvg '" + (dir / "g.dot").string() + "' -o '" +
                                (dir / "g.svg").string() + "' 2>'" + (dir / "err").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << dot;
    std::ifstream in(dir / "g.svg", std::ios::binary);
    std::stringstream svg;
    svg << in.rdbuf();
    std::ifstream errIn(dir / "err");
    std::stringstream err;
    err << errIn.rdbuf();
    // Graphviz can warn and still exit with 0, so the error output has to be empty as well.
    EXPECT_EQ(err.str(), "");
    const std::string text = svg.str();
    size_t nodes = 0;
    for (size_t at = text.find("class=\"node\""); at != std::string::npos;
         at = text.find("class=\"node\"", at + 1))
        ++nodes;
    EXPECT_EQ(nodes, std::size(names));
    EXPECT_NE(text.find("Кавычка &quot; и \\"), std::string::npos);
    // The name holds a literal "&amp;", whose ampersand is escaped once more in the SVG. Finding
    // "&amp;amp;" shows that the label wasn't read as markup or as an entity.
    EXPECT_NE(text.find("&lt;b&gt;&amp;amp;&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(text.find("\\N\\G\\"), std::string::npos);
    EXPECT_NE(text.find("id=\"n5\""), std::string::npos);
    EXPECT_NE(text.find("stroke=\"red\""), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(FormulaGraph, ThePartAroundANodeKeepsItsCyclesAndNearestNodes) {
    // 0 -> 1 -> 2 -> 3 -> 4, 2 <-> 5, 6 -> 6, 7 unrelated to 2 within two steps.
    TFormulaGraph g;
    for (int32_t i = 0; i < 8; ++i)
        g.Nodes.push_back({rlAttributes, i});
    g.Edges = {{0, 1}, {1, 2}, {2, 3}, {2, 5}, {3, 4}, {5, 2}, {6, 6}, {7, 0}};
    g.Cycles = FindCycles(8, g.Edges);
    // Filled by hand to match FindCycles: nodes 2 and 5 are in cycle 0, node 6 is in cycle 1
    // through its self edge.
    g.CycleOf = {-1, -1, 0, -1, -1, 0, 1, -1};
    const TFormulaGraph part = GraphAround(g, 2, 2, 100);
    // Edges are followed in both directions: 0 and 1 lead to node 2, while 3, 4 and 5 are reached
    // from it. Node 7 is three steps away through 0 and 1, and node 6 isn't connected at all.
    EXPECT_EQ(part.Nodes, (std::vector<TGraphNode>{{rlAttributes, 0},
                                                   {rlAttributes, 1},
                                                   {rlAttributes, 2},
                                                   {rlAttributes, 3},
                                                   {rlAttributes, 4},
                                                   {rlAttributes, 5}}));
    EXPECT_EQ(part.Edges,
              (std::vector<TGraphEdge>{{0, 1}, {1, 2}, {2, 3}, {2, 5}, {3, 4}, {5, 2}}));
    // The cycle of node 6 goes with its node. Nodes 0 to 5 keep their numbers here only because
    // the nodes dropped are the last two.
    EXPECT_EQ(part.Cycles, (std::vector<std::vector<int32_t>>{{2, 5}}));
    EXPECT_EQ(part.CycleOf, (std::vector<int32_t>{-1, -1, 0, -1, -1, 0}));
    // The limit keeps the nearest: the node, then its neighbours.
    EXPECT_EQ(GraphAround(g, 2, 2, 3).Nodes.size(), 3u);
    // -1 is what NodeOf returns for an element without a node; passing it on gives an empty graph.
    EXPECT_TRUE(GraphAround(g, -1, 2, 3).Nodes.empty());
}

}  // namespace
