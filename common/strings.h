#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Byte-string helpers shared by the codecs, the router and the plugin. Strings are plain bytes:
// nothing here converts character sets. Name hashing and byte swaps live in common/hash.h.

namespace Ostrel {

// The pieces of text between occurrences of the whole separator, empty pieces included: adjacent
// separators give an empty piece between them, a trailing one a trailing empty piece, and an
// empty text one empty piece. An empty separator gives the whole text as the one piece.
std::vector<std::string> SplitString(const std::string& text, const std::string& separator);

// Appends to out every maximal run of characters that are not in delimiters; runs of delimiters,
// leading and trailing ones included, produce no empty tokens.
void Tokenize(std::string text, std::vector<std::string>& out, const std::string& delimiters);

// The items first .. first + count - 1 (count cut to the items that exist) with the separator
// between consecutive items; empty when first is past the end or count is 0.
std::string JoinStrings(const std::vector<std::string>& items, const std::string& separator,
                        uint32_t first, uint32_t count);

// Every non-overlapping occurrence of pattern, left to right, replaced; replaced text is not
// scanned again. An empty pattern leaves the text unchanged.
std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& replacement);

// ASCII "A" to "Z" lowered; every other byte unchanged.
std::string ToLowerCopy(const std::string& text);
void ToLower(std::string& text);

// True when every byte is a decimal digit "0" to "9"; true for the empty text, so callers that
// need a number test for emptiness themselves.
bool IsAllDigits(std::string_view text);

}  // namespace Ostrel
