#include "loot/internal/leading_number.h"

#include <cerrno>
#include <cstdlib>
#include <string>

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

}  // namespace Ostrel::Client::Loot
