#include "binding/converters/internal/c_locale_float.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Ostrel::Internal {
namespace {

// 767 significant decimal digits decide the rounding of any double; one more and a sticky digit
// for the rest.
constexpr uint32_t kKeptDigits = 768;
// Exponents this far out end in infinity or zero whatever the digits; kept there, the
// arithmetic on them cannot overflow.
constexpr int64_t kExponentLimit = 1000000000;

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }

bool IsHex(char c) { return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool StartsWithNoCase(const char* text, const char* lowerWord) {
    for (; *lowerWord != '\0'; ++text, ++lowerWord) {
        if ((*text | 0x20) != *lowerWord) {
            return false;
        }
    }
    return true;
}

int64_t Clamp(int64_t exponent) {
    return exponent > kExponentLimit    ? kExponentLimit
           : exponent < -kExponentLimit ? -kExponentLimit
                                        : exponent;
}

// The copy handed to strtod: sign, "0x" for hexadecimal, the significant digits, exponent.
class Rewrite {
public:
    explicit Rewrite(bool hex) : hex_(hex) {}

    void Sign(char sign) { text_[length_++] = sign; }

    void Prefix() {
        text_[length_++] = '0';
        text_[length_++] = 'x';
    }

    // One digit of the mantissa, before or after the point.
    void Digit(char digit, bool afterPoint) {
        if (afterPoint) {
            --shift_;
        }
        if (digit == '0' && kept_ == 0) {
            return;  // a leading zero
        }
        if (kept_ < kKeptDigits) {
            text_[length_++] = digit;
            ++kept_;
            return;
        }
        ++shift_;  // stands for a power of the base now
        sticky_ = sticky_ || digit != '0';
    }

    // Ends the copy with the number's exponent (in digits of the base for decimals, in bits for
    // hexadecimals) and returns it.
    const char* Finish(int64_t exponent) {
        if (kept_ == 0) {
            text_[length_++] = '0';
            text_[length_] = '\0';
            return text_;
        }
        int64_t shift = shift_;
        if (sticky_) {
            text_[length_++] = '1';
            --shift;
        }
        const int64_t scaled = Clamp(Clamp(exponent) + (hex_ ? 4 * shift : shift));
        text_[length_++] = hex_ ? 'p' : 'e';
        uint64_t magnitude = scaled < 0 ? static_cast<uint64_t>(-scaled) : scaled;
        if (scaled < 0) {
            text_[length_++] = '-';
        }
        char digits[20];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (count > 0) {
            text_[length_++] = digits[--count];
        }
        text_[length_] = '\0';
        return text_;
    }

private:
    bool hex_;
    uint32_t length_ = 0;
    uint32_t kept_ = 0;
    int64_t shift_ = 0;  // digits after the point, less those dropped past kKeptDigits
    bool sticky_ = false;
    // Sign, "0x", the digits, a sticky digit, "e", a sign and ten exponent digits, the zero.
    char text_[1 + 2 + kKeptDigits + 1 + 1 + 1 + 10 + 1];
};

// The exponent after "e" or "p", if one follows in full: a sign and at least one digit.
const char* ReadExponent(const char* p, int64_t& exponent) {
    const char* q = p + 1;
    const bool negative = *q == '-';
    if (*q == '+' || *q == '-') {
        ++q;
    }
    if (!IsDecimal(*q)) {
        return p;  // the letter is not part of the number
    }
    int64_t value = 0;
    for (; IsDecimal(*q); ++q) {
        value = value < kExponentLimit ? value * 10 + (*q - '0') : value;
    }
    exponent = negative ? -value : value;
    return q;
}

}  // namespace

double CLocaleStrtod(const char* text, char** end) {
    const char* p = text;
    while (IsCSpace(*p)) {
        ++p;
    }
    const char* sign = (*p == '+' || *p == '-') ? p : nullptr;
    const char* body = sign != nullptr ? p + 1 : p;
    if (StartsWithNoCase(body, "inf") || StartsWithNoCase(body, "nan")) {
        // No point and no digits that a locale reads differently.
        return std::strtod(p, end);
    }
    const bool hex = body[0] == '0' && (body[1] | 0x20) == 'x' &&
                     (IsHex(body[2]) || (body[2] == '.' && IsHex(body[3])));
    auto isDigit = hex ? IsHex : IsDecimal;
    Rewrite rewrite(hex);
    if (sign != nullptr) {
        rewrite.Sign(*sign);
    }
    if (hex) {
        rewrite.Prefix();
    }
    const char* q = hex ? body + 2 : body;
    bool anyDigit = false;
    for (; isDigit(*q); ++q) {
        rewrite.Digit(*q, false);
        anyDigit = true;
    }
    if (*q == '.') {
        const char* fraction = q + 1;
        for (q = fraction; isDigit(*q); ++q) {
            rewrite.Digit(*q, true);
        }
        anyDigit = anyDigit || q > fraction;
        if (!anyDigit) {
            q = fraction - 1;
        }
    }
    if (!anyDigit) {
        if (end != nullptr) {
            *end = const_cast<char*>(text);
        }
        return 0.0;
    }
    int64_t exponent = 0;
    if ((*q | 0x20) == (hex ? 'p' : 'e')) {
        q = ReadExponent(q, exponent);
    }
    const char* copy = rewrite.Finish(exponent);
    // The copy is read whole.
    const double value = std::strtod(copy, nullptr);
    if (end != nullptr) {
        *end = const_cast<char*>(q);
    }
    return value;
}

}  // namespace Ostrel::Internal
