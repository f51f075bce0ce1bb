#include "binding/codecs/internal/yaml_number.h"

#include <cfloat>
#include <charconv>
#include <cstddef>
#include <system_error>

#include "binding/internal/number_parsing.h"

namespace Ostrel {

namespace {

// strtod's own reading: white space first, hexadecimal, "inf" and "nan" texts go through here.
bool ReadWithStrtod(const char* text, double& value) {
    const Internal::NumberRead<double> read = Internal::ReadFloatNumber(text);
    value = read.value;
    return read.status != Internal::NumberReadStatus::Leftover;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* SkipDigits(const char* p, const char* end) {
    while (p != end && IsDigit(*p)) {
        ++p;
    }
    return p;
}

// Up to 15 digits always fit a double exactly.
constexpr std::ptrdiff_t kExactDigits = 15;

// from_chars rounds correctly like strtod, but only where doubles are computed at their own
// width: with x87 extended precision its quick path rounds twice.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
constexpr bool kFromCharsExact = true;
#else
constexpr bool kFromCharsExact = false;
#endif

}  // namespace

bool ReadWholeDouble(const char* text, uint32_t length, double& value) {
    const char* p = text;
    const char* end = text + length;
    if (p == end || IsCSpace(*p)) {
        return p != end && ReadWithStrtod(text, value);
    }
    const bool negative = *p == '-';
    if (*p == '+' || negative) {
        ++p;
    }
    if (p == end) {
        return false;
    }
    const char first = *p;
    if (first == 'i' || first == 'I' || first == 'n' || first == 'N' ||
        (first == '0' && end - p > 1 && (p[1] == 'x' || p[1] == 'X'))) {
        return ReadWithStrtod(text, value);
    }
    if (!IsDigit(first) && first != '.') {
        return false;  // strtod finds no number at all
    }
    // What is left is strtod's decimal form, which it reads exactly this far:
    // digits [ "." digits ] [ ("e" | "E") [sign] digits ], with at least one mantissa digit.
    const char* digits = p;
    p = SkipDigits(p, end);
    const std::ptrdiff_t wholeDigits = p - digits;
    if (p == end && wholeDigits <= kExactDigits) {
        // A short integer: exact as a double, so no rounding to match.
        uint64_t whole = 0;
        for (const char* d = digits; d != end; ++d) {
            whole = whole * 10 + static_cast<uint64_t>(*d - '0');
        }
        const double magnitude = static_cast<double>(whole);
        value = negative ? -magnitude : magnitude;
        return true;
    }
    std::ptrdiff_t fractionDigits = 0;
    if (p != end && *p == '.') {
        const char* fraction = p + 1;
        p = SkipDigits(fraction, end);
        fractionDigits = p - fraction;
    }
    if (wholeDigits + fractionDigits == 0) {
        return false;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        const char* exponent = p + 1;
        if (exponent != end && (*exponent == '+' || *exponent == '-')) {
            ++exponent;
        }
        p = SkipDigits(exponent, end);
        if (p == exponent) {
            return false;  // strtod stops before the "e"
        }
    }
    if (p != end) {
        return false;
    }
    if (kFromCharsExact) {
        // from_chars takes a "-" but no "+"; its range errors leave the value to strtod.
        const char* start = *text == '+' ? text + 1 : text;
        const std::from_chars_result read = std::from_chars(start, end, value);
        if (read.ec == std::errc() && read.ptr == end) {
            return true;
        }
    }
    return ReadWithStrtod(text, value);
}

}  // namespace Ostrel
