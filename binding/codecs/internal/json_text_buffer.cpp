#include "binding/codecs/internal/json_text_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "common/memory.h"

namespace Ostrel::Internal {

namespace {

// The memory layer's sizes are 32-bit; a text that outgrows them, or a heap that cannot give the
// room, ends the process as everywhere else a value's storage runs out.
char* Resize(char* block, uint64_t size) {
    if (size > UINT32_MAX) {
        std::abort();
    }
    void* grown = MemRealloc(block, static_cast<uint32_t>(size));
    if (grown == nullptr) {
        std::abort();
    }
    return static_cast<char*>(grown);
}

}  // namespace

JsonTextBuffer::JsonTextBuffer(size_t capacity)
    : begin_(Resize(nullptr, capacity)), cursor_(begin_), end_(begin_ + capacity) {}

JsonTextBuffer::~JsonTextBuffer() { MemFree(begin_); }

void JsonTextBuffer::Grow(size_t count) {
    const auto used = static_cast<uint64_t>(cursor_ - begin_);
    const auto capacity = static_cast<uint64_t>(end_ - begin_);
    // Half as much again, as RapidJSON's own buffer grows; the heap can often extend in place.
    const uint64_t grown = std::max(used + count, capacity + (capacity + 1) / 2);
    begin_ = Resize(begin_, grown);
    cursor_ = begin_ + used;
    end_ = begin_ + grown;
}

std::string JsonTextBuffer::Text() const { return std::string(begin_, cursor_); }

}  // namespace Ostrel::Internal
