#include "uText.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "uUtils.h"

namespace {
// A store's first block, and the most a block grows to; each new block is as large as all the
// blocks before it together, so a large list takes a few dozen blocks.
constexpr size_t kFirstBlock = 16 * 1024;
constexpr size_t kLargestBlock = 8 * 1024 * 1024;
}  // namespace

void TTextStore::NewBlock(size_t bytes) {
    size_t total = 0;
    for (const TBlock& block : blocks_)
        total += block.size;
    const size_t size = std::max(bytes, std::clamp(total, kFirstBlock, kLargestBlock));
    auto* data = static_cast<char*>(AllocateBlock(size));
    try {
        blocks_.push_back({data, size});
    } catch (...) {
        FreeBlock(data);
        throw;
    }
    next_ = data;
    left_ = size;
}

void TTextStore::Clear() noexcept {
    for (const TBlock& block : blocks_)
        FreeBlock(block.data);
    blocks_.clear();
    next_ = nullptr;
    left_ = 0;
}

void TText::Own(std::string_view text) {
    if (text.empty()) {
        Point("", kLasting);
        return;
    }
    if (text.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("text too long");
    auto bytes = std::make_unique_for_overwrite<char[]>(text.size());
    std::memcpy(bytes.get(), text.data(), text.size());
    Point({bytes.release(), text.size()}, kOwn);
}
