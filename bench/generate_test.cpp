/*
 * Checks the rule set generator: how a total is split among the element kinds, that a set survives
 * saving and loading, that a seed fixes the bytes, and that formulas and whole sets satisfy the
 * rule checks. The sets are built in memory and go through SaveToBytes, LoadFromBytes or Validate,
 * with no file on disk. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "uFormula.h"
#include "uGenerate.h"
#include "uValidation.h"

namespace {

TEST(Generate, SplitsTheTotalOverEveryKind) {
    for (int64_t total : {0, 5, 12, 999, 1000, 12345}) {
        TKindCounts c = SplitElements(total);
        EXPECT_EQ(c.Total(), total) << total;
        // There are twelve kinds, so a smaller total must leave some empty: 5 elements leave at
        // least seven kinds with none.
        if (total >= 12) {
            for (int64_t n : {c.Attributes, c.Traits, c.Perks, c.SkillGroups, c.Skills, c.Races,
                              c.Classes, c.Weapons, c.Armors, c.Items, c.CritTables, c.Spells})
                EXPECT_GE(n, 1) << total;
        }
    }
}

TEST(Generate, HoldsTheAskedElementsAndRoundTripsByteForByte) {
    TGenerateOptions faulty;  // every kind of fault the generator makes must survive the file
    faulty.FaultsPerMille = 500;
    for (int64_t total : {0, 12, 1000, 3000}) {
        auto rs = GenerateRuleSet(total, total == 3000 ? faulty : TGenerateOptions{});
        ASSERT_EQ(rs->ElementCount(), total);
        std::string bytes = rs->SaveToBytes();
        TRuleSet back;
        ASSERT_TRUE(back.LoadFromBytes(bytes)) << total;
        EXPECT_EQ(back.ElementCount(), total);
        // Equal counts would not notice a changed field, so the loaded set is saved again and
        // compared whole.
        EXPECT_EQ(back.SaveToBytes(), bytes) << total;
    }
}

TEST(Generate, SameSeedSameBytesOtherSeedOtherBytes) {
    std::string a = GenerateRuleSet(500)->SaveToBytes();
    EXPECT_EQ(GenerateRuleSet(500)->SaveToBytes(), a);
    TGenerateOptions other;
    other.Seed = GeneratorSeed + 1;
    EXPECT_NE(GenerateRuleSet(500, other)->SaveToBytes(), a);
}

TEST(Generate, FormulasAreWellWrittenAndHaveTheAskedLength) {
    TRuleSet rs;
    rs.Attributes.AddNew()->Ident = W("Сил");
    rs.Skills.AddNew()->Ident = W("Фехство");
    TGenRandom r(7);
    // The third name belongs to no element of rs, yet formulas using it must still classify as
    // well written.
    const std::vector<std::string> names = {W("Сил"), W("Фехство"), W("Ур")};
    std::string unknown;
    for (size_t length : {size_t{1}, size_t{2}, size_t{3}, size_t{17}, size_t{100}, size_t{255}}) {
        for (int i = 0; i < 50; ++i) {
            std::string f = GenerateFormula(r, names, length);
            EXPECT_EQ(f.size(), length) << f;
            // A constant is accepted too, since a length of 1 is too short for any of the names.
            FormulaClass c = ClassifyFormula(rs, f, unknown);
            EXPECT_TRUE(c == fcValid || c == fcConstant) << Cp1251ToUtf8(f);
        }
    }
}

// Every reference names an existing element and every formula uses known names, so a set
// without faults passes the validation with nothing to repair; the faults are each reported.
TEST(Generate, ValidatesCleanWithoutFaultsAndReportsTheFaults) {
    TGenerateOptions clean;
    clean.FaultsPerMille = 0;
    auto rs = GenerateRuleSet(5000, clean);
    TMessageList messages;
    EXPECT_TRUE(Validate(*rs, &messages));
    EXPECT_EQ(messages.Count(), 3) << Cp1251ToUtf8(messages.Count() > 1 ? messages.Text(1) : "");

    TGenerateOptions faulty;
    faulty.FaultsPerMille = 20;
    rs = GenerateRuleSet(5000, faulty);
    EXPECT_FALSE(Validate(*rs, &messages));
    EXPECT_EQ(messages.Text(1), W("[Правила] Проверка элементов правил..."));  // nothing repaired
    // Three is the count for the faultless set above, so the faults must add more than 50.
    EXPECT_GT(messages.Count(), 3 + 50);
}

}  // namespace
