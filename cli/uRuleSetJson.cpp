#include "uRuleSetJson.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <type_traits>
#include <utility>
#include <vector>

#include "uFields.h"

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
  public:
    explicit TJsonText(std::ostream* sink) : sink_(sink) {}

    void BeginObject(bool oneLine) { Open('{', oneLine); }
    void EndObject() { Close('}'); }
    void BeginArray(bool oneLine) { Open('[', oneLine); }
    void EndArray() { Close(']'); }

    // Starts a member of the open object; the key is one of our ASCII field names.
    void Key(std::string_view key) {
        Separate();
        buf_ += '"';
        buf_ += key;
        buf_ += "\": ";
    }
    // Starts an item of the open array.
    void Item() { Separate(); }

    void Int(int64_t value) {
        char digits[24];
        auto result = std::to_chars(digits, digits + sizeof digits, value);
        buf_.append(digits, result.ptr);
    }
    void Bool(bool value) { buf_ += value ? "true" : "false"; }
    // A Windows-1251 text as a JSON string: every byte becomes its UTF-8 character, or its escape,
    // copied from a table of all 256.
    void Text(std::string_view cp1251) {
        static const TJsonBytes table = MakeJsonBytes();
        buf_ += '"';
        // In pieces, so even a huge text needs little room beyond its own form.
        constexpr size_t kTextPiece = 4096;
        for (size_t from = 0; from < cp1251.size(); from += kTextPiece) {
            const std::string_view piece = cp1251.substr(from, kTextPiece);
            const size_t start = buf_.size();
            // Room for the longest form of every byte, plus the slack of one whole table entry.
            buf_.resize(start + kLongest * piece.size() + sizeof(TJsonByte::Text));
            char* out = buf_.data() + start;
            for (char c : piece) {
                const TJsonByte& form = table[static_cast<unsigned char>(c)];
                std::memcpy(out, form.Text, sizeof form.Text);
                out += form.Length;
            }
            buf_.resize(static_cast<size_t>(out - buf_.data()));
        }
        buf_ += '"';
    }

    // Hands the text gathered so far to the stream once there is enough of it (or always). Without
    // a stream the whole text stays in memory and only gets room to grow.
    void Flush(bool always = false) {
        if (!sink_) {
            if (buf_.size() >= kChunk && buf_.capacity() - buf_.size() < kChunk) Grow();
            return;
        }
        if (!always && buf_.size() < kPiece) return;
        sink_->write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
        buf_.clear();
    }
    std::string Take() { return std::move(buf_); }
    void EndLine() { buf_ += '\n'; }

  private:
    static constexpr size_t kChunk = size_t{1} << 20;
    // A stream gets the text in pieces of about this size: small enough for the buffer to stay
    // in the processor's cache and in the allocator's reused memory, large enough for few writes.
    static constexpr size_t kPiece = size_t{64} << 10;

    struct TLevel {
        bool OneLine;
        bool Empty;
    };

    void Open(char bracket, bool oneLine) {
        buf_ += bracket;
        bool insideOneLine = !levels_.empty() && levels_.back().OneLine;
        levels_.push_back({oneLine || insideOneLine, true});
    }
    void Close(char bracket) {
        TLevel level = levels_.back();
        levels_.pop_back();
        if (!level.OneLine && !level.Empty) NewLine();
        buf_ += bracket;
    }
    void Separate() {
        TLevel& level = levels_.back();
        if (!level.Empty) buf_ += level.OneLine ? ", " : ",";
        if (!level.OneLine) NewLine();
        level.Empty = false;
    }
    void NewLine() {
        buf_ += '\n';
        buf_.append(2 * levels_.size(), ' ');
    }
    // Doubles the room of the in-memory text, which for a large set runs to hundreds of megabytes,
    // on a buffer advised for large pages.
    void Grow() { ReserveLarge(buf_, std::max(2 * buf_.capacity(), buf_.size() + 2 * kChunk)); }

    std::ostream* sink_;
    std::string buf_;
    std::vector<TLevel> levels_;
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
    // An element list: its LastCode and every element.
    template <class L>
    void Elements(std::string_view key, const L& list) {
        out_.Key(key);
        out_.BeginObject(false);
        Int32("LastCode", list.LastCode);
        out_.Key("Elements");
        out_.BeginArray(false);
        for (const auto& element : list) {
            out_.Item();
            out_.BeginObject(false);
            VisitElement(*this, element);
            out_.EndObject();
            out_.Flush();
        }
        out_.EndArray();
        out_.EndObject();
    }

  private:
    void Int(std::string_view key, int64_t value) {
        out_.Key(key);
        out_.Int(value);
    }

    TJsonText& out_;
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

// Why a valid UTF-8 text cannot become Windows-1251: the first character it cannot hold.
std::string UnstorableReason(std::string_view utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        char32_t ch = *p;
        int extra = ch < 0x80 ? 0 : ch < 0xE0 ? 1 : ch < 0xF0 ? 2 : 3;
        if (extra > 0) ch &= 0x3Fu >> extra;
        if (end - p <= extra) break;
        for (int i = 1; i <= extra; ++i)
            ch = (ch << 6) | (p[i] & 0x3Fu);
        if (UnicodeToCp1251(ch) < 0) {
            char hex[16];
            auto result = std::to_chars(hex, hex + sizeof hex, static_cast<uint32_t>(ch), 16);
            std::string code(hex, result.ptr);
            for (auto& c : code)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (code.size() < 4) code.insert(0, 4 - code.size(), '0');
            return "character U+" + code + " cannot be stored in Windows-1251";
        }
        p += 1 + extra;
    }
    return "not valid UTF-8";
}

template <class R, class F>
R ReadRecord(const json& value, const TPath& path, size_t maxText, F visit);

// Reads the fields of one JSON object; every field must be there, and nothing else may be. A text
// is refused when the file would not give it back: longer than the file holds, ending in U+0000
// (the file drops such bytes), or empty where an empty text is read back as a default that is not
// empty. The destination holds, when it is read, the value a file's reading starts from.
class TObjectReader {
  public:
    TObjectReader(const json& object, const TPath& path, size_t maxText)
        : object_(object), path_(path), maxText_(maxText) {}

    template <class B>
    void Bool(std::string_view key, B& out) {
        const json& value = Get(key);
        if (!value.is_boolean()) Refuse(Child(path_, key), "expected true or false");
        out = value.get<bool>();
    }
    void Int32(std::string_view key, int32_t& out) { out = Integer<int32_t>(key); }
    void UInt32(std::string_view key, uint32_t& out) { out = Integer<uint32_t>(key); }
    void Byte(std::string_view key, uint8_t& out) { out = Integer<uint8_t>(key); }
    void Word(std::string_view key, uint16_t& out) { out = Integer<uint16_t>(key); }
    // Into a text of the rule set's head (a string) or of an element.
    template <class Dest>
    void Text(std::string_view key, Dest& out) {
        std::string text = ReadText(key);
        if (text.empty() && !out.empty())
            Refuse(Child(path_, key), "must not be empty: the file reads an empty text back as \"" +
                                          Cp1251ToUtf8(out) + "\"");
        if (!text.empty() && text.back() == '\0')
            Refuse(Child(path_, key), "must not end in U+0000: the file does not keep it");
        out = std::move(text);
    }
    // The format version: it is never read back empty, as the text after it depends on it.
    void Version(std::string_view key, std::string& out) {
        std::string text = ReadText(key);
        if (text.empty()) Refuse(Child(path_, key), "must not be empty");
        if (text.back() == '\0') Refuse(Child(path_, key), "must not end in U+0000");
        out = std::move(text);
    }
    // A text of a fixed-size field, which keeps every byte: refused, not cut, when it is longer
    // than the field.
    void ShortText(std::string_view key, TText& out, size_t maxBytes) {
        std::string text = ReadText(key);
        if (text.size() > maxBytes)
            Refuse(Child(path_, key), "longer than " + std::to_string(maxBytes) + " characters (" +
                                          std::to_string(text.size()) + ")");
        out = text;
    }

    // A small record, read over the values it has, which are those a file's reading starts from.
    template <class R, class F>
    void Record(std::string_view key, R& record, F visit) {
        const json& value = Get(key);
        TPath path = Child(path_, key);
        if (!value.is_object()) Refuse(path, "expected an object");
        TObjectReader reader(value, path, maxText_);
        visit(reader, record);
        reader.Finish();
    }
    // The critical-fault table, the lists of records in an element and the element lists are read
    // while the parser passes them (TImportHandler); here they only have to be there.
    template <class R, class F>
    void Nested(std::string_view key, R&, F) {
        if (!Get(key).is_object()) Refuse(Child(path_, key), "expected an object");
    }
    template <class R, class F>
    void List(std::string_view key, std::vector<R>&, F) {
        if (!Get(key).is_array()) Refuse(Child(path_, key), "expected an array");
    }
    template <class R, size_t N, class F>
    void Rows(std::string_view key, std::array<R, N>&, F) {
        if (!Get(key).is_array()) Refuse(Child(path_, key), "expected an array");
    }
    void ListPresent(std::string_view key) {
        if (!Get(key).is_object()) Refuse(Child(path_, key), "expected an object");
    }
    void ArrayPresent(std::string_view key) {
        if (!Get(key).is_array()) Refuse(Child(path_, key), "expected an array");
    }

    // Refuses a key that none of the reads above asked for.
    void Finish() const {
        if (found_ == object_.size()) return;
        for (const auto& [key, value] : object_.items()) {
            bool asked = false;
            for (size_t i = 0; i < found_ && !asked; ++i)
                asked = asked_[i] == key;
            if (!asked) Refuse(Child(path_, key), "unknown key");
        }
    }

  private:
    const json& Get(std::string_view key) {
        auto it = object_.find(key);
        if (it == object_.end()) Refuse(Child(path_, key), "missing key");
        if (found_ < asked_.size()) asked_[found_] = key;
        ++found_;
        return *it;
    }

    template <class T>
    T Integer(std::string_view key) {
        const json& value = Get(key);
        if (!value.is_number_integer()) Refuse(Child(path_, key), "expected an integer");
        using Lim = std::numeric_limits<T>;
        if (value.is_number_unsigned()) {
            auto u = value.get<uint64_t>();
            if (u <= uint64_t{Lim::max()}) return static_cast<T>(u);
        } else {
            auto i = value.get<int64_t>();
            if (i >= int64_t{Lim::min()} && i <= int64_t{Lim::max()}) return static_cast<T>(i);
        }
        Refuse(Child(path_, key), value.dump() + " is out of range " +
                                      std::to_string(int64_t{Lim::min()}) + ".." +
                                      std::to_string(uint64_t{Lim::max()}));
    }

    std::string ReadText(std::string_view key) {
        const json& value = Get(key);
        if (!value.is_string()) Refuse(Child(path_, key), "expected a string");
        const auto& utf8 = value.get_ref<const std::string&>();
        auto cp1251 = Utf8ToCp1251(utf8);
        if (!cp1251) Refuse(Child(path_, key), UnstorableReason(utf8));
        if (cp1251->size() > maxText_)
            Refuse(Child(path_, key), "longer than a rule-set file can hold (" +
                                          std::to_string(cp1251->size()) + " characters, at most " +
                                          std::to_string(maxText_) + ")");
        return std::move(*cp1251);
    }

    const json& object_;
    const TPath& path_;
    size_t maxText_;
    std::array<std::string_view, 32> asked_{};  // more keys than any object of ours has
    size_t found_ = 0;
};

template <class R, class F>
R ReadRecord(const json& value, const TPath& path, size_t maxText, F visit) {
    R record{};
    TObjectReader reader(value, path, maxText);
    visit(reader, record);
    reader.Finish();
    return record;
}

// ---- the shape of the document -----------------------------------------------------------------
// What each object of the document may hold: its keys, with the type of each value and, for an
// object or an array of objects, the shape of those. It is made from the same descriptions of the
// records as the reading, so the parser can refuse an unknown key, a key given twice or a value of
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

struct TShape {
    std::vector<TField> Fields;

    const TField* Find(std::string_view key) const {
        for (const TField& field : Fields)
            if (field.Key == key) return &field;
        return nullptr;
    }
    size_t IndexOf(const TField& field) const {
        return static_cast<size_t>(&field - Fields.data());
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
        shape_.Fields.push_back({key, type, inner, rows});
    }

  private:
    TShape& shape_;
};

// ---- records read while they stream past ------------------------------------------------------

// Takes the records of one array of an element (or of the critical-fault table) as each one's
// object closes: the record at that index, from its object at that place.
using TRecordTaker = std::function<void(const json&, const TPath&, size_t)>;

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
        taker_ = [&records, visit, max = maxText_](const json& object, const TPath& path, size_t) {
            records.push_back(ReadRecord<R>(object, path, max, visit));
        };
    }
    template <class R, size_t N, class F>
    void Rows(std::string_view key, std::array<R, N>& rows, F visit) {
        if (key != key_) return;
        // Rows past the last are only counted: the whole array is refused when it closes.
        taker_ = [&rows, visit, max = maxText_](const json& object, const TPath& path, size_t i) {
            if (i < N) rows[i] = ReadRecord<R>(object, path, max, visit);
        };
    }

    TRecordTaker Take() { return std::move(taker_); }

  private:
    std::string_view key_;
    size_t maxText_;
    TRecordTaker taker_;
};

// What the parser needs of a record it fills while the document streams past: an element of one
// of the twelve lists, or the critical-fault table.
struct TTargetKind {
    TRecordTaker (*Taker)(void* target, std::string_view key, size_t maxText);
    // Reads the record's other fields when its object closes.
    void (*Finish)(TRuleSet& rs, void* target, const json& object, const TPath& path,
                   size_t maxText);
};

template <class E>
TRecordTaker TakerOf(void* target, std::string_view key, size_t maxText) {
    TArrayFinder finder(key, maxText);
    VisitElement(finder, *static_cast<E*>(target));
    return finder.Take();
}

template <class E>
void ReadFields(void* target, const json& object, const TPath& path, size_t maxText) {
    TObjectReader reader(object, path, maxText);
    VisitElement(reader, *static_cast<E*>(target));
    reader.Finish();
}

constexpr TTargetKind kFaultTableTarget = {
    &TakerOf<TCritFaultTable>,
    [](TRuleSet&, void* target, const json& object, const TPath& path, size_t maxText) {
        ReadFields<TCritFaultTable>(target, object, path, maxText);
    },
};

// ---- the twelve lists, in the order of the file ------------------------------------------------

template <auto List>
struct TListOps {
    using TList = std::remove_reference_t<decltype(std::declval<TRuleSet&>().*List)>;
    using TElement = std::remove_pointer_t<decltype(std::declval<TList&>().AddNew())>;

    static void Export(TExporter& exporter, const TRuleSet& rs, std::string_view key) {
        exporter.Elements(key, rs.*List);
    }
    // A new element, given its fields when its object closes.
    static void* Begin(TRuleSet& rs) { return (rs.*List).AddNew(); }
    static void Finish(TRuleSet& rs, void* element, const json& object, const TPath& path,
                       size_t maxText) {
        ReadFields<TElement>(element, object, path, maxText);
        (rs.*List).Reindex();  // the code just read replaced the one AddNew gave
    }
    static void ReadHead(TRuleSet& rs, const json& object, const TPath& path) {
        TObjectReader reader(object, path, MaxStoredText);
        reader.Int32("LastCode", (rs.*List).LastCode);
        reader.ArrayPresent("Elements");
        reader.Finish();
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
    static constexpr TTargetKind kTarget = {&TakerOf<TElement>, &Finish};
};

struct TListKind {
    std::string_view Name;
    void (*Export)(TExporter&, const TRuleSet&, std::string_view);
    void* (*Begin)(TRuleSet&);
    void (*ReadHead)(TRuleSet&, const json&, const TPath&);
    const TShape* (*Shape)();
    const TTargetKind* Target;
};

template <auto List>
constexpr TListKind Kind(std::string_view name) {
    using Ops = TListOps<List>;
    return {name, &Ops::Export, &Ops::Begin, &Ops::ReadHead, &Ops::Shape, &Ops::kTarget};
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

// Receives the parser's events and builds the rule set as they come. Each object is checked key
// by key against its shape; an element is created when its object opens, the records of its
// arrays (changes, attacks, rows, ...) are made as each one's object closes, and its other fields
// are read when it closes. What is kept of the JSON at any time is the general data and the plain
// fields of the one element being read: memory follows the rule set being built, not the text.
class TImportHandler {
  public:
    TImportHandler(TRuleSet& rs, size_t maxText) : rs_(rs), maxText_(maxText) {}

    bool null() { return Put(json(nullptr), TValueType::Other); }
    bool boolean(bool value) { return Put(json(value), TValueType::Bool); }
    bool number_integer(json::number_integer_t value) {
        return Put(json(value), TValueType::Integer);
    }
    bool number_unsigned(json::number_unsigned_t value) {
        return Put(json(value), TValueType::Integer);
    }
    bool number_float(json::number_float_t value, const std::string&) {
        return Put(json(value), TValueType::Other);
    }
    bool string(std::string& value) { return Put(json(std::move(value)), TValueType::Text); }
    bool binary(json::binary_t&) { return Put(json(nullptr), TValueType::Other); }

    bool start_object(std::size_t) { return Open(TValueType::Object); }
    bool start_array(std::size_t) { return Open(TValueType::Array); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(std::string& key) {
        TFrame& frame = frames_.back();
        frame.Key = std::move(key);
        frame.KeyField = frame.Shape->Find(frame.Key);
        if (!frame.KeyField) RefuseHere("unknown key");
        const uint64_t bit = uint64_t{1} << frame.Shape->IndexOf(*frame.KeyField);
        if (frame.Seen & bit) RefuseHere("duplicate key");
        frame.Seen |= bit;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const json::exception& error) {
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without the tag.
        std::string_view text = error.what();
        if (auto tag = text.find("] "); text.starts_with("[json.exception.") && tag != text.npos)
            text.remove_prefix(tag + 2);
        throw TJsonImportError("", std::string(text) + " (byte " + std::to_string(position) + ")");
    }

  private:
    enum class TRole {
        Root,        // the document
        ListHead,    // one of the twelve lists: LastCode and Elements
        Elements,    // the array of a list's elements
        Element,     // an element of a list, or the critical-fault table
        Records,     // an array of records of an element, taken as they close
        RecordItem,  // a record in such an array
        Record,      // a small record of an element (a race's skills, a spell's region)
    };
    struct TFrame {
        TRole Role;
        const TShape* Shape = nullptr;     // of an object
        const TField* Field = nullptr;     // of an array
        json Value;                        // an object's plain fields, kept until it closes
        std::string Key;                   // the current key of an object ...
        const TField* KeyField = nullptr;  // ... and its field
        uint64_t Seen = 0;                 // the keys met, by their index in the shape
        size_t Count = 0;                  // the items an array had so far
        int ListKind = -1;
        void* Target = nullptr;  // the element (or table) an Element frame fills
        const TTargetKind* TargetKind = nullptr;
        TRecordTaker Taker;  // of a Records frame
        bool IsArray() const { return !Shape; }
    };
    static constexpr size_t kMaxDepth = 16;  // deeper than any document of ours

    // A plain value: it must have the type its key asks for.
    bool Put(json value, TValueType type) {
        if (frames_.empty()) throw TJsonImportError("", "expected a JSON object at the top");
        TFrame& frame = frames_.back();
        if (frame.IsArray()) {
            ++frame.Count;
            RefuseHere("expected an object");
        }
        if (type != frame.KeyField->Type) RefuseHere(std::string(Expected(frame.KeyField->Type)));
        frame.Value[frame.Key] = std::move(value);
        return true;
    }

    bool Open(TValueType type) {
        if (frames_.size() >= kMaxDepth) RefuseHere("nested too deeply");
        TFrame frame;
        if (frames_.empty()) {
            if (type != TValueType::Object)
                throw TJsonImportError("", "expected a JSON object at the top");
            frame.Role = TRole::Root;
            frame.Shape = &DocumentShape();
        } else {
            TFrame& parent = frames_.back();
            if (parent.IsArray()) {
                ++parent.Count;
                if (type != TValueType::Object) RefuseHere("expected an object");
                frame.Shape = parent.Field->Inner;
                frame.ListKind = parent.ListKind;
                if (parent.Role == TRole::Elements) {
                    const TListKind& kind = kListKinds[static_cast<size_t>(parent.ListKind)];
                    frame.Role = TRole::Element;
                    frame.Target = kind.Begin(rs_);
                    frame.TargetKind = kind.Target;
                } else {
                    frame.Role = TRole::RecordItem;
                }
            } else {
                const TField& field = *parent.KeyField;
                if (type != field.Type) RefuseHere(std::string(Expected(field.Type)));
                if (type == TValueType::Object) {
                    frame.Shape = field.Inner;
                    if (parent.Role != TRole::Root) {
                        frame.Role = TRole::Record;
                    } else if (int list = FindListKind(parent.Key); list >= 0) {
                        frame.Role = TRole::ListHead;
                        frame.ListKind = list;
                    } else {  // the critical-fault table
                        frame.Role = TRole::Element;
                        frame.Target = &rs_.CritFaultTable;
                        frame.TargetKind = &kFaultTableTarget;
                    }
                } else {
                    frame.Field = &field;
                    frame.ListKind = parent.ListKind;
                    if (parent.Role == TRole::ListHead) {
                        frame.Role = TRole::Elements;
                    } else {
                        frame.Role = TRole::Records;
                        frame.Taker = parent.TargetKind->Taker(parent.Target, parent.Key, maxText_);
                    }
                }
            }
        }
        if (!frame.IsArray()) frame.Value = json::object();
        frames_.push_back(std::move(frame));
        return true;
    }

    bool Close() {
        TFrame frame = std::move(frames_.back());
        frames_.pop_back();
        switch (frame.Role) {
            case TRole::Root:
                WithPath([&](const TPath& path) { ReadHeader(frame.Value, path); });
                break;
            case TRole::ListHead:
                WithPath([&](const TPath& path) {
                    kListKinds[static_cast<size_t>(frame.ListKind)].ReadHead(rs_, frame.Value,
                                                                             path);
                });
                Placeholder(json::object());
                break;
            case TRole::Element:
                WithPath([&](const TPath& path) {
                    frame.TargetKind->Finish(rs_, frame.Target, frame.Value, path, maxText_);
                });
                if (frames_.back().Role == TRole::Root) Placeholder(json::object());
                break;
            case TRole::Elements:
                Placeholder(json::array());
                break;
            case TRole::Records:
                if (frame.Field->Rows != 0 && frame.Count != frame.Field->Rows) {
                    WithPath([&](const TPath& path) {
                        Refuse(path, "expected exactly " + std::to_string(frame.Field->Rows) +
                                         " rows, found " + std::to_string(frame.Count));
                    });
                }
                Placeholder(json::array());
                break;
            case TRole::RecordItem: {
                const TFrame& records = frames_.back();
                WithPath([&](const TPath& path) {
                    records.Taker(frame.Value, path, records.Count - 1);
                });
                break;
            }
            case TRole::Record:
                frames_.back().Value[frames_.back().Key] = std::move(frame.Value);
                break;
        }
        return true;
    }

    // Stands in the parent object for a value that was read as it streamed past, so that the
    // parent's reading finds its key.
    void Placeholder(json empty) {
        TFrame& parent = frames_.back();
        parent.Value[parent.Key] = std::move(empty);
    }

    void ReadHeader(const json& header, const TPath& path) {
        TObjectReader reader(header, path, maxText_);
        VisitHeader(reader, rs_);
        for (const auto& kind : kListKinds)
            reader.ListPresent(kind.Name);
        reader.Finish();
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

    // The place of the innermost open value: each object by its current key, each array by the
    // index of its current item.
    template <class F>
    void WithPath(F use) const {
        std::array<TPath, kMaxDepth + 1> chain{};
        size_t last = 0;
        for (const TFrame& frame : frames_) {
            chain[last + 1] = frame.IsArray() ? ItemOf(chain[last], frame.Count - 1)
                                              : Child(chain[last], frame.Key);
            ++last;
        }
        use(chain[last]);
    }

    [[noreturn]] void RefuseHere(std::string reason) const {
        WithPath([&](const TPath& path) { Refuse(path, std::move(reason)); });
        throw TJsonImportError("", "");  // not reached
    }

    TRuleSet& rs_;
    size_t maxText_;
    std::vector<TFrame> frames_;
};

void WriteRuleSet(TJsonText& text, const TRuleSet& ruleSet) {
    TExporter exporter(text);
    text.BeginObject(false);
    VisitHeader(exporter, ruleSet);
    for (const auto& kind : kListKinds)
        kind.Export(exporter, ruleSet, kind.Name);
    text.EndObject();
    text.EndLine();
}

}  // namespace

void ExportRuleSet(const TRuleSet& ruleSet, std::ostream& out) {
    TJsonText text(&out);
    WriteRuleSet(text, ruleSet);
    text.Flush(true);
}

std::string ExportRuleSet(const TRuleSet& ruleSet) {
    TJsonText text(nullptr);
    WriteRuleSet(text, ruleSet);
    return text.Take();
}

std::unique_ptr<TRuleSet> ImportRuleSet(std::string_view jsonText, size_t maxText) {
    // The parser takes a NUL byte for the end of the text and would not see what follows it; a
    // JSON text has none anywhere (inside a string it is written \u0000).
    if (auto nul = jsonText.find('\0'); nul != std::string_view::npos)
        throw TJsonImportError("", "a NUL byte is not JSON (byte " + std::to_string(nul + 1) + ")");
    auto ruleSet = std::make_unique<TRuleSet>();
    TImportHandler handler(*ruleSet, maxText);
    json::sax_parse(jsonText, &handler);
    return ruleSet;
}
