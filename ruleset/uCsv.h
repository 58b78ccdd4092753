// Tables as CSV text in the form of RFC 4180, as spreadsheets read and write them: fields
// separated by a comma, a semicolon or a tab, a field quoted with '"' (its quotes doubled) when it
// holds the separator, a quote or a line break, lines ended by CR LF. The reader takes what
// spreadsheets write as well: a byte order mark first, lines ended by LF alone, quoted line
// breaks, an empty line at the end. It refuses, naming the line, a quote that is never closed and
// text after a closing quote. One record is one line, however many line breaks its quoted fields
// hold: lines are counted by records, the first being 1.
#pragma once

#include <cstddef>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kCsvLineEnd = "\r\n";
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Appends one field, quoted when it has to be.
void AppendCsvField(std::string& out, std::string_view text, char separator);

// A text that is not CSV, at a line.
class TCsvError : public std::runtime_error {
  public:
    TCsvError(size_t line, const std::string& reason);
    size_t Line() const { return line_; }
    const std::string& Reason() const { return reason_; }

  private:
    size_t line_;
    std::string reason_;
};

// The separator of a table: the first of tab, ';' and ',' that its first line holds outside
// quotes; ',' when it holds none of them.
char DetectCsvSeparator(std::string_view text);

// Reads the records of a CSV text one at a time, with no copy of the text: a field is a view of
// it, or, when quoted with doubled quotes inside, a text of its own.
class TCsvReader {
  public:
    // A leading byte order mark is skipped.
    TCsvReader(std::string_view text, char separator);

    // The next record's fields; false at the end. Empty lines at the end are no records.
    bool Next(std::vector<std::string_view>& fields);
    // The line of the record Next gave last.
    size_t Line() const { return line_; }

  private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t line_ = 0;
    char separator_;
    std::deque<std::string> unquoted_;  // the texts of quoted fields of the current record
};
