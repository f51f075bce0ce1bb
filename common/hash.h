#pragma once

#include <cstdint>

namespace Ostrel {

// The FNV-1a offset basis, the start value every caller passes to HashName.
inline constexpr uint32_t kFnvOffsetBasis = 0x811C9DC5u;

// 32-bit FNV-1a over the bytes of a zero-terminated text, each byte taken unsigned.
constexpr uint32_t HashName(const char* text, uint32_t start = kFnvOffsetBasis) {
    uint32_t hash = start;
    for (; *text != '\0'; ++text) {
        hash = (hash ^ static_cast<unsigned char>(*text)) * 16777619u;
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
