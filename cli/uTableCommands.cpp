/*
 * Runs the two spreadsheet commands: one writes a table of a rule set as CSV or a workbook, the
 * other applies such a spreadsheet to a rule set and saves the result. Both resolve the table's
 * name before they read the rule file, so a mistyped name fails early. The update decodes the same
 * bytes twice, changes one copy and compares the two; that comparison decides what is saved and
 * what is printed.
 */
#include "uTableCommands.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string_view>

#include "uCsv.h"
#include "uDiff.h"
#include "uFiles.h"
#include "uInput.h"
#include "uReports.h"
#include "uRuleSetType.h"
#include "uTable.h"
#include "uWorkbook.h"

namespace {

// The value is "tab", a real tab or a one-character separator, as the choice option lists them, so
// the first character is there to take. The caller's default is returned for an absent option.
char SeparatorOf(const std::optional<std::string>& option, char otherwise) {
    if (!option) return otherwise;
    return *option == "tab" || *option == "\t" ? '\t' : (*option)[0];
}

const TTableInfo& TableNamed(const std::string& command, const std::string& name) {
    if (const TTableInfo* table = TableOfName(name)) return *table;
    std::string known = ListKeys();
    for (const TTableInfo& table : ArrayTables())
        known.append(", ").append(table.Name);
    throw TCommandError(command + ": unknown table '" + name + "' (" + known + ")");
}

}  // namespace

std::vector<TOption> TableOptions(const std::string& command) {
    const bool table = command == "table";
    std::vector<TOption> options = {
        OutputOption(),
        ChoiceOption("--separator", "separator", ", ; or tab", {",", ";", "tab", "\t"}),
        FormatOption(table ? std::vector<std::string>{"csv", "xlsx"}
                           : std::vector<std::string>{"text", "json"}),
    };
    for (const char* flag : table ? std::vector<const char*>{"--bom", "--names"}
                                  : std::vector<const char*>{"--dry-run"})
        options.push_back({flag, "", {}, true});
    return options;
}

int TableCommand(const TCommandLine& args) {
    ExpectFiles("table", args, {"FILE", "TABLE"});
    const TTableInfo& table = TableNamed("table", args.Files[1]);
    const std::string* output = args.Value("-o");
    const std::string* format = args.Value("--format");
    const bool names = args.Has("--names");
    const bool bom = args.Has("--bom");
    // An explicit --format wins over the file's extension: "-o a.xlsx --format csv" writes CSV.
    // Without either sign of a workbook the output is CSV.
    const bool workbook = format ? *format == "xlsx" : output && output->ends_with(".xlsx");
    // --separator and --bom do not apply to a workbook.
    const std::unique_ptr<TRuleSet> rs = LoadRules(args.Files[0]);
    if (workbook) {
        const std::string book = WorkbookOfTable(*rs, table, names);
        if (output)
            SaveFile(*output, book);
        else
            Print(book);
        return 0;
    }
    const char separator = SeparatorOf(args.Optional("--separator"), ',');
    std::string out;
    if (output) {
        // Commit comes after the last piece, so an exception while the table is written leaves the
        // function before the file is committed.
        TAtomicFile file(*output);
        WriteCsvTable(*rs, table, separator, bom, names, out, [&file](std::string& piece) {
            file.Write(piece);
            piece.clear();
        });
        file.Commit();
        NoteHowSaved(*output, file.Mode());
    } else {
        WriteCsvTable(*rs, table, separator, bom, names, out, [](std::string& piece) {
            std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            piece.clear();
        });
        FlushStdout();
    }
    return 0;
}

int UpdateCommand(const TCommandLine& args) {
    ExpectFiles("update", args, {"FILE", "TABLE", "CSV"});
    const bool dryRun = args.Has("--dry-run");
    // A missing -o is reported before anything is read; a dry run saves nothing and needs none.
    if (!dryRun) RequiredOutput("update", args);
    const TTableInfo& table = TableNamed("update", args.Files[1]);
    const std::string& fileName = args.Files[0];
    const std::string& csvName = args.Files[2];
    // Either may be the standard input, which gives its bytes once: FILE is read first.
    const std::string bytes = ReadRuleFile(fileName);
    const std::unique_ptr<TRuleSet> before = RulesOfBytes(bytes, fileName);
    const std::unique_ptr<TRuleSet> after = RulesOfBytes(bytes, fileName);
    {
        // The block frees the spreadsheet's bytes before the comparison. A fault in it raises from
        // here, ahead of the save, so a half-updated set is dropped and not written.
        const std::string input = ReadInputFile(csvName);
        try {
            if (IsWorkbook(input)) {  // --separator does not apply to it
                TTableUpdate update(*after, table, false);
                ApplyWorkbook(input, update);
            } else {
                ApplyCsvTable(*after, table, input, SeparatorOf(args.Optional("--separator"), 0));
            }
        } catch (const TTableError& e) {
            throw TCommandError(csvName + ":" + e.what());
        } catch (const TCsvError& e) {
            throw TCommandError(csvName + ":" + e.what());
        }
    }
    // Made for a dry run too, which thus prints the same changes as a real one.
    const std::vector<TDiffChange> changes = DiffRuleSets(*before, *after);
    if (!dryRun) {
        // Nothing changed: the file as it was, to the byte.
        if (changes.empty())
            SaveFile(*args.Value("-o"), bytes);
        else
            SaveFile(*args.Value("-o"), after->SaveToBytes());
    }
    if (!changes.empty())
        Print(args.Optional("--format") == "json" ? DiffJson(changes) : DiffText(changes));
    return 0;
}
