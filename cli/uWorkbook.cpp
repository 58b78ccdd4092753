#include "uWorkbook.h"

#include <expat.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "uFiles.h"

namespace {

// ---- writing -----------------------------------------------------------------------------------

constexpr size_t kMaxCellText = 32767;  // characters a workbook's cell holds
constexpr int64_t kMaxRows = 1048576;   // rows of a worksheet
constexpr double kWidestColumn = 60;    // characters
constexpr double kNarrowestColumn = 6;

// A temporary file for libxlsxwriter, which writes to a file name; removed when done.
class TTempName {
  public:
    TTempName() {
        std::error_code error;
        std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        if (error) folder = "/tmp";
        std::string pattern = (folder / "yart-rules-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) throw std::runtime_error("cannot make a temporary file for the workbook");
        ::close(fd);
        name_ = pattern;
    }
    ~TTempName() { ::unlink(name_.c_str()); }
    TTempName(const TTempName&) = delete;
    TTempName& operator=(const TTempName&) = delete;
    const std::string& Name() const { return name_; }

  private:
    std::string name_;
};

void Check(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(std::string("cannot write the workbook: ") + what + ": " +
                                 lxw_strerror(error));
}

// Whether a text holds _xHHHH_ at a place, which a workbook's reader takes for an escaped
// character.
bool EscapeAt(std::string_view text, size_t i) {
    if (text.compare(i, 2, "_x") != 0 || i + 7 > text.size() || text[i + 6] != '_') return false;
    for (size_t k = i + 2; k < i + 6; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(text[k]))) return false;
    return true;
}

// A text whose own _xHHHH_ stays as it is when read: its "_" is written as the escape _x005F_
// (control characters the library escapes itself).
void KeepEscapesLiteral(std::string& text) {
    if (text.find("_x") == std::string::npos) return;
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (EscapeAt(text, i))
            out += "_x005F_";
        else
            out += text[i];
    }
    text = std::move(out);
}

size_t Digits(int64_t value) {
    char buf[24];
    return static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, value).ptr - buf);
}

}  // namespace

std::string WorkbookOfTable(const TRuleSet& rs, const TTableInfo& table, bool names) {
    const std::vector<TOutColumn> columns = TableColumns(table, names);
    // The widths first: a column's widest cell, in characters (a Windows-1251 byte is one).
    std::vector<size_t> widths(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        widths[i] = columns[i].Header.size() + 2;  // the filter's button
    int64_t lines = 0;
    ForEachTableLine(rs, table, [&](const TAtom& element, size_t row) {
        ++lines;
        for (size_t i = 0; i < columns.size(); ++i) {
            const TOutCell cell = CellOf(rs, columns[i], element, row);
            const size_t width = cell.Kind == TOutCell::TKind::Text   ? cell.Text.size()
                                 : cell.Kind == TOutCell::TKind::Bool ? 5
                                                                      : Digits(cell.Int);
            widths[i] = std::max(widths[i], width);
            if (cell.Kind == TOutCell::TKind::Text && cell.Text.size() > kMaxCellText)
                throw std::runtime_error(table.Name + ": " + columns[i].Header + " of element " +
                                         std::to_string(element.Code) + " has " +
                                         std::to_string(cell.Text.size()) +
                                         " characters, more than a workbook's cell holds (32767)");
        }
    });
    if (lines + 1 > kMaxRows)
        throw std::runtime_error(table.Name + ": " + std::to_string(lines) +
                                 " lines, more than a worksheet holds (1048575)");

    TTempName temp;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to the file as they are written
    lxw_workbook* book = workbook_new_opt(temp.Name().c_str(), &options);
    if (!book) throw std::runtime_error("cannot write the workbook");
    struct TClose {
        lxw_workbook* Book;
        ~TClose() {
            if (Book) workbook_close(Book);
        }
    } closer{book};
    lxw_worksheet* sheet = workbook_add_worksheet(book, table.Name.c_str());
    if (!sheet) throw std::runtime_error("cannot write the workbook: no worksheet");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    const auto lastColumn = static_cast<lxw_col_t>(columns.size() - 1);
    for (size_t i = 0; i < columns.size(); ++i) {
        const double width =
            std::clamp(static_cast<double>(widths[i]) + 1, kNarrowestColumn, kWidestColumn);
        Check(worksheet_set_column(sheet, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i),
                                   width, nullptr),
              "column width");
    }
    worksheet_freeze_panes(sheet, 1, 0);
    Check(worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(lines), lastColumn), "filter");
    for (size_t i = 0; i < columns.size(); ++i)
        Check(worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(i), columns[i].Header.c_str(),
                                     bold),
              "header");
    lxw_row_t rowIndex = 0;
    std::string text;
    ForEachTableLine(rs, table, [&](const TAtom& element, size_t row) {
        ++rowIndex;
        for (size_t i = 0; i < columns.size(); ++i) {
            const TOutCell cell = CellOf(rs, columns[i], element, row);
            const auto col = static_cast<lxw_col_t>(i);
            switch (cell.Kind) {
                case TOutCell::TKind::Int:
                    Check(worksheet_write_number(sheet, rowIndex, col,
                                                 static_cast<double>(cell.Int), nullptr),
                          "number");
                    break;
                case TOutCell::TKind::Bool:
                    Check(worksheet_write_boolean(sheet, rowIndex, col, cell.Int != 0, nullptr),
                          "Boolean");
                    break;
                case TOutCell::TKind::Text:
                    if (cell.Text.empty()) break;  // an empty cell reads as an empty text
                    text.clear();
                    AppendCp1251AsUtf8(text, cell.Text);
                    if (text.find('\0') != std::string::npos)
                        throw std::runtime_error(table.Name + ": " + columns[i].Header +
                                                 " of element " + std::to_string(element.Code) +
                                                 " holds U+0000, which a workbook cannot hold");
                    KeepEscapesLiteral(text);
                    Check(worksheet_write_string(sheet, rowIndex, col, text.c_str(), nullptr),
                          "text");
                    break;
            }
        }
    });
    closer.Book = nullptr;
    Check(workbook_close(book), "file");
    return ReadWholeFile(temp.Name());
}

// ---- reading -----------------------------------------------------------------------------------

bool IsWorkbook(std::string_view bytes) {
    return bytes.starts_with("PK");
}

namespace {

[[noreturn]] void NotAWorkbook(const std::string& why) {
    throw std::runtime_error("not a readable workbook: " + why);
}

// The local name of an XML name, without its namespace prefix.
std::string_view Local(const XML_Char* name) {
    std::string_view n(name);
    if (auto colon = n.rfind(':'); colon != std::string_view::npos) n.remove_prefix(colon + 1);
    return n;
}

const XML_Char* Attribute(const XML_Char** attributes, std::string_view local) {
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
                    out += static_cast<char>(0xE0 | (value >> 12));
                    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (value & 0x3F));
                }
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
    explicit TArchive(std::string_view bytes)
        : budget_(std::max<uint64_t>(uint64_t{1} << 30, uint64_t{100} * bytes.size())) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (!source) NotAWorkbook(zip_error_strerror(&error));
        zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!zip_) {
            zip_source_free(source);
            const std::string why = zip_error_strerror(&error);
            zip_error_fini(&error);
            NotAWorkbook(why);
        }
        zip_error_fini(&error);
    }
    ~TArchive() {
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
            if (static_cast<uint64_t>(n) > budget_) NotAWorkbook("it inflates to too much");
            budget_ -= static_cast<uint64_t>(n);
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
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) throw std::bad_alloc();
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> free(parser, &XML_ParserFree);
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
        if (element != "sheet" || !FirstSheet.empty()) return;
        if (const XML_Char* id = Attribute(attributes, "id")) FirstSheet = id;
    }
    void End(std::string_view) {}
    void Text(std::string_view) {}
};

// The targets of the workbook's relations: the sheet of an id, the shared strings.
struct TRelationsReader {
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
        if (type && std::string_view(type).ends_with("/sharedStrings")) SharedStrings = target;
    }
    void End(std::string_view) {}
    void Text(std::string_view) {}
};

// A part's name in the archive from a relation's target, which is relative to xl/ or absolute.
std::string PartName(const std::string& target) {
    if (target.starts_with('/')) return target.substr(1);
    return "xl/" + target;
}

// The shared strings: each <si>'s texts (<t>, of its runs too, but not of phonetic <rPh>).
struct TSharedStringsReader {
    std::vector<std::string> Strings;
    uint64_t Budget = 0;
    int PhoneticDepth = 0;
    bool InText = false;
    void Start(std::string_view element, const XML_Char**) {
        if (element == "si") Strings.emplace_back();
        if (element == "rPh") ++PhoneticDepth;
        if (element == "t" && PhoneticDepth == 0) InText = true;
    }
    void End(std::string_view element) {
        if (element == "rPh") --PhoneticDepth;
        if (element == "t") InText = false;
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
            if (r) column = ColumnOf(r);
            if (column >= 16384) NotAWorkbook("a cell lies beyond the last column");
            nextColumn_ = column + 1;
            if (cells_.size() <= column) cells_.resize(column + 1);
            cell_ = &cells_[column];
            column_ = column;
            const XML_Char* t = Attribute(attributes, "t");
            type_ = t ? t : "n";
            value_.clear();
            inValue_ = false;
        } else if (element == "v" || (element == "t" && cell_)) {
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
            if (value_.empty()) return;  // a cell with a format only
            double number = 0;
            auto [ptr, error] =
                std::from_chars(value_.data(), value_.data() + value_.size(), number);
            if (error != std::errc() || ptr != value_.data() + value_.size())
                NotAWorkbook("a number cell holds '" + value_.substr(0, 40) + "'");
            cell.Kind = TInCell::TKind::Number;
            cell.Number = number;
        } else {
            // An error value (#N/A, ...) or a date: no value of a field.
            const std::string column = column_ < header_.size()
                                           ? header_[column_]
                                           : "column " + std::to_string(column_ + 1);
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
            update_.Header(line, in_);
            headerSeen_ = true;
            for (const TInCell& cell : in_)
                header_.emplace_back(cell.Text);
            return;
        }
        // Cells past the header's last column may only be empty.
        while (in_.size() > update_.Width() && in_.back().Kind == TInCell::TKind::Empty)
            in_.pop_back();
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
    ParseEntry(archive, "xl/workbook.xml", workbook);
    if (workbook.FirstSheet.empty()) NotAWorkbook("it has no worksheet");
    TRelationsReader relations;
    relations.SheetId = workbook.FirstSheet;
    ParseEntry(archive, "xl/_rels/workbook.xml.rels", relations);
    if (relations.Sheet.empty()) NotAWorkbook("its first worksheet is missing");
    TSharedStringsReader shared;
    shared.Budget = (uint64_t{64} << 20) + uint64_t{20} * bytes.size();
    if (!relations.SharedStrings.empty() && archive.Has(PartName(relations.SharedStrings)))
        ParseEntry(archive, PartName(relations.SharedStrings), shared);
    TSheetReader sheet(shared.Strings, update);
    ParseEntry(archive, PartName(relations.Sheet), sheet);
}
