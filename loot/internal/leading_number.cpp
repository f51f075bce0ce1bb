#include "loot/internal/leading_number.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>

#include "common/strings.h"

namespace Ostrel::Client::Loot {
namespace {

// White space as the "C" locale has it.
bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// strtoll needs a terminated text; the copy also cuts the text at an embedded zero, as the
// standard reader would. Its base-10 digits are the same in every locale.
std::optional<int32_t> ReadLeadingInt32(std::string_view text) {
    const std::string terminated(text);
    const char* begin = terminated.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

// strtod's grammar, read with from_chars, which ignores the process's locale: strtod takes its
// decimal point from the host's locale, and a "," there would read "0.5" as 0. from_chars reads
// neither the white space, a "+" nor the "0x" of a hexadecimal number, so those are taken here.
std::optional<double> ReadLeadingDouble(std::string_view text) {
    const char* next = text.data();
    const char* const end = next + text.size();
    while (next != end && IsCSpace(*next)) {
        ++next;
    }
    bool negative = false;
    if (next != end && (*next == '+' || *next == '-')) {
        negative = *next == '-';
        ++next;
    }
    // A hexadecimal number needs a digit after "0x", or the "0" alone is read.
    std::chars_format format = std::chars_format::general;
    if (end - next > 2 && next[0] == '0' && (next[1] == 'x' || next[1] == 'X') &&
        (IsHexDigit(next[2]) || (next[2] == '.' && end - next > 3 && IsHexDigit(next[3])))) {
        format = std::chars_format::hex;
        next += 2;
    }
    // The sign is read here; a second one is no number.
    if (next == end || *next == '-' || *next == '+') {
        return std::nullopt;
    }
    double value = 0;
    const std::from_chars_result read = std::from_chars(next, end, value, format);
    if (read.ec != std::errc()) {
        return std::nullopt;  // no number, or one that over- or underflows
    }
    return negative ? -value : value;
}

std::optional<int32_t> ReadDigitsInt32(std::string_view text) {
    if (text.empty() || !IsAllDigits(text)) {
        return std::nullopt;
    }
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace Ostrel::Client::Loot
