// yart-rules refs and --version: the references to one element as text and JSON, and the faults
// of the command line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tool_fixture.h"
#include "uRuleSetType.h"

namespace {

using namespace clitest;

// Skill 1 is referred to from four places: a field of the set itself, an attack of each weapon,
// and a formula text of the spell. The tests ask for it by list and code in the saved file, so
// adding or reordering elements here changes the codes and lines they expect.
class Refs : public Tool {
  protected:
    void SetUp() override {
        Tool::SetUp();
        TRuleSet rs;
        TSkill* knives = rs.Skills.AddNew();  // code 1
        knives->Name = W("Ножи");
        knives->Ident = W("Нож");
        rs.Skills.SetCode(rs.Skills.AddNew(), -5);  // a negative code, named by nothing
        rs.ArmorSkill = 1;
        TWeapon* bow = rs.Weapons.AddNew();
        bow->Name = W("Лук");
        bow->AddAttack();
        bow->Attacks[0].Skill = 1;
        TWeapon* sword = rs.Weapons.AddNew();
        sword->Name = W("Меч \"Гром\"");
        // Only the second attack refers to skill 1, so the expected path is Attacks[1].Skill, and
        // a lost or fixed index would show.
        sword->AddAttack();
        sword->AddAttack();
        sword->Attacks[1].Skill = 1;
        TSpell* fire = rs.Spells.AddNew();
        fire->Name = W("Огонь");
        // The formula names the skill by its Ident, not by its code, and does so twice; the tests
        // expect the field to be listed once.
        fire->Range = W("Нож*2+Нож");
        file_ = Path("set.rules").string();
        WriteFile(file_, rs.SaveToBytes());
    }

    std::string file_;
};

TEST_F(Refs, ListsEveryReferenceAsText) {
    TResult r = Run({"refs", file_, "Skills", "1"});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    // The order is part of the check: the set's own field first, then Weapons by code, then
    // Spells. Quotes inside a name are printed with a backslash before them.
    EXPECT_EQ(r.Out,
              "general: ArmorSkill\n"
              "Weapons 1 \"Лук\": Attacks[0].Skill\n"
              "Weapons 2 \"Меч \\\"Гром\\\"\": Attacks[1].Skill\n"
              "Spells 1 \"Огонь\": Range\n");
}

TEST_F(Refs, ListsEveryReferenceAsJson) {
    TResult r = Run({"refs", file_, "Skills", "1", "--format", "json"});
    EXPECT_EQ(r.Code, 0) << r.Err;
    // ordered_json keeps keys in the order they were read and compares them in that order, so the
    // order of the keys is checked too; white space is lost in parsing and is not.
    EXPECT_EQ(nlohmann::ordered_json::parse(r.Out), nlohmann::ordered_json::parse(R"({
        "target": {"list": "Skills", "code": 1, "name": "Ножи"},
        "references": [
            {"list": null, "code": null, "name": null, "field": "ArmorSkill"},
            {"list": "Weapons", "code": 1, "name": "Лук", "field": "Attacks[0].Skill"},
            {"list": "Weapons", "code": 2, "name": "Меч \"Гром\"", "field": "Attacks[1].Skill"},
            {"list": "Spells", "code": 1, "name": "Огонь", "field": "Range"}]})"));
}

TEST_F(Refs, AnUnusedElementPrintsNothingAndSucceeds) {
    // The code begins with a dash and still has to be taken as CODE, not as an option.
    TResult text = Run({"refs", file_, "Skills", "-5"});
    EXPECT_EQ(text.Code, 0) << text.Err;
    EXPECT_EQ(text.Out + text.Err, "");
    TResult json = Run({"refs", file_, "Weapons", "2", "--format=json"});
    EXPECT_EQ(json.Code, 0) << json.Err;
    EXPECT_EQ(nlohmann::ordered_json::parse(json.Out),
              nlohmann::ordered_json::parse(R"({"target": {"list": "Weapons", "code": 2,
                  "name": "Меч \"Гром\""}, "references": []})"));
}

TEST_F(Refs, FaultsGiveOneLineAndExitCode2) {
    const std::string lists =
        "(Attributes, Classes, Races, Perks, Traits, SkillGroups, Skills, Weapons, Armors, Items, "
        "CritTables, Spells)";
    const std::string missing = Path("missing.rules").string();
    // List names are matched with their case, so "skills" is unknown. "general" heads a line of
    // the text output but is no list that can be asked for.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"refs"}, "refs: missing FILE"},
        {{"refs", file_}, "refs: missing LIST"},
        {{"refs", file_, "Skills"}, "refs: missing CODE"},
        {{"refs", file_, "Skills", "1", "x"}, "refs: unexpected argument 'x'"},
        {{"refs", file_, "skills", "1"}, "refs: unknown list 'skills' " + lists},
        {{"refs", file_, "general", "1"}, "refs: unknown list 'general' " + lists},
        {{"refs", file_, "Skills", "99"}, "refs: Skills has no element with code 99"},
        {{"refs", file_, "Skills", "1", "--format", "xml"}, "unknown format 'xml' (text or json)"},
        {{"refs", file_, "Skills", "1", "-o", "x"}, "unknown option '-o' for refs"},
        {{"refs", missing, "Skills", "1"},
         "Не удалось открыть файл " + missing + ": нет такого файла"},
    };
    for (const auto& [args, message] : cases) {
        TResult r = Run(args);
        EXPECT_EQ(r.Code, 2) << message;
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, "yart-rules: " + message + "\n");
    }
    // 2147483648 and -2147483649 each lie one past an end of the signed 32-bit range. The others
    // hold a sign, blank, prefix, fraction or exponent that must not be skipped or cut off to
    // leave a valid number.
    for (const std::string code :
         {"1.5", "+1", "", " 1", "1 ", "0x1", "2147483648", "-2147483649", "-", "-1e3", "1e3"}) {
        TResult r = Run({"refs", file_, "Skills", code});
        EXPECT_EQ(r.Code, 2) << code;
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, "yart-rules: refs: CODE must be a decimal integer within 32 bits, not '" +
                             code + "'\n");
    }
}

// These codes have to get past the parser that refuses their neighbours above, so the fault is
// about the element instead. Only the start of the message is compared, which leaves open how "-0"
// is printed back.
TEST_F(Refs, CodesAtTheEdgesOfTheRange) {
    // Within 32 bits they are codes; the set has no such element.
    for (const std::string code : {"2147483647", "-2147483648", "-0"}) {
        TResult r = Run({"refs", file_, "Items", code});
        EXPECT_EQ(r.Code, 2) << code;
        EXPECT_TRUE(r.Err.starts_with("yart-rules: refs: Items has no element with code "))
            << r.Err;
    }
}

TEST_F(Tool, VersionIsTheProjectVersion) {
    TResult r = Run({"--version"});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, std::string("yart-rules ") + YART_VERSION + "\n");
    // regex_match has to cover the whole output, so YART_VERSION must be three numbers with dots
    // and nothing may follow the line break.
    EXPECT_TRUE(std::regex_match(r.Out, std::regex("yart-rules [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << r.Out;
}

}  // namespace
