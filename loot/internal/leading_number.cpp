#include "loot/internal/leading_number.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>

#include "common/strings.h"

namespace Ostrel::Client::Loot {

// strtoll and strtod need a terminated text; the copy also cuts the text at an embedded zero,
// as the standard readers would.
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

std::optional<double> ReadLeadingDouble(std::string_view text) {
    const std::string terminated(text);
    const char* begin = terminated.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE) {
        return std::nullopt;
    }
    return value;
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
