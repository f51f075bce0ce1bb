#pragma once

#include <cstdint>

#include "binding/codecs/zero_byte_guard.h"
#include "binding/value/binding_result.h"

namespace Ostrel {

// Decodes one MessagePack value from data into a value tree. Grammar (big-endian payloads):
//   0x00-0x7F positive fixint (signed)     0xCC-0xCF uint 8/16/32/64 (unsigned)
//   0x80-0x8F fixmap, 0xDE/0xDF map 16/32  0xD0-0xD3 int 8/16/32/64 (signed)
//   0x90-0x9F fixarray, 0xDC/0xDD array    0xCA/0xCB float 32/64
//   0xA0-0xBF fixstr, 0xD9-0xDB str 8..32  0xC4-0xC6 bin 8/16/32 (blob)
//   0xC0 nil, 0xC2/0xC3 false/true         0xE0-0xFF negative fixint
// Ext, fixext and 0xC1 are refused; map keys must be strings. Data that ends inside a container
// leaves the container with what was read (a success). Bytes after the root value are not read:
// `consumed` tells where the reader stopped, so the caller can reject trailing data.
// The reader keeps its own stack of open containers and refuses nesting beyond kMaxNestingDepth.
// Null data is no data, whatever the size: an empty value, as from an empty buffer.
// A string or key holding a zero byte is cut there, or refused when a guard is given
// (zero_byte_guard.h).
[[nodiscard]] BindingResult ReadMessagePack(uint32_t& consumed, const uint8_t* data, uint32_t size);
// As above; `complete` is false when the data ended inside an open container, so that a caller
// that needs the whole value can refuse what is only its beginning.
[[nodiscard]] BindingResult ReadMessagePack(uint32_t& consumed, bool& complete, const uint8_t* data,
                                            uint32_t size, ZeroByteGuard* guard = nullptr);

// True when the first byte opens a map or an array, the only roots a request argument may have.
[[nodiscard]] bool LooksLikeMessagePack(const uint8_t* data, uint32_t size);

}  // namespace Ostrel
