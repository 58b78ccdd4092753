/*
 * Turns the element lists of a rule set into flat tables and applies edited tables back to the
 * set. Writing goes from TableColumns through ForEachTableLine and CellOf to CSV text, converted
 * from Windows-1251 to UTF-8 and handed out in pieces. Reading goes through TTableUpdate: its
 * constructor indexes the list, Header must then map the columns, and Line finds or adds an
 * element and passes its cells to Value for checking and Apply for writing. ApplyCsvTable drives
 * that sequence for CSV text. Bad input raises TTableError with the line and, where known, the
 * column; changes made before the error stay in the set.
 */
#include "uTable.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "uCsv.h"
#include "uOrderedTexts.h"
#include "uUtils.h"

namespace {

// Marks the read-only name column that TableColumns puts after a reference column. Header strips
// the same suffix to find the column it belongs to, so both sides must use this one constant.
const std::string kNameSuffix = " (\xD0\xB8\xD0\xBC\xD1\x8F)";  // " (имя)" in UTF-8

bool HasRefName(const TColumn& column) {
    return column.Field->IsCodeRef();
}

// The UTF-8 form of every Windows-1251 byte, for texts written into a table.
struct TUtf8Byte {
    char Bytes[4];
    uint8_t Size;
};

const std::array<TUtf8Byte, 256>& Utf8Bytes() {
    // Built on the first call and only read afterwards. Initialization of a local static is
    // thread-safe, which matters because WriteCsvTable may convert texts on several threads.
    static const std::array<TUtf8Byte, 256> table = [] {
        std::array<TUtf8Byte, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const std::string utf8 = Cp1251ToUtf8(std::string_view(&byte, 1));
            TUtf8Byte& entry = t[static_cast<size_t>(b)];
            for (size_t i = 0; i < utf8.size() && i < 4; ++i)
                entry.Bytes[i] = utf8[i];
            entry.Size = static_cast<uint8_t>(utf8.size());
        }
        return t;
    }();
    return table;
}

}  // namespace

void AppendCp1251AsUtf8(std::string& out, std::string_view cp1251) {
    const auto& table = Utf8Bytes();
    for (char c : cp1251) {
        const TUtf8Byte& form = table[static_cast<unsigned char>(c)];
        // The length is passed explicitly because Bytes has no terminating zero.
        out.append(form.Bytes, form.Size);
    }
}

std::string UnstorableCharacterReason(char32_t ch) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string code;
    // Takes the lowest hex digit first and puts it in front, going on until the value is used up
    // and there are at least four digits: 0x41 gives "0041" and 0x1F600 gives "1F600".
    for (uint32_t v = static_cast<uint32_t>(ch); v != 0 || code.size() < 4; v >>= 4)
        code.insert(code.begin(), kHex[v & 0xF]);
    return "character U+" + code + " cannot be stored in Windows-1251";
}

namespace {

// Why a UTF-8 text cannot become Windows-1251.
std::string UnstorableReason(std::string_view utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        char32_t ch = *p;
        // The number of continuation bytes that the lead byte announces, or -1 for a byte that
        // cannot start a character. C0 and C1 are refused because they could only begin overlong
        // forms, F5 and above because they lie beyond U+10FFFF.
        const int extra = ch < 0x80                 ? 0
                          : ch >= 0xC2 && ch < 0xE0 ? 1
                          : ch >= 0xE0 && ch < 0xF0 ? 2
                          : ch >= 0xF0 && ch < 0xF5 ? 3
                                                    : -1;
        // The second test stops at a sequence cut off by the end of the text, so the loop below
        // never reads past it.
        if (extra < 0 || end - p <= extra) break;
        // Keeps the payload bits of the lead byte: five, four or three for one, two or three
        // continuation bytes. For E4 B8 AD this leaves 4, and the loop then makes 0x138 and
        // finally 0x4E2D.
        if (extra > 0) ch &= 0x3Fu >> extra;
        bool ok = true;
        for (int i = 1; i <= extra; ++i) {
            ok = ok && (p[i] & 0xC0) == 0x80;
            ch = (ch << 6) | (p[i] & 0x3Fu);
        }
        if (!ok) break;
        if (UnicodeToCp1251(ch) < 0) return UnstorableCharacterReason(ch);
        p += 1 + extra;
    }
    // Also reached when no character was found at fault, so the function is meant for a text whose
    // conversion has already failed.
    return "not valid UTF-8";
}

std::optional<int64_t> Integer(std::string_view text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    // The whole text must be consumed, so "12a", " 12" and a lone "-" are not numbers. Digits that
    // overflow are still consumed to the end and go on to the next test.
    if (text.empty() || text[0] == '+' || ptr != end) return std::nullopt;
    // A number too large for 64 bits becomes the nearest limit instead of nothing, which lets
    // Value report it as out of range rather than as no integer.
    if (error == std::errc::result_out_of_range)
        return text[0] == '-' ? std::numeric_limits<int64_t>::min()
                              : std::numeric_limits<int64_t>::max();
    if (error != std::errc()) return std::nullopt;
    return value;
}

// The whole number of a cell that names an element or a row: a number cell without a fraction,
// or a text of decimal digits.
std::optional<int64_t> WholeNumber(const TInCell& cell) {
    // The bound keeps the cast within int64_t and also rejects infinity, which equals its own
    // floor. NaN already fails the comparison with its floor.
    if (cell.Kind == TInCell::TKind::Number && std::floor(cell.Number) == cell.Number &&
        std::fabs(cell.Number) < 1e18)
        return static_cast<int64_t>(cell.Number);
    if (cell.Kind == TInCell::TKind::Text) return Integer(cell.Text);
    return std::nullopt;
}

// The second text must already be in lower case, since only the first is folded, and only its
// ASCII letters.
bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// The shortest decimal text of a number ("7", "0.5").
std::string NumberText(double value) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

// A column's name in a message: a name of a hundred megabytes is not repeated whole.
// A U+0000 in it, which would end the message's text, is shown as U+FFFD.
std::string Shortened(std::string_view name) {
    constexpr size_t kMost = 64;
    size_t cut = name.size();
    // A cut at byte 64 could split a character, so it moves back while the first byte left out is
    // a continuation byte. If a two-byte character fills bytes 63 and 64, the cut becomes 63 and
    // the character is dropped whole.
    if (cut > kMost) {
        cut = kMost;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;  // not inside a UTF-8 character
    }
    std::string shown;
    for (char c : name.substr(0, cut))
        shown += c == '\0' ? std::string_view("\xEF\xBF\xBD") : std::string_view(&c, 1);
    return cut < name.size() ? shown + "..." : shown;
}

template <class F>
decltype(auto) OnList(TRuleSet& rs, RuleList list, F&& f) {
    return WithList(rs, list, f);
}

// The cast is sound because the set itself comes in as non-const. Callers dereference the result,
// so the index must be one that exists.
TAtom* Mutable(TRuleSet& rs, RuleList list, int32_t index) {
    return const_cast<TAtom*>(ElementAt(rs, list, index));
}

}  // namespace

// ---- writing -----------------------------------------------------------------------------------

std::vector<TOutColumn> TableColumns(const TTableInfo& table, bool names) {
    using K = TOutColumn::TKind;
    std::vector<TOutColumn> out;
    // A line of an array table stands for one row inside an element, so it needs the element's
    // code and the row number to be found again. Name is there for the human reader, and Header
    // ignores it on the way back.
    if (table.Array) {
        out.push_back({K::Code, nullptr, "Code"});
        out.push_back({K::Name, nullptr, "Name"});
        out.push_back({K::Row, nullptr, "Row"});
    }
    // The output columns keep pointers into table.Columns, so the table description must outlive
    // the returned vector.
    for (const TColumn& column : table.Columns) {
        out.push_back({K::Field, &column, column.Path});
        if (names && HasRefName(column))
            out.push_back({K::RefName, &column, column.Path + kNameSuffix});
    }
    return out;
}

// Text cells are Windows-1251 views rather than copies, to be used before the set changes. The row
// number has no meaning for a table that is not an array, where ForEachTableLine passes 0.
TOutCell CellOf(const TRuleSet& rs, const TOutColumn& column, const TAtom& element, size_t row) {
    using K = TOutColumn::TKind;
    switch (column.Kind) {
        case K::Code:
            return {TOutCell::TKind::Int, element.Code, {}};
        case K::Name:
            return {TOutCell::TKind::Text, 0, element.Name.View()};
        case K::Row:
            return {TOutCell::TKind::Int, static_cast<int64_t>(row), {}};
        case K::RefName: {
            const RuleList target = column.Column->RefTarget(element, row);
            const int64_t code = column.Column->Read(element, row).Int;
            // The target list is asked for per row, as it may depend on the element. Code 0 counts
            // as no reference, and a reference without a named element gives an empty cell instead
            // of an error.
            const TAtom* named =
                target == rlGeneral || code == 0
                    ? nullptr
                    : ElementAt(rs, target, IndexOfCode(rs, target, static_cast<int32_t>(code)));
            return {TOutCell::TKind::Text, 0, named ? named->Name.View() : std::string_view()};
        }
        case K::Field:
            break;
    }
    const TFieldInfo& f = *column.Column->Field;
    const TCellValue value = column.Column->Read(element, row);
    if (f.IsText()) return {TOutCell::TKind::Text, 0, value.Text};
    if (f.Type == TFieldType::Bool) return {TOutCell::TKind::Bool, value.Int, {}};
    return {TOutCell::TKind::Int, value.Int, {}};
}

void ForEachTableLine(const TRuleSet& rs, const TTableInfo& table,
                      const std::function<void(const TAtom&, size_t)>& f) {
    const int32_t count = WithList(rs, table.List, [](const auto& list) { return list.Count(); });
    ForEachTableLine(rs, table, 0, count, f);
}

// Covers the elements from `from` up to but not including `to`, so neighbouring runs join without
// gaps or repeats. An array element with no rows yields no line at all.
void ForEachTableLine(const TRuleSet& rs, const TTableInfo& table, int32_t from, int32_t to,
                      const std::function<void(const TAtom&, size_t)>& f) {
    for (int32_t i = from; i < to; ++i) {
        const TAtom& element = *ElementAt(rs, table.List, i);
        if (!table.Array) {
            f(element, 0);
            continue;
        }
        const size_t rows = table.RowCount(element);
        for (size_t row = 0; row < rows; ++row)
            f(element, row);
    }
}

// Tells whether a spreadsheet could take the text for a formula, or whether the added apostrophe
// would be ambiguous. A leading apostrophe is guarded too because Value strips exactly one: "=2+2"
// travels as "'=2+2", and "'a" as "''a", and both come back unchanged.
bool NeedsFormulaGuard(std::string_view text) {
    if (text.empty()) return false;
    switch (text[0]) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\'':
        case '\t':
        case '\r':
            return true;
        default:
            return false;
    }
}

namespace {

// The lines of the elements from `from` to `to` (every row of each for an array table), each
// ending with CR LF.
void AppendCsvLines(const TRuleSet& rs, const TTableInfo& table,
                    const std::vector<TOutColumn>& columns, char separator, int32_t from,
                    int32_t to, std::string& out) {
    // Shared by all cells of the run so that its memory is reused. The guard and the UTF-8 form
    // are completed here first, because AppendCsvField has to see the whole field to write it.
    std::string text;
    char digits[24];
    auto line = [&](const TAtom& element, size_t row) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) out += separator;
            const TOutCell cell = CellOf(rs, columns[i], element, row);
            switch (cell.Kind) {
                case TOutCell::TKind::Int: {
                    // Numbers go out without the apostrophe guard, so -5 stays a number in a
                    // spreadsheet. The buffer has room for the 20 characters of the longest 64-bit
                    // value.
                    auto result = std::to_chars(digits, digits + sizeof digits, cell.Int);
                    out.append(digits, result.ptr);
                    break;
                }
                case TOutCell::TKind::Bool:
                    out.append(cell.Int ? "true" : "false");
                    break;
                case TOutCell::TKind::Text:
                    text.clear();
                    if (NeedsFormulaGuard(cell.Text)) text += '\'';
                    AppendCp1251AsUtf8(text, cell.Text);
                    AppendCsvField(out, text, separator);
                    break;
            }
        }
        out.append(kCsvLineEnd);
    };
    ForEachTableLine(rs, table, from, to, line);
}

}  // namespace

// Appends the table to `out` and calls flush whenever at least 1 MiB has gathered, and once more
// at the end whatever the size. Nothing here empties `out`, so flush has to take its contents and
// clear it.
void WriteCsvTable(const TRuleSet& rs, const TTableInfo& table, char separator, bool bom,
                   bool names, std::string& out, const std::function<void(std::string&)>& flush) {
    constexpr size_t kPiece = size_t{1} << 20;
    constexpr int32_t kRun = 4096;  // elements a piece, on several threads
    const std::vector<TOutColumn> columns = TableColumns(table, names);
    if (bom) out.append(kUtf8Bom);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) out += separator;
        AppendCsvField(out, columns[i].Header, separator);
    }
    out.append(kCsvLineEnd);
    const int32_t count = WithList(rs, table.List, [](const auto& list) { return list.Count(); });
    // Threads are used from 32768 elements on, which is eight runs of 4096. A shorter table, or a
    // machine that offers one thread, takes the plain loop, which makes the same lines in the same
    // order.
    const size_t makers = count >= 8 * kRun ? ParallelThreads() : 0;
    if (makers <= 1) {
        for (int32_t from = 0; from < count; from += kRun) {
            AppendCsvLines(rs, table, columns, separator, from, std::min(count, from + kRun), out);
            if (out.size() >= kPiece) flush(out);
        }
        flush(out);
        return;
    }
    // A long table is made in runs of elements on several threads and handed on in order. The
    // lists' code indexes are built when first asked for: built here, before the threads read
    // them (the names of --names, the references a cell follows).
    ForEachRuleList(rs, [](RuleList, const auto& list) { (void)list.IndexOfCode(0); });
    // The pieces are handed on through `out`, as the lines made here are (by the thread that
    // writes them out, while this one waits).
    TOrderedTexts pieces(
        [&](std::string& piece) {
            out.append(piece);
            if (out.size() >= kPiece) flush(out);
        },
        makers);
    for (int32_t from = 0; from < count; from += kRun) {
        const int32_t to = std::min(count, from + kRun);
        // `from` and `to` are captured by value because the loop moves on before the task may run.
        // The rest is captured by reference and has to live until Finish, after which the
        // remaining text is flushed.
        pieces.Add([&, from, to](std::string& piece) {
            AppendCsvLines(rs, table, columns, separator, from, to, piece);
        });
    }
    pieces.Finish();
    flush(out);
}

// ---- reading -----------------------------------------------------------------------------------

TTableError::TTableError(size_t line, std::string column, std::string reason)
    : std::runtime_error(std::to_string(line) + ": " + (column.empty() ? "" : column + ": ") +
                         reason),
      line_(line),
      column_(std::move(column)),
      reason_(std::move(reason)) {}

TTableUpdate::TTableUpdate(TRuleSet& rs, const TTableInfo& table, bool csvQuotes)
    : rs_(rs), table_(table), csvQuotes_(csvQuotes) {
    // Fixed before any line is read. AddElement appends at the end, so an index of fileCount_ or
    // more means an element added by this update, which later lines cannot address by its code.
    fileCount_ = WithList(rs_, table_.List, [](const auto& list) { return list.Count(); });
    // The chains of elements that share a code: the first of each code is the one the list's
    // index finds.
    nextSame_.assign(static_cast<size_t>(fileCount_), -1);
    // Maps the first index of a code to the latest one found, so that chains grow at their end.
    // Codes 5, 7, 5, 5 give the links 0 to 2 and 2 to 3, with -1 closing the chain; the first line
    // with code 5 then means element 0, the second element 2 and the third element 3.
    std::unordered_map<int32_t, int32_t> lastOfCode;
    for (int32_t i = 0; i < fileCount_; ++i) {
        const int32_t code = ElementAt(rs_, table_.List, i)->Code;
        const int32_t first = IndexOfCode(rs_, table_.List, code);
        if (first == i) continue;
        if (table_.Array)
            throw std::runtime_error(
                table_.Name + ": two elements of " + std::string(RuleListKey(table_.List)) +
                " have the code " + std::to_string(code) + ", so the lines cannot name their rows");
        auto [it, fresh] = lastOfCode.try_emplace(first, first);
        nextSame_[static_cast<size_t>(it->second)] = i;
        it->second = i;
    }
}

// Name columns have none of these marks and give an empty text, which TTableError leaves out of
// its message.
std::string TTableUpdate::ColumnName(const TIn& in) const {
    if (in.Column) return in.Column->Path;
    return in.Code ? "Code" : in.Row ? "Row" : "";
}

void TTableUpdate::Fail(size_t line, const TIn& in, std::string reason) const {
    throw TTableError(line, ColumnName(in), std::move(reason));
}

// Must run before the first Line, which looks up its cells by the positions recorded here. Each
// header cell gets one entry in columns_, including the ignored ones, so that positions in a line
// and in the header agree.
void TTableUpdate::Header(size_t line, std::span<const TInCell> cells) {
    columns_.clear();
    names_.clear();
    size_t rowFields = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const TInCell& cell = cells[i];
        if (cell.Kind != TInCell::TKind::Text)
            throw TTableError(line, "", "column " + std::to_string(i + 1) + " has no name");
        const std::string_view name = cell.Text;
        for (const std::string& seen : names_)
            if (seen == name) throw TTableError(line, Shortened(name), "repeated column");
        TIn in;
        // Tested before the table's own columns, so the code serves to find the element and is
        // never written as a field.
        if (name == "Code") {
            in.Code = true;
            codeColumn_ = i;
        } else if (table_.Array && name == "Row") {
            in.Row = true;
            rowColumn_ = i;
        } else if (table_.Array && name == "Name") {
            // the element's name, read-only
        } else if (const TColumn* column = table_.Find(name)) {
            in.Column = column;
            ++rowFields;
        } else if (name.ends_with(kNameSuffix)) {
            // A name column is accepted if its base column exists and is a code reference, but its
            // entry stays blank and Line skips it. Editing a name there changes nothing; the
            // reference follows the code column.
            const TColumn* of = table_.Find(name.substr(0, name.size() - kNameSuffix.size()));
            if (!of || !HasRefName(*of)) throw TTableError(line, Shortened(name), "unknown column");
        } else {
            throw TTableError(line, Shortened(name), "unknown column");
        }
        columns_.push_back(in);
        names_.emplace_back(name);
    }
    if (codeColumn_ == SIZE_MAX) throw TTableError(line, "Code", "missing column");
    if (table_.Array && rowColumn_ == SIZE_MAX) throw TTableError(line, "Row", "missing column");
    // Comparing counts is enough because repeated names were refused above. Line needs this before
    // it may append a row.
    everyRowColumn_ = rowFields == table_.Columns.size();
}

// Converts a cell to the field's type and checks it without touching the element. For a text field
// the result points into text_, so it holds only until the next text is converted; Apply uses it
// at once.
TCellValue TTableUpdate::Value(size_t line, const TColumn& column, const TInCell& cell) {
    const TFieldInfo& f = *column.Field;
    using K = TInCell::TKind;
    auto fail = [&](std::string reason) -> TCellValue {
        throw TTableError(line, column.Path, std::move(reason));
    };
    TCellValue value;
    if (f.Type == TFieldType::Bool) {
        if (cell.Kind == K::Bool)
            value.Int = cell.Bool ? 1 : 0;
        else if (cell.Kind == K::Number && (cell.Number == 0 || cell.Number == 1))
            value.Int = cell.Number == 1 ? 1 : 0;
        else if (cell.Kind == K::Text &&
                 (EqualsIgnoringCase(cell.Text, "true") || cell.Text == "1"))
            value.Int = 1;
        else if (cell.Kind == K::Text &&
                 (EqualsIgnoringCase(cell.Text, "false") || cell.Text == "0"))
            value.Int = 0;
        else
            return fail("expected true or false");
    } else if (f.IsNumber()) {
        if (cell.Kind == K::Number) {
            if (!std::isfinite(cell.Number) || std::floor(cell.Number) != cell.Number)
                return fail("expected an integer, not " + NumberText(cell.Number));
            // Checked before the cast, which would be undefined for a double outside int64_t.
            // Narrower limits are left to column.Check below.
            if (std::fabs(cell.Number) > 1e18)
                return fail(NumberText(cell.Number) + " is out of range " + std::to_string(f.Min) +
                            ".." + std::to_string(f.Max));
            value.Int = static_cast<int64_t>(cell.Number);
        } else if (cell.Kind == K::Text) {
            const std::optional<int64_t> number = Integer(cell.Text);
            if (!number) return fail("expected an integer");
            // Integer returns these two limits for numbers that overflow, so they are treated as
            // out of range even when typed exactly.
            if (*number == std::numeric_limits<int64_t>::min() ||
                *number == std::numeric_limits<int64_t>::max())
                return fail(Shortened(cell.Text) + " is out of range " + std::to_string(f.Min) +
                            ".." + std::to_string(f.Max));
            value.Int = *number;
        } else {
            return fail("expected an integer");
        }
    } else {
        std::string_view utf8;
        std::string made;
        switch (cell.Kind) {
            case K::Text:
                utf8 = cell.Text;
                // Takes off one apostrophe, the counterpart of NeedsFormulaGuard in the writer. It
                // applies to CSV input alone, where the guard is part of the format.
                if (csvQuotes_ && utf8.starts_with('\'')) utf8.remove_prefix(1);
                break;
            case K::Number:
                made = NumberText(cell.Number);
                utf8 = made;
                break;
            case K::Bool:
                utf8 = cell.Bool ? "true" : "false";
                break;
            // An empty cell clears a text field, whereas the boolean and integer branches above
            // refuse it.
            case K::Empty:
                break;
        }
        std::optional<std::string> cp1251 = Utf8ToCp1251(utf8);
        if (!cp1251) return fail(UnstorableReason(utf8));
        text_ = std::move(*cp1251);
        value.Text = text_;
    }
    if (std::string reason = column.Check(value); !reason.empty()) return fail(std::move(reason));
    return value;
}

void TTableUpdate::Apply(size_t line, TAtom& element, size_t row, const TColumn& column,
                         const TInCell& cell, bool added) {
    const TCellValue value = Value(line, column, cell);
    const TCellValue now = column.Read(element, row);
    const bool same = column.Field->IsText() ? now.Text == value.Text : now.Int == value.Int;
    // Returning before the protection checks lets a full table with standard elements be read
    // back, as long as their cells are unchanged. The value has been validated by then, so a
    // malformed cell fails even in such a line.
    if (same) return;
    // The element's own Standard flag can be neither set nor cleared through a table, which would
    // otherwise be a way around the protection below. A nested field that happens to have this key
    // is not meant, hence the test of Parent.
    if (!table_.Array && column.Field->Key == "Standard" && !column.Parent) {
        throw TTableError(line, column.Path,
                          added ? "a new element cannot be standard"
                                : "cannot be changed: standard elements are protected");
    }
    if (element.Standard)
        throw TTableError(
            line, column.Path,
            "element " + std::to_string(element.Code) + " is standard and cannot be changed");
    column.Write(element, row, value);
}

TAtom& TTableUpdate::AddElement(size_t line) {
    return *OnList(rs_, table_.List, [&](auto& list) -> TAtom* {
        // Counts in 64 bits so that a LastCode of 2147483647 leads to the error below instead of
        // overflowing. Code 0 is skipped because references use it for none: after LastCode 7 with
        // 8 taken the new code is 9, and after -1 it is 1.
        int64_t code = int64_t{list.LastCode} + 1;
        while (code <= std::numeric_limits<int32_t>::max() &&
               (code == 0 || list.Exists(static_cast<int32_t>(code))))
            ++code;
        if (code > std::numeric_limits<int32_t>::max())
            throw TTableError(line, "Code",
                              "no free code is left for a new element of " +
                                  std::string(RuleListKey(table_.List)));
        // Inserting at the end keeps the indexes of the existing elements, on which nextSame_ and
        // cursor_ depend.
        auto* element = list.InsertWithCode(list.Count(), static_cast<int32_t>(code));
        list.LastCode = static_cast<int32_t>(code);
        return element;
    });
}

TAtom& TTableUpdate::Element(size_t line, const TInCell& codeCell) {
    const TIn& in = columns_[codeColumn_];
    const std::optional<int64_t> code = WholeNumber(codeCell);
    if (!code) Fail(line, in, "expected an integer");
    if (*code < std::numeric_limits<int32_t>::min() || *code > std::numeric_limits<int32_t>::max())
        Fail(line, in, std::to_string(*code) + " is out of range -2147483648..2147483647");
    const auto c = static_cast<int32_t>(*code);
    const int32_t first = IndexOfCode(rs_, table_.List, c);
    // Lines of an array table may return to the same element many times, so no cursor is moved.
    // The constructor has made sure that the code is unique here.
    if (table_.Array && first >= 0 && first < fileCount_)
        return *Mutable(rs_, table_.List, first);  // its rows are named by (Code, Row)
    const std::string noElement = "no element of " + std::string(RuleListKey(table_.List)) +
                                  " has the code " + std::to_string(c);
    if (first < 0 || first >= fileCount_) Fail(line, in, noElement);
    // The cursor starts at the first element with the code and moves along its chain by one with
    // each line. After the last element it holds -1, so one more line with that code is an error
    // rather than a second change to the same element.
    auto [it, fresh] = cursor_.try_emplace(first, first);
    const int32_t index = it->second;
    if (index < 0)
        Fail(line, in,
             "one line more than the elements of " + std::string(RuleListKey(table_.List)) +
                 " with the code " + std::to_string(c));
    it->second = nextSame_[static_cast<size_t>(index)];
    return *Mutable(rs_, table_.List, index);
}

void TTableUpdate::Line(size_t line, std::span<const TInCell> cells) {
    if (cells.size() > columns_.size())
        throw TTableError(line, "",
                          std::to_string(cells.size()) + " fields, more than the " +
                              std::to_string(columns_.size()) + " of the header");
    const TInCell empty;
    // Missing cells at the end of a line count as empty. That clears a text field but fails for a
    // number or a boolean.
    auto cellAt = [&](size_t i) -> const TInCell& { return i < cells.size() ? cells[i] : empty; };
    const TInCell& codeCell = cellAt(codeColumn_);
    const bool noCode = codeCell.Kind == TInCell::TKind::Empty ||
                        (codeCell.Kind == TInCell::TKind::Text && codeCell.Text.empty());
    if (!table_.Array) {
        const bool added = noCode;
        // In a table that is not an array, a line without a code adds an element, and its cells
        // are then applied like those of an existing one.
        TAtom& element = added ? AddElement(line) : Element(line, codeCell);
        for (size_t i = 0; i < columns_.size(); ++i)
            if (columns_[i].Column) Apply(line, element, 0, *columns_[i].Column, cellAt(i), added);
        return;
    }
    if (noCode) Fail(line, columns_[codeColumn_], "expected the code of an element");
    TAtom& element = Element(line, codeCell);
    const TIn& rowIn = columns_[rowColumn_];
    const TInCell& rowCell = cellAt(rowColumn_);
    const std::optional<int64_t> row = WholeNumber(rowCell);
    if (!row) Fail(line, rowIn, "expected an integer");
    const size_t count = table_.RowCount(element);
    // A row number equal to the count asks for a new row, if the table can append. With three
    // rows, 0 to 2 change a row, 3 adds one and 4 is refused. The negative test comes first
    // because the casts would turn -1 into a huge number.
    if (*row < 0 || static_cast<uint64_t>(*row) > count ||
        (static_cast<size_t>(*row) == count && !table_.AppendRow))
        Fail(line, rowIn,
             "element " + std::to_string(element.Code) + " has no row " + std::to_string(*row) +
                 " (it has " + std::to_string(count) + ")");
    const auto r = static_cast<size_t>(*row);
    // Both checks come before AppendRow. Apply would notice a standard element only at a cell that
    // differs, when the row had already been added.
    if (r == count) {
        if (!everyRowColumn_) Fail(line, rowIn, "a new row must give every column of the row");
        if (element.Standard)
            Fail(line, rowIn,
                 "element " + std::to_string(element.Code) + " is standard and cannot be changed");
        table_.AppendRow(element);
    }
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].Column) Apply(line, element, r, *columns_[i].Column, cellAt(i), false);
}

void ApplyCsvTable(TRuleSet& rs, const TTableInfo& table, std::string_view csv, char separator) {
    // A separator of 0 asks for it to be detected from the text.
    if (separator == 0) separator = DetectCsvSeparator(csv);
    TCsvReader reader(csv, separator);
    TTableUpdate update(rs, table, true);
    std::vector<std::string_view> fields;
    std::vector<TInCell> cells;
    auto toCells = [&] {
        cells.resize(fields.size());
        // The cells borrow the texts in `fields`, so they are rebuilt after each record is read.
        for (size_t i = 0; i < fields.size(); ++i)
            cells[i] = {TInCell::TKind::Text, fields[i], 0, false};
    };
    if (!reader.Next(fields)) throw TTableError(1, "", "the table has no header");
    toCells();
    update.Header(reader.Line(), cells);
    while (reader.Next(fields)) {
        // Stricter than Line, which fills missing cells with empty ones: in CSV a short record
        // could otherwise clear texts unnoticed. Records that are too long are refused by Line
        // itself.
        if (fields.size() < update.Width())
            throw TTableError(reader.Line(), "",
                              std::to_string(fields.size()) + " fields, fewer than the " +
                                  std::to_string(update.Width()) + " of the header");
        toCells();
        update.Line(reader.Line(), cells);
    }
}
