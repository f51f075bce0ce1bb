#pragma once

#include <cstddef>
#include <cstdint>

namespace Ostrel {

// The FNV-1a offset basis, the start value every caller passes to HashName.
inline constexpr uint32_t kFnvOffsetBasis = 0x811C9DC5u;
inline constexpr uint32_t kFnvPrime = 16777619u;

// One FNV-1a step, for hashes over bytes that are not a zero-terminated text (a type id).
constexpr uint32_t HashByte(uint32_t hash, uint8_t byte) { return (hash ^ byte) * kFnvPrime; }

// A text's hash together with its length in bytes, the zero that ends it not counted.
struct HashedText {
    uint32_t hash;
    size_t length;
};

// 32-bit FNV-1a over the bytes of a zero-terminated text, each byte taken unsigned, and the
// text's length from the same pass, so a caller that needs both reads the text once.
constexpr HashedText HashNameAndLength(const char* text, uint32_t start = kFnvOffsetBasis) {
    uint32_t hash = start;
    const char* end = text;
    for (; *end != '\0'; ++end) {
        hash = HashByte(hash, static_cast<unsigned char>(*end));
    }
    return HashedText{hash, static_cast<size_t>(end - text)};
}

constexpr uint32_t HashName(const char* text, uint32_t start = kFnvOffsetBasis) {
    return HashNameAndLength(text, start).hash;
}

// The same hash over exactly `length` bytes, for texts whose length is known.
constexpr uint32_t HashBytes(const char* bytes, size_t length, uint32_t start = kFnvOffsetBasis) {
    uint32_t hash = start;
    for (size_t i = 0; i < length; ++i) {
        hash = HashByte(hash, static_cast<unsigned char>(bytes[i]));
    }
    return hash;
}

// Byte order reversal, for big-endian data.
constexpr uint16_t ByteSwap16(uint16_t value) {
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

constexpr uint32_t ByteSwap32(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) |
           (value << 24);
}

constexpr uint64_t ByteSwap64(uint64_t value) {
    return (static_cast<uint64_t>(ByteSwap32(static_cast<uint32_t>(value))) << 32) |
           ByteSwap32(static_cast<uint32_t>(value >> 32));
}

}  // namespace Ostrel
