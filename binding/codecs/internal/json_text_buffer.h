#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace Ostrel::Internal {

// The output stream under RapidJSON's writers: blocks of the counted heap, each twice the size of
// the last, filled one after the other and joined once at the end. A full block is never copied
// into a bigger one, so the text is copied once, into the string Text() makes. The writers reach
// the stream directly, so a character costs a store and, where the writer has not reserved the
// room, one comparison; the room a writer reserves is always in one block.
class JsonTextBuffer {
public:
    using Ch = char;

    explicit JsonTextBuffer(size_t capacity);
    ~JsonTextBuffer();
    JsonTextBuffer(const JsonTextBuffer&) = delete;
    JsonTextBuffer& operator=(const JsonTextBuffer&) = delete;

    void Put(char c) {
        if (cursor_ == end_) [[unlikely]] {
            Grow(1);
        }
        *cursor_++ = c;
    }
    void PutUnsafe(char c) { *cursor_++ = c; }
    // Room for count more characters in one piece, written with PutUnsafe or through Push.
    void Reserve(size_t count) {
        if (count > static_cast<size_t>(end_ - cursor_)) [[unlikely]] {
            Grow(count);
        }
    }
    char* Push(size_t count) {
        Reserve(count);
        char* at = cursor_;
        cursor_ += count;
        return at;
    }
    // Takes back characters of the last Push.
    void Pop(size_t count) { cursor_ -= count; }
    void Flush() {}

    // A copy of the text written so far.
    [[nodiscard]] std::string Text() const;

private:
    // Starts a block with room for count characters at least.
    void Grow(size_t count);

    struct Block {
        char* begin;
        size_t used;
    };
    // Each block is at least twice the last, from one byte on, and none may pass the memory
    // layer's 32-bit sizes, so this many always suffice.
    static constexpr size_t kMaxBlocks = std::numeric_limits<uint32_t>::digits;

    Block full_[kMaxBlocks];
    size_t fullCount_;
    char* begin_;
    char* cursor_;
    char* end_;
};

// RapidJSON's writers reach the stream through these free functions; found by argument-dependent
// lookup, they replace its generic forms, which would check the room before every character.
inline void PutReserve(JsonTextBuffer& buffer, size_t count) { buffer.Reserve(count); }
inline void PutUnsafe(JsonTextBuffer& buffer, char c) { buffer.PutUnsafe(c); }
inline void PutN(JsonTextBuffer& buffer, char c, size_t count) {
    std::memset(buffer.Push(count), c, count);
}

}  // namespace Ostrel::Internal
