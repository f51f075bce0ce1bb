#pragma once

// Numbers in texts from the loot service, other plugins and request paths. The leading-number
// readers read the way the standard stoi and stod do, but every case those would throw for (no
// number at all, a value out of range) comes back empty: nothing here may throw or overflow.

#include <cstdint>
#include <optional>
#include <string_view>

namespace Ostrel::Client::Loot {

// White space, an optional sign, then decimal digits; the first other character ends the number
// ("12abc" is 12). Empty without digits or when the value does not fit 32 bits.
std::optional<int32_t> ReadLeadingInt32(std::string_view text);

// White space, then the longest prefix strtod accepts in the "C" locale (decimal or hexadecimal,
// "inf", "nan"), whatever locale the process has set: the decimal point is always ".". Empty
// when nothing is read or the value overflows or underflows to zero.
std::optional<double> ReadLeadingDouble(std::string_view text);

// A text of decimal digits alone (no sign, no white space) that fits 32 bits; else empty.
std::optional<int32_t> ReadDigitsInt32(std::string_view text);

}  // namespace Ostrel::Client::Loot
