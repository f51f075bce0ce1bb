#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Ostrel::Internal {

// JSON's white space: blank, newline, carriage return and tab. Nothing else is skipped between
// tokens, not even the other control characters.
// Every token starts above the blank, which settles most bytes with one comparison.
inline bool IsJsonWhiteSpace(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' && (byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t');
}

// The high bit of each byte lane of word that is not a blank, exact in every lane: neither the
// sum nor the mask carries into the next lane.
template <typename Word>
Word FlagNonBlanks(Word word) {
    constexpr Word kOnes = static_cast<Word>(~Word{0}) / 0xFF;
    constexpr Word kLow = kOnes * 0x7F;
    const Word lanes = word ^ (kOnes * ' ');
    return (((lanes & kLow) + kLow) | lanes) & (kOnes * 0x80);
}

// The first byte from p on that is not JSON white space, a word at a time. A text's terminating
// zero is such a byte, so the scan stops at it; whole words are read, so up to sizeof(Word) - 1
// bytes past that byte must be readable. Indentation is blanks: a word finds the first byte that
// is none, and only that byte is tested for the other white space (a line break, a tab), past
// which the scan goes on. Where the lowest lane in memory is not the lowest bit, the bytes are
// tested one by one. The order is a parameter for the tests.
template <typename Word, std::endian kOrder = std::endian::native>
const char* SkipJsonWhiteSpaceWords(const char* p) {
    if constexpr (kOrder != std::endian::little) {
        while (IsJsonWhiteSpace(*p)) {
            ++p;
        }
        return p;
    } else {
        for (;;) {
            Word word;
            std::memcpy(&word, p, sizeof(word));
            const Word flags = FlagNonBlanks(word);
            if (flags == 0) {
                p += sizeof(Word);
                continue;
            }
            p += static_cast<size_t>(std::countr_zero(flags)) / 8;
            if (!IsJsonWhiteSpace(*p)) {
                return p;
            }
            ++p;
        }
    }
}

// The same, inline where it costs least: compact text has no white space between its tokens and
// pretty text often a single blank, which two bytes tested settle before any word is read.
template <typename Word, std::endian kOrder = std::endian::native>
[[gnu::always_inline]] inline const char* SkipJsonWhiteSpaceInPaddedText(const char* p) {
    if (!IsJsonWhiteSpace(*p)) {
        return p;
    }
    if (!IsJsonWhiteSpace(*++p)) {
        return p;
    }
    return SkipJsonWhiteSpaceWords<Word, kOrder>(p);
}

}  // namespace Ostrel::Internal
