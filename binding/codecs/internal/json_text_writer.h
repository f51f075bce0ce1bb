#pragma once

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "binding/codecs/internal/json_escape_scan.h"
#include "binding/codecs/internal/json_text_buffer.h"
#include "binding/codecs/internal/shortest_double.h"
#include "common/rapidjson_allocator.h"

namespace Ostrel::Internal {

using JsonCompactWriter = rapidjson::Writer<JsonTextBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                            RapidJsonMemoryAllocator>;
using JsonPrettyWriter = rapidjson::PrettyWriter<JsonTextBuffer, rapidjson::UTF8<>,
                                                 rapidjson::UTF8<>, RapidJsonMemoryAllocator>;

// Formats a number of at most kRoom characters straight into the buffer: format writes from the
// pointer it is given and returns the end of what it wrote; the unused room is given back.
template <size_t kRoom, typename Format>
bool PushFormatted(JsonTextBuffer& buffer, Format format) {
    char* at = buffer.Push(kRoom);
    const char* end = format(at);
    buffer.Pop(static_cast<size_t>(kRoom - static_cast<size_t>(end - at)));
    return true;
}

// RapidJSON reserves room for every character of a string escaped in six, plus the quotes,
// counted in its 32-bit SizeType; a longer text would wrap that count and be written past the
// room. Such a text could never fit the buffer's 32-bit sizes anyway.
constexpr bool FitsJsonStringReserve(size_t length) {
    constexpr size_t kSizeTypeMax = std::numeric_limits<rapidjson::SizeType>::max();
    constexpr size_t kLimit = kSizeTypeMax < SIZE_MAX ? kSizeTypeMax : SIZE_MAX;
    return length <= (kLimit - 2) / 6;
}

}  // namespace Ostrel::Internal

// RapidJSON formats numbers straight into the buffer only for its own string buffer; for any
// other stream it formats into a local array and copies it over a character at a time. These
// give our buffer the same direct forms, with the same formatting functions.
namespace rapidjson {

static_assert((kWriteDefaultFlags & kWriteNanAndInfFlag) == 0);

template <>
inline bool Ostrel::Internal::JsonCompactWriter::WriteInt(int i) {
    return Ostrel::Internal::PushFormatted<11>(*os_,
                                               [i](char* at) { return internal::i32toa(i, at); });
}

template <>
inline bool Ostrel::Internal::JsonCompactWriter::WriteUint(unsigned u) {
    return Ostrel::Internal::PushFormatted<10>(*os_,
                                               [u](char* at) { return internal::u32toa(u, at); });
}

template <>
inline bool Ostrel::Internal::JsonCompactWriter::WriteInt64(int64_t i64) {
    return Ostrel::Internal::PushFormatted<21>(
        *os_, [i64](char* at) { return internal::i64toa(i64, at); });
}

template <>
inline bool Ostrel::Internal::JsonCompactWriter::WriteUint64(uint64_t u64) {
    return Ostrel::Internal::PushFormatted<20>(
        *os_, [u64](char* at) { return internal::u64toa(u64, at); });
}

// With the default write flags NaN and the infinities are refused, as by the generic form.
template <>
inline bool Ostrel::Internal::JsonCompactWriter::WriteDouble(double d) {
    if (internal::Double(d).IsNanOrInf()) {
        return false;
    }
    return Ostrel::Internal::PushFormatted<25>(*os_, [d, this](char* at) {
        return Ostrel::Internal::WriteShortestDouble(d, at, maxDecimalPlaces_);
    });
}

// The writer escapes a string a byte at a time, asking this first how far it may copy without
// escaping; the generic form copies nothing. Copying the run in one piece leaves the escaping
// itself to the writer. The writer has reserved the room for the whole string before.
template <>
inline bool Ostrel::Internal::JsonCompactWriter::ScanWriteUnescapedString(StringStream& is,
                                                                          size_t length) {
    const char* begin = is.src_;
    const char* end = is.head_ + length;
    const char* stop = Ostrel::Internal::FindJsonEscape(begin, end);
    const auto run = static_cast<size_t>(stop - begin);
    if (run != 0) {
        Ostrel::Internal::CopyRun(os_->Push(run), begin, run);
        is.src_ = stop;
    }
    return stop != end;
}

}  // namespace rapidjson
