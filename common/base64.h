#pragma once

#include <cstdint>
#include <string>

namespace Ostrel {

// The standard base64 alphabet; index = 6-bit value. Built once, when the library loads (the
// first call builds it; the library's load routine makes that call).
const std::string& Base64Alphabet();

// Standard base64 with "=" padding and no line breaks: 4 * ceil(length / 3) characters.
std::string Base64Encode(const uint8_t* data, uint32_t length);

// Decodes up to the first "=" or the first character outside the alphabet, silently ignoring it
// and everything after it. A trailing group of two or three characters yields one or two bytes;
// a single leftover character yields none. Never fails.
std::string Base64Decode(const std::string& text);

// The URL-safe variant ("-" and "_" for "+" and "/", padding optional), decoded as above.
std::string Base64UrlDecode(const std::string& text);

}  // namespace Ostrel
