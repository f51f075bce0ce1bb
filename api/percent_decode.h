#pragma once

#include <string>

namespace Ostrel {

// Decodes path parameters and query texts byte by byte: "%" and two more bytes give one byte
// (each of the two read as a hexadecimal digit, any other byte counting as 16, and the low eight
// bits of first * 16 | second kept, so "%zz" is 0x10); a "%" with fewer than two bytes after it is
// dropped; "+" is a space; every other byte is copied.
[[nodiscard]] std::string PercentDecode(const std::string& text);

}  // namespace Ostrel
