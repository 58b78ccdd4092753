#include "uTableCommands.h"

#include <sys/stat.h>

#include <cerrno>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "uCsv.h"
#include "uDiff.h"
#include "uFiles.h"
#include "uReports.h"
#include "uRuleSetType.h"
#include "uTable.h"
#include "uWorkbook.h"

namespace {

class TCommandError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TTableArgs {
    std::vector<std::string> Files;
    std::optional<std::string> Output;
    std::optional<std::string> Separator;
    std::optional<std::string> Format;
    bool Bom = false;
    bool Names = false;
    bool DryRun = false;
};

TTableArgs Parse(const std::string& command, const std::vector<std::string>& args) {
    const bool table = command == "table";
    TTableArgs parsed;
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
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
        auto take = [&](std::optional<std::string>& slot, std::string_view what) {
            if (slot) throw TCommandError("option " + name + " given twice");
            if (!value) {
                if (i + 1 >= args.size())
                    throw TCommandError("option " + name + " needs " + std::string(what));
                value = args[++i];
            }
            slot = value;
        };
        auto flag = [&](bool& slot) {
            if (value) throw TCommandError("option " + name + " takes no value");
            slot = true;
        };
        if (name == "-o") {
            take(parsed.Output, "a file name");
        } else if (name == "--separator") {
            take(parsed.Separator, ", ; or tab");
            if (*parsed.Separator != "," && *parsed.Separator != ";" &&
                *parsed.Separator != "tab" && *parsed.Separator != "\t")
                throw TCommandError("unknown separator '" + *parsed.Separator + "' (, ; or tab)");
        } else if (name == "--format") {
            take(parsed.Format, table ? "csv or xlsx" : "text or json");
            const bool known = table ? *parsed.Format == "csv" || *parsed.Format == "xlsx"
                                     : *parsed.Format == "text" || *parsed.Format == "json";
            if (!known)
                throw TCommandError("unknown format '" + *parsed.Format + "' (" +
                                    (table ? "csv or xlsx" : "text or json") + ")");
        } else if (name == "--bom" && table) {
            flag(parsed.Bom);
        } else if (name == "--names" && table) {
            flag(parsed.Names);
        } else if (name == "--dry-run" && !table) {
            flag(parsed.DryRun);
        } else {
            throw TCommandError("unknown option '" + arg + "' for " + command);
        }
    }
    return parsed;
}

void ExpectFiles(const std::string& command, const TTableArgs& args,
                 const std::vector<std::string_view>& names) {
    if (args.Files.size() < names.size())
        throw TCommandError(command + ": missing " + std::string(names[args.Files.size()]));
    if (args.Files.size() > names.size())
        throw TCommandError(command + ": unexpected argument '" + args.Files[names.size()] + "'");
}

char SeparatorOf(const std::optional<std::string>& option, char otherwise) {
    if (!option) return otherwise;
    return *option == "tab" || *option == "\t" ? '\t' : (*option)[0];
}

const TTableInfo& TableNamed(const std::string& command, const std::string& name) {
    if (const TTableInfo* table = TableOfName(name)) return *table;
    std::string known;
    for (int32_t i = 0; i < RuleListCount; ++i)
        known.append(i == 0 ? "" : ", ").append(RuleListKey(static_cast<RuleList>(i)));
    for (const TTableInfo& table : ArrayTables())
        known.append(", ").append(table.Name);
    throw TCommandError(command + ": unknown table '" + name + "' (" + known + ")");
}

std::string NotLoadable(const std::string& fileName) {
    return "Файл " + fileName + " не является файлом набора правил ЯРТ или поврежден! " +
           "Загрузка невозможна";
}

// The bytes of a rule-set file, read as export reads it.
std::string RuleFileBytes(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        throw TCommandError(NotLoadable(fileName));
    return ReadWholeFile(fileName);
}

std::unique_ptr<TRuleSet> RulesOf(const std::string& bytes, const std::string& fileName) {
    auto rs = std::make_unique<TRuleSet>();
    if (!rs->LoadFromBytes(bytes)) throw TCommandError(NotLoadable(fileName));
    rs->FileName = fileName;
    return rs;
}

void Flush() {
    std::cout.flush();
    if (!std::cout) throw TCommandError("cannot write to standard output");
}

// A save that could not be atomic is told of, as the other commands tell it.
void NoteHowSaved(const std::string& outName, TSaveMode mode) {
    if (mode != TSaveMode::InPlace) return;
    std::cout.flush();
    std::cerr << "yart-rules: " << outName
              << ": записан на месте, не атомарно: рядом с ним нельзя создать временный файл"
              << std::endl;
}

int Table(const TTableArgs& args) {
    ExpectFiles("table", args, {"FILE", "TABLE"});
    const TTableInfo& table = TableNamed("table", args.Files[1]);
    const bool workbook =
        args.Format ? *args.Format == "xlsx" : args.Output && args.Output->ends_with(".xlsx");
    // --separator and --bom do not apply to a workbook.
    const std::string bytes = RuleFileBytes(args.Files[0]);
    const std::unique_ptr<TRuleSet> rs = RulesOf(bytes, args.Files[0]);
    if (workbook) {
        const std::string book = WorkbookOfTable(*rs, table, args.Names);
        if (args.Output) {
            NoteHowSaved(*args.Output, WriteFileAtomically(*args.Output, book));
        } else {
            std::cout.write(book.data(), static_cast<std::streamsize>(book.size()));
            Flush();
        }
        return 0;
    }
    const char separator = SeparatorOf(args.Separator, ',');
    std::string out;
    if (args.Output) {
        TAtomicFile file(*args.Output);
        WriteCsvTable(*rs, table, separator, args.Bom, args.Names, out,
                      [&file](std::string& piece) {
                          file.Write(piece);
                          piece.clear();
                      });
        file.Commit();
        NoteHowSaved(*args.Output, file.Mode());
    } else {
        WriteCsvTable(*rs, table, separator, args.Bom, args.Names, out, [](std::string& piece) {
            std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            piece.clear();
        });
        Flush();
    }
    return 0;
}

int Update(const TTableArgs& args) {
    ExpectFiles("update", args, {"FILE", "TABLE", "CSV"});
    if (!args.Output && !args.DryRun) throw TCommandError("update: missing -o OUT");
    const TTableInfo& table = TableNamed("update", args.Files[1]);
    const std::string& fileName = args.Files[0];
    const std::string& csvName = args.Files[2];
    const std::string bytes = RuleFileBytes(fileName);
    const std::unique_ptr<TRuleSet> before = RulesOf(bytes, fileName);
    const std::unique_ptr<TRuleSet> after = RulesOf(bytes, fileName);
    {
        const std::string input = ReadWholeFile(csvName);
        try {
            if (IsWorkbook(input)) {  // --separator does not apply to it
                TTableUpdate update(*after, table, false);
                ApplyWorkbook(input, update);
            } else {
                ApplyCsvTable(*after, table, input, SeparatorOf(args.Separator, 0));
            }
        } catch (const TTableError& e) {
            throw TCommandError(csvName + ":" + e.what());
        } catch (const TCsvError& e) {
            throw TCommandError(csvName + ":" + e.what());
        }
    }
    const std::vector<TDiffChange> changes = DiffRuleSets(*before, *after);
    if (!args.DryRun) {
        // Nothing changed: the file as it was, to the byte.
        const TSaveMode mode = WriteFileAtomically(
            *args.Output,
            changes.empty() ? std::string_view(bytes) : std::string_view(after->SaveToBytes()));
        NoteHowSaved(*args.Output, mode);
    }
    if (!changes.empty()) {
        std::cout << (args.Format == "json" ? DiffJson(changes) : DiffText(changes));
        Flush();
    }
    return 0;
}

}  // namespace

int RunTableCommand(const std::string& command, const std::vector<std::string>& args) {
    const TTableArgs parsed = Parse(command, args);
    return command == "table" ? Table(parsed) : Update(parsed);
}
