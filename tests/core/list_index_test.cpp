#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "uItemType.h"

namespace {

// Index of the first element with the code, scanning in list order.
int32_t Scan(const TItemList& list, int32_t code) {
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list.GetByIndex(i)->Code == code) return i;
    return -1;
}

// Lookups agree with a scan in list order whether the codes lie close together or far apart,
// repeat, are negative, or change after the index was built.
TEST(ListIndex, FindsTheFirstOfEqualCodesWhateverTheirSpread) {
    const std::vector<std::vector<int32_t>> cases = {
        {1, 2, 3, 4, 5},          {5, 3, 3, 9, 3},       {-7, 0, -7, 2},
        {INT_MIN, 0, INT_MAX, 0}, {10, 1000000, 10, 20},
    };
    for (const auto& codes : cases) {
        TItemList list;
        for (int32_t code : codes)
            list.SetCode(list.AddNew(), code);
        list.AddNew();  // appended to a built index
        for (int32_t code : codes)
            EXPECT_EQ(list.IndexOfCode(code), Scan(list, code)) << code;
        list.DeleteByCode(codes[1]);
        list.SetCode(list.GetByIndex(0), codes.back());
        for (int32_t code : codes) {
            EXPECT_EQ(list.IndexOfCode(code), Scan(list, code)) << code;
            const int32_t next = code == INT_MAX ? INT_MIN : code + 1;
            EXPECT_EQ(list.IndexOfCode(next), Scan(list, next)) << code;
        }
    }
}

TEST(ListIndex, AddingPastTheLargestCodeWrapsAround) {
    TItemList list;
    list.LastCode = INT_MAX;
    TItem* item = list.AddNew();
    EXPECT_EQ(item->Code, INT_MIN);
    EXPECT_EQ(list.LastCode, INT_MIN);
    EXPECT_EQ(list.FindByCode(INT_MIN), item);
}

}  // namespace
