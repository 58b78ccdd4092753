// yart-rules run as a child process on files in a temporary folder: its output, its messages and
// its exit codes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixture.h"
#include "tool_fixture.h"
#include "uBook.h"
#include "uGenerate.h"
#include "uKernel.h"
#include "uRuleSetJson.h"

namespace {

using namespace clitest;

// The last case gives info no FILE, which by itself ends with code 2. With --help beside it the
// usage text and code 0 are expected, so the request for help wins over the missing argument.
TEST_F(Tool, HelpGoesToStandardOutput) {
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"help"}, {"-h"}, {"info", "--help"}}) {
        TResult r = Run(args);
        EXPECT_EQ(r.Code, 0) << args[0];
        EXPECT_TRUE(r.Out.starts_with("Usage: yart-rules COMMAND")) << r.Out;
        EXPECT_EQ(r.Err, "");
    }
}

TEST_F(Tool, CommandLineFaultsGiveOneLineAndExitCode2) {
    // Each pair holds the arguments and the message without its "yart-rules: " prefix and line
    // end, which the loop adds. The test creates no file named a, b or x, yet each expected
    // message is about the command line, so the arguments have to be judged before a file is
    // opened. --kernel is an option of new, hence it is refused for export, and for new as soon as
    // it carries a value.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no command given (yart-rules --help lists them)"},
        {{"frobnicate"}, "unknown command 'frobnicate' (yart-rules --help lists them)"},
        {{"info"}, "info: missing FILE"},
        {{"info", "a", "b"}, "info: unexpected argument 'b'"},
        {{"new"}, "new: missing OUT"},
        {{"export", "a", "--kernel"}, "unknown option '--kernel' for export"},
        {{"export", "a", "-o"}, "option -o needs a file name"},
        {{"export", "a", "-o", "x", "-o", "y"}, "option -o given twice"},
        {{"import", "a.json"}, "import: missing -o OUT"},
        {{"validate", "a", "--format", "xml"}, "unknown format 'xml' (text or json)"},
        {{"validate", "a", "-o", "x"}, "unknown option '-o' for validate"},
        {{"new", "--kernel=yes", "a"}, "unknown option '--kernel=yes' for new"},
    };
    // For the first case Run still passes the program's own path as argv[0], so the child sees one
    // argument and no command.
    for (const auto& [args, message] : cases) {
        TResult r = Run(args);
        EXPECT_EQ(r.Code, 2) << message;
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, "yart-rules: " + message + "\n");
    }
}

TEST_F(Tool, NewSavesADefaultSetThatInfoShows) {
    const fs::path file = Path("new.rules");
    TResult made = Run({"new", file.string()});
    ASSERT_EQ(made.Code, 0) << made.Err;
    EXPECT_EQ(made.Out + made.Err, "");

    TRuleSet loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file.string()));
    // A new set's stamp is drawn from 1000 to 999999. The loaded value can only be checked against
    // this range, not against a fixed number.
    EXPECT_GE(loaded.Stamp, 1000u);
    EXPECT_LT(loaded.Stamp, 1000000u);
    TRuleSet expected;
    // The stamp differs from run to run, so it is taken over from the file. After that the saved
    // bytes have to equal those of a default-constructed set, which covers the other stored fields
    // at once.
    expected.Stamp = loaded.Stamp;
    EXPECT_EQ(ReadFile(file), expected.SaveToBytes());

    TResult info = Run({"info", file.string()});
    EXPECT_EQ(info.Code, 0);
    EXPECT_EQ(info.Err, "");
    EXPECT_EQ(info.Out,
              "Version: 101\n"
              "Stamp: " +
                  std::to_string(loaded.Stamp) +
                  "\n"
                  "BaseVersion: нет\n"
                  "Name: Новый набор правил\n"
                  "Author: Неизвестный мастер\n"
                  "Description: \n"
                  "LevelName: Ур\n"
                  "ArmorSkill: 0\nCritSkill: 0\nDodgeSkill: 0\n"
                  "NaturalHand: 0\nNaturalFoot: 0\nNaturalHead: 0\n"
                  "CritFaultTable: Таблица критических промахов\n"
                  "Attributes: 0\nClasses: 0\nRaces: 0\nPerks: 0\nTraits: 0\n"
                  "SkillGroups: 0\nSkills: 0\nWeapons: 0\nArmors: 0\nItems: 0\n"
                  "CritTables: 0\nSpells: 0\n");
}

TEST_F(Tool, InfoShowsTheStoredHeaderAsItIsAndEscapesTexts) {
    TRuleSet rs;
    FillRichRuleSet(rs);
    // Version 100 is the highest one whose files do not keep CritSkill, which is why info prints 0
    // for it below while ArmorSkill stays 1. The import test further down relies on the same rule
    // when it refuses such a set.
    rs.Version = "100";  // no later references in the file
    // 5 lies below the 1000 to 999999 that new draws from, so info would show another number if
    // loading replaced the stamp.
    rs.Stamp = 5;        // a reserved stamp stays as stored
    WriteFile(Path("old.rules"), rs.SaveToBytes());
    TResult info = Run({"info", Path("old.rules").string()});
    EXPECT_EQ(info.Code, 0);
    // The doubled backslashes are C++ escapes: the output holds a backslash and an n where the
    // description has a line break, so each field stays on one line. A tab and a control character
    // are escaped likewise, a backslash is doubled, and quotes stay as they are.
    EXPECT_EQ(info.Out,
              "Version: 100\n"
              "Stamp: 5\n"
              "BaseVersion: ядро 2.01\n"
              "Name: Набор «Тест»\n"
              "Author: Мастер Ёжиков\n"
              "Description: Строка 1\\nСтрока 2\\t\"в кавычках\" \\\\ конец\\u0098\n"
              "LevelName: Ур\n"
              "ArmorSkill: 1\nCritSkill: 0\nDodgeSkill: 0\n"
              "NaturalHand: 0\nNaturalFoot: 0\nNaturalHead: 0\n"
              "CritFaultTable: Таблица критических промахов\n"
              "Attributes: 2\nClasses: 1\nRaces: 1\nPerks: 1\nTraits: 1\n"
              "SkillGroups: 1\nSkills: 1\nWeapons: 1\nArmors: 1\nItems: 1\n"
              "CritTables: 1\nSpells: 1\n");
}

TEST_F(Tool, ExportThenImportGivesTheSameFile) {
    TRuleSet rs;
    FillRichRuleSet(rs);
    const std::string bytes = rs.SaveToBytes();
    WriteFile(Path("a.rules"), bytes);

    // Both files are named by full path, because the child keeps the working directory of the test
    // process and not the temporary folder.
    TResult toFile = Run({"export", Path("a.rules").string(), "-o", Path("a.json").string()});
    ASSERT_EQ(toFile.Code, 0) << toFile.Err;
    EXPECT_EQ(toFile.Out + toFile.Err, "");
    // The file must equal the text built in this process from the set before it was saved, so
    // saving and loading may not change anything that the export shows.
    EXPECT_EQ(ReadFile(Path("a.json")), ExportRuleSet(rs));
    TResult toStdout = Run({"export", Path("a.rules").string()});
    EXPECT_EQ(toStdout.Code, 0);
    // The same text is expected on standard output, byte for byte, so no progress or status line
    // may be mixed into it.
    EXPECT_EQ(toStdout.Out, ReadFile(Path("a.json")));

    TResult imported = Run({"import", Path("a.json").string(), "-o", Path("b.rules").string()});
    ASSERT_EQ(imported.Code, 0) << imported.Err;
    EXPECT_EQ(imported.Out + imported.Err, "");
    // Equal bytes include the stamp and the version, so import has to keep them as the JSON gives
    // them and may not draw a new stamp as new does.
    EXPECT_EQ(ReadFile(Path("b.rules")), bytes);
}

TEST_F(Tool, DamagedFilesAreNotLoadable) {
    TRuleSet rs;
    FillRichRuleSet(rs);
    const std::string bytes = rs.SaveToBytes();
    std::string wrongMagic = bytes;
    // Only one byte changes and the length stays the same, so this damage can be found by the
    // content alone.
    wrongMagic[0] = '\x34';
    std::string wrongEnd = bytes;
    // With the last byte changed, everything before it still reads well, and the damage shows only
    // once the whole set has been gone through.
    wrongEnd.back() = '\x34';
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty.rules", ""},         {"short.rules", bytes.substr(0, 3)},
        {"magic.rules", wrongMagic}, {"cut.rules", bytes.substr(0, bytes.size() - 5)},
        {"end.rules", wrongEnd},
    };
    for (const auto& [name, content] : files)
        WriteFile(Path(name), content);
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back(file.first);
    for (const auto& name : names) {
        // The three commands share one message and print nothing to standard output. For export
        // this means that no JSON may go out before the set is fully loaded, since end.rules fails
        // only at its last byte.
        for (const char* command : {"info", "export", "validate"}) {
            TResult r = Run({command, Path(name).string()});
            EXPECT_EQ(r.Code, 2) << command << " " << name;
            EXPECT_EQ(r.Out, "");
            EXPECT_EQ(r.Err, NotLoadable(Path(name))) << command << " " << name;
        }
    }
    // Written to a file, the export of a damaged set leaves the file as it was.
    WriteFile(Path("old.json"), "old");
    // Taken after old.json is written, so that the later comparison also finds a leftover file
    // beside it. Run deletes its own .stdout and .stderr before it returns, so these do not appear
    // in the listing.
    const auto before = Listing();
    for (const char* name : {"cut.rules", "end.rules"}) {
        TResult r = Run({"export", Path(name).string(), "-o", Path("old.json").string()});
        EXPECT_EQ(r.Code, 2) << name;
        EXPECT_EQ(r.Err, NotLoadable(Path(name))) << name;
    }
    EXPECT_EQ(ReadFile(Path("old.json")), "old");
    EXPECT_EQ(Listing(), before);
    // "--" lets a file name start with a dash; the name is shown as it was given.
    TResult dashed = Run({"info", "--", "-odd.rules"});
    // The name is relative, so it is looked up in the working directory of the test process. The
    // message about a missing file shows that the word after "--" was taken as a file name and not
    // as option -o with the value dd.rules.
    EXPECT_EQ(dashed.Err, "yart-rules: Не удалось открыть файл -odd.rules: нет такого файла\n");
}

// A file that is not there says so, for every command that reads a set.
TEST_F(Tool, AMissingFileSaysSo) {
    const std::string missing = Path("missing.rules").string();
    // Here the folders are missing too, and the same reason is expected as for a missing file in
    // an existing folder.
    const std::string nowhere = Path("no/such/folder/a.rules").string();
    // A good set serves as the first operand of diff, so the fault can only come from the second
    // one. In the update call it stands for the input that comes after the missing set.
    WriteFile(Path("a.rules"), TRuleSet().SaveToBytes());
    const std::string a = Path("a.rules").string();
    const std::vector<std::vector<std::string>> calls = {
        {"info", missing},           {"validate", missing},
        {"export", missing},         {"info", nowhere},
        {"diff", a, missing},        {"book", missing, "-o", Path("x.html").string()},
        {"table", missing, "Items"}, {"update", missing, "Items", a, "--dry-run"},
    };
    for (const auto& args : calls) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        TResult r = Run(args);
        // diff names its second file, which is args[2]. In the other calls the missing set comes
        // right after the command.
        const std::string& named = args[0] == "diff" ? args[2] : args[1];
        EXPECT_EQ(r.Code, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, "yart-rules: Не удалось открыть файл " + named + ": нет такого файла\n");
    }
    EXPECT_FALSE(fs::exists(Path("x.html")));
}

TEST_F(Tool, AFileThatCannotBeReadSaysWhy) {
    // ExpectOneErrorLine compares only the start of the message, but also demands code 2, an empty
    // standard output and exactly one line end, so the rest of the line may vary while a second
    // line may not appear.
    ExpectOneErrorLine(Run({"info", dir_.string()}),
                       "yart-rules: Не удалось открыть файл " + dir_.string() + ": это папка");
    if (::geteuid() != 0) {  // root reads every file
        WriteFile(Path("locked.rules"), TRuleSet().SaveToBytes());
        // Without permissions even the owner cannot open the file. TearDown can still delete it,
        // because removing a name needs write access to the folder and not to the file.
        fs::permissions(Path("locked.rules"), fs::perms::none);
        ExpectOneErrorLine(
            Run({"export", Path("locked.rules").string()}),
            "yart-rules: Не удалось открыть файл " + Path("locked.rules").string() + ": ");
    }
    // The expected start ends at the colon and leaves the reason open. import reads JSON and not a
    // rule set, yet the sentence before the reason is the same.
    ExpectOneErrorLine(Run({"import", Path("none.json").string(), "-o", Path("x.rules").string()}),
                       "yart-rules: Не удалось открыть файл " + Path("none.json").string() + ": ");
}

TEST_F(Tool, ARefusedImportWritesNothing) {
    TRuleSet rs;
    FillRichRuleSet(rs);
    auto j = nlohmann::ordered_json::parse(ExportRuleSet(rs));
    // A string takes the place of a number, though its text is numeric: import must not convert
    // "5" to 5. The message names the place as a path with an index that starts at 0.
    j["Attributes"]["Elements"][0]["Code"] = "5";
    WriteFile(Path("bad.json"), j.dump());
    const std::string message = "yart-rules: Attributes.Elements[0].Code: expected an integer\n";

    TResult r = Run({"import", Path("bad.json").string(), "-o", Path("new.rules").string()});
    EXPECT_EQ(r.Code, 2);
    EXPECT_EQ(r.Err, message);
    // The exact listing shows that neither new.rules nor any file under another name was created.
    EXPECT_EQ(Listing(), std::vector<std::string>{"bad.json"});

    // The second round has an existing output, which must keep its three bytes: the target may not
    // be truncated before the input has been accepted.
    WriteFile(Path("old.rules"), "old");
    r = Run({"import", Path("bad.json").string(), "-o", Path("old.rules").string()});
    EXPECT_EQ(r.Err, message);
    EXPECT_EQ(ReadFile(Path("old.rules")), "old");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"bad.json", "old.rules"}));
}

// A large import is read on several threads, the text of a file given back as it is read: the
// set is the same, and a fault met late, after much was given back, is told as the plain reading
// tells it, whether the text came from a file or from the standard input.
TEST_F(Tool, ALargeImportIsTheSameSetAndTellsItsFirstFault) {
    auto rs = GenerateRuleSet(12000);
    const std::string json = ExportRuleSet(*rs);
    // If the generator ever gave a smaller set, the test would stop here instead of passing
    // without having reached the threaded reading.
    ASSERT_GT(json.size(), size_t{4} << 20);  // large enough to be read on several threads
    WriteFile(Path("big.json"), json);
    TResult r = Run({"import", Path("big.json").string(), "-o", Path("big.rules").string()});
    ASSERT_EQ(r.Code, 0) << r.Err;
    // Comparing inside EXPECT_TRUE keeps a failure short, as EXPECT_EQ would print both byte
    // strings, each of them large.
    EXPECT_TRUE(ReadFile(Path("big.rules")) == rs->SaveToBytes());

    auto j = nlohmann::ordered_json::parse(json);
    auto& spells = j["Spells"]["Elements"];
    // The fault sits in the last spell, so all the spells before it are read without one. Its
    // index is the count less one: with 500 spells the message would name Spells.Elements[499].
    spells.back()["Circle"] = "3";
    WriteFile(Path("bad.json"), j.dump(2));
    const std::string message = "yart-rules: Spells.Elements[" + std::to_string(spells.size() - 1) +
                                "].Circle: expected an integer\n";
    r = Run({"import", Path("bad.json").string(), "-o", Path("bad.rules").string()});
    EXPECT_EQ(r.Code, 2);
    EXPECT_EQ(r.Err, message);
    // The argument "-" makes import read standard input, and StdinPath makes Run put bad.json
    // there before the program starts. The expected message is the same because it names a JSON
    // path and no file.
    TRunOptions fromInput;
    fromInput.StdinPath = Path("bad.json").string();
    r = Run({"import", "-", "-o", Path("bad.rules").string()}, fromInput);
    EXPECT_EQ(r.Err, message);
    // Both refused runs were given this same output name, so one check at the end covers them
    // both.
    EXPECT_FALSE(fs::exists(Path("bad.rules")));
}

TEST_F(Tool, ValidateListsTheFaultsOfANewSet) {
    const std::string file = Path("new.rules").string();
    ASSERT_EQ(Run({"new", file}).Code, 0);
    const std::string before = ReadFile(file);

    TResult text = Run({"validate", file});
    // Code 1 tells that the set was read and has faults, unlike code 2, which the other tests
    // expect when a command could not do its work.
    EXPECT_EQ(text.Code, 1);
    EXPECT_EQ(text.Err, "");
    EXPECT_EQ(text.Out,
              "[Правила] Проверка ссылок...\n"
              "[Правила] Проверка элементов правил...\n"
              "[Общие] Не выбрано умение ношения брони\n"
              "[Общие] Не выбрано умение критического удара\n"
              "[Общие] Не выбрано умение уклонения\n"
              "[Общие] Не выбрано натуральное оружие (голова)\n"
              "[Общие] Не выбрано натуральное оружие (рука)\n"
              "[Общие] Не выбрано натуральное оружие (нога)\n"
              "[Общие] Нет ни одной расы\n"
              "[Общие] Нет ни одного класса\n"
              "[Правила] Неудача. В текущем наборе правил обнаружено 8 ошибок\n");
    // The option stands before the file here and its value is a separate word, while the next call
    // puts it last and joins the value with "=". Both orders and both spellings have to work, and
    // text has to be the default format.
    EXPECT_EQ(Run({"validate", "--format", "text", file}).Out, text.Out);

    TResult json = Run({"validate", file, "--format=json"});
    EXPECT_EQ(json.Code, 1);
    const auto report = nlohmann::ordered_json::parse(json.Out);
    EXPECT_EQ(report["ok"], false);
    EXPECT_EQ(report["errors"], 8);
    // Two headings, eight faults and the closing line make 11, the same lines as in the text
    // output. It is an ASSERT because the lines below index into the array.
    ASSERT_EQ(report["messages"].size(), 11u);
    EXPECT_EQ(report["messages"][0], nlohmann::ordered_json::parse(
                                         R"({"text": "[Правила] Проверка ссылок...", "check": 0,
                                             "kind": 0, "node": 0, "subnode": 0})"));
    // Index 4 is the third fault: the headings take 0 and 1, the armour and critical strike
    // messages 2 and 3. ordered_json compares members in order, so the sequence text, check, kind,
    // node, subnode is part of what is tested.
    EXPECT_EQ(report["messages"][4], nlohmann::ordered_json::parse(
                                         R"({"text": "[Общие] Не выбрано умение уклонения",
                                             "check": 54, "kind": 20, "node": 0, "subnode": 0})"));
    EXPECT_EQ(ReadFile(file), before);
}

TEST_F(Tool, ValidateRepairsReferencesInMemoryOnly) {
    TRuleSet rs;  // a set without faults, but for a demand of a skill that is gone
    rs.SkillGroups.AddNew()->Name = W("Боевые");
    TSkill* skill = rs.Skills.AddNew();
    skill->Name = W("Меч");
    // References with the value 1 in this set point to the only element of their list. The six
    // choices below, with one race and one class, answer the eight faults that validate reports
    // for a new set.
    skill->SkillGroup = 1;
    rs.ArmorSkill = rs.CritSkill = rs.DodgeSkill = 1;
    rs.Weapons.AddNew()->Name = W("Кулак");
    rs.NaturalHand = rs.NaturalFoot = rs.NaturalHead = 1;
    rs.Races.AddNew()->Name = W("Человек");
    rs.Classes.AddNew()->Name = W("Воин");
    TSpell* spell = rs.Spells.AddNew();
    spell->Name = W("Огонь");
    // No skill has the number 99, so this is the one dangling reference that the check has to find
    // and count.
    spell->AddDemand(99, 1);
    const std::string bytes = rs.SaveToBytes();
    WriteFile(Path("a.rules"), bytes);

    TResult text = Run({"validate", Path("a.rules").string()});
    // A cleared reference is reported but not counted as an error, so the code is 0 and "errors"
    // in the JSON report is 0 as well.
    EXPECT_EQ(text.Code, 0);
    EXPECT_EQ(text.Out,
              "[Правила] Проверка ссылок...\n"
              "[Правила] Уничтожено / очищено 1 ссылок на несуществующие элементы.\n"
              "[Правила] Проверка элементов правил...\n"
              "[Правила] ОК. В текущем наборе правил ошибок не обнаружено\n");
    TResult json = Run({"validate", Path("a.rules").string(), "--format", "json"});
    EXPECT_EQ(json.Code, 0);
    const auto report = nlohmann::ordered_json::parse(json.Out);
    EXPECT_EQ(report["ok"], true);
    EXPECT_EQ(report["errors"], 0);
    EXPECT_EQ(report["messages"].size(), 4u);
    // The stored demand still names skill 99: the repair may touch only the set in memory.
    EXPECT_EQ(ReadFile(Path("a.rules")), bytes);
}

TEST_F(Tool, BookWritesThePageOfTheSetAsRead) {
    TRuleSet rs;
    FillRichRuleSet(rs);
    const std::string bytes = rs.SaveToBytes();
    WriteFile(Path("a.rules"), bytes);
    // The expected page is made from a set loaded from the same bytes and not from rs, so anything
    // that saving changes is on both sides of the comparison.
    TRuleSet read;  // the page shows the set as the file holds it, validated on a copy
    ASSERT_TRUE(read.LoadFromBytes(bytes));
    const std::string page = RuleBook(read);

    TResult r = Run({"book", Path("a.rules").string(), "-o", Path("a.html").string()});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");
    EXPECT_EQ(ReadFile(Path("a.html")), page);
    EXPECT_EQ(ReadFile(Path("a.rules")), bytes);
    // The expected page comes from RuleBook itself, so the comparison above would hold even if the
    // name were missing. This line ties the page's title to the set.
    EXPECT_NE(page.find("<title>Набор «Тест»</title>"), std::string::npos);

    // An existing page is replaced; nothing else is left in the folder.
    WriteFile(Path("b.html"), "old");
    ASSERT_EQ(Run({"book", Path("a.rules").string(), "-o", Path("b.html").string()}).Code, 0);
    EXPECT_EQ(ReadFile(Path("b.html")), page);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"a.html", "a.rules", "b.html"}));
}

TEST_F(Tool, BookFaultsWriteNothing) {
    WriteFile(Path("a.rules"), TRuleSet().SaveToBytes());
    WriteFile(Path("old.html"), "old");
    WriteFile(Path("bad.rules"), "not a rule set");
    // One input is missing and the other is no rule set. Each is run against an output that
    // already exists, so a command that opened its output before reading its input would be caught
    // by the check of old.html.
    for (const char* name : {"missing.rules", "bad.rules"}) {
        TResult r = Run({"book", Path(name).string(), "-o", Path("old.html").string()});
        EXPECT_EQ(r.Code, 2) << name;
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, std::string(name) == "bad.rules"
                             ? NotLoadable(Path(name))
                             : "yart-rules: Не удалось открыть файл " + Path(name).string() +
                                   ": нет такого файла\n");
    }
    EXPECT_EQ(ReadFile(Path("old.html")), "old");
    // The input is good here, so the only possible fault is the output folder, which the program
    // is expected not to create.
    const fs::path nowhere = Path("no/such/folder/a.html");
    ExpectOneErrorLine(Run({"book", Path("a.rules").string(), "-o", nowhere.string()}),
                       "yart-rules: Не удалось создать файл " + nowhere.string() + ": ");
    const std::vector<std::pair<std::vector<std::string>, std::string>> usage = {
        {{"book", Path("a.rules").string()}, "book: missing -o OUT"},
        {{"book", "-o", Path("x.html").string()}, "book: missing FILE"},
        {{"book", "a", "b", "-o", "x"}, "book: unexpected argument 'b'"},
        {{"book", "a", "--format", "json"}, "unknown option '--format' for book"},
    };
    for (const auto& [args, message] : usage) {
        TResult r = Run(args);
        EXPECT_EQ(r.Code, 2) << message;
        EXPECT_EQ(r.Err, "yart-rules: " + message + "\n");
    }
    // After all the refused calls the folder holds just the three files written above; x.html,
    // named as the output of a call without FILE, is not among them.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"a.rules", "bad.rules", "old.html"}));
}

TEST_F(Tool, NewWithTheKernel) {
    const std::string file = Path("kernel.rules").string();
    TResult made = Run({"new", "--kernel", file});
    ASSERT_EQ(made.Code, 0) << made.Err;
    TRuleSet loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file));
    TRuleSet expected;
    BuildStandardKernel(expected);
    // The base version and the stamp are set on the expected set after the kernel is built. The
    // stamp is random and therefore copied from the file, while the base version is a fixed text
    // that new --kernel must store.
    expected.BaseVersion = W("ядро 2.01");
    expected.Stamp = loaded.Stamp;
    EXPECT_EQ(ReadFile(file), expected.SaveToBytes());

    const std::string info = Run({"info", file}).Out;
    // The line ends on both sides make the search match a whole line: "\nTraits: 35\n" is not
    // found in "Traits: 350", nor at the end of a longer field name.
    EXPECT_NE(info.find("\nBaseVersion: ядро 2.01\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nAttributes: 124\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nTraits: 35\n"), std::string::npos) << info;

    // The kernel also has to survive the way through JSON and back unchanged, in addition to the
    // small set used in the export and import test.
    ASSERT_EQ(Run({"export", file, "-o", Path("kernel.json").string()}).Code, 0);
    ASSERT_EQ(Run({"import", Path("kernel.json").string(), "-o", Path("copy.rules").string()}).Code,
              0);
    EXPECT_EQ(ReadFile(Path("copy.rules")), ReadFile(file));
}

TEST_F(Tool, WriteFailuresAreReported) {
    const fs::path nowhere = Path("no/such/folder/a.rules");
    ExpectOneErrorLine(Run({"new", nowhere.string()}),
                       "yart-rules: Не удалось создать файл " + nowhere.string() + ": ");
    WriteFile(Path("a.rules"), TRuleSet().SaveToBytes());
    ExpectOneErrorLine(Run({"export", Path("a.rules").string(), "-o", nowhere.string()}),
                       "yart-rules: Не удалось создать файл " + nowhere.string() + ": ");
    for (const char* command : {"info", "export"}) {
        // /dev/full opens without trouble and fails every write for lack of space. Buffered output
        // may show this only when it is flushed, so a short text such as that of info needs its
        // final flush checked too.
        TResult full = Run({command, Path("a.rules").string()}, "/dev/full");
        EXPECT_EQ(full.Code, 2) << command;
        EXPECT_EQ(full.Err, "yart-rules: cannot write to standard output\n");
    }
}

// ---- what is not a regular file -----------------------------------------------------------------

// Inputs that are no regular file are refused at once, with the reason in Russian: a FIFO (whose
// reading would wait for a writer for ever), a device (/dev/zero would be read until memory runs
// out), a folder.
TEST_F(Tool, OnlyRegularFilesAreRead) {
    // Nobody writes to this FIFO, so a program that opened it for plain reading would block. Run
    // would then kill it after a minute, and the code would stay -1 instead of 2.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    fs::create_directory(Path("folder"));
    const std::string fifo = "это именованный канал, а не обычный файл";
    const std::string device = "это символьное устройство, а не обычный файл";
    struct TCase {
        std::string Input;
        std::string Reason;
    };
    std::vector<TCase> cases = {
        {Path("fifo").string(), fifo},
        {"/dev/zero", device},
        {Path("folder").string(), "это папка"},
    };
    // Making a device node needs root, so without it only /dev/zero stands for the devices. On
    // Linux the numbers 1 and 5 belong to that same device, so the file type must count here and
    // not a path under /dev.
    if (::geteuid() == 0) {  // a device node of our own, as a file of the folder
        ASSERT_EQ(::mknod(Path("zero").c_str(), S_IFCHR | 0644, ::makedev(1, 5)), 0);
        cases.push_back({Path("zero").string(), device});
    }
    for (const auto& c : cases) {
        // import is among the commands because it reads JSON and not a rule set, and it has to
        // give the same reasons for the same inputs.
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"info", c.Input},
                                                   {"validate", c.Input},
                                                   {"export", c.Input},
                                                   {"import", c.Input, "-o", Path("x").string()}}) {
            SCOPED_TRACE(args[0] + " " + c.Input);
            TResult r = Run(args);
            EXPECT_EQ(r.Code, 2);
            EXPECT_EQ(r.Out, "");
            EXPECT_EQ(r.Err,
                      "yart-rules: Не удалось открыть файл " + c.Input + ": " + c.Reason + "\n");
        }
    }
    // x was the output of the import calls, and a refused input must not leave it behind.
    EXPECT_FALSE(fs::exists(Path("x")));
}

// A file name that is not UTF-8 is shown with those bytes as \xHH.
TEST_F(Tool, NamesThatAreNotUtf8AreEscaped) {
    // The byte FF does not occur in UTF-8, and C3 opens a two-byte sequence that "(" cannot
    // continue. Both are therefore escaped one by one, while "(" is kept as an ordinary character
    // and not swallowed with the broken sequence.
    const std::string odd = Path("\xFF\xC3(.rules").string();
    const std::string shown = Path("\\xff\\xc3(.rules").string();
    WriteFile(odd, "not a rule set");
    EXPECT_EQ(Run({"info", odd}).Err,
              "yart-rules: Файл " + shown +
                  " не является файлом набора правил ЯРТ или поврежден! Загрузка невозможна\n");
    // The same name is used again for a folder, to reach the message about a file that cannot be
    // opened, which must escape the name in the same way.
    fs::remove(odd);
    fs::create_directory(odd);
    EXPECT_EQ(Run({"export", odd}).Err,
              "yart-rules: Не удалось открыть файл " + shown + ": это папка\n");
    // Valid UTF-8 stays as it is.
    WriteFile(Path("файл.rules"), "not a rule set");
    EXPECT_EQ(Run({"info", Path("файл.rules").string()}).Err, NotLoadable(Path("файл.rules")));
}

// An output that is already there and is no regular file is written to as it is, never replaced
// by a regular file: a device node stays a device, a FIFO's reader gets the whole text, and
// /dev/stdout appended to a log adds to the log.
TEST_F(Tool, NonRegularTargetsAreWrittenInPlace) {
    TRuleSet rs;
    FillRichRuleSet(rs);
    WriteFile(Path("a.rules"), rs.SaveToBytes());
    const std::string json = ExportRuleSet(rs);
    WriteFile(Path("a.json"), json);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        // The numbers 1 and 3 are those of the null device on Linux. What is written there is
        // lost, so for this target only the exit code, the file type and the listing can be
        // checked.
        ASSERT_EQ(::mknod(Path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    }

    struct TCase {
        std::vector<std::string> Args;  // the output is the last one
        std::string Expected;           // what the output's reader gets
    };
    std::vector<TCase> cases;
    for (const char* target : {"fifo", "null"}) {
        // Without root the node was not created above, so its cases are left out.
        if (!root && std::string(target) == "null") continue;
        const std::string out = Path(target).string();
        cases.push_back({{"export", Path("a.rules").string(), "-o", out}, json});
        cases.push_back({{"import", Path("a.json").string(), "-o", out}, rs.SaveToBytes()});
        cases.push_back({{"new", out}, ""});  // a new set's stamp is random: only its size
    }
    // Taken once the FIFO and the node exist, so each run is compared with the full set of names
    // that belong in the folder.
    const auto before = Listing();
    for (const auto& c : cases) {
        const std::string out = c.Args.back();
        SCOPED_TRACE(c.Args[0] + " -> " + out);
        const bool fifo = out == Path("fifo").string();
        std::string got;
        std::thread reader;
        // Opening a FIFO blocks until its other end is opened too, so the reader has to run beside
        // the child: reading before Run or after it would wait for ever. The thread writes to got
        // by reference, so got may not be touched before the join.
        if (fifo) reader = std::thread([&] { got = ReadFile(out); });
        TResult r = Run(c.Args);
        if (fifo) {
            // Should the program not have opened the FIFO, a writer's open and close lets the
            // reader end instead of waiting for ever.
            if (int fd = ::open(out.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
            // From here on got is complete and no longer shared with the thread.
            reader.join();
        }
        EXPECT_EQ(r.Code, 0) << r.Err;
        EXPECT_EQ(r.Out + r.Err, "");
        struct stat st {};
        ASSERT_EQ(::stat(out.c_str(), &st), 0);
        // Had the program put a finished file in place of the target, stat would now show a
        // regular file.
        EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode));
        if (fifo) {
            if (c.Args[0] == "new") {
                // Only the stamp may differ from a default set, and its value is not expected to
                // change the length of the saved bytes, so the sizes are compared.
                EXPECT_EQ(got.size(), TRuleSet().SaveToBytes().size());
            } else {
                EXPECT_EQ(got, c.Expected);
            }
        }
        EXPECT_EQ(Listing(), before);  // no file left beside it
    }

    // All three names lead to descriptor 1 of the child. On Linux, opening one of them anew gives
    // a separate open file that starts at offset 0 without the append mode, so writing there would
    // overwrite the log.
    for (const char* stdoutName : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        SCOPED_TRACE(stdoutName);
        // The log is written afresh for each name, so every round starts with the one earlier
        // line. Its path is given to Run, which then does not read it back, hence the direct
        // ReadFile below.
        WriteFile(Path("log"), "previous\n");
        TResult r = Run({"export", Path("a.rules").string(), "-o", stdoutName},
                        TRunOptions{Path("log").string(), true});
        EXPECT_EQ(r.Code, 0) << r.Err;
        EXPECT_EQ(ReadFile(Path("log")), "previous\n" + json);
    }
}

// Import refuses what it could not store and read back unchanged, naming the JSON path; nothing
// is written then.
TEST_F(Tool, ImportRefusesWhatTheFileWouldChange) {
    TRuleSet rs;
    FillRichRuleSet(rs);
    const std::string json = ExportRuleSet(rs);
    auto old = nlohmann::ordered_json::parse(json);
    // The rest of the set stays as it was, with a CritSkill other than 0. A file of this version
    // would lose that value silently, so import has to refuse the set instead.
    old["Version"] = "100";
    auto empty = nlohmann::ordered_json::parse(json);
    empty["Weapons"]["Elements"][0]["Name"] = "";
    // The length 8 counts the NUL and the seven letters after it; without it the string would end
    // at the NUL and be empty. Bytes are counted from 1, so behind a text of 100 bytes the NUL is
    // reported as byte 101.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {json + std::string("\0garbage", 8),
         "a NUL byte is not JSON (byte " + std::to_string(json.size() + 1) + ")"},
        {old.dump(),
         "CritSkill: must be 0: a file whose Version is 100 or below (100) does not "
         "keep it"},
        {empty.dump(),
         "Weapons.Elements[0].Name: must not be empty: the file reads an empty text "
         "back as \"Новый\""},
    };
    for (const auto& [text, message] : cases) {
        WriteFile(Path("in.json"), text);
        TResult r = Run({"import", Path("in.json").string(), "-o", Path("out.rules").string()});
        EXPECT_EQ(r.Code, 2);
        EXPECT_EQ(r.Err, "yart-rules: " + message + "\n");
        EXPECT_FALSE(fs::exists(Path("out.rules")));
    }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang tells of the sanitizer through __has_feature. The test for that name stands in an #if of
// its own, because a compiler without it could not parse the call in the same condition.
#define YART_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro instead. Where both conditions hold, the second definition is identical
// to the first, which the preprocessor allows.
#define YART_TEST_ASAN 1
#endif

// Running out of memory ends the program with its one line and exit code 2, never an abort: here
// an import whose text alone takes more memory than the limit leaves.
TEST_F(Tool, OutOfMemoryIsACleanError) {
#ifdef YART_TEST_ASAN
    GTEST_SKIP() << "the address sanitizer needs far more address space than any limit here";
#else
    TRuleSet rs;
    // 48 << 20 is 50331648 characters, so the exported JSON is at least that many bytes long. The
    // set is built and written by the test process, which has no limit.
    rs.Description.assign(size_t{48} << 20, 'x');
    WriteFile(Path("big.json"), ExportRuleSet(rs));
    TRunOptions limited;
    // 128 << 20 is 134217728 bytes. Run applies the limit in the child between fork and exec, so
    // it holds for the tool alone, and it counts the whole address space, the mapped program and
    // its libraries included.
    limited.AddressSpace = rlim_t{128} << 20;
    TResult r =
        Run({"import", Path("big.json").string(), "-o", Path("big.rules").string()}, limited);
    EXPECT_EQ(r.Code, 2);
    EXPECT_EQ(r.Err, "yart-rules: out of memory\n");
    // The failed import must not leave an output file, just as one refused for its content.
    EXPECT_FALSE(fs::exists(Path("big.rules")));
#endif
}

}  // namespace
