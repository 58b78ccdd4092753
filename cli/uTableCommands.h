// yart-rules table and update: a list of a rule set as a spreadsheet (CSV or a workbook), and a
// spreadsheet back into the set.
#pragma once

#include <string>
#include <vector>

#include "uCommandLine.h"

// The options of "table" or of "update".
std::vector<TOption> TableOptions(const std::string& command);

// Each runs its command on its parsed command line and returns the exit status; a fault raises
// std::exception, its text for the error line.
int TableCommand(const TCommandLine& args);
int UpdateCommand(const TCommandLine& args);
