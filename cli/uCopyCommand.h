// yart-rules copy FROM INTO -o OUT ITEM... [--deps copy|clear] [--format text|json]: elements of
// one rule set, with what they refer to, copied into another.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "uCopy.h"
#include "uFiles.h"

// What the command takes from the tool: reading a rule-set file as every command reads it, and
// telling of a save that could not be atomic.
struct TCopyCommandIo {
    std::function<std::unique_ptr<TRuleSet>(const std::string&)> Load;
    std::function<void(const std::string&, TSaveMode)> NoteSaved;
    std::string_view Usage;  // printed for --help
};

// Runs the command on its arguments (those after "copy"); returns the exit status. Faults raise
// an exception whose text is the message.
int CopyCommand(const std::vector<std::string>& args, const TCopyCommandIo& io);

// What the command prints for a plan: text lines or one JSON document. `into` is the target set,
// before or after the copy (its own elements keep their places).
std::string CopyText(const TRuleSet& from, const TRuleSet& into, const TCopyPlan& plan);
std::string CopyJson(const TRuleSet& from, const TRuleSet& into, const TCopyPlan& plan);
