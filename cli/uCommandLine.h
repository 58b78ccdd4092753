// What every command of yart-rules shares: reading its command line, loading the rule sets it
// names (a FILE of "-" is the standard input), the messages for a set that cannot be loaded,
// saving with a note when the save could not be atomic, and printing to standard output.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "uFiles.h"
#include "uReferences.h"
#include "uRuleSetType.h"

// A fault of the command line or of a file, worded for the user: its text is the error line
// (after "yart-rules: ").
class TCommandError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// ---- the command line --------------------------------------------------------------------------

// An option a command takes.
struct TOption {
    std::string Name;   // "-o", "--format"
    std::string Needs;  // what its value is ("a file name"); empty for a flag, which takes none
    // Raises TCommandError for a value the option does not take; none: any value.
    std::function<void(const std::string& value)> Check = {};
    // A flag given a value ("--bom=x") is refused as taking none; else it is an unknown option.
    bool RefuseValue = false;
};

// An option whose value is one of a few: another value is refused as
// "unknown NOUN 'VALUE' (NEEDS)".
TOption ChoiceOption(std::string name, std::string_view noun, std::string needs,
                     std::vector<std::string> values);
// -o OUT.
TOption OutputOption();
// --format with the formats given, e.g. {"text", "json"}, named "text or json".
TOption FormatOption(const std::vector<std::string>& formats);
// --help and -h, flags.
std::vector<TOption> HelpOptions();

// The command line of one command: its plain arguments, and the options given with their values
// (a flag's value is empty).
struct TCommandLine {
    std::vector<std::string> Files;
    std::vector<std::pair<std::string, std::string>> Given;

    const std::string* Value(std::string_view name) const;
    std::optional<std::string> Optional(std::string_view name) const;
    bool Has(std::string_view name) const { return Value(name) != nullptr; }
    bool Help() const { return Has("--help") || Has("-h"); }
};

// Reads the arguments after the command's name. "--NAME=VALUE" gives a long option its value,
// else the next argument is the value; after "--" every argument is a plain one, as are "-" and,
// with `numbers`, a "-" followed by a digit ("-12"). Raises TCommandError for an option the
// command does not take, one given twice, one that lacks its value or has a value it does not take.
TCommandLine ParseCommandLine(const std::string& command, const std::vector<std::string>& args,
                              const std::vector<TOption>& options, bool numbers = false);

// The plain arguments of a command that takes a fixed number of them, named for the messages.
void ExpectFiles(const std::string& command, const TCommandLine& args,
                 const std::vector<std::string_view>& names);
// -o OUT, which the command needs.
const std::string& RequiredOutput(const std::string& command, const TCommandLine& args);

// An optional "-" and decimal digits within 32 bits, or nothing.
std::optional<int32_t> DecimalInt32(std::string_view text);
// A CODE argument of a command; anything else is refused.
int32_t CodeArgument(const std::string& command, std::string_view text);
// The list of a LIST argument; an unknown one is refused with the list keys.
RuleList ListArgument(const std::string& command, const std::string& key);
// "Attributes, Classes, ...": the list keys, in the rule tree's order.
std::string ListKeys();
// The index of the first element of the list with the code; none is refused.
int32_t IndexOfCodeArgument(const std::string& command, const TRuleSet& rs, RuleList list,
                            int32_t code);

// ---- files -------------------------------------------------------------------------------------

// "Файл FILE не является файлом набора правил ЯРТ или поврежден! Загрузка невозможна".
std::string NotLoadable(const std::string& fileName);

// The bytes of a rule-set file named on the command line, "-" for the standard input. A file that
// is not there, or cannot be read (no permission, a folder, a FIFO, a device), says why
// ("Не удалось открыть файл FILE: нет такого файла"), at once.
std::string ReadRuleFile(const std::string& fileName);
// The rule set of those bytes, read as the core's load reads it, without the editor's adjustments:
// the stored Version and Stamp stay as they are.
std::unique_ptr<TRuleSet> RulesOfBytes(std::string_view bytes, const std::string& fileName);
// Both in one.
std::unique_ptr<TRuleSet> LoadRules(const std::string& fileName);

// A save that could not be atomic is told of, as the editor tells it: the file was overwritten in
// place, as no new file could be made beside it.
void NoteHowSaved(const std::string& outName, TSaveMode mode);
// Writes OUT (atomically, for a regular file) and tells of a save that was not.
void SaveFile(const std::string& outName, std::string_view bytes);

// ---- output ------------------------------------------------------------------------------------

// Raises when standard output could not take what was written to it.
void FlushStdout();
// Prints text to standard output, flushed.
void Print(std::string_view text);

// Keeps a message on its one line and in UTF-8: control characters are written as escapes, and
// bytes that are not UTF-8 (of a file name given in another encoding) as \xHH.
std::string OneLine(std::string_view text);
