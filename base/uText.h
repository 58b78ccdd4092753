// The texts of rule elements and the store a list keeps its loaded texts in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Memory for the texts a list loads: they are laid end to end in a few large blocks instead of
// one heap allocation each, and all of it is given back at once when the list is cleared. Texts
// are never freed one by one here; a text edited later takes memory of its own.
class TTextStore {
  public:
    TTextStore() = default;
    TTextStore(const TTextStore&) = delete;
    TTextStore& operator=(const TTextStore&) = delete;
    TTextStore(TTextStore&& other) noexcept
        : blocks_(std::exchange(other.blocks_, {})),
          next_(std::exchange(other.next_, nullptr)),
          left_(std::exchange(other.left_, 0)) {}
    TTextStore& operator=(TTextStore&& other) noexcept {
        if (this != &other) {
            Clear();
            blocks_ = std::exchange(other.blocks_, {});
            next_ = std::exchange(other.next_, nullptr);
            left_ = std::exchange(other.left_, 0);
        }
        return *this;
    }
    ~TTextStore() { Clear(); }

    // Room for at least this many bytes in one piece; the bytes a text keeps of it are then
    // claimed with Keep, and the rest is offered again by the next call.
    char* Room(size_t bytes) {
        if (bytes > left_) NewBlock(bytes);
        return next_;
    }
    std::string_view Keep(size_t bytes) {
        const std::string_view kept(next_, bytes);
        next_ += bytes;
        left_ -= bytes;
        return kept;
    }
    void Clear() noexcept;

  private:
    void NewBlock(size_t bytes);

    struct TBlock {
        char* data;
        size_t size;
    };
    std::vector<TBlock> blocks_;
    char* next_ = nullptr;
    size_t left_ = 0;
};

// A text of a rule element, in the bytes of the rule-set file (Windows-1251). It reads like a
// std::string_view and is made and given new values like a string. Its bytes are either its own (an
// edited text), in the text store of the list its element belongs to (a loaded text), or a
// constant that lasts as long as the program (the defaults). A copy, or a move out of a stored
// text, always takes bytes of its own, so no text ever outlives the memory it points to. A text
// given the value it already has keeps its bytes, so storing an unchanged edit field leaves a
// loaded text in its store.
// A text takes 13 bytes with no alignment of its own, not 16: elements hold several texts, and a
// large list of small elements is mostly texts.
#pragma pack(push, 1)
class TText {
  public:
    TText() noexcept = default;
    TText(std::string_view text) { Own(text); }
    TText(const std::string& text) { Own(text); }
    TText(const char* text) { Own(text); }
    TText(const TText& other) { CopyFrom(other); }
    TText(TText&& other) {
        if (other.kind_ == kOwn)
            Steal(other);
        else
            CopyFrom(other);
    }
    ~TText() { Free(); }

    // A text that points at bytes which last until the program ends, such as a string literal
    // or a function's static constant; copies of it share them.
    static TText Lasting(std::string_view text) noexcept {
        TText t;
        t.Point(text, kLasting);
        return t;
    }

    TText& operator=(const TText& other) {
        if (View() != other.View()) {
            TText copy(other);
            Swap(copy);
        }
        return *this;
    }
    TText& operator=(TText&& other) {
        if (this != &other) {
            TText taken(std::move(other));
            Swap(taken);
        }
        return *this;
    }
    TText& operator=(std::string_view text) { return Assign(text); }
    TText& operator=(const std::string& text) { return Assign(text); }
    TText& operator=(const char* text) { return Assign(text); }

    // Points at bytes of the store of the list this text's element belongs to.
    void SetStored(std::string_view kept) noexcept {
        Free();
        Point(kept, kStored);
    }

    operator std::string_view() const noexcept { return {data_, size_}; }
    std::string_view View() const noexcept { return {data_, size_}; }
    std::string Str() const { return std::string(data_, size_); }
    const char* data() const noexcept { return data_; }
    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const char* begin() const noexcept { return data_; }
    const char* end() const noexcept { return data_ + size_; }
    char operator[](size_t i) const noexcept { return data_[i]; }
    char back() const noexcept { return data_[size_ - 1]; }
    std::string_view substr(size_t pos, size_t count = std::string_view::npos) const {
        return View().substr(pos, count);
    }
    void clear() noexcept {
        Free();
        Point("", kLasting);
    }

    friend bool operator==(const TText& a, const TText& b) noexcept { return a.View() == b.View(); }
    friend bool operator==(const TText& a, std::string_view b) noexcept { return a.View() == b; }
    friend bool operator==(const TText& a, const std::string& b) noexcept { return a.View() == b; }
    friend bool operator==(const TText& a, const char* b) noexcept { return a.View() == b; }

  private:
    enum TKind : uint8_t { kLasting, kStored, kOwn };

    TText& Assign(std::string_view text) {
        if (View() == text) return *this;
        TText fresh(text);
        Swap(fresh);
        return *this;
    }
    void Own(std::string_view text);
    void CopyFrom(const TText& other) {
        if (other.kind_ == kLasting)
            Point(other.View(), kLasting);
        else
            Own(other.View());
    }
    void Point(std::string_view text, TKind kind) noexcept {
        data_ = text.data();
        size_ = static_cast<uint32_t>(text.size());
        kind_ = kind;
    }
    void Steal(TText& other) noexcept {
        Point(other.View(), other.kind_);
        other.Point("", kLasting);
    }
    void Swap(TText& other) noexcept {
        const std::string_view mine = View();
        const TKind kind = kind_;
        Point(other.View(), other.kind_);
        other.Point(mine, kind);
    }
    void Free() noexcept {
        if (kind_ == kOwn) delete[] data_;
    }

    const char* data_ = "";
    uint32_t size_ = 0;
    TKind kind_ = kLasting;
};
#pragma pack(pop)
static_assert(sizeof(void*) != 8 || sizeof(TText) == 13, "no padding in a text");
