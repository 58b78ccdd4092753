// Shared primitives of the rule-set core: the Windows-1251 codec, the scrambled strings and the
// bounded binary reader/writer of .rules files, the text tests, the message anchors and the
// constants every module needs. The bodies live by concern: uCodec.cpp (codec and text tests),
// uBinaryIO.cpp (reader, writer, large buffers), uScrambled.cpp (scrambled strings and their
// processor-specific paths), uMessages.cpp (message list, kind names, stamps).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "uText.h"

#ifndef YART_STRING_KEY
#define YART_STRING_KEY "PlumbRivetGlow"
#endif
#ifndef YART_MASTER_EDITION
#define YART_MASTER_EDITION 0
#endif

// ---- constants ---------------------------------------------------------------------------------

// Format version every new rule set carries and every opened set is saved with.
inline constexpr std::string_view FormatVersion = "101";
// Key of the scrambled strings; every build that must read the same files keeps it.
inline constexpr std::string_view StringKey = YART_STRING_KEY;
// Build switch of the master edition (codes from 1, editable standard elements, low stamps).
inline constexpr bool MasterEdition = YART_MASTER_EDITION != 0;

// Element kinds as the tree roots and the message anchors number them.
enum RuleKind : int32_t {
    rkAttribute = 1,
    rkTrait = 2,
    rkCritTable = 3,
    rkPerk = 4,
    rkSkill = 5,
    rkRace = 6,
    rkClass = 7,
    rkWeapon = 8,
    rkArmor = 9,
    rkItem = 10,
    rkSpell = 11,
    rkGeneral = 20,
};

// Plural group name of every kind, indexed by RuleKind 1..20 (index 0 unused), Windows-1251.
const std::string& KindGroupNames(int32_t kind);

using DynIntArray = std::vector<int32_t>;

// ---- text codec --------------------------------------------------------------------------------

// Windows-1251 bytes to UTF-8. Every byte maps to exactly one character (0x98 to U+0098).
std::string Cp1251ToUtf8(std::string_view cp1251);
// UTF-8 to Windows-1251 bytes; nothing when the text is not valid UTF-8 or holds a character the
// code page cannot hold.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);
// Windows-1251 literal written in UTF-8 source; the text must be representable.
std::string W(std::string_view utf8);
// One Unicode code point to its Windows-1251 byte, or -1 when the code page has no such character.
int UnicodeToCp1251(char32_t ch);
// The Unicode code point of one Windows-1251 byte.
char32_t Cp1251ToUnicode(unsigned char byte);

// ---- text tests --------------------------------------------------------------------------------

// True when nothing but characters with codes 32 and below is in the text.
bool IsBlank(std::string_view text);
// True when every character is a Latin letter or a Windows-1251 letter (codes 192..255).
bool IsLettersOnly(std::string_view text);
// Decimal value of a version text: an optional minus sign and digits within 32 bits, else 0.
int32_t VersionNumber(std::string_view text);

// ---- binary file primitives --------------------------------------------------------------------

// The longest text a scrambled string of the file holds: its stored length, the text padded to
// whole groups of three, is an Int32.
inline constexpr size_t MaxStoredText = 2147483646;

// Gives a string's memory back to the system. (Assigning an empty string to it would keep its
// room: the standard library moves a short string's few bytes into the room already there.)
inline void FreeText(std::string& text) {
    std::string().swap(text);
}

// A Boolean field of the rule-set file: one byte, 0 for false and anything else for true. It keeps
// the byte it was read with, so a file is saved back as it was read. Given the truth value it
// already has, it keeps its byte too (storing an unchanged check box changes nothing); a new truth
// value is stored as 0 or 1.
class TBoolByte {
  public:
    constexpr TBoolByte() noexcept = default;
    constexpr TBoolByte(bool value) noexcept : byte_(value ? 1 : 0) {}
    constexpr TBoolByte& operator=(bool value) noexcept {
        if (value != (byte_ != 0)) byte_ = value ? 1 : 0;
        return *this;
    }
    constexpr operator bool() const noexcept { return byte_ != 0; }
    constexpr uint8_t Byte() const noexcept { return byte_; }
    static constexpr TBoolByte FromByte(uint8_t byte) noexcept {
        TBoolByte value;
        value.byte_ = byte;
        return value;
    }

  private:
    uint8_t byte_ = 0;
};

// Raised by a read past the end of the data or an impossible count in a rule-set file.
class TReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Raised when a file cannot be opened, read or written. It reads "action file: reason", for
// example "Не удалось открыть файл a.rules: нет доступа", and keeps the three parts, so that a
// window can show the file name as the user chose it.
class TFileError : public std::runtime_error {
  public:
    TFileError(std::string action, std::string fileName, std::string reason);

    const std::string& Action() const { return action_; }
    const std::string& FileName() const { return fileName_; }
    const std::string& Reason() const { return reason_; }

  private:
    std::string action_;
    std::string fileName_;
    std::string reason_;
};

// The reason of a failed system call on a file, in Russian ("нет доступа", "нет места на
// диске", ...).
std::string FileErrorReason(int error);

// Sequential reader over bytes held in memory. Every read checks the bytes that remain first.
class TReader {
  public:
    explicit TReader(std::string_view data) : data_(data) {}
    // The reader only views its data: a temporary string would be gone before the first read.
    explicit TReader(std::string&&) = delete;

    size_t Position() const { return pos_; }
    size_t Remaining() const { return data_.size() - pos_; }
    void SkipToEnd() { pos_ = data_.size(); }

    uint8_t ReadByte() { return *Take(1); }
    TBoolByte ReadBool() { return TBoolByte::FromByte(ReadByte()); }
    uint16_t ReadWord() {
        const auto* p = Take(2);
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
    uint32_t ReadUInt32() {
        const auto* p = Take(4);
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    void ReadBytes(void* dest, size_t count);
    // The next count bytes, in place; raises like every read when fewer remain.
    const unsigned char* ReadSpan(size_t count) { return Take(count); }
    // A count of records of recordSize bytes each; refused when negative or when the remaining
    // bytes cannot hold that many records, so nothing is allocated for a damaged count.
    int32_t ReadCount(size_t recordSize);

    // Where the texts read now are kept: the store of the list being loaded, or nothing, in which
    // case every text takes memory of its own.
    TTextStore* Texts() const { return texts_; }
    void SetTexts(TTextStore* texts) { texts_ = texts; }

    // Whether a text stored empty is read as empty. A file's reader keeps the field's default in
    // its place; a record this program wrote from an element in memory (a snapshot to put back)
    // is read exactly.
    bool ExactTexts() const { return exactTexts_; }
    void SetExactTexts(bool exact) { exactTexts_ = exact; }
    // Whether texts are only passed over: the reader moves past each as a read would, and no
    // destination is given it. What such a reading accepts and where it ends are those of the
    // reading itself, as no read depends on the texts read before it; it only finds where the
    // records lie, which are then read for good elsewhere (on other threads).
    bool PassTexts() const { return passTexts_; }
    void SetPassTexts(bool pass) { passTexts_ = pass; }
    // The bytes the reader reads, from the first.
    std::string_view Data() const { return data_; }

  private:
    // The reads are inline, as they run for every value of a file; only the failure is not.
    const unsigned char* Take(size_t count) {
        if (count > Remaining()) [[unlikely]]
            PastTheEnd();
        const auto* p = reinterpret_cast<const unsigned char*>(data_.data()) + pos_;
        pos_ += count;
        return p;
    }
    [[noreturn]] void PastTheEnd();
    std::string_view data_;
    size_t pos_ = 0;
    TTextStore* texts_ = nullptr;
    bool exactTexts_ = false;
    bool passTexts_ = false;
};

// Keeps the texts a reader reads in a store while it lives.
class TTextsInto {
  public:
    TTextsInto(TReader& reader, TTextStore& store) : reader_(reader), saved_(reader.Texts()) {
        reader.SetTexts(&store);
    }
    TTextsInto(const TTextsInto&) = delete;
    TTextsInto& operator=(const TTextsInto&) = delete;
    ~TTextsInto() { reader_.SetTexts(saved_); }

  private:
    TReader& reader_;
    TTextStore* saved_;
};

// Gives a string room for at least this many bytes, keeping its contents. A large new buffer is
// advised for large pages before the contents are copied into it: the buffer of a whole file is
// touched page by page, and on some systems (virtual machines above all) each first touch of a
// small page costs far more than the copying itself. The advice is only a hint; buffers below a
// few megabytes get none.
void ReserveLarge(std::string& buf, size_t capacity);
// The advice alone, for a buffer not yet touched.
void AdviseLargeBuffer(void* data, size_t size);
// Raw memory for a block of many objects, advised for large pages like ReserveLarge's buffers;
// given back with FreeBlock.
void* AllocateBlock(size_t bytes);
void FreeBlock(void* block) noexcept;

// ---- work on several threads -------------------------------------------------------------------

// How many threads a large task may keep busy at once, the calling one among them: a few, as the
// machine is the user's and has other work to do; 1 where the system tells of no other processor.
size_t ParallelThreads();
// Runs task(0) to task(count - 1) at the same time, task(0) on the calling thread and each other
// one on a thread of its own, and returns once all have ended. A task whose thread cannot be
// started (the system is out of threads or of memory for them) runs on the calling thread
// instead. The first failure a task raises is raised again here, after all have ended.
void RunInParallel(size_t count, const std::function<void(size_t)>& task);

// Sequential writer that builds the bytes of a file in memory. A counting writer stores nothing
// and only adds up the bytes it is given, so a second, real writer can be sized exactly first:
// it then writes through a cursor into a buffer made that size once.
class TWriter {
  public:
    static TWriter Counter() {
        TWriter writer;
        writer.counting_ = true;
        return writer;
    }
    bool Counting() const { return counting_; }
    // Bytes written (or counted) so far.
    size_t Size() const { return counting_ ? counted_ : pos_; }

    void WriteByte(uint8_t value) {
        if (char* out = Extend(1)) *out = static_cast<char>(value);
    }
    void WriteBool(TBoolByte value) { WriteByte(value.Byte()); }
    void WriteWord(uint16_t value);
    void WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }
    void WriteUInt32(uint32_t value) {
        if (char* out = Extend(4)) {
            out[0] = static_cast<char>(value);
            out[1] = static_cast<char>(value >> 8);
            out[2] = static_cast<char>(value >> 16);
            out[3] = static_cast<char>(value >> 24);
        }
    }
    void WriteBytes(const void* src, size_t count);
    // Appends count bytes for the caller to fill and returns where they start; a counting writer
    // counts them and returns nothing, so callers fill only when Counting() is false.
    char* Extend(size_t count) {
        if (counting_) {
            counted_ += count;
            return nullptr;
        }
        if (buf_.size() - pos_ < count) Grow(count);
        char* out = buf_.data() + pos_;
        pos_ += count;
        return out;
    }
    // Makes room for this many bytes at once (the size a counting writer found), so the buffer
    // is never copied as it fills. A large buffer given back earlier is used again when one fits.
    void Reserve(size_t bytes);
    // Gives back the bytes a writer took once they are written out (any thread), for a later
    // writer of about that size; a bounded number of megabytes is kept, the rest freed.
    static void GiveBack(std::string&& buffer);

    std::string_view Bytes() const { return {buf_.data(), pos_}; }
    std::string Take() {
        buf_.resize(pos_);
        pos_ = 0;
        return std::move(buf_);
    }

  private:
    static constexpr size_t kFillStep = size_t{64} << 10;
    void Grow(size_t count);

    std::string buf_;  // bytes [0, pos_) are written, the rest of its size and capacity is room
    size_t pos_ = 0;
    bool counting_ = false;
    size_t counted_ = 0;
};

// Writes a text in the scrambled form of the rule-set file.
void WriteScrambledString(TWriter& writer, std::string_view text);
// Reads a scrambled text; the destination changes only on a successful, non-empty read (or is
// emptied first when the reader reads texts exactly), and no failure is ever raised (a damaged
// string leaves the reader wherever the failed read stopped).
void ReadScrambledString(TReader& reader, std::string& dest);
// The same into an element's text, which points into the reader's text store when it has one.
void ReadScrambledString(TReader& reader, TText& dest);
// Gives an element's text bytes read in a plain form, kept in the reader's text store when it has
// one.
void ReadText(TReader& reader, TText& dest, std::string_view text);

// ---- messages ----------------------------------------------------------------------------------

// Where a validation message points in the rule tree.
struct TAnchor {
    int32_t Check = 0;
    int32_t Kind = 0;
    int32_t Node = 0;
    int32_t SubNode = 0;
    bool operator==(const TAnchor&) const = default;
};

// One line of a string list: its text and the value it carries (an element's code, a table value,
// or the anchor of a message).
struct TStringItem {
    std::string Text;
    int32_t Value = 0;
    TAnchor Anchor;
};

// Ordered list of text lines with attached values: drop-down choices and message lists.
class TStringList {
  public:
    void Clear() { items_.clear(); }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    void Add(std::string text, int32_t value = 0) {
        items_.push_back({std::move(text), value, {}});
    }
    void AddAnchored(std::string text, const TAnchor& anchor) {
        items_.push_back({std::move(text), 0, anchor});
    }
    const TStringItem& operator[](int32_t index) const {
        return items_[static_cast<size_t>(index)];
    }
    const std::string& Text(int32_t index) const { return (*this)[index].Text; }
    int32_t Value(int32_t index) const { return (*this)[index].Value; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

  private:
    std::vector<TStringItem> items_;
};

// One line of a message list as it is shown: "[" + place + "] " + message, with its anchor.
struct TMessageLine {
    std::string Text;
    TAnchor Anchor;
};

// The lines of a validation. A line is kept as its place and its message and becomes its text only
// when asked for. The lines about one element share that element's place, kept once for all of
// them however many they are; a message may come as a head, a fixed text that many lines start
// with (kept once), and a tail of its own (a number, a formula); the tails lie in one piece of
// memory rather than one allocation each. So the list grows with the number of lines and their
// own texts, never with a place's length times the number of its lines.
class TMessageList {
  public:
    TMessageList();
    TMessageList(TMessageList&&) = default;
    TMessageList& operator=(TMessageList&&) = default;
    TMessageList(const TMessageList&) = delete;
    TMessageList& operator=(const TMessageList&) = delete;

    // Empties the list and gives its memory back.
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(lines_.size()); }

    // Appends a line; a place equal to the one of the line before is not kept again.
    void Add(std::string_view place, std::string_view message, const TAnchor& anchor);
    // Starts the place of the lines that AddAtPlace appends next, for a writer that knows its
    // lines share a place and need not have it compared each time.
    void BeginPlace(std::string_view place);
    // Appends a line at the current place whose message is head + tail.
    void AddAtPlace(std::string_view head, std::string_view tail, const TAnchor& anchor);

    std::string_view Place(int32_t index) const;
    std::string Message(int32_t index) const;
    const TAnchor& Anchor(int32_t index) const { return lines_[static_cast<size_t>(index)].Anchor; }
    // The text of a line, made now: "[" + place + "] " + message.
    std::string Text(int32_t index) const;
    void AppendText(int32_t index, std::string& out) const;
    TMessageLine operator[](int32_t index) const { return {Text(index), Anchor(index)}; }

    // Walks the lines, making each one's text as it is reached.
    class Iterator {
      public:
        Iterator(const TMessageList* list, int32_t index) : list_(list), index_(index) {}
        TMessageLine operator*() const { return (*list_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

      private:
        const TMessageList* list_;
        int32_t index_;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, Count()}; }

  private:
    struct TLine {
        TAnchor Anchor;
        uint32_t Place;    // index into places_
        uint32_t Head;     // index into heads_; 0 is the empty head
        uint64_t TailEnd;  // where its tail ends in tails_; it starts where the line before's ends
    };
    struct TPlace {
        uint64_t Start;  // in placeTexts_
        uint64_t Size;
        bool Used;  // a line has it
    };
    void Swap(TMessageList& other) noexcept;
    uint32_t HeadIndex(std::string_view head);
    std::string_view Tail(int32_t index) const;

    std::deque<TLine> lines_;  // in blocks: growing never holds two copies of the lines
    std::vector<TPlace> places_;
    std::string placeTexts_;
    std::vector<std::string> heads_;
    std::unordered_map<std::string, uint32_t> headIndex_;
    uint32_t lastHead_ = 0;
    std::string tails_;
};

// Appends "[" + place + "] " + message with its anchor; does nothing without a list.
void AddMessage(TMessageList* list, std::string_view place, std::string_view message, int32_t check,
                int32_t kind, int32_t node, int32_t subnode);

// ---- random ------------------------------------------------------------------------------------

// A random integer r with 0 <= r < bound, from the generator seeded once from the clock.
uint32_t RandomBelow(uint32_t bound);
// A new rule-set stamp: 1000 + r, 0 <= r < 999000.
uint32_t NewStamp();
