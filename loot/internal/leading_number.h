#pragma once

// The leading number of a text, read the way the standard stoi and stod read it, but with every
// case they would throw for (no number at all, a value out of range) returned as empty. The texts
// come from the loot service and from request paths, so nothing here may throw or overflow.

#include <cstdint>
#include <optional>
#include <string_view>

namespace Ostrel::Client::Loot {

// White space, an optional sign, then decimal digits; the first other character ends the number
// ("12abc" is 12). Empty without digits or when the value does not fit 32 bits.
std::optional<int32_t> ReadLeadingInt32(std::string_view text);

// White space, then the longest prefix strtod accepts (decimal or hexadecimal, "inf", "nan").
// Empty when nothing is read or the value over- or underflows.
std::optional<double> ReadLeadingDouble(std::string_view text);

}  // namespace Ostrel::Client::Loot
