// The JSON reader of import at the edges of the text: texts whose JSON form is longer than what
// they hold, numbers at and past the range of every integer, keys written with escapes, and
// documents cut short.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "cli_fixture.h"
#include "uRuleSetJson.h"

using nlohmann::ordered_json;

namespace {

std::string RefusalOf(const std::string& text, size_t maxText, const TImportWork& work) {
    try {
        ImportRuleSet(text, maxText, work);
    } catch (const TJsonImportError& e) {
        return e.what();
    }
    return "accepted";
}

// The refusal of a text, which must be the same whether each element is read as a document of
// its own or every object a key at a time.
std::string Refusal(const std::string& text, size_t maxText = MaxStoredText) {
    const std::string whole = RefusalOf(text, maxText, TImportWork::For(0));
    TImportWork pieces = TImportWork::For(0);
    pieces.WholeValue = 0;
    const std::string piecewise = RefusalOf(text, maxText, pieces);
    return whole == piecewise ? whole : "whole: " + whole + "; piece by piece: " + piecewise;
}

ordered_json Rich() {
    TRuleSet rs;
    FillRichRuleSet(rs);
    return ordered_json::parse(ExportRuleSet(rs));
}

// The limit counts characters: escapes and Russian letters take more bytes in the JSON than they
// do in the file, so a text over the limit only in its JSON form is taken whole.
TEST(JsonReader, TheLimitCountsCharactersNotJsonBytes) {
    ordered_json j = Rich();
    const std::string hundred = "Жж" + std::string(97, 'y') + "\t";  // 100 characters
    j["Description"] = hundred;
    const std::string text = j.dump();  // the tab written as \t: 103 bytes in the JSON
    EXPECT_EQ(ImportRuleSet(text, 100)->Description, *Utf8ToCp1251(hundred));
    j["Description"] = hundred + "Ё";
    EXPECT_EQ(Refusal(j.dump(), 100),
              "Description: longer than a rule-set file can hold (101 characters, at most 100)");
    // An escape that names a character the file cannot hold is told as such, however long.
    j["Description"] = hundred + "@@";
    std::string escaped = j.dump();
    escaped.replace(escaped.find("@@"), 2, "\\u4e2d");
    EXPECT_EQ(Refusal(escaped, 100),
              "Description: character U+4E2D cannot be stored in Windows-1251");
    // Escaped surrogate pairs are one character each.
    j["Description"] = std::string(99, 'y');
    std::string pair = j.dump();
    pair.insert(pair.find(std::string(99, 'y')), "\\ud83d\\ude00");
    EXPECT_EQ(Refusal(pair, 100),
              "Description: character U+1F600 cannot be stored in Windows-1251");
}

TEST(JsonReader, NumbersOfEveryRangeAndForm) {
    const struct {
        const char* value;
        std::string message;
    } cases[] = {
        {"-0", "accepted"},
        {"1e2", "Stamp: expected an integer"},
        {"4.0", "Stamp: expected an integer"},
        {"18446744073709551615", "Stamp: 18446744073709551615 is out of range 0..4294967295"},
        {"-9223372036854775809", "Stamp: expected an integer"},
        {"123456789012345678901234567890", "Stamp: expected an integer"},
    };
    const std::string text = Rich().dump();
    const std::string stamp = "\"Stamp\":4000000000";
    ASSERT_NE(text.find(stamp), std::string::npos);
    for (const auto& c : cases) {
        std::string changed = text;
        changed.replace(changed.find(stamp), stamp.size(), std::string("\"Stamp\":") + c.value);
        EXPECT_EQ(Refusal(changed), c.message) << c.value;
    }
    std::string bad = text;
    bad.replace(bad.find(stamp), stamp.size(), "\"Stamp\":01");
    EXPECT_TRUE(Refusal(bad).starts_with("parse error at line 1, column ")) << Refusal(bad);
}

// A word or number with more after it, up to the next comma, is no JSON value; where its start is
// one, of the wrong type, that is told.
TEST(JsonReader, AWordOrNumberRunsToTheNextDelimiter) {
    const std::string text = Rich().dump();
    const std::string standard = "\"Standard\":false";
    const size_t at = text.find(standard, text.find("\"Attributes\""));
    ASSERT_NE(at, std::string::npos);
    const std::string notJson = "parse error at line 1, column ";
    const std::string wrongType = "Attributes.Elements[1].Standard: expected true or false";
    const std::pair<const char*, std::string> cases[] = {
        {"false/", notJson},  {"falsex", notJson}, {"true1", notJson}, {"-", notJson},
        {"nullx", wrongType}, {"1/", wrongType},   {"01", wrongType},
    };
    for (const auto& [value, told] : cases) {
        std::string changed = text;
        changed.replace(at, standard.size(), std::string("\"Standard\":") + value);
        EXPECT_TRUE(Refusal(changed).starts_with(told)) << value << ": " << Refusal(changed);
    }
}

// A key may be written with escapes; it is the key it stands for.
TEST(JsonReader, KeysWithEscapesAreTheirText) {
    TRuleSet rs;
    FillRichRuleSet(rs);
    std::string text = ordered_json::parse(ExportRuleSet(rs)).dump();
    text.replace(text.find("\"Version\""), 9, "\"\\u0056ersion\"");
    EXPECT_EQ(ImportRuleSet(text)->SaveToBytes(), rs.SaveToBytes());
    text.replace(text.find("\"Author\""), 8, "\"\\u0041uthor\\u0021\"");
    EXPECT_EQ(Refusal(text), "Author!: unknown key");
}

// A document cut short anywhere is refused with the parser's account of where, and a fault
// before a cut between two values is told first.
TEST(JsonReader, DocumentsCutShort) {
    const std::string text = Rich().dump();
    for (size_t cut : {size_t{1}, text.size() / 3, text.size() / 2, text.size() - 1}) {
        const std::string error = Refusal(text.substr(0, cut));
        EXPECT_TRUE(error.starts_with("parse error at line 1, column ")) << cut << ": " << error;
    }
    // Cut between two members, outside any text.
    std::string wrong = text.substr(0, text.rfind(",\"", text.size() / 2) + 1);
    wrong.replace(wrong.find("\"Stamp\":"), 8, "\"Stump\":");
    EXPECT_EQ(Refusal(wrong), "Stump: unknown key");
}

// A text the parser cannot even index (a byte that is no UTF-8, a text never closed) is read up to
// its fault first: a fault of an object that ends before it is the one told.
TEST(JsonReader, AFaultBeforeBytesThatAreNoJsonIsToldFirst) {
    ordered_json j = Rich();
    j["Attributes"]["Elements"][0].erase("Min");
    const std::string text = j.dump();
    std::string notUtf8 = text;
    notUtf8.insert(notUtf8.rfind("\"Name\":\"") + 8, "\xff");
    EXPECT_EQ(Refusal(notUtf8), "Attributes.Elements[0].Min: missing key");
    const std::string unclosed = text.substr(0, text.rfind("\"Name\":\"") + 9);
    EXPECT_EQ(Refusal(unclosed), "Attributes.Elements[0].Min: missing key");
    // Within one element too: a text too long before the bytes in the same element.
    std::string inElement = Rich().dump();
    const size_t name = inElement.find("\"Name\":\"", inElement.find("\"Attributes\""));
    inElement.insert(name + 8, std::string(200, 'y'));
    inElement.insert(inElement.find("\"Description\":\"", name) + 15, "\xff");
    const std::string tooLong =
        "Attributes.Elements[0].Name: longer than a rule-set file can hold (204 characters, at "
        "most 100)";
    EXPECT_EQ(Refusal(inElement, 100), tooLong);
    // The bytes straight after a number: the number is part of what is read first.
    inElement.erase(inElement.find('\xff'), 1);
    const size_t min = inElement.find("\"Min\":", name) + 6;
    inElement.insert(inElement.find_first_not_of("-0123456789", min), "\xff");
    EXPECT_EQ(Refusal(inElement, 100), tooLong);
    // With no fault before it, the bytes are the fault.
    std::string alone = Rich().dump();
    alone.insert(alone.rfind("\"Name\":\"") + 8, "\xff");
    EXPECT_TRUE(Refusal(alone).starts_with("parse error at line 1, column ")) << Refusal(alone);
}

}  // namespace
