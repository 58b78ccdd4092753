// A list of a rule set as a table, and a table back into the set: the lines and cells that the
// tool's "table" writes (as CSV or as a workbook) and "update" reads, and that the editor copies
// to and pastes from the clipboard. A list's table has one line per element; an array table
// ("Weapons.Attacks", ...) one line per row, the element's Code and Name and the row's index
// first. Lines are matched to elements by code: the n-th line with a code names the n-th element
// with that code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "uFields.h"

// ---- writing -----------------------------------------------------------------------------------

// One column of a table as written.
struct TOutColumn {
    enum class TKind : uint8_t {
        Field,    // a field of the element or of the row
        Code,     // the element's Code, in an array table
        Name,     // the element's Name, in an array table (read-only)
        Row,      // the row's index, in an array table
        RefName,  // the Name of the element a code cell names ("Perk (имя)", read-only)
    };
    TKind Kind = TKind::Field;
    const TColumn* Column = nullptr;  // of a field, and of the code cell of a RefName
    std::string Header;               // UTF-8
};

// The columns of a table; with names, a RefName column after every column that can hold a code
// reference.
std::vector<TOutColumn> TableColumns(const TTableInfo& table, bool names);

// One cell as written: a number, a Boolean or a text (Windows-1251, of the element).
struct TOutCell {
    enum class TKind : uint8_t { Int, Bool, Text };
    TKind Kind = TKind::Int;
    int64_t Int = 0;
    std::string_view Text;
};

TOutCell CellOf(const TRuleSet& rs, const TOutColumn& column, const TAtom& element, size_t row);

// Appends the UTF-8 form of a Windows-1251 text (as Cp1251ToUtf8 gives it).
void AppendCp1251AsUtf8(std::string& out, std::string_view cp1251);

// Calls f(element, row) for every line of a table, in order (row 0 for a list's table).
void ForEachTableLine(const TRuleSet& rs, const TTableInfo& table,
                      const std::function<void(const TAtom&, size_t)>& f);
// The same for the lines of the elements from `from` to `to` (past the last).
void ForEachTableLine(const TRuleSet& rs, const TTableInfo& table, int32_t from, int32_t to,
                      const std::function<void(const TAtom&, size_t)>& f);

// Whether a text cell gets a "'" in front, so that no spreadsheet runs it as a formula: it
// begins with '=', '+', '-', '@', "'", a tab or CR.
bool NeedsFormulaGuard(std::string_view text);

// Appends the table as CSV (UTF-8, lines ended by CR LF, a byte order mark first with bom),
// calling flush(out) whenever out has grown large, so a huge table never sits in memory whole.
void WriteCsvTable(const TRuleSet& rs, const TTableInfo& table, char separator, bool bom,
                   bool names, std::string& out, const std::function<void(std::string&)>& flush);

// ---- reading -----------------------------------------------------------------------------------

// One cell as read: a text (of a CSV field or of a workbook's text cell, UTF-8), a number or a
// Boolean of a workbook, or a workbook's empty cell.
struct TInCell {
    enum class TKind : uint8_t { Text, Number, Bool, Empty };
    TKind Kind = TKind::Empty;
    std::string_view Text;
    double Number = 0;
    bool Bool = false;
};

// A line that cannot be applied. What() reads "LINE: COLUMN: reason" (or "LINE: reason").
class TTableError : public std::runtime_error {
  public:
    TTableError(size_t line, std::string column, std::string reason);
    size_t Line() const { return line_; }
    const std::string& Column() const { return column_; }
    const std::string& Reason() const { return reason_; }

  private:
    size_t line_;
    std::string column_;
    std::string reason_;
};

// Applies the lines of a table to a rule set, one at a time, as each is read. Every cell is
// checked as import checks a value; one that reads as the stored value changes nothing. A line
// with an empty Code adds an element (with the next free code); in an array table a Row equal to
// the element's row count appends a row. Standard elements are not changed. The first fault
// raises TTableError, leaving the set partly changed: apply to a set that is thrown away then.
class TTableUpdate {
  public:
    // csvQuotes: texts are CSV cells, whose one "'" in front (the formula guard) is taken off.
    TTableUpdate(TRuleSet& rs, const TTableInfo& table, bool csvQuotes);

    // The header (line 1 of a CSV): the names of the columns, each a text.
    void Header(size_t line, std::span<const TInCell> cells);
    // A line after it; a line with more cells than the header is refused.
    void Line(size_t line, std::span<const TInCell> cells);
    // How many cells the header has.
    size_t Width() const { return columns_.size(); }

  private:
    struct TIn {
        const TColumn* Column = nullptr;  // a field, or nothing for a column that is read-only
        bool Code = false;
        bool Row = false;
    };

    TAtom& Element(size_t line, const TInCell& codeCell);
    TAtom& AddElement(size_t line);
    TCellValue Value(size_t line, const TColumn& column, const TInCell& cell);
    void Apply(size_t line, TAtom& element, size_t row, const TColumn& column, const TInCell& cell,
               bool added);
    [[noreturn]] void Fail(size_t line, const TIn& in, std::string reason) const;
    std::string ColumnName(const TIn& in) const;

    TRuleSet& rs_;
    const TTableInfo& table_;
    bool csvQuotes_;
    std::vector<TIn> columns_;
    std::vector<std::string> names_;  // of the header's columns, for messages
    size_t codeColumn_ = SIZE_MAX;
    size_t rowColumn_ = SIZE_MAX;
    bool everyRowColumn_ = false;  // the header has every column of the rows
    int32_t fileCount_ = 0;        // the elements the list had before any line was applied
    // The elements after each with the same code (-1 for none), and for the first element of a
    // code that lines have named, the next one a line takes.
    std::vector<int32_t> nextSame_;
    std::unordered_map<int32_t, int32_t> cursor_;
    std::string text_;  // a cell's text, converted
};

// Applies a whole CSV table (UTF-8; separator 0 detects it as DetectCsvSeparator does).
// Raises TTableError (and TCsvError for text that is not CSV) on the first fault.
void ApplyCsvTable(TRuleSet& rs, const TTableInfo& table, std::string_view csv, char separator);

// "character U+20AC cannot be stored in Windows-1251": why a text holding the character cannot
// be stored (the code in upper-case hex, at least four digits), as a cell or a JSON text is
// refused.
std::string UnstorableCharacterReason(char32_t ch);
