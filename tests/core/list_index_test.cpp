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

// A lookup and the existence check both agree with a scan in list order.
void ExpectFound(const TItemList& list, int32_t code) {
    EXPECT_EQ(list.IndexOfCode(code), Scan(list, code)) << code;
    EXPECT_EQ(list.Exists(code), Scan(list, code) >= 0) << code;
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
            ExpectFound(list, code);
        list.DeleteByCode(codes[1]);
        list.SetCode(list.GetByIndex(0), codes.back());
        for (int32_t code : codes) {
            ExpectFound(list, code);
            ExpectFound(list, code == INT_MAX ? INT_MIN : code + 1);
        }
        // Deleting the last element, and appending past the index's range, keep the index.
        const int32_t last = list.GetByIndex(list.LastIndex())->Code;
        list.DeleteByCode(last);
        ExpectFound(list, last);
        list.SetCode(list.AddNew(), 5000);
        list.AddNew();
        for (int32_t code : {last, 5000, list.LastCode, codes[0], codes[2]})
            ExpectFound(list, code);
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
