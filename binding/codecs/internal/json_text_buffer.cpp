/*
 * Writing goes on at cursor_ in the current block; when that lacks room, Grow sets it aside in
 * full_ with its used length and opens another. Text joins the set-aside blocks in order, then the
 * current one, and changes nothing, so writing may continue afterwards. The buffer owns its blocks
 * until the destructor frees them.
 */
#include "binding/codecs/internal/json_text_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "common/memory.h"

namespace Ostrel::Internal {

namespace {

// The memory layer's sizes are 32-bit; a block that outgrows them, or a heap that cannot give the
// room, ends the process as everywhere else a value's storage runs out.
char* NewBlock(uint64_t size) {
    if (size > UINT32_MAX) {
        std::abort();
    }
    void* block = MemAlloc(static_cast<uint32_t>(size));
    if (block == nullptr) {
        std::abort();
    }
    return static_cast<char*>(block);
}

}  // namespace

JsonTextBuffer::JsonTextBuffer(size_t capacity)
    : full_(),
      fullCount_(0),
      begin_(NewBlock(capacity)),
      cursor_(begin_),
      end_(begin_ + capacity) {}

JsonTextBuffer::~JsonTextBuffer() {
    for (size_t i = 0; i < fullCount_; ++i) {
        MemFree(full_[i].begin);
    }
    MemFree(begin_);
}

void JsonTextBuffer::Grow(size_t count) {
    const auto used = static_cast<size_t>(cursor_ - begin_);
    const auto capacity = static_cast<uint64_t>(end_ - begin_);
    // With a capacity of 64, a count of 20 gives 128 and a count of 500 gives 500. Doubling in 64
    // bits cannot wrap before NewBlock tests the size.
    const uint64_t size = std::max<uint64_t>(count, capacity * 2);
    char* block = NewBlock(size);
    // A block without text is freed at once and takes no place in full_.
    if (used == 0) {
        MemFree(begin_);
    } else {
        if (fullCount_ == kMaxBlocks) {
            std::abort();
        }
        // The tail too short for the request stays unused, so used, not the capacity, marks where
        // this block's text ends.
        full_[fullCount_++] = Block{begin_, used};
    }
    begin_ = block;
    cursor_ = block;
    end_ = block + size;
}

std::string JsonTextBuffer::Text() const {
    const auto last = static_cast<size_t>(cursor_ - begin_);
    size_t total = last;
    for (size_t i = 0; i < fullCount_; ++i) {
        total += full_[i].used;
    }
    std::string text;
    text.reserve(total);
    for (size_t i = 0; i < fullCount_; ++i) {
        text.append(full_[i].begin, full_[i].used);
    }
    text.append(begin_, last);
    return text;
}

}  // namespace Ostrel::Internal
