// Element texts: string-like values, and loaded texts kept in their list's store, which must never
// be reachable from a text after the store is gone (the sanitizer build checks the reads below).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core_test_support.h"
#include "uRuleSetType.h"

namespace {

TEST(Text, BehavesLikeAStringValue) {
    TText t;
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(t, "");
    t = std::string("abc");
    EXPECT_EQ(t, "abc");
    t = std::string_view("de");
    EXPECT_EQ(t.size(), 2u);
    t = "xyz";
    EXPECT_EQ(t.back(), 'z');
    EXPECT_EQ(t.substr(1), "yz");

    TText copy = t;
    copy = "changed";
    EXPECT_EQ(t, "xyz");  // a copy has bytes of its own
    const TText& self = t;
    t = self;
    EXPECT_EQ(t, "xyz");
    t = std::string_view(t).substr(1);  // from its own bytes
    EXPECT_EQ(t, "yz");

    TText moved = std::move(copy);
    EXPECT_EQ(moved, "changed");
    EXPECT_TRUE(copy.empty());  // an owned text hands its bytes over
    moved.clear();
    EXPECT_EQ(moved, std::string());
    EXPECT_EQ(TText("a"), TText(std::string("a")));
    EXPECT_FALSE(TText("a") == "b");
}

TEST(Text, LastingTextsShareTheirBytesAndOthersDoNot) {
    static const std::string kConstant = "constant";
    const TText lasting = TText::Lasting(kConstant);
    const TText shared = lasting;
    EXPECT_EQ(shared.data(), kConstant.data());
    const TText own = TText(kConstant);
    const TText copied = own;
    EXPECT_NE(copied.data(), own.data());
    EXPECT_EQ(copied, "constant");
}

// A set with every kind, as its file bytes.
std::string EveryKindBytes() {
    TRuleSet rs;
    coretest::FillEveryKind(rs);
    return rs.SaveToBytes();
}

TEST(Text, LoadedTextsOutliveTheirListOnlyAsCopies) {
    const std::string bytes = EveryKindBytes();
    auto loaded = std::make_unique<TRuleSet>();
    ASSERT_TRUE(loaded->LoadFromBytes(bytes));
    TRuleSet expected;
    ASSERT_TRUE(expected.LoadFromBytes(bytes));

    // Copies of whole elements, a text moved out of an element, and a list moved elsewhere.
    const TSpell spell = *loaded->Spells.GetByIndex(0);
    const TCritTable table = *loaded->CritTables.GetByIndex(0);
    const TWeapon weapon = *loaded->Weapons.GetByIndex(0);
    const TText name = std::move(loaded->Attributes.GetByIndex(0)->Name);
    TAtomList<TSkill> skills = std::move(loaded->Skills);
    // An edited text takes memory of its own, given back when its list goes.
    loaded->Perks.GetByIndex(0)->Name = std::string(100, 'p');

    loaded->Spells.Clear();
    ASSERT_TRUE(loaded->LoadFromBytes(bytes));  // every list cleared and loaded again
    loaded.reset();

    const TSpell& spellWas = *expected.Spells.GetByIndex(0);
    EXPECT_EQ(spell.Name, spellWas.Name);
    EXPECT_EQ(spell.Cost, spellWas.Cost);
    EXPECT_EQ(spell.Region.Radius, spellWas.Region.Radius);
    for (size_t i = 0; i < table.Events.size(); ++i)
        EXPECT_EQ(table.Events[i].Text, expected.CritTables.GetByIndex(0)->Events[i].Text) << i;
    ASSERT_FALSE(weapon.Attacks.empty());
    EXPECT_EQ(weapon.Attacks[0].Name, expected.Weapons.GetByIndex(0)->Attacks[0].Name);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name, expected.Attributes.GetByIndex(0)->Name);
    ASSERT_EQ(skills.Count(), expected.Skills.Count());
    EXPECT_EQ(skills.GetByIndex(0)->Formula, expected.Skills.GetByIndex(0)->Formula);
}

// Texts loaded with and without a store read the same, and both save to the same bytes.
TEST(Text, ElementsReadAloneEqualElementsReadIntoTheirList) {
    TRuleSet rs;
    coretest::FillEveryKind(rs);
    for (const TSpell& original : rs.Spells) {
        TWriter writer;
        original.SaveToFile(writer);
        TReader alone(writer.Bytes());
        TSpell read;
        read.LoadFromFile(alone);
        EXPECT_EQ(read.Name, original.Name);
        EXPECT_EQ(read.Description, original.Description);
        EXPECT_EQ(read.Cost, original.Cost);
        EXPECT_EQ(read.Range, original.Range);
    }
    TRuleSet again;
    ASSERT_TRUE(again.LoadFromBytes(rs.SaveToBytes()));
    EXPECT_EQ(again.SaveToBytes(), rs.SaveToBytes());
}

}  // namespace
