// The JSON form of a rule set: what export writes, that import gives the same file back, and what
// import refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "uGenerate.h"
#include "uKernel.h"
#include "uRuleSetJson.h"

using nlohmann::ordered_json;

namespace {

// Checks rule sets as JSON by exporting sets built in memory, parsing or editing the text, and
// importing it again. Accepted documents are compared as saved bytes, so a round trip counts as
// good when the file comes out identical. For refusals, a table of single edits to a valid
// document and several hand-built texts are matched against the message of TJsonImportError, which
// opens with the path of the wrong value if there is one. Many tests share the contents that
// FillRichRuleSet gives, so a change to that fixture has to be followed in the literals here.
std::string SaveImported(const std::string& json) {
    return ImportRuleSet(json)->SaveToBytes();
}

// Lists the keys in the order of the document. That works because ordered_json keeps insertion
// order, whereas plain nlohmann::json would hand them back sorted and hide a wrong order.
std::vector<std::string> Keys(const ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

// Puts the four keys that open each element, and the fault table too, in front of the ones given.
// The vector is taken by value, so the insert works on the function's own copy.
std::vector<std::string> Head(std::vector<std::string> rest) {
    rest.insert(rest.begin(), {"Standard", "Code", "Name", "Description"});
    return rest;
}

std::string ImportError(const std::string& text, const TImportWork& work) {
    try {
        ImportRuleSet(text, MaxStoredText, work);
    } catch (const TJsonImportError& e) {
        return e.what();
    } catch (const TJsonTextForgotten&) {
        return "forgotten";
    }
    return "accepted";
}

// The work of a plain reading that reads every object a key at a time, elements too.
TImportWork PieceByPiece(TImportWork work = TImportWork::For(0)) {
    work.WholeValue = 0;
    return work;
}

// The refusal of a text on the calling thread, the same whether each element is read as a
// document of its own or a key at a time.
std::string ImportError(const std::string& text) {
    const std::string whole = ImportError(text, TImportWork::For(0));
    const std::string piecewise = ImportError(text, PieceByPiece());
    return whole == piecewise ? whole : "whole: " + whole + "; piece by piece: " + piecewise;
}

// Compares the parsed export with literals rather than with the fields of rs, so an exporter that
// mixes up two fields is caught. Many values sit at the edge of their type, where a wrong width or
// sign would show.
TEST(RuleSetJson, ExportWritesEveryFieldWithItsValue) {
    TRuleSet rs;
    FillRichRuleSet(rs);
    const ordered_json j = ordered_json::parse(ExportRuleSet(rs));

    EXPECT_EQ(j["Version"], "101");
    // Above 2147483647, so a Stamp written as a signed 32-bit number would come out negative.
    EXPECT_EQ(j["Stamp"], 4000000000u);
    EXPECT_EQ(j["Name"], "Набор «Тест»");
    // Covers a line break, a tab, quotes and a backslash, which need escapes in JSON, and U+0098,
    // which stands for the byte 0x98 that Windows-1251 leaves without a character.
    EXPECT_EQ(j["Description"], "Строка 1\nСтрока 2\t\"в кавычках\" \\ конец\u0098");
    EXPECT_EQ(j["DodgeSkill"], -5);
    // The smallest Int32. The LL suffix keeps the literal in a 64-bit type, since 2147483648 does
    // not fit an int before the minus is applied.
    EXPECT_EQ(j["NaturalFoot"], -2147483648LL);
    const auto& fault = j["CritFaultTable"];
    EXPECT_EQ(fault["Standard"], false);
    EXPECT_EQ(fault["Code"], 7);
    // ASSERT rather than EXPECT, because the lines below index rows 0 and 19 and must not run on a
    // shorter list.
    ASSERT_EQ(fault["Events"].size(), 20u);
    // Comparing the whole object also fails on an extra or missing key. Rows of this table have no
    // Attr, unlike the rows of CritTables below.
    EXPECT_EQ(fault["Events"][0], ordered_json::parse(R"({"Text": "Упал", "Flags": 127})"));
    EXPECT_EQ(fault["Events"][19]["Flags"], 0);

    const auto& strength = j["Attributes"]["Elements"][0];
    // The expected value depends on the edition, so the test has to hold in builds with and
    // without MasterEdition. In the master edition it is 2 although the first element has Code 5,
    // so LastCode is no maximum over the elements.
    EXPECT_EQ(j["Attributes"]["LastCode"], MasterEdition ? 2 : 301);
    EXPECT_EQ(strength["Standard"], true);
    EXPECT_EQ(strength["Code"], 5);
    EXPECT_EQ(strength["Ident"], "Сил");
    EXPECT_EQ(strength["Group"], 0);
    EXPECT_EQ(strength["AbsMin"], -3);
    EXPECT_EQ(j["Attributes"]["Elements"][1]["Formula"], "0");
    EXPECT_EQ(j["Races"]["Elements"][0]["Skills"],
              ordered_json::parse(R"({"SkillGroup": 1, "Available": 3})"));
    EXPECT_EQ(j["Classes"]["Elements"][0]["Skills"][1],
              ordered_json::parse(R"({"SkillGroup": 4, "Available": 1})"));
    EXPECT_EQ(j["Perks"]["Elements"][0]["Changes"][2],
              ordered_json::parse(R"({"Kind": 4, "Object": 0, "Delta": 1})"));
    // The top of the byte range: read as a signed byte it would be written as -1. SpeedUnit below
    // does the same, and Flags 65535 does it for a 16-bit word.
    EXPECT_EQ(j["Traits"]["Elements"][0]["Group"], 255);
    const auto& attack = j["Weapons"]["Elements"][0]["Attacks"][0];
    // Exactly 30 characters, the longest attack name that import takes; the refusal
    // AttackNameTooLong adds one more to this same text.
    EXPECT_EQ(attack["Name"], "Рубящий удар с разворота и др.");
    EXPECT_EQ(attack["Kind"], 3);
    EXPECT_EQ(attack["ReloadAP"], 9);
    // An empty attack name is written as an empty string and not replaced by a default, and import
    // accepts it as such.
    EXPECT_EQ(j["Weapons"]["Elements"][0]["Attacks"][1]["Name"], "");
    // LastCode is smaller than the Code 9 of the element below, so the exporter has to write the
    // stored counter and not work it out from the elements.
    EXPECT_EQ(j["Items"]["LastCode"], 3);
    EXPECT_EQ(j["Items"]["Elements"][0]["Code"], 9);
    EXPECT_EQ(j["CritTables"]["Elements"][0]["Events"][0],
              ordered_json::parse(R"({"Text": "Крит", "Flags": 65535, "Attr": 5})"));
    EXPECT_EQ(j["Spells"]["Elements"][0]["Region"],
              ordered_json::parse(R"({"Targets": 15, "Area": 4, "Radius": "Ур"})"));
    EXPECT_EQ(j["Spells"]["Elements"][0]["SpeedUnit"], 255);
}

// Pins the key order of each kind of object, since the order is part of what export promises,
// although import does not depend on it. A new field in the exporter has to be added here at its
// place.
TEST(RuleSetJson, ExportWritesTheKeysInTheDocumentedOrder) {
    TRuleSet rs;
    FillRichRuleSet(rs);
    const ordered_json j = ordered_json::parse(ExportRuleSet(rs));
    using V = std::vector<std::string>;
    EXPECT_EQ(Keys(j),
              (V{"Version",     "Stamp",       "BaseVersion", "Name",           "Author",
                 "Description", "LevelName",   "ArmorSkill",  "CritSkill",      "DodgeSkill",
                 "NaturalHand", "NaturalFoot", "NaturalHead", "CritFaultTable", "Attributes",
                 "Classes",     "Races",       "Perks",       "Traits",         "SkillGroups",
                 "Skills",      "Weapons",     "Armors",      "Items",          "CritTables",
                 "Spells"}));
    EXPECT_EQ(Keys(j["CritFaultTable"]), Head({"Events"}));
    EXPECT_EQ(Keys(j["Attributes"]), (V{"LastCode", "Elements"}));
    // Gives the keys of the first element of a list, so the fixture must put at least one element
    // into each list named below.
    auto first = [&j](const char* list) { return Keys(j[list]["Elements"][0]); };
    EXPECT_EQ(first("Attributes"), Head({"Fixed", "StartOnly", "Group", "Ident", "Formula",
                                         "AbsMin", "Measure", "Min", "Max"}));
    EXPECT_EQ(first("Classes"), Head({"Skills", "Perk"}));
    EXPECT_EQ(first("Races"), Head({"Skills", "Perk"}));
    EXPECT_EQ(first("Perks"), Head({"Group", "PrizeLevel", "Count", "Changes"}));
    EXPECT_EQ(first("Traits"), Head({"Fixed", "Group"}));
    // An empty tail means that a skill group has the four common keys and nothing else.
    EXPECT_EQ(first("SkillGroups"), Head({}));
    EXPECT_EQ(first("Skills"), Head({"SkillGroup", "Penalty", "Ident", "Formula", "Resist"}));
    EXPECT_EQ(first("Weapons"), Head({"Attacks", "Price", "Weight", "Perk"}));
    EXPECT_EQ(Keys(j["Weapons"]["Elements"][0]["Attacks"][0]),
              (V{"Name", "Kind", "Hold", "Skill", "MinStrength", "DmgCount", "DmgDice", "DmgBonus",
                 "Range", "Bonus", "CritBonus", "CritTable", "AP", "ReloadAP"}));
    EXPECT_EQ(first("Armors"), Head({"Group", "Price", "Weight", "Perk"}));
    EXPECT_EQ(first("Items"), Head({"Price", "Weight", "Perk"}));
    EXPECT_EQ(first("CritTables"), Head({"Events"}));
    EXPECT_EQ(Keys(j["CritTables"]["Elements"][0]["Events"][0]), (V{"Text", "Flags", "Attr"}));
    EXPECT_EQ(first("Spells"),
              Head({"Demands", "SkillGroup", "Circle", "Cost", "Support", "SpeedUnit", "Speed",
                    "Range", "Region", "Components", "Material"}));
}

// Every byte of the code page inside a text, and a text longer than the exporter's pieces, come
// out as their characters with JSON escapes where needed, and go back to the same bytes.
TEST(RuleSetJson, EveryByteOfATextIsWrittenAsItsCharacter) {
    // Holds the bytes 1 to 255 once each; the NUL byte is left out.
    std::string everyByte;
    for (int b = 1; b < 256; ++b)
        everyByte.push_back(static_cast<char>(b));
    // The second text is 5000 + 255 + 1 = 5256 bytes. 0xC6 is the letter Ж, which takes two bytes
    // in UTF-8, so the long run also shows whether a character is damaged where two pieces meet.
    for (const std::string& text : {everyByte, std::string(5000, '\xC6') + everyByte + "\x01"}) {
        TRuleSet rs;
        rs.Description = text;
        const std::string json = ExportRuleSet(rs);
        // The cast matters where char is signed: the UTF-8 bytes from 0x80 up would be negative
        // there and count as below 0x20. A newline is let through because the layout of the export
        // uses it between lines.
        EXPECT_TRUE(std::none_of(json.begin(), json.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 && c != '\n';
        }));  // control characters only as escapes
        // The raw string keeps the backslashes, so this looks for the escapes as they are spelled
        // in the JSON text, not for the control characters.
        EXPECT_NE(json.find(R"(\u0001\u0002)"), std::string::npos);
        // The parser undoes the escapes and yields UTF-8, hence the conversion of the expected
        // text; the next check goes the whole way back to the single-byte text.
        EXPECT_EQ(ordered_json::parse(json)["Description"], Cp1251ToUtf8(text));
        EXPECT_EQ(ImportRuleSet(json)->Description, text);
    }
}

// Holds the two overloads of ExportRuleSet together: the one that writes to a stream and the one
// that returns a string must not drift apart.
TEST(RuleSetJson, StreamedExportIsTheSameText) {
    TRuleSet rs;
    FillRichRuleSet(rs);
    for (int i = 0; i < 20000; ++i)
        rs.Items.AddNew();  // more than one piece of the stream
    std::ostringstream out;
    ExportRuleSet(rs, out);
    EXPECT_EQ(out.str(), ExportRuleSet(rs));
}

// However the work is shared out (no threads, many runs of one element, odd runs), the text is
// the same, and the export of a file's bytes as it reads them is the text of the set they load as.
TEST(RuleSetJson, ExportIsTheSameTextOnAnyNumberOfThreads) {
    auto generated = GenerateRuleSet(600);
    TRuleSet rich;
    FillRichRuleSet(rich);
    for (const TRuleSet* rs : {generated.get(), &rich}) {
        const std::string bytes = rs->SaveToBytes();
        TRuleSet loaded;
        ASSERT_TRUE(loaded.LoadFromBytes(bytes));
        const std::string one = ExportRuleSet(loaded, TExportWork{0, 512});
        for (const TExportWork work : {TExportWork{0, 512}, TExportWork{3, 1}, TExportWork{2, 7}}) {
            SCOPED_TRACE(std::to_string(work.Makers) + " makers, runs of " +
                         std::to_string(work.Run));
            EXPECT_EQ(ExportRuleSet(loaded, work), one);
            std::string streamed;
            EXPECT_TRUE(ExportRuleFile(
                bytes, [&](std::string_view piece) { streamed += piece; }, work));
            EXPECT_EQ(streamed, one);
        }
    }
}

// The export of a file's bytes takes what the set's loading takes, and refuses what it refuses:
// here every cut of a file and counts that claim more than the bytes hold.
TEST(RuleSetJson, ExportOfAFileRefusesWhatDoesNotLoad) {
    TRuleSet rs;
    FillRichRuleSet(rs);
    const std::string bytes = rs.SaveToBytes();
    std::vector<std::string> damaged;
    for (size_t cut = 0; cut < bytes.size(); cut += 7)
        damaged.push_back(bytes.substr(0, cut));
    damaged.push_back(bytes.substr(0, bytes.size() - 1));
    for (size_t at = 5; at + 4 < bytes.size(); at += 97) {
        std::string claim = bytes;
        claim[at] = '\x7F';  // a count or a length far too large, where this byte is one
        damaged.push_back(claim);
    }
    damaged.push_back(bytes + "after the end");  // the loading reads no further than the end
    for (const std::string& file : damaged) {
        TRuleSet loaded;
        const bool loads = loaded.LoadFromBytes(file);
        std::string streamed;
        const bool exported =
            ExportRuleFile(file, [&](std::string_view piece) { streamed += piece; }, {2, 1});
        ASSERT_EQ(exported, loads) << file.size() << " bytes";
        if (loads) {
            EXPECT_EQ(streamed, ExportRuleSet(loaded));
        }
    }
}

// A sink that fails stops the export with its failure, whatever threads were at work.
TEST(RuleSetJson, AFailingSinkStopsTheExport) {
    auto rs = GenerateRuleSet(300);
    const std::string bytes = rs->SaveToBytes();
    for (const TExportWork work : {TExportWork{0, 4}, TExportWork{3, 4}}) {
        size_t pieces = 0;
        auto sink = [&](std::string_view) {
            if (++pieces == 5) throw std::runtime_error("disk full");
        };
        EXPECT_THROW(ExportRuleSet(*rs, sink, work), std::runtime_error);
        pieces = 0;
        EXPECT_THROW(ExportRuleFile(bytes, sink, work), std::runtime_error);
    }
}

// Runs five sets through export and import, both as built in memory and as loaded from their own
// file, because loading may fill in or drop something that the set in memory had.
TEST(RuleSetJson, ImportOfTheExportSavesTheSameBytes) {
    TRuleSet fresh;
    TRuleSet rich;
    FillRichRuleSet(rich);
    // Import accepts this version only while the skill and natural weapon references that came
    // later are 0, so none of them may be set here.
    TRuleSet oldFormat;  // version 100: the file has no later references
    oldFormat.Version = "100";
    oldFormat.Stamp = 5;
    TRuleSet odd;  // a version that is no number, and texts stored empty where that is kept
    odd.Version = W("бета");
    odd.Description.clear();
    odd.Weapons.AddNew()->AddAttack();
    odd.Attributes.AddNew()->Measure.clear();
    odd.CritTables.AddNew();  // rows with empty texts
    TRuleSet kernel;
    BuildStandardKernel(kernel);
    for (const TRuleSet* rs : {&fresh, &rich, &oldFormat, &odd, &kernel}) {
        const std::string bytes = rs->SaveToBytes();
        TRuleSet loaded;
        ASSERT_TRUE(loaded.LoadFromBytes(bytes));
        // The imported set is saved and compared as bytes, which covers every field that reaches
        // the file without naming it.
        EXPECT_EQ(SaveImported(ExportRuleSet(*rs)), bytes);
        EXPECT_EQ(SaveImported(ExportRuleSet(loaded)), loaded.SaveToBytes());
        // What import saves reads back as the same JSON: nothing was changed on the way.
        TRuleSet again;
        // Equal bytes alone would miss a value that saving leaves out, since both sides would lose
        // it. Comparing the JSON after a reload shows such a loss.
        ASSERT_TRUE(again.LoadFromBytes(SaveImported(ExportRuleSet(*rs))));
        EXPECT_EQ(ExportRuleSet(again), ExportRuleSet(*rs));
    }
}

// Read on other threads, a large set is the same set; a text that turns out not to be taken
// then, once parts of it have been given back, asks to be read again.
TEST(RuleSetJson, ImportOnThreadsBuildsTheSameSet) {
    auto rs = GenerateRuleSet(4000);
    const std::string bytes = rs->SaveToBytes();
    const std::string json = ExportRuleSet(*rs);
    for (const TImportWork work : {TImportWork{1, false, 256}, TImportWork{4, true, 5},
                                   PieceByPiece({4, true, 5}), PieceByPiece()})
        EXPECT_EQ(ImportRuleSet(json, MaxStoredText, work)->SaveToBytes(), bytes);
    // Keys out of their order, between the lists too.
    const std::string sorted = nlohmann::json::parse(json).dump();
    EXPECT_EQ(ImportRuleSet(sorted, MaxStoredText, {4, true, 5})->SaveToBytes(), bytes);

    ordered_json j = ordered_json::parse(json);
    j["Spells"]["Elements"].back().erase("Material");
    const std::string faulty = j.dump(2);
    const std::string message = "Spells.Elements[" +
                                std::to_string(j["Spells"]["Elements"].size() - 1) +
                                "].Material: missing key";
    EXPECT_EQ(ImportError(faulty, {4, false, 5}), message);
    EXPECT_EQ(ImportError(faulty, {4, true, 5}), "forgotten");
}

// Texts full of what delimits JSON values (quotes, brackets, backslashes) and documents laid out
// in any way are read the same way whole and a key at a time.
TEST(RuleSetJson, ImportAKeyAtATimeReadsWhatTheWholeReads) {
    TRuleSet rs;
    FillRichRuleSet(rs);
    rs.Description = "\"}]{[\\\" ,:";
    rs.Perks.GetByIndex(0)->Name = "\\";
    rs.Perks.GetByIndex(0)->Description = "[\"{\\\\\"}\"]";
    const std::string bytes = rs.SaveToBytes();
    const ordered_json j = ordered_json::parse(ExportRuleSet(rs));
    for (const std::string& text : {j.dump(), j.dump(1, '\t'), j.dump(3), ExportRuleSet(rs)}) {
        for (const size_t whole : {size_t{0}, size_t{40}, size_t{300}, TImportWork().WholeValue}) {
            TImportWork work = TImportWork::For(0);
            work.WholeValue = whole;
            EXPECT_EQ(ImportRuleSet(text, MaxStoredText, work)->SaveToBytes(), bytes) << whole;
        }
    }
}

// Sorting puts CritSkill and DodgeSkill before Version, although whether they may differ from 0
// depends on Version. Import therefore cannot settle that rule at the moment it meets those keys.
TEST(RuleSetJson, ImportDoesNotRelyOnTheOrderOfKeys) {
    TRuleSet rs;
    FillRichRuleSet(rs);
    // nlohmann::json keeps its keys sorted, so the dump reorders every object.
    const std::string sorted = nlohmann::json::parse(ExportRuleSet(rs)).dump();
    EXPECT_EQ(SaveImported(sorted), rs.SaveToBytes());
}

// One refusal of import: a change to a valid document and the message it must give.
struct TRefusal {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    // Edits the parsed export in place; it may also replace the whole document, as TopNotAnObject
    // does.
    std::function<void(ordered_json&)> change;
    // Compared in full, path included, so a reworded message in the importer has to be changed
    // here as well.
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TRefusal. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const TRefusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class RuleSetJsonRefusal : public testing::TestWithParam<TRefusal> {};

TEST_P(RuleSetJsonRefusal, NamesThePathAndTheReason) {
    TRuleSet rs;
    FillRichRuleSet(rs);
    ordered_json j = ordered_json::parse(ExportRuleSet(rs));
    GetParam().change(j);
    // The elements read on other threads, in runs of one, or every object a key at a time: the
    // fault is the same.
    for (const TImportWork work : {TImportWork{0, false, 1}, TImportWork{3, false, 1},
                                   PieceByPiece({0, false, 1}), PieceByPiece({3, false, 1})}) {
        try {
            ImportRuleSet(j.dump(), MaxStoredText, work);
            ADD_FAILURE() << "import accepted the document (" << work.Readers << " readers)";
        } catch (const TJsonImportError& e) {
            EXPECT_EQ(std::string(e.what()), GetParam().message) << work.Readers << " readers";
        }
    }
}

// Returns a reference into the document, so that the changes in the table can assign to it or
// erase from it directly.
ordered_json& Element(ordered_json& j, const char* list, size_t i = 0) {
    return j[list]["Elements"][i];
}

// Paths join keys with dots and give list positions in brackets from 0; an error about the whole
// document has no path. Texts with a NUL are built with an explicit length, because construction
// from a plain literal would stop at the NUL: "Эльф" is four letters of two bytes, so 9 covers it
// and the NUL.
const TRefusal kRefusals[] = {
    {"MissingKey", [](auto& j) { Element(j, "Attributes").erase("Code"); },
     "Attributes.Elements[0].Code: missing key"},
    {"MissingList", [](auto& j) { j.erase("Spells"); }, "Spells: missing key"},
    {"MissingElements", [](auto& j) { j["Classes"].erase("Elements"); },
     "Classes.Elements: missing key"},
    {"MissingRowField", [](auto& j) { j["CritFaultTable"]["Events"][4].erase("Flags"); },
     "CritFaultTable.Events[4].Flags: missing key"},
    {"StringForInteger", [](auto& j) { Element(j, "Attributes", 1)["Code"] = "301"; },
     "Attributes.Elements[1].Code: expected an integer"},
    {"FractionForInteger", [](auto& j) { j["Stamp"] = 1.5; }, "Stamp: expected an integer"},
    {"NullForText", [](auto& j) { j["Description"] = nullptr; }, "Description: expected a string"},
    {"NumberForBoolean", [](auto& j) { Element(j, "Traits")["Fixed"] = 1; },
     "Traits.Elements[0].Fixed: expected true or false"},
    {"ArrayForRecord", [](auto& j) { Element(j, "Races")["Skills"] = ordered_json::array(); },
     "Races.Elements[0].Skills: expected an object"},
    {"ObjectForList", [](auto& j) { Element(j, "Spells")["Demands"] = ordered_json::object(); },
     "Spells.Elements[0].Demands: expected an array"},
    {"ListNotAnObject", [](auto& j) { j["Classes"] = ordered_json::array(); },
     "Classes: expected an object"},
    {"ElementNotAnObject", [](auto& j) { j["Perks"]["Elements"].push_back(5); },
     "Perks.Elements[1]: expected an object"},
    {"Int32AboveRange", [](auto& j) { j["NaturalHand"] = 2147483648LL; },
     "NaturalHand: 2147483648 is out of range -2147483648..2147483647"},
    {"Int32BelowRange",
     [](auto& j) { Element(j, "Weapons")["Attacks"][0]["DmgBonus"] = -2147483649LL; },
     "Weapons.Elements[0].Attacks[0].DmgBonus: -2147483649 is out of range "
     "-2147483648..2147483647"},
    {"ByteAboveRange", [](auto& j) { Element(j, "Attributes")["Group"] = 256; },
     "Attributes.Elements[0].Group: 256 is out of range 0..255"},
    {"ByteBelowRange", [](auto& j) { Element(j, "Spells")["Region"]["Area"] = -1; },
     "Spells.Elements[0].Region.Area: -1 is out of range 0..255"},
    {"WordAboveRange", [](auto& j) { Element(j, "CritTables")["Events"][3]["Flags"] = 65536; },
     "CritTables.Elements[0].Events[3].Flags: 65536 is out of range 0..65535"},
    {"StampAboveRange", [](auto& j) { j["Stamp"] = 4294967296LL; },
     "Stamp: 4294967296 is out of range 0..4294967295"},
    {"StampNegative", [](auto& j) { j["Stamp"] = -1; }, "Stamp: -1 is out of range 0..4294967295"},
    {"TextOutsideTheCodePage", [](auto& j) { j["Name"] = "Набор 中"; },
     "Name: character U+4E2D cannot be stored in Windows-1251"},
    {"TextOutsideTheCodePageInARow",
     [](auto& j) { Element(j, "Weapons")["Attacks"][1]["Name"] = "Удар 😀"; },
     "Weapons.Elements[0].Attacks[1].Name: character U+1F600 cannot be stored in Windows-1251"},
    {"NineteenRows", [](auto& j) { j["CritFaultTable"]["Events"].erase(0); },
     "CritFaultTable.Events: expected exactly 20 rows, found 19"},
    {"TwentyOneRows",
     [](auto& j) {
         // Appends a copy of row 0, so the list grows from 20 to 21 rows while each row stays
         // valid and only the count is wrong.
         Element(j, "CritTables")["Events"].push_back(Element(j, "CritTables")["Events"][0]);
     },
     "CritTables.Elements[0].Events: expected exactly 20 rows, found 21"},
    {"AttackNameTooLong",
     [](auto& j) {
         // One character more than the 30 allowed. The message counts 31 characters, not the UTF-8
         // bytes, of which each Cyrillic letter takes two.
         Element(j, "Weapons")["Attacks"][0]["Name"] = "Рубящий удар с разворота и др.!";
     },
     "Weapons.Elements[0].Attacks[0].Name: longer than 30 characters (31)"},
    {"EmptyVersion", [](auto& j) { j["Version"] = ""; }, "Version: must not be empty"},
    {"VersionEndingInNul", [](auto& j) { j["Version"] = std::string("101\0", 4); },
     "Version: must not end in U+0000"},
    // What the file would give back changed: an empty text that reads back as its default, a
    // text ending in U+0000, a later reference that a file of an old version does not keep.
    {"EmptyNameOfTheSet", [](auto& j) { j["Name"] = ""; },
     "Name: must not be empty: the file reads an empty text back as \"Новый набор правил\""},
    {"EmptyLevelName", [](auto& j) { j["LevelName"] = ""; },
     "LevelName: must not be empty: the file reads an empty text back as \"Ур\""},
    {"EmptyFaultTableName", [](auto& j) { j["CritFaultTable"]["Name"] = ""; },
     "CritFaultTable.Name: must not be empty: the file reads an empty text back as \"Таблица "
     "критических промахов\""},
    {"EmptyElementName", [](auto& j) { Element(j, "Skills")["Name"] = ""; },
     "Skills.Elements[0].Name: must not be empty: the file reads an empty text back as "
     "\"Новый\""},
    {"EmptyFormula", [](auto& j) { Element(j, "Attributes", 1)["Formula"] = ""; },
     "Attributes.Elements[1].Formula: must not be empty: the file reads an empty text back as "
     "\"0\""},
    {"EmptyRadius", [](auto& j) { Element(j, "Spells")["Region"]["Radius"] = ""; },
     "Spells.Elements[0].Region.Radius: must not be empty: the file reads an empty text back as "
     "\"0\""},
    {"NameEndingInNul", [](auto& j) { Element(j, "Races")["Name"] = std::string("Эльф\0", 9); },
     "Races.Elements[0].Name: must not end in U+0000: the file does not keep it"},
    {"RowTextEndingInNul",
     [](auto& j) { Element(j, "CritTables")["Events"][2]["Text"] = std::string("\0", 1); },
     "CritTables.Elements[0].Events[2].Text: must not end in U+0000: the file does not keep it"},
    {"LaterReferenceInAnOldVersion", [](auto& j) { j["Version"] = "100"; },
     "CritSkill: must be 0: a file whose Version is 100 or below (100) does not keep it"},
    {"NaturalWeaponInAVersionThatIsNoNumber",
     [](auto& j) {
         // A Version that is no number is treated like 100 or below. The four other references are
         // set to 0 because one of them would otherwise be reported first, as CritSkill is in the
         // case above; that leaves NaturalHead.
         j["Version"] = "бета";
         for (const char* key : {"CritSkill", "DodgeSkill", "NaturalHand", "NaturalFoot"})
             j[key] = 0;
     },
     "NaturalHead: must be 0: a file whose Version is 100 or below (бета) does not keep it"},
    {"UnknownTopKey", [](auto& j) { j["Colour"] = "red"; }, "Colour: unknown key"},
    {"UnknownElementKey", [](auto& j) { Element(j, "Skills")["Level"] = 1; },
     "Skills.Elements[0].Level: unknown key"},
    {"UnknownListKey", [](auto& j) { j["Items"]["Count"] = 1; }, "Items.Count: unknown key"},
    {"TopNotAnObject", [](auto& j) { j = ordered_json::array(); },
     "expected a JSON object at the top"},
};

// The last argument names each case after its row, giving names that end in
// NamesThePathAndTheReason/MissingKey and the like. Without it the cases would be numbered, and
// the numbers would shift whenever a row is inserted.
INSTANTIATE_TEST_SUITE_P(Table, RuleSetJsonRefusal, testing::ValuesIn(kRefusals),
                         [](const auto& param) { return std::string(param.param.name); });

// The duplicate is made in the text, because a parsed ordered_json holds a key once and could not
// carry it.
TEST(RuleSetJson, RefusesADuplicateKey) {
    TRuleSet rs;
    FillRichRuleSet(rs);
    std::string text = ExportRuleSet(rs);
    // A second Attributes list would add its elements to the first.
    std::string attributes = text.substr(text.find("  \"Attributes\""));
    // Cuts where Classes begins, so the piece keeps its closing comma and line break and can be
    // inserted as it is. This relies on the two-space indent of the export and on Classes
    // following Attributes.
    attributes = attributes.substr(0, attributes.find("  \"Classes\""));
    text.insert(text.find("  \"Spells\""), attributes);
    EXPECT_EQ(ImportError(text), "Attributes: duplicate key");
    // The other keys are missing as well, yet the duplicate is reported: it is found during
    // reading, before import can tell what is absent.
    EXPECT_EQ(ImportError(R"({"Version": "101", "Version": "101"})"), "Version: duplicate key");
}

TEST(RuleSetJson, SyntaxErrorsSayWhere) {
    EXPECT_EQ(ImportError("{\n  \"Version\": \"101\",\n  \"Stamp\": 12,\n}"),
              "parse error at line 4, column 1: syntax error while parsing object key - "
              "unexpected '}'; expected string literal (byte 38)");
    EXPECT_EQ(ImportError(""),
              "parse error at line 1, column 1: syntax error while parsing value - unexpected "
              "end of input; expected '[', '{', or a literal (byte 1)");
    // A high surrogate without its partner. The escape takes columns 11 to 16, so the error is met
    // at the closing quote in column 17. The comparison stops after 36 characters, which leaves
    // out the parser's own wording.
    EXPECT_EQ(ImportError(R"({"Name": "\ud800"})").substr(0, 36),
              "parse error at line 1, column 17: sy");
    // Something after a complete rule set.
    const std::string complete = ExportRuleSet(TRuleSet());
    // The export ends in a newline, so the added x stands at column 1 of a line whose number is
    // the count of newlines plus one.
    const std::string lines =
        std::to_string(std::count(complete.begin(), complete.end(), '\n') + 1);
    const std::string error = ImportError(complete + "x");
    // The start and the end are checked separately, so the parser's wording between them is left
    // open.
    EXPECT_TRUE(error.starts_with("parse error at line " + lines +
                                  ", column 1: syntax error while parsing value - invalid literal"))
        << error;
    EXPECT_TRUE(
        error.ends_with("expected end of input (byte " + std::to_string(complete.size() + 1) + ")"))
        << error;
}

// Deep nesting is refused where it leaves the document's shape, without exhausting the stack.
TEST(RuleSetJson, RefusesDeepNestingWithoutExhaustingTheStack) {
    // 100000 levels would overflow the stack of a reader that calls itself for each level.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(ImportError("{\"Colour\": " + deep + "}"), "Colour: unknown key");
    EXPECT_EQ(ImportError("{\"Name\": " + deep + "}"), "Name: expected a string");
    // Here the outermost bracket is the expected list, so the refusal falls on the second one,
    // which stands where element 0 should be an object.
    EXPECT_EQ(ImportError("{\"Attributes\": {\"Elements\": " + deep + "}}"),
              "Attributes.Elements[0]: expected an object");
}

// An unknown or repeated key, or a value of the wrong type, is refused where it is met: nothing
// after it is read (here, text that is not even JSON), and nothing of its value is kept.
TEST(RuleSetJson, RefusesAtTheFirstWrongKeyOrValue) {
    // Begins as a proper array and breaks off later, so an importer that read or skipped the value
    // first would report a syntax error instead of the expected message.
    const std::string junk = "[1, 2, 3, @@@ not JSON";
    EXPECT_EQ(ImportError("{\"Colour\": " + junk), "Colour: unknown key");
    EXPECT_EQ(ImportError("{\"Version\": \"101\", \"Version\": " + junk), "Version: duplicate key");
    EXPECT_EQ(ImportError("{\"Stamp\": " + junk), "Stamp: expected an integer");
    // The path is complete although none of the enclosing objects has been closed, so it has to be
    // built up while reading.
    EXPECT_EQ(ImportError("{\"Perks\": {\"Elements\": [{\"Changes\": [{\"Size\": " + junk),
              "Perks.Elements[0].Changes[0].Size: unknown key");
    EXPECT_EQ(ImportError("{\"CritFaultTable\": {\"Events\": [5, " + junk),
              "CritFaultTable.Events[0]: expected an object");
}

// Nothing may follow the JSON value, not even after a NUL byte, where the parser would stop.
TEST(RuleSetJson, RefusesBytesAfterTheValue) {
    const std::string complete = ExportRuleSet(TRuleSet());
    // The length 8 counts the NUL and the seven letters after it; without it the string would be
    // empty and nothing would be appended.
    EXPECT_EQ(ImportError(complete + std::string("\0garbage", 8)),
              "a NUL byte is not JSON (byte " + std::to_string(complete.size() + 1) + ")");
    EXPECT_EQ(ImportError(complete + std::string("\0", 1)),
              "a NUL byte is not JSON (byte " + std::to_string(complete.size() + 1) + ")");
    // Blanks after the value are allowed by JSON, so they must not fall under the refusal above.
    EXPECT_EQ(SaveImported(complete + " \n\t"), SaveImported(complete));  // blanks are fine
}

// A text longer than a file holds is refused with its path. The limit (2^31 - 2 bytes, as the
// length of a text is an Int32 after padding to groups of three) is given smaller here, so that
// the test needs no gigabytes; its value is checked against what the writer can store.
TEST(RuleSetJson, RefusesTextsLongerThanAFileHolds) {
    TRuleSet rs;
    FillRichRuleSet(rs);
    ordered_json j = ordered_json::parse(ExportRuleSet(rs));
    j["Description"] = std::string(100, 'x');
    // One letter of two UTF-8 bytes and 99 of one: 101 bytes of JSON text but 100 bytes in the
    // file. Its acceptance below shows that the limit counts stored characters.
    Element(j, "CritTables")["Events"][4]["Text"] = "Ж" + std::string(99, 'y');  // 100 characters
    // The second argument replaces the default limit MaxStoredText. Exactly 100 must still pass,
    // and it applies to every text in the set, so the fixture's other texts must stay within it.
    EXPECT_NO_THROW(ImportRuleSet(j.dump(), 100));
    j["Description"] = std::string(101, 'x');
    try {
        ImportRuleSet(j.dump(), 100);
        // Unlike FAIL this does not leave the test, so the checks after it still run.
        ADD_FAILURE() << "accepted";
    } catch (const TJsonImportError& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "Description: longer than a rule-set file can hold (101 characters, at most 100)");
    }
    // An empty description is accepted, so this removes the first offence and leaves the row below
    // as the one text that is too long.
    j["Description"] = "";
    // Two letters and 99 more make 101 characters, one above the limit, in a text nested inside a
    // list.
    Element(j, "CritTables")["Events"][4]["Text"] = "ЖЖ" + std::string(99, 'y');
    try {
        ImportRuleSet(j.dump(), 100);
        ADD_FAILURE() << "accepted";
    } catch (const TJsonImportError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "CritTables.Elements[0].Events[4].Text: longer than a rule-set file can hold "
                  "(101 characters, at most 100)");
    }
    // The default limit is the longest text whose padded length is still an Int32.
    EXPECT_EQ((MaxStoredText + 2) / 3 * 3, size_t{2147483646});
    // Adding 2 before the division rounds up to a multiple of three. 2147483646 is such a multiple
    // and stays as it is; one character more would be padded to 2147483649, past the Int32 maximum
    // of 2147483647.
    EXPECT_GT((MaxStoredText + 3) / 3 * 3, size_t{2147483647});
}

}  // namespace
