// The standard kernel 2.01: its attributes and properties.
#include <gtest/gtest.h>

#include "uFormula.h"
#include "uKernel.h"
#include "uRuleSetType.h"

namespace {

// Both ends are included, so Range(1, 7) gives seven codes, and from > to gives an empty list. The
// counter must step past the last code to end the loop, so to has to stay below INT32_MAX.
std::vector<int32_t> Range(int32_t from, int32_t to) {
    std::vector<int32_t> codes;
    for (int32_t c = from; c <= to; ++c)
        codes.push_back(c);
    return codes;
}

// Keeps the parts in the order given, without sorting or dropping duplicates. Callers list their
// ranges in ascending order because the result is compared element by element.
std::vector<int32_t> Join(std::initializer_list<std::vector<int32_t>> parts) {
    std::vector<int32_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(Kernel, HoldsTheStandardCodesInAscendingOrder) {
    TRuleSet rs;
    BuildStandardKernel(rs);
    const std::vector<int32_t> attributes =
        Join({Range(1, 7), Range(10, 46), Range(81, 89), Range(100, 130), Range(151, 157),
              Range(161, 167), Range(170, 172), Range(200, 222)});
    // Checks the expected list itself before it is used: 7 + 37 + 9 + 31 + 7 + 7 + 3 + 23 = 124.
    ASSERT_EQ(attributes.size(), 124u);
    // The predicate accepts every element, so a missing code, an extra one or a changed order all
    // fail here.
    EXPECT_EQ(rs.Attributes.CodesWhere([](const TAttribute&) { return true; }), attributes);
    EXPECT_EQ(rs.Traits.CodesWhere([](const TTrait&) { return true; }),
              Join({Range(1, 34), {100}}));
    // Outside the master edition LastCode ends at 299 for both lists, above the highest kernel
    // codes, 222 and 100.
    EXPECT_EQ(rs.Attributes.LastCode, MasterEdition ? 222 : 299);
    EXPECT_EQ(rs.Traits.LastCode, MasterEdition ? 100 : 299);
    EXPECT_TRUE(rs.Modified);
    EXPECT_EQ(rs.ElementCount(), 124 + 35);

    for (const TAttribute& a : rs.Attributes) {
        EXPECT_TRUE(a.Standard && a.Fixed) << a.Code;
        EXPECT_TRUE(a.Description.empty()) << a.Code;
    }
    for (const TTrait& p : rs.Traits)
        EXPECT_TRUE(p.Standard && p.Fixed) << p.Code;
}

// Formulas are classified only after the whole kernel is built, since one may name an attribute
// with a higher code: attribute 15 uses МаксЗ, the Ident of attribute 162. A blank formula fails
// as well as an unknown name.
TEST(Kernel, FormulasAreConstantOrValid) {
    TRuleSet rs;
    BuildStandardKernel(rs);
    std::string names;
    for (const TAttribute& a : rs.Attributes) {
        FormulaClass f = ClassifyFormula(rs, a.Formula, names);
        EXPECT_TRUE(f == fcConstant || f == fcValid) << a.Code << " " << Cp1251ToUtf8(a.Formula);
    }
    // Every bound of a primary attribute is a start-only system attribute with a constant value.
    for (const TAttribute& a : rs.Attributes) {
        if (a.Group != agPrimary) continue;
        for (int32_t bound : {a.Min, a.Max}) {
            // Min and Max of a primary attribute are codes of other attributes, not limits in
            // themselves. Сила has Min 151 and Max 161, and the limits come from the formulas of
            // those two.
            const TAttribute* b = rs.Attributes.FindByCode(bound);
            ASSERT_NE(b, nullptr) << a.Code;
            EXPECT_EQ(b->Group, agSystem);
            EXPECT_TRUE(b->StartOnly);
            EXPECT_EQ(ClassifyFormula(rs, b->Formula, names), fcConstant);
        }
    }
}

// One expected attribute, with texts in UTF-8. In primary rows min and max are attribute codes;
// the other rows have 0 there.
struct AttributeRow {
    int32_t code;
    uint8_t group;
    const char* name;
    const char* ident;
    const char* formula;
    const char* measure;
    bool startOnly;
    int32_t absMin, min, max;
};

TEST(Kernel, SpotChecksRows) {
    TRuleSet rs;
    BuildStandardKernel(rs);
    const AttributeRow rows[] = {
        {1, agPrimary, "Сила", "С", "5", "", false, 1, 151, 161},
        {7, agPrimary, "Удача", "У", "5", "", false, 1, 157, 167},
        {13, agSecondary, "ШКП", "", "(10-У)/2", "", false, 0, 0, 0},
        {15, agSecondary, "Критические хиты", "", "МаксЗ+ПКХ*Ур", "", false, 0, 0, 0},
        {29, agSecondary, "Вес персонажа", "", "2*ПВ*З+ПВ*С", "ф", false, 0, 0, 0},
        {31, agSecondary, "Походная скорость", "", "(5+Л/2)/2", "км/ч", false, 0, 0, 0},
        {40, agSecondary, "Время слабой поддержки", "", "60*ПДП*З", "мин", false, 0, 0, 0},
        {46, agSecondary, "Деньги", "", "0", "см", false, 0, 0, 0},
        {89, agSecondary, "Устойчивость к магии тьмы", "", "0", "", false, 0, 0, 0},
        {100, agSystem, "Количество особенностей", "", "2", "", true, 0, 0, 0},
        {101, agSystem, "Количество очков первичных характеристик", "", "40", "", true, 10, 0, 0},
        {105, agSystem, "Деньги", "", "У*Ур*100", "", false, 0, 0, 0},
        {106, agSystem, "Базовый опыт для получения уровня", "", "1000", "", false, 100, 0, 0},
        {153, agSystem, "Минимальное восприятие ", "МинВ", "1", "", true, 0, 0, 0},
        {162, agSystem, "Максимальное здоровье", "МаксЗ", "10", "", true, 0, 0, 0},
        {172, agSystem, "Порядок длительности поддержки", "ПДП", "1", "", true, 1, 0, 0},
        {200, agAction, "Переместиться на 1 ярд", "", "1", "ПД", false, 1, 0, 0},
        {218, agAction, "Передать сообщение", "", "0", "ПД", false, 1, 0, 0},
        {222, agAction, "Использовать уклонение", "", "2", "ПД", false, 1, 0, 0},
    };
    for (const AttributeRow& r : rows) {
        const TAttribute* a = rs.Attributes.FindByCode(r.code);
        // Stops the test on a missing code, because the checks below dereference the pointer.
        ASSERT_NE(a, nullptr) << r.code;
        EXPECT_EQ(a->Group, r.group) << r.code;
        // W turns the UTF-8 of the table into the CP1251 bytes that the set holds.
        EXPECT_EQ(a->Name, W(r.name)) << r.code;
        EXPECT_EQ(a->Ident, W(r.ident)) << r.code;
        EXPECT_EQ(a->Formula, W(r.formula)) << r.code;
        EXPECT_EQ(a->Measure, W(r.measure)) << r.code;
        EXPECT_EQ(a->StartOnly, r.startOnly) << r.code;
        EXPECT_EQ(a->AbsMin, r.absMin) << r.code;
        EXPECT_EQ(a->Min, r.min) << r.code;
        EXPECT_EQ(a->Max, r.max) << r.code;
    }
    // The trailing space belongs to the stored name, so trimming names in the kernel table would
    // fail here.
    EXPECT_EQ(rs.Attributes.FindByCode(153)->Name.back(), ' ');

    const std::tuple<int32_t, uint8_t, const char*> traits[] = {
        {1, tgCharacter, "Инфравидение"},
        {21, tgCharacter, "Мистик I"},
        {34, tgCharacter, "Оберегающая рука"},
        {100, tgItem, "Серебрянное оружие"},
    };
    for (const auto& [code, group, name] : traits) {
        const TTrait* p = rs.Traits.FindByCode(code);
        ASSERT_NE(p, nullptr) << code;
        EXPECT_EQ(p->Group, group) << code;
        EXPECT_EQ(p->Name, W(name)) << code;
    }
}

TEST(Kernel, SecondBuildRewritesTheSameValues) {
    TRuleSet rs;
    BuildStandardKernel(rs);
    const std::string once = rs.SaveToBytes();
    BuildStandardKernel(rs);
    EXPECT_EQ(rs.Attributes.Count(), 124);
    EXPECT_EQ(rs.Traits.Count(), 35);
    // Comparing the saved bytes also catches changes in fields that the counts above cannot show.
    EXPECT_EQ(rs.SaveToBytes(), once);
}

// The pointers own and strength are read after a later build, so the build has to update existing
// elements in place, not recreate them.
TEST(Kernel, KeepsOtherElementsAndRestoresStandardOnes) {
    TRuleSet rs;
    TAttribute* own = rs.Attributes.AddNew();
    rs.Attributes.SetCode(own, 500);  // no kernel code in either edition
    own->Name = W("Своя");
    BuildStandardKernel(rs);
    TAttribute* strength = rs.Attributes.FindByCode(1);
    strength->Name = W("Мощь");
    strength->Description = W("заметка");
    BuildStandardKernel(rs);
    EXPECT_EQ(rs.Attributes.Count(), 125);
    // Its code, 500, is the highest, yet it stays first: the build adds its elements after it and
    // does not sort the list by code.
    EXPECT_EQ(rs.Attributes.GetByIndex(0), own);
    EXPECT_EQ(own->Name, W("Своя"));
    EXPECT_EQ(strength->Name, W("Сила"));
    // A rebuild restores the standard name but leaves the user's description alone.
    EXPECT_EQ(strength->Description, W("заметка"));
    // Moving the element to code 500 does not raise LastCode to 500.
    EXPECT_EQ(rs.Attributes.LastCode, MasterEdition ? 222 : 300);
}

}  // namespace
