#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Ostrel::Internal {

// The bytes JSON must escape in a string: the control characters, the quotation mark and the
// backslash. Every other byte, UTF-8 sequences included, is written as it is.
inline bool NeedsJsonEscape(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == '"' || byte == '\\';
}

// The high bit of each byte lane of word that needs escaping. Lanes above the lowest flagged one
// may be flagged falsely (a borrow runs upwards), the lowest one never is.
template <typename Word>
Word FlagJsonEscapes(Word word) {
    constexpr Word kOnes = static_cast<Word>(~Word{0}) / 0xFF;
    const Word quote = word ^ (kOnes * '"');
    const Word backslash = word ^ (kOnes * '\\');
    return (((word - kOnes * 0x20) & ~word) | ((quote - kOnes) & ~quote) |
            ((backslash - kOnes) & ~backslash)) &
           (kOnes * 0x80);
}

// The first lane of the word at p that needs escaping, or the word's size. Whether any lane is
// flagged does not depend on byte order; where the lowest lane in memory is not the lowest bit,
// the bytes of a flagged word are tested one by one. The order is a parameter for the tests.
template <typename Word, std::endian kOrder = std::endian::native>
size_t FirstJsonEscapeIn(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof(word));
    const Word flags = FlagJsonEscapes(word);
    if constexpr (kOrder == std::endian::little) {
        return static_cast<size_t>(std::countr_zero(flags)) / 8;
    } else {
        if (flags == 0) {
            return sizeof(Word);
        }
        size_t at = 0;
        while (!NeedsJsonEscape(p[at])) {
            ++at;
        }
        return at;
    }
}

// The first byte from begin on that needs escaping, or end. Words of eight bytes are tested at
// once; a shorter rest is read as the tail of a word ending at end, whose lanes before the rest
// were already found clean and so flag nothing.
template <std::endian kOrder = std::endian::native>
const char* FindJsonEscape(const char* begin, const char* end) {
    const char* p = begin;
    while (end - p >= 8) {
        const size_t at = FirstJsonEscapeIn<uint64_t, kOrder>(p);
        if (at != 8) {
            return p + at;
        }
        p += 8;
    }
    if (p == end) {
        return end;
    }
    if (end - begin >= 8) {
        return end - 8 + FirstJsonEscapeIn<uint64_t, kOrder>(end - 8);
    }
    if (end - p >= 4) {
        const size_t at = FirstJsonEscapeIn<uint32_t, kOrder>(p);
        return at != 4 ? p + at : end - 4 + FirstJsonEscapeIn<uint32_t, kOrder>(end - 4);
    }
    while (p != end && !NeedsJsonEscape(*p)) {
        ++p;
    }
    return p;
}

// The same search in a text that a zero byte ends (the zero needs escaping, so the search stops
// there at the latest). Whole words are read, so up to sizeof(Word) - 1 bytes past the byte found
// must be readable.
template <typename Word, std::endian kOrder = std::endian::native>
const char* FindJsonEscapeInPaddedText(const char* p) {
    for (;; p += sizeof(Word)) {
        const size_t at = FirstJsonEscapeIn<Word, kOrder>(p);
        if (at != sizeof(Word)) {
            return p + at;
        }
    }
}

// Copies a run of count bytes; the short runs most strings consist of avoid a library call.
inline void CopyRun(char* to, const char* from, size_t count) {
    if (count > 16) {
        std::memcpy(to, from, count);
    } else if (count >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 4, from + count - 4, 4);
    } else {
        for (size_t i = 0; i < count; ++i) {
            to[i] = from[i];
        }
    }
}

}  // namespace Ostrel::Internal
