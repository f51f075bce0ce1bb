#include "binding/codecs/internal/yaml_number.h"

#include <bit>
#include <cstring>
#include <string>

#include "binding/codecs/internal/decimal_digits.h"
#include "binding/codecs/internal/decimal_to_double.h"
#include "binding/converters/number_parsing.h"

namespace Ostrel {

namespace {

using Internal::AreEightDigits;
using Internal::EightDigitsValue;
using Internal::LoadEight;

// strtod's own reading: white space first, hexadecimal, "inf" and "nan" texts go through here.
// strtod reads up to a zero, which the text need not have: it reads a terminated copy.
bool ReadWithStrtod(const char* text, uint32_t length, double& value) {
    char shortCopy[64];
    std::string longCopy;
    const char* terminated = shortCopy;
    if (length < sizeof shortCopy) {
        std::memcpy(shortCopy, text, length);
        shortCopy[length] = '\0';
    } else {
        longCopy.assign(text, length);
        terminated = longCopy.c_str();
    }
    const Internal::NumberRead<double> read = Internal::ReadFloatNumber(terminated);
    value = read.value;
    return read.status != Internal::NumberReadStatus::Leftover;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The digits of a decimal form as one number: leading zeros skipped, and up to 19 significant
// digits, which a 64-bit number holds exactly; with more, value is meaningless and the text is
// left to strtod.
struct DecimalDigits {
    uint64_t value = 0;
    int64_t significant = 0;
    int64_t count = 0;  // digits read, leading zeros included

    const char* Read(const char* p, const char* end) {
        const char* start = p;
        if (significant == 0) {
            while (p != end && *p == '0') {
                ++p;
            }
        }
        const char* first = p;
        uint64_t number = value;
        if constexpr (std::endian::native == std::endian::little) {
            uint64_t chunk = 0;
            while (end - p >= 8 && AreEightDigits(chunk = LoadEight(p))) {
                number = number * 100000000 + EightDigitsValue(chunk);
                p += 8;
            }
        }
        for (; p != end && IsDigit(*p); ++p) {
            number = number * 10 + static_cast<uint64_t>(*p - '0');
        }
        value = number;
        significant += p - first;
        count += p - start;
        return p;
    }

    static constexpr int64_t kExactDigits = 19;
};

// A larger exponent makes the value zero or infinite either way; the number is then left to
// strtod.
constexpr int64_t kExponentCap = 100000;

// Whole numbers up to 2^53 are exact as doubles.
constexpr uint64_t kExactWhole = uint64_t{1} << 53;

}  // namespace

bool ReadWholeDouble(const char* text, uint32_t length, double& value) {
    const char* p = text;
    const char* end = text + length;
    if (p == end || IsCSpace(*p)) {
        return p != end && ReadWithStrtod(text, length, value);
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
        return ReadWithStrtod(text, length, value);
    }
    if (!IsDigit(first) && first != '.') {
        return false;  // strtod finds no number at all
    }
    // What is left is strtod's decimal form, which it reads exactly this far:
    // digits [ "." digits ] [ ("e" | "E") [sign] digits ], with at least one mantissa digit.
    DecimalDigits digits;
    p = digits.Read(p, end);
    const int64_t wholeDigits = digits.count;
    if (p != end && *p == '.') {
        p = digits.Read(p + 1, end);
    }
    if (digits.count == 0) {
        return false;
    }
    int64_t exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        const char* sign = p + 1;
        const bool negativeExponent = sign != end && *sign == '-';
        const char* exponentDigits =
            sign != end && (*sign == '+' || *sign == '-') ? sign + 1 : sign;
        for (p = exponentDigits; p != end && IsDigit(*p); ++p) {
            if (exponent < kExponentCap) {
                exponent = exponent * 10 + (*p - '0');
            }
        }
        if (p == exponentDigits) {
            return false;  // strtod stops before the "e"
        }
        exponent = negativeExponent ? -exponent : exponent;
    }
    if (p != end) {
        return false;
    }
    if (digits.significant <= DecimalDigits::kExactDigits && exponent < kExponentCap &&
        exponent > -kExponentCap) {
        if (digits.value == 0) {
            value = negative ? -0.0 : 0.0;
            return true;
        }
        const int64_t power = exponent - (digits.count - wholeDigits);
        if (power == 0 && digits.value <= kExactWhole) {
            const double magnitude = static_cast<double>(digits.value);
            value = negative ? -magnitude : magnitude;
            return true;
        }
        if (DecimalToDouble(digits.value, power, negative, value)) {
            return true;
        }
    }
    return ReadWithStrtod(text, length, value);
}

}  // namespace Ostrel
