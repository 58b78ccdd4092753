// The element-list pattern that all twelve lists share, and its code index.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "uRuleSetType.h"

using coretest::TBytes;

namespace {

template <class List>
std::vector<int32_t> CodesOf(const List& list) {
    std::vector<int32_t> codes;
    for (const auto& e : list)
        codes.push_back(e.Code);
    return codes;
}

// A list block of elements that are nothing but their head, with the given codes. Every kind's
// record starts with the head, so this is used only with skill groups, which add nothing to it.
std::string HeadOnlyBlock(int32_t lastCode, const std::vector<int32_t>& codes) {
    TBytes b;
    b.I32(lastCode).I32(static_cast<int32_t>(codes.size()));
    for (size_t i = 0; i < codes.size(); ++i)
        b.Head(false, codes[i], "n" + std::to_string(i), "");
    return b.Get();
}

TSkillGroupList LoadGroups(int32_t lastCode, const std::vector<int32_t>& codes) {
    TSkillGroupList list;
    const std::string block = HeadOnlyBlock(lastCode, codes);
    TReader r(block);
    list.LoadFromFile(r);
    return list;
}

// ---- what every list does alike ----------------------------------------------------------------

template <class List>
struct ListCase : ::testing::Test {};

using AllLists = ::testing::Types<TAttributeList, TTraitList, TCritTableList, TPerkList,
                                  TSkillGroupList, TSkillList, TRaceList, TClassList, TWeaponList,
                                  TArmorList, TItemList, TSpellList>;
TYPED_TEST_SUITE(ListCase, AllLists);

template <class List>
int32_t InitialLastCode() {
    if constexpr (std::is_same_v<List, TAttributeList> || std::is_same_v<List, TTraitList>)
        return MasterEdition ? 0 : 299;
    return 0;
}

TYPED_TEST(ListCase, NewListAndFirstCodes) {
    TypeParam list;
    const int32_t first = InitialLastCode<TypeParam>() + 1;
    EXPECT_EQ(list.LastCode, first - 1);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FirstIndex(), 0);
    EXPECT_EQ(list.LastIndex(), -1);
    EXPECT_EQ(list.GetByIndex(0), nullptr);
    EXPECT_EQ(list.AddNew()->Code, first);
    EXPECT_EQ(list.AddNew()->Code, first + 1);
    EXPECT_EQ(list.LastCode, first + 1);
    EXPECT_EQ(list.LastIndex(), 1);
}

TYPED_TEST(ListCase, ClearKeepsNumbering) {
    TypeParam list;
    list.AddNew();
    int32_t second = list.AddNew()->Code;
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Exists(second));
    EXPECT_EQ(list.AddNew()->Code, second + 1);  // codes are not reused
}

TYPED_TEST(ListCase, DeleteKeepsOrderAndIgnoresUnknownCodes) {
    TypeParam list;
    std::vector<int32_t> codes;
    for (int i = 0; i < 5; ++i)
        codes.push_back(list.AddNew()->Code);
    list.DeleteByCode(codes[2]);
    EXPECT_EQ(CodesOf(list), (std::vector<int32_t>{codes[0], codes[1], codes[3], codes[4]}));
    list.DeleteByCode(12345);
    list.DeleteByCode(0);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.IndexOfCode(codes[3]), 2);
    EXPECT_EQ(list.IndexOfCode(codes[2]), -1);
    EXPECT_EQ(list.FindByCode(codes[2]), nullptr);
    EXPECT_EQ(list.FindByCode(codes[4]), list.GetByIndex(3));
    EXPECT_EQ(list.GetByIndex(-1), nullptr);
    EXPECT_EQ(list.GetByIndex(list.Count()), nullptr);
    EXPECT_NE(list.GetByIndex(list.LastIndex()), nullptr);
}

// The editor holds on to elements by address, so adding and deleting others must never move one,
// and an element added where one was deleted starts from the defaults, not from what was deleted.
TYPED_TEST(ListCase, ElementsStayInPlaceAndNewOnesStartFresh) {
    TypeParam list;
    const auto* first = list.AddNew();
    const std::string defaultName = first->Name.Str(),
                      defaultDescription = first->Description.Str();
    std::vector<std::pair<int32_t, typename TypeParam::Iterator::value_type*>> kept;
    for (int i = 0; i < 300; ++i) {  // far past the first blocks of slots
        auto* e = list.AddNew();
        e->Name = "element " + std::to_string(i) + std::string(40, 'x');
        e->Description = std::string(100, 'd');
        kept.emplace_back(e->Code, e);
    }
    for (size_t i = 0; i < kept.size(); i += 3)
        list.DeleteByCode(kept[i].first);
    for (int i = 0; i < 150; ++i) {
        auto* e = list.AddNew();
        EXPECT_EQ(e->Name, defaultName);
        EXPECT_EQ(e->Description, defaultDescription);
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i % 3 == 0) continue;
        EXPECT_EQ(list.FindByCode(kept[i].first), kept[i].second);
        EXPECT_EQ(kept[i].second->Name.substr(0, 8), "element ");
        EXPECT_EQ(kept[i].second->Description, std::string(100, 'd'));
    }
    EXPECT_EQ(list.Count(), 1 + 300 - 100 + 150);
}

TYPED_TEST(ListCase, BlockRoundTripsAndEmptyBlockSetsLastCode) {
    TypeParam list;
    list.AddNew();
    list.AddNew()->Name = "second";
    list.LastCode = -7;  // whatever is stored comes back
    TWriter w;
    list.SaveToFile(w);
    std::string block = w.Take();
    EXPECT_EQ(block.substr(0, 8), TBytes().I32(-7).I32(2).Get());

    TypeParam again;
    TReader r(block);
    again.LoadFromFile(r);
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_EQ(again.LastCode, -7);
    ASSERT_EQ(again.Count(), 2);
    EXPECT_EQ(again.GetByIndex(1)->Name, "second");

    // A block with no records empties a filled list.
    const std::string emptyBlock = TBytes().I32(42).I32(0).Get();
    TReader empty(emptyBlock);
    again.LoadFromFile(empty);
    EXPECT_EQ(again.Count(), 0);
    EXPECT_EQ(again.LastCode, 42);
    EXPECT_FALSE(again.Exists(1));
}

TYPED_TEST(ListCase, RefusedCountLeavesAnEmptyListWithoutAllocating) {
    for (int32_t count : {-1, INT32_MAX, 100}) {
        TypeParam list;
        list.AddNew();
        std::string block = TBytes().I32(9).I32(count).Zeros(20).Get();
        TReader r(block);
        coretest::TAllocationProbe probe;
        EXPECT_THROW(list.LoadFromFile(r), TReadError) << count;
        EXPECT_LT(probe.Largest(), 4096u) << count;
        EXPECT_EQ(list.Count(), 0) << count;
        EXPECT_EQ(list.LastCode, 9) << count;
    }
}

// ---- duplicates and the code index
// ---------------------------------------------------------------

TEST(List, FirstOfEqualCodesWins) {
    auto list = LoadGroups(3, {5, 7, 5, 9, 7});  // LastCode below the stored codes: accepted
    EXPECT_EQ(list.LastCode, 3);
    EXPECT_EQ(list.IndexOfCode(5), 0);
    EXPECT_EQ(list.IndexOfCode(7), 1);
    EXPECT_EQ(list.FindByCode(7)->Name, "n1");

    list.DeleteByCode(5);  // the first 5 goes
    EXPECT_EQ(CodesOf(list), (std::vector<int32_t>{7, 5, 9, 7}));
    EXPECT_EQ(list.IndexOfCode(5), 1);
    EXPECT_EQ(list.FindByCode(5)->Name, "n2");

    list.DeleteByCode(7);  // again the first
    EXPECT_EQ(CodesOf(list), (std::vector<int32_t>{5, 9, 7}));
    EXPECT_EQ(list.FindByCode(7)->Name, "n4");

    // AddNew hands out LastCode + 1 = 4, then 5, which the list already holds: the old 5 wins.
    EXPECT_EQ(list.AddNew()->Code, 4);
    auto* dup = list.AddNew();
    EXPECT_EQ(dup->Code, 5);
    EXPECT_EQ(list.IndexOfCode(5), 0);
    list.DeleteByCode(5);
    EXPECT_EQ(list.FindByCode(5), dup);  // now the added one is the only 5
    list.DeleteByCode(5);
    EXPECT_FALSE(list.Exists(5));
    EXPECT_EQ(CodesOf(list), (std::vector<int32_t>{9, 7, 4}));
}

TEST(List, SetCodeKeepsLookupsTrue) {
    auto list = LoadGroups(10, {1, 2, 3, 4});
    list.SetCode(list.GetByIndex(3), 2);  // now two elements hold 2: the first still wins
    EXPECT_EQ(list.IndexOfCode(2), 1);
    EXPECT_FALSE(list.Exists(4));
    list.SetCode(list.GetByIndex(1), 20);  // the later 2 becomes the only one
    EXPECT_EQ(list.IndexOfCode(2), 3);
    EXPECT_EQ(list.IndexOfCode(20), 1);
    list.SetCode(list.GetByIndex(0), 2);  // an earlier element takes the code: it wins
    EXPECT_EQ(list.IndexOfCode(2), 0);
    list.DeleteByCode(2);
    EXPECT_EQ(list.IndexOfCode(2), 2);

    // Codes changed on the elements directly are seen after Reindex.
    list.GetByIndex(0)->Code = 99;
    list.Reindex();
    EXPECT_EQ(list.IndexOfCode(99), 0);
}

// Taking an element out by its place and putting one back there: the element of that very place
// goes, of equal codes too, and lookups stay true after either.
TEST(List, DeleteAtAndInsertWithCodeKeepPlacesAndLookups) {
    auto list = LoadGroups(10, {1, 5, 2, 5, 3});
    list.DeleteAt(3);  // the second 5, not the first
    EXPECT_EQ(CodesOf(list), (std::vector<int32_t>{1, 5, 2, 3}));
    EXPECT_EQ(list.FindByCode(5)->Name, "n1");
    list.DeleteAt(-1);
    list.DeleteAt(list.Count());
    EXPECT_EQ(list.Count(), 4);

    auto* back = list.InsertWithCode(3, 5);  // where it stood: still the second of its code
    back->Name = "again";
    EXPECT_EQ(CodesOf(list), (std::vector<int32_t>{1, 5, 2, 5, 3}));
    EXPECT_EQ(list.IndexOfCode(5), 1);
    EXPECT_EQ(list.IndexOfCode(3), 4);
    EXPECT_EQ(list.LastCode, 10);

    list.DeleteAt(1);  // the first 5: the put-back one now answers for the code
    EXPECT_EQ(list.FindByCode(5), back);
    EXPECT_EQ(list.InsertWithCode(0, 7)->Code, 7);
    const auto* appended = list.InsertWithCode(list.Count(), 8);
    EXPECT_EQ(appended, list.GetByIndex(list.LastIndex()));
    EXPECT_EQ(CodesOf(list), (std::vector<int32_t>{7, 1, 2, 5, 3, 8}));
    EXPECT_EQ(list.IndexOfCode(8), 5);
    EXPECT_EQ(list.IndexOfCode(1), 1);

    // The last element goes while an earlier one shares its code: the earlier one still answers.
    list.SetCode(list.GetByIndex(5), 1);
    list.DeleteAt(5);
    EXPECT_EQ(list.IndexOfCode(1), 1);
    EXPECT_EQ(list.Count(), 5);
}

TEST(List, ReadFailureInsideARecordKeepsAConsistentList) {
    // The third record stops inside its code: the list holds the first two and the broken one.
    // (Long names, so that the count itself still fits the bytes that are left.)
    const std::string name(30, 'n');
    std::string block =
        TBytes().I32(5).I32(3).Head(false, 1, name, "").Head(false, 2, name, "").U8(0).U16(3).Get();
    TSkillGroupList list;
    TReader r(block);
    EXPECT_THROW(list.LoadFromFile(r), TReadError);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOfCode(2), 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(List, FillAll) {
    TItemList items;
    TStringList strings;
    strings.Add("stale", 99);
    EXPECT_EQ(items.FillAll(nullptr), nullptr);
    EXPECT_EQ(items.FillAll(&strings), &strings);
    EXPECT_EQ(strings.Count(), 0);  // an empty list empties the string list

    auto* b = items.AddNew();
    b->Name = "b";
    auto* a = items.AddNew();
    a->Name = "a";
    items.FillAll(&strings);
    ASSERT_EQ(strings.Count(), 2);
    EXPECT_EQ(strings.Text(0), "b");  // list order, not by name
    EXPECT_EQ(strings.Value(0), b->Code);
    EXPECT_EQ(strings.Text(1), "a");
    EXPECT_EQ(strings.Value(1), a->Code);
}

// ---- the index stays cheap on large lists ------------------------------------------------------

TEST(ListIndex, AppendingAndDeletingTheLastNeedNoRebuild) {
    TSkillList list;
    for (int i = 0; i < 20000; ++i)
        list.AddNew();
    ASSERT_TRUE(list.Exists(1));
    const int64_t built = list.IndexRebuilds();
    EXPECT_LE(built, 1);
    for (int i = 0; i < 5000; ++i) {
        int32_t code = list.AddNew()->Code;
        ASSERT_EQ(list.IndexOfCode(code), list.LastIndex());
    }
    list.DeleteByCode(list.GetByIndex(list.LastIndex())->Code);
    EXPECT_EQ(list.IndexOfCode(1), 0);
    EXPECT_FALSE(list.Exists(25000));
    EXPECT_EQ(list.IndexRebuilds(), built);

    // Deleting inside the list costs one rebuild at the next lookup, then none.
    list.DeleteByCode(100);
    EXPECT_EQ(list.IndexOfCode(101), 99);
    EXPECT_EQ(list.IndexOfCode(24999), list.LastIndex());
    EXPECT_EQ(list.IndexRebuilds(), built + 1);
}

TEST(ListIndex, LoadingAndDefiningStandardsBuildTheIndexOnce) {
    TSkillGroupList source;
    for (int i = 0; i < 20000; ++i)
        source.AddNew();
    TWriter w;
    source.SaveToFile(w);
    TSkillGroupList loaded;
    TReader r(w.Bytes());
    loaded.LoadFromFile(r);
    for (int32_t code = 1; code <= 20000; code += 7)
        ASSERT_EQ(loaded.IndexOfCode(code), code - 1);
    EXPECT_EQ(loaded.IndexRebuilds(), 1);

    TAttributeList attrs;
    for (int32_t code = 1; code <= 5000; ++code)
        attrs.DefineStandard(code, agSecondary, "a", "", "0", "", false, 0, 0, 0);
    for (int32_t code = 1; code <= 5000; ++code)  // overwrite: found, not added again
        attrs.DefineStandard(code, agSystem, "b", "", "0", "", false, 0, 0, 0);
    EXPECT_EQ(attrs.Count(), 5000);
    EXPECT_LE(attrs.IndexRebuilds(), 1);
}

}  // namespace
