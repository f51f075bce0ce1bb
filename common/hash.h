#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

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

// The same hash over exactly `length` bytes, for texts whose length is known.
constexpr uint32_t HashBytes(const char* bytes, size_t length, uint32_t start = kFnvOffsetBasis) {
    uint32_t hash = start;
    size_t i = 0;
    // Four steps a round: they still follow one another, but the loop's own work is shared.
    for (; i + 4 <= length; i += 4) {
        hash = HashByte(hash, static_cast<unsigned char>(bytes[i]));
        hash = HashByte(hash, static_cast<unsigned char>(bytes[i + 1]));
        hash = HashByte(hash, static_cast<unsigned char>(bytes[i + 2]));
        hash = HashByte(hash, static_cast<unsigned char>(bytes[i + 3]));
    }
    for (; i < length; ++i) {
        hash = HashByte(hash, static_cast<unsigned char>(bytes[i]));
    }
    return hash;
}

namespace Internal {

// Most names and keys end within this many bytes: they are hashed as they are scanned. A longer
// text is measured first, which is cheaper than testing every byte for the end, and the rest
// hashed by length.
inline constexpr size_t kHashScanned = 16;

// Hashes up to `count` bytes, stopping at a zero; gives the number of bytes hashed.
constexpr size_t HashScan(const char* text, size_t count, uint32_t& hash) {
    for (size_t i = 0; i < count; ++i) {
        if (text[i] == '\0') {
            return i;
        }
        hash = HashByte(hash, static_cast<unsigned char>(text[i]));
    }
    return count;
}

}  // namespace Internal

// 32-bit FNV-1a over the bytes of a zero-terminated text, each byte taken unsigned, and the
// text's length, so a caller that needs both reads the text once.
constexpr HashedText HashNameAndLength(const char* text, uint32_t start = kFnvOffsetBasis) {
    uint32_t hash = start;
    const size_t scanned = Internal::HashScan(text, Internal::kHashScanned, hash);
    if (scanned < Internal::kHashScanned) {
        return HashedText{hash, scanned};
    }
    const size_t rest = std::char_traits<char>::length(text + scanned);
    return HashedText{HashBytes(text + scanned, rest, hash), scanned + rest};
}

// The same for a text of at most `maxLength` bytes that ends earlier at a zero byte, if any.
inline HashedText HashBoundedName(const char* text, size_t maxLength,
                                  uint32_t start = kFnvOffsetBasis) {
    uint32_t hash = start;
    const size_t scanned = Internal::HashScan(
        text, maxLength < Internal::kHashScanned ? maxLength : Internal::kHashScanned, hash);
    if (scanned < Internal::kHashScanned) {
        return HashedText{hash, scanned};
    }
    const void* zero = std::memchr(text + scanned, '\0', maxLength - scanned);
    const size_t length =
        zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - text) : maxLength;
    return HashedText{HashBytes(text + scanned, length - scanned, hash), length};
}

constexpr uint32_t HashName(const char* text, uint32_t start = kFnvOffsetBasis) {
    return HashNameAndLength(text, start).hash;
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
