// yart-rules: the command-line tool over the rule-set core. It shows, checks, creates, exports and
// imports rule-set files; all text it reads or prints is UTF-8.
#include <sys/stat.h>

#include <iostream>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "uBook.h"
#include "uCommandLine.h"
#include "uCopyCommand.h"
#include "uFormulaCommands.h"
#include "uInput.h"
#include "uKernel.h"
#include "uOrderedTexts.h"
#include "uReferences.h"
#include "uReports.h"
#include "uRuleSetJson.h"
#include "uRuleSetType.h"
#include "uTableCommands.h"
#include "uValidation.h"

namespace {

constexpr std::string_view kUsage = R"(Usage: yart-rules COMMAND [ARGUMENTS]

Commands:
  info FILE                  print the general data and the element count of every list
  validate FILE [--format text|json] [--max-messages N]
                             check the rule set (references first) and print the messages
                             (at most N of them); FILE is not changed
  new [--kernel] OUT         save a new rule set to OUT; with --kernel it holds the standard
                             kernel 2.01 and the base version "ядро 2.01"
  export FILE [-o OUT] [--textconv]
                             write the whole rule set as JSON to OUT, or to standard output;
                             with --textconv a file that cannot be read prints one line with
                             the reason and exits 0 (for git's textconv)
  import JSON -o OUT         build a rule set from JSON (as export writes it) and save it to OUT
  refs FILE LIST CODE [--format text|json]
                             list every reference to the first element of LIST (Attributes,
                             Classes, Races, Perks, Traits, SkillGroups, Skills, Weapons,
                             Armors, Items, CritTables, Spells) whose code is CODE
  diff OLD NEW [--format text|json]
                             print what changed between two rule sets
  merge BASE OURS THEIRS -o OUT [--format text|json]
                             merge the changes of OURS and THEIRS to BASE into OUT (with
                             conflicts too: ours at each one); usable as a git merge driver:
                             yart-rules merge %O %A %B -o %A
  book FILE -o OUT.html      write the rule set as one readable, printable HTML page: the
                             general data, the validation's messages, every element with the
                             editor's captions, every reference a link
  graph FILE [--format text|json|dot]
                             print what formulas depend on: an edge from an attribute, skill or
                             spell to every attribute and skill its formulas name, then the
                             cycles ("! cycle: ..."); dot is for Graphviz (dot -Tsvg), cycles red;
                             exit 1 when there is a cycle
  rename-ident FILE LIST CODE NEW -o OUT [--format text|json]
                             give the attribute or skill (LIST Attributes or Skills) with code
                             CODE the Ident NEW, rewrite every formula that names the old Ident,
                             save to OUT and print the changes as diff prints them
  table FILE TABLE [-o OUT] [--separator ,|;|tab] [--bom] [--names] [--format csv|xlsx]
                             write a list (Weapons, ...) or an array of its elements
                             (Classes.Skills, Perks.Changes, Weapons.Attacks, CritTables.Events,
                             Spells.Demands) as a CSV table, or as a workbook (--format xlsx, or
                             OUT ending in .xlsx); --names adds the name of every element a code
                             names; --bom puts a byte order mark first
  update FILE TABLE CSV -o OUT [--separator ,|;|tab] [--dry-run] [--format text|json]
                             apply a table (CSV, or a workbook) to FILE and write the result to
                             OUT; lines are matched by Code, a line with an empty Code adds an
                             element; prints the changes as diff does; --dry-run writes nothing
  copy FROM INTO -o OUT ITEM... [--deps copy|clear] [--format text|json]
                             copy elements (ITEM is LIST:CODE) of FROM into INTO, with what
                             they refer to, and write the result to OUT
  help, --help               print this text
  --version                  print the version of yart-rules

Arguments after "--" are file names even when they start with "-". A FILE (of info, validate,
export, refs, diff, book, table, update, copy, ...), the JSON of import or the CSV of update
given as "-" is read from standard input, once per command. Only regular files are read; a
folder, a FIFO or a device is refused at once. A regular file is written through a temporary
file in the same folder, so a failed write leaves the old file as it was; when no file can be
made in that folder but the file itself may be written, it is overwritten in place and a line
on standard error says so. An existing target that is no regular file (a device, a FIFO,
/dev/stdout) is written to as it is.

info prints one "Key: value" line each, in this order:
  Version, Stamp, BaseVersion, Name, Author, Description, LevelName,
  ArmorSkill, CritSkill, DodgeSkill, NaturalHand, NaturalFoot, NaturalHead,
  CritFaultTable (the name of the critical-fault table),
  Attributes, Classes, Races, Perks, Traits, SkillGroups, Skills, Weapons, Armors, Items,
  CritTables, Spells (the number of elements in each list).
Numbers are decimal; the skill and weapon references are element codes, 0 for none. Version
and Stamp are shown as stored in the file. In texts a backslash reads \\, a line break \n,
a carriage return \r, a tab \t and any other control character \u00XX, so every value stays
on its line.

validate --format text (the default) prints the message lines as they are; --format json
prints {"ok": ..., "errors": N, "messages": [{"text", "check", "kind", "node", "subnode"}...]}.
With --max-messages N only the first N lines are printed, then, when lines were left out, a
line "Не показано сообщений: K" (in JSON, "omitted": K after the messages); "errors" and the exit
status still count every fault.

import refuses, naming the JSON path of the first fault (e.g.
Attributes.Elements[3].Code: expected an integer): a missing, unknown or repeated key, a value
of the wrong type, a number outside its field's range, a text Windows-1251 cannot hold or longer
than a file holds, an event list that is not exactly 20 rows, an attack name longer than 30
characters, an empty Version, bad JSON syntax or anything after the JSON value. It also refuses
what the file would give back changed: a text ending in U+0000, an empty text whose field reads
back as a default that is not empty (Name, Author, an element's Name, a formula of "0", ...),
and CritSkill, DodgeSkill or a natural weapon other than 0 with a Version of 100 or below.
Nothing is written then.

refs prints one line per reference, 'Weapons 8 "Лук": Attacks[0].Skill' (the general data as
'general: ArmorSkill'): the general data first, then the lists in the order above, elements in
list order, fields in the order of the JSON form; nothing when the element is not used. A
formula refers to an attribute or skill whose Ident is one of its names. --format json prints
{"target": {"list", "code", "name"}, "references": [{"list", "code", "name", "field"}...]}
(list, code and name null for the general data).

diff matches the elements of each list by code (the k-th with a code in OLD with the k-th in
NEW) and prints one line per change: "~ Weapons 8 "Лук": Attacks[0].Range: 10 -> 12" (values as
JSON), "~ Skills: LastCode: 11 -> 12", "+ Skills 12 "Ножи"", "- Weapons 7 "Меч"",
"* Skills: order"; nothing when the sets are equal. --format json prints
{"same": ..., "changes": [{"op", "list", "code", "name", "field", "old", "new"}...]}.

merge takes each value (a general field, a field of the critical-fault table, a top-level field
of an element) from the side that changed it; two different changes of one value, or a removal
against a change, are conflicts: they are printed ("! Weapons 8 "Лук": Price: base 10, ours 12,
theirs 15") and OUT is written all the same, with every change that does not conflict and ours'
value at each conflict (at a removal against a change, the element as ours has it), exit 1. Elements added on both sides with one code keep ours; theirs
takes the next free code ("> Skills: 12 -> 13") and what came from theirs names it by that code.
--format json prints {"merged": false, "conflicts": [...]} or {"merged": true, "renumbered":
[{"list", "old", "new"}...]}.

copy takes the items, then what they refer to (code fields and the names in formulas): a
dependency INTO has (the same code when both are standard, else the same name; a name INTO's
formulas know) is used, any other is copied too (--deps copy, the default) or its references
are set to 0 (--deps clear). The copies take the codes after each list's LastCode. It prints
"+ Weapons 12 "Лук" <- 8" per copy, "= Skills 5 "Луки" <- 3" per dependency used,
"- Weapons 12 "Лук": Attacks[0].CritTable: 3 -> 0" per reference set to 0, and "! ..." per
formula name the result does not know and per Ident INTO already had; --format json prints
{"copied": [...], "matched": [...], "cleared": [...], "warnings": [...]}.

Exit status: 0 success (validate: no fault; diff: equal), 1 validate found faults, diff found
differences, merge found conflicts, graph found a cycle, 2 any error; the reason
is one line on standard error starting with "yart-rules: ".
)";

// A Windows-1251 text of the rule set for an info line: UTF-8, with its control characters
// (the one C1 control that Windows-1251 yields, U+0098, included) as escapes.
std::string InfoText(std::string_view cp1251) {
    // The conversion comes first because OneLine expects UTF-8; raw Windows-1251 letters would
    // mostly come out as \xHH escapes.
    std::string line = OneLine(Cp1251ToUtf8(cp1251));
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        // C2 98 is the UTF-8 form of U+0098, which OneLine lets through as a valid sequence.
        // OneLine leaves well-formed UTF-8, where C2 can only be a lead byte, so the pair can't
        // match across two characters.
        if (line.compare(i, 2, "\xC2\x98") == 0) {
            out += "\\u0098";
            // Skips the second byte of the pair; the loop steps over the first.
            ++i;
        } else {
            out += line[i];
        }
    }
    return out;
}

// ---- the commands ------------------------------------------------------------------------------

int Info(const std::string& fileName) {
    auto rs = LoadRules(fileName);
    std::string out;
    // Both helpers append to one string, which is printed in a single step after every value has
    // been collected. The order of the calls below is the output order that the usage text
    // promises. Texts go through InfoText, so a line break inside a description can't split its
    // line.
    auto text = [&out](std::string_view key, std::string_view cp1251) {
        out.append(key).append(": ").append(InfoText(cp1251)).append("\n");
    };
    auto number = [&out](std::string_view key, int64_t value) {
        out.append(key).append(": ").append(std::to_string(value)).append("\n");
    };
    text("Version", rs->Version);
    number("Stamp", rs->Stamp);
    text("BaseVersion", rs->BaseVersion);
    text("Name", rs->Name);
    text("Author", rs->Author);
    text("Description", rs->Description);
    text("LevelName", rs->LevelName);
    number("ArmorSkill", rs->ArmorSkill);
    number("CritSkill", rs->CritSkill);
    number("DodgeSkill", rs->DodgeSkill);
    number("NaturalHand", rs->NaturalHand);
    number("NaturalFoot", rs->NaturalFoot);
    number("NaturalHead", rs->NaturalHead);
    text("CritFaultTable", rs->CritFaultTable.Name);
    number("Attributes", rs->Attributes.Count());
    number("Classes", rs->Classes.Count());
    number("Races", rs->Races.Count());
    number("Perks", rs->Perks.Count());
    number("Traits", rs->Traits.Count());
    number("SkillGroups", rs->SkillGroups.Count());
    number("Skills", rs->Skills.Count());
    number("Weapons", rs->Weapons.Count());
    number("Armors", rs->Armors.Count());
    number("Items", rs->Items.Count());
    number("CritTables", rs->CritTables.Count());
    number("Spells", rs->Spells.Count());
    std::cout << out;
    FlushStdout();
    return 0;
}

// maxMessages: how many lines of the message list are printed at most; all when negative.
int ValidateCommand(const std::string& fileName, bool asJson, int64_t maxMessages) {
    auto rs = LoadRules(fileName);  // the reference check repairs this copy only
    TMessageList messages;
    bool ok = Validate(*rs, &messages);
    rs.reset();  // the messages keep what they need
    // Progress, summary and reference lines carry the check 0.
    int64_t errors = 0;
    for (int32_t i = 0; i < messages.Count(); ++i)
        if (messages.Anchor(i).Check != 0) ++errors;
    const int32_t shown = maxMessages < 0 || maxMessages >= messages.Count()
                              ? messages.Count()
                              : static_cast<int32_t>(maxMessages);
    const int32_t omitted = messages.Count() - shown;
    // The lines are written one at a time, each made when it is written: the output repeats an
    // element's place on every line about it, which is no reason to hold it all in memory.
    if (asJson) {
        // One message a line keeps long lists readable.
        std::cout << "{\n  \"ok\": " << (ok ? "true" : "false") << ",\n  \"errors\": " << errors
                  << ",\n  \"messages\": [";
        for (int32_t i = 0; i < shown && std::cout; ++i) {
            const TAnchor& anchor = messages.Anchor(i);
            nlohmann::ordered_json message = {{"text", Cp1251ToUtf8(messages.Text(i))},
                                              {"check", anchor.Check},
                                              {"kind", anchor.Kind},
                                              {"node", anchor.Node},
                                              {"subnode", anchor.SubNode}};
            std::cout << (i == 0 ? "\n    " : ",\n    ") << message.dump();
        }
        std::cout << (shown == 0 ? "]" : "\n  ]");
        if (omitted > 0) std::cout << ",\n  \"omitted\": " << omitted;
        std::cout << "\n}\n";
    } else {
        std::string text;
        for (int32_t i = 0; i < shown && std::cout; ++i) {
            text.clear();
            messages.AppendText(i, text);
            std::cout << Cp1251ToUtf8(text) << '\n';
        }
        if (omitted > 0) std::cout << "Не показано сообщений: " << omitted << '\n';
    }
    FlushStdout();
    return ok ? 0 : 1;
}

// Without the kernel option a default-constructed set is saved. The save runs while the argument
// of NoteHowSaved is worked out, so a save that throws leaves no note behind.
int New(const std::string& outName, bool kernel) {
    TRuleSet rs;
    if (kernel) {
        BuildStandardKernel(rs);
        rs.BaseVersion = W("ядро 2.01");
    }
    NoteHowSaved(outName, rs.SaveToFile(outName));
    return 0;
}

// An output stream's buffer that hands every piece straight to a file being replaced; the JSON
// text arrives in large pieces, so it keeps no buffer of its own. A failure to write is raised
// through the stream (its bad bit raises).
class TAtomicFileBuf : public std::streambuf {
  public:
    // Keeps a reference, so the file must outlive the buffer; Export declares the file first, and
    // locals are destroyed in reverse order.
    explicit TAtomicFileBuf(TAtomicFile& file) : file_(file) {}

  protected:
    // Takes whole blocks. It reports all n bytes as written, because a failure is expected to
    // leave Write as an exception and not as a short count.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        file_.Write(std::string_view(s, static_cast<size_t>(n)));
        return n;
    }
    // No put area is ever set, so each single character the stream puts arrives here. An
    // end-of-file argument carries no character; not_eof turns it into a value that means success.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        char ch = traits_type::to_char_type(c);
        file_.Write(std::string_view(&ch, 1));
        return c;
    }

  private:
    TAtomicFile& file_;
};

// The JSON of a file streamed into a new file that replaces OUT: elements are read, written as
// JSON and saved as they come, so the set is never whole in memory. The JSON is made from the set
// file, which stays, and can be made again: it takes its place in one step as every save does,
// but is left to the system to write out to the disk in its own time. False, with OUT as it was,
// when this is not the way: OUT is no regular file to replace (the set must be known whole before
// such a target is written), it cannot be written (told after the input's faults), or the bytes
// are no rule-set file (told by the caller, which loads them).
bool ExportStreamed(const std::string& bytes, const std::string& outName) {
    struct stat st {};
    if (::stat(outName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
    std::optional<TAtomicFile> file;
    try {
        file.emplace(outName, TDurability::Unsynced);
    } catch (const TFileError&) {
        return false;
    }
    if (file->Mode() != TSaveMode::Atomic) return false;
    if (!ExportRuleFile(bytes, [&file](std::string_view piece) { file->Write(piece); }))
        return false;
    file->Commit();
    return true;
}

// textConv: for git's textconv, which gives up on the whole history at one failure: a file that
// cannot be read prints one line with the reason instead, and the export succeeds.
int Export(const std::string& fileName, const std::optional<std::string>& outName, bool textConv) {
    auto unreadable = [&](const std::exception& e) {
        if (!textConv) throw;
        const std::string line = "yart-rules: " + OneLine(e.what()) + "\n";
        if (outName) {
            SaveFile(*outName, line);
        } else {
            std::cout << line;
            FlushStdout();
        }
        return 0;
    };
    std::string bytes;
    try {
        bytes = ReadRuleFile(fileName);
    } catch (const std::exception& e) {
        return unreadable(e);
    }
    try {
        if (outName && ExportStreamed(bytes, *outName)) return 0;
    } catch (const TFileError&) {
        throw;  // the output's fault
    } catch (const std::exception& e) {
        return unreadable(e);
    }
    std::unique_ptr<TRuleSet> rs;
    try {
        rs = RulesOfBytes(bytes, fileName);
    } catch (const std::exception& e) {
        return unreadable(e);
    }
    FreeText(bytes);
    if (outName) {
        // Streamed in pieces: the JSON text of a huge set is several times its file and never
        // needs to be in memory as a whole.
        TAtomicFile file(*outName, TDurability::Unsynced);
        TAtomicFileBuf buf(file);
        std::ostream out(&buf);
        out.exceptions(std::ios::badbit);
        ExportRuleSet(*rs, out);
        file.Commit();
        NoteHowSaved(*outName, file.Mode());
    } else {
        ExportRuleSet(*rs, std::cout);
        FlushStdout();
    }
    return 0;
}

// Collects the messages before the output file is opened, then passes each piece of the page
// directly to the file. No stream stands between them, so an exception from Write goes straight up
// and Commit is not reached.
int Book(const std::string& fileName, const std::string& outName) {
    auto rs = LoadRules(fileName);
    const TMessageList messages = BookMessages(*rs);  // rs stays as read
    TAtomicFile file(outName);
    WriteRuleBook(*rs, messages, [&file](std::string_view piece) { file.Write(piece); });
    file.Commit();
    NoteHowSaved(outName, file.Mode());
    return 0;
}

constexpr size_t kSavePiece = size_t{4} << 20;

int Import(const std::string& jsonName, const std::string& outName) {
    // Read once, into a buffer with the room the reader needs after the text.
    const bool fromFile = !IsStandardInput(jsonName);
    auto read = [&] {
        std::string text = ReadInputFile(jsonName, JsonPadding);
        text.append(JsonPadding, ' ');
        return text;
    };
    std::string text = read();
    // Refusals name the JSON path. The text of a file, which can be read again, is given back
    // to the system as it is read; should it not be taken then, it is read again for the plain
    // reading that tells its first fault.
    std::unique_ptr<TRuleSet> rs;
    try {
        TImportWork work = TImportWork::For(text.size() - JsonPadding);
        work.MayForget = fromFile;
        rs = ImportPaddedRuleSet(text, text.size() - JsonPadding, MaxStoredText, work);
    } catch (const TJsonTextForgotten&) {
        FreeText(text);
        text = read();
        rs = ImportPaddedRuleSet(text, text.size() - JsonPadding, MaxStoredText, {0, false, 0});
    }
    FreeText(text);  // not needed any more
    // Saved a piece at a time as the pieces are made, and written out by a thread of its own
    // while the next ones are made: the file's bytes are never all in memory, and a piece's
    // memory, once written, is used again for a later one.
    TAtomicFile file(outName);
    {
        TOrderedTexts pieces(
            [&file](std::string& piece) {
                file.Write(piece);
                TWriter::GiveBack(std::move(piece));
            },
            1);
        TSaveInPieces save(*rs);
        bool done = false;
        while (!done) {
            done = save.Step(kSavePiece);
            for (std::string& piece : save.TakePieces())
                pieces.Add(std::move(piece));
        }
        pieces.Finish();
    }
    file.Commit();
    NoteHowSaved(outName, file.Mode());
    return 0;
}

int Refs(const TCommandLine& args, bool asJson) {
    ExpectFiles("refs", args, {"FILE", "LIST", "CODE"});
    const RuleList list = ListArgument("refs", args.Files[1]);
    const int32_t code = CodeArgument("refs", args.Files[2]);
    auto rs = LoadRules(args.Files[0]);
    const TAtom& target = *ElementAt(*rs, list, IndexOfCodeArgument("refs", *rs, list, code));
    const std::vector<TReferrer> found = FindReferences(*rs, TRefTarget::Of(list, target));
    Print(asJson ? RefsJson(*rs, list, target, found) : RefsText(*rs, found));
    return 0;
}

int Diff(const TCommandLine& args, bool asJson) {
    ExpectFiles("diff", args, {"OLD", "NEW"});
    auto older = LoadRules(args.Files[0]);
    auto newer = LoadRules(args.Files[1]);
    const std::vector<TDiffChange> changes = DiffRuleSets(*older, *newer);
    Print(asJson ? DiffJson(changes) : DiffText(changes));
    return changes.empty() ? 0 : 1;
}

int Merge(const TCommandLine& args, bool asJson) {
    ExpectFiles("merge", args, {"BASE", "OURS", "THEIRS"});
    const std::string& outName = RequiredOutput("merge", args);
    auto base = LoadRules(args.Files[0]);
    auto ours = LoadRules(args.Files[1]);
    auto theirs = LoadRules(args.Files[2]);
    // Written with conflicts too: every change that does not conflict, and ours at each conflict,
    // so that a merge driver leaves the best merge there is in the work tree.
    const TMergeResult result = MergeRuleSets(*base, *ours, *theirs);
    SaveFile(outName, result.Merged->SaveToBytes());
    Print(asJson ? MergeJson(result) : MergeText(result));
    return result.Conflicts.empty() ? 0 : 1;
}

// The options of a command; whether a "-" and a digit is a plain argument (a CODE) in place of
// an option. An unknown command is refused.
std::vector<TOption> OptionsOf(const std::string& command, bool& numbers) {
    numbers = command == "refs" || command == "rename-ident";
    if (command == "table" || command == "update") return TableOptions(command);
    std::vector<TOption> options = HelpOptions();
    auto add = [&options](std::vector<TOption> more) {
        options.insert(options.end(), more.begin(), more.end());
    };
    const TOption textOrJson = FormatOption({"text", "json"});
    if (command == "copy") {
        add(CopyOptions());
    } else if (command == "refs" || command == "diff") {
        add({textOrJson});
    } else if (command == "graph") {
        add({FormatOption({"text", "json", "dot"})});
    } else if (command == "rename-ident" || command == "merge") {
        add({textOrJson, OutputOption()});
    } else if (command == "export") {
        add({OutputOption(), {"--textconv", ""}});
    } else if (command == "import" || command == "book") {
        add({OutputOption()});
    } else if (command == "validate") {
        TOption maxMessages{"--max-messages", "a number"};
        maxMessages.Check = [](const std::string& value) {
            const std::optional<int32_t> count = DecimalInt32(value);
            if (!count || *count < 0)
                throw TCommandError("--max-messages needs a number of 0 or more, not '" + value +
                                    "'");
        };
        add({textOrJson, maxMessages});
    } else if (command == "new") {
        add({{"--kernel", ""}});
    } else if (command != "info") {
        throw TCommandError("unknown command '" + command + "' (yart-rules --help lists them)");
    }
    return options;
}

// The one plain argument of a command that takes one.
const std::string& OneFile(const std::string& command, const TCommandLine& args,
                           std::string_view what) {
    ExpectFiles(command, args, {what});
    return args.Files.front();
}

int Run(const std::vector<std::string>& argv) {
    if (argv.empty()) throw TCommandError("no command given (yart-rules --help lists them)");
    const std::string& command = argv.front();
    if (command == "help" || command == "--help" || command == "-h") {
        Print(kUsage);
        return 0;
    }
    if (command == "--version") {
        Print("yart-rules " YART_VERSION "\n");
        return 0;
    }
    bool numbers = false;
    const std::vector<TOption> options = OptionsOf(command, numbers);
    const TCommandLine args =
        ParseCommandLine(command, {argv.begin() + 1, argv.end()}, options, numbers);
    if (args.Help()) {
        Print(kUsage);
        return 0;
    }
    const bool asJson = args.Optional("--format") == "json";
    if (command == "table") return TableCommand(args);
    if (command == "update") return UpdateCommand(args);
    if (command == "copy") return CopyCommand(args);
    if (command == "graph") return GraphCommand(args);
    if (command == "rename-ident") return RenameIdentCommand(args);
    if (command == "info") return Info(OneFile(command, args, "FILE"));
    if (command == "refs") return Refs(args, asJson);
    if (command == "diff") return Diff(args, asJson);
    if (command == "merge") return Merge(args, asJson);
    if (command == "validate") {
        const std::string* maxMessages = args.Value("--max-messages");
        return ValidateCommand(OneFile(command, args, "FILE"), asJson,
                               maxMessages ? *DecimalInt32(*maxMessages) : -1);
    }
    if (command == "new") return New(OneFile(command, args, "OUT"), args.Has("--kernel"));
    if (command == "export")
        return Export(OneFile(command, args, "FILE"), args.Optional("-o"), args.Has("--textconv"));
    if (command == "book") {
        const std::string& fileName = OneFile(command, args, "FILE");
        return Book(fileName, RequiredOutput(command, args));
    }
    const std::string& jsonName = OneFile(command, args, "JSON");
    return Import(jsonName, RequiredOutput(command, args));
}

}  // namespace

// The single place where exceptions become one line on standard error and status 2. TUsageError
// and TFailure are treated alike here; the types differ only for the reader of the code.
int main(int argc, char** argv) {
    // Must come before the first input or output. The C++ streams then do their own buffering,
    // apart from C stdio, which makes many small writes cheaper.
    std::ios::sync_with_stdio(false);
    std::string error;
    try {
        // Leaves out the program name, so the first element Run sees is the command.
        return Run({argv + 1, argv + argc});
    } catch (const std::bad_alloc&) {
        // This handler has to stand before the one for std::exception, its base class, because the
        // first match wins; the library's own text for it would tell a user little.
        error = "out of memory";
    } catch (const std::exception& e) {
        error = e.what();
    }
    std::cout.flush();
    // Messages may quote file names and arguments, so OneLine is applied to the whole text here: a
    // line break in a name becomes \n and the error stays on one line.
    std::cerr << "yart-rules: " << OneLine(error) << std::endl;
    return 2;
}
