/*
 * Turns a command's arguments into file names and checked option values, reads rule sets, and
 * prints results and notices. A command's option list drives ParseCommandLine; its result then
 * passes through ExpectFiles, RequiredOutput and the argument converters before LoadRules reads a
 * file and builds the set. Bad arguments and bytes that do not load are thrown as TCommandError,
 * which main prints as one line before it exits with 2. A command must call ExpectFiles before it
 * indexes Files, since parsing puts no limit on their number.
 */
#include "uCommandLine.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <iostream>

#include "uInput.h"

// ---- the command line --------------------------------------------------------------------------

TOption ChoiceOption(std::string name, std::string_view noun, std::string needs,
                     std::vector<std::string> values) {
    // needs is copied here, not moved, because the check below captures it as well.
    TOption option{std::move(name), needs};
    // The check owns its copies of the noun and the values, so the option can outlive the
    // arguments it was built from.
    option.Check = [noun = std::string(noun), needs,
                    values = std::move(values)](const std::string& value) {
        for (const std::string& known : values)
            if (value == known) return;
        throw TCommandError("unknown " + noun + " '" + value + "' (" + needs + ")");
    };
    return option;
}

TOption OutputOption() {
    return {"-o", "a file name"};
}

TOption FormatOption(const std::vector<std::string>& formats) {
    std::string needs;
    // Three formats text, json, dot give "text, json or dot", two give "text or json", and a
    // single one stands alone.
    for (size_t i = 0; i < formats.size(); ++i)
        needs.append(i == 0 ? "" : i + 1 == formats.size() ? " or " : ", ").append(formats[i]);
    return ChoiceOption("--format", "format", needs, formats);
}

std::vector<TOption> HelpOptions() {
    // An empty second field marks a flag: the parser then takes no value for it.
    return {{"--help", ""}, {"-h", ""}};
}

// The pointer leads into Given, so it holds only while this object lives and Given is unchanged. A
// flag that was given yields an empty string, not null.
const std::string* TCommandLine::Value(std::string_view name) const {
    for (const auto& [option, value] : Given)
        if (option == name) return &value;
    return nullptr;
}

std::optional<std::string> TCommandLine::Optional(std::string_view name) const {
    const std::string* value = Value(name);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

TCommandLine ParseCommandLine(const std::string& command, const std::vector<std::string>& args,
                              const std::vector<TOption>& options, bool numbers) {
    TCommandLine parsed;
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is too short to be an option and stays a plain argument, the name of standard
        // input. With numbers set, "-5" is plain too, so a negative CODE needs no "--" before it.
        if (optionsEnd || arg.size() < 2 || arg[0] != '-' ||
            (numbers && arg[1] >= '0' && arg[1] <= '9')) {
            parsed.Files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        // Only long options split at "=", and at the first one: "--format=a=b" has the value
        // "a=b". "-o=x" is looked up whole.
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const TOption* option = nullptr;
        for (const TOption& known : options)
            if (known.Name == name) option = &known;
        const bool flag = option && option->Needs.empty();
        // A flag written with a value counts as unknown unless its RefuseValue is set; then the
        // more exact message below is given.
        if (!option || (flag && value && !option->RefuseValue))
            throw TCommandError("unknown option '" + arg + "' for " + command);
        if (flag) {
            if (value) throw TCommandError("option " + name + " takes no value");
            // A repeated flag is harmless and is kept once, while a repeated option with a value
            // is refused, as it would be unclear which value counts.
            if (!parsed.Has(name)) parsed.Given.emplace_back(name, std::string());
            continue;
        }
        if (parsed.Has(name)) throw TCommandError("option " + name + " given twice");
        if (!value) {
            if (i + 1 >= args.size())
                throw TCommandError("option " + name + " needs " + option->Needs);
            // The next argument is taken whatever it looks like, so "-o -" stores "-", and a "--"
            // in this place does not end the options.
            value = args[++i];
        }
        // The check runs before the value is stored, so commands may rely on it: validate
        // dereferences the parsed --max-messages without testing it again.
        if (option->Check) option->Check(*value);
        parsed.Given.emplace_back(name, std::move(*value));
    }
    return parsed;
}

void ExpectFiles(const std::string& command, const TCommandLine& args,
                 const std::vector<std::string_view>& names) {
    // The count given is also the index of the first missing name: with FILE, LIST, CODE expected
    // and one argument present, LIST is reported.
    if (args.Files.size() < names.size())
        throw TCommandError(command + ": missing " + std::string(names[args.Files.size()]));
    if (args.Files.size() > names.size())
        throw TCommandError(command + ": unexpected argument '" + args.Files[names.size()] + "'");
}

// The reference points into args, which must outlive its use.
const std::string& RequiredOutput(const std::string& command, const TCommandLine& args) {
    const std::string* out = args.Value("-o");
    if (!out) throw TCommandError(command + ": missing -o OUT");
    return *out;
}

std::optional<int32_t> DecimalInt32(std::string_view text) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    // The whole text must be the number: "12x" stops short of the end, "+5" and " 5" do not parse,
    // and 2147483648 is out of range. "-5" is accepted.
    if (text.empty() || error != std::errc() || ptr != end) return std::nullopt;
    return value;
}

int32_t CodeArgument(const std::string& command, std::string_view text) {
    const std::optional<int32_t> code = DecimalInt32(text);
    if (!code)
        throw TCommandError(command + ": CODE must be a decimal integer within 32 bits, not '" +
                            std::string(text) + "'");
    return *code;
}

std::string ListKeys() {
    std::string keys;
    // Relies on the RuleList values running from 0 to RuleListCount - 1 without gaps.
    for (int32_t i = 0; i < RuleListCount; ++i)
        keys.append(i == 0 ? "" : ", ").append(RuleListKey(static_cast<RuleList>(i)));
    return keys;
}

RuleList ListArgument(const std::string& command, const std::string& key) {
    const std::optional<RuleList> list = RuleListOfKey(key);
    if (!list) throw TCommandError(command + ": unknown list '" + key + "' (" + ListKeys() + ")");
    return *list;
}

int32_t IndexOfCodeArgument(const std::string& command, const TRuleSet& rs, RuleList list,
                            int32_t code) {
    // A negative index means that no element has the code, so callers get an index they can use
    // directly.
    const int32_t index = IndexOfCode(rs, list, code);
    if (index < 0)
        throw TCommandError(command + ": " + std::string(RuleListKey(list)) +
                            " has no element with code " + std::to_string(code));
    return index;
}

// ---- files -------------------------------------------------------------------------------------

std::string NotLoadable(const std::string& fileName) {
    return "Файл " + fileName + " не является файлом набора правил ЯРТ или поврежден! " +
           "Загрузка невозможна";
}

std::string ReadRuleFile(const std::string& fileName) {
    // A file that is not there, or is there but cannot be read (no permission, a folder, a FIFO,
    // a device), says why, at once: nothing but a regular file (or the standard input) is opened
    // and read.
    struct stat st {};
    // "-" is not looked up as a file name. Any stat failure other than a missing file is left to
    // ReadInputFile to report.
    if (!IsStandardInput(fileName) && ::stat(fileName.c_str(), &st) != 0 && errno == ENOENT)
        throw TCommandError("Не удалось открыть файл " + fileName + ": нет такого файла");
    return ReadInputFile(fileName);
}

// fileName only labels the set and the error; nothing is read from it. The set must not depend on
// bytes afterwards, since LoadRules passes a temporary.
std::unique_ptr<TRuleSet> RulesOfBytes(std::string_view bytes, const std::string& fileName) {
    auto ruleSet = std::make_unique<TRuleSet>();
    if (!ruleSet->LoadFromBytes(bytes)) throw TCommandError(NotLoadable(fileName));
    ruleSet->FileName = fileName;
    return ruleSet;
}

std::unique_ptr<TRuleSet> LoadRules(const std::string& fileName) {
    return RulesOfBytes(ReadRuleFile(fileName), fileName);
}

void NoteHowSaved(const std::string& outName, TSaveMode mode) {
    if (mode != TSaveMode::InPlace) return;
    // Standard output goes first so that the notice follows what was already printed when both
    // streams share a terminal.
    std::cout.flush();
    std::cerr << "yart-rules: " << OneLine(outName)
              << ": записан на месте, не атомарно: рядом с ним нельзя создать временный файл"
              << std::endl;
}

void SaveFile(const std::string& outName, std::string_view bytes) {
    // The write finishes before the notice is made, so a write that throws leaves no notice.
    NoteHowSaved(outName, WriteFileAtomically(outName, bytes));
}

// ---- output ------------------------------------------------------------------------------------

void FlushStdout() {
    // Buffered output can fail as late as the flush, so the stream is tested only after it.
    std::cout.flush();
    if (!std::cout) throw TCommandError("cannot write to standard output");
}

void Print(std::string_view text) {
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    FlushStdout();
}

namespace {

// The length of the UTF-8 sequence that starts a text, or 0 when it does not start with one.
size_t Utf8SequenceLength(std::string_view text) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    // The text must not be empty; OneLine passes only suffixes that hold at least one byte.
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
    // For example, E0 9F BF would spell U+07FF, which fits in two bytes, and ED A0 80 would spell
    // the surrogate U+D800; both are refused here.
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

}  // namespace

// Backslashes are escaped too, so a real line break and a literal "\n" in the text stay distinct.
// Valid UTF-8 is copied as it is, including the control U+0098, which InfoText escapes itself.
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
                // The loop's own increment steps over the last byte of the sequence.
                i += length - 1;
            } else {
                // Only the one bad byte is escaped, 0xFF as \xff, and decoding tries again at the
                // next byte.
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
