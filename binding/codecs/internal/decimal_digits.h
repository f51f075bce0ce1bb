#pragma once

// Eight decimal digits at a time, for the number readers: on a little-endian machine one load,
// one test and three multiplies take what a byte loop takes eight rounds for.

#include <cstdint>
#include <cstring>

namespace Ostrel::Internal {

// Eight text bytes at once, the first in the lowest byte.
inline uint64_t LoadEight(const char* p) {
    uint64_t chunk = 0;
    std::memcpy(&chunk, p, sizeof chunk);
    return chunk;
}

// Each byte is 0x30 to 0x39: its high half is 3 and adding 6 does not carry out of the low one.
inline bool AreEightDigits(uint64_t chunk) {
    constexpr uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0u;
    return ((chunk & kHighHalves) | (((chunk + 0x0606060606060606u) & kHighHalves) >> 4)) ==
           0x3333333333333333u;
}

// The eight digits as a number, the first byte the most significant digit: pairs, then fours,
// then the whole, each step one multiply.
inline uint64_t EightDigitsValue(uint64_t chunk) {
    uint64_t value = chunk - 0x3030303030303030u;
    value = value * 10 + (value >> 8);
    constexpr uint64_t kPairs = 0x000000FF000000FFu;
    value = (((value & kPairs) * (100 + (uint64_t{1000000} << 32))) +
             (((value >> 16) & kPairs) * (1 + (uint64_t{10000} << 32)))) >>
            32;
    return value & 0xFFFFFFFFu;
}

}  // namespace Ostrel::Internal
