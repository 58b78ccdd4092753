// yart-rules table and update: a list of a rule set as a spreadsheet (CSV or a workbook), and a
// spreadsheet back into the set.
#pragma once

#include <string>
#include <vector>

// Runs "table" or "update" with the arguments after the command's name; returns the exit status
// and raises std::exception (its text for the error line) on a fault.
int RunTableCommand(const std::string& command, const std::vector<std::string>& args);
