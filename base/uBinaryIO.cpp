// The bounded reader and the writer of .rules files, and the memory of large buffers.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "uUtils.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

// ---- reader and writer -------------------------------------------------------------------------

void TReader::PastTheEnd() {
    pos_ = data_.size();
    throw TReadError("unexpected end of file");
}

void TReader::ReadBytes(void* dest, size_t count) {
    const auto* p = Take(count);
    if (count) std::memcpy(dest, p, count);
}

int32_t TReader::ReadCount(size_t recordSize) {
    int32_t n = ReadInt32();
    if (n < 0) throw TReadError("negative count");
    if (recordSize && static_cast<uint64_t>(n) * recordSize > Remaining())
        throw TReadError("count larger than the file");
    return n;
}

void AdviseLargeBuffer(void* data, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLarge = uintptr_t{2} << 20;  // the size of a large page
    if (size < 4 * kLarge) return;
    uintptr_t from = (reinterpret_cast<uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    uintptr_t to = (reinterpret_cast<uintptr_t>(data) + size) & ~(kLarge - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void ReserveLarge(std::string& buf, size_t capacity) {
    if (capacity <= buf.capacity()) return;
    std::string room;
    room.reserve(capacity);
    AdviseLargeBuffer(room.data(), room.capacity());
    room.append(buf);
    buf.swap(room);
}

void* AllocateBlock(size_t bytes) {
    void* block = ::operator new(bytes);
    AdviseLargeBuffer(block, bytes);
    return block;
}

void FreeBlock(void* block) noexcept {
    ::operator delete(block);
}

void TWriter::WriteWord(uint16_t value) {
    if (char* out = Extend(2)) {
        out[0] = static_cast<char>(value);
        out[1] = static_cast<char>(value >> 8);
    }
}

void TWriter::WriteBytes(const void* src, size_t count) {
    if (char* out = Extend(count)) std::memcpy(out, src, count);
}

namespace {

// Large buffers given back once their bytes are written out, kept for the next writer that needs
// one of about that size: memory used again is already the process's, where fresh memory costs a
// fault and a page of zeros for every page first touched.
struct TBufferPool {
    static constexpr size_t kSmallest = size_t{1} << 20;
    static constexpr size_t kMostKept = size_t{256} << 20;

    std::mutex lock;
    std::vector<std::string> buffers;
    size_t kept = 0;
};

TBufferPool& Pool() {
    static TBufferPool pool;
    return pool;
}

// A kept buffer with room for `bytes`, not more than twice that, swapped into buf.
bool TakeKept(std::string& buf, size_t bytes) {
    if (bytes < TBufferPool::kSmallest) return false;
    TBufferPool& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.lock);
    for (size_t i = pool.buffers.size(); i-- > 0;) {
        const size_t room = pool.buffers[i].capacity();
        if (room < bytes || room / 2 > bytes) continue;
        buf.swap(pool.buffers[i]);
        pool.buffers.erase(pool.buffers.begin() + static_cast<std::ptrdiff_t>(i));
        pool.kept -= room;
        return true;
    }
    return false;
}

}  // namespace

void TWriter::GiveBack(std::string&& buffer) {
    const size_t room = buffer.capacity();
    if (room < TBufferPool::kSmallest) return;
    TBufferPool& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.lock);
    if (pool.kept + room > TBufferPool::kMostKept) return;
    buffer.clear();
    pool.buffers.push_back(std::move(buffer));
    pool.kept += room;
}

void TWriter::Reserve(size_t bytes) {
    if (counting_ || bytes <= buf_.capacity()) return;
    if (pos_ == 0 && TakeKept(buf_, bytes)) {
        buf_.clear();
        return;
    }
    buf_.resize(pos_);  // only the written bytes are worth copying
    ReserveLarge(buf_, bytes);
}

void TWriter::Grow(size_t count) {
    // Without a size given first, the room doubles as it would in a string.
    if (pos_ + count > buf_.capacity()) {
        buf_.resize(pos_);
        ReserveLarge(buf_, std::max(pos_ + count, 2 * buf_.capacity()));
    }
    // The room is made usable a little at a time, just ahead of the bytes written into it: a
    // large buffer is not first filled with zeros as a whole and then written over, which would
    // cost as much again as the writing and run through memory twice.
    buf_.resize(std::min(buf_.capacity(), std::max(pos_ + count, buf_.size() + kFillStep)));
}
