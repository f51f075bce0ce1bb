#pragma once

#include <cstdint>

namespace Ostrel::Internal {

// How a whole-text number read ended. Leftover characters are reported before a range problem,
// so "99999999999999999999x" is a format error, not an overflow.
enum class NumberReadStatus : uint8_t {
    Ok,
    Leftover,    // characters remain after the number (or there was no number at all)
    OutOfRange,  // overflow or underflow, or a sign the target type cannot hold
};

template <typename T>
struct NumberRead {
    T value = 0;
    NumberReadStatus status = NumberReadStatus::Ok;
};

// Whole-text readers in the manner of strtoll and strtoull (base 0: decimal, "0x" hexadecimal,
// leading "0" octal) and strtod. They always use the "C" locale, whatever locale the process has
// set, so a host running with a "," decimal point still reads "1.5". The empty text reads as 0.

[[nodiscard]] NumberRead<int64_t> ReadSignedNumber(const char* text);

// Unlike strtoull, a "-" (also after leading white space) is out of range: " -1" must not wrap to
// the largest unsigned value.
[[nodiscard]] NumberRead<uint64_t> ReadUnsignedNumber(const char* text);

// Overflow and underflow (such as 1e-400) are out of range; "nan" and "inf" read as such.
[[nodiscard]] NumberRead<double> ReadFloatNumber(const char* text);

}  // namespace Ostrel::Internal
