#pragma once

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "binding/codecs/internal/json_escape_scan.h"
#include "binding/codecs/internal/json_text_buffer.h"
#include "binding/codecs/internal/rapidjson_allocator.h"

namespace Ostrel::internal {

using JsonCompactWriter = rapidjson::Writer<JsonTextBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                            RapidJsonMemoryAllocator>;
using JsonPrettyWriter = rapidjson::PrettyWriter<JsonTextBuffer, rapidjson::UTF8<>,
                                                 rapidjson::UTF8<>, RapidJsonMemoryAllocator>;

}  // namespace Ostrel::internal

// RapidJSON formats numbers straight into the buffer only for its own string buffer; for any
// other stream it formats into a local array and copies it over a character at a time. These
// give our buffer the same direct forms, with the same formatting functions.
namespace rapidjson {

static_assert((kWriteDefaultFlags & kWriteNanAndInfFlag) == 0);

template <>
inline bool Ostrel::internal::JsonCompactWriter::WriteInt(int i) {
    char* buffer = os_->Push(11);
    const char* end = internal::i32toa(i, buffer);
    os_->Pop(static_cast<size_t>(11 - (end - buffer)));
    return true;
}

template <>
inline bool Ostrel::internal::JsonCompactWriter::WriteUint(unsigned u) {
    char* buffer = os_->Push(10);
    const char* end = internal::u32toa(u, buffer);
    os_->Pop(static_cast<size_t>(10 - (end - buffer)));
    return true;
}

template <>
inline bool Ostrel::internal::JsonCompactWriter::WriteInt64(int64_t i64) {
    char* buffer = os_->Push(21);
    const char* end = internal::i64toa(i64, buffer);
    os_->Pop(static_cast<size_t>(21 - (end - buffer)));
    return true;
}

template <>
inline bool Ostrel::internal::JsonCompactWriter::WriteUint64(uint64_t u64) {
    char* buffer = os_->Push(20);
    const char* end = internal::u64toa(u64, buffer);
    os_->Pop(static_cast<size_t>(20 - (end - buffer)));
    return true;
}

// With the default write flags NaN and the infinities are refused, as by the generic form.
template <>
inline bool Ostrel::internal::JsonCompactWriter::WriteDouble(double d) {
    if (internal::Double(d).IsNanOrInf()) {
        return false;
    }
    char* buffer = os_->Push(25);
    const char* end = internal::dtoa(d, buffer, maxDecimalPlaces_);
    os_->Pop(static_cast<size_t>(25 - (end - buffer)));
    return true;
}

// The writer escapes a string a byte at a time, asking this first how far it may copy without
// escaping; the generic form copies nothing. Copying the run in one piece leaves the escaping
// itself to the writer. The writer has reserved the room for the whole string before.
template <>
inline bool Ostrel::internal::JsonCompactWriter::ScanWriteUnescapedString(StringStream& is,
                                                                          size_t length) {
    const char* begin = is.src_;
    const char* end = is.head_ + length;
    const char* stop = Ostrel::internal::FindJsonEscape(begin, end);
    const auto run = static_cast<size_t>(stop - begin);
    if (run != 0) {
        Ostrel::internal::CopyRun(os_->Push(run), begin, run);
        is.src_ = stop;
    }
    return stop != end;
}

}  // namespace rapidjson
