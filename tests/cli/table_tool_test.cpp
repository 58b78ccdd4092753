// yart-rules table and update as processes: every table of a generated set given back unchanged
// writes the file again byte for byte, as CSV with every separator and as a workbook; a change
// prints what diff prints; every error writes nothing; workbooks that a spreadsheet saved (cells
// of every type, shared strings) are read with the checks of the CSV path.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "tool_fixture.h"
#include "uFields.h"
#include "uGenerate.h"

namespace {

namespace fs = std::filesystem;
using clitest::ReadFile;
using clitest::TResult;
using clitest::WriteFile;

// Each test gets its own generated set.rules in the fixture's directory. The tests expect tables
// of this set to be accepted with exit code 0, hence the generator is asked for no faults.
class TableTool : public clitest::Tool {
  protected:
    void SetUp() override {
        Tool::SetUp();
        TGenerateOptions options;
        options.FaultsPerMille = 0;
        const auto rs = GenerateRuleSet(250, options);
        rs->SaveToFile(Path("set.rules").string());
    }
    std::string File(const std::string& name) const { return Path(name).string(); }
};

// The names come from the program's own lists, first the rule lists and then the array tables, so
// a table added there is tested without a change here.
std::vector<std::string> TableNames() {
    std::vector<std::string> names;
    for (int32_t list = 0; list < RuleListCount; ++list)
        names.emplace_back(RuleListKey(static_cast<RuleList>(list)));
    for (const TTableInfo& table : ArrayTables())
        names.push_back(table.Name);
    return names;
}

TEST_F(TableTool, EveryTableGivenBackUnchangedWritesTheSameFile) {
    const std::string original = ReadFile(Path("set.rules"));
    const std::vector<std::vector<std::string>> forms = {
        {}, {"--separator", ";", "--bom"}, {"--separator", "tab", "--names"}};
    for (const std::string& table : TableNames()) {
        // The loop runs one step past the end of forms: steps 0 to 2 are the CSV forms, and step 3
        // is the workbook. forms[f] may therefore be read only when workbook is false.
        for (size_t f = 0; f <= forms.size(); ++f) {
            const bool workbook = f == forms.size();
            const std::string sheet = File(workbook ? "t.xlsx" : "t.csv");
            std::vector<std::string> args = {"table", File("set.rules"), table, "-o", sheet};
            if (!workbook) args.insert(args.end(), forms[f].begin(), forms[f].end());
            TResult written = Run(args);
            ASSERT_EQ(written.Code, 0) << table << written.Err;
            std::vector<std::string> update = {"update", File("set.rules"), table, sheet,
                                               "-o",     File("out.rules")};
            // The tab has to be named when the table is read back. The form with ";" gets no
            // option here, so update has to find that separator by itself.
            if (!workbook && f == 2) update.insert(update.end(), {"--separator", "tab"});
            TResult applied = Run(update);
            EXPECT_EQ(applied.Code, 0) << table << " " << f << ": " << applied.Err;
            EXPECT_EQ(applied.Out, "") << table << " " << f;
            // Comparing inside EXPECT_TRUE keeps a failure from printing both binary files, as
            // EXPECT_EQ would.
            EXPECT_TRUE(ReadFile(Path("out.rules")) == original) << table << " " << f;
        }
    }
}

TEST_F(TableTool, ChangesPrintAsDiffPrintsThemAndTheSecondTimeNothing) {
    ASSERT_EQ(Run({"table", File("set.rules"), "Weapons", "-o", File("w.csv")}).Code, 0);
    std::string csv = ReadFile(Path("w.csv"));
    // The first weapon's price, the last column but one, and a new weapon.
    const size_t line = csv.find("\r\n") + 2;
    const size_t end = csv.find("\r\n", line);
    // The three searches step back one comma each from the end of the line. In "false,1,A,,50,2,0"
    // perk is the comma before 0, the inner rfind finds the one before 2, and price is the one
    // before 50. The last three fields must hold no commas of their own.
    const size_t perk = csv.rfind(',', end);
    const size_t price = csv.rfind(',', csv.rfind(',', perk - 1) - 1);
    // The text between two commas is replaced, without the commas: with price at 10 and the next
    // comma at 13, the two characters at 11 and 12 go.
    csv.replace(price + 1, csv.find(',', price + 1) - price - 1, "777");
    // The second field is left empty, so the line names no existing weapon and adds a new one.
    csv += "false,,Новое,,1,2,0\r\n";
    WriteFile(Path("w.csv"), csv);

    for (const std::string format : {"text", "json"}) {
        // Both rounds start from the untouched set.rules and write the same once.rules; the copy
        // left by the last round is used again below.
        TResult once = Run({"update", File("set.rules"), "Weapons", File("w.csv"), "-o",
                            File("once.rules"), "--format", format});
        ASSERT_EQ(once.Code, 0) << once.Err;
        TResult diff = Run({"diff", File("set.rules"), File("once.rules"), "--format", format});
        // diff reports differences with exit code 1, while update exits with 0 after making the
        // same changes.
        EXPECT_EQ(diff.Code, 1);
        EXPECT_EQ(once.Out, diff.Out);
        EXPECT_NE(once.Out.find("777"), std::string::npos) << once.Out;
        EXPECT_NE(once.Out.find("Новое"), std::string::npos) << once.Out;
    }
    // A dry run needs no -o, which update otherwise demands.
    TResult dry = Run({"update", File("set.rules"), "Weapons", File("w.csv"), "--dry-run"});
    EXPECT_EQ(dry.Code, 0);
    EXPECT_NE(dry.Out.find("Price: "), std::string::npos) << dry.Out;

    // Applied to its own result, the table changes nothing more but for its added line, which
    // adds again: without it nothing at all, and the file is copied as it is.
    csv.erase(csv.rfind("false,,"));
    WriteFile(Path("w.csv"), csv);
    // once.rules now holds a weapon that the table has no line for. The empty output shows that an
    // element left out of the table is kept, not deleted.
    TResult twice = Run({"update", File("once.rules"), "Weapons", File("w.csv"), "-o",
                         File("twice.rules"), "--format", "json"});
    EXPECT_EQ(twice.Code, 0) << twice.Err;
    EXPECT_EQ(twice.Out, "");
    EXPECT_TRUE(ReadFile(Path("twice.rules")) == ReadFile(Path("once.rules")));
}

TEST_F(TableTool, ErrorsWriteNothing) {
    // The output file exists beforehand with known contents, so a run that truncates it before
    // finding the error is caught as well.
    WriteFile(Path("old.rules"), "keep");
    struct TCase {
        std::vector<std::string> Args;
        std::string Csv;
        // Some of these are only the beginning of the message, as with the list of tables that
        // breaks off after its first name.
        std::string Error;  // after "yart-rules: "
    };
    const std::string csv = File("c.csv");
    const std::vector<TCase> cases = {
        {{"Weapons", csv}, "Code,Price\n1,x\n", csv + ":2: Price: expected an integer"},
        {{"Weapons", csv}, "Code,Price\n1,1\n\"2,2\n", csv + ":3: a quote is not closed"},
        {{"Weapons", csv}, "Code,Name\n1,\xC3\n", csv + ":2: Name: not valid UTF-8"},
        {{"Weapons", csv}, "Code,Bogus\n", csv + ":1: Bogus: unknown column"},
        {{"Weapons", csv},
         "Code,Name\n1,a\xE2\x80\x94\xE4\xB8\x80\n",
         csv + ":2: Name: character U+4E00 cannot be stored in Windows-1251"},
        {{"Weapon", csv}, "Code\n", "update: unknown table 'Weapon' (Attributes, "},
        {{"Weapons", csv, "--separator", "|"}, "Code\n", "unknown separator '|'"},
        {{"Weapons", File("none.csv")}, "", "Не удалось открыть файл"},
    };
    for (const TCase& c : cases) {
        WriteFile(csv, c.Csv);
        std::vector<std::string> args = {"update", File("set.rules")};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        args.insert(args.end(), {"-o", File("old.rules")});
        TResult r = Run(args);
        clitest::ExpectOneErrorLine(r, "yart-rules: " + c.Error);
        EXPECT_TRUE(ReadFile(Path("old.rules")) == "keep") << c.Error;
    }
    TResult missing = Run({"update", File("set.rules"), "Weapons", csv});
    clitest::ExpectOneErrorLine(missing, "yart-rules: update: missing -o OUT");
    TResult table = Run({"table", File("set.rules"), "Weapons.Price"});
    clitest::ExpectOneErrorLine(table, "yart-rules: table: unknown table 'Weapons.Price'");
    // --bom and --separator do not apply to a workbook, which is written all the same.
    TResult bomBook = Run({"table", File("set.rules"), "Weapons", "--format", "xlsx", "--bom",
                           "--separator", ";", "-o", File("b.xlsx")});
    EXPECT_EQ(bomBook.Code, 0) << bomBook.Err;
    // A zip archive, and so an xlsx file, begins with the letters PK.
    EXPECT_TRUE(ReadFile(Path("b.xlsx")).starts_with("PK"));
}

// A workbook as a spreadsheet saves one: shared strings, cells of every type in any order.
struct TBookCell {
    int Row;
    int Column;
    enum { Text, Number, Bool, Blank } Kind;
    std::string String;
    // Used by Number, and by Bool, where anything but 0 means true. Text uses only String, and
    // Blank neither.
    double Value = 0;
};

// Each character is replaced once, so the "&" of an inserted entity is not escaped again. Quotes
// stay as they are, which is enough for text between tags but not for an attribute.
std::string XmlText(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return out;
}

// Writes the few parts a reader needs to find one sheet: the workbook names it, the relationships
// lead to the sheet and the shared strings, and text cells point into those strings by index. The
// function has to return void, because a failed ASSERT in it returns from here only; the caller
// goes on.
void WriteBook(const std::string& path, std::vector<TBookCell> cells) {
    // The row tags below are opened and closed by comparing neighbouring cells, so the cells of a
    // row must stand together. Rows without cells are not written at all and leave a gap in the
    // numbering.
    std::stable_sort(cells.begin(), cells.end(), [](const TBookCell& a, const TBookCell& b) {
        return a.Row != b.Row ? a.Row < b.Row : a.Column < b.Column;
    });
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::string strings;
    int stringCount = 0;
    std::string sheet = "<worksheet xmlns=\"" + main + "\"><sheetData>";
    for (size_t i = 0; i < cells.size(); ++i) {
        const TBookCell& c = cells[i];
        const std::string row = std::to_string(c.Row + 1);
        if (i == 0 || cells[i - 1].Row != c.Row) sheet += "<row r=\"" + row + "\">";
        // One letter is enough for columns 0 to 25 only. Row 1, column 9 gives "J2".
        const std::string ref = std::string(1, static_cast<char>('A' + c.Column)) + row;
        char number[32];
        // 17 significant digits are enough to read the same double back, and %g drops trailing
        // zeros: 0.5 stays "0.5" and 3e9 becomes "3000000000".
        std::snprintf(number, sizeof number, "%.17g", c.Value);
        if (c.Kind == TBookCell::Text) {
            // The cell holds the index of its string, so the counter and the list of strings must
            // grow together. Equal texts get an entry each.
            sheet +=
                "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(stringCount++) + "</v></c>";
            strings += "<si><t>" + XmlText(c.String) + "</t></si>";
        }
        if (c.Kind == TBookCell::Number) sheet += "<c r=\"" + ref + "\"><v>" + number + "</v></c>";
        if (c.Kind == TBookCell::Bool)
            sheet += "<c r=\"" + ref + "\" t=\"b\"><v>" + (c.Value != 0 ? "1" : "0") + "</v></c>";
        if (c.Kind == TBookCell::Blank) sheet += "<c r=\"" + ref + "\"/>";
        if (i + 1 == cells.size() || cells[i + 1].Row != c.Row) sheet += "</row>";
    }
    const std::deque<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                                "\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" "
                                "r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel +
             "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "<Relationship Id=\"rId2\" Type=\"" +
             rel +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
             "</Relationships>"},
        {"xl/sharedStrings.xml", "<sst xmlns=\"" + main + "\">" + strings + "</sst>"},
        {"xl/worksheets/sheet1.xml", sheet + "</sheetData></worksheet>"},
    };
    int error = 0;
    // The tests write to the same path again and again; ZIP_TRUNCATE drops the parts of the
    // earlier workbook.
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr) << error;
    for (const auto& [name, text] : parts) {
        // With 0 as the last argument libzip neither copies nor frees the text. It is read only in
        // zip_close, so parts has to live until then.
        zip_source_t* source = zip_source_buffer(zip, text.data(), text.size(), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(zip, name.c_str(), source, 0), 0) << zip_strerror(zip);
    }
    // The archive is written to disk here, so errors of writing show up only in this result.
    ASSERT_EQ(zip_close(zip), 0) << zip_strerror(zip);
}

TEST_F(TableTool, WorkbookCellsOfEveryType) {
    using C = TBookCell;
    const std::vector<C> header = {
        {0, 0, C::Text, "Code", 0},     {0, 1, C::Text, "Price", 0},
        {0, 2, C::Text, "Standard", 0}, {0, 3, C::Text, "Description", 0},
        {0, 4, C::Text, "Weight", 0},   {0, 5, C::Text, "Name", 0}};
    // Puts the header in row 0, before the cells of the case, writes the workbook anew and applies
    // it to the unchanged set.rules, so no case sees the changes of another.
    auto book = [&](std::vector<C> cells) {
        cells.insert(cells.begin(), header.begin(), header.end());
        WriteBook(File("b.xlsx"), cells);
        return Run({"update", File("set.rules"), "Weapons", File("b.xlsx"), "-o", File("b.rules"),
                    "--format", "json"});
    };
    // A number for an integer, a Boolean, a number for a text (its shortest form), a text for an
    // integer, a text with a leading "'" taken as it is; a row with nothing in it is no line.
    TResult ok = book({{1, 0, C::Number, "", 1},
                       {1, 1, C::Number, "", 12},
                       {1, 2, C::Bool, "", 0},
                       {1, 3, C::Number, "", 0.5},
                       {1, 4, C::Text, "7", 0},
                       {1, 5, C::Text, "'=A1", 0},
                       {3, 0, C::Blank, "", 0}});
    ASSERT_EQ(ok.Code, 0) << ok.Err;
    EXPECT_NE(ok.Out.find("\"field\":\"Price\",\"old\":"), std::string::npos) << ok.Out;
    EXPECT_NE(ok.Out.find("\"new\":12}"), std::string::npos) << ok.Out;
    EXPECT_NE(ok.Out.find("\"new\":\"0.5\"}"), std::string::npos) << ok.Out;
    EXPECT_NE(ok.Out.find("\"new\":7}"), std::string::npos) << ok.Out;
    EXPECT_NE(ok.Out.find("\"new\":\"'=A1\"}"), std::string::npos) << ok.Out;

    const std::string at = "yart-rules: " + File("b.xlsx");
    struct TCase {
        std::vector<C> Cells;
        std::string Error;
    };
    const std::vector<TCase> cases = {
        {{{1, 0, C::Number, "", 1}, {1, 1, C::Number, "", 1.5}},
         ":2: Price: expected an integer, not 1.5"},
        {{{4, 0, C::Number, "", 1}, {4, 1, C::Number, "", 3e9}},
         ":5: Price: 3000000000 is out of range"},
        {{{1, 0, C::Number, "", 1}, {1, 1, C::Blank, "", 0}, {1, 2, C::Text, "x", 0}},
         ":2: Price: expected an integer"},
        {{{1, 0, C::Number, "", 1}, {1, 2, C::Text, "yes", 0}}, ":2: Price: expected an integer"},
        {{{1, 0, C::Number, "", 1}, {1, 1, C::Number, "", 2}, {1, 2, C::Text, "yes", 0}},
         ":2: Standard: expected true or false"},
        {{{1, 0, C::Number, "", 1},
          {1, 1, C::Number, "", 1},
          {1, 2, C::Bool, "", 1},
          {1, 9, C::Text, "extra", 0}},
         ":2: 10 fields, more than the 6 of the header"},
    };
    for (const TCase& c : cases) {
        TResult r = book(c.Cells);
        clitest::ExpectOneErrorLine(r, at + c.Error);
    }
    // The contents begin like a zip archive but are none, so the fault has to come from reading
    // the workbook and not from the checks of its cells.
    WriteFile(Path("b.xlsx"), "PK\x03\x04 not a zip");
    TResult broken = Run({"update", File("set.rules"), "Weapons", File("b.xlsx"), "--dry-run"});
    clitest::ExpectOneErrorLine(broken, "yart-rules: not a readable workbook: ");
}

// Texts a workbook has to escape come back as they were: control characters, line breaks, a
// text that looks like an escape itself, a formula, blanks at both ends.
TEST_F(TableTool, WorkbookKeepsEveryText) {
    TRuleSet rs;
    // The byte 0x98 has no character assigned in Windows-1251, so it survives only if the
    // conversion to Unicode and back keeps it apart.
    const char* texts[] = {"ctl\x01x\tt\r\nn", "_x0041_ _x005F_", "=1+1", " both ", "'q", "\x98"};
    for (const char* text : texts) {
        TItem* item = rs.Items.AddNew();
        item->Name = text;
        // Doubling the text puts each special piece in the middle of a value too, not just at its
        // ends.
        item->Description = std::string(text) + text;
    }
    rs.SaveToFile(File("texts.rules"));
    for (const std::string format : {"xlsx", "csv"}) {
        ASSERT_EQ(
            Run({"table", File("texts.rules"), "Items", "--format", format, "-o", File("t")}).Code,
            0);
        // The file is named "t" without an extension and update is given no format, so it has to
        // tell a workbook from CSV by the contents.
        TResult r = Run({"update", File("texts.rules"), "Items", File("t"), "-o", File("o.rules")});
        EXPECT_EQ(r.Code, 0) << r.Err;
        EXPECT_EQ(r.Out, "") << format;
        EXPECT_TRUE(ReadFile(Path("o.rules")) == ReadFile(Path("texts.rules"))) << format;
    }
}

// A sheet of several megabytes, deflated in pieces, is read as one: given back it changes
// nothing, and neither does the workbook a spreadsheet saves of it.
TEST_F(TableTool, LargeWorkbookReadsBackWhole) {
    TRuleSet rs;
    std::string text;  // Cyrillic, markup, an escape's look-alike, a control character
    for (int i = 0; i < 40; ++i)
        text += "\xC0\xE1\xE2 &<> _x0041_ \x01 ";
    for (int i = 0; i < 5000; ++i) {
        TItem* item = rs.Items.AddNew();
        item->Name = "Item " + std::to_string(i);
        item->Description = text + std::to_string(i);
        item->Price = i;
    }
    rs.SaveToFile(File("large.rules"));
    ASSERT_EQ(Run({"table", File("large.rules"), "Items", "-o", File("large.xlsx")}).Code, 0);
    int error = 0;
    zip_t* zip = zip_open(File("large.xlsx").c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr) << error;
    zip_stat_t st;
    ASSERT_EQ(zip_stat(zip, "xl/worksheets/sheet1.xml", 0, &st), 0);
    // st.size is the size before compression. The check makes sure the sheet stays above 8 MiB, or
    // the test would no longer cover what it is for.
    EXPECT_GT(st.size, uint64_t{8} << 20);
    // Closes the archive without writing anything to it.
    zip_discard(zip);

    std::vector<std::string> books = {File("large.xlsx")};
    // This half runs only where soffice is installed; without it the test still checks the tool's
    // own workbook.
    if (std::system("command -v soffice > /dev/null 2>&1") == 0) {
        fs::create_directory(Path("saved"));
        // soffice writes its result into the current directory under the same name, hence the
        // separate directory, which keeps the source from being overwritten. HOME points into the
        // test's directory, so the user's own profile is not used.
        const std::string convert = "cd '" + Path("saved").string() + "' && HOME='" +
                                    Path("").string() + "' soffice --headless --convert-to xlsx '" +
                                    File("large.xlsx") + "' > /dev/null 2>&1";
        ASSERT_EQ(std::system(convert.c_str()), 0);
        books.push_back(Path("saved/large.xlsx").string());
    }
    for (const std::string& book : books) {
        TResult r = Run({"update", File("large.rules"), "Items", book, "-o", File("o.rules")});
        EXPECT_EQ(r.Code, 0) << book << ": " << r.Err;
        EXPECT_EQ(r.Out, "") << book;
        EXPECT_TRUE(ReadFile(Path("o.rules")) == ReadFile(Path("large.rules"))) << book;
    }
}

// A text a workbook's cell cannot hold is refused, and nothing is written.
TEST_F(TableTool, WorkbookRefusesWhatACellCannotHold) {
    struct TCase {
        std::string Text;
        std::string Error;
    };
    // 32767 characters is the longest text accepted and one more is refused. The text with U+0000
    // is given its length, since a string built from the bare literal would end at the zero.
    const std::vector<TCase> cases = {
        {std::string(32767, 'a'), ""},
        {std::string(32768, 'a'),
         "yart-rules: Items: Description of element 1 has 32768 characters, more than a "
         "workbook's cell holds (32767)"},
        {std::string("a\0b", 3),
         "yart-rules: Items: Description of element 1 holds U+0000, which a workbook cannot hold"},
    };
    for (const TCase& c : cases) {
        TRuleSet rs;
        TItem* item = rs.Items.AddNew();
        item->Code = 1;
        item->Description = c.Text;
        rs.SaveToFile(File("cell.rules"));
        // The old contents must be replaced when the table is written and left alone when it is
        // refused.
        WriteFile(Path("cell.xlsx"), "keep");
        TResult r = Run({"table", File("cell.rules"), "Items", "-o", File("cell.xlsx")});
        if (c.Error.empty()) {
            EXPECT_EQ(r.Code, 0) << r.Err;
            EXPECT_TRUE(ReadFile(Path("cell.xlsx")).starts_with("PK"));
        } else {
            clitest::ExpectOneErrorLine(r, c.Error);
            EXPECT_TRUE(ReadFile(Path("cell.xlsx")) == "keep") << c.Error;
        }
    }
}

// A workbook saved again by a spreadsheet with no edits changes nothing.
TEST_F(TableTool, WorkbookSavedBySpreadsheetChangesNothing) {
    if (std::system("command -v soffice > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "soffice is not installed";
    // The table is written with --names, and update below is not told so; the columns this adds
    // must not count as changes.
    ASSERT_EQ(
        Run({"table", File("set.rules"), "Weapons.Attacks", "-o", File("a.xlsx"), "--names"}).Code,
        0);
    fs::create_directory(Path("saved"));
    const std::string convert = "cd '" + Path("saved").string() + "' && HOME='" +
                                Path("").string() + "' soffice --headless --convert-to xlsx '" +
                                File("a.xlsx") + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    TResult r = Run({"update", File("set.rules"), "Weapons.Attacks", Path("saved/a.xlsx").string(),
                     "-o", File("out.rules")});
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_TRUE(ReadFile(Path("out.rules")) == ReadFile(Path("set.rules")));
}

}  // namespace
