// The formula commands of yart-rules: graph (what formulas depend on) and rename-ident (rename an
// Ident and the formulas that use it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uRuleSetType.h"

// How a command reads and writes rule-set files: the tool's own loading (with its messages) and
// its saving of OUT (atomic for a regular file).
struct TCommandFiles {
    std::function<std::unique_ptr<TRuleSet>(const std::string& fileName)> Load;
    std::function<void(const std::string& outName, const std::string& bytes)> Save;
};

// An optional "-" and decimal digits within 32 bits (a CODE argument), or nothing.
std::optional<int32_t> DecimalInt32(std::string_view text);

// The command line as the tool has parsed it: the plain arguments, -o OUT and --format.
struct TCommandArgs {
    std::vector<std::string> Files;
    std::optional<std::string> Output;
    std::string Format = "text";
};

// Each returns the exit status; a fault of the arguments or of the set is raised as an exception
// whose text is the one line for standard error.
int GraphCommand(const TCommandArgs& args, const TCommandFiles& files);
int RenameIdentCommand(const TCommandArgs& args, const TCommandFiles& files);
