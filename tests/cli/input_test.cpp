// yart-rules reading a set or a table from standard input ("-"), exporting for git's textconv,
// and bounding the messages of validate.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "tool_fixture.h"

namespace {

using namespace clitest;

// Runs the yart-rules tool on small files and checks its exit code, both output streams and the
// files it writes. SetUp writes the same three inputs for each test: two rule sets that load and
// one file that does not. Most checks are by comparison: a run that names its file gives the
// expected result, and a run that gets the same bytes through RunWithInput must match it. The
// later tests use Run alone, for export with --textconv and for the message limit of validate.
class Input : public Tool {
  protected:
    void SetUp() override {
        Tool::SetUp();
        TRuleSet rs;
        FillRichRuleSet(rs);
        WriteFile(Path("set.rules"), rs.SaveToBytes());
        // Changed only after set.rules is saved, so the two sets differ in their name alone and
        // diff has something to report.
        rs.Name = W("Другое");
        WriteFile(Path("other.rules"), rs.SaveToBytes());
        WriteFile(Path("damaged.rules"), "not a rule set");
    }

    std::string File(const std::string& name) const { return Path(name).string(); }

    // Runs yart-rules with the file as its standard input.
    TResult RunWithInput(const std::vector<std::string>& args, const std::string& input) const {
        TRunOptions options;
        // The input is the name of a file in the test's folder, not the text to feed in.
        options.StdinPath = File(input);
        return Run(args, options);
    }
};

TEST_F(Input, DashReadsTheSetFromStandardInput) {
    const std::string set = File("set.rules");
    const std::string other = File("other.rules");
    // Each command with the file named, and with "-" in its place.
    const std::vector<std::vector<std::string>> commands = {
        {"info", set},
        {"validate", set, "--format", "json"},
        {"export", set},
        {"refs", set, "Skills", "1"},
        {"diff", set, other},
        {"diff", other, set},
        {"graph", set, "--format", "json"},
    };
    // The named run goes first and serves as the reference. The two diff rows swap the files, so
    // "-" is tried as the first operand and as the second.
    for (const auto& named : commands) {
        const TResult expected = Run(named);
        ASSERT_EQ(expected.Err, "") << named[0];
        std::vector<std::string> piped = named;
        // The search starts after the command word. Each row has to contain the path of set.rules,
        // because the iterator is written through without a check against end().
        const auto slot = std::find(piped.begin() + 1, piped.end(), set);
        *slot = "-";
        const TResult r = RunWithInput(piped, "set.rules");
        // Compared with the named run rather than with 0, since a command may end with another
        // code on a readable set: validate returns 1 when it finds errors.
        EXPECT_EQ(r.Code, expected.Code) << named[0];
        EXPECT_EQ(r.Out, expected.Out) << named[0];
        EXPECT_EQ(r.Err, "") << named[0];
    }

    // The rule book and an import, written to files.
    ASSERT_EQ(Run({"book", set, "-o", File("named.html")}).Code, 0);
    TResult book = RunWithInput({"book", "-", "-o", File("piped.html")}, "set.rules");
    EXPECT_EQ(book.Code, 0) << book.Err;
    EXPECT_EQ(ReadFile(Path("piped.html")), ReadFile(Path("named.html")));
    ASSERT_EQ(Run({"export", set, "-o", File("set.json")}).Code, 0);
    // Closes a round trip: set.rules is exported to set.json, piped back through import, and
    // copy.rules must then equal set.rules byte for byte.
    TResult imported = RunWithInput({"import", "-", "-o", File("copy.rules")}, "set.json");
    EXPECT_EQ(imported.Code, 0) << imported.Err;
    EXPECT_EQ(ReadFile(Path("copy.rules")), ReadFile(Path("set.rules")));
}

TEST_F(Input, StandardInputIsReadOnceAndMustHoldASet) {
    // The input itself is a good set, so the refusal comes from the second "-" alone.
    TResult twice = RunWithInput({"diff", "-", "-"}, "set.rules");
    EXPECT_EQ(twice.Code, 2);
    EXPECT_EQ(twice.Out, "");
    EXPECT_EQ(twice.Err,
              "yart-rules: \"-\" names the standard input, which can be read only once\n");
    // Bytes that are no rule set and an input of no bytes get the same message, with "-" standing
    // where the file name would be.
    for (const std::string input : {"damaged.rules", "empty"}) {
        WriteFile(Path("empty"), "");
        TResult r = RunWithInput({"info", "-"}, input);
        EXPECT_EQ(r.Code, 2) << input;
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, NotLoadable("-"));
    }
    // After "--", "-" is still the standard input: it is a file argument, not an option.
    TResult afterDashes = RunWithInput({"info", "--", "-"}, "set.rules");
    EXPECT_EQ(afterDashes.Code, 0) << afterDashes.Err;
}

TEST_F(Input, TablesComeFromStandardInputToo) {
    const std::string set = File("set.rules");
    WriteFile(Path("add.csv"), "Code,Name\r\n,Новое\r\n");  // adds an item
    const TResult named = Run({"update", set, "Items", File("add.csv"), "-o", File("named.rules")});
    ASSERT_EQ(named.Code, 0) << named.Err;
    // An empty report would let the comparisons of Out below pass without showing anything.
    ASSERT_NE(named.Out, "");
    struct Case {
        std::vector<std::string> Args;
        std::string Input;
    };
    // First the table is piped and the set named, then the other way round; both must give the
    // report and the file of the named run.
    for (const Case& c : std::vector<Case>{
             {{"update", set, "Items", "-", "-o", File("piped.rules")}, "add.csv"},
             {{"update", "-", "Items", File("add.csv"), "-o", File("piped.rules")}, "set.rules"},
         }) {
        // Without this the second case could pass on the file left by the first.
        std::filesystem::remove(Path("piped.rules"));
        const TResult r = RunWithInput(c.Args, c.Input);
        EXPECT_EQ(r.Code, 0) << c.Input << ": " << r.Err;
        EXPECT_EQ(r.Out, named.Out) << c.Input;
        EXPECT_EQ(r.Err, "") << c.Input;
        EXPECT_EQ(ReadFile(Path("piped.rules")), ReadFile(Path("named.rules"))) << c.Input;
    }
    // The set and the table cannot both be the standard input; nothing is written then.
    TResult both =
        RunWithInput({"update", "-", "Items", "-", "-o", File("both.rules")}, "set.rules");
    EXPECT_EQ(both.Code, 2);
    EXPECT_EQ(both.Err,
              "yart-rules: \"-\" names the standard input, which can be read only once\n");
    EXPECT_FALSE(std::filesystem::exists(Path("both.rules")));
    // A fault of a table read from standard input names it "-".
    WriteFile(Path("bad.csv"), "Code,Price\r\n,x\r\n");
    TResult bad = RunWithInput({"update", set, "Items", "-", "--dry-run"}, "bad.csv");
    EXPECT_EQ(bad.Code, 2);
    EXPECT_EQ(bad.Err, "yart-rules: -:2: Price: expected an integer\n");
    // table reads its set from standard input as well.
    const TResult table = RunWithInput({"table", "-", "Items"}, "set.rules");
    EXPECT_EQ(table.Code, 0) << table.Err;
    EXPECT_EQ(table.Out, Run({"table", set, "Items"}).Out);
}

TEST_F(Input, TextConvExportNeverFails) {
    // The option stands before the file here and after it in the loop below; both orders are
    // taken.
    TResult good = Run({"export", "--textconv", File("set.rules")});
    EXPECT_EQ(good.Code, 0);
    EXPECT_EQ(good.Out, Run({"export", File("set.rules")}).Out);
    struct Case {
        std::string File;
        std::string Line;
    };
    const std::string damaged = File("damaged.rules");
    const std::string missing = File("missing.rules");
    // A folder given as the file: it exists but cannot be read as one.
    const std::string folder = Path("").string();
    for (const Case& c : std::vector<Case>{
             {damaged, NotLoadable(damaged)},
             {missing, "yart-rules: Не удалось открыть файл " + missing + ": нет такого файла\n"},
             {folder, "yart-rules: Не удалось открыть файл " + folder + ": "},
         }) {
        TResult r = Run({"export", c.File, "--textconv"});
        EXPECT_EQ(r.Code, 0) << c.File;
        // Only the start is compared, because the folder's expected line stops before the reason.
        // The count of newlines below then keeps the output to a single line.
        EXPECT_EQ(r.Out.substr(0, c.Line.size()), c.Line) << r.Out;
        EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1) << r.Out;
        EXPECT_EQ(r.Err, "");
        // Without the option the same file is an error.
        EXPECT_EQ(Run({"export", c.File}).Code, 2);
    }
    // With -o the line is what OUT holds.
    TResult toFile = Run({"export", damaged, "--textconv", "-o", File("out.txt")});
    EXPECT_EQ(toFile.Code, 0);
    EXPECT_EQ(toFile.Out, "");
    EXPECT_EQ(ReadFile(Path("out.txt")), NotLoadable(damaged));
    // Only the file's reading is forgiven: a usage error is not.
    EXPECT_EQ(Run({"export", "--textconv"}).Code, 2);
}

TEST_F(Input, ValidateBoundsItsMessages) {
    const std::string file = File("new.rules");
    ASSERT_EQ(Run({"new", file}).Code, 0);
    const TResult all = Run({"validate", file});
    ASSERT_EQ(all.Code, 1);
    // The limits below are worked out from these 11 lines; a change in what validate says about a
    // new set changes their numbers too.
    ASSERT_EQ(std::count(all.Out.begin(), all.Out.end(), '\n'), 11);

    // The first 3 of 11 lines are shown, progress lines counted among them, and the last line
    // reports 11 - 3 = 8. The code is still 1, although the limit hides most of the messages.
    TResult three = Run({"validate", file, "--max-messages", "3"});
    EXPECT_EQ(three.Code, 1);
    EXPECT_EQ(three.Out,
              "[Правила] Проверка ссылок...\n"
              "[Правила] Проверка элементов правил...\n"
              "[Общие] Не выбрано умение ношения брони\n"
              "Не показано сообщений: 8\n");
    // A limit equal to the number of messages hides nothing, so no closing line is added. This
    // also covers the form with "=".
    EXPECT_EQ(Run({"validate", file, "--max-messages=11"}).Out, all.Out);
    EXPECT_EQ(Run({"validate", file, "--max-messages", "0"}).Out, "Не показано сообщений: 11\n");

    TResult json = Run({"validate", file, "--format", "json", "--max-messages", "1"});
    EXPECT_EQ(json.Code, 1);
    // Parsing throws on stray text, so the number left out has to be a key of the report and not a
    // line after it.
    const auto report = nlohmann::ordered_json::parse(json.Out);
    // Counts the errors of the whole check, not those shown: one message is listed, yet errors is
    // 8 and omitted is 11 - 1 = 10.
    EXPECT_EQ(report["errors"], 8);
    ASSERT_EQ(report["messages"].size(), 1u);
    EXPECT_EQ(report["omitted"], 10);
    const auto none = nlohmann::ordered_json::parse(
        Run({"validate", file, "--format", "json", "--max-messages", "0"}).Out);
    EXPECT_EQ(none["messages"].size(), 0u);
    EXPECT_EQ(none["omitted"], 11);
    // Without a limit the key is absent rather than 0.
    EXPECT_FALSE(nlohmann::ordered_json::parse(Run({"validate", file, "--format", "json"}).Out)
                     .contains("omitted"));

    // A negative number, a word, an empty value and a number too large for 32 bits are all refused
    // alike, with the value quoted.
    for (const std::string bad : {"-1", "x", "", "99999999999"}) {
        TResult r = Run({"validate", file, "--max-messages", bad});
        EXPECT_EQ(r.Code, 2) << bad;
        EXPECT_EQ(r.Err,
                  "yart-rules: --max-messages needs a number of 0 or more, not '" + bad + "'\n");
    }
    // A value left out altogether has its own message, unlike the empty one above, which is quoted
    // as ''.
    EXPECT_EQ(Run({"validate", file, "--max-messages"}).Err,
              "yart-rules: option --max-messages needs a number\n");
    // The limit is no option of info, even with a valid number.
    EXPECT_EQ(Run({"info", file, "--max-messages", "3"}).Code, 2);
}

}  // namespace
