// yart-rules: the command-line tool over the rule-set core. It shows, checks, creates, exports and
// imports rule-set files; all text it reads or prints is UTF-8.
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <iostream>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "uBook.h"
#include "uCopyCommand.h"
#include "uFormulaCommands.h"
#include "uInput.h"
#include "uKernel.h"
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
export, refs, diff, book, ...) or JSON given as "-" is read from standard input, once per
command. Only regular files are read; a folder, a FIFO or a device is refused at once. A
regular file is written through a temporary file in the same folder, so a failed write leaves
the old file as it was; when no file can be made in that folder but the file itself may be
written, it is overwritten in place and a line on standard error says so. An existing target
that is no regular file (a device, a FIFO, /dev/stdout) is written to as it is.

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

// A fault of the command line itself.
class TUsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A fault already worded for the user.
class TFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The length of the UTF-8 sequence that starts a text, or 0 when it does not start with one.
size_t Utf8SequenceLength(std::string_view text) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || text.size() < length) return 0;
    // The second byte of a few leads has a narrower range (no overlong forms, no surrogates,
    // nothing above U+10FFFF).
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

// Keeps a message on its one line and in UTF-8: control characters are written as escapes, and
// bytes that are not UTF-8 (of a file name given in another encoding) as \xHH.
std::string OneLine(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) {
            if (size_t length = Utf8SequenceLength(text.substr(i)); length > 0) {
                out.append(text.substr(i, length));
                i += length - 1;
            } else {
                out += "\\x";
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            }
            continue;
        }
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (b < 0x20 || b == 0x7F) {
                    out += "\\u00";
                    out += kHex[b >> 4];
                    out += kHex[b & 0xF];
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// A Windows-1251 text of the rule set for an info line: UTF-8, with its control characters
// (the one C1 control that Windows-1251 yields, U+0098, included) as escapes.
std::string InfoText(std::string_view cp1251) {
    std::string line = OneLine(Cp1251ToUtf8(cp1251));
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        if (line.compare(i, 2, "\xC2\x98") == 0) {
            out += "\\u0098";
            ++i;
        } else {
            out += line[i];
        }
    }
    return out;
}

std::string NotLoadable(const std::string& fileName) {
    return "Файл " + fileName + " не является файлом набора правил ЯРТ или поврежден! " +
           "Загрузка невозможна";
}

// Reads a rule-set file as the core's load does, without the editor's adjustments: the stored
// Version and Stamp stay as they are. "-" reads the standard input.
std::unique_ptr<TRuleSet> LoadRules(const std::string& fileName) {
    struct stat st {};
    if (!IsStandardInput(fileName) && ::stat(fileName.c_str(), &st) != 0 &&
        (errno == ENOENT || errno == ENOTDIR))
        throw TFailure(NotLoadable(fileName));
    // A file that is there but cannot be read (no permission, a folder, a FIFO, a device) says
    // why, at once: nothing but a regular file is opened and read.
    std::string bytes = ReadInputFile(fileName);
    auto ruleSet = std::make_unique<TRuleSet>();
    if (!ruleSet->LoadFromBytes(bytes)) throw TFailure(NotLoadable(fileName));
    ruleSet->FileName = fileName;
    return ruleSet;
}

void FlushStdout() {
    std::cout.flush();
    if (!std::cout) throw TFailure("cannot write to standard output");
}

// ---- the command line --------------------------------------------------------------------------

struct TOptions {
    bool Output = false;       // -o OUT
    bool Format = false;       // --format text|json
    bool Kernel = false;       // --kernel
    bool Numbers = false;      // "-12" (a "-" and a digit) is an argument, not an option
    bool Dot = false;          // --format dot as well
    bool TextConv = false;     // --textconv
    bool MaxMessages = false;  // --max-messages N
};

struct TArgs {
    std::vector<std::string> Files;
    std::optional<std::string> Output;
    std::optional<std::string> Format;
    bool Kernel = false;
    bool TextConv = false;
    std::optional<std::string> MaxMessages;
    bool Help = false;
};

TArgs ParseArgs(const std::string& command, const std::vector<std::string>& args,
                const TOptions& allowed) {
    TArgs parsed;
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnd || arg.size() < 2 || arg[0] != '-' ||
            (allowed.Numbers && arg[1] >= '0' && arg[1] <= '9')) {
            parsed.Files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        auto takeValue = [&](std::optional<std::string>& slot, std::string_view what) {
            if (slot) throw TUsageError("option " + name + " given twice");
            if (!value) {
                if (i + 1 >= args.size())
                    throw TUsageError("option " + name + " needs " + std::string(what));
                value = args[++i];
            }
            slot = value;
        };
        if ((name == "--help" || name == "-h") && !value) {
            parsed.Help = true;
        } else if (name == "-o" && allowed.Output) {
            takeValue(parsed.Output, "a file name");
        } else if (name == "--format" && allowed.Format) {
            const std::string formats = allowed.Dot ? "text, json or dot" : "text or json";
            takeValue(parsed.Format, formats);
            if (*parsed.Format != "text" && *parsed.Format != "json" &&
                !(allowed.Dot && *parsed.Format == "dot"))
                throw TUsageError("unknown format '" + *parsed.Format + "' (" + formats + ")");
        } else if (name == "--kernel" && allowed.Kernel && !value) {
            parsed.Kernel = true;
        } else if (name == "--textconv" && allowed.TextConv && !value) {
            parsed.TextConv = true;
        } else if (name == "--max-messages" && allowed.MaxMessages) {
            takeValue(parsed.MaxMessages, "a number");
            const std::optional<int32_t> count = DecimalInt32(*parsed.MaxMessages);
            if (!count || *count < 0)
                throw TUsageError("--max-messages needs a number of 0 or more, not '" +
                                  *parsed.MaxMessages + "'");
        } else {
            throw TUsageError("unknown option '" + arg + "' for " + command);
        }
    }
    return parsed;
}

// The one file argument every command takes.
const std::string& OneFile(const std::string& command, const TArgs& args, std::string_view what) {
    if (args.Files.empty()) throw TUsageError(command + ": missing " + std::string(what));
    if (args.Files.size() > 1)
        throw TUsageError(command + ": unexpected argument '" + args.Files[1] + "'");
    return args.Files.front();
}

// ---- the commands ------------------------------------------------------------------------------

int Info(const std::string& fileName) {
    auto rs = LoadRules(fileName);
    std::string out;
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

// A save that could not be atomic is told of, as the editor tells it: the file was overwritten
// in place, as no new file could be made beside it.
void NoteHowSaved(const std::string& outName, TSaveMode mode) {
    if (mode != TSaveMode::InPlace) return;
    std::cout.flush();
    std::cerr << "yart-rules: " << OneLine(outName)
              << ": записан на месте, не атомарно: рядом с ним нельзя создать временный файл"
              << std::endl;
}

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
    explicit TAtomicFileBuf(TAtomicFile& file) : file_(file) {}

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        file_.Write(std::string_view(s, static_cast<size_t>(n)));
        return n;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        char ch = traits_type::to_char_type(c);
        file_.Write(std::string_view(&ch, 1));
        return c;
    }

  private:
    TAtomicFile& file_;
};

// textConv: for git's textconv, which gives up on the whole history at one failure: a file that
// cannot be read prints one line with the reason instead, and the export succeeds.
int Export(const std::string& fileName, const std::optional<std::string>& outName, bool textConv) {
    std::unique_ptr<TRuleSet> rs;
    try {
        rs = LoadRules(fileName);
    } catch (const std::exception& e) {
        if (!textConv) throw;
        const std::string line = "yart-rules: " + OneLine(e.what()) + "\n";
        if (outName) {
            NoteHowSaved(*outName, WriteFileAtomically(*outName, line));
        } else {
            std::cout << line;
            FlushStdout();
        }
        return 0;
    }
    if (outName) {
        // Streamed in pieces: the JSON text of a huge set is several times its file and never
        // needs to be in memory as a whole.
        TAtomicFile file(*outName);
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
    // Read once, into a buffer with the room the reader needs after the text (the standard
    // input, read as it comes, may be moved once to make that room).
    std::string text =
        IsStandardInput(jsonName) ? ReadInputFile(jsonName) : ReadWholeFile(jsonName, JsonPadding);
    const size_t size = text.size();
    text.append(JsonPadding, ' ');
    // Refusals name the JSON path.
    std::unique_ptr<TRuleSet> rs = ImportPaddedRuleSet(text, size);
    text = std::string();  // not needed any more
    // Saved a piece at a time as the pieces are made: the file's bytes are never all in memory.
    TAtomicFile file(outName);
    TSaveInPieces save(*rs);
    bool done = false;
    while (!done) {
        done = save.Step(kSavePiece);
        for (const std::string& piece : save.TakePieces())
            file.Write(piece);
    }
    file.Commit();
    NoteHowSaved(outName, file.Mode());
    return 0;
}

// The file arguments of a command that takes a fixed number of them.
void ExpectFiles(const std::string& command, const TArgs& args,
                 const std::vector<std::string_view>& names) {
    if (args.Files.size() < names.size())
        throw TUsageError(command + ": missing " + std::string(names[args.Files.size()]));
    if (args.Files.size() > names.size())
        throw TUsageError(command + ": unexpected argument '" + args.Files[names.size()] + "'");
}

void Print(const std::string& text) {
    std::cout << text;
    FlushStdout();
}

int Refs(const TArgs& args, bool asJson) {
    ExpectFiles("refs", args, {"FILE", "LIST", "CODE"});
    const std::string& listKey = args.Files[1];
    const std::optional<RuleList> list = RuleListOfKey(listKey);
    if (!list) {
        std::string keys;
        for (int32_t i = 0; i < RuleListCount; ++i)
            keys.append(i == 0 ? "" : ", ").append(RuleListKey(static_cast<RuleList>(i)));
        throw TUsageError("refs: unknown list '" + listKey + "' (" + keys + ")");
    }
    const std::optional<int32_t> code = DecimalInt32(args.Files[2]);
    if (!code)
        throw TUsageError("refs: CODE must be a decimal integer within 32 bits, not '" +
                          args.Files[2] + "'");
    auto rs = LoadRules(args.Files[0]);
    const TAtom* target = ElementAt(*rs, *list, IndexOfCode(*rs, *list, *code));
    if (!target)
        throw TFailure("refs: " + listKey + " has no element with code " + std::to_string(*code));
    const std::vector<TReferrer> found = FindReferences(*rs, TRefTarget::Of(*list, *target));
    Print(asJson ? RefsJson(*rs, *list, *target, found) : RefsText(*rs, found));
    return 0;
}

int Diff(const TArgs& args, bool asJson) {
    ExpectFiles("diff", args, {"OLD", "NEW"});
    auto older = LoadRules(args.Files[0]);
    auto newer = LoadRules(args.Files[1]);
    const std::vector<TDiffChange> changes = DiffRuleSets(*older, *newer);
    Print(asJson ? DiffJson(changes) : DiffText(changes));
    return changes.empty() ? 0 : 1;
}

int Merge(const TArgs& args, bool asJson) {
    ExpectFiles("merge", args, {"BASE", "OURS", "THEIRS"});
    if (!args.Output) throw TUsageError("merge: missing -o OUT");
    auto base = LoadRules(args.Files[0]);
    auto ours = LoadRules(args.Files[1]);
    auto theirs = LoadRules(args.Files[2]);
    // Written with conflicts too: every change that does not conflict, and ours at each conflict,
    // so that a merge driver leaves the best merge there is in the work tree.
    const TMergeResult result = MergeRuleSets(*base, *ours, *theirs);
    NoteHowSaved(*args.Output, WriteFileAtomically(*args.Output, result.Merged->SaveToBytes()));
    Print(asJson ? MergeJson(result) : MergeText(result));
    return result.Conflicts.empty() ? 0 : 1;
}

int Run(const std::vector<std::string>& argv) {
    if (argv.empty()) throw TUsageError("no command given (yart-rules --help lists them)");
    const std::string& command = argv.front();
    if (command == "help" || command == "--help" || command == "-h") {
        std::cout << kUsage;
        FlushStdout();
        return 0;
    }
    if (command == "--version") {
        std::cout << "yart-rules " << YART_VERSION << "\n";
        FlushStdout();
        return 0;
    }
    if (command == "table" || command == "update")
        return RunTableCommand(command, {argv.begin() + 1, argv.end()});
    if (command == "copy")
        return CopyCommand({argv.begin() + 1, argv.end()}, {LoadRules, NoteHowSaved, kUsage});
    TOptions allowed;
    if (command == "refs") {
        allowed.Format = true;
        allowed.Numbers = true;
    } else if (command == "diff") {
        allowed.Format = true;
    } else if (command == "graph") {
        allowed.Format = true;
        allowed.Dot = true;
    } else if (command == "rename-ident") {
        allowed.Format = true;
        allowed.Output = true;
        allowed.Numbers = true;
    } else if (command == "merge") {
        allowed.Format = true;
        allowed.Output = true;
    } else if (command == "export" || command == "import" || command == "book") {
        allowed.Output = true;
        allowed.TextConv = command == "export";
    } else if (command == "validate") {
        allowed.Format = true;
        allowed.MaxMessages = true;
    } else if (command == "new") {
        allowed.Kernel = true;
    } else if (command != "info") {
        throw TUsageError("unknown command '" + command + "' (yart-rules --help lists them)");
    }
    TArgs args = ParseArgs(command, {argv.begin() + 1, argv.end()}, allowed);
    if (args.Help) {
        std::cout << kUsage;
        FlushStdout();
        return 0;
    }
    if (command == "info") return Info(OneFile(command, args, "FILE"));
    if (command == "refs") return Refs(args, args.Format == "json");
    if (command == "diff") return Diff(args, args.Format == "json");
    if (command == "merge") return Merge(args, args.Format == "json");
    if (command == "graph" || command == "rename-ident") {
        const TCommandFiles files{LoadRules, [](const std::string& out, const std::string& bytes) {
                                      NoteHowSaved(out, WriteFileAtomically(out, bytes));
                                  }};
        const TCommandArgs given{args.Files, args.Output, args.Format.value_or("text")};
        return command == "graph" ? GraphCommand(given, files) : RenameIdentCommand(given, files);
    }
    if (command == "validate")
        return ValidateCommand(OneFile(command, args, "FILE"), args.Format == "json",
                               args.MaxMessages ? *DecimalInt32(*args.MaxMessages) : -1);
    if (command == "new") return New(OneFile(command, args, "OUT"), args.Kernel);
    if (command == "export")
        return Export(OneFile(command, args, "FILE"), args.Output, args.TextConv);
    if (command == "book") {
        const std::string& fileName = OneFile(command, args, "FILE");
        if (!args.Output) throw TUsageError("book: missing -o OUT");
        return Book(fileName, *args.Output);
    }
    const std::string& jsonName = OneFile(command, args, "JSON");
    if (!args.Output) throw TUsageError("import: missing -o OUT");
    return Import(jsonName, *args.Output);
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::string error;
    try {
        return Run({argv + 1, argv + argc});
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    } catch (const std::exception& e) {
        error = e.what();
    }
    std::cout.flush();
    std::cerr << "yart-rules: " << OneLine(error) << std::endl;
    return 2;
}
