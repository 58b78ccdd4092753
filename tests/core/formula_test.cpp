// Classification of formulas: blanks, integer constants, the reduction and the unknown names.
#include <gtest/gtest.h>

#include <random>

#include "formula_cases.h"
#include "uFormula.h"
#include "uRuleSetType.h"

namespace {

// Attributes Сил and Лов, the skill Фех and the default level name Ур.
class FormulaTest : public ::testing::Test {
  protected:
    FormulaTest() { formulacases::AddCaseNames(rs); }

    // Classifies through the single-call path and through the index and insists they agree.
    FormulaClass Classify(const std::string& formula, std::string& names) {
        std::string indexed = "stale";
        FormulaClass byIndex = ClassifyFormula(TFormulaNames(rs), formula, indexed);
        FormulaClass result = ClassifyFormula(rs, formula, names);
        EXPECT_EQ(result, byIndex) << Cp1251ToUtf8(formula);
        if (result == fcUnknownNames || result == fcValid) {
            EXPECT_EQ(names, indexed);
        }
        return result;
    }

    TRuleSet rs;
};

using formulacases::Case;

TEST_F(FormulaTest, ClassifiesTheLanguage) {
    for (const Case& c : formulacases::kCases) {
        std::string names = "stale";
        FormulaClass result = Classify(W(c.formula), names);
        EXPECT_EQ(result, c.expected) << c.formula;
        if (c.expected == fcUnknownNames || c.expected == fcValid) {
            EXPECT_EQ(Cp1251ToUtf8(names), c.names) << c.formula;
        }
    }
}

TEST_F(FormulaTest, LevelNameIsExactAndCaseSensitive) {
    std::string names;
    EXPECT_EQ(Classify(W("Ур*2"), names), fcValid);
    EXPECT_EQ(Classify(W("ур*2"), names), fcUnknownNames);
    rs.LevelName = "Lvl";
    EXPECT_EQ(Classify(W("Ур*2+Lvl"), names), fcUnknownNames);
    EXPECT_EQ(Cp1251ToUtf8(names), "Ур");
    EXPECT_TRUE(IsKnownName(rs, "Lvl"));
    EXPECT_TRUE(IsKnownName(rs, "  "));
    EXPECT_FALSE(IsKnownName(rs, "lvl"));
}

TEST_F(FormulaTest, JudgesOnlyTheFirst255Characters) {
    // 253 characters that reduce cleanly, then "+Жж": the cut keeps "+Ж".
    std::string base = "1";
    for (int i = 0; i < 126; ++i)
        base += "+1";
    ASSERT_EQ(base.size(), 253u);
    std::string names;
    EXPECT_EQ(Classify(base + W("+Жж"), names), fcUnknownNames);
    EXPECT_EQ(Cp1251ToUtf8(names), "Ж");
    // Garbage after the 255th character is never looked at.
    EXPECT_EQ(Classify(base + "+1)))((Сил2", names), fcValid);
    EXPECT_EQ(Classify(base + "+1", names), fcValid);
    EXPECT_EQ(Classify(base + "+)", names), fcInvalid);
    // The whole-text integer test comes before the cut.
    EXPECT_EQ(Classify(std::string(300, '1'), names), fcValid);
}

TEST_F(FormulaTest, CheckFormulaListsNamesWithoutTrailingSeparator) {
    std::string names;
    EXPECT_TRUE(CheckFormula(W("(Аа*Бб)+Вв"), names, rs));
    EXPECT_EQ(Cp1251ToUtf8(names), "Аа, Бб, Вв");
    names.clear();
    EXPECT_FALSE(CheckFormula(W("Аа+Бб Вв"), names, rs));
    names.clear();
    EXPECT_TRUE(CheckFormula(W("Сил"), names, TFormulaNames(rs)));
    EXPECT_EQ(names, "");
}

// The name index keeps short names in its table and longer ones by reference: names on both
// sides of that length, and names alike in their first bytes, are told apart.
TEST_F(FormulaTest, IndexTellsNamesOfEveryLengthApart) {
    const std::string known[] = {"Abcdefghijk", "Abcdefghijkl", "Abcdefghijklm",
                                 "Abcdefghijklmnopqrstuvwxyz"};
    for (const auto& ident : known)
        rs.Skills.AddNew()->Ident = ident;
    const std::pair<std::string, bool> lookups[] = {
        {"Abcdefghijk", true},
        {"Abcdefghijkl", true},
        {"Abcdefghijklm", true},
        {"Abcdefghijklmnopqrstuvwxyz", true},
        {"Abcdefghij", false},
        {"Abcdefghijkx", false},
        {"Abcdefghijklx", false},
        {"Abcdefghijklmn", false},
        {"Abcdefghijklmnopqrstuvwxyy", false},
        {"Abcdefghijklmnopqrstuvwxyzz", false},
    };
    for (const auto& [name, isKnown] : lookups) {
        std::string names;
        EXPECT_EQ(Classify(name + "+1", names), isKnown ? fcValid : fcUnknownNames) << name;
        EXPECT_EQ(names, isKnown ? "" : name);
    }
}

TEST(FormulaConversions, IntegerText) {
    const std::pair<const char*, bool> cases[] = {
        {"0", true},
        {"  -12", true},
        {"+0", true},
        {"$0", true},
        {"$7fffffff", true},
        {"-0x80000000", true},
        {"00000000002147483647", true},
        {"", false},
        {" ", false},
        {"-", false},
        {"+-1", false},
        {"1 ", false},
        {"\t1", false},
        {"1.0", false},
        {"1e3", false},
        {"- 1", false},
        {"0x", false},
        {"$-1", false},
        {"x1F", false},
        {"2147483648", false},
        {"-2147483649", false},
        {"0x1FFFFFFFF", false},
        {"12a", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsIntegerText(text), expected) << text;
}

TEST(FormulaConversions, NumberText) {
    const std::pair<const char*, bool> cases[] = {
        {"0", true},    {" 12 ", true}, {"3.25", true},   {"1e10", true},   {"1.5E+3", true},
        {"2e-7", true}, {"-4", true},   {"+4.0", true},   {"", false},      {"  ", false},
        {".5", false},  {"5.", false},  {"1e", false},    {"1e+", false},   {"1,5", false},
        {"1 5", false}, {"\t5", false}, {"$1F", false},   {"inf", false},   {"nan", false},
        {"--4", false}, {"4-", false},  {"1.2.3", false}, {"1e5.0", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsNumberText(text), expected) << text;
}

TEST_F(FormulaTest, HostileTextsTerminateWithoutFault) {
    std::string names;
    for (char c : std::string("()#+-*/ $")) {
        std::string text(255, c);
        FormulaClass result = Classify(text, names);
        EXPECT_TRUE(result == fcInvalid || result == fcValid || result == fcBlank) << c;
    }
    EXPECT_EQ(Classify(std::string(255, '('), names), fcInvalid);
    EXPECT_EQ(Classify(std::string(255, ')'), names), fcInvalid);
    EXPECT_EQ(Classify(std::string(255, '#'), names), fcInvalid);
    EXPECT_EQ(Classify(std::string(255, '+'), names), fcValid);  // nothing but empty operands

    // The deepest nesting that fits: 126 groups around a known name.
    std::string nested = std::string(126, '(') + W("Сил") + std::string(126, ')');
    EXPECT_EQ(Classify(nested, names), fcValid);
    EXPECT_EQ(Classify(nested + std::string(1000, ')'), names), fcValid);

    // Random bytes, weighted towards the characters that mean something to the reduction.
    std::mt19937 gen(20240611);
    const std::string alphabet = "()#+-*/ 1.eE$x" + W("СилЛовФехХз");
    std::uniform_int_distribution<size_t> length(0, 300), pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255), coin(0, 3);
    for (int round = 0; round < 3000; ++round) {
        std::string text(length(gen), ' ');
        for (char& c : text)
            c = coin(gen) == 0 ? static_cast<char>(byte(gen)) : alphabet[pick(gen)];
        names = "stale";
        FormulaClass result = Classify(text, names);  // the two paths agree on every text
        if (result != fcUnknownNames) {
            EXPECT_TRUE(names.empty() || names == "stale");
        }
    }
}

}  // namespace
