#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace Ostrel::Internal {

// The output stream under RapidJSON's writers: one block of the counted heap, grown as needed.
// The writers reach it directly, so a character costs a store and, where the writer has not
// reserved the room, one comparison.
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
    // Room for count more characters, written with PutUnsafe or through Push.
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
    void Pop(size_t count) { cursor_ -= count; }
    void Flush() {}

    // A copy of the text written so far.
    [[nodiscard]] std::string Text() const;

private:
    void Grow(size_t count);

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
