// Behaviour that depends on the edition switch; built once per edition.
#include <gtest/gtest.h>

#include "uRuleSetType.h"

TEST(Edition, FirstCodesOfAttributesAndProperties) {
    TRuleSet rs;
    int32_t first = MasterEdition ? 1 : 300;
    EXPECT_EQ(rs.Attributes.LastCode, first - 1);
    EXPECT_EQ(rs.Traits.LastCode, first - 1);
    EXPECT_EQ(rs.Attributes.AddNew()->Code, first);
    EXPECT_EQ(rs.Attributes.AddNew()->Code, first + 1);
    EXPECT_EQ(rs.Traits.AddNew()->Code, first);
    // Every other list starts at 1 in both editions.
    EXPECT_EQ(rs.Classes.AddNew()->Code, 1);
    EXPECT_EQ(rs.Spells.AddNew()->Code, 1);
}

TEST(Edition, UserCodesAfterTheStandardElements) {
    // The kernel defines its standard elements with codes below 300. Without the master edition
    // the codes a user gets stay above them; with it, they follow the highest standard code.
    TRuleSet rs;
    rs.Attributes.DefineStandard(124, 2, "a", "", "0", "", false, 0, 0, 0);
    rs.Traits.DefineStandard(35, 1, "t");
    EXPECT_EQ(rs.Attributes.AddNew()->Code, MasterEdition ? 125 : 300);
    EXPECT_EQ(rs.Traits.AddNew()->Code, MasterEdition ? 36 : 300);

    // A stored LastCode is taken as it is in both editions.
    TRuleSet other;
    ASSERT_TRUE(other.LoadFromBytes(rs.SaveToBytes()));
    EXPECT_EQ(other.Attributes.LastCode, rs.Attributes.LastCode);
    EXPECT_EQ(other.Attributes.AddNew()->Code, rs.Attributes.LastCode + 1);
}
