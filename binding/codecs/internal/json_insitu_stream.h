#pragma once

// The stream ParseJson hands RapidJSON's reader: its own copy of the text, read and unescaped in
// place. Being a type of its own, it gets the reader's two hot loops (white space between tokens
// and the plain run of a string) as word-at-a-time scans, which RapidJSON offers only with its
// SIMD builds, without touching any other user of the reader.

#include <rapidjson/reader.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "binding/codecs/internal/json_escape_scan.h"
#include "binding/codecs/internal/json_white_space_scan.h"
#include "common/rapidjson_allocator.h"

namespace Ostrel::Internal {

// Words as wide as the machine's registers: a 32-bit build would split a 64-bit word in two.
using JsonScanWord = std::conditional_t<sizeof(void*) >= sizeof(uint64_t), uint64_t, uint32_t>;

// Bytes the text's copy holds past its terminating zero, so that a scan stopping at the zero may
// have read a whole word.
inline constexpr size_t kJsonScanPadding = sizeof(uint64_t);
static_assert(kJsonScanPadding >= sizeof(JsonScanWord) - 1);

// The text must be zero-terminated and followed by kJsonScanPadding readable bytes.
struct JsonInsituStream : rapidjson::GenericInsituStringStream<rapidjson::UTF8<>> {
    explicit JsonInsituStream(char* text) : GenericInsituStringStream(text) {}
};

using JsonSaxReader =
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, RapidJsonMemoryAllocator>;

}  // namespace Ostrel::Internal

namespace rapidjson {

// The reader keeps the stream's pointers in registers while it loops, as for its own in-situ
// stream.
template <>
struct StreamTraits<Ostrel::Internal::JsonInsituStream> {
    enum { copyOptimization = 1 };
};

template <>
inline void SkipWhitespace(Ostrel::Internal::JsonInsituStream& is) {
    is.src_ = const_cast<char*>(
        Ostrel::Internal::SkipJsonWhiteSpaceInPaddedText<Ostrel::Internal::JsonScanWord>(is.src_));
}

// Before each character of a string the reader asks how far it may go without unescaping. In
// place, the text is written behind where it is read: until a string's first escape both are the
// same place and nothing moves; after one, the run moves down by what the escapes saved.
template <>
template <>
inline void Ostrel::Internal::JsonSaxReader::ScanCopyUnescapedString(
    Ostrel::Internal::JsonInsituStream& is, Ostrel::Internal::JsonInsituStream& os) {
    (void)os;
    char* from = is.src_;
    const char* stop =
        Ostrel::Internal::FindJsonEscapeInPaddedText<Ostrel::Internal::JsonScanWord>(from);
    const auto run = static_cast<size_t>(stop - from);
    if (is.dst_ != from) {
        std::memmove(is.dst_, from, run);
    }
    is.src_ += run;
    is.dst_ += run;
}

}  // namespace rapidjson
