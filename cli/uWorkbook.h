// A table of a rule set as an Office Open XML workbook, and a workbook read back: the zip archive
// written and read with libzip, its XML made here and read with expat.
#pragma once

#include <string>
#include <string_view>

#include "uTable.h"

// The workbook's bytes: one worksheet named after the table, its header row bold and frozen with
// a filter on it, every cell of its field's type (a number, a Boolean, a text; never a formula),
// every column as wide as its content up to a limit. Raises std::runtime_error when a cell cannot
// be held by a workbook (a text longer than 32767 characters, more rows than a sheet has).
std::string WorkbookOfTable(const TRuleSet& rs, const TTableInfo& table, bool names);

// Whether bytes are a zip archive, as a workbook is.
bool IsWorkbook(std::string_view bytes);

// Applies the first worksheet of a workbook: its first row is the header, every other row a
// line (its row number the line). Raises TTableError for a cell, std::runtime_error for a file
// that is no readable workbook.
void ApplyWorkbook(std::string_view bytes, TTableUpdate& update);
