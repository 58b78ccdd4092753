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
