#pragma once

#include <cstdint>
#include <cstring>

namespace Ostrel::internal {

// The bytes JSON must escape in a string: the control characters, the quotation mark and the
// backslash. Every other byte, UTF-8 sequences included, is written as it is.
inline bool NeedsJsonEscape(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == '"' || byte == '\\';
}

// The first byte from begin on that needs escaping, or end. Eight bytes are tested at once: a
// lane is flagged when it is below 0x20 or equal to one of the two marks.
inline const char* FindJsonEscape(const char* begin, const char* end) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    const char* p = begin;
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof(word));
        const uint64_t quote = word ^ (kOnes * '"');
        const uint64_t backslash = word ^ (kOnes * '\\');
        const uint64_t flagged = (((word - kOnes * 0x20) & ~word) | ((quote - kOnes) & ~quote) |
                                  ((backslash - kOnes) & ~backslash)) &
                                 kHighs;
        if (flagged != 0) {
            break;
        }
        p += 8;
    }
    while (p != end && !NeedsJsonEscape(*p)) {
        ++p;
    }
    return p;
}

}  // namespace Ostrel::internal
