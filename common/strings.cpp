/*
 * Splits, joins, replaces and lower-cases byte strings by scanning from left to right with an
 * index that moves past what is done. No state is shared: results are new values, except that
 * Tokenize appends to the caller's vector and ToLower edits its argument.
 */
#include "common/strings.h"

#include <algorithm>

namespace Ostrel {

std::vector<std::string> SplitString(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    for (;;) {
        const size_t found = text.find(separator, start);
        if (found == std::string::npos) {
            // After a trailing separator start equals text.size(), where substr still gives an
            // empty string: "a,b," split at "," ends with "".
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

void Tokenize(std::string text, std::vector<std::string>& out, const std::string& delimiters) {
    size_t start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        // start is on a non-delimiter here, so end lies beyond it and no token is empty. With
        // delimiters ",;" the text ",a;;b" gives start 1 and end 2, then start 4 for the last
        // token.
        const size_t end = text.find_first_of(delimiters, start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            return;
        }
        out.push_back(text.substr(start, end - start));
        start = text.find_first_not_of(delimiters, end);
    }
}

std::string JoinStrings(const std::vector<std::string>& items, const std::string& separator,
                        uint32_t first, uint32_t count) {
    std::string joined;
    // Must come before the unsigned subtraction below, which would wrap for a first past the end.
    // With 3 items, first 1 and count 10 give min(10, 2), so end is 3.
    if (first >= items.size()) {
        return joined;
    }
    // Compared as sizes so that first + count cannot wrap.
    const size_t end = first + std::min<size_t>(count, items.size() - first);
    for (size_t i = first; i < end; ++i) {
        if (i != first) {
            joined += separator;
        }
        joined += items[i];
    }
    return joined;
}

std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& replacement) {
    // An empty pattern would be found at start without moving it, and the loop below would never
    // end.
    if (text.empty() || pattern.empty() || pattern == replacement) {
        return text;
    }
    size_t found = text.find(pattern);
    if (found == std::string::npos) {
        return text;
    }
    std::string result;
    result.reserve(text.size());
    size_t start = 0;
    while (found != std::string::npos) {
        result.append(text, start, found - start);
        result += replacement;
        // Searching resumes in the source text, so "aaa" with "aa" replaced by "b" gives "ba".
        start = found + pattern.size();
        found = text.find(pattern, start);
    }
    result.append(text, start, std::string::npos);
    return result;
}

std::string ToLowerCopy(const std::string& text) {
    std::string copy = text;
    ToLower(copy);
    return copy;
}

void ToLower(std::string& text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

bool IsAllDigits(std::string_view text) {
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace Ostrel
