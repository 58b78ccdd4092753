// yart-rules copy FROM INTO -o OUT ITEM... [--deps copy|clear] [--format text|json]: elements of
// one rule set, with what they refer to, copied into another.
#pragma once

#include <string>
#include <vector>

#include "uCommandLine.h"
#include "uCopy.h"

// The options of the command.
std::vector<TOption> CopyOptions();

// Runs the command on its parsed command line; returns the exit status. Faults raise an exception
// whose text is the message.
int CopyCommand(const TCommandLine& args);

// What the command prints for a plan: text lines or one JSON document. `into` is the target set,
// before or after the copy (its own elements keep their places).
std::string CopyText(const TRuleSet& from, const TRuleSet& into, const TCopyPlan& plan);
std::string CopyJson(const TRuleSet& from, const TRuleSet& into, const TCopyPlan& plan);
