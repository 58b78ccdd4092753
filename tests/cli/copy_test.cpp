// yart-rules copy run as a program: what it prints as text and JSON, what it writes, and the
// faults of its command line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool_fixture.h"
#include "uRuleSetType.h"

namespace {

using namespace clitest;

// Saves two rule sets whose names and codes partly overlap, runs the tool on them, then checks its
// output and the file it wrote. SetUp writes the source and target but only forms the output path,
// so a test can take the absence of out.rules as proof that nothing was written. The source weapon
// refers to a skill the target holds under another code and to a crit table it lacks, so one copy
// exercises both a matched and a missing dependency.
class CopyTool : public Tool {
  protected:
    void SetUp() override {
        Tool::SetUp();
        TRuleSet from;
        TAttribute* run = from.Attributes.AddNew();  // 300
        run->Name = W("Бег");
        run->Ident = W("С");
        run->Formula = W("ПВ+Ур");
        TSkill* bows = from.Skills.AddNew();  // 1
        bows->Name = W("Луки");
        bows->SkillGroup = 0;
        TCritTable* table = from.CritTables.AddNew();  // 1
        table->Name = W("Колющее");
        TWeapon* bow = from.Weapons.AddNew();  // 1
        bow->Name = W("Лук");
        bow->AddAttack();
        bow->Attacks[0].Skill = bows->Code;
        bow->Attacks[0].CritTable = table->Code;
        bow->Perk = 0;
        from_ = Path("from.rules").string();
        WriteFile(from_, from.SaveToBytes());

        TRuleSet into;
        TAttribute* strength = into.Attributes.AddNew();  // 300
        strength->Name = W("Сила");
        strength->Ident = W("С");
        // Makes the next code 5, so the target's skill differs in code from the source's skill 1
        // and a reference copied without remapping would show.
        into.Skills.LastCode = 4;
        into.Skills.AddNew()->Name = W("Луки");  // 5
        // The list stays empty, yet the copied weapon must get 12: new codes continue from
        // LastCode, not from the highest code present.
        into.Weapons.LastCode = 11;
        into_ = Path("into.rules").string();
        WriteFile(into_, into.SaveToBytes());
        out_ = Path("out.rules").string();
    }

    std::string from_, into_, out_;
};

TEST_F(CopyTool, PrintsCopiesMatchesClearedReferencesAndWarnings) {
    // Weapons:1 is given twice but must be copied once. With clear, the skill is still remapped
    // from 1 to 5 because the target has a match; only the unmatched crit table reference becomes
    // 0.
    TResult r = Run({"copy", from_, into_, "-o", out_, "Weapons:1", "Attributes:300", "Weapons:1",
                     "--deps", "clear"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out,
              "+ Weapons 12 \"Лук\" <- 1\n"
              "+ Attributes 301 \"Бег\" <- 300\n"
              "= Skills 5 \"Луки\" <- 1\n"
              "- Weapons 12 \"Лук\": Attacks[0].CritTable: 1 -> 0\n"
              "! Attributes 301 \"Бег\": Formula: \"ПВ\" is not known in INTO\n"
              "! Attributes 301 \"Бег\": Ident \"С\" is also Attributes 300 \"Сила\"\n");
    TRuleSet out;
    ASSERT_TRUE(out.LoadFromFile(out_));
    ASSERT_EQ(out.Weapons.Count(), 1);
    EXPECT_EQ(out.Weapons.GetByIndex(0)->Code, 12);
    EXPECT_EQ(out.Weapons.GetByIndex(0)->Attacks[0].Skill, 5);
    EXPECT_EQ(out.Weapons.GetByIndex(0)->Attacks[0].CritTable, 0);
    EXPECT_EQ(out.CritTables.Count(), 0);
    EXPECT_EQ(out.Attributes.Count(), 2);

    // Without --deps the missing crit table is copied too, taking code 1 in the target's empty
    // list. The weapon is 12 again because the earlier run left into_ unchanged.
    r = Run({"copy", from_, into_, "-o", out_, "Weapons:1", "--format", "json"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    // The ordered variant keeps keys as printed, so the dump comparisons below also check key
    // order.
    const auto json = nlohmann::ordered_json::parse(r.Out);
    EXPECT_EQ(json["copied"].dump(),
              R"([{"list":"Weapons","from":1,"code":12,"name":"Лук"},)"
              R"({"list":"CritTables","from":1,"code":1,"name":"Колющее"}])");
    EXPECT_EQ(json["matched"].dump(), R"([{"list":"Skills","from":1,"code":5,"name":"Луки"}])");
    EXPECT_EQ(json["cleared"].dump(), "[]");
    EXPECT_EQ(json["warnings"].dump(), "[]");
}

TEST_F(CopyTool, CopiesWithinOneFileOntoItself) {
    // Source, target and output are one file. The requested weapon is added again as 2 despite its
    // equal name, while its dependencies match themselves and are not duplicated.
    TResult r = Run({"copy", from_, from_, "-o", from_, "Weapons:1"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "+ Weapons 2 \"Лук\" <- 1\n= Skills 1 \"Луки\" <- 1\n"
              "= CritTables 1 \"Колющее\" <- 1\n");
    TRuleSet out;
    ASSERT_TRUE(out.LoadFromFile(from_));
    EXPECT_EQ(out.Weapons.Count(), 2);
}

TEST_F(CopyTool, RefusesBadArguments) {
    const std::string before = ReadFile(into_);
    ExpectOneErrorLine(Run({"copy", from_, into_, "-o", out_, "Swords:1"}),
                       "yart-rules: copy: unknown list 'Swords'");
    ExpectOneErrorLine(Run({"copy", from_, into_, "-o", out_, "Weapons:7"}),
                       "yart-rules: copy: Weapons has no element with code 7");
    ExpectOneErrorLine(Run({"copy", from_, into_, "-o", out_, "Weapons:x"}),
                       "yart-rules: copy: CODE must be");
    ExpectOneErrorLine(Run({"copy", from_, into_, "Weapons:1"}), "yart-rules: copy: missing -o");
    ExpectOneErrorLine(Run({"copy", from_, into_, "-o", out_}), "yart-rules: copy: missing ITEM");
    ExpectOneErrorLine(Run({"copy", from_, into_, "-o", out_, "Weapons:1", "--deps", "all"}),
                       "yart-rules: unknown --deps 'all'");
    ExpectOneErrorLine(Run({"copy", Path("none.rules").string(), into_, "-o", out_, "Weapons:1"}),
                       "yart-rules: Не удалось открыть файл " + Path("none.rules").string() +
                           ": нет такого файла");
    // Checked after all the refused runs, so a file left by any of them fails here.
    EXPECT_FALSE(fs::exists(out_));
    EXPECT_EQ(ReadFile(into_), before);
}

}  // namespace
