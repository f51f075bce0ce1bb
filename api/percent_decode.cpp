#include "api/percent_decode.h"

#include "common/format.h"

namespace Ostrel {
namespace {

// The digit's value, or 16 for a byte that is no hexadecimal digit.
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

std::string PercentDecode(const std::string& text, PercentEscapeError& error) {
    error = PercentEscapeError{};
    std::string out;
    out.reserve(text.size());
    const size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '%') {
            const uint32_t high = size - i > 2 ? HexDigit(text[i + 1]) : 16;
            const uint32_t low = size - i > 2 ? HexDigit(text[i + 2]) : 16;
            if (high > 15 || low > 15) {
                error = {PercentEscapeFault::Malformed, i};
                return out;
            }
            const uint32_t byte = high * 16 | low;
            if (byte == 0) {
                error = {PercentEscapeFault::ZeroByte, i};
                return out;
            }
            out.push_back(static_cast<char>(byte));
            i += 2;
        } else if (c == '+') {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string PercentEscapeMessage(const PercentEscapeError& error, size_t textOffset,
                                 const std::string& where) {
    const size_t offset = textOffset + error.offset;
    if (error.kind == PercentEscapeFault::ZeroByte) {
        return Format(
            "Escaped zero byte (%%00) at offset %1 of the URL, in %2: a text cannot "
            "hold one.",
            offset, where);
    }
    return Format(
        "Malformed percent escape at offset %1 of the URL, in %2: a \"%%\" must be "
        "followed by two hexadecimal digits.",
        offset, where);
}

}  // namespace Ostrel
