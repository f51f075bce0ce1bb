/*
 * Decodes percent-encoded text in one pass and rejects nothing: a malformed escape still gives a
 * byte or is dropped.
 */
#include "api/percent_decode.h"

#include <cstddef>
#include <cstdint>

namespace Ostrel {
namespace {

uint32_t HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<uint32_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<uint32_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<uint32_t>(c - 'A' + 10);
    }
    return 16;
}

}  // namespace

std::string PercentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '%') {
            // Since i is below size, the subtraction cannot wrap, and more than 2 means both
            // digits are there.
            if (size - i > 2) {
                // "%2F" gives 2 * 16 | 15 = 47, a "/"; "%2z" gives 32 | 16 = 48, a "0".
                const uint32_t byte = (HexDigit(text[i + 1]) * 16) | HexDigit(text[i + 2]);
                out.push_back(static_cast<char>(byte & 0xFFu));
                i += 2;
            }
        } else if (c == '+') {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace Ostrel
