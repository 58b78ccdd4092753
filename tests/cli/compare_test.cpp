// diff and merge of rule sets: a table of cases for each rule of the comparison and of the
// three-way merge, the text and JSON they print, and yart-rules diff and merge as processes.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "tool_fixture.h"
#include "uDiff.h"
#include "uMerge.h"
#include "uReports.h"
#include "uValidation.h"

namespace {

using Edit = std::function<void(TRuleSet&)>;

// Appends a default element, then overwrites its code and name. AddNew raises the list's LastCode
// by one and SetCode leaves that number alone, so adding Items code 1 to a list whose LastCode is
// 1 leaves LastCode at 2. Cases that want no LastCode line in the diff must set it back
// afterwards.
template <class L>
ElementOf<L>& Add(L& list, int32_t code, const char* name) {
    // The returned reference is meant for setting further fields in the same expression. A name
    // literal goes through W, like the other text stored in a set.
    auto* element = list.AddNew();
    list.SetCode(element, code);
    element->Name = W(name);
    return *element;
}

// A small set: every list that the cases touch, codes chosen here so that they do not depend on
// the edition.
std::unique_ptr<TRuleSet> BaseSet() {
    // Built from scratch on each call, so an edit in one case cannot leak into another. The
    // expected texts below depend on these values, for example Stamp 5000, the sword's Range 10
    // and its Price 10, so a change here has to be carried into them.
    auto rs = std::make_unique<TRuleSet>();
    rs->Stamp = 5000;
    rs->ArmorSkill = 1;
    TAttribute& strength = Add(rs->Attributes, 300, "Сила");
    strength.Ident = W("Сил");
    strength.Formula = "10";
    Add(rs->Attributes, 301, "Ловкость").Formula = "8";
    // LastCode is pinned after the additions of each list. Otherwise its value would follow from
    // how many elements were added rather than from the codes chosen, and the LastCode lines and
    // the new codes expected of the merge would shift.
    rs->Attributes.LastCode = 301;
    Add(rs->Races, 1, "Эльф").Skills = {1, 2};
    rs->Races.LastCode = 1;
    Add(rs->SkillGroups, 1, "Боевые");
    rs->SkillGroups.LastCode = 1;
    Add(rs->Skills, 1, "Мечи").SkillGroup = 1;
    Add(rs->Skills, 2, "Луки").SkillGroup = 1;
    rs->Skills.LastCode = 2;
    TWeapon& sword = Add(rs->Weapons, 1, "Меч");
    // The attack row keeps its defaults except Skill and Range. Skill 1 makes the sword refer to
    // the first skill, while the second weapon starts with no attacks, so that cases can make an
    // array grow from empty.
    sword.AddAttack();
    sword.Attacks[0].Skill = 1;
    sword.Attacks[0].Range = 10;
    sword.Price = 10;
    Add(rs->Weapons, 2, "Лук").Price = 20;
    rs->Weapons.LastCode = 2;
    Add(rs->Items, 1, "Верёвка");
    rs->Items.LastCode = 1;
    TSpell& fire = Add(rs->Spells, 1, "Огонь");
    // The range names the first attribute by its Ident inside a formula, not by its code.
    fire.Range = W("Сил*2");
    rs->Spells.LastCode = 1;
    return rs;
}

// An empty Edit is allowed and yields the plain base. Both sides of a comparison are made by
// separate calls, so neither side sees the other's edit.
std::unique_ptr<TRuleSet> Edited(const Edit& edit) {
    auto rs = BaseSet();
    if (edit) edit(*rs);
    return rs;
}

// ---- diff --------------------------------------------------------------------------------------

struct DiffCase {
    // Becomes the suffix of the test's name through the INSTANTIATE macro, so it must be unique in
    // the table and hold only letters, digits and underscores.
    const char* Name;
    Edit Old;  // applied to the base to make OLD (nothing: the base)
    // Applied to a fresh base, not to the result of Old. A case that needs an element missing from
    // the base on both sides has to add it in both edits.
    Edit New;
    // The exact text expected of DiffText, line ends included; empty when the sets are equal.
    std::string Text;
};

// The table is a function-local static, built at the first call. Later calls return the same
// vector, so references into it stay valid for the whole run.
const std::vector<DiffCase>& DiffCases() {
    static const std::vector<DiffCase> cases = {
        {"Equal", {}, {}, ""},
        {"GeneralText",
         {},
         [](TRuleSet& rs) { rs.Name = W("Новое"); },
         "~ Name: \"Новый набор правил\" -> \"Новое\"\n"},
        {"GeneralFieldsInOrder",
         {},
         [](TRuleSet& rs) {
             // The edits run against the order of the fields: NaturalHead, Stamp, ArmorSkill. The
             // expected lines come as Stamp, ArmorSkill, NaturalHead, which shows that the output
             // follows the fields and not the sequence of changes.
             rs.NaturalHead = 2;
             rs.Stamp = 6000;
             rs.ArmorSkill = 0;
         },
         "~ Stamp: 5000 -> 6000\n~ ArmorSkill: 1 -> 0\n~ NaturalHead: 0 -> 2\n"},
        {"CritFaultTableFieldByField",
         {},
         [](TRuleSet& rs) {
             rs.CritFaultTable.Standard = false;
             // Assigning the whole event still gives one line for each field that differs. A fresh
             // event has Flags 1 and the two flags combined make 3, hence "1 -> 3".
             rs.CritFaultTable.Events[3] = {W("Упал"), cfFall | cfDropWeapon};
         },
         "~ CritFaultTable.Standard: true -> false\n"
         "~ CritFaultTable.Events[3].Text: \"\" -> \"Упал\"\n"
         "~ CritFaultTable.Events[3].Flags: 1 -> 3\n"},
        {"ElementFieldsInOrderWithTheNewName",
         {},
         [](TRuleSet& rs) {
             // Three fields change in the order Formula, Name, Fixed but are listed as Name,
             // Fixed, Formula. Each line is headed by the new name, even the one that reports the
             // renaming, so a reader can find the element in the newer set.
             TAttribute& a = *rs.Attributes.GetByIndex(0);
             a.Formula = "12";
             a.Name = W("Мощь");
             a.Fixed = true;
         },
         "~ Attributes 300 \"Мощь\": Name: \"Сила\" -> \"Мощь\"\n"
         "~ Attributes 300 \"Мощь\": Fixed: false -> true\n"
         "~ Attributes 300 \"Мощь\": Formula: \"10\" -> \"12\"\n"},
        {"RecordFields",
         {},
         [](TRuleSet& rs) {
             // A nested record is compared field by field: SkillGroup goes from 1 to 0, while
             // Available stays 2 and gets no line.
             rs.Races.GetByIndex(0)->Skills.SkillGroup = 0;
             rs.Spells.GetByIndex(0)->Region.Radius = W("Сил");
         },
         "~ Races 1 \"Эльф\": Skills.SkillGroup: 1 -> 0\n"
         "~ Spells 1 \"Огонь\": Region.Radius: \"0\" -> \"Сил\"\n"},
        {"RowFields",
         {},
         [](TRuleSet& rs) {
             // Rows that exist on both sides are compared field by field under their index, and
             // Name is listed before Range although it is set second.
             rs.Weapons.GetByIndex(0)->Attacks[0].Range = 12;
             rs.Weapons.GetByIndex(0)->Attacks[0].Name = W("Удар");
         },
         "~ Weapons 1 \"Меч\": Attacks[0].Name: \"\" -> \"Удар\"\n"
         "~ Weapons 1 \"Меч\": Attacks[0].Range: 10 -> 12\n"},
        {"ArrayGrows",
         {},
         [](TRuleSet& rs) { rs.Weapons.GetByIndex(1)->AddAttack(); },
         "~ Weapons 2 \"Лук\": Attacks[0]: null -> {\"Name\":\"\",\"Kind\":0,\"Hold\":0,"
         "\"Skill\":0,\"MinStrength\":3,\"DmgCount\":1,\"DmgDice\":4,\"DmgBonus\":0,\"Range\":1,"
         "\"Bonus\":0,\"CritBonus\":0,\"CritTable\":0,\"AP\":3,\"ReloadAP\":0}\n"},
        {"ArrayShrinksAndChanges",
         [](TRuleSet& rs) {
             // The old perk has two rows, for skills 1 and 2, and the new one has a single row for
             // skill 2. Rows pair by position, not by content: row 0 is reported as Object 1 -> 2
             // and Delta 1 -> 5, and the surplus row 1 as going to null, though it names the same
             // skill as the new row.
             rs.Perks.AddNew()->AddChange(ckSkillChange, 1, 1);
             rs.Perks.GetByIndex(0)->AddChange(ckSkillChange, 2, 1);
         },
         [](TRuleSet& rs) { rs.Perks.AddNew()->AddChange(ckSkillChange, 2, 5); },
         "~ Perks 1 \"Новый\": Changes[0].Object: 1 -> 2\n"
         "~ Perks 1 \"Новый\": Changes[0].Delta: 1 -> 5\n"
         "~ Perks 1 \"Новый\": Changes[1]: {\"Kind\":2,\"Object\":2,\"Delta\":1} -> null\n"},
        {"CriticalRow", [](TRuleSet& rs) { rs.CritTables.AddNew()->Name = W("Т"); },
         [](TRuleSet& rs) {
             // The table is added again here because New starts from the base. Both sides get code
             // 1 from AddNew and the same name, so the tables pair up and only the last event
             // differs.
             rs.CritTables.AddNew()->Name = W("Т");
             rs.CritTables.GetByIndex(0)->Events[19] = {"", chLoseAttr, 300};
         },
         "~ CritTables 1 \"Т\": Events[19].Flags: 0 -> 512\n"
         "~ CritTables 1 \"Т\": Events[19].Attr: 0 -> 300\n"},
        {"LastCode",
         {},
         [](TRuleSet& rs) { rs.Items.LastCode = 7; },
         "~ Items: LastCode: 1 -> 7\n"},
        {"RemovedAndAdded",
         {},
         [](TRuleSet& rs) {
             // Deleting does not lower LastCode, and the addition raises it from 2 to 3. Within
             // one list the LastCode line comes first, then the removal, then the addition.
             rs.Skills.DeleteByCode(1);
             Add(rs.Skills, 3, "Ножи");
         },
         "~ Skills: LastCode: 2 -> 3\n- Skills 1 \"Мечи\"\n+ Skills 3 \"Ножи\"\n"},
        {"ANewCodeIsARemovalAndAnAddition",
         {},
         [](TRuleSet& rs) { rs.Items.SetCode(rs.Items.GetByIndex(0), 5); },
         "- Items 1 \"Верёвка\"\n+ Items 5 \"Верёвка\"\n"},
        {"Order",
         {},
         [](TRuleSet& rs) {
             // Removes the sword and rebuilds it at the end with the same code and content. The
             // weapons then run 2, 1 instead of 1, 2, and since each field matches its old value,
             // the order is the one difference left.
             rs.Weapons.DeleteByCode(1);
             Add(rs.Weapons, 1, "Меч").Price = 10;
             rs.Weapons.GetByIndex(1)->AddAttack();
             rs.Weapons.GetByIndex(1)->Attacks[0].Skill = 1;
             rs.Weapons.GetByIndex(1)->Attacks[0].Range = 10;
             // Add raised this to 3; without the reset a LastCode line would join the order line.
             rs.Weapons.LastCode = 2;
         },
         "* Weapons: order\n"},
        {"AddedAndRemovedAreNoOrder",
         {},
         [](TRuleSet& rs) {
             // The old list holds codes 1, 2 and the new one 2, 3. Only code 2 is in both, so no
             // shared pair can have changed places and no order line is expected.
             rs.Weapons.DeleteByCode(1);
             Add(rs.Weapons, 3, "Топор");
         },
         "~ Weapons: LastCode: 2 -> 3\n- Weapons 1 \"Меч\"\n+ Weapons 3 \"Топор\"\n"},
        {"DuplicateCodesMatchKthWithKth",
         [](TRuleSet& rs) {
             // The old list ends with three elements of code 1 and LastCode 3, the new one with
             // two and LastCode 2. The first pairs with the first and shows a new name, the second
             // pairs with an equal second, and the third has no partner, so it is removed.
             Add(rs.Items, 1, "Второй");
             Add(rs.Items, 1, "Третий");
         },
         [](TRuleSet& rs) {
             rs.Items.GetByIndex(0)->Name = W("Первый");
             Add(rs.Items, 1, "Второй");
         },
         "~ Items: LastCode: 3 -> 2\n~ Items 1 \"Первый\": Name: \"Верёвка\" -> \"Первый\"\n"
         "- Items 1 \"Третий\"\n"},
        {"DuplicateAdded",
         {},
         [](TRuleSet& rs) { Add(rs.Items, 1, "Двойник"); },
         "~ Items: LastCode: 1 -> 2\n+ Items 1 \"Двойник\"\n"},
    };
    return cases;
}

class DiffTable : public testing::TestWithParam<DiffCase> {};

// Compares the whole text at once, so the wording, the order and the absence of extra lines are
// checked together.
TEST_P(DiffTable, PrintsOneLinePerChange) {
    auto older = Edited(GetParam().Old);
    auto newer = Edited(GetParam().New);
    const std::vector<TDiffChange> changes = DiffRuleSets(*older, *newer);
    EXPECT_EQ(DiffText(changes), GetParam().Text);
    // Back the other way, the sets differ exactly when they did.
    EXPECT_EQ(DiffRuleSets(*newer, *older).empty(), changes.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, DiffTable, testing::ValuesIn(DiffCases()),
                         [](const auto& p) { return std::string(p.param.Name); });

// Makes one change of each kind the JSON can hold here: a general field, a removal, an addition, a
// field inside a row and a LastCode. Keys that do not apply to a kind are expected as null, not
// left out.
TEST(Diff, JsonHasEveryKeyForEveryChange) {
    auto older = BaseSet();
    auto newer = Edited([](TRuleSet& rs) {
        rs.Name = W("Новое");
        rs.Items.LastCode = 7;
        rs.Weapons.GetByIndex(0)->Attacks[0].Range = 12;
        Add(rs.Skills, 9, "Ножи");
        // Undoes the rise caused by Add, so that the list of skills contributes nothing but the
        // added element.
        rs.Skills.LastCode = 2;
        rs.Races.DeleteByCode(1);
    });
    // ordered_json keeps the keys in the order they were written and compares them in that order,
    // so this checks the order of the keys as well as the values, while white space is ignored.
    const auto json = nlohmann::ordered_json::parse(DiffJson(DiffRuleSets(*older, *newer)));
    const auto expected = nlohmann::ordered_json::parse(R"({"same": false, "changes": [
        {"op": "changed", "list": null, "code": null, "name": null, "field": "Name",
         "old": "Новый набор правил", "new": "Новое"},
        {"op": "removed", "list": "Races", "code": 1, "name": "Эльф", "field": null,
         "old": {"Standard": false, "Code": 1, "Name": "Эльф", "Description": "",
                 "Skills": {"SkillGroup": 1, "Available": 2}, "Perk": 0}, "new": null},
        {"op": "added", "list": "Skills", "code": 9, "name": "Ножи", "field": null, "old": null,
         "new": {"Standard": false, "Code": 9, "Name": "Ножи", "Description": "", "SkillGroup": 0,
                 "Penalty": 0, "Ident": "", "Formula": "", "Resist": 0}},
        {"op": "changed", "list": "Weapons", "code": 1, "name": "Меч",
         "field": "Attacks[0].Range", "old": 10, "new": 12},
        {"op": "changed", "list": "Items", "code": null, "name": null, "field": "LastCode",
         "old": 1, "new": 7}]})");
    EXPECT_EQ(json, expected);
    EXPECT_EQ(nlohmann::ordered_json::parse(DiffJson({})),
              nlohmann::ordered_json::parse(R"({"same": true, "changes": []})"));
}

// ---- merge -------------------------------------------------------------------------------------

struct MergeCase {
    const char* Name;
    // Both edits start from their own fresh base, as two branches from one common ancestor would.
    Edit Ours;
    Edit Theirs;
    // The conflicts, or else the renumberings; then what changed from the base to the result,
    // which holds ours' value at each conflict.
    std::string Text;
};

// Expected lines mix two outputs: "!" for a conflict and ">" for a renumbering come from
// MergeText, the rest from DiffText between the base and the merged set. As MergeText gives
// conflicts or else renumberings, a case with a conflict shows no ">" line.
const std::vector<MergeCase>& MergeCases() {
    static const std::vector<MergeCase> cases = {
        {"NothingChanged", {}, {}, ""},
        {"OneSideChanged",
         [](TRuleSet& rs) { rs.Name = W("Наш"); },
         {},
         "~ Name: \"Новый набор правил\" -> \"Наш\"\n"},
        {"TheOtherSideChanged",
         {},
         [](TRuleSet& rs) { rs.Skills.GetByIndex(0)->Penalty = 3; },
         "~ Skills 1 \"Мечи\": Penalty: 0 -> 3\n"},
        {"DifferentFieldsOfOneElement", [](TRuleSet& rs) { rs.Weapons.GetByIndex(0)->Price = 12; },
         [](TRuleSet& rs) { rs.Weapons.GetByIndex(0)->Name = W("Клинок"); },
         "~ Weapons 1 \"Клинок\": Name: \"Меч\" -> \"Клинок\"\n"
         "~ Weapons 1 \"Клинок\": Price: 10 -> 12\n"},
        {"TheSameChangeOnBothSides", [](TRuleSet& rs) { rs.Author = W("Мы"); },
         [](TRuleSet& rs) { rs.Author = W("Мы"); }, "~ Author: \"Неизвестный мастер\" -> \"Мы\"\n"},
        {"ConflictOfAField", [](TRuleSet& rs) { rs.Weapons.GetByIndex(0)->Price = 12; },
         [](TRuleSet& rs) { rs.Weapons.GetByIndex(0)->Price = 15; },
         "! Weapons 1 \"Меч\": Price: base 10, ours 12, theirs 15\n"
         "~ Weapons 1 \"Меч\": Price: 10 -> 12\n"},
        {"ConflictsInOrderNamedByTheBase",
         [](TRuleSet& rs) {
             // Made in reverse to show that conflicts are sorted: general fields, the
             // critical-fault table, then the skills. The second skill's conflict is headed by its
             // base name "Луки", whereas the diff line after it carries the merged name "А".
             rs.Skills.GetByIndex(1)->Name = W("А");
             rs.Skills.GetByIndex(0)->Penalty = 1;
             rs.CritFaultTable.Name = W("Х");
             rs.Name = W("Наш");
         },
         [](TRuleSet& rs) {
             rs.Skills.GetByIndex(1)->Name = W("Б");
             rs.Skills.GetByIndex(0)->Penalty = 2;
             rs.CritFaultTable.Name = W("У");
             rs.Name = W("Их");
         },
         "! Name: base \"Новый набор правил\", ours \"Наш\", theirs \"Их\"\n"
         "! CritFaultTable.Name: base \"Таблица критических промахов\", ours \"Х\", theirs "
         "\"У\"\n"
         "! Skills 1 \"Мечи\": Penalty: base 0, ours 1, theirs 2\n"
         "! Skills 2 \"Луки\": Name: base \"Луки\", ours \"А\", theirs \"Б\"\n"
         "~ Name: \"Новый набор правил\" -> \"Наш\"\n"
         "~ CritFaultTable.Name: \"Таблица критических промахов\" -> \"Х\"\n"
         "~ Skills 1 \"Мечи\": Penalty: 0 -> 1\n"
         "~ Skills 2 \"А\": Name: \"Луки\" -> \"А\"\n"},
        {"AnArrayIsOneValue", [](TRuleSet& rs) { rs.Weapons.GetByIndex(0)->Attacks[0].Range = 5; },
         [](TRuleSet& rs) { rs.Weapons.GetByIndex(0)->Attacks[0].Bonus = 1; },
         "! Weapons 1 \"Меч\": Attacks: base [{\"Name\":\"\",\"Kind\":0,\"Hold\":0,\"Skill\":1,"
         "\"MinStrength\":3,\"DmgCount\":1,\"DmgDice\":4,\"DmgBonus\":0,\"Range\":10,\"Bonus\":0,"
         "\"CritBonus\":0,\"CritTable\":0,\"AP\":3,\"ReloadAP\":0}], ours [{\"Name\":\"\",\"Kind\":"
         "0,\"Hold\":0,\"Skill\":1,\"MinStrength\":3,\"DmgCount\":1,\"DmgDice\":4,\"DmgBonus\":0,"
         "\"Range\":5,\"Bonus\":0,\"CritBonus\":0,\"CritTable\":0,\"AP\":3,\"ReloadAP\":0}], "
         "theirs "
         "[{\"Name\":\"\",\"Kind\":0,\"Hold\":0,\"Skill\":1,\"MinStrength\":3,\"DmgCount\":1,"
         "\"DmgDice\":4,\"DmgBonus\":0,\"Range\":10,\"Bonus\":1,\"CritBonus\":0,\"CritTable\":0,"
         "\"AP\":3,\"ReloadAP\":0}]\n"
         "~ Weapons 1 \"Меч\": Attacks[0].Range: 10 -> 5\n"},
        {"RemovedOnOneSide",
         [](TRuleSet& rs) { rs.Skills.DeleteByCode(2); },
         {},
         "- Skills 2 \"Луки\"\n"},
        {"RemovedOnBothSides", [](TRuleSet& rs) { rs.Skills.DeleteByCode(2); },
         [](TRuleSet& rs) { rs.Skills.DeleteByCode(2); }, "- Skills 2 \"Луки\"\n"},
        {"RemovedAgainstChanged", [](TRuleSet& rs) { rs.Items.DeleteByCode(1); },
         [](TRuleSet& rs) { rs.Items.GetByIndex(0)->Price = 3; },
         "! Items 1 \"Верёвка\": base {\"Standard\":false,\"Code\":1,\"Name\":\"Верёвка\","
         "\"Description\":\"\",\"Price\":0,\"Weight\":0,\"Perk\":0}, ours removed, theirs "
         "{\"Standard\":false,\"Code\":1,\"Name\":\"Верёвка\",\"Description\":\"\",\"Price\":3,"
         "\"Weight\":0,\"Perk\":0}\n"
         "- Items 1 \"Верёвка\"\n"},
        {"ChangedAgainstRemoved", [](TRuleSet& rs) { rs.Items.GetByIndex(0)->Weight = 3; },
         [](TRuleSet& rs) { rs.Items.DeleteByCode(1); },
         "! Items 1 \"Верёвка\": base {\"Standard\":false,\"Code\":1,\"Name\":\"Верёвка\","
         "\"Description\":\"\",\"Price\":0,\"Weight\":0,\"Perk\":0}, ours {\"Standard\":false,"
         "\"Code\":1,\"Name\":\"Верёвка\",\"Description\":\"\",\"Price\":0,\"Weight\":3,\"Perk\":0}"
         ", theirs removed\n"
         "~ Items 1 \"Верёвка\": Weight: 0 -> 3\n"},
        {"AddedOnEachSideInOrder",
         [](TRuleSet& rs) {
             // Ours adds code 3 before code 2, and the result keeps that sequence instead of
             // sorting by code. The additions of theirs follow those of ours, and LastCode becomes
             // the larger of 3 and 4.
             Add(rs.Items, 3, "Факел");
             Add(rs.Items, 2, "Фляга");
             rs.Items.LastCode = 3;
         },
         [](TRuleSet& rs) {
             Add(rs.Items, 4, "Кремень");
             rs.Items.LastCode = 4;
         },
         "~ Items: LastCode: 1 -> 4\n+ Items 3 \"Факел\"\n+ Items 2 \"Фляга\"\n"
         "+ Items 4 \"Кремень\"\n"},
        {"TheSameAdditionOnBothSidesOnce",
         [](TRuleSet& rs) {
             // Both sides add an equal element under the same code. It is taken as one addition,
             // so nothing is renumbered and the flask appears once.
             Add(rs.Items, 2, "Фляга");
             rs.Items.LastCode = 2;
         },
         [](TRuleSet& rs) {
             Add(rs.Items, 2, "Фляга");
             rs.Items.LastCode = 2;
         },
         "~ Items: LastCode: 1 -> 2\n+ Items 2 \"Фляга\"\n"},
        {"DifferentAdditionsWithOneCodeRenumberTheirs",
         [](TRuleSet& rs) {
             // Ours keeps code 3. Both LastCodes are 3, so the element of theirs gets 4, and the
             // code fields theirs set to 3 that name a skill follow it: CritSkill and the attacks
             // of weapons 2 and 3 all end up with 4.
             Add(rs.Skills, 3, "Ножи");
             rs.Skills.LastCode = 3;
         },
         [](TRuleSet& rs) {
             Add(rs.Skills, 3, "Копья").Ident = W("Коп");
             rs.Skills.LastCode = 3;
             rs.CritSkill = 3;                       // a value theirs changed
             rs.Weapons.GetByIndex(1)->AddAttack();  // an element theirs changed
             rs.Weapons.GetByIndex(1)->Attacks[0].Skill = 3;
             TWeapon& spear = Add(rs.Weapons, 3, "Копьё");  // an element theirs added
             spear.AddAttack();
             spear.Attacks[0].Skill = 3;
             spear.Attacks[0].CritTable = 3;  // another list: left alone
             rs.Weapons.LastCode = 3;
             rs.Spells.GetByIndex(0)->Range = W("Коп");  // a name, not a code: left alone
         },
         "> Skills: 3 -> 4\n"
         "~ CritSkill: 0 -> 4\n"
         "~ Skills: LastCode: 2 -> 4\n+ Skills 3 \"Ножи\"\n+ Skills 4 \"Копья\"\n"
         "~ Weapons: LastCode: 2 -> 3\n"
         "~ Weapons 2 \"Лук\": Attacks[0]: null -> {\"Name\":\"\",\"Kind\":0,\"Hold\":0,"
         "\"Skill\":4,\"MinStrength\":3,\"DmgCount\":1,\"DmgDice\":4,\"DmgBonus\":0,\"Range\":1,"
         "\"Bonus\":0,\"CritBonus\":0,\"CritTable\":0,\"AP\":3,\"ReloadAP\":0}\n"
         "+ Weapons 3 \"Копьё\"\n"
         "~ Spells 1 \"Огонь\": Range: \"Сил*2\" -> \"Коп\"\n"},
        {"OursKeepsItsReferencesToTheCode",
         [](TRuleSet& rs) {
             // The mirror of the case before: here ours points at its own skill 3. Since only the
             // element of theirs moves to 4, DodgeSkill must stay 3; rewriting it would make ours
             // name the wrong skill.
             Add(rs.Skills, 3, "Ножи");
             rs.Skills.LastCode = 3;
             rs.DodgeSkill = 3;
         },
         [](TRuleSet& rs) {
             Add(rs.Skills, 3, "Копья");
             rs.Skills.LastCode = 3;
         },
         "> Skills: 3 -> 4\n"
         "~ DodgeSkill: 0 -> 3\n"
         "~ Skills: LastCode: 2 -> 4\n+ Skills 3 \"Ножи\"\n+ Skills 4 \"Копья\"\n"},
        {"WhatIsAReferenceIsReadFromTheMergedElement",
         [](TRuleSet& rs) {
             // Whether Min holds an attribute's code depends on the Group of the same attribute.
             // Ours sets the Group and theirs sets Min to 302, so only the merged element shows
             // that Min is a reference. It must therefore follow the renumbering of 302 to 303,
             // which requires merging the fields before rewriting references.
             Add(rs.Attributes, 302, "Мощь");
             rs.Attributes.LastCode = 302;
             rs.Attributes.GetByIndex(1)->Group = agPrimary;
         },
         [](TRuleSet& rs) {
             Add(rs.Attributes, 302, "Удача");
             rs.Attributes.LastCode = 302;
             rs.Attributes.GetByIndex(1)->Min = 302;  // no reference in theirs, one merged
         },
         "> Attributes: 302 -> 303\n"
         "~ Attributes: LastCode: 301 -> 303\n"
         "~ Attributes 301 \"Ловкость\": Group: 1 -> 0\n"
         "~ Attributes 301 \"Ловкость\": Min: 0 -> 303\n"
         "+ Attributes 302 \"Мощь\"\n+ Attributes 303 \"Удача\"\n"},
        {"TheNextFreeCodeSkipsCodesInUse",
         [](TRuleSet& rs) {
             // The search for a free code starts above the larger LastCode, which is 2. Code 3 is
             // used by ours and 4 by theirs, so the second element of theirs becomes 5, and
             // LastCode follows to 5.
             Add(rs.Items, 2, "Фляга");
             Add(rs.Items, 3, "Факел");  // above LastCode
             rs.Items.LastCode = 2;
         },
         [](TRuleSet& rs) {
             Add(rs.Items, 2, "Кремень");
             Add(rs.Items, 4, "Котёл");  // above LastCode
             rs.Items.LastCode = 2;
         },
         "> Items: 2 -> 5\n"
         "~ Items: LastCode: 1 -> 5\n+ Items 2 \"Фляга\"\n+ Items 3 \"Факел\"\n"
         "+ Items 5 \"Кремень\"\n+ Items 4 \"Котёл\"\n"},
        {"EveryCleanChangeIsKeptBesideTheConflicts",
         [](TRuleSet& rs) {
             // Two conflicts beside several changes that do not clash. The result has the sword's
             // new name from theirs with the price from ours, the rope removed as in ours, the
             // penalty from theirs, and theirs' new skill moved to 4 along with DodgeSkill.
             rs.Weapons.GetByIndex(0)->Price = 12;
             rs.Items.DeleteByCode(1);
             rs.Author = W("Мы");
             Add(rs.Skills, 3, "Ножи");
             rs.Skills.LastCode = 3;
         },
         [](TRuleSet& rs) {
             rs.Weapons.GetByIndex(0)->Price = 15;
             rs.Weapons.GetByIndex(0)->Name = W("Клинок");
             rs.Items.GetByIndex(0)->Price = 3;
             rs.Skills.GetByIndex(0)->Penalty = 3;
             Add(rs.Skills, 3, "Копья");
             rs.Skills.LastCode = 3;
             rs.DodgeSkill = 3;  // names theirs' addition, which is renumbered
         },
         "! Weapons 1 \"Меч\": Price: base 10, ours 12, theirs 15\n"
         "! Items 1 \"Верёвка\": base {\"Standard\":false,\"Code\":1,\"Name\":\"Верёвка\","
         "\"Description\":\"\",\"Price\":0,\"Weight\":0,\"Perk\":0}, ours removed, theirs "
         "{\"Standard\":false,\"Code\":1,\"Name\":\"Верёвка\",\"Description\":\"\",\"Price\":3,"
         "\"Weight\":0,\"Perk\":0}\n"
         "~ Author: \"Неизвестный мастер\" -> \"Мы\"\n"
         "~ DodgeSkill: 0 -> 4\n"
         "~ Skills: LastCode: 2 -> 4\n"
         "~ Skills 1 \"Мечи\": Penalty: 0 -> 3\n"
         "+ Skills 3 \"Ножи\"\n+ Skills 4 \"Копья\"\n"
         "~ Weapons 1 \"Клинок\": Name: \"Меч\" -> \"Клинок\"\n"
         "~ Weapons 1 \"Клинок\": Price: 10 -> 12\n"
         "- Items 1 \"Верёвка\"\n"},
        {"LastCodeIsTheLargestOfBothSides", [](TRuleSet& rs) { rs.Items.LastCode = 9; },
         [](TRuleSet& rs) { rs.Items.LastCode = 7; }, "~ Items: LastCode: 1 -> 9\n"},
        {"DuplicateCodesPairKthWithKth",
         [](TRuleSet& rs) {
             // The base has one element of code 1, ours has two and theirs three. The second ones
             // pair up but differ, so theirs is renumbered to 2. The third of theirs has no
             // counterpart in ours and keeps code 1, even though that code is shared.
             Add(rs.Items, 1, "Наш второй");  // a second element with code 1: an addition
             // Add had raised LastCode to 2; set back to 1 here and in theirs, it makes 2 the next
             // free code.
             rs.Items.LastCode = 1;
         },
         [](TRuleSet& rs) {
             Add(rs.Items, 1, "Их второй");
             Add(rs.Items, 1, "Их третий");
             rs.Items.LastCode = 1;
         },
         "> Items: 1 -> 2\n"
         "~ Items: LastCode: 1 -> 2\n+ Items 1 \"Наш второй\"\n+ Items 2 \"Их второй\"\n"
         "+ Items 1 \"Их третий\"\n"},
    };
    return cases;
}

class MergeTable : public testing::TestWithParam<MergeCase> {};

// Joins the merge report and the diff from the base, so one expected text covers both what the
// merge says and what it did.
TEST_P(MergeTable, MergesOrNamesTheConflicts) {
    auto base = BaseSet();
    auto ours = Edited(GetParam().Ours);
    auto theirs = Edited(GetParam().Theirs);
    const TMergeResult result = MergeRuleSets(*base, *ours, *theirs);
    // A merged set is required even when there are conflicts, and the next line dereferences it,
    // so a failure has to end the test here.
    ASSERT_TRUE(result.Merged);
    EXPECT_EQ(MergeText(result) + DiffText(DiffRuleSets(*base, *result.Merged)), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Table, MergeTable, testing::ValuesIn(MergeCases()),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(Merge, ARenumberedElementIsNamedByItsNewCode) {
    // Reuses the edits of a table case, found by its name, so the name must be changed in both
    // places together. MergeCases returns the same vector each time, which the begin and end
    // iterators rely on.
    const MergeCase& renumbering =
        *std::find_if(MergeCases().begin(), MergeCases().end(), [](const MergeCase& c) {
            return std::string_view(c.Name) == "DifferentAdditionsWithOneCodeRenumberTheirs";
        });
    auto base = BaseSet();
    auto ours = Edited(renumbering.Ours);
    auto theirs = Edited(renumbering.Theirs);
    const TMergeResult result = MergeRuleSets(*base, *ours, *theirs);
    ASSERT_TRUE(result.Merged);
    const TRuleSet& merged = *result.Merged;
    // Codes 3 and 4 hold the additions of ours and theirs, and code 1 shows that an existing skill
    // was left under its code.
    EXPECT_EQ(merged.Skills.FindByCode(3)->Name, W("Ножи"));
    EXPECT_EQ(merged.Skills.FindByCode(4)->Name, W("Копья"));
    EXPECT_EQ(merged.Skills.FindByCode(1)->Name, W("Мечи"));
    std::vector<std::string> referrers;
    // Each referrer is written as list number, position in the list and field path. The general
    // data has no list or position, shown by -1 -1. Positions are not codes: "7 1" is the weapon
    // with code 2, at index 1.
    for (const TReferrer& r : FindReferences(merged, rlSkills, 4))
        referrers.push_back(std::to_string(r.List) + " " + std::to_string(r.Index) + " " +
                            r.Path.Text());
    // The code fields theirs set; the spell's range names the skill by its Ident.
    EXPECT_EQ(referrers, (std::vector<std::string>{"-1 -1 CritSkill", "7 1 Attacks[0].Skill",
                                                   "7 2 Attacks[0].Skill", "11 0 Range"}));
    // The value 3 was set by theirs too, but it names a critical table, so the renumbering of
    // skills must not touch it.
    EXPECT_EQ(merged.Weapons.GetByIndex(2)->Attacks[0].CritTable, 3);
    // Each code field theirs had pointed at 3 has moved to 4, and ours set no reference to its own
    // skill 3.
    EXPECT_TRUE(FindReferences(merged, rlSkills, 3).empty());
}

// Both sides add different elements under the largest 32-bit code. With LastCode at top - 1 the
// search would have to begin at top itself, which is taken, and nothing lies above it, so the
// merge throws.
TEST(Merge, NoFreeCodeLeftIsAnError) {
    auto base = BaseSet();
    const int32_t top = std::numeric_limits<int32_t>::max();
    auto ours = Edited([&](TRuleSet& rs) {
        Add(rs.Items, top, "Наш");
        // Has to come after Add, which changes LastCode itself.
        rs.Items.LastCode = top - 1;
    });
    auto theirs = Edited([&](TRuleSet& rs) {
        Add(rs.Items, top, "Их");
        rs.Items.LastCode = top - 1;
    });
    EXPECT_THROW(MergeRuleSets(*base, *ours, *theirs), TMergeError);
    // One below the top is still free.
    ours->Items.LastCode = top - 2;
    // With LastCode at top - 2 on both sides, the search starts at top - 1, finds it unused and
    // gives it to the element of theirs.
    theirs->Items.LastCode = top - 2;
    const TMergeResult result = MergeRuleSets(*base, *ours, *theirs);
    // Checked with ASSERT because the next line indexes the first entry.
    ASSERT_EQ(result.Renumbered.size(), 1u);
    EXPECT_EQ(result.Renumbered[0].New, top - 1);
}

// Covers the two shapes of the report: "merged" false with a list of conflicts, and "merged" true
// with a list of renumberings. A conflict over a whole element has a null field and holds the
// element as an object, or the word "removed" for the side that deleted it.
TEST(Merge, JsonOfConflictsAndOfRenumberings) {
    auto base = BaseSet();
    auto ours = Edited([](TRuleSet& rs) {
        rs.Weapons.GetByIndex(0)->Price = 12;
        rs.Items.DeleteByCode(1);
    });
    auto theirs = Edited([](TRuleSet& rs) {
        rs.Weapons.GetByIndex(0)->Price = 15;
        rs.Items.GetByIndex(0)->Price = 3;
    });
    auto json = nlohmann::ordered_json::parse(MergeJson(MergeRuleSets(*base, *ours, *theirs)));
    EXPECT_EQ(json, nlohmann::ordered_json::parse(R"({"merged": false, "conflicts": [
        {"list": "Weapons", "code": 1, "name": "Меч", "field": "Price", "base": 10, "ours": 12,
         "theirs": 15},
        {"list": "Items", "code": 1, "name": "Верёвка", "field": null,
         "base": {"Standard": false, "Code": 1, "Name": "Верёвка", "Description": "", "Price": 0,
                  "Weight": 0, "Perk": 0},
         "ours": "removed",
         "theirs": {"Standard": false, "Code": 1, "Name": "Верёвка", "Description": "",
                    "Price": 3, "Weight": 0, "Perk": 0}}]})"));

    // LastCode is not reset in these edits, so it is 3 for the skills on both sides, and the skill
    // of theirs becomes 4.
    ours = Edited([](TRuleSet& rs) { Add(rs.Skills, 3, "Ножи"); });
    theirs = Edited([](TRuleSet& rs) {
        Add(rs.Skills, 3, "Копья");
        Add(rs.Items, 1, "Двойник");
    });
    // Only ours renames the first rope, which merges cleanly. The two added elements of code 1
    // form the second pair and differ, so theirs is renumbered; both LastCodes had risen to 2,
    // which makes the new code 3.
    ours->Items.GetByIndex(0)->Name = W("Другое");
    Add(ours->Items, 1, "Наш двойник");
    json = nlohmann::ordered_json::parse(MergeJson(MergeRuleSets(*base, *ours, *theirs)));
    EXPECT_EQ(json, nlohmann::ordered_json::parse(R"({"merged": true, "renumbered": [
        {"list": "Skills", "old": 3, "new": 4}, {"list": "Items", "old": 1, "new": 3}]})"));
}

// ---- the commands ------------------------------------------------------------------------------

using namespace clitest;

class Compare : public Tool {
  protected:
    // Writes the edited base under the test's folder and returns the full path, ready to be passed
    // as a command argument. An existing file of that name is replaced, which the git tests use to
    // change a file between commits.
    std::string Save(const std::string& name, const Edit& edit) {
        const std::string path = Path(name).string();
        WriteFile(path, Edited(edit)->SaveToBytes());
        return path;
    }
};

// The exit code works as with the usual diff tools: 0 for equal sets, 1 for different ones. Equal
// sets print nothing as text, but the JSON form still prints a complete object, so a program
// reading it can parse the output in both cases.
TEST_F(Compare, DiffExitsWithWhetherTheSetsDiffer) {
    const std::string a = Save("a.rules", {});
    const std::string b = Save("b.rules", {});
    const std::string c = Save("c.rules", [](TRuleSet& rs) { rs.Name = W("Другой"); });
    TResult same = Run({"diff", a, b});
    EXPECT_EQ(same.Code, 0);
    // Joining both streams checks in one step that neither received anything.
    EXPECT_EQ(same.Out + same.Err, "");
    TResult sameJson = Run({"diff", a, b, "--format", "json"});
    EXPECT_EQ(sameJson.Code, 0);
    EXPECT_EQ(nlohmann::ordered_json::parse(sameJson.Out),
              nlohmann::ordered_json::parse(R"({"same": true, "changes": []})"));
    TResult differ = Run({"diff", a, c});
    EXPECT_EQ(differ.Code, 1);
    EXPECT_EQ(differ.Out, "~ Name: \"Новый набор правил\" -> \"Другой\"\n");
    EXPECT_EQ(differ.Err, "");
}

TEST_F(Compare, MergeWritesTheResultAlsoWithConflicts) {
    const std::string base = Save("base.rules", {});
    const std::string ours = Save("ours.rules", [](TRuleSet& rs) { Add(rs.Skills, 3, "Ножи"); });
    const std::string theirs =
        Save("theirs.rules", [](TRuleSet& rs) { Add(rs.Skills, 3, "Копья"); });
    const std::string out = Path("out.rules").string();
    TResult merged = Run({"merge", base, ours, theirs, "-o", out});
    EXPECT_EQ(merged.Code, 0) << merged.Err;
    EXPECT_EQ(merged.Out, "> Skills: 3 -> 4\n");
    TRuleSet result;
    ASSERT_TRUE(result.LoadFromFile(out));
    // Two skills from the base and one from each side, since the colliding addition is renumbered
    // instead of dropped.
    EXPECT_EQ(result.Skills.Count(), 4);

    // As a merge driver: the result replaces ours.
    const std::string ours2 = Save("ours2.rules", [](TRuleSet& rs) { rs.Name = W("Наш"); });
    // The output path is also the input for ours, so the tool must have read that file before it
    // replaces it.
    TResult driver = Run({"merge", base, ours2, theirs, "-o", ours2, "--format", "json"});
    EXPECT_EQ(driver.Code, 0) << driver.Err;
    EXPECT_EQ(nlohmann::ordered_json::parse(driver.Out),
              nlohmann::ordered_json::parse(R"({"merged": true, "renumbered": []})"));
    ASSERT_TRUE(result.LoadFromFile(ours2));
    EXPECT_EQ(result.Name, W("Наш"));
    // Ours added no skill this time, so theirs' addition keeps its code and makes the third skill.
    EXPECT_EQ(result.Skills.Count(), 3);

    // Conflicts: exit 1, and the result written all the same, with ours at the conflict and the
    // change theirs made cleanly.
    const std::string other = Save("other.rules", [](TRuleSet& rs) {
        rs.Name = W("Их");
        rs.Skills.GetByIndex(0)->Penalty = 4;
    });
    // Must run before the next merge, which overwrites ours2: both need the same input for the
    // later comparison of their files to mean anything.
    TResult fresh = Run({"merge", base, ours2, other, "-o", Path("fresh.rules").string()});
    EXPECT_EQ(fresh.Code, 1) << fresh.Err;
    EXPECT_EQ(fresh.Out, "! Name: base \"Новый набор правил\", ours \"Наш\", theirs \"Их\"\n");
    TResult conflict = Run({"merge", base, ours2, other, "-o", ours2, "--format", "json"});
    EXPECT_EQ(conflict.Code, 1) << conflict.Err;
    EXPECT_EQ(nlohmann::ordered_json::parse(conflict.Out)["merged"], false);
    // The same merge written to a new file and over its own input has to give the same bytes,
    // whichever report format was asked for.
    EXPECT_EQ(ReadFile(ours2), ReadFile(Path("fresh.rules")));
    ASSERT_TRUE(result.LoadFromFile(ours2));
    EXPECT_EQ(result.Name, W("Наш"));
    EXPECT_EQ(result.Skills.GetByIndex(0)->Penalty, 4);
}

// Exit code 2 is kept for faults, apart from 1 for differences or conflicts, so a script can tell
// a failed run from a negative answer. Each fault leaves standard output empty.
TEST_F(Compare, FaultsGiveOneLineAndExitCode2) {
    const std::string a = Save("a.rules", {});
    const std::string bad = Path("bad.rules").string();
    WriteFile(bad, "not a rule set");
    const std::string out = Path("out.rules").string();
    // Builds the expected loading error for a given path, without the program's prefix, which the
    // loop adds.
    auto notLoadable = [](const std::string& file) {
        return "Файл " + file +
               " не является файлом набора правил ЯРТ или поврежден! Загрузка "
               "невозможна";
    };
    // Each entry pairs the arguments with the message expected for them. They cover missing,
    // surplus and unknown arguments as well as a file that does not load in either position.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"diff", a}, "diff: missing NEW"},
        {{"diff", a, a, a}, "diff: unexpected argument '" + a + "'"},
        {{"diff", a, a, "-o", out}, "unknown option '-o' for diff"},
        {{"diff", a, bad}, notLoadable(bad)},
        {{"diff", bad, a, "--format", "json"}, notLoadable(bad)},
        {{"merge", a, a, "-o", out}, "merge: missing THEIRS"},
        {{"merge", a, a, a}, "merge: missing -o OUT"},
        {{"merge", a, a, a, a, "-o", out}, "merge: unexpected argument '" + a + "'"},
        {{"merge", a, bad, a, "-o", out}, notLoadable(bad)},
        {{"merge", a, a, a, "-o", out, "--format", "xml"}, "unknown format 'xml' (text or json)"},
    };
    for (const auto& [args, message] : cases) {
        TResult r = Run(args);
        EXPECT_EQ(r.Code, 2) << message;
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, "yart-rules: " + message + "\n");
    }
    // Several of the cases above name this output path, so its absence shows that a run that fails
    // does not leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(out));

    // No free code left, and an output that cannot be written.
    const int32_t top = std::numeric_limits<int32_t>::max();
    // LastCode is already the largest 32-bit value and both sides use that code, so no number is
    // left for the element of theirs.
    const std::string ours = Save("ours.rules", [&](TRuleSet& rs) {
        Add(rs.Items, top, "Наш");
        rs.Items.LastCode = top;
    });
    const std::string theirs = Save("theirs.rules", [&](TRuleSet& rs) {
        Add(rs.Items, top, "Их");
        rs.Items.LastCode = top;
    });
    TResult full = Run({"merge", a, ours, theirs, "-o", out});
    EXPECT_EQ(full.Code, 2);
    EXPECT_EQ(full.Err,
              "yart-rules: Items: no free code left for the element with code 2147483647\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    // The parent folders are never created, so opening the output fails although the merge itself
    // succeeds. The expected text stops at the colon because what follows is not fixed here.
    const std::string nowhere = Path("no/such/folder/a.rules").string();
    ExpectOneErrorLine(Run({"merge", a, a, a, "-o", nowhere}),
                       "yart-rules: Не удалось создать файл " + nowhere + ": ");
}

// ---- git
// -----------------------------------------------------------------------------------------

// A git repository in a folder of the test's folder that shows .rules files through yart-rules
// export and merges them with yart-rules merge, set up as the README says; git runs without the
// user's or the system's configuration.
class Git : public Compare {
  protected:
    // Sets up the repository step by step, each step fatal to the test if it fails. Both folders
    // must exist before the first git call, since Run changes into one and passes the other as
    // HOME.
    void SetUp() override {
        Compare::SetUp();
        // Skipping in SetUp keeps the test body from running, so a machine without git reports
        // skipped tests and not failures.
        if (std::system("git --version > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "git is not installed";
        std::filesystem::create_directories(Path("home"));
        std::filesystem::create_directories(Path("repo"));
        ASSERT_EQ(Run("init -q"), 0);
        // A commit needs a name and an address. They are set in the repository because its HOME is
        // an empty folder with no configuration to supply them.
        ASSERT_EQ(Run("config user.name Test"), 0);
        ASSERT_EQ(Run("config user.email test@example.org"), 0);
        // The single quotes become part of the stored setting. Git later hands that setting to a
        // shell, where they hold a path with spaces together; the double quotes around the values
        // below are used up by the shell of std::system.
        const std::string tool = std::string("'") + YART_RULES_BIN + "'";
        ASSERT_EQ(Run("config diff.yart-rules.textconv \"" + tool + " export --textconv\""), 0);
        // Matches a "Name" key indented by exactly eight spaces, the depth of an element's own
        // fields. Git shows the first group as the hunk header, so the trailing comma is matched
        // outside it and left out.
        ASSERT_EQ(Run("config diff.yart-rules.xfuncname '^ {8}(\"Name\": \".*\"),?$'"), 0);
        ASSERT_EQ(Run("config merge.yart-rules.name \"ЯРТ rule sets\""), 0);
        // Git replaces %O, %A and %B with files holding the base, ours and theirs, and takes the
        // result from %A. Exit code 0 means merged and 1 means conflicts, which is why the tool's
        // exit codes matter here.
        ASSERT_EQ(Run("config merge.yart-rules.driver \"" + tool + " merge %O %A %B -o %A\""), 0);
        // Ties the file pattern to the two drivers configured above; without it git would treat
        // the sets as ordinary files.
        WriteFile(Path("repo/.gitattributes"), "*.rules diff=yart-rules merge=yart-rules\n");
    }

    // Runs git with these arguments in the repository; its output goes to output_.
    int Run(const std::string& arguments) {
        // The arguments are pasted into the shell command unquoted, so callers must quote what the
        // shell would split or expand. Both output streams go to one file outside the repository,
        // where it cannot show up in git status.
        const std::string command = "cd '" + Path("repo").string() + "' && HOME='" +
                                    Path("home").string() + "' GIT_CONFIG_NOSYSTEM=1 git " +
                                    arguments + " > '" + Path("git-output").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        output_ = ReadFile(Path("git-output"));
        // std::system returns a wait status, not an exit code, so it has to be decoded. A command
        // that did not exit normally gives -1, which cannot be confused with an exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    using Tool::Run;

    // Commits the set, with an edit, as set.rules on the branch that is checked out.
    void Commit(const Edit& edit, const std::string& message) {
        // The edit is applied to the base set, not to the file now in the repository, so each
        // commit states its full difference from the base. Committing the same content twice in a
        // row would fail, as git refuses an empty commit.
        Save("repo/set.rules", edit);
        ASSERT_EQ(Run("add set.rules .gitattributes"), 0) << output_;
        // The message is not quoted and so must be a single word.
        ASSERT_EQ(Run("commit -q -m " + message), 0) << output_;
    }

    // Output of the last git call only; each Run replaces it, so it must be examined before the
    // next call.
    std::string output_;
};

TEST_F(Git, DiffShowsTheJsonForm) {
    Commit({}, "base");
    Commit([](TRuleSet& rs) { rs.Skills.GetByIndex(0)->Name = W("Клинки"); }, "renamed");
    ASSERT_EQ(Run("diff HEAD~1 HEAD -- set.rules"), 0) << output_;
    // The removed and added lines are adjacent and carry the JSON indentation, which shows that
    // git compared the exported text and not the stored bytes.
    EXPECT_NE(output_.find("\n-        \"Name\": \"Мечи\",\n+        \"Name\": \"Клинки\",\n"),
              std::string::npos)
        << output_;
}

TEST_F(Git, BranchesEditingDifferentElementsMergeCleanly) {
    Commit({}, "base");
    ASSERT_EQ(Run("checkout -q -b theirs"), 0) << output_;
    const Edit theirs = [](TRuleSet& rs) {
        rs.Skills.GetByIndex(0)->Name = W("Клинки");
        Add(rs.Skills, 3, "Копья").SkillGroup = 1;
        rs.Skills.LastCode = 3;
    };
    Commit(theirs, "theirs");
    // HEAD is the commit of theirs at this point, so HEAD~1 is the base and the two branches part
    // there.
    ASSERT_EQ(Run("checkout -q -b ours HEAD~1"), 0) << output_;
    const Edit ours = [](TRuleSet& rs) {
        rs.Weapons.GetByIndex(0)->Price = 99;
        Add(rs.Skills, 3, "Ножи").SkillGroup = 1;
        rs.Skills.LastCode = 3;
        // Refers to the skill ours adds under code 3 and must still do so after the merge, while
        // the skill of theirs moves to 4.
        rs.ArmorSkill = 3;
    };
    Commit(ours, "ours");
    ASSERT_EQ(Run("merge -q --no-edit theirs"), 0) << output_;

    TRuleSet merged;
    ASSERT_TRUE(merged.LoadFromFile(Path("repo/set.rules").string()));
    // Built in the order the merge uses, ours first and then theirs' addition as code 4, because a
    // different order of the skills would itself count as a difference.
    auto expected = Edited([&](TRuleSet& rs) {
        ours(rs);
        rs.Skills.GetByIndex(0)->Name = W("Клинки");
        Add(rs.Skills, 4, "Копья").SkillGroup = 1;
        rs.Skills.LastCode = 4;
    });
    EXPECT_TRUE(DiffRuleSets(*expected, merged).empty())
        << DiffText(DiffRuleSets(*expected, merged));
    TMessageList messages, expectedMessages;
    // Validate takes the set by non-const reference and may repair its references, so it runs
    // after the sets have been compared. What matters is that both give the same verdict and
    // messages, not that they have no faults.
    EXPECT_EQ(Validate(merged, &messages), Validate(*expected, &expectedMessages));
    std::vector<std::string> lines, expectedLines;
    for (const auto& line : messages)
        lines.push_back(Cp1251ToUtf8(line.Text));
    for (const auto& line : expectedMessages)
        expectedLines.push_back(Cp1251ToUtf8(line.Text));
    EXPECT_EQ(lines, expectedLines);
    // No output means that the merge was committed and nothing is left modified, unmerged or
    // untracked.
    ASSERT_EQ(Run("status --porcelain"), 0);
    EXPECT_EQ(output_, "");
}

TEST_F(Git, HunkHeadersNameTheElement) {
    Commit({}, "base");
    // git heads a hunk with the last "Name" line above its first line of context.
    Commit([](TRuleSet& rs) { rs.Weapons.GetByIndex(1)->Weight = 7; }, "weight");
    ASSERT_EQ(Run("diff HEAD~1 HEAD -- set.rules"), 0) << output_;
    // The header is the group captured by the xfuncname pattern, hence the name without
    // indentation or comma.
    EXPECT_NE(output_.find(" @@ \"Name\": \"Лук\"\n"), std::string::npos) << output_;
}

TEST_F(Git, ADamagedRevisionDoesNotStopTheLog) {
    Commit({}, "base");
    // Written directly, bypassing Save, so that a revision that cannot be loaded enters the
    // history between two good ones.
    WriteFile(Path("repo/set.rules"), "damaged");
    ASSERT_EQ(Run("commit -q -a -m damaged"), 0) << output_;
    Commit({}, "mended");
    ASSERT_EQ(Run("log -p --format=%s -- set.rules"), 0) << output_;
    // The loading error appears as an added line of the diff: the export passes it on as the
    // file's text, so git can carry on.
    EXPECT_NE(output_.find("+yart-rules: Файл "), std::string::npos) << output_;
    EXPECT_NE(output_.find("не является файлом набора правил ЯРТ"), std::string::npos) << output_;
    // The log runs from the newest commit to the oldest, so finding the first commit's subject
    // shows that it got past the damaged one.
    EXPECT_NE(output_.find("\nbase\n"), std::string::npos) << output_;
}

TEST_F(Git, EditsOfOneFieldLeaveTheBestMergeConflicted) {
    // A sword's price set to 175 on one branch, to 200 on the other, which also sets a rope's:
    // the rope's price is merged, the sword keeps ours, and the file stays unmerged.
    Commit({}, "base");
    ASSERT_EQ(Run("checkout -q -b theirs"), 0) << output_;
    const Edit theirs = [](TRuleSet& rs) {
        rs.Weapons.GetByIndex(0)->Price = 200;
        rs.Items.GetByIndex(0)->Price = 5;
    };
    Commit(theirs, "theirs");
    ASSERT_EQ(Run("checkout -q -b ours HEAD~1"), 0) << output_;
    Commit([](TRuleSet& rs) { rs.Weapons.GetByIndex(0)->Price = 175; }, "ours");

    // Only a non-zero result is asked for, because the driver reported a conflict and git leaves
    // the merge uncommitted.
    EXPECT_NE(Run("merge --no-edit theirs"), 0);
    // The driver's own report reaches the user through git's output, with the three values of the
    // field.
    EXPECT_NE(output_.find("! Weapons 1 \"Меч\": Price: base 10, ours 175, theirs 200\n"),
              std::string::npos)
        << output_;
    EXPECT_NE(output_.find("CONFLICT"), std::string::npos) << output_;
    TRuleSet merged;
    ASSERT_TRUE(merged.LoadFromFile(Path("repo/set.rules").string()));
    // The file left in the working tree is a complete set that loads, with no conflict markers in
    // it: 175 from ours at the conflict and the rope's 5 from theirs.
    auto expected = Edited([](TRuleSet& rs) {
        rs.Weapons.GetByIndex(0)->Price = 175;
        rs.Items.GetByIndex(0)->Price = 5;
    });
    EXPECT_TRUE(DiffRuleSets(*expected, merged).empty())
        << DiffText(DiffRuleSets(*expected, merged));
    // git shows what the merge brought, and holds the three versions as unmerged.
    ASSERT_EQ(Run("diff HEAD -- set.rules"), 0) << output_;
    EXPECT_NE(output_.find("+        \"Price\": 5,"), std::string::npos) << output_;
    ASSERT_EQ(Run("ls-files -u set.rules"), 0);
    // Git lists an unmerged file once for each version it holds, the base, ours and theirs, so
    // three lines are expected.
    EXPECT_EQ(std::count(output_.begin(), output_.end(), '\n'), 3) << output_;
    ASSERT_EQ(Run("status --porcelain"), 0);
    // UU marks a file changed on both sides and not yet resolved.
    EXPECT_EQ(output_, "UU set.rules\n");
}

}  // namespace
