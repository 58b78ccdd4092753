#include "uRuleSetJson.h"

#include <simdjson.h>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <concepts>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "uFields.h"
#include "uOrderedTexts.h"

using nlohmann::json;

TJsonImportError::TJsonImportError(std::string path, std::string reason)
    : std::runtime_error(path.empty() ? reason : path + ": " + reason),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

namespace {

// ---- export ------------------------------------------------------------------------------------

// JSON text built in a buffer that is handed to the stream in large pieces. Containers are either
// spread over lines (two blanks of indentation a level) or kept on one line, as small records are.
// The JSON form of one Windows-1251 byte inside a string: its UTF-8 character, or the escape of a
// quote, a backslash or a control character.
struct TJsonByte {
    char Text[8];
    uint8_t Length;
};
using TJsonBytes = std::array<TJsonByte, 256>;
constexpr size_t kLongest = 6;  // \u00XX

TJsonBytes MakeJsonBytes() {
    static constexpr char kHex[] = "0123456789abcdef";
    TJsonBytes table{};
    for (int b = 0; b < 256; ++b) {
        std::string form;
        switch (b) {
            case '"':
                form = "\\\"";
                break;
            case '\\':
                form = "\\\\";
                break;
            case '\n':
                form = "\\n";
                break;
            case '\r':
                form = "\\r";
                break;
            case '\t':
                form = "\\t";
                break;
            case '\b':
                form = "\\b";
                break;
            case '\f':
                form = "\\f";
                break;
            default:
                if (b < 0x20) {
                    form = "\\u00";
                    form += kHex[b >> 4];
                    form += kHex[b & 0xF];
                } else {
                    const char byte = static_cast<char>(b);
                    form = Cp1251ToUtf8(std::string_view(&byte, 1));
                }
        }
        TJsonByte& entry = table[static_cast<size_t>(b)];
        std::memcpy(entry.Text, form.data(), form.size());
        entry.Length = static_cast<uint8_t>(form.size());
    }
    return table;
}

class TJsonText {
    static constexpr size_t kMaxDepth = 8;  // deeper than any document of ours

    struct TLevel {
        bool OneLine;
        bool Empty;
    };

  public:
    // Where a text stands among the containers it has opened: a text that starts there carries
    // on from it, as if it were written after it.
    struct TPlace {
        std::array<TLevel, kMaxDepth> Levels{};
        size_t Depth = 0;
    };

    TJsonText() = default;
    explicit TJsonText(const TPlace& place) : levels_(place.Levels), depth_(place.Depth) {}
    TPlace Place() const { return {levels_, depth_}; }
    // The open container has items now: they were written in another text carrying on from here.
    void HasItems() { levels_[depth_ - 1].Empty = false; }

    void BeginObject(bool oneLine) { Open('{', oneLine); }
    void EndObject() { Close('}'); }
    void BeginArray(bool oneLine) { Open('[', oneLine); }
    void EndArray() { Close(']'); }

    // Starts a member of the open object; the key is one of our ASCII field names.
    void Key(std::string_view key) {
        char* out = Separate(key.size() + 4);
        *out++ = '"';
        std::memcpy(out, key.data(), key.size());
        out += key.size();
        std::memcpy(out, "\": ", 3);
        Done(out + 3);
    }
    // Starts an item of the open array.
    void Item() { Done(Separate(0)); }

    void Int(int64_t value) {
        char* out = Room(24);
        Done(std::to_chars(out, out + 24, value).ptr);
    }
    void Bool(bool value) {
        char* out = Room(5);
        const std::string_view text = value ? "true" : "false";
        std::memcpy(out, text.data(), text.size());
        Done(out + text.size());
    }
    // A Windows-1251 text as a JSON string: every byte becomes its UTF-8 character, or its escape,
    // copied from a table of all 256.
    void Text(std::string_view cp1251) {
        static const TJsonBytes table = MakeJsonBytes();
        Put('"');
        // In pieces, so even a huge text needs little room beyond its own form.
        constexpr size_t kTextPiece = 4096;
        for (size_t from = 0; from < cp1251.size(); from += kTextPiece) {
            const std::string_view piece = cp1251.substr(from, kTextPiece);
            // Room for the longest form of every byte, plus the slack of one whole table entry.
            char* out = Room(kLongest * piece.size() + sizeof(TJsonByte::Text));
            for (char c : piece) {
                const TJsonByte& form = table[static_cast<unsigned char>(c)];
                std::memcpy(out, form.Text, sizeof form.Text);
                out += form.Length;
            }
            Done(out);
        }
        Put('"');
    }

    size_t Size() const { return pos_; }
    // The text so far; the text goes on empty, where it stood.
    std::string Take() {
        buf_.resize(pos_);
        pos_ = 0;
        return std::move(buf_);
    }
    void EndLine() { Put('\n'); }

  private:
    // The first room of a text: about what a run of elements takes.
    static constexpr size_t kChunk = size_t{256} << 10;
    // Room is made usable this much at a time, just ahead of the text written into it.
    static constexpr size_t kFillStep = size_t{64} << 10;

    // Where `bytes` more bytes can be written; Done says where they ended.
    char* Room(size_t bytes) {
        if (buf_.size() - pos_ < bytes) Expand(bytes);
        return buf_.data() + pos_;
    }
    void Done(char* end) { pos_ = static_cast<size_t>(end - buf_.data()); }
    void Put(char c) {
        char* out = Room(1);
        *out = c;
        Done(out + 1);
    }
    // Doubles the room of the in-memory text, which for a large set runs to hundreds of megabytes,
    // on a buffer advised for large pages; the room is filled with zeros only a little at a time.
    void Expand(size_t bytes) {
        if (pos_ + bytes > buf_.capacity()) {
            buf_.resize(pos_);
            ReserveLarge(buf_, std::max(2 * buf_.capacity(), pos_ + bytes + 2 * kChunk));
        }
        buf_.resize(std::min(buf_.capacity(), std::max(pos_ + bytes, buf_.size() + kFillStep)));
    }

    void Open(char bracket, bool oneLine) {
        Put(bracket);
        const bool insideOneLine = depth_ > 0 && levels_[depth_ - 1].OneLine;
        if (depth_ == kMaxDepth) throw std::logic_error("JSON nested too deeply");
        levels_[depth_++] = {oneLine || insideOneLine, true};
    }
    void Close(char bracket) {
        const TLevel level = levels_[--depth_];
        char* out = Room(2 * depth_ + 2);
        if (!level.OneLine && !level.Empty) out = NewLine(out);
        *out++ = bracket;
        Done(out);
    }
    // The separator before a member or an item, with room for `then` more bytes after it.
    char* Separate(size_t then) {
        TLevel& level = levels_[depth_ - 1];
        char* out = Room(2 * depth_ + 3 + then);
        if (!level.Empty) {
            *out++ = ',';
            if (level.OneLine) *out++ = ' ';
        }
        if (!level.OneLine) out = NewLine(out);
        level.Empty = false;
        return out;
    }
    char* NewLine(char* out) const {
        *out++ = '\n';
        std::memset(out, ' ', 2 * depth_);
        return out + 2 * depth_;
    }

    std::string buf_;  // bytes [0, pos_) are the text, the rest is room
    size_t pos_ = 0;
    std::array<TLevel, kMaxDepth> levels_{};
    size_t depth_ = 0;
};

class TExporter {
  public:
    explicit TExporter(TJsonText& out) : out_(out) {}

    void Bool(std::string_view key, bool value) {
        out_.Key(key);
        out_.Bool(value);
    }
    void Int32(std::string_view key, int32_t value) { Int(key, value); }
    void UInt32(std::string_view key, uint32_t value) { Int(key, value); }
    void Byte(std::string_view key, uint8_t value) { Int(key, value); }
    void Word(std::string_view key, uint16_t value) { Int(key, value); }
    void Text(std::string_view key, std::string_view value) {
        out_.Key(key);
        out_.Text(value);
    }
    void Version(std::string_view key, std::string_view value) { Text(key, value); }
    void ShortText(std::string_view key, std::string_view value, size_t) { Text(key, value); }

    // A small record on one line.
    template <class R, class F>
    void Record(std::string_view key, const R& record, F visit) {
        out_.Key(key);
        out_.BeginObject(true);
        visit(*this, record);
        out_.EndObject();
    }
    // A record spread over lines.
    template <class R, class F>
    void Nested(std::string_view key, const R& record, F visit) {
        out_.Key(key);
        out_.BeginObject(false);
        visit(*this, record);
        out_.EndObject();
    }
    // An array of small records, one a line.
    template <class C, class F>
    void List(std::string_view key, const C& records, F visit) {
        out_.Key(key);
        out_.BeginArray(false);
        for (const auto& record : records) {
            out_.Item();
            out_.BeginObject(true);
            visit(*this, record);
            out_.EndObject();
        }
        out_.EndArray();
    }
    template <class R, size_t N, class F>
    void Rows(std::string_view key, const std::array<R, N>& rows, F visit) {
        List(key, rows, visit);
    }
    // An element of the open element list.
    template <class E>
    void Element(const E& element) {
        out_.Item();
        out_.BeginObject(false);
        VisitElement(*this, element);
        out_.EndObject();
    }

  private:
    void Int(std::string_view key, int64_t value) {
        out_.Key(key);
        out_.Int(value);
    }

    TJsonText& out_;
};

// The JSON text of a whole rule set as it is written. The text around the element lists is made
// here, on the calling thread; each run of elements becomes a text of its own, made by a maker
// thread, and every text reaches the sink in its order.
class TExportDocument {
  public:
    TExportDocument(const TJsonSink& sink, const TExportWork& work)
        : run_(std::max<size_t>(work.Run, 1)),
          pieces_([&sink](std::string& text) { sink(text); }, work.Makers) {}

    size_t RunLength() const { return run_; }

    // The general data, after which the lists follow.
    void Begin(const TRuleSet& head) {
        text_.BeginObject(false);
        TExporter exporter(text_);
        VisitHeader(exporter, head);
    }
    void BeginList(std::string_view key, int32_t lastCode) {
        TExporter exporter(text_);
        text_.Key(key);
        text_.BeginObject(false);
        exporter.Int32("LastCode", lastCode);
        text_.Key("Elements");
        text_.BeginArray(false);
    }
    // A run of at least one element of the open list: write(exporter) writes each with Element.
    template <class W>
    void Run(W write) {
        if (text_.Size() > 0) pieces_.Add(text_.Take());
        pieces_.Add([place = text_.Place(), write](std::string& out) {
            TJsonText run(place);
            TExporter exporter(run);
            write(exporter);
            out = run.Take();
        });
        text_.HasItems();
    }
    void EndList() {
        text_.EndArray();
        text_.EndObject();
    }
    // Ends the text and waits until all of it has reached the sink.
    void End() {
        text_.EndObject();
        text_.EndLine();
        pieces_.Add(text_.Take());
        pieces_.Finish();
    }

  private:
    size_t run_;
    TJsonText text_;
    TOrderedTexts pieces_;
};

// ---- import ------------------------------------------------------------------------------------

// A place in the JSON document, linked to its parent; turned into text only for a message.
struct TPath {
    const TPath* Parent = nullptr;
    std::string_view Key;
    size_t Index = 0;
    bool IsIndex = false;

    std::string Text() const {
        std::string text = Parent ? Parent->Text() : std::string();
        if (IsIndex) return text + "[" + std::to_string(Index) + "]";
        if (Key.empty()) return text;
        if (!text.empty()) text += '.';
        text += Key;
        return text;
    }
};

TPath Child(const TPath& parent, std::string_view key) {
    return {&parent, key, 0, false};
}
TPath ItemOf(const TPath& parent, size_t index) {
    return {&parent, {}, index, true};
}

[[noreturn]] void Refuse(const TPath& path, std::string reason) {
    throw TJsonImportError(path.Text(), std::move(reason));
}

std::string UnstorableChar(char32_t ch) {
    char hex[16];
    auto result = std::to_chars(hex, hex + sizeof hex, static_cast<uint32_t>(ch), 16);
    std::string code(hex, result.ptr);
    for (auto& c : code)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (code.size() < 4) code.insert(0, 4 - code.size(), '0');
    return "character U+" + code + " cannot be stored in Windows-1251";
}

// ---- texts as the JSON writes them -------------------------------------------------------------
// A text is kept as it stands between its quotes, escapes and all, until its object is read; the
// reader has checked its UTF-8 and the escapes are checked as it is met.

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hex digits after "\u" at p, or -1.
int32_t Hex4(std::string_view raw, size_t p) {
    if (p + 4 > raw.size()) return -1;
    int32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        const int digit = HexDigit(raw[p + i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Whether every escape of a text is one JSON has, surrogates in pairs.
bool ValidEscapes(std::string_view raw) {
    for (size_t p = raw.find('\\'); p != std::string_view::npos; p = raw.find('\\', p)) {
        if (p + 1 >= raw.size()) return false;
        const char kind = raw[p + 1];
        if (kind != 'u') {
            if (!std::strchr("\"\\/bfnrt", kind) || kind == '\0') return false;
            p += 2;
            continue;
        }
        const int32_t unit = Hex4(raw, p + 2);
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
        p += 6;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (p + 1 >= raw.size() || raw[p] != '\\' || raw[p + 1] != 'u') return false;
            const int32_t low = Hex4(raw, p + 2);
            if (low < 0xDC00 || low > 0xDFFF) return false;
            p += 6;
        }
    }
    return true;
}

// Reads one character of a text whose escapes are valid, as a Unicode code point, and returns
// where the next one begins.
const unsigned char* NextChar(const unsigned char* p, const unsigned char* end, char32_t& ch) {
    const auto rest = [&](const unsigned char* from) {
        return std::string_view(reinterpret_cast<const char*>(from),
                                static_cast<size_t>(end - from));
    };
    ch = *p;
    if (ch == '\\') {
        const char kind = static_cast<char>(p[1]);
        if (kind != 'u') {
            static constexpr std::string_view kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
            ch = static_cast<unsigned char>(kTo[kFrom.find(kind)]);
            return p + 2;
        }
        ch = static_cast<char32_t>(Hex4(rest(p), 2));
        p += 6;
        if (ch >= 0xD800 && ch <= 0xDBFF) {
            ch = 0x10000 + ((ch - 0xD800) << 10) +
                 (static_cast<char32_t>(Hex4(rest(p), 2)) - 0xDC00);
            p += 6;
        }
        return p;
    }
    const int extra = ch < 0x80 ? 0 : ch < 0xE0 ? 1 : ch < 0xF0 ? 2 : 3;
    if (end - p <= extra) return end;
    if (extra > 0) ch &= 0x3Fu >> extra;
    for (int i = 1; i <= extra; ++i)
        ch = (ch << 6) | (p[i] & 0x3Fu);
    return p + 1 + extra;
}

// The Windows-1251 text of a JSON text whose escapes are valid, into out (whose room is kept from
// one text to the next), or the first character it cannot hold. Plain ASCII and the Russian
// letters, which make up nearly every text, take the short way.
void DecodeText(std::string_view raw, std::string& out, char32_t& unstorable) {
    if (out.size() < raw.size()) out.resize(std::max(raw.size(), 2 * out.size()));
    char* o = out.data();  // no text is longer than its JSON form
    const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
    const auto* end = p + raw.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80 && b != '\\') {
            *o++ = static_cast<char>(b);
            ++p;
            continue;
        }
        if ((b == 0xD0 || b == 0xD1) && end - p >= 2) {
            const char32_t ch = (char32_t{b} & 0x1Fu) << 6 | (p[1] & 0x3Fu);
            if (ch >= 0x0410 && ch <= 0x044F) {
                *o++ = static_cast<char>(ch - 0x0410 + 0xC0);
                p += 2;
                continue;
            }
        }
        // Anything else one character at a time.
        char32_t ch;
        const unsigned char* next = NextChar(p, end, ch);
        const int byte = UnicodeToCp1251(ch);
        if (byte < 0) {
            unstorable = ch;
            return;
        }
        *o++ = static_cast<char>(byte);
        p = next;
    }
    out.resize(static_cast<size_t>(o - out.data()));
}

std::string TooLong(size_t length, size_t maxText) {
    return "longer than a rule-set file can hold (" + std::to_string(length) +
           " characters, at most " + std::to_string(maxText) + ")";
}

// ---- the shape of the document -----------------------------------------------------------------
// What each object of the document may hold: its keys, with the type of each value and, for an
// object or an array of objects, the shape of those. It is made from the same descriptions of the
// records as the reading, so the reader can refuse an unknown key, a key given twice or a value of
// the wrong type as soon as it meets it, before anything of it is kept.

enum class TValueType { Bool, Integer, Text, Object, Array, Other };

std::string_view Expected(TValueType type) {
    switch (type) {
        case TValueType::Bool:
            return "expected true or false";
        case TValueType::Integer:
            return "expected an integer";
        case TValueType::Text:
            return "expected a string";
        case TValueType::Object:
            return "expected an object";
        default:
            return "expected an array";
    }
}

struct TShape;

struct TField {
    std::string_view Key;
    TValueType Type;
    const TShape* Inner = nullptr;  // the shape of an object, or of each object of an array
    size_t Rows = 0;                // an array of exactly this many rows; 0 for a list
};

constexpr size_t kMaxFields = 32;  // more keys than any object of ours has
constexpr size_t kNoField = kMaxFields;

struct TShape {
    std::vector<TField> Fields;

    // The index of a key, looked for first where the one before it leaves off, as the keys of
    // an object usually come in the order of its shape; kNoField when it has none such.
    size_t Find(std::string_view key, size_t from = 0) const {
        if (from < Fields.size() && Fields[from].Key == key) return from;
        for (size_t i = 0; i < Fields.size(); ++i)
            if (Fields[i].Key == key) return i;
        return kNoField;
    }
};

// Shapes live as long as the program; they are made once.
TShape& NewShape() {
    static std::deque<TShape> shapes;
    return shapes.emplace_back();
}

class TShapeBuilder {
  public:
    explicit TShapeBuilder(TShape& shape) : shape_(shape) {}

    template <class T>
    void Bool(std::string_view key, T&) {
        Add(key, TValueType::Bool);
    }
    template <class T>
    void Int32(std::string_view key, T&) {
        Add(key, TValueType::Integer);
    }
    template <class T>
    void UInt32(std::string_view key, T&) {
        Add(key, TValueType::Integer);
    }
    template <class T>
    void Byte(std::string_view key, T&) {
        Add(key, TValueType::Integer);
    }
    template <class T>
    void Word(std::string_view key, T&) {
        Add(key, TValueType::Integer);
    }
    template <class T>
    void Text(std::string_view key, T&) {
        Add(key, TValueType::Text);
    }
    template <class T>
    void Version(std::string_view key, T&) {
        Add(key, TValueType::Text);
    }
    template <class T>
    void ShortText(std::string_view key, T&, size_t) {
        Add(key, TValueType::Text);
    }
    template <class R, class F>
    void Record(std::string_view key, R& record, F visit) {
        Add(key, TValueType::Object, Of(record, visit));
    }
    template <class R, class F>
    void Nested(std::string_view key, R& record, F visit) {
        Add(key, TValueType::Object, Of(record, visit));
    }
    template <class R, class F>
    void List(std::string_view key, std::vector<R>&, F visit) {
        R record{};
        Add(key, TValueType::Array, Of(record, visit));
    }
    template <class R, size_t N, class F>
    void Rows(std::string_view key, std::array<R, N>& rows, F visit) {
        Add(key, TValueType::Array, Of(rows[0], visit), N);
    }

    template <class R, class F>
    static const TShape* Of(R& record, F visit) {
        TShape& shape = NewShape();
        TShapeBuilder builder(shape);
        visit(builder, record);
        return &shape;
    }
    void Add(std::string_view key, TValueType type, const TShape* inner = nullptr,
             size_t rows = 0) {
        if (shape_.Fields.size() == kMaxFields) throw std::logic_error("too many fields");
        shape_.Fields.push_back({key, type, inner, rows});
    }

  private:
    TShape& shape_;
};

// ---- values kept until their object is read ----------------------------------------------------

struct TStored;

// One value met in an object: a plain value of the type its key asks for, or the values of a small
// record.
struct TSlot {
    bool Flag = false;
    bool Unsigned = false;  // an integer above the signed range, held in UInt
    int64_t Int = 0;
    uint64_t UInt = 0;
    std::string_view Raw;  // a text as it stands between its quotes
    const TStored* Inner = nullptr;
};

// The values of one object as its keys came, by their index in its shape.
struct TStored {
    const TShape* Shape = nullptr;
    uint64_t Seen = 0;  // the keys met
    std::array<TSlot, kMaxFields> Slots;
};

template <class R, class F>
R ReadRecord(const TStored& object, const TPath& path, size_t maxText, F visit);

// Where texts are made before they are given to their fields: its room is kept from one text to
// the next while a document is read, and given back after it.
std::string& TextBuffer() {
    thread_local std::string buffer;
    return buffer;
}

// Reads the fields of one object of the document; every field must be there (anything else was
// refused as it was met). A text is refused when the file would not give it back: longer than the
// file holds, ending in U+0000 (the file drops such bytes), or empty where an empty text is read
// back as a default that is not empty. The destination holds, when it is read, the value a file's
// reading starts from.
class TObjectReader {
  public:
    TObjectReader(const TStored& object, const TPath& path, size_t maxText)
        : object_(object), path_(path), maxText_(maxText) {}

    template <class B>
    void Bool(std::string_view key, B& out) {
        out = Get(key).Flag;
    }
    void Int32(std::string_view key, int32_t& out) { out = Integer<int32_t>(key); }
    void UInt32(std::string_view key, uint32_t& out) { out = Integer<uint32_t>(key); }
    void Byte(std::string_view key, uint8_t& out) { out = Integer<uint8_t>(key); }
    void Word(std::string_view key, uint16_t& out) { out = Integer<uint16_t>(key); }
    // Into a text of the rule set's head (a string) or of an element.
    template <class Dest>
    void Text(std::string_view key, Dest& out) {
        const std::string_view text = ReadText(key);
        if (text.empty() && !out.empty())
            Refuse(Child(path_, key), "must not be empty: the file reads an empty text back as \"" +
                                          Cp1251ToUtf8(out) + "\"");
        if (!text.empty() && text.back() == '\0')
            Refuse(Child(path_, key), "must not end in U+0000: the file does not keep it");
        out = text;
    }
    // The format version: it is never read back empty, as the text after it depends on it.
    void Version(std::string_view key, std::string& out) {
        const std::string_view text = ReadText(key);
        if (text.empty()) Refuse(Child(path_, key), "must not be empty");
        if (text.back() == '\0') Refuse(Child(path_, key), "must not end in U+0000");
        out = text;
    }
    // A text of a fixed-size field, which keeps every byte: refused, not cut, when it is longer
    // than the field.
    void ShortText(std::string_view key, TText& out, size_t maxBytes) {
        const std::string_view text = ReadText(key);
        if (text.size() > maxBytes)
            Refuse(Child(path_, key), "longer than " + std::to_string(maxBytes) + " characters (" +
                                          std::to_string(text.size()) + ")");
        out = text;
    }

    // A small record, read over the values it has, which are those a file's reading starts from.
    template <class R, class F>
    void Record(std::string_view key, R& record, F visit) {
        const TSlot& slot = Get(key);
        TPath path = Child(path_, key);
        TObjectReader reader(*slot.Inner, path, maxText_);
        visit(reader, record);
    }
    // The critical-fault table, the lists of records in an element and the element lists are read
    // while the reader passes them; here they only have to be there.
    template <class R, class F>
    void Nested(std::string_view key, R&, F) {
        Get(key);
    }
    template <class R, class F>
    void List(std::string_view key, std::vector<R>&, F) {
        Get(key);
    }
    template <class R, size_t N, class F>
    void Rows(std::string_view key, std::array<R, N>&, F) {
        Get(key);
    }
    void Present(std::string_view key) { Get(key); }

  private:
    // The keys are asked for in the order of the shape, which the same description made.
    const TSlot& Get(std::string_view key) {
        const size_t index = object_.Shape->Find(key, next_);
        next_ = index + 1;
        if (index == kNoField || !(object_.Seen >> index & 1))
            Refuse(Child(path_, key), "missing key");
        return object_.Slots[index];
    }

    template <class T>
    T Integer(std::string_view key) {
        const TSlot& value = Get(key);
        using Lim = std::numeric_limits<T>;
        if (value.Unsigned) {
            if (value.UInt <= uint64_t{Lim::max()}) return static_cast<T>(value.UInt);
        } else if (value.Int >= int64_t{Lim::min()} && value.Int <= int64_t{Lim::max()}) {
            return static_cast<T>(value.Int);
        }
        const std::string text =
            value.Unsigned ? std::to_string(value.UInt) : std::to_string(value.Int);
        Refuse(Child(path_, key), text + " is out of range " + std::to_string(int64_t{Lim::min()}) +
                                      ".." + std::to_string(uint64_t{Lim::max()}));
    }

    // The text, valid until the next one is read.
    std::string_view ReadText(std::string_view key) {
        const TSlot& value = Get(key);
        std::string& text = TextBuffer();
        char32_t unstorable = 0;
        DecodeText(value.Raw, text, unstorable);
        if (unstorable != 0) Refuse(Child(path_, key), UnstorableChar(unstorable));
        if (text.size() > maxText_) Refuse(Child(path_, key), TooLong(text.size(), maxText_));
        return text;
    }

    const TStored& object_;
    const TPath& path_;
    size_t maxText_;
    size_t next_ = 0;
};

template <class R, class F>
R ReadRecord(const TStored& object, const TPath& path, size_t maxText, F visit) {
    R record{};
    TObjectReader reader(object, path, maxText);
    visit(reader, record);
    return record;
}

// ---- records read while the reader passes them -------------------------------------------------

// Takes the records of one array of an element (or of the critical-fault table) as each one's
// object ends: the record at that index, from its values at that place.
using TRecordTaker = std::function<void(const TStored&, const TPath&, size_t)>;

// Finds the array of records of an element that a key names and makes its taker.
class TArrayFinder {
  public:
    TArrayFinder(std::string_view key, size_t maxText) : key_(key), maxText_(maxText) {}

    template <class... T>
    void Bool(T&&...) {}
    template <class... T>
    void Int32(T&&...) {}
    template <class... T>
    void UInt32(T&&...) {}
    template <class... T>
    void Byte(T&&...) {}
    template <class... T>
    void Word(T&&...) {}
    template <class... T>
    void Text(T&&...) {}
    template <class... T>
    void Version(T&&...) {}
    template <class... T>
    void ShortText(T&&...) {}
    template <class... T>
    void Record(T&&...) {}
    template <class... T>
    void Nested(T&&...) {}

    template <class R, class F>
    void List(std::string_view key, std::vector<R>& records, F visit) {
        if (key != key_) return;
        records.clear();
        taker_ = [&records, visit, max = maxText_](const TStored& object, const TPath& path,
                                                   size_t) {
            records.push_back(ReadRecord<R>(object, path, max, visit));
        };
    }
    template <class R, size_t N, class F>
    void Rows(std::string_view key, std::array<R, N>& rows, F visit) {
        if (key != key_) return;
        // Rows past the last are only counted: the whole array is refused when it ends.
        taker_ = [&rows, visit, max = maxText_](const TStored& object, const TPath& path,
                                                size_t i) {
            if (i < N) rows[i] = ReadRecord<R>(object, path, max, visit);
        };
    }

    TRecordTaker Take() { return std::move(taker_); }

  private:
    std::string_view key_;
    size_t maxText_;
    TRecordTaker taker_;
};

// What the reader needs of a record it fills while it passes the document: an element of one of
// the twelve lists, or the critical-fault table.
struct TTargetKind {
    TRecordTaker (*Taker)(void* target, std::string_view key, size_t maxText);
    // Reads the record's other fields when its object ends. It touches the record alone, so
    // that records of one list may be read on several threads at once.
    void (*Finish)(void* target, const TStored& object, const TPath& path, size_t maxText);
};

template <class E>
TRecordTaker TakerOf(void* target, std::string_view key, size_t maxText) {
    TArrayFinder finder(key, maxText);
    VisitElement(finder, *static_cast<E*>(target));
    return finder.Take();
}

template <class E>
void ReadFields(void* target, const TStored& object, const TPath& path, size_t maxText) {
    TObjectReader reader(object, path, maxText);
    VisitElement(reader, *static_cast<E*>(target));
}

constexpr TTargetKind kFaultTableTarget = {&TakerOf<TCritFaultTable>, &ReadFields<TCritFaultTable>};

// ---- the twelve lists, in the order of the file ------------------------------------------------

template <auto List>
struct TListOps {
    using TList = std::remove_reference_t<decltype(std::declval<TRuleSet&>().*List)>;
    using TElement = std::remove_pointer_t<decltype(std::declval<TList&>().AddNew())>;

    static void Export(TExportDocument& doc, const TRuleSet& rs, std::string_view key) {
        const TList& list = rs.*List;
        doc.BeginList(key, list.LastCode);
        const auto run = static_cast<int32_t>(std::min<size_t>(doc.RunLength(), INT32_MAX));
        for (int32_t from = 0; from < list.Count(); from += std::min(run, list.Count() - from)) {
            const int32_t to = from + std::min(run, list.Count() - from);
            doc.Run([&list, from, to](TExporter& exporter) {
                for (int32_t i = from; i < to; ++i)
                    exporter.Element(*list.GetByIndex(i));
            });
        }
        doc.EndList();
    }
    // The same of the list a file's reader stands at. Here the elements are only passed over, a
    // run at a time, to find where each run's bytes end (and whether the file holds them); each
    // run is read for good where its text is made, into a list of its own that lasts as long as
    // that. A damaged list raises TReadError.
    static void ExportRead(TExportDocument& doc, TReader& reader, std::string_view key) {
        const int32_t lastCode = reader.ReadInt32();
        const int32_t count = reader.ReadCount(TElement::MinRecordSize);
        doc.BeginList(key, lastCode);
        const auto run = static_cast<int32_t>(std::min<size_t>(doc.RunLength(), INT32_MAX));
        TElement passed;
        for (int32_t done = 0; done < count;) {
            const int32_t length = std::min(run, count - done);
            const size_t from = reader.Position();
            reader.SetPassTexts(true);
            for (int32_t i = 0; i < length; ++i)
                passed.LoadFromFile(reader);
            reader.SetPassTexts(false);
            const std::string_view bytes = reader.Data().substr(from, reader.Position() - from);
            done += length;
            doc.Run([bytes, length](TExporter& exporter) {
                TReader part(bytes);
                TAtomList<TElement> elements;
                elements.LoadElements(part, length);
                for (const TElement& element : elements)
                    exporter.Element(element);
            });
        }
        doc.EndList();
    }
    // A new element, given its fields when its object ends. The codes read replace those AddNew
    // gives: the list's index of codes is made anew when it is next asked.
    static void* Begin(TRuleSet& rs) {
        auto& list = rs.*List;
        list.Reindex();
        return list.AddNew();
    }
    static void ReadHead(TRuleSet& rs, const TStored& object, const TPath& path) {
        TObjectReader reader(object, path, MaxStoredText);
        reader.Int32("LastCode", (rs.*List).LastCode);
        reader.Present("Elements");
        (rs.*List).Reindex();
    }
    static const TShape* Shape() {
        TElement proto;
        TShape& shape = NewShape();
        TShapeBuilder builder(shape);
        builder.Add("LastCode", TValueType::Integer);
        builder.Add("Elements", TValueType::Array,
                    TShapeBuilder::Of(proto, [](auto& v, auto& e) { VisitElement(v, e); }));
        return &shape;
    }
    static constexpr TTargetKind kTarget = {&TakerOf<TElement>, &ReadFields<TElement>};
};

struct TListKind {
    std::string_view Name;
    void (*Export)(TExportDocument&, const TRuleSet&, std::string_view);
    void (*ExportRead)(TExportDocument&, TReader&, std::string_view);
    void* (*Begin)(TRuleSet&);
    void (*ReadHead)(TRuleSet&, const TStored&, const TPath&);
    const TShape* (*Shape)();
    const TTargetKind* Target;
};

template <auto List>
constexpr TListKind Kind(std::string_view name) {
    using Ops = TListOps<List>;
    return {name,           &Ops::Export, &Ops::ExportRead, &Ops::Begin,
            &Ops::ReadHead, &Ops::Shape,  &Ops::kTarget};
}

constexpr std::array<TListKind, 12> kListKinds = {
    Kind<&TRuleSet::Attributes>("Attributes"), Kind<&TRuleSet::Classes>("Classes"),
    Kind<&TRuleSet::Races>("Races"),           Kind<&TRuleSet::Perks>("Perks"),
    Kind<&TRuleSet::Traits>("Traits"),         Kind<&TRuleSet::SkillGroups>("SkillGroups"),
    Kind<&TRuleSet::Skills>("Skills"),         Kind<&TRuleSet::Weapons>("Weapons"),
    Kind<&TRuleSet::Armors>("Armors"),         Kind<&TRuleSet::Items>("Items"),
    Kind<&TRuleSet::CritTables>("CritTables"), Kind<&TRuleSet::Spells>("Spells"),
};

int FindListKind(std::string_view name) {
    for (size_t i = 0; i < kListKinds.size(); ++i)
        if (kListKinds[i].Name == name) return static_cast<int>(i);
    return -1;
}

// The shape of the whole document: the general data and the twelve lists.
const TShape& DocumentShape() {
    static const TShape* shape = [] {
        TRuleSet proto;
        TShape& root = NewShape();
        TShapeBuilder builder(root);
        VisitHeader(builder, proto);
        for (const TListKind& kind : kListKinds)
            builder.Add(kind.Name, TValueType::Object, kind.Shape());
        return &root;
    }();
    return *shape;
}

// ---- the reader --------------------------------------------------------------------------------

namespace od = simdjson::ondemand;

// A text that is not JSON, read again by a parser that reports the place of its first fault in
// its own words ("parse error at line 4, column 1: ... (byte 38)"). What the reader refuses as
// soon as it meets it (an unknown or repeated key, a value of the wrong type, an item that is no
// object, a top level that is no object) is refused here in the same way and at the same place,
// so that a fault of the document's shape that comes before the fault of its syntax is the one
// told. Values are not kept.
class TSyntaxFinder : public nlohmann::json_sax<json> {
  public:
    // Where the text starts, and where the parser's reading is told (by TReadPlace).
    TSyntaxFinder(std::string_view text, const char** read)
        : text_(text.data()), end_(text.data() + text.size()), read_(read) {}
    // Where the last value, key or bracket read without fault ends.
    size_t GoodEnd() const { return goodEnd_; }

    bool null() override { return Value(TValueType::Other); }
    bool boolean(bool) override { return Value(TValueType::Bool); }
    bool number_integer(number_integer_t) override { return NumberValue(TValueType::Integer); }
    bool number_unsigned(number_unsigned_t) override { return NumberValue(TValueType::Integer); }
    bool number_float(number_float_t, const string_t&) override {
        return NumberValue(TValueType::Other);
    }
    bool string(string_t&) override { return Value(TValueType::Text); }
    bool binary(binary_t&) override { return Value(TValueType::Other); }
    bool start_object(std::size_t) override { return Open(TValueType::Object); }
    bool start_array(std::size_t) override { return Open(TValueType::Array); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool key(string_t& key) override {
        TFrame& frame = frames_.back();
        frame.Key = key;
        const size_t index = frame.Shape->Find(frame.Key);
        if (index == kNoField) RefuseHere("unknown key");
        if (frame.Seen >> index & 1) RefuseHere("duplicate key");
        frame.Seen |= uint64_t{1} << index;
        frame.KeyField = &frame.Shape->Fields[index];
        return Good();
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) override {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without the tag.
        std::string_view text = error.what();
        if (auto tag = text.find("] "); text.starts_with("[json.exception.") && tag != text.npos)
            text.remove_prefix(tag + 2);
        throw TJsonImportError("", std::string(text) + " (byte " + std::to_string(position) + ")");
    }

  private:
    struct TFrame {
        const TShape* Shape = nullptr;  // of an object; none for an array
        const TField* Field = nullptr;  // of an array
        std::string Key;                // the current key of an object ...
        const TField* KeyField = nullptr;
        uint64_t Seen = 0;
        size_t Count = 0;  // the items of an array so far
    };

    // The type a value must have where it stands, its frame's count of items taken.
    void Place(TValueType type) {
        if (frames_.empty()) {
            if (type != TValueType::Object)
                throw TJsonImportError("", "expected a JSON object at the top");
            return;
        }
        TFrame& frame = frames_.back();
        if (!frame.Shape) {
            ++frame.Count;
            if (type != TValueType::Object) RefuseHere("expected an object");
            return;
        }
        if (type != frame.KeyField->Type) RefuseHere(std::string(Expected(frame.KeyField->Type)));
    }
    bool Value(TValueType type) {
        Place(type);
        return Good();
    }
    // The parser knows a number has ended only once it has read the byte after it, which may be
    // the fault: the number's end is found in the text instead (it is a whole JSON number, after
    // the blanks and the comma or colon that follow the last good part).
    bool NumberValue(TValueType type) {
        Place(type);
        const char* p = text_ + goodEnd_;
        while (p != end_ && *p != '-' && (*p < '0' || *p > '9'))
            ++p;
        auto digits = [&] {
            while (p != end_ && *p >= '0' && *p <= '9')
                ++p;
        };
        if (p != end_ && *p == '-') ++p;
        digits();
        if (p != end_ && *p == '.') {
            ++p;
            digits();
        }
        if (p != end_ && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p != end_ && (*p == '+' || *p == '-')) ++p;
            digits();
        }
        goodEnd_ = static_cast<size_t>(p - text_);
        return true;
    }
    // The value, key or bracket just read is taken: the text up to its end is good.
    bool Good() {
        if (*read_) goodEnd_ = static_cast<size_t>(*read_ - text_) + 1;
        return true;
    }
    bool Open(TValueType type) {
        Place(type);
        TFrame frame;
        if (frames_.empty()) {
            frame.Shape = &DocumentShape();
        } else if (!frames_.back().Shape) {
            frame.Shape = frames_.back().Field->Inner;
        } else if (type == TValueType::Object) {
            frame.Shape = frames_.back().KeyField->Inner;
        } else {
            frame.Field = frames_.back().KeyField;
        }
        frames_.push_back(std::move(frame));
        return Good();
    }
    bool Close() {
        frames_.pop_back();
        return Good();
    }

    [[noreturn]] void RefuseHere(std::string reason) const {
        std::string path;
        for (const TFrame& frame : frames_) {
            if (!frame.Shape) {
                path += "[" + std::to_string(frame.Count - 1) + "]";
            } else if (!frame.Key.empty()) {
                if (!path.empty()) path += '.';
                path += frame.Key;
            }
        }
        throw TJsonImportError(path, std::move(reason));
    }

    const char* text_;
    const char* end_;
    const char** read_;
    size_t goodEnd_ = 0;
    std::vector<TFrame> frames_;
};

// The text as the finder's parser reads it, telling where it has read.
struct TReadPlace {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* At;
    const char** Read;

    reference operator*() const {
        *Read = At;
        return *At;
    }
    TReadPlace& operator++() {
        ++At;
        return *this;
    }
    TReadPlace operator++(int) {
        TReadPlace before = *this;
        ++At;
        return before;
    }
    bool operator==(const TReadPlace& other) const { return At == other.At; }
};

// The first fault of a text that is not JSON (see TSyntaxFinder), and where the text before it
// ends, after its last good value, key or bracket.
struct TSyntaxFault {
    TJsonImportError Error;
    size_t GoodEnd;
};

TSyntaxFault FindSyntaxFault(std::string_view text, simdjson::error_code code) {
    const char* read = nullptr;
    TSyntaxFinder finder(text, &read);
    try {
        json::sax_parse(TReadPlace{text.data(), &read},
                        TReadPlace{text.data() + text.size(), &read}, &finder);
    } catch (const TJsonImportError& error) {
        return {error, finder.GoodEnd()};
    }
    // What the one parser takes, the other does not: its own words, then.
    return {TJsonImportError("", std::string("not JSON: ") + simdjson::error_message(code)),
            text.size()};
}

[[noreturn]] void RefuseSyntax(std::string_view text, simdjson::error_code code) {
    throw FindSyntaxFault(text, code).Error;
}

// ---- finding where values end without reading them --------------------------------------------

// A value of the document as the reader meets it: where it starts, and once it is read, where it
// ends.
struct TCut {
    const char* At;
    const char* End = nullptr;
};

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

const char* SkipBlanks(const char* p, const char* end) {
    while (p != end && IsBlank(*p))
        ++p;
    return p;
}

// The end of a text whose opening quote stands just before p: just after its closing quote;
// nullptr when the text never closes.
const char* TextEnd(const char* p, const char* end) {
    const char* from = p;
    for (;;) {
        const auto* quote =
            static_cast<const char*>(std::memchr(from, '"', static_cast<size_t>(end - from)));
        if (!quote) return nullptr;
        const char* q = quote;
        while (q != p && q[-1] == '\\')
            --q;
        if ((quote - q) % 2 == 0) return quote + 1;  // not itself escaped
        from = quote + 1;
    }
}

// What a byte is to the passing over of an object or array.
enum : uint8_t { kPlainByte, kQuote, kOpening, kClosing };

constexpr std::array<uint8_t, 256> kByteClass = [] {
    std::array<uint8_t, 256> classes{};
    classes['"'] = kQuote;
    classes['{'] = classes['['] = kOpening;
    classes['}'] = classes[']'] = kClosing;
    return classes;
}();

// The end of a number, true, false or null: the first byte that cannot belong to it.
const char* AtomEnd(const char* p, const char* end) {
    while (p != end && !IsBlank(*p) && kByteClass[static_cast<uint8_t>(*p)] == kPlainByte &&
           *p != ',' && *p != ':')
        ++p;
    return p;
}

enum class TReach { Whole, Beyond, Unclosed };

// Where the object or array whose bracket stands at p ends, just after its closing bracket, if
// that is within limit bytes (Whole); Beyond if it goes on further; Unclosed (end set to the end
// of the text) if the text ends first. Brackets of the wrong kind are left to the parser, which
// refuses them in what it is given.
TReach ContainerEnd(const char* p, const char* textEnd, size_t limit, const char*& end) {
    const char* stop = static_cast<size_t>(textEnd - p) > limit ? p + limit : textEnd;
    size_t depth = 0;
    while (p < stop) {
        switch (kByteClass[static_cast<uint8_t>(*p)]) {
            case kQuote: {
                const char* after = TextEnd(p + 1, textEnd);
                if (!after) {
                    if (stop != textEnd) return TReach::Beyond;  // the text runs past the limit
                    end = textEnd;
                    return TReach::Unclosed;
                }
                p = after;
                continue;
            }
            case kOpening:
                ++depth;
                break;
            case kClosing:
                if (--depth == 0) {
                    end = p + 1;
                    return TReach::Whole;
                }
                break;
            default:
                break;
        }
        ++p;
    }
    if (stop == textEnd) {
        end = textEnd;
        return TReach::Unclosed;
    }
    return TReach::Beyond;
}

// A reading of the document on several threads met something it does not take: the document is
// read again the plain way, which tells the first fault.
struct TNotTakenAtOnce {};

// The end of the good part of a value, met by a reader that reads only that part.
struct TGoodPartEnds {};

class TElementWork;

// Reads the document in the text's order and builds the rule set as it goes. A long document and
// its lists are passed a key and an item at a time; each element is found in the text and read as
// a document of its own, so that the parser never indexes more than one element at once (a text
// made almost wholly of brackets and commas costs no more than its own size); a short document
// (TImportWork::WholeValue) is read whole, as a document of its own. Each object is
// checked key by key against its shape; an element is made when its object begins, the records of
// its arrays (changes, attacks, rows, ...) as each one's object ends, and its other fields are
// read when it ends. Nothing of the text is copied but for what the rule set keeps: a text stays
// where it stands until its object is read, and one longer than a file holds is refused as it is
// met. The first fault is told: a value that breaks the rules of JSON makes the whole text be read
// again by a parser that names the place of its first fault (TSyntaxFinder).
class TDocumentReader {
  public:
    // text: the document, followed by JsonPadding bytes that are no part of it; its bytes may be
    // overwritten when it is refused. None for a reader of elements alone.
    TDocumentReader(TRuleSet& rs, char* text, size_t size, size_t maxText)
        : rs_(rs), writable_(text), text_(text, size), end_(text + size), maxText_(maxText) {}

    // Gives the elements of the lists to work that reads them on other threads; anything not
    // taken then raises TNotTakenAtOnce, as the plain reading tells the first fault.
    void SetElementWork(TElementWork* work) {
        work_ = work;
        speculative_ = true;
    }
    // Reads elements for such work: anything not taken raises TNotTakenAtOnce.
    void SetSpeculative() { speculative_ = true; }
    // The longest object read as a document of its own (see TImportWork).
    void SetWholeValue(size_t bytes) { wholeValue_ = bytes; }

    // One element of a list given by the work, alone in a document of its own.
    void ReadElement(od::document& doc, const TShape& shape, void* target,
                     const TTargetKind& kind) {
        od::value value = Take(doc.get_value());
        if (TypeOf(value) != od::json_type::object) throw TNotTakenAtOnce{};
        Element(value, shape, TPath(), target, kind);
        const char* after = nullptr;
        if (doc.current_location().get(after) == simdjson::SUCCESS) throw TNotTakenAtOnce{};
    }

    void Read() {
        const char* start = SkipBlanks(text_.data(), end_);
        if (start == end_ || *start != '{') {
            if (speculative_) throw TNotTakenAtOnce{};
            // As the parser tells it: a value of another type, or something that is none.
            const bool value =
                start != end_ &&
                std::string_view("[\"-0123456789tfn").find(*start) != std::string_view::npos;
            RefuseSyntax(text_, start == end_ ? simdjson::EMPTY
                                : value       ? simdjson::INCORRECT_TYPE
                                              : simdjson::TAPE_ERROR);
        }
        // A short document is read whole, as a document of its own; a longer one a key and an
        // item at a time.
        auto document = [&](auto& value) { Document(value); };
        if (static_cast<size_t>(end_ - start) <= wholeValue_) {
            Whole(start, end_, document);
            return;
        }
        TCut root{start};
        Visit(root, document);
        if (SkipBlanks(root.End, end_) != end_) Syntax(simdjson::TRAILING_CONTENT);
    }

  private:
    [[noreturn]] void Syntax(simdjson::error_code code) const {
        if (goodPartOnly_) throw TGoodPartEnds{};
        if (speculative_) throw TNotTakenAtOnce{};
        RefuseSyntax(text_, code);
    }

    template <class T>
    T Take(simdjson::simdjson_result<T>&& result) const {
        T value;
        if (auto error = std::move(result).get(value)) Syntax(error);
        return value;
    }

    // ---- values the parser has indexed (V: a value, or a document of one number or atom)

    template <class V>
    od::json_type TypeOf(V& value) const {
        od::json_type type;
        if (auto error = value.type().get(type)) Syntax(error);
        return type;
    }

    // A value of another type than its key asks for: a scalar is refused once it is known to be
    // JSON, an object or an array at once.
    template <class V>
    [[noreturn]] void Mismatch(V& value, od::json_type type, const TPath& path,
                               TValueType expected) {
        TSlot scratch;
        switch (type) {
            case od::json_type::string:
                RawText(value, scratch);
                break;
            case od::json_type::number:
                Number(value, scratch);
                break;
            case od::json_type::boolean:
                Take(value.get_bool());
                break;
            case od::json_type::null: {
                if (!Take(value.is_null())) Syntax(simdjson::N_ATOM_ERROR);
                break;
            }
            default:
                break;
        }
        Refuse(path, std::string(Expected(expected)));
    }

    // A text as it stands in the document, its escapes checked.
    template <class V>
    void RawText(V& value, TSlot& slot) {
        std::string_view token = value.raw_json_token();
        while (!token.empty() && IsBlank(token.back()))
            token.remove_suffix(1);
        Take(value.get_raw_json_string());
        if (token.size() < 2) Syntax(simdjson::STRING_ERROR);
        slot.Raw = token.substr(1, token.size() - 2);
        if (slot.Raw.find('\\') != std::string_view::npos && !ValidEscapes(slot.Raw))
            Syntax(simdjson::STRING_ERROR);
    }

    // An integer; false for a number that is none (once it is known to be JSON).
    template <class V>
    bool Number(V& value, TSlot& slot) {
        if (value.get_int64().get(slot.Int) == simdjson::SUCCESS) {
            slot.Unsigned = false;
            return true;
        }
        if (value.get_uint64().get(slot.UInt) == simdjson::SUCCESS) {
            slot.Unsigned = true;
            return true;
        }
        // A number still (a fraction, an exponent, beyond 64 bits), or a fault of the syntax.
        double ignored = 0;
        if (auto error = value.get_double().get(ignored)) Syntax(error);
        return false;
    }

    // A text longer than a file holds is refused as it is met, without being made, so that a
    // hostile document costs no more than its own size.
    void CheckLength(const TSlot& slot, const TPath& path) const {
        if (slot.Raw.size() <= maxText_) return;  // no text is longer than its JSON form
        size_t length = 0;
        char32_t unstorable = 0;
        bool found = false;
        const std::string_view raw = slot.Raw;
        size_t at = 0;
        while (at < raw.size()) {
            // Eight plain ASCII bytes at a time, the rest a character at a time.
            uint64_t word = 0;
            if (raw.size() - at >= 8) std::memcpy(&word, raw.data() + at, 8);
            constexpr uint64_t kHigh = 0x8080808080808080u, kOnes = 0x0101010101010101u;
            const uint64_t backslash = word ^ (kOnes * '\\');
            if (raw.size() - at >= 8 && (word & kHigh) == 0 &&
                ((backslash - kOnes) & ~backslash & kHigh) == 0) {
                length += 8;
                at += 8;
                continue;
            }
            const auto* p = reinterpret_cast<const unsigned char*>(raw.data()) + at;
            char32_t ch;
            const auto* next =
                NextChar(p, reinterpret_cast<const unsigned char*>(raw.data()) + raw.size(), ch);
            ++length;
            if (!found && UnicodeToCp1251(ch) < 0) {
                found = true;
                unstorable = ch;
            }
            at += static_cast<size_t>(next - p);
        }
        if (found) Refuse(path, UnstorableChar(unstorable));
        if (length > maxText_) Refuse(path, TooLong(length, maxText_));
    }

    template <class V>
    void Plain(V& value, const TField& field, const TPath& path, TSlot& slot) {
        const od::json_type type = TypeOf(value);
        switch (field.Type) {
            case TValueType::Bool:
                if (type != od::json_type::boolean) Mismatch(value, type, path, field.Type);
                slot.Flag = Take(value.get_bool());
                break;
            case TValueType::Integer:
                if (type != od::json_type::number) Mismatch(value, type, path, field.Type);
                if (!Number(value, slot)) Refuse(path, std::string(Expected(field.Type)));
                break;
            case TValueType::Text:
                if (type != od::json_type::string) Mismatch(value, type, path, field.Type);
                RawText(value, slot);
                CheckLength(slot, path);
                break;
            default:
                break;
        }
    }

    // ---- values passed a key and an item at a time

    od::json_type TypeOf(TCut& cut) const {
        if (cut.At == end_) Syntax(simdjson::INCOMPLETE_ARRAY_OR_OBJECT);
        switch (*cut.At) {
            case '{':
                return od::json_type::object;
            case '[':
                return od::json_type::array;
            case '"':
                return od::json_type::string;
            case 't':
            case 'f':
                return od::json_type::boolean;
            case 'n':
                return od::json_type::null;
            default:
                if (*cut.At == '-' || (*cut.At >= '0' && *cut.At <= '9'))
                    return od::json_type::number;
                Syntax(simdjson::TAPE_ERROR);
        }
    }

    // A text as it stands between its quotes, checked as the parser checks the texts it indexes:
    // closed, UTF-8, no control character, its escapes right.
    std::string_view CutText(TCut& cut) const {
        const char* after = TextEnd(cut.At + 1, end_);
        if (!after) Syntax(simdjson::UNCLOSED_STRING);
        cut.End = after;
        const std::string_view raw(cut.At + 1, static_cast<size_t>(after - cut.At) - 2);
        if (!simdjson::validate_utf8(raw.data(), raw.size())) Syntax(simdjson::UTF8_ERROR);
        bool escaped = false;
        for (const char c : raw) {
            if (static_cast<unsigned char>(c) < 0x20) Syntax(simdjson::UNESCAPED_CHARS);
            escaped = escaped || c == '\\';
        }
        if (escaped && !ValidEscapes(raw)) Syntax(simdjson::STRING_ERROR);
        return raw;
    }

    // A number, true, false or null, read by the parser as a document of its own.
    template <class G>
    void Atom(TCut& cut, G&& read) {
        cut.End = AtomEnd(cut.At, end_);
        const auto length = static_cast<size_t>(cut.End - cut.At);
        // Alone in its document, a word with more after it would pass for true, false or null.
        const std::string_view token(cut.At, length);
        const bool isNumber = *cut.At == '-' || (*cut.At >= '0' && *cut.At <= '9');
        if (!isNumber && token != "true" && token != "false" && token != "null")
            Syntax(simdjson::T_ATOM_ERROR);
        od::document doc;
        if (auto error = parser_.iterate(cut.At, length, length + JsonPadding).get(doc))
            Syntax(error);
        read(doc);
    }

    [[noreturn]] void Mismatch(TCut& cut, od::json_type type, const TPath& path,
                               TValueType expected) {
        if (type == od::json_type::string) {
            CutText(cut);
        } else if (type != od::json_type::object && type != od::json_type::array) {
            Atom(cut, [&](od::document& doc) { Mismatch(doc, type, path, expected); });
        }
        Refuse(path, std::string(Expected(expected)));
    }

    void Plain(TCut& cut, const TField& field, const TPath& path, TSlot& slot) {
        const od::json_type type = TypeOf(cut);
        if (type != od::json_type::string) {
            Atom(cut, [&](od::document& doc) { Plain(doc, field, path, slot); });
            return;
        }
        if (field.Type != TValueType::Text) Mismatch(cut, type, path, field.Type);
        slot.Raw = CutText(cut);
        CheckLength(slot, path);
    }

    // A value its reader left unread (none of the document's are): passed over.
    void PassOver(TCut& cut) const {
        if (cut.End) return;
        const char* end = nullptr;
        if (ContainerEnd(cut.At, end_, SIZE_MAX, end) != TReach::Whole)
            Syntax(simdjson::INCOMPLETE_ARRAY_OR_OBJECT);
        cut.End = end;
    }

    // An object or array value: read whole as a document of its own when it is short enough
    // (read(value) with a value of that document), else a key and an item at a time (read(cut)).
    template <class F>
    void Visit(TCut& cut, F&& read) {
        const char* end = nullptr;
        if (ContainerEnd(cut.At, end_, wholeValue_, end) == TReach::Beyond) {
            read(cut);
            PassOver(cut);
            return;
        }
        cut.End = end;  // a value the text ends in is read as far as it goes
        Whole(cut.At, end, read);
    }
    // The value the text from..to holds, read as a document of its own; anything after it there
    // is a fault.
    template <class F>
    void Whole(const char* from, const char* to, F& read) {
        const auto length = static_cast<size_t>(to - from);
        od::document doc;
        if (auto error = parser_.iterate(from, length, length + JsonPadding).get(doc))
            Unindexed(from, to, error, read);
        od::value value = Take(doc.get_value());
        read(value);
        const char* after = nullptr;
        if (doc.current_location().get(after) == simdjson::SUCCESS)
            Syntax(simdjson::TRAILING_CONTENT);
    }
    template <class F>
    void Open(od::value& value, F&& read) {
        read(value);
    }
    template <class F>
    void Open(TCut& cut, F&& read) {
        Visit(cut, read);
    }

    // A value the parser cannot even index (bytes that are no UTF-8, a text never closed, a
    // control character in a text) is refused for the first fault of the document; but when that
    // lies within the value, the part of the value before it is read first, so that a fault met
    // there (a text too long, a number out of its range, a record at fault, ...) is the one told,
    // as it comes first.
    template <class F>
    [[noreturn]] void Unindexed(const char* from, const char* to, simdjson::error_code code,
                                F& read) {
        if (speculative_) throw TNotTakenAtOnce{};
        TSyntaxFault fault = FindSyntaxFault(text_, code);
        const char* good = text_.data() + std::min(fault.GoodEnd, text_.size());
        if (from < good && good < to) {
            // The rest of the text is read no more: blanks after the good part are its padding.
            std::memset(writable_ + (good - text_.data()), ' ', JsonPadding);
            const auto length = static_cast<size_t>(good - from);
            od::document doc;
            if (parser_.iterate(from, length, length + JsonPadding).get(doc) == simdjson::SUCCESS) {
                goodPartOnly_ = true;
                try {
                    od::value value = Take(doc.get_value());
                    read(value);
                } catch (const TGoodPartEnds&) {
                }
                goodPartOnly_ = false;
            }
        }
        throw fault.Error;
    }

    // ---- objects and arrays, of either kind

    // A key met in an object of this shape: each one its shape has, once.
    void Accept(TStored& stored, size_t index, const TPath& at, size_t& next) const {
        if (index == kNoField) Refuse(at, "unknown key");
        const uint64_t bit = uint64_t{1} << index;
        if (stored.Seen & bit) Refuse(at, "duplicate key");
        stored.Seen |= bit;
        next = index + 1;
    }

    // The value of a key: a plain value is kept in its slot, an object or array is given to
    // inner(field, value, path) once its type is known to be right.
    template <class V, class F>
    void Member(const TField& f, V& value, const TPath& at, TSlot& slot, F& inner) {
        if (f.Type == TValueType::Object || f.Type == TValueType::Array) {
            const od::json_type type = TypeOf(value);
            const od::json_type wanted =
                f.Type == TValueType::Object ? od::json_type::object : od::json_type::array;
            if (type != wanted) Mismatch(value, type, at, f.Type);
            inner(f, value, at);
        } else {
            Plain(value, f, at, slot);
        }
    }

    // The keys of an object: each one its shape has, once. Plain values are kept in stored.
    template <class F>
    void Fields(od::value& value, const TShape& shape, const TPath& path, TStored& stored,
                F&& inner) {
        od::object object = Take(value.get_object());
        stored.Shape = &shape;
        stored.Seen = 0;
        size_t next = 0;
        for (auto member : object) {
            od::field field = Take(std::move(member));
            // Most keys are the next one of the shape as it stands, without escapes.
            const bool expected =
                next < shape.Fields.size() && field.key().unsafe_is_equal(shape.Fields[next].Key);
            const std::string_view key = expected ? shape.Fields[next].Key : KeyOf(field);
            const size_t index = expected ? next : shape.Find(key, next);
            const TPath at = Child(path, key);
            Accept(stored, index, at, next);
            Member(shape.Fields[index], field.value(), at, stored.Slots[index], inner);
        }
    }
    template <class F>
    void Fields(TCut& cut, const TShape& shape, const TPath& path, TStored& stored, F&& inner) {
        stored.Shape = &shape;
        stored.Seen = 0;
        size_t next = 0;
        const char* p = SkipBlanks(cut.At + 1, end_);
        if (p != end_ && *p == '}') {
            cut.End = p + 1;
            return;
        }
        std::string unescaped;
        for (;;) {
            if (p == end_ || *p != '"') Syntax(simdjson::TAPE_ERROR);
            TCut keyCut{p};
            const char* keyEnd = TextEnd(p + 1, end_);
            if (!keyEnd) Syntax(simdjson::UNCLOSED_STRING);
            std::string_view key(p + 1, static_cast<size_t>(keyEnd - p) - 2);
            size_t index =
                next < shape.Fields.size() && key == shape.Fields[next].Key ? next : kNoField;
            if (index == kNoField) {
                key = CutKey(keyCut, unescaped);
                index = shape.Find(key, next);
            }
            const TPath at = Child(path, index == kNoField ? key : shape.Fields[index].Key);
            Accept(stored, index, at, next);
            p = SkipBlanks(keyEnd, end_);
            if (p == end_ || *p != ':') Syntax(simdjson::TAPE_ERROR);
            TCut value{SkipBlanks(p + 1, end_)};
            Member(shape.Fields[index], value, at, stored.Slots[index], inner);
            PassOver(value);
            p = value.End;
            if (!NextPart(p, '}', cut)) return;
        }
    }
    // After a key's value or an item, at p: true with p at the next one, after a comma; false at
    // the closing bracket, where the container then ends.
    bool NextPart(const char*& p, char closing, TCut& container) const {
        p = SkipBlanks(p, end_);
        if (p != end_ && *p == ',') {
            p = SkipBlanks(p + 1, end_);
            return true;
        }
        if (p == end_ || *p != closing) Syntax(simdjson::TAPE_ERROR);
        container.End = p + 1;
        return false;
    }

    // A key as a text: most are our plain ASCII names and are taken as they stand.
    std::string_view KeyOf(od::field& field) {
        const char* start = field.key().raw();
        const char* p = start;
        bool escaped = false;
        while (*p != '"') {
            if (*p == '\\') {
                escaped = true;
                ++p;
            }
            ++p;
        }
        if (!escaped) return {start, static_cast<size_t>(p - start)};
        return Take(field.unescaped_key());
    }
    // The same of a key passed over: checked, its escapes undone (in room).
    std::string_view CutKey(TCut& key, std::string& room) {
        const std::string_view raw = CutText(key);
        if (raw.find('\\') == std::string_view::npos) return raw;
        const auto length = static_cast<size_t>(key.End - key.At);
        od::document doc;
        if (auto error = parser_.iterate(key.At, length, length + JsonPadding).get(doc))
            Syntax(error);
        room.assign(Take(doc.get_string()));
        return room;
    }

    // The items of an array, each an object given to item(value, path, index).
    template <class F>
    size_t Items(od::value& value, const TPath& path, F&& item) {
        od::array array = Take(value.get_array());
        size_t count = 0;
        for (auto element : array) {
            od::value v = Take(std::move(element));
            const TPath at = ItemOf(path, count++);
            const od::json_type type = TypeOf(v);
            if (type != od::json_type::object) Mismatch(v, type, at, TValueType::Object);
            item(v, at, count - 1);
        }
        return count;
    }
    template <class F>
    size_t Items(TCut& cut, const TPath& path, F&& item) {
        const char* p = SkipBlanks(cut.At + 1, end_);
        size_t count = 0;
        if (p != end_ && *p == ']') {
            cut.End = p + 1;
            return 0;
        }
        for (;;) {
            TCut v{p};
            const TPath at = ItemOf(path, count++);
            const od::json_type type = TypeOf(v);
            if (type != od::json_type::object) Mismatch(v, type, at, TValueType::Object);
            item(v, at, count - 1);
            PassOver(v);
            p = v.End;
            if (!NextPart(p, ']', cut)) return count;
        }
    }

    // ---- the document's parts

    template <class V>
    void Document(V& root) {
        const TPath path;
        TStored header;
        Fields(root, DocumentShape(), path, header,
               [&](const TField& field, auto& value, const TPath& at) {
                   if (int list = FindListKind(field.Key); list >= 0) {
                       ListHead(value, *field.Inner, at, kListKinds[static_cast<size_t>(list)]);
                   } else {  // the critical-fault table
                       Open(value, [&](auto& v) {
                           Element(v, *field.Inner, at, &rs_.CritFaultTable, kFaultTableTarget);
                       });
                   }
               });
        ReadHeader(header, path);
    }

    template <class V>
    void ListHead(V& value, const TShape& shape, const TPath& path, const TListKind& kind) {
        TStored head;
        Fields(value, shape, path, head, [&](const TField& field, auto& v, const TPath& at) {
            if (work_) BeginWorkList();
            Items(v, at, [&](auto& item, const TPath& itemPath, size_t) {
                void* target = kind.Begin(rs_);
                std::string_view raw;
                if (work_ && WholeText(item, raw)) {
                    AddWork(raw, *field.Inner, target, *kind.Target);
                    return;
                }
                // A long element of such work is read here, as the plain reading reads it.
                Open(item, [&](auto& element) {
                    Element(element, *field.Inner, itemPath, target, *kind.Target);
                });
            });
        });
        kind.ReadHead(rs_, head, path);
    }
    // The text of an element, for work that reads it as a document of its own: false when it is
    // too long for that.
    bool WholeText(od::value& item, std::string_view& raw) {
        od::object object = Take(item.get_object());
        raw = Take(object.raw_json());
        return true;
    }
    bool WholeText(TCut& item, std::string_view& raw) {
        const char* end = nullptr;
        if (ContainerEnd(item.At, end_, wholeValue_, end) != TReach::Whole) return false;
        item.End = end;
        raw = {item.At, static_cast<size_t>(end - item.At)};
        return true;
    }
    void BeginWorkList();
    void AddWork(std::string_view raw, const TShape& shape, void* target, const TTargetKind& kind);

    template <class V>
    void Element(V& value, const TShape& shape, const TPath& path, void* target,
                 const TTargetKind& kind) {
        TStored& fields = Level(depth_++);
        // The small records of the element (a race's skills, a spell's region) keep their values
        // apart until the element is read.
        std::deque<TStored>& records = records_;
        size_t used = 0;
        const auto noInner = [](const TField&, auto&, const TPath&) {};
        Fields(value, shape, path, fields, [&](const TField& field, auto& v, const TPath& at) {
            const size_t index = shape.Find(field.Key);
            if (field.Type == TValueType::Object) {
                if (used == records.size()) records.emplace_back();
                TStored& record = records[used++];
                Open(v, [&](auto& w) { Fields(w, *field.Inner, at, record, noInner); });
                fields.Slots[index].Inner = &record;
                return;
            }
            const TRecordTaker taker = kind.Taker(target, field.Key, maxText_);
            TStored& row = Level(depth_);
            const size_t count = Items(v, at, [&](auto& item, const TPath& itemPath, size_t i) {
                Open(item, [&](auto& w) { Fields(w, *field.Inner, itemPath, row, noInner); });
                taker(row, itemPath, i);
            });
            if (field.Rows != 0 && count != field.Rows)
                Refuse(at, "expected exactly " + std::to_string(field.Rows) + " rows, found " +
                               std::to_string(count));
        });
        kind.Finish(target, fields, path, maxText_);
        --depth_;
    }

    // The values of the objects being read, kept from one element to the next.
    TStored& Level(size_t depth) {
        while (levels_.size() <= depth)
            levels_.push_back(std::make_unique<TStored>());
        return *levels_[depth];
    }

    void ReadHeader(const TStored& header, const TPath& path) {
        TObjectReader reader(header, path, maxText_);
        VisitHeader(reader, rs_);
        for (const auto& kind : kListKinds)
            reader.Present(kind.Name);
        // A file of an old version has no place for these: they would come back as 0.
        if (VersionNumber(rs_.Version) > 100) return;
        const std::pair<std::string_view, int32_t> later[] = {
            {"CritSkill", rs_.CritSkill},     {"DodgeSkill", rs_.DodgeSkill},
            {"NaturalHand", rs_.NaturalHand}, {"NaturalFoot", rs_.NaturalFoot},
            {"NaturalHead", rs_.NaturalHead},
        };
        for (const auto& [key, value] : later) {
            if (value != 0)
                Refuse(Child(path, key), "must be 0: a file whose Version is 100 or below (" +
                                             Cp1251ToUtf8(rs_.Version) + ") does not keep it");
        }
    }

    TRuleSet& rs_;
    char* writable_;
    std::string_view text_;
    const char* end_;
    size_t maxText_;
    od::parser parser_;  // of the values read as documents of their own, one at a time
    size_t wholeValue_ = TImportWork().WholeValue;
    size_t depth_ = 0;
    bool goodPartOnly_ = false;
    TElementWork* work_ = nullptr;
    bool speculative_ = false;
    std::vector<std::unique_ptr<TStored>> levels_;
    std::deque<TStored> records_;
};

// Reads the elements of the lists on several threads while the document reader goes on. The
// reader hands over each element's text, in runs, with the element it is to fill, which the list
// has already made; a thread reads the text as a document of its own into that element. The first
// thing not taken stops the work, and Finish raises TNotTakenAtOnce then. Once all of a run is
// read, its text may be given back to the system (forget), in whole pages, the first of a list
// to the last read; nothing else of a document points there.
class TElementWork {
  public:
    using TForget = std::function<void(const char* from, const char* to)>;

    TElementWork(const TImportWork& work, size_t maxText, TForget forget)
        : runLength_(std::max<size_t>(work.Run, 1)), maxText_(maxText), forget_(std::move(forget)) {
        const size_t readers = work.Readers;
        try {
            for (size_t i = 0; i < readers; ++i)
                threads_.emplace_back(&TElementWork::Reader, this);
        } catch (const std::system_error&) {
            // Those started do the work.
        }
        if (threads_.empty()) throw TNotTakenAtOnce{};
    }
    ~TElementWork() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    TElementWork(const TElementWork&) = delete;
    TElementWork& operator=(const TElementWork&) = delete;

    // The elements of another list follow.
    void BeginList() {
        Submit();
        listStart_ = nullptr;
    }
    void Add(std::string_view raw, const TShape& shape, void* target, const TTargetKind& kind) {
        if (!run_.Items.empty() && (run_.Shape != &shape || run_.Kind != &kind)) Submit();
        if (run_.Items.empty()) {
            run_.Shape = &shape;
            run_.Kind = &kind;
            run_.From = raw.data();
            if (!listStart_) listStart_ = raw.data();
            run_.ListStart = listStart_;
        }
        run_.Items.push_back({raw, target});
        run_.To = raw.data() + raw.size();
        if (run_.Items.size() >= runLength_ || run_.To - run_.From >= kRunBytes) Submit();
    }
    // Waits until every element is read; raises TNotTakenAtOnce when one was not taken.
    void Finish() {
        Submit();
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || runs_.size() == done_; });
        if (failed_) throw TNotTakenAtOnce{};
    }

  private:
    static constexpr ptrdiff_t kRunBytes = ptrdiff_t{128} << 10;

    struct TItem {
        std::string_view Raw;
        void* Target;
    };
    struct TRun {
        const TShape* Shape = nullptr;
        const TTargetKind* Kind = nullptr;
        const char* ListStart = nullptr;  // where the first element of its list starts
        const char* From = nullptr;
        const char* To = nullptr;
        std::vector<TItem> Items;
        bool Done = false;
    };

    void Submit() {
        if (run_.Items.empty()) return;
        std::unique_lock<std::mutex> lock(mutex_);
        // Few runs wait at once, so that the texts read can be forgotten soon.
        changed_.wait(lock, [&] { return failed_ || runs_.size() - done_ < 8 * threads_.size(); });
        if (failed_) throw TNotTakenAtOnce{};
        runs_.push_back(std::move(run_));
        run_ = TRun();
        ForgetRead(lock);
        lock.unlock();
        changed_.notify_all();
    }

    // The texts of the runs read, from the oldest on to the first not yet read, in whole pages.
    void ForgetRead(std::unique_lock<std::mutex>& lock) {
        static const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
        while (forgotten_ < done_) {
            TRun& run = runs_[forgotten_++];
            run.Items = std::vector<TItem>();
            const char* from = std::max(forgetFrom_, run.ListStart, std::less<const char*>());
            const uintptr_t start = (reinterpret_cast<uintptr_t>(from) + page - 1) / page * page;
            const uintptr_t end = reinterpret_cast<uintptr_t>(run.To) / page * page;
            if (!forget_ || end <= start) continue;
            forgetFrom_ = reinterpret_cast<const char*>(end);
            lock.unlock();
            forget_(reinterpret_cast<const char*>(start), forgetFrom_);
            lock.lock();
        }
    }

    void Reader() {
        od::parser parser;
        TDocumentReader reader(none_, nullptr, 0, maxText_);
        reader.SetSpeculative();
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stopping_ || failed_ || next_ < runs_.size(); });
            if (stopping_ || failed_) return;
            TRun& run = runs_[next_++];  // a deque's runs stay where they are as it grows
            lock.unlock();
            bool taken = true;
            try {
                for (const TItem& item : run.Items) {
                    od::document doc;
                    if (parser
                            .iterate(item.Raw.data(), item.Raw.size(),
                                     item.Raw.size() + JsonPadding)
                            .get(doc)) {
                        taken = false;
                        break;
                    }
                    reader.ReadElement(doc, *run.Shape, item.Target, *run.Kind);
                }
            } catch (...) {
                taken = false;
            }
            lock.lock();
            if (!taken) {
                failed_ = true;
            } else {
                run.Done = true;
                while (done_ < runs_.size() && runs_[done_].Done)
                    ++done_;
            }
            changed_.notify_all();
        }
    }

    size_t runLength_;
    size_t maxText_;
    TForget forget_;
    // The set the readers of elements are made with: they read into the elements they are given
    // and never touch it.
    TRuleSet none_;
    TRun run_;  // the run being gathered
    const char* listStart_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TRun> runs_;  // every run handed over, in order
    size_t next_ = 0;        // the first run no thread has taken
    size_t done_ = 0;        // the runs before it are all read
    size_t forgotten_ = 0;   // the runs before it are forgotten
    const char* forgetFrom_ = nullptr;
    bool failed_ = false;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

void TDocumentReader::BeginWorkList() {
    work_->BeginList();
}

void TDocumentReader::AddWork(std::string_view raw, const TShape& shape, void* target,
                              const TTargetKind& kind) {
    work_->Add(raw, shape, target, kind);
}

}  // namespace

static_assert(JsonPadding == simdjson::SIMDJSON_PADDING);

TExportWork TExportWork::For(size_t elements) {
    TExportWork work;
    // A set of a few runs is written sooner than threads are started.
    if (elements < 8 * work.Run) work.Makers = 0;
    return work;
}

void ExportRuleSet(const TRuleSet& ruleSet, const TJsonSink& sink, const TExportWork& work) {
    TExportDocument doc(sink, work);
    doc.Begin(ruleSet);
    for (const auto& kind : kListKinds)
        kind.Export(doc, ruleSet, kind.Name);
    doc.End();
}

void ExportRuleSet(const TRuleSet& ruleSet, std::ostream& out) {
    ExportRuleSet(
        ruleSet,
        [&out](std::string_view text) {
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
        },
        TExportWork::For(static_cast<size_t>(ruleSet.ElementCount())));
}

std::string ExportRuleSet(const TRuleSet& ruleSet, const TExportWork& work) {
    std::string all;
    ExportRuleSet(
        ruleSet,
        [&all](std::string_view text) {
            // A large text grows by doubling, on memory advised for large pages.
            if (all.capacity() - all.size() < text.size())
                ReserveLarge(all, std::max(2 * all.capacity(), all.size() + text.size()));
            all.append(text);
        },
        work);
    return all;
}

std::string ExportRuleSet(const TRuleSet& ruleSet) {
    return ExportRuleSet(ruleSet, TExportWork::For(static_cast<size_t>(ruleSet.ElementCount())));
}

bool ExportRuleFile(std::string_view bytes, const TJsonSink& sink, const TExportWork& work) {
    TReader reader(bytes);
    TRuleSet head;
    try {
        if (!ReadFileHead(reader, head)) return false;
        TExportDocument doc(sink, work);
        doc.Begin(head);
        for (const auto& kind : kListKinds)
            kind.ExportRead(doc, reader, kind.Name);
        if (!ReadFileEnd(reader)) return false;
        doc.End();
    } catch (const TReadError&) {
        return false;
    }
    return true;
}

bool ExportRuleFile(std::string_view bytes, const TJsonSink& sink) {
    // Elements of the smallest records take some 20 bytes of the file.
    return ExportRuleFile(bytes, sink, TExportWork::For(bytes.size() / 20));
}

namespace {

// Gives whole pages of a text read back to the system; whether it took them.
bool ForgetPages(const char* from, const char* to) {
#ifdef MADV_DONTNEED
    return ::madvise(const_cast<char*>(from), static_cast<size_t>(to - from), MADV_DONTNEED) == 0;
#else
    (void)from;
    (void)to;
    return false;
#endif
}

struct TFreeBuffer {
    ~TFreeBuffer() { FreeText(TextBuffer()); }
};

}  // namespace

std::unique_ptr<TRuleSet> ImportPaddedRuleSet(std::string& buffer, size_t size, size_t maxText,
                                              const TImportWork& work) {
    const std::string_view jsonText(buffer.data(), size);
    // A JSON text has no NUL byte anywhere (inside a string it is written \u0000).
    if (auto nul = jsonText.find('\0'); nul != std::string_view::npos)
        throw TJsonImportError("", "a NUL byte is not JSON (byte " + std::to_string(nul + 1) + ")");
    TFreeBuffer freeBuffer;
    if (work.Readers > 0) {
        bool forgotten = false;
        try {
            auto ruleSet = std::make_unique<TRuleSet>();
            TElementWork::TForget forget;
            if (work.MayForget) {
                forget = [&forgotten](const char* from, const char* to) {
                    forgotten = ForgetPages(from, to) || forgotten;
                };
            }
            TElementWork elements(work, maxText, forget);
            TDocumentReader reader(*ruleSet, buffer.data(), size, maxText);
            reader.SetWholeValue(work.WholeValue);
            reader.SetElementWork(&elements);
            reader.Read();
            elements.Finish();
            return ruleSet;
        } catch (const TNotTakenAtOnce&) {
        } catch (const TJsonImportError&) {
        }
        // Read again the plain way, which tells the first fault.
        if (forgotten) throw TJsonTextForgotten();
    }
    auto ruleSet = std::make_unique<TRuleSet>();
    TDocumentReader reader(*ruleSet, buffer.data(), size, maxText);
    reader.SetWholeValue(work.WholeValue);
    reader.Read();
    return ruleSet;
}

std::unique_ptr<TRuleSet> ImportPaddedRuleSet(std::string& buffer, size_t size, size_t maxText) {
    return ImportPaddedRuleSet(buffer, size, maxText, TImportWork::For(size));
}

std::unique_ptr<TRuleSet> ImportRuleSet(std::string_view jsonText, size_t maxText,
                                        const TImportWork& work) {
    std::string padded;
    padded.reserve(jsonText.size() + JsonPadding);
    padded.append(jsonText);
    padded.append(JsonPadding, ' ');
    return ImportPaddedRuleSet(padded, jsonText.size(), maxText, work);
}

std::unique_ptr<TRuleSet> ImportRuleSet(std::string_view jsonText, size_t maxText) {
    return ImportRuleSet(jsonText, maxText, TImportWork::For(jsonText.size()));
}

TImportWork TImportWork::For(size_t bytes) {
    TImportWork work;
    // A small text is read sooner than threads are started.
    if (bytes < (size_t{4} << 20)) work.Readers = 0;
    return work;
}

TJsonTextForgotten::TJsonTextForgotten()
    : std::runtime_error("the text was read on several threads and partly given back") {}
