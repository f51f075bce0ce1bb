#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Ostrel::internal {

// Standard base64 (RFC 4648 alphabet, "=" padding), the text form of a blob value.
std::string EncodeBase64Text(const uint8_t* bytes, size_t size);

}  // namespace Ostrel::internal
