/*
 * Writes a table of a rule set as a workbook with a single sheet, and feeds the first sheet of a
 * workbook to a table update. Writing walks the table twice: once to count the lines for the used
 * range, once to make the rows, deflated in pieces. The fixed parts refer to one another by part
 * names, relation ids and style indexes that must agree. Reading follows those links in order:
 * workbook, relations, shared strings, sheet. Errors raised inside expat's callbacks are held by
 * TArchive and raised again once the parser has returned.
 */
#include "uWorkbook.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "uXlsxPackage.h"

namespace {

// ---- writing -----------------------------------------------------------------------------------

constexpr size_t kMaxCellText = 32767;  // characters a workbook's cell holds
// Serves both directions: the writer refuses a table that with its header needs more rows, the
// reader refuses a higher row number.
constexpr int64_t kMaxRows = 1048576;   // rows of a worksheet
constexpr double kWidestColumn = 60;    // characters
constexpr double kNarrowestColumn = 6;
// The row buffer is reserved 64 KiB beyond this, since the size is checked after a whole row and
// the row that crosses the limit would otherwise make the buffer grow.
constexpr size_t kPiece = size_t{1} << 21;  // bytes of the sheet's XML deflated at a time

constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
constexpr std::string_view kMainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelationsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Whether a text holds _xHHHH_ at a place, which a workbook's reader takes for an escaped
// character.
bool EscapeAt(std::string_view text, size_t i) {
    // An escape takes seven bytes, as in "_x0041_": the length is checked before the byte at i + 6
    // is read. The hex digits may be of either case. Writer and reader share this test, so what
    // one protects is just what the other would decode.
    if (text.compare(i, 2, "_x") != 0 || i + 7 > text.size() || text[i + 6] != '_') return false;
    for (size_t k = i + 2; k < i + 6; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(text[k]))) return false;
    return true;
}

// The entity a markup character is written as, or null.
const char* EntityOf(char c) {
    // The quote matters in attribute values only. In a cell's text it counts as a plain byte, so
    // AppendTextElement copies it without asking here.
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        default:
            return nullptr;
    }
}

// The bytes a cell's text is written with as they are: all but the markup characters, the "_"
// that may begin an escape, and the control characters XML cannot hold (all below a blank but tab
// and line feed; a carriage return too, which a parser would read as a line feed).
constexpr std::array<bool, 256> kPlainBytes = [] {
    // Bytes from 0x80 up stay plain, so the UTF-8 sequences of Cyrillic letters are copied in
    // whole runs. The table is built at compile time and indexed by unsigned char, as a plain char
    // may be negative.
    std::array<bool, 256> plain{};
    for (size_t c = 0; c < plain.size(); ++c)
        plain[c] = c >= 0x20 || c == '\t' || c == '\n';
    for (char c : {'&', '<', '>', '_'})
        plain[static_cast<unsigned char>(c)] = false;
    return plain;
}();

// Appends a UTF-8 text as a cell's <t> holds it: &, < and > as entities, a control character as
// the escape _xHHHH_, and the "_" of a literal _xHHHH_ as _x005F_, so that it is read back as it
// was. xml:space="preserve" keeps blanks at either end.
void AppendTextElement(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    // The text must not be empty, because front and back are read at once; WorkbookOfTable skips
    // empty cells before it comes here.
    out += blank(text.front()) || blank(text.back()) ? "<t xml:space=\"preserve\">" : "<t>";
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        // Copies the longest run of plain bytes in one append, then handles the one special byte
        // that ended it. For "a<b" that is "a", then "&lt;", then "b".
        while (i < text.size() && kPlainBytes[static_cast<unsigned char>(text[i])])
            ++i;
        out.append(text.data() + start, i - start);
        if (i == text.size()) break;
        const char c = text[i];
        // What is neither a markup character nor "_" is a control character below 0x20, so two hex
        // digits after "_x00" are enough: a carriage return, 0x0D, becomes "_x000D_".
        if (const char* entity = EntityOf(c))
            out += entity;
        else if (c == '_')
            out += EscapeAt(text, i) ? "_x005F_" : "_";
        else
            out.append("_x00").append(1, kHex[c >> 4]).append(1, kHex[c & 0xF]).append(1, '_');
        ++i;
    }
    out += "</t>";
}

// A text as an attribute's value holds it.
std::string Escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (const char* entity = EntityOf(c))
            out += entity;
        else
            out += c;
    }
    return out;
}

// A column's letters: A ... Z, AA ...
std::string ColumnLetters(size_t column) {
    std::string letters;
    // Letters form a base-26 number without a zero, hence the n - 1 in both places. Column 25
    // gives n = 26 and "Z"; column 26 gives n = 27, first "A" with 1 left over, then another "A"
    // before it: "AA".
    for (size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

// Appends a number in decimal; returns its characters.
size_t AppendNumber(std::string& out, int64_t value) {
    // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room
    // and its error is not looked at.
    char buf[24];
    const size_t size = static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, value).ptr - buf);
    out.append(buf, size);
    return size;
}

// A column's width as a workbook stores it: the characters, at 7 pixels a digit of the default
// font, with 5 pixels of margin, in 1/256 of a character.
std::string StoredWidth(size_t characters) {
    // For 10 characters the width is 11, which makes int(77.5) + 5 = 82 pixels; 82 / 7 * 256 is
    // cut to 2998, and 2998 / 256 is stored as 11.7109375. The clamp comes first, so a column of
    // long texts ends at 60 characters plus the margin.
    const double width =
        std::clamp(static_cast<double>(characters) + 1, kNarrowestColumn, kWidestColumn);
    const double pixels = static_cast<double>(static_cast<int>(width * 7 + 0.5) + 5);
    const double stored = static_cast<double>(static_cast<int>(pixels / 7 * 256)) / 256;
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, stored).ptr);
}

// The sheet's name as a formula's reference names it, quoted unless it is a plain word.
std::string SheetReference(const std::string& name) {
    // A name that does not begin with a letter is quoted too. Inside the quotes an apostrophe is
    // doubled, so "it's" becomes 'it''s'.
    const bool plain = !name.empty() && std::isalpha(static_cast<unsigned char>(name[0])) &&
                       std::all_of(name.begin(), name.end(), [](char c) {
                           return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                       });
    if (plain) return name;
    std::string quoted = "'";
    for (char c : name)
        quoted.append(c == '\'' ? 2 : 1, c);
    return quoted + "'";
}

// Declares the type of each part of the package. The part names here must match those
// WorkbookOfTable adds, with a leading slash; the relation files are covered by the "rels"
// default.
std::string ContentTypes() {
    const std::string officeDocument = "application/vnd.openxmlformats-officedocument.";
    return std::string(kXmlDeclaration) +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
           officeDocument +
           "spreadsheetml.sheet.main+xml\"/>"
           "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" +
           officeDocument +
           "spreadsheetml.worksheet+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" ContentType=\"" +
           officeDocument + "spreadsheetml.styles+xml\"/></Types>";
}

// Ids follow the order of the targets, starting at rId1. WorkbookPart names its sheet by rId1, so
// the worksheet has to come first in the list for the workbook. Types and targets are written
// without escaping and must hold no markup characters.
std::string Relations(const std::vector<std::pair<std::string, std::string>>& targets) {
    std::string xml = std::string(kXmlDeclaration) +
                      "<Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (size_t i = 0; i < targets.size(); ++i)
        xml += "<Relationship Id=\"rId" + std::to_string(i + 1) + "\" Type=\"" + targets[i].first +
               "\" Target=\"" + targets[i].second + "\"/>";
    return xml + "</Relationships>";
}

// The hidden _FilterDatabase name must cover the same cells as the sheet's autoFilter, here with
// absolute references such as $A$1:$C$10. The reference is quoted as a formula first and escaped
// as XML after that, since the parser undoes the XML layer first.
std::string WorkbookPart(const std::string& sheet, const std::string& filter) {
    return std::string(kXmlDeclaration) + "<workbook xmlns=\"" + std::string(kMainNamespace) +
           "\" xmlns:r=\"" + std::string(kRelationsNamespace) +
           "\"><bookViews><workbookView/></bookViews><sheets><sheet name=\"" + Escaped(sheet) +
           "\" sheetId=\"1\" r:id=\"rId1\"/></sheets><definedNames><definedName "
           "name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" hidden=\"1\">" +
           Escaped(SheetReference(sheet) + "!" + filter) +
           "</definedName></definedNames></workbook>";
}

// The default font and its bold form, for the header.
std::string Styles() {
    // The order in cellXfs is what cells refer to: index 0 is the default format, index 1 the bold
    // one that header cells name with s="1". The two fills stand at the places the format reserves
    // for "none" and "gray125". The count attributes must follow the lists when an entry is added.
    return std::string(kXmlDeclaration) + "<styleSheet xmlns=\"" + std::string(kMainNamespace) +
           "\"><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/>"
           "<family val=\"2\"/></font><font><b/><sz val=\"11\"/><name val=\"Calibri\"/>"
           "<family val=\"2\"/></font></fonts><fills count=\"2\"><fill><patternFill "
           "patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
           "</fills><borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/>"
           "</border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" "
           "fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"2\"><xf numFmtId=\"0\" "
           "fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" "
           "fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/></cellXfs><cellStyles "
           "count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
           "</styleSheet>";
}

// The worksheet's XML before its rows: its used range, the frozen header, the columns' widths.
std::string SheetHead(const std::string& range, const std::vector<size_t>& widths) {
    // Needs the final widths, so it can be made only after the rows. The elements must stay in
    // this order, which the worksheet schema fixes: dimension, views, format, columns, then the
    // rows.
    std::string xml = std::string(kXmlDeclaration) + "<worksheet xmlns=\"" +
                      std::string(kMainNamespace) + "\" xmlns:r=\"" +
                      std::string(kRelationsNamespace) + "\"><dimension ref=\"" + range +
                      "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"><pane "
                      "ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
                      "state=\"frozen\"/><selection pane=\"bottomLeft\"/></sheetView>"
                      "</sheetViews><sheetFormatPr defaultRowHeight=\"15\"/><cols>";
    for (size_t i = 0; i < widths.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        xml += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + StoredWidth(widths[i]) +
               "\" customWidth=\"1\"/>";
    }
    return xml + "</cols><sheetData>";
}

// After the rows: the filter over the used range.
std::string SheetTail(const std::string& range) {
    // Closes the sheetData that SheetHead opened. The range is the one given there too, header
    // included, so the filter's buttons sit on the first row.
    return "</sheetData><autoFilter ref=\"" + range +
           "\"/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
           "header=\"0.3\" footer=\"0.3\"/></worksheet>";
}

[[noreturn]] void Refuse(const TTableInfo& table, const TOutColumn& column, const TAtom& element,
                         const std::string& why) {
    // Names the table, the column by its header and the element by its code, so the user can find
    // the value to change in the rule set.
    throw std::runtime_error(table.Name + ": " + column.Header + " of element " +
                             std::to_string(element.Code) + " " + why);
}

}  // namespace

std::string WorkbookOfTable(const TRuleSet& rs, const TTableInfo& table, bool names) {
    const std::vector<TOutColumn> columns = TableColumns(table, names);
    int64_t lines = 0;
    // A first pass that only counts, so that a table too long is refused before XML is made and
    // the range is known. The second pass must visit the same lines, or the range would not fit
    // the rows.
    ForEachTableLine(rs, table, [&](const TAtom&, size_t) { ++lines; });
    if (lines + 1 > kMaxRows)
        throw std::runtime_error(table.Name + ": " + std::to_string(lines) +
                                 " lines, more than a worksheet holds (1048575)");
    std::vector<std::string> letters(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        letters[i] = ColumnLetters(i);
    // The header adds one row: 9 lines in 3 columns give "A1:C10". At least one column is assumed,
    // as letters.back() is read.
    const std::string range = "A1:" + letters.back() + std::to_string(lines + 1);

    // The rows, deflated as they are made; a column's width is its widest cell in characters (a
    // Windows-1251 byte is one), its header with the filter's button.
    std::vector<size_t> widths(columns.size());
    TDeflatedPart sheet;
    std::string xml;
    xml.reserve(kPiece + (size_t{1} << 16));
    xml += "<row r=\"1\">";
    for (size_t i = 0; i < columns.size(); ++i) {
        widths[i] = columns[i].Header.size() + 2;
        xml.append("<c r=\"").append(letters[i]).append("1\" s=\"1\" t=\"inlineStr\"><is>");
        AppendTextElement(xml, columns[i].Header);
        xml += "</is></c>";
    }
    xml += "</row>";
    std::string utf8;
    int64_t rowNumber = 1;
    char rowText[24];
    // The row number is raised before it is written, so the first line becomes row 2, below the
    // header. The view r points into rowText and holds until the next line overwrites it; every
    // cell reference of the row reuses it.
    ForEachTableLine(rs, table, [&](const TAtom& element, size_t row) {
        const std::string_view r(rowText,
                                 std::to_chars(rowText, rowText + sizeof rowText, ++rowNumber).ptr);
        xml.append("<row r=\"").append(r).append("\">");
        for (size_t i = 0; i < columns.size(); ++i) {
            const TOutCell cell = CellOf(rs, columns[i], element, row);
            switch (cell.Kind) {
                case TOutCell::TKind::Int:
                    xml.append("<c r=\"").append(letters[i]).append(r).append("\"><v>");
                    // AppendNumber does two things here: it writes the value into the XML and
                    // returns its length for the width.
                    widths[i] = std::max(widths[i], AppendNumber(xml, cell.Int));
                    xml += "</v></c>";
                    break;
                case TOutCell::TKind::Bool:
                    // Five is the length of "FALSE", the longer of the two words a Boolean cell
                    // shows.
                    widths[i] = std::max<size_t>(widths[i], 5);
                    xml.append("<c r=\"").append(letters[i]).append(r).append("\" t=\"b\"><v>");
                    xml += cell.Int != 0 ? '1' : '0';
                    xml += "</v></c>";
                    break;
                case TOutCell::TKind::Text:
                    widths[i] = std::max(widths[i], cell.Text.size());
                    // Measured on the Windows-1251 text, where bytes and characters agree. The
                    // UTF-8 form made below may be longer in bytes, so the check has to come
                    // before the conversion.
                    if (cell.Text.size() > kMaxCellText)
                        Refuse(table, columns[i], element,
                               "has " + std::to_string(cell.Text.size()) +
                                   " characters, more than a workbook's cell holds (32767)");
                    // The cell is left out of the XML altogether. Later cells of the row still
                    // land in their columns because each carries its own reference.
                    if (cell.Text.empty()) break;  // an empty cell reads as an empty text
                    if (cell.Text.find('\0') != std::string_view::npos)
                        Refuse(table, columns[i], element,
                               "holds U+0000, which a workbook cannot hold");
                    utf8.clear();
                    AppendCp1251AsUtf8(utf8, cell.Text);
                    xml.append("<c r=\"")
                        .append(letters[i])
                        .append(r)
                        .append("\" t=\"inlineStr\"><is>");
                    AppendTextElement(xml, utf8);
                    xml += "</is></c>";
                    break;
            }
        }
        xml += "</row>";
        if (xml.size() >= kPiece) {
            sheet.Append(xml);
            xml.reserve(kPiece + (size_t{1} << 16));
        }
    });
    // The rows left since the last full piece, for a small table all of them. Head and tail go in
    // with Finish, as the widths are not final until the last row is done.
    sheet.Append(xml);
    sheet.Finish(SheetHead(range, widths), SheetTail(range));

    const std::string relation = std::string(kRelationsNamespace) + "/";
    TPackage package;
    package.Add("[Content_Types].xml", ContentTypes());
    package.Add("_rels/.rels", Relations({{relation + "officeDocument", "xl/workbook.xml"}}));
    // The same cells as range in absolute form, for the defined name: $A$1:$C$10 where range is
    // A1:C10.
    std::string filter = "$A$1:$" + letters.back() + "$" + std::to_string(lines + 1);
    package.Add("xl/workbook.xml", WorkbookPart(table.Name, filter));
    package.Add("xl/_rels/workbook.xml.rels",
                Relations({{relation + "worksheet", "worksheets/sheet1.xml"},
                           {relation + "styles", "styles.xml"}}));
    package.Add("xl/styles.xml", Styles());
    package.Add("xl/worksheets/sheet1.xml", sheet);
    return package.Bytes();
}

// ---- reading -----------------------------------------------------------------------------------

bool IsWorkbook(std::string_view bytes) {
    // Looks just at the two letters zip records begin with. Whether the archive really holds a
    // workbook shows in ApplyWorkbook, which raises an error if it does not.
    return bytes.starts_with("PK");
}

namespace {

[[noreturn]] void NotAWorkbook(const std::string& why) {
    throw std::runtime_error("not a readable workbook: " + why);
}

// The local name of an XML name, without its namespace prefix.
std::string_view Local(const XML_Char* name) {
    // The parser is created without namespace handling, so names arrive with their prefix: "x:row"
    // becomes "row" and "r:id" becomes "id". A file is thus read whatever prefixes its writer
    // chose.
    std::string_view n(name);
    if (auto colon = n.rfind(':'); colon != std::string_view::npos) n.remove_prefix(colon + 1);
    return n;
}

const XML_Char* Attribute(const XML_Char** attributes, std::string_view local) {
    // Expat passes names and values in turn, ended by a null, hence the step of two. The first
    // attribute with the local name wins; the value belongs to the parser and is good only during
    // the callback.
    for (size_t i = 0; attributes[i]; i += 2)
        if (Local(attributes[i]) == local) return attributes[i + 1];
    return nullptr;
}

// Turns the escapes _xHHHH_ of a workbook's text (characters XML cannot carry) back into their
// characters.
void Unescape(std::string& text) {
    if (text.find("_x") == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Decoded text is not scanned again. In "_x005F_x0041_" the first seven bytes give "_",
        // and the rest, "x0041_", is copied as it is, so the result is the literal "_x0041_" that
        // AppendTextElement had protected.
        if (EscapeAt(text, i)) {
            unsigned value = 0;
            auto [ptr, error] =
                std::from_chars(text.data() + i + 2, text.data() + i + 6, value, 16);
            if (error == std::errc() && ptr == text.data() + i + 6) {
                // As UTF-8; the escapes stand for characters below U+10000.
                if (value < 0x80) {
                    out += static_cast<char>(value);
                } else if (value < 0x800) {
                    out += static_cast<char>(0xC0 | (value >> 6));
                    out += static_cast<char>(0x80 | (value & 0x3F));
                } else {
                    // Three bytes from 0x800 up: 0x20AC, the euro sign, becomes E2 82 AC.
                    out += static_cast<char>(0xE0 | (value >> 12));
                    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (value & 0x3F));
                }
                // Six here and one by the loop pass over the seven bytes of the escape.
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    text = std::move(out);
}

// The entries of the archive, read through a parser as they are inflated; the inflated bytes
// of all entries together are bounded, so an archive that inflates without end is refused.
class TArchive {
  public:
    // The limit is 1 GiB or 100 times the archive's size, whichever is more: the factor takes over
    // above about 10 MB. The archive is read in place from bytes, which must outlive this object.
    explicit TArchive(std::string_view bytes)
        : budget_(std::max<uint64_t>(uint64_t{1} << 30, uint64_t{100} * bytes.size())) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (!source) NotAWorkbook(zip_error_strerror(&error));
        zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!zip_) {
            // The archive takes over the source only when the open succeeds, so on failure it is
            // freed here. The message is copied before zip_error_fini, which may release the text
            // it points to.
            zip_source_free(source);
            const std::string why = zip_error_strerror(&error);
            zip_error_fini(&error);
            NotAWorkbook(why);
        }
        zip_error_fini(&error);
    }
    ~TArchive() {
        // Discard closes the archive without writing anything, which suits one opened read-only.
        if (zip_) zip_discard(zip_);
    }
    TArchive(const TArchive&) = delete;
    TArchive& operator=(const TArchive&) = delete;

    bool Has(const std::string& name) const { return zip_name_locate(zip_, name.c_str(), 0) >= 0; }

    // Feeds an entry to an expat parser.
    void Parse(const std::string& name, XML_Parser parser) {
        zip_file_t* file = zip_fopen(zip_, name.c_str(), 0);
        if (!file) NotAWorkbook("it has no " + name);
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(file, &zip_fclose);
        std::vector<char> buf(size_t{1} << 16);
        while (true) {
            const zip_int64_t n = zip_fread(file, buf.data(), buf.size());
            if (n < 0) NotAWorkbook(name + " cannot be read: " + zip_strerror(zip_));
            // Checked before the subtraction, since budget_ is unsigned and would wrap round. It
            // is not reset between entries, so workbook, relations, strings and sheet draw on the
            // same sum.
            if (static_cast<uint64_t>(n) > budget_) NotAWorkbook("it inflates to too much");
            budget_ -= static_cast<uint64_t>(n);
            // A read of zero bytes is passed on as the final call, which lets expat report a
            // document that breaks off in the middle. Only then does the loop end.
            if (XML_Parse(parser, buf.data(), static_cast<int>(n), n == 0) == XML_STATUS_ERROR) {
                // A cell's error the handlers raised stops the parser: raise it now.
                if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
                NotAWorkbook(name + ": " + XML_ErrorString(XML_GetErrorCode(parser)) + " at line " +
                             std::to_string(XML_GetCurrentLineNumber(parser)));
            }
            if (n == 0) break;
        }
    }

    // An exception of a handler, kept while the parser unwinds.
    void Hold(std::exception_ptr error, XML_Parser parser) {
        // Expat is C code that an exception must not unwind through, so the callback stores it and
        // returns. XML_FALSE makes the stop final: XML_Parse then fails, and Parse raises the
        // stored exception in place of expat's own message about an abort.
        pending_ = error;
        XML_StopParser(parser, XML_FALSE);
    }

  private:
    zip_t* zip_ = nullptr;
    uint64_t budget_;
    std::exception_ptr pending_;
};

// An expat parser with handlers of a class H (StartElement, EndElement, Text).
template <class H>
void ParseEntry(TArchive& archive, const std::string& name, H& handler) {
    // H needs the methods Start, End and Text; names reach it without their prefix. Text may come
    // in several pieces for one element, so handlers append and wait for the end tag before they
    // use it.
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) throw std::bad_alloc();
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> free(parser, &XML_ParserFree);
    // Lives on this stack frame while expat holds its address, which is sound because the whole
    // parse runs inside this call. It carries the handler to the lambdas, which have to be without
    // captures to serve as C callbacks.
    struct TContext {
        H* Handler;
        TArchive* Archive;
        XML_Parser Parser;
    } context{&handler, &archive, parser};
    XML_SetUserData(parser, &context);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* element, const XML_Char** attributes) {
            auto* c = static_cast<TContext*>(data);
            try {
                c->Handler->Start(Local(element), attributes);
            } catch (...) {
                c->Archive->Hold(std::current_exception(), c->Parser);
            }
        },
        [](void* data, const XML_Char* element) {
            auto* c = static_cast<TContext*>(data);
            try {
                c->Handler->End(Local(element));
            } catch (...) {
                c->Archive->Hold(std::current_exception(), c->Parser);
            }
        });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int length) {
        auto* c = static_cast<TContext*>(data);
        try {
            c->Handler->Text(std::string_view(s, static_cast<size_t>(length)));
        } catch (...) {
            c->Archive->Hold(std::current_exception(), c->Parser);
        }
    });
    archive.Parse(name, parser);
}

// The first sheet's relation id, from xl/workbook.xml.
struct TWorkbookReader {
    std::string FirstSheet;
    void Start(std::string_view element, const XML_Char** attributes) {
        // Document order decides which sheet is first. The id is the relation id ("r:id"), matched
        // by its local name; "sheetId" is another attribute and does not match.
        if (element != "sheet" || !FirstSheet.empty()) return;
        if (const XML_Char* id = Attribute(attributes, "id")) FirstSheet = id;
    }
    void End(std::string_view) {}
    void Text(std::string_view) {}
};

// The targets of the workbook's relations: the sheet of an id, the shared strings.
struct TRelationsReader {
    // Must be set before the parse, as relations are compared with it while they pass. Sheet and
    // SharedStrings stay empty when no relation fits, which ApplyWorkbook tests.
    std::string SheetId;
    std::string Sheet;
    std::string SharedStrings;
    void Start(std::string_view element, const XML_Char** attributes) {
        if (element != "Relationship") return;
        const XML_Char* id = Attribute(attributes, "Id");
        const XML_Char* target = Attribute(attributes, "Target");
        const XML_Char* type = Attribute(attributes, "Type");
        if (!target) return;
        if (id && SheetId == id) Sheet = target;
        // Matched by its ending, so the namespace in front of it does not matter.
        if (type && std::string_view(type).ends_with("/sharedStrings")) SharedStrings = target;
    }
    void End(std::string_view) {}
    void Text(std::string_view) {}
};

// A part's name in the archive from a relation's target, which is relative to xl/ or absolute.
std::string PartName(const std::string& target) {
    // "/xl/worksheets/sheet1.xml" loses its slash, and "worksheets/sheet1.xml" gets "xl/" in
    // front; both name the same entry, since zip names have no leading slash.
    if (target.starts_with('/')) return target.substr(1);
    return "xl/" + target;
}

// The shared strings: each <si>'s texts (<t>, of its runs too, but not of phonetic <rPh>).
struct TSharedStringsReader {
    std::vector<std::string> Strings;
    // In bytes of text, to be set before the parse: at zero the first text would be refused.
    uint64_t Budget = 0;
    int PhoneticDepth = 0;
    bool InText = false;
    void Start(std::string_view element, const XML_Char**) {
        // Added at the start tag, so an empty <si> takes its place as well. Cells refer to strings
        // by position, and a skipped one would shift those after it.
        if (element == "si") Strings.emplace_back();
        if (element == "rPh") ++PhoneticDepth;
        if (element == "t" && PhoneticDepth == 0) InText = true;
    }
    void End(std::string_view element) {
        if (element == "rPh") --PhoneticDepth;
        if (element == "t") InText = false;
        // Done once the string is complete, because an escape may be split between two pieces of
        // text.
        if (element == "si") Unescape(Strings.back());
    }
    void Text(std::string_view s) {
        if (!InText || Strings.empty()) return;
        if (s.size() > Budget) NotAWorkbook("its shared strings are too large");
        Budget -= s.size();
        Strings.back().append(s);
    }
};

// The rows of the sheet, each handed to the update as it closes.
class TSheetReader {
  public:
    TSheetReader(const std::vector<std::string>& strings, TTableUpdate& update)
        : strings_(strings), update_(update) {}

    void Start(std::string_view element, const XML_Char** attributes) {
        if (element == "row") {
            const XML_Char* r = Attribute(attributes, "r");
            // A row without a number follows the one before it. Given numbers must rise, so a
            // repeated row, one out of order or a row 0 is refused; gaps are allowed.
            int64_t number = lastRow_ + 1;
            if (r) {
                auto [ptr, error] = std::from_chars(r, r + std::strlen(r), number);
                if (error != std::errc() || number <= lastRow_ || number > kMaxRows)
                    NotAWorkbook("a row has the number " + std::string(r));
            }
            row_ = number;
            lastRow_ = number;
            cells_.clear();
            nextColumn_ = 0;
        } else if (element == "c") {
            const XML_Char* r = Attribute(attributes, "r");
            size_t column = nextColumn_;
            // A cell without a reference stands right after the one before it. After a cell in C,
            // column 2, it goes to column 3.
            if (r) column = ColumnOf(r);
            // A worksheet has 16384 columns, the last being XFD. The test also catches the
            // SIZE_MAX of ColumnOf, and it stands before the resize so that a wild reference
            // cannot claim memory.
            if (column >= 16384) NotAWorkbook("a cell lies beyond the last column");
            nextColumn_ = column + 1;
            if (cells_.size() <= column) cells_.resize(column + 1);
            // Taken after the resize, which may move the cells. The vector keeps its size until
            // the next cell starts, and by then End has cleared the pointer.
            cell_ = &cells_[column];
            column_ = column;
            const XML_Char* t = Attribute(attributes, "t");
            type_ = t ? t : "n";
            value_.clear();
            inValue_ = false;
        } else if (element == "v" || (element == "t" && cell_)) {
            // A formula's text in <f> is passed over, so such a cell counts with its stored
            // result. Several <t> runs of an inline text add up in value_.
            inValue_ = cell_ != nullptr;
        } else if (element == "rPh") {
            inValue_ = false;
        }
    }
    void End(std::string_view element) {
        if (element == "v" || element == "t") {
            inValue_ = false;
        } else if (element == "c" && cell_) {
            Finish(*cell_);
            cell_ = nullptr;
        } else if (element == "row") {
            Row();
        }
    }
    void Text(std::string_view s) {
        if (!inValue_) return;
        if (value_.size() + s.size() > (size_t{1} << 31)) NotAWorkbook("a cell is too large");
        value_.append(s);
    }

  private:
    struct TCell {
        TInCell::TKind Kind = TInCell::TKind::Empty;
        std::string Text;
        double Number = 0;
        bool Bool = false;
    };

    static size_t ColumnOf(const char* ref) {
        // "AB12" gives 1, then 1 * 26 + 2 = 28, and so column 27 counted from zero; the row digits
        // end the loop and are not read. A fourth letter returns SIZE_MAX, which the caller
        // refuses as too far.
        size_t column = 0;
        size_t letters = 0;
        for (const char* p = ref; *p >= 'A' && *p <= 'Z'; ++p, ++letters) {
            if (letters == 3) return SIZE_MAX;
            column = column * 26 + static_cast<size_t>(*p - 'A' + 1);
        }
        if (letters == 0) NotAWorkbook(std::string("a cell has the reference ") + ref);
        return column - 1;
    }

    void Finish(TCell& cell) {
        // Runs at the cell's end tag, when value_ is whole. A shared string was unescaped when it
        // was read, while an inline one is unescaped here; doing it twice would turn a literal
        // _xHHHH_ into a character.
        if (type_ == "s") {
            size_t index = 0;
            auto [ptr, error] =
                std::from_chars(value_.data(), value_.data() + value_.size(), index);
            if (error != std::errc() || index >= strings_.size())
                NotAWorkbook("a cell names a shared string it does not have");
            cell.Kind = TInCell::TKind::Text;
            cell.Text = strings_[index];
        } else if (type_ == "inlineStr" || type_ == "str") {
            cell.Kind = TInCell::TKind::Text;
            Unescape(value_);
            cell.Text = value_;
        } else if (type_ == "b") {
            cell.Kind = TInCell::TKind::Bool;
            cell.Bool = value_ == "1" || value_ == "true";
        } else if (type_ == "n") {
            // The kind stays Empty, unlike an inline text without characters, which is an empty
            // Text.
            if (value_.empty()) return;  // a cell with a format only
            double number = 0;
            auto [ptr, error] =
                std::from_chars(value_.data(), value_.data() + value_.size(), number);
            // The whole text must be a number: "12abc" stops the parse before the end and is
            // refused. The message quotes 40 bytes at most.
            if (error != std::errc() || ptr != value_.data() + value_.size())
                NotAWorkbook("a number cell holds '" + value_.substr(0, 40) + "'");
            cell.Kind = TInCell::TKind::Number;
            cell.Number = number;
        } else {
            // An error value (#N/A, ...) or a date: no value of a field.
            const std::string column = column_ < header_.size()
                                           ? header_[column_]
                                           : "column " + std::to_string(column_ + 1);
            // Reaches the caller as a TTableError through Hold and Parse, so it carries the
            // sheet's row and the column's header. In the header row itself header_ is still empty
            // and the column's number stands in.
            throw TTableError(static_cast<size_t>(row_), column,
                              type_ == "e" ? "holds an error value (" + value_.substr(0, 40) + ")"
                                           : "holds a value of type '" + type_.substr(0, 10) +
                                                 "', not a number, a Boolean or a text");
        }
    }

    void Row() {
        bool empty = true;
        for (const TCell& cell : cells_)
            empty = empty && (cell.Kind == TInCell::TKind::Empty ||
                              (cell.Kind == TInCell::TKind::Text && cell.Text.empty()));
        // Such rows may come before the header as well, so the header is the first row that holds
        // something, wherever it lies.
        if (empty) return;  // rows with nothing in them are no lines
        in_.resize(cells_.size());
        for (size_t i = 0; i < cells_.size(); ++i)
            in_[i] = {cells_[i].Kind, cells_[i].Text, cells_[i].Number, cells_[i].Bool};
        const auto line = static_cast<size_t>(row_);
        if (!headerSeen_) {
            // Empty cells at the end of the header are no columns.
            while (!in_.empty() && in_.back().Kind == TInCell::TKind::Empty)
                in_.pop_back();
            for (TInCell& cell : in_)
                if (cell.Kind == TInCell::TKind::Empty) cell.Kind = TInCell::TKind::Text;
            // A gap between two headers is passed as an empty text, so later columns keep their
            // positions. The header goes in before any line, and Width, used below, is read only
            // after it.
            update_.Header(line, in_);
            headerSeen_ = true;
            for (const TInCell& cell : in_)
                header_.emplace_back(cell.Text);
            return;
        }
        // Cells past the header's last column may only be empty.
        while (in_.size() > update_.Width() && in_.back().Kind == TInCell::TKind::Empty)
            in_.pop_back();
        // A cell with a value past the last header stays in and is left for the update to judge. A
        // row shorter than the header is handed over as short as it is.
        update_.Line(line, in_);
    }

    const std::vector<std::string>& strings_;
    TTableUpdate& update_;
    std::vector<TCell> cells_;
    std::vector<TInCell> in_;
    TCell* cell_ = nullptr;
    std::string type_;
    std::string value_;
    bool inValue_ = false;
    bool headerSeen_ = false;
    std::vector<std::string> header_;
    size_t column_ = 0;
    int64_t row_ = 0;
    int64_t lastRow_ = 0;
    size_t nextColumn_ = 0;
};

}  // namespace

void ApplyWorkbook(std::string_view bytes, TTableUpdate& update) {
    TArchive archive(bytes);
    TWorkbookReader workbook;
    // Each step needs the one before: the sheet's relation id finds its part name, and the strings
    // must be loaded before the sheet, whose cells index them.
    ParseEntry(archive, "xl/workbook.xml", workbook);
    if (workbook.FirstSheet.empty()) NotAWorkbook("it has no worksheet");
    TRelationsReader relations;
    relations.SheetId = workbook.FirstSheet;
    ParseEntry(archive, "xl/_rels/workbook.xml.rels", relations);
    if (relations.Sheet.empty()) NotAWorkbook("its first worksheet is missing");
    TSharedStringsReader shared;
    // 64 MiB plus 20 times the file's size, a bound of its own on the strings kept in memory,
    // beside the archive's bound on inflated bytes.
    shared.Budget = (uint64_t{64} << 20) + uint64_t{20} * bytes.size();
    // The strings are optional: a workbook with inline texts, such as WorkbookOfTable writes, has
    // none. A relation to an absent part is passed over too, and a cell that then names a shared
    // string is refused in Finish.
    if (!relations.SharedStrings.empty() && archive.Has(PartName(relations.SharedStrings)))
        ParseEntry(archive, PartName(relations.SharedStrings), shared);
    TSheetReader sheet(shared.Strings, update);
    ParseEntry(archive, PartName(relations.Sheet), sheet);
}
