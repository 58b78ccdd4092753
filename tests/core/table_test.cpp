// Lists as tables: the CSV writer and reader, every column of every table written and read back,
// the formula guard, the matching of lines by code, added elements and appended rows, the
// protection of standard elements and every refusal of a line.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "fields_test_support.h"
#include "uCsv.h"
#include "uDiff.h"
#include "uTable.h"
#include "uUtils.h"

namespace {

// ---- CSV ---------------------------------------------------------------------------------------

TEST(Csv, FieldsAreQuotedWhenTheyHaveTo) {
    // Text is the raw cell, Separator the one in use, and Field the exact characters expected in
    // the file, any enclosing quotes included.
    struct TCase {
        std::string Text;
        char Separator;
        std::string Field;
    };
    // Quoting depends on the separator in use: a,b is quoted under a comma but stays bare under a
    // semicolon. A quote inside the text is doubled and the whole field enclosed, so two quotes
    // become six: one opening, two doubled pairs, one closing. A lone CR at the end forces quotes
    // as well, since the reader takes a bare CR as the end of a line.
    const TCase cases[] = {
        {"abc", ',', "abc"},           {"a,b", ',', "\"a,b\""},    {"a,b", ';', "a,b"},
        {"a;b", ';', "\"a;b\""},       {"a\tb", '\t', "\"a\tb\""}, {"a\"b", ',', "\"a\"\"b\""},
        {"\"\"", ',', "\"\"\"\"\"\""}, {"a\nb", ',', "\"a\nb\""},  {"a\r\nb", ';', "\"a\r\nb\""},
        {"ends\r", ',', "\"ends\r\""},
    };
    for (const TCase& c : cases) {
        // AppendCsvField adds to the string it is given, so each case starts from an empty one to
        // compare a single field.
        std::string out;
        AppendCsvField(out, c.Text, c.Separator);
        EXPECT_EQ(out, c.Field) << c.Text;
        // And read back as it was.
        const std::string line = out + "\r\n";  // the reader views it
        TCsvReader reader(line, c.Separator);
        std::vector<std::string_view> fields;
        // These two checks are fatal because fields[0] is read right after them; a refused or
        // empty record must not get that far.
        ASSERT_TRUE(reader.Next(fields)) << c.Text;
        ASSERT_EQ(fields.size(), 1u) << c.Text;
        EXPECT_EQ(fields[0], c.Text);
    }
}

// Collects the whole text as records. The reader hands out views in a vector that is refilled for
// each record, so they are copied into strings before the next call. When lines is given, it
// receives the reader's line number after each record, in step with the records. A TCsvError
// passes through to the caller.
std::vector<std::vector<std::string>> ReadAll(std::string_view text, char separator,
                                              std::vector<size_t>* lines = nullptr) {
    TCsvReader reader(text, separator);
    std::vector<std::vector<std::string>> records;
    std::vector<std::string_view> fields;
    while (reader.Next(fields)) {
        records.emplace_back(fields.begin(), fields.end());
        if (lines) lines->push_back(reader.Line());
    }
    return records;
}

using TRecords = std::vector<std::vector<std::string>>;

TEST(Csv, ReadsWhatSpreadsheetsWrite) {
    struct TCase {
        std::string Text;
        TRecords Records;
    };
    // The expected records also fix what is left out: the byte order mark is not part of the first
    // field and blank lines at the end give no record, yet a line holding only a comma is a record
    // of two empty fields. A quote counts as an ordinary character when the field did not begin
    // with one, so 1"2 comes back unchanged.
    const TCase cases[] = {
        {"a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"a,b\n1,2", {{"a", "b"}, {"1", "2"}}},  // LF, no end of line
        {"\xEF\xBB\xBF"
         "a,b\n1,2\n",
         {{"a", "b"}, {"1", "2"}}},                                    // a byte order mark
        {"a,b\n1,2\n\n\r\n", {{"a", "b"}, {"1", "2"}}},                // empty lines at the end
        {"a,b\n,\n", {{"a", "b"}, {"", ""}}},                          // empty fields
        {"a\n\"x\r\ny\"\n", {{"a"}, {"x\r\ny"}}},                      // a quoted line break
        {"a,b\n\"\",\"\"\"\"\n", {{"a", "b"}, {"", "\""}}},            // "" and """"
        {"a,b\n\"1\"\"2\"\"3\",x\n", {{"a", "b"}, {"1\"2\"3", "x"}}},  // doubled quotes kept apart
        {"a\n1\"2\n", {{"a"}, {"1\"2"}}},                              // a quote inside a field
        {"a\r1\r", {{"a"}, {"1"}}},                                    // CR alone ends a line
        {"", {}},
        {"\r\n\r\n", {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ReadAll(c.Text, ','), c.Records) << c.Text;

    // A record is one line, however many line breaks it holds.
    std::vector<size_t> lines;
    ReadAll("h\n\"a\nb\nc\"\nnext\n", ',', &lines);
    EXPECT_EQ(lines, (std::vector<size_t>{1, 2, 3}));
}

TEST(Csv, RefusesWhatIsNotCsvWithItsLine) {
    struct TCase {
        std::string Text;
        size_t Line;
        std::string Reason;
    };
    const TCase cases[] = {
        {"a\n\"open\n", 2, "a quote is not closed"},
        {"a\n1\n\"x\ny\nz", 3, "a quote is not closed"},
        {"a,b\n\"x\"y,1\n", 2, "text after the closing quote of a field"},
    };
    for (const TCase& c : cases) {
        // ReadAll has to throw here; if it returns, ADD_FAILURE marks the case and the loop goes
        // on to the next one.
        try {
            ReadAll(c.Text, ',');
            ADD_FAILURE() << c.Text;
        } catch (const TCsvError& e) {
            EXPECT_EQ(e.Line(), c.Line) << c.Text;
            EXPECT_EQ(e.Reason(), c.Reason) << c.Text;
        }
    }
}

TEST(Csv, SeparatorIsTheFirstOfTabSemicolonAndCommaInTheHeader) {
    // Only the header counts: in the case with 1;2 on the second line the semicolon is ignored and
    // the comma remains as the default, as it does for empty text. A semicolon inside a quoted
    // header cell does not count either, and a leading byte order mark does not hide the one after
    // it.
    const std::pair<std::string, char> cases[] = {
        {"a,b\n", ','},
        {"a;b\n", ';'},
        {"a\tb;c,d\n", '\t'},
        {"a;b,c\n", ';'},
        {"a\n1;2\n", ','},
        {"\"a;b\",c\n", ','},
        {"\xEF\xBB\xBF"
         "a;b",
         ';'},
        {"", ','},
    };
    for (const auto& [text, separator] : cases)
        EXPECT_EQ(DetectCsvSeparator(text), separator) << text;
}

// ---- tables ------------------------------------------------------------------------------------

std::string CsvOf(const TRuleSet& rs, const TTableInfo& table, char separator = ',',
                  bool bom = false, bool names = false) {
    // The callback passed last does nothing with the string it is handed, so the text stays in out
    // and can be returned in one piece.
    std::string out;
    WriteCsvTable(rs, table, separator, bom, names, out, [](std::string&) {});
    return out;
}

// A filled set with no standard element, its texts full of what a spreadsheet would take for a
// formula, a separator or a line break.
std::string AwkwardSetBytes() {
    TRuleSet rs;
    coretest::FillEveryKind(rs);
    // Fourteen texts: leading characters that need the formula guard, both separators, line
    // breaks, quotes, texts that look like numbers such as 007 and 1E5, and the empty text.
    const char* texts[] = {
        "=1+2",          "+7",    "-x",    "@a",  "'quoted", "\tab", "\rcr", "a,b;c",
        "line\r\nbreak", "\"q\"", "plain", "007", "1E5",     ""};
    // The counter runs on across all lists, so short lists do not all begin with the same text;
    // the modulo starts over after the fourteenth.
    size_t next = 0;
    ForEachRuleList(rs, [&](RuleList list, auto& elements) {
        for (auto& element : elements) {
            // Applying a table refuses changes to standard elements, so the flag is cleared or the
            // round trip could not restore them.
            element.Standard = false;
            element.Description = texts[next++ % std::size(texts)];
            (void)list;
        }
    });
    // Handing out bytes instead of the set lets each test load as many independent, equal copies
    // as it needs.
    return rs.SaveToBytes();
}

// A failed load is recorded with EXPECT_TRUE, because the fatal ASSERT macros can't be used in a
// function that returns a value; the caller gets the set either way.
std::unique_ptr<TRuleSet> Load(const std::string& bytes) {
    auto rs = std::make_unique<TRuleSet>();
    EXPECT_TRUE(rs->LoadFromBytes(bytes));
    return rs;
}

// Every column of every table: a table written from a set, applied to a copy of it whose every
// cell was changed, gives the set back; with every separator, with a byte order mark and with
// the name columns.
TEST(Table, EveryColumnIsWrittenAndReadBack) {
    const std::string bytes = AwkwardSetBytes();
    const std::unique_ptr<TRuleSet> original = Load(bytes);
    for (const TTableInfo* table : coretest::AllTables()) {
        for (const char separator : {',', ';', '\t'}) {
            // The options are tied to the separator: comma has neither a mark nor name columns,
            // semicolon has both, tab has name columns only. Three passes per table thus cover
            // them without a further loop.
            const bool bom = separator == ';';
            const bool names = separator != ',';
            const std::string csv = CsvOf(*original, *table, separator, bom, names);
            EXPECT_TRUE(csv.ends_with("\r\n")) << table->Name;

            const std::unique_ptr<TRuleSet> changed = Load(bytes);
            size_t cells = 0;
            // The walk goes over the untouched original while the writes go to the copy, so
            // changing cells can't disturb the iteration.
            ForEachTableLine(*original, *table, [&](const TAtom& element, size_t row) {
                // The element is found in the copy by its code, which is why the Code column has
                // to be left alone below: it is also what the CSV lines are matched by later.
                const int32_t index = IndexOfCode(*changed, table->List, element.Code);
                TAtom& copy = *const_cast<TAtom*>(ElementAt(*changed, table->List, index));
                // ElementAt returns a pointer to const. Casting that away is valid because the set
                // behind changed is not const.
                for (const TColumn& column : table->Columns) {
                    // The key, and the flag no table may change (the copy reads it back as it is).
                    if (column.Path == "Code" || column.Path == "Standard") continue;
                    std::string keep;
                    column.Write(copy, row,
                                 coretest::OtherValue(column, column.Read(copy, row), keep));
                    // Counts the changed cells, so a table whose lines or columns were all skipped
                    // fails below instead of passing with nothing tested.
                    ++cells;
                }
            });
            ASSERT_GT(cells, 0u) << table->Name;
            // Shows that the copy really differs before the table is applied; otherwise the empty
            // difference at the end would prove nothing.
            ASSERT_FALSE(DiffRuleSets(*original, *changed).empty());

            try {
                // For the comma the argument is 0 instead of a separator, so the call has to
                // settle on the comma from the text itself; the other two are named outright.
                ApplyCsvTable(*changed, *table, csv, separator == ',' ? 0 : separator);
            } catch (const std::exception& e) {
                // A refusal is recorded and the loop moves on, so one broken table does not keep
                // the others from being tested.
                ADD_FAILURE() << table->Name << ": " << e.what();
                continue;
            }
            const auto changes = DiffRuleSets(*original, *changed);
            EXPECT_TRUE(changes.empty()) << table->Name << " '" << separator
                                         << "': " << (changes.empty() ? "" : changes[0].Field);
        }
    }
}

TEST(Table, CellsAsWritten) {
    TRuleSet rs;
    TWeapon* w = rs.Weapons.AddNew();
    // This name needs both treatments: the guard puts an apostrophe before the equals sign, then
    // the quotes inside it force the field to be enclosed and those quotes doubled.
    w->Name = "=HYPERLINK(\"x\")";
    w->Description = W("две\r\nстроки, \"кавычки\"");
    w->Price = -5;
    w->Perk = 7;
    TPerk* p = rs.Perks.AddNew();
    p->Name = "'Feat";
    // The code is overwritten after AddNew, so the list has to be reindexed before the weapon's
    // reference to 7 can be resolved to this perk's name.
    p->Code = 7;
    rs.Perks.Reindex();
    // The price of -5 gets no apostrophe although a text starting with a minus would: the guard is
    // for texts. A name that already starts with an apostrophe gets a second one, so taking one
    // off when reading gives back the original.
    const std::string expected =
        "Standard,Code,Name,Description,Price,Weight,Perk,Perk (" + std::string("имя") +
        ")\r\nfalse,1,\"'=HYPERLINK(\"\"x\"\")\",\"две\r\nстроки, \"\"кавычки\"\"\",-5,0,7,''Feat"
        "\r\n";
    EXPECT_EQ(CsvOf(rs, ListTable(rlWeapons), ',', false, true), expected);
    // Fourteen bytes are the three of the byte order mark and the eleven of "Standard;Co".
    EXPECT_EQ(CsvOf(rs, ListTable(rlWeapons), ';', true, false).substr(0, 14),
              "\xEF\xBB\xBF"
              "Standard;Co");
}

TEST(Table, NameColumnsNameOnlyWhatTheRowReferencesToo) {
    TRuleSet rs;
    TAttribute* strength = rs.Attributes.AddNew();  // 300
    strength->Name = W("Сила");
    TAttribute* primary = rs.Attributes.AddNew();
    // Both attributes below hold 300 in Min, the code of the first attribute. Only in the primary
    // group is that number a reference, so the name cell is filled for one and stays empty for the
    // other.
    primary->Group = agPrimary;
    primary->Min = 300;
    TAttribute* secondary = rs.Attributes.AddNew();
    secondary->Group = agSecondary;
    secondary->Min = 300;
    const std::string csv = CsvOf(rs, ListTable(rlAttributes), ',', false, true);
    EXPECT_NE(csv.find(",300,Сила,0,\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",300,,0,\r\n"), std::string::npos) << csv;  // secondary

    TPerk* perk = rs.Perks.AddNew();
    // The same applies to changes: both rows carry the object 300, but only the attribute change
    // refers to an attribute. The lines expected below therefore differ in the name cell as well
    // as in row number and kind.
    perk->AddChange(ckAttributeChange, 300, 1);
    perk->AddChange(ckLevelChange, 300, 1);
    const std::string changes = CsvOf(rs, *ArrayTable(rlPerks, "Changes"), ',', false, true);
    EXPECT_NE(changes.find(",0,1,300,Сила,1\r\n"), std::string::npos) << changes;
    EXPECT_NE(changes.find(",1,4,300,,1\r\n"), std::string::npos) << changes;
}

// A small set: a weapon with an attack, three items (two share the code 2), two spells with
// the code 1, a standard skill, a perk with a change.
std::string SmallSetBytes() {
    TRuleSet rs;
    TWeapon* w = rs.Weapons.AddNew();
    w->Name = "W";
    w->AddAttack();
    TItem* a = rs.Items.AddNew();
    a->Name = "A";
    a->Price = 10;
    TItem* b = rs.Items.AddNew();
    b->Name = "B";
    // AddNew has given the codes 1 and 2 to the first two items; this one is put at the end with
    // code 2 again, which makes the duplicate that the matching tests rely on.
    TItem* b2 = rs.Items.InsertWithCode(rs.Items.Count(), 2);
    b2->Name = "B2";
    TSkill* s = rs.Skills.AddNew();
    s->Name = "S";
    // The flag is set after the name, directly on the element; this is the one the refusal cases
    // for protected elements try to change.
    s->Standard = true;
    TPerk* p = rs.Perks.AddNew();
    p->AddChange(ckSkillChange, 1, 2);
    rs.Spells.AddNew();
    rs.Spells.InsertWithCode(rs.Spells.Count(), 1);
    rs.CritTables.AddNew();
    return rs.SaveToBytes();
}

struct TApplied {
    std::unique_ptr<TRuleSet> Before;
    std::unique_ptr<TRuleSet> After;
    std::string Error;  // what() of the refusal, empty when applied
};

// Applies a CSV text to a fresh small set and turns a refusal into its message, so that tests can
// compare errors as plain strings. The separator is passed as 0 and is therefore taken from the
// text. The table name must be a known one, as the result of the lookup is dereferenced unchecked.
TApplied Apply(const std::string& table, const std::string& csv) {
    const std::string bytes = SmallSetBytes();
    TApplied result{Load(bytes), Load(bytes), {}};
    try {
        ApplyCsvTable(*result.After, *TableOfName(table), csv, 0);
    } catch (const std::exception& e) {
        result.Error = e.what();
    }
    return result;
}

TEST(Table, RefusalsNameTheLineAndTheColumn) {
    // The explicit length keeps the NUL; built from the literal alone, the string would end before
    // it.
    const std::string nul("N\0", 2);
    // One character more than the limit of 30 that the attack name has.
    const std::string longName(31, 'n');
    struct TCase {
        std::string Table;
        std::string Csv;
        std::string Error;
    };
    const TCase cases[] = {
        {"Weapons", "Code,Cost\n1,2\n", "1: Cost: unknown column"},
        {"Weapons", "Code,Price,Price\n", "1: Price: repeated column"},
        {"Weapons", "Name,Price\nA,1\n", "1: Code: missing column"},
        {"Weapons", "Code,Perk (имя) ,Name\n", "1: Perk (имя) : unknown column"},
        {"Weapons", "Code,Price (имя)\n", "1: Price (имя): unknown column"},
        {"Weapons.Attacks", "Code,Attacks.Range\n1,2\n", "1: Row: missing column"},
        {"Weapons", "Code,Price\n1,x\n", "2: Price: expected an integer"},
        {"Weapons", "Code,Price\n1, 5\n", "2: Price: expected an integer"},
        {"Weapons", "Code,Price\n1,+5\n", "2: Price: expected an integer"},
        {"Weapons", "Code,Price\n1,2147483648\n", "2: Price: 2147483648 is out of range"},
        {"Weapons", "Code,Price\n1,99999999999999999999999\n", "2: Price: "},
        {"Weapons.Attacks", "Code,Row,Attacks.Kind\n1,0,256\n",
         "2: Attacks.Kind: 256 is out of range 0..255"},
        {"Weapons", "Code,Standard\n1,maybe\n", "2: Standard: expected true or false"},
        {"Weapons", "Code,Name\n1,\xE4\xB8\x80\n",
         "2: Name: character U+4E00 cannot be stored in Windows-1251"},
        {"Weapons", "Code,Name\n1,\xFF\n", "2: Name: not valid UTF-8"},
        {"Weapons", "Code,Name\n1," + nul + "\n", "2: Name: must not end in U+0000"},
        {"Weapons", "Code,Name\n1,\n", "2: Name: must not be empty"},
        {"Weapons.Attacks", "Code,Row,Attacks.Name\n1,0," + longName + "\n",
         "2: Attacks.Name: longer than 30 characters (31)"},
        {"Weapons", "Code,Price\n1,5,6\n", "2: 3 fields, more than the 2 of the header"},
        {"Weapons", "Code,Price\n1\n", "2: 1 fields, fewer than the 2 of the header"},
        {"Weapons", "Code,Price\n9,1\n", "2: Code: no element of Weapons has the code 9"},
        {"Weapons", "Code,Price\n1,1\n1,2\n",
         "3: Code: one line more than the elements of Weapons with the code 1"},
        {"Weapons", "Code,Price\nx,1\n", "2: Code: expected an integer"},
        {"Skills", "Code,Name\n1,T\n", "2: Name: element 1 is standard and cannot be changed"},
        {"Skills", "Code,Name\n1,S\n", ""},  // unchanged: nothing to protect
        {"Weapons", "Code,Standard\n1,true\n",
         "2: Standard: cannot be changed: standard elements are protected"},
        {"Weapons", "Code,Name,Standard\n,N,true\n",
         "2: Standard: a new element cannot be standard"},
        {"Perks.Changes", "Code,Row,Changes.Delta\n1,2,5\n",
         "2: Row: element 1 has no row 2 (it has 1)"},
        {"Perks.Changes", "Code,Row,Changes.Delta\n1,1,5\n",
         "2: Row: a new row must give every column of the row"},
        {"Perks.Changes", "Code,Row,Changes.Kind,Changes.Object,Changes.Delta\n,0,1,1,1\n",
         "2: Code: expected the code of an element"},
        {"CritTables.Events", "Code,Row,Events.Text,Events.Flags,Events.Attr\n1,20,,0,0\n",
         "2: Row: element 1 has no row 20 (it has 20)"},
        {"CritTables.Events", "Code,Row,Events.Flags\n1,-1,0\n",
         "2: Row: element 1 has no row -1 (it has 20)"},
        {"Spells.Demands", "Code,Row\n",
         "Spells.Demands: two elements of Spells have the code 1, so the lines cannot name "
         "their rows"},
        {"Weapons", "Code,Name\n1,\"A\n", "2: a quote is not closed"},
        {"Weapons", "", "1: the table has no header"},
    };
    for (const TCase& c : cases) {
        const TApplied applied = Apply(c.Table, c.Csv);
        // An empty expectation means the table must be accepted. It needs its own branch, because
        // every string starts with the empty one and the prefix check would let any error through.
        // The prefix check in turn lets a case leave out the end of a message, such as the allowed
        // range.
        if (c.Error.empty())
            EXPECT_EQ(applied.Error, "") << c.Csv;
        else
            EXPECT_TRUE(applied.Error.starts_with(c.Error)) << c.Csv << "\n got: " << applied.Error;
    }
}

TEST(Table, LinesMatchElementsByCode) {
    // The second line with code 2 names the second element with it; Booleans in any case; the
    // guard's "'" taken off; columns in any order.
    TApplied a = Apply("Items", "Price,Code,Name,Standard\n1,2,X,FALSE\n2,2,'=Y,0\n");
    // Positions 1 and 2 both have code 2, so the first line goes to position 1 and the second to
    // position 2. FALSE and 0 are both read as false, which is what the items already hold, so
    // nothing protected is touched.
    ASSERT_EQ(a.Error, "");
    EXPECT_EQ(a.After->Items.GetByIndex(1)->Name, "X");
    EXPECT_EQ(a.After->Items.GetByIndex(1)->Price, 1);
    EXPECT_EQ(a.After->Items.GetByIndex(2)->Name, "=Y");
    EXPECT_EQ(a.After->Items.GetByIndex(2)->Price, 2);
    EXPECT_EQ(a.After->Items.GetByIndex(0)->Price, 10);  // not named, not changed

    // Added lines: defaults, then the cells; the next free codes, skipping those in use.
    TApplied added = Apply("Items", "Code,Name,Weight\n,N1,3\n,N2,4\n");
    ASSERT_EQ(added.Error, "");
    // Three items were there and two lines had an empty Code. The highest code in use was 2, so
    // the new ones get 3 and 4, and LastCode moves along to 4.
    ASSERT_EQ(added.After->Items.Count(), 5);
    EXPECT_EQ(added.After->Items.GetByIndex(3)->Code, 3);
    EXPECT_EQ(added.After->Items.GetByIndex(4)->Code, 4);
    EXPECT_EQ(added.After->Items.GetByIndex(4)->Weight, 4);
    EXPECT_EQ(added.After->Items.LastCode, 4);
    EXPECT_EQ(added.After->Items.GetByIndex(4)->Description, "");

    // Appended rows, in line order; a line after may change the new row.
    TApplied rows = Apply("Perks.Changes",
                          "Code,Row,Changes.Kind,Changes.Object,Changes.Delta\n"
                          "1,1,3,5,0\n1,2,4,0,-1\n1,1,3,6,0\n");
    ASSERT_EQ(rows.Error, "");
    const TPerk& perk = *rows.After->Perks.GetByIndex(0);
    // The perk starts with row 0 only. The first line appends row 1 with object 5, the second
    // appends row 2, and the third finds row 1 present and changes its object to 6. The count has
    // to be checked before the rows are read.
    ASSERT_EQ(perk.ChangeCount(), 3);
    EXPECT_EQ(perk.GetChange(1).Object, 6);
    EXPECT_EQ(perk.GetChange(2).Delta, -1);
    EXPECT_EQ(perk.GetChange(0).Delta, 2);
}

TEST(Table, AddedElementsNeverTakeCodeZeroNorRunPastTheLast) {
    TRuleSet rs;
    // Counting on from -1 would give 0 first; that code is passed over, so the two elements get 1
    // and 2.
    rs.Items.LastCode = -1;
    ApplyCsvTable(rs, ListTable(rlItems), "Code,Name\n,A\n,B\n", ',');
    EXPECT_EQ(rs.Items.GetByIndex(0)->Code, 1);
    EXPECT_EQ(rs.Items.GetByIndex(1)->Code, 2);

    TRuleSet full;
    // Leaves exactly one free code, the largest a 32-bit integer can hold. The steps below depend
    // on their order: the blank line must not use it up, A takes it, and B then finds none.
    full.Items.LastCode = std::numeric_limits<int32_t>::max() - 1;
    ApplyCsvTable(full, ListTable(rlItems), "Code\n\n", ',');  // an empty line at the end
    EXPECT_EQ(full.Items.Count(), 0);
    ApplyCsvTable(full, ListTable(rlItems), "Code,Name\n,A\n", ',');
    EXPECT_EQ(full.Items.GetByIndex(0)->Code, std::numeric_limits<int32_t>::max());
    try {
        // The count must not wrap round to negative codes here; the line is refused with a
        // TTableError instead.
        ApplyCsvTable(full, ListTable(rlItems), "Code,Name\n,B\n", ',');
        ADD_FAILURE();
    } catch (const TTableError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "2: Code: no free code is left for a new element of Items");
    }
}

TEST(Table, TheSameTableTwiceChangesNothingTheSecondTime) {
    const std::string csv = "Code,Name,Price\n1,Z,3\n,New,4\n";
    TApplied once = Apply("Weapons", csv);
    ASSERT_EQ(once.Error, "");
    // These bytes are the state after the first pass, and both later passes are measured against
    // them.
    const std::string bytes = once.After->SaveToBytes();
    // The added line adds again: its Code stays empty. Without it, nothing changes.
    const std::unique_ptr<TRuleSet> again = Load(bytes);
    // The small set has one weapon with code 1, so the added one received 2. Naming that code
    // makes the line match the existing element instead of adding another.
    ApplyCsvTable(*again, ListTable(rlWeapons), "Code,Name,Price\n1,Z,3\n2,New,4\n", 0);
    EXPECT_TRUE(DiffRuleSets(*Load(bytes), *again).empty());
    // A table written from the result, given back, changes nothing either.
    ApplyCsvTable(*again, ListTable(rlWeapons), CsvOf(*again, ListTable(rlWeapons)), 0);
    // Comparing the saved bytes is stricter than a list of differing fields: anything that is
    // saved has to be the same.
    EXPECT_EQ(again->SaveToBytes(), bytes);
}

// A long table is made on several threads: its lines come in the list's order, the names of its
// references are those of a short table, and given back it changes nothing.
TEST(Table, LongTableIsWholeAndInOrder) {
    TRuleSet rs;
    TPerk* perk = rs.Perks.AddNew();
    perk->Name = W("Зоркость, \"меткая\"");
    constexpr int32_t kItems = 40'000;  // several pieces of lines
    // The remainders mix the cases: every seventh name needs guard and quoting, every third item
    // refers to the perk, and the price equals the position, so lines that were swapped or lost
    // would show.
    for (int32_t i = 0; i < kItems; ++i) {
        TItem* item = rs.Items.AddNew();
        item->Name = i % 7 == 0 ? W("=Ящик, \"малый\"") : "i" + std::to_string(i);
        item->Perk = i % 3 == 0 ? perk->Code : 0;
        item->Price = i;
    }
    const std::string csv = CsvOf(rs, ListTable(rlItems), ',', false, true);
    const std::vector<std::string_view> lines = [&] {
        std::vector<std::string_view> result;
        // Cutting at each CR LF is enough here, because none of the texts in this set contains a
        // line break; a quoted one would split a record in two. The views point into csv, which
        // must stay unchanged while they are used.
        for (size_t at = 0, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2)
            result.push_back(std::string_view(csv).substr(at, end - at));
        return result;
    }();
    ASSERT_EQ(lines.size(), size_t{kItems} + 1);
    TRuleSet few;
    few.Perks.AddNew()->Name = perk->Name;
    // Assigning the whole element copies its code and its perk reference too. The perk in the
    // small set has the same code and name, so the three lines must match those of the long table.
    for (int32_t i = 0; i < 3; ++i)
        *few.Items.AddNew() = *rs.Items.GetByIndex(i);
    const std::string short_ = CsvOf(few, ListTable(rlItems), ',', false, true);
    EXPECT_TRUE(csv.starts_with(short_)) << short_;
    // Looks at every 997th line, 41 in all, which spreads the check of the order over the whole
    // table.
    for (int32_t i = 0; i < kItems; i += 997)
        EXPECT_TRUE(lines[static_cast<size_t>(i) + 1].starts_with(
            "false," + std::to_string(rs.Items.GetByIndex(i)->Code) + ","))
            << lines[static_cast<size_t>(i) + 1];
    const std::string bytes = rs.SaveToBytes();
    ApplyCsvTable(rs, ListTable(rlItems), csv, 0);
    EXPECT_EQ(rs.SaveToBytes(), bytes);
}

// Bad input stays bounded: a million columns, a cell of 20 MB, a line of nothing but separators.
TEST(Table, LargeBadInputIsAClearError) {
    // The header has a million and one columns, yet the refusal must already name the second
    // Price.
    std::string header = "Code";
    for (int i = 0; i < 1000000; ++i)
        header += ",Price";
    TApplied columns = Apply("Weapons", header + "\n");
    EXPECT_EQ(columns.Error, "1: Price: repeated column");

    // 20 << 20 is 20971520 bytes. The same size is refused for an attack name, which is limited to
    // 30 characters, and accepted for a weapon name, which has to arrive in full.
    const std::string big = "Code,Name\n1," + std::string(20 << 20, 'a') + "\n";
    TApplied cell =
        Apply("Weapons.Attacks", "Code,Row,Attacks.Name\n1,0," + std::string(20 << 20, 'a') + "\n");
    EXPECT_EQ(cell.Error, "2: Attacks.Name: longer than 30 characters (20971520)");
    TApplied name = Apply("Weapons", big);
    EXPECT_EQ(name.Error, "");
    EXPECT_EQ(name.After->Weapons.GetByIndex(0)->Name.size(), size_t{20} << 20);

    // A header of NUL bytes: its name shown shortened, the NULs as U+FFFD.
    std::string replacement;
    // The message shows 64 characters of the name and then three dots. Each NUL appears as the
    // three UTF-8 bytes of U+FFFD, so 102400 of them still give a short message.
    for (int i = 0; i < 64; ++i)
        replacement += "\xEF\xBF\xBD";
    TApplied nul = Apply("Weapons", std::string(100 << 10, '\0'));
    EXPECT_EQ(nul.Error, "1: " + replacement + "...: unknown column");

    // 1 << 20 commas separate 1048577 empty fields, and the refusal states the full number, not
    // just that there are too many.
    TApplied separators = Apply("Weapons", "Code,Name\n" + std::string(1 << 20, ',') + "\n");
    EXPECT_EQ(separators.Error, "2: 1048577 fields, more than the 2 of the header");
}

}  // namespace
