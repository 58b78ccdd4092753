// The base of every rule element and the one list template that all twelve element lists share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "uUtils.h"

// Base of every rule element: the standard flag, the code, the name and the description, and the
// head of the element's record in a rule-set file.
class TAtom {
  public:
    TAtom() { TAtom::SetDefaults(); }
    TAtom(const TAtom&) = default;
    TAtom& operator=(const TAtom&) = default;
    virtual ~TAtom() = default;

    int32_t Code = 0;
    TText Name;
    TText Description;
    TBoolByte Standard;  // after the texts, in the byte they leave before the next 8

    virtual void SetDefaults();
    virtual void LoadFromFile(TReader& reader);
    virtual void SaveToFile(TWriter& writer) const;

    // Bytes of the smallest record head: Standard, Code and two empty strings.
    static constexpr size_t MinHeadSize = 1 + 4 + 4 + 4;

  protected:
    // For an element whose own constructor sets every default, these among them, so they are not
    // set twice for each element made (a load makes one per record).
    struct TDefaultsFollow {};
    explicit TAtom(TDefaultsFollow) {}
};

// Storage of a list's elements: slots in blocks that never move, so an element keeps its address
// for as long as it is stored. A loaded list of a million elements takes a handful of blocks
// instead of a million separate allocations. Slots are constructed when first taken; a released
// slot is reset at once (its texts and tables freed) and handed out again before any new one.
template <class T>
class TElementSlots {
  public:
    TElementSlots() = default;
    TElementSlots(const TElementSlots&) = delete;
    TElementSlots& operator=(const TElementSlots&) = delete;
    TElementSlots(TElementSlots&& other) noexcept
        : blocks_(std::exchange(other.blocks_, {})),
          free_(std::exchange(other.free_, {})),
          expected_(std::exchange(other.expected_, 0)) {}
    TElementSlots& operator=(TElementSlots&& other) noexcept {
        if (this != &other) {
            Clear();
            blocks_ = std::exchange(other.blocks_, {});
            free_ = std::exchange(other.free_, {});
            expected_ = std::exchange(other.expected_, 0);
        }
        return *this;
    }
    ~TElementSlots() { Clear(); }

    // The caller is about to take this many slots: the next block is made large enough for them
    // (within bounds, so a damaged count cannot claim much more than twice what is really taken).
    void Expect(size_t count) { expected_ = count; }

    // A slot holding a default element.
    T* Take() {
        if (expected_ > 0) --expected_;
        if (!free_.empty()) {
            T* slot = free_.back();
            free_.pop_back();
            return slot;
        }
        if (blocks_.empty() || blocks_.back().used == blocks_.back().capacity) NewBlock();
        TBlock& block = blocks_.back();
        T* slot = new (block.data + block.used) T();
        ++block.used;
        return slot;
    }

    // Gives a slot back: the element is reset to its defaults now and its slot taken again later.
    void Release(T* slot) {
        free_.push_back(slot);
        *slot = T();
    }

    void Clear() {
        for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
            for (size_t i = it->used; i-- > 0;)
                it->data[i].~T();
            FreeBlock(it->data);
        }
        blocks_.clear();
        free_.clear();
        expected_ = 0;
    }

  private:
    struct TBlock {
        T* data;
        size_t used;
        size_t capacity;
    };
    static constexpr size_t kSmallest = 16;     // the first block of a list built one by one
    static constexpr size_t kGrowthCap = 1024;  // one-by-one growth stops doubling here
    static constexpr size_t kFirstLoad = 4096;  // a load's first block takes at most this many

    void NewBlock() {
        size_t allocated = 0;  // slots in all blocks so far
        for (const TBlock& block : blocks_)
            allocated += block.capacity;
        size_t want = expected_ + 1;
        size_t low = std::max(kSmallest, std::min(allocated, kGrowthCap));
        size_t high = std::max(kFirstLoad, allocated);
        size_t capacity = std::clamp(want, low, high);
        auto* data = static_cast<T*>(AllocateBlock(capacity * sizeof(T)));
        try {
            blocks_.push_back({data, 0, capacity});
        } catch (...) {
            FreeBlock(data);
            throw;
        }
    }

    std::vector<TBlock> blocks_;
    std::vector<T*> free_;
    size_t expected_ = 0;  // slots the caller said it will take
};

// The list pattern of every element kind. T is the element class, InitialLastCode the value of
// LastCode in a new list. Lookups by code go through an index built on demand, so they take
// constant time on average; of equal codes the first in list order wins. Codes handed out by the
// list lie close together, so the index is normally a plain array over the range of the codes
// (one read per lookup, 4 bytes a code); codes scattered wider fall back to a hash map.
template <class T>
class TAtomList {
  public:
    explicit TAtomList(int32_t initialLastCode = 0) : LastCode(initialLastCode) {}
    TAtomList(const TAtomList&) = delete;
    TAtomList& operator=(const TAtomList&) = delete;
    TAtomList(TAtomList&&) noexcept = default;
    TAtomList& operator=(TAtomList&&) noexcept = default;

    int32_t LastCode;

    int32_t FirstIndex() const { return 0; }
    int32_t LastIndex() const { return Count() - 1; }
    int32_t Count() const { return static_cast<int32_t>(elements_.size()); }

    int32_t IndexOfCode(int32_t code) const {
        EnsureIndex();
        if (dense_) {
            int64_t slot = int64_t{code} - denseBase_;
            if (slot < 0 || slot >= static_cast<int64_t>(denseIndex_.size())) return -1;
            return denseIndex_[static_cast<size_t>(slot)];
        }
        auto it = index_.find(code);
        return it == index_.end() ? -1 : it->second;
    }
    T* FindByCode(int32_t code) const {
        int32_t i = IndexOfCode(code);
        return i < 0 ? nullptr : elements_[static_cast<size_t>(i)];
    }
    T* GetByIndex(int32_t index) const {
        if (index < 0 || index >= Count()) return nullptr;
        return elements_[static_cast<size_t>(index)];
    }
    // Whether an element has this code; in an array index this reads one bit, so the checks of
    // every reference of a large set stay within the processor's cache.
    bool Exists(int32_t code) const {
        EnsureIndex();
        if (dense_) {
            int64_t slot = int64_t{code} - denseBase_;
            if (slot < 0 || slot >= static_cast<int64_t>(denseIndex_.size())) return false;
            auto s = static_cast<size_t>(slot);
            return ((denseBits_[s >> 6] >> (s & 63)) & 1u) != 0;
        }
        return index_.contains(code);
    }

    T* AddNew() {
        // Past the largest code the count wraps around, as it always has, without overflowing.
        LastCode = static_cast<int32_t>(static_cast<uint32_t>(LastCode) + 1u);
        return AppendWithCode(LastCode);
    }

    void DeleteByCode(int32_t code) { DeleteAt(IndexOfCode(code)); }

    // Destroys the element at an index, whatever its code (of several elements that share a
    // code, this very one); an index that names no element does nothing.
    void DeleteAt(int32_t index) {
        if (index < 0 || index >= Count()) return;
        T* element = elements_[static_cast<size_t>(index)];
        const int32_t code = element->Code;
        // The index stays true when the last element goes and it was the one its code finds.
        const bool keepIndex = indexValid_ && index == LastIndex() && IndexOfCode(code) == index;
        elements_.erase(elements_.begin() + index);
        slots_.Release(element);
        if (!keepIndex)
            indexValid_ = false;
        else if (dense_)
            SetSlot(static_cast<size_t>(int64_t{code} - denseBase_), -1);
        else
            index_.erase(code);  // no later element can hold the same code
    }

    // Puts a default element with the given code at an index (0 to Count), the later elements
    // moving back by one place: an element taken out is put back where it stood. LastCode is
    // left as it is.
    T* InsertWithCode(int32_t index, int32_t code) {
        if (index >= Count()) return AppendWithCode(code);
        T* element = slots_.Take();
        element->Code = code;
        try {
            elements_.insert(elements_.begin() + std::max(index, 0), element);
        } catch (...) {
            slots_.Release(element);
            throw;
        }
        indexValid_ = false;
        return element;
    }

    void Clear() {
        elements_.clear();
        slots_.Clear();
        texts_.Clear();
        index_.clear();
        denseIndex_.clear();
        denseBits_.clear();
        dense_ = false;
        indexValid_ = true;
    }

    // Gives an element of this list a new code and keeps the code index true.
    void SetCode(T* element, int32_t code) {
        element->Code = code;
        indexValid_ = false;
    }
    // To be called after codes were changed directly on the elements.
    void Reindex() { indexValid_ = false; }
    // How many times the code index was built from scratch; appending at the end and deleting
    // the last element keep it, so only a change inside the list costs a rebuild.
    int64_t IndexRebuilds() const { return rebuilds_; }

    void SaveToFile(TWriter& writer) const { SavePart(writer, -1, SIZE_MAX); }

    // Writes the list as SaveToFile does, a part at a time: from element `next` on (-1: the
    // list's head first), while the writer holds fewer than `until` bytes, and at least one
    // element when any is left. Returns the next element to write, Count() once all are written.
    int32_t SavePart(TWriter& writer, int32_t next, size_t until) const {
        if (next < 0) {
            writer.WriteInt32(LastCode);
            writer.WriteInt32(Count());
            next = 0;
        }
        while (next < Count()) {
            elements_[static_cast<size_t>(next++)]->SaveToFile(writer);
            if (writer.Size() >= until) break;
        }
        return next;
    }

    void LoadFromFile(TReader& reader) {
        LastCode = reader.ReadInt32();
        int32_t n = 0;
        try {
            n = reader.ReadCount(T::MinRecordSize);
        } catch (const TReadError&) {
            Clear();  // a refused count leaves the list empty, with LastCode already replaced
            throw;
        }
        Clear();
        LoadElements(reader, n);
    }
    // Appends `count` elements read from a file (a count the reader has checked), their texts
    // kept in this list's store.
    void LoadElements(TReader& reader, int32_t count) {
        elements_.reserve(elements_.size() + static_cast<size_t>(count));
        slots_.Expect(static_cast<size_t>(count));
        indexValid_ = false;
        TTextsInto keep(reader, texts_);
        for (int32_t k = 0; k < count; ++k) {
            elements_.push_back(slots_.Take());
            elements_.back()->LoadFromFile(reader);
        }
    }

    // Fills a string list with every element's name carrying its code; nothing without a list.
    TStringList* FillAll(TStringList* list) const {
        return FillWhere(list, [](const T&) { return true; });
    }

    template <class Pred>
    TStringList* FillWhere(TStringList* list, Pred pred) const {
        if (!list) return nullptr;
        list->Clear();
        for (const auto& e : elements_)
            if (pred(*e)) list->Add(e->Name.Str(), e->Code);
        return list;
    }

    template <class Pred>
    DynIntArray CodesWhere(Pred pred) const {
        DynIntArray codes;
        for (const auto& e : elements_)
            if (pred(*e)) codes.push_back(e->Code);
        return codes;
    }

    // Iteration over the elements in list order.
    class Iterator {
      public:
        using value_type = T;
        using Base = typename std::vector<T*>::const_iterator;
        explicit Iterator(Base it) : it_(it) {}
        T& operator*() const { return **it_; }
        T* operator->() const { return *it_; }
        Iterator& operator++() {
            ++it_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return it_ == other.it_; }
        bool operator!=(const Iterator& other) const { return it_ != other.it_; }

      private:
        Base it_;
    };
    Iterator begin() const { return Iterator(elements_.begin()); }
    Iterator end() const { return Iterator(elements_.end()); }

  protected:
    // Appends a default element with this code.
    T* AppendWithCode(int32_t code) {
        T* element = slots_.Take();
        element->Code = code;
        elements_.push_back(element);  // should this fail, the slot stays with the blocks
        if (indexValid_) IndexAppended(code, LastIndex());
        return element;
    }

  private:
    // The array index may span at most this many slots for a list of n elements.
    static int64_t DenseLimit(size_t n) { return 2 * static_cast<int64_t>(n) + 1024; }

    // Every slot of the array index is written here, so its bits always agree with it.
    void SetSlot(size_t slot, int32_t index) const {
        denseIndex_[slot] = index;
        const uint64_t bit = uint64_t{1} << (slot & 63);
        if (index >= 0)
            denseBits_[slot >> 6] |= bit;
        else
            denseBits_[slot >> 6] &= ~bit;
    }
    void ResizeSlots(size_t count) const {
        denseIndex_.resize(count, -1);
        denseBits_.resize((count + 63) / 64, 0);
    }

    void EnsureIndex() const {
        if (indexValid_) return;
        index_.clear();
        denseIndex_.clear();
        denseBits_.clear();
        int64_t low = 0, high = -1;  // an empty range for an empty list
        if (!elements_.empty()) low = high = elements_.front()->Code;
        for (const auto& e : elements_) {
            low = std::min<int64_t>(low, e->Code);
            high = std::max<int64_t>(high, e->Code);
        }
        dense_ = high - low + 1 <= DenseLimit(elements_.size());
        if (dense_) {
            denseBase_ = low;
            ResizeSlots(static_cast<size_t>(high - low + 1));
            for (size_t i = 0; i < elements_.size(); ++i) {
                auto slot = static_cast<size_t>(elements_[i]->Code - low);
                if (denseIndex_[slot] < 0)
                    SetSlot(slot, static_cast<int32_t>(i));  // first of equal codes stays
            }
        } else {
            index_.reserve(elements_.size());
            for (size_t i = 0; i < elements_.size(); ++i)
                index_.emplace(elements_[i]->Code, static_cast<int32_t>(i));  // first stays
        }
        indexValid_ = true;
        ++rebuilds_;
    }

    // Keeps a valid index true when an element is appended.
    void IndexAppended(int32_t code, int32_t index) {
        if (!dense_) {
            if (elements_.size() == 1) {
                // The first element starts an array index.
                dense_ = true;
                denseBase_ = code;
                ResizeSlots(1);
                SetSlot(0, index);
                return;
            }
            index_.emplace(code, index);
            return;
        }
        int64_t slot = int64_t{code} - denseBase_;
        if (slot >= 0 && slot < static_cast<int64_t>(denseIndex_.size())) {
            if (denseIndex_[static_cast<size_t>(slot)] < 0)
                SetSlot(static_cast<size_t>(slot), index);
        } else if (slot >= 0 && slot < DenseLimit(elements_.size())) {
            ResizeSlots(static_cast<size_t>(slot) + 1);
            SetSlot(static_cast<size_t>(slot), index);
        } else {
            indexValid_ = false;  // rebuilt, as an array or a hash map, on the next lookup
        }
    }

    // The texts the elements were loaded with, then the elements, then their order: each is
    // declared before what refers to it, so it outlives it.
    TTextStore texts_;
    TElementSlots<T> slots_;
    std::vector<T*> elements_;  // list order
    mutable std::unordered_map<int32_t, int32_t> index_;
    mutable std::vector<int32_t> denseIndex_;  // by code - denseBase_; -1 for none
    mutable std::vector<uint64_t> denseBits_;  // one bit a slot of denseIndex_: set for a code
    mutable int64_t denseBase_ = 0;
    mutable bool dense_ = false;
    mutable bool indexValid_ = true;
    mutable int64_t rebuilds_ = 0;
};
