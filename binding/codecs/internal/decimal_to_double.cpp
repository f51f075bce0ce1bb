#include "binding/codecs/internal/decimal_to_double.h"

#include <bit>
#include <cstring>

#include "binding/codecs/internal/wide_multiply.h"

namespace Ostrel {

namespace {

constexpr int kMinPower = -64;
constexpr int kMaxPower = 64;
struct Power128 {
    uint64_t high;
    uint64_t low;
};

// An unsigned integer of fixed width, least significant word first: wide enough for 2^(2z+128), z
// the bit length of 5^64. Only what building the table takes, in 32-bit steps so that no wider
// type is needed.
struct WideInteger {
    static constexpr int kWords = 7;
    uint64_t words[kWords] = {};

    constexpr int BitLength() const {
        for (int i = kWords - 1; i >= 0; --i) {
            if (words[i] != 0) {
                return i * 64 + 64 - std::countl_zero(words[i]);
            }
        }
        return 0;
    }
    constexpr void SetBit(int index) { words[index / 64] |= uint64_t{1} << (index % 64); }
    constexpr void MultiplyBy(uint32_t factor) {
        uint64_t carry = 0;
        for (uint64_t& word : words) {
            const uint64_t low = (word & 0xFFFFFFFFu) * factor + carry;
            const uint64_t high = (word >> 32) * factor + (low >> 32);
            word = (high << 32) | (low & 0xFFFFFFFFu);
            carry = high >> 32;
        }
    }
    constexpr void DivideBy(uint32_t divisor) {
        uint64_t remainder = 0;
        for (int i = kWords - 1; i >= 0; --i) {
            const uint64_t high = (remainder << 32) | (words[i] >> 32);
            const uint64_t low = ((high % divisor) << 32) | (words[i] & 0xFFFFFFFFu);
            remainder = low % divisor;
            words[i] = ((high / divisor) << 32) | (low / divisor);
        }
    }
    constexpr void AddOne() {
        for (uint64_t& word : words) {
            if (++word != 0) {
                return;
            }
        }
    }
    // The 64 bits from bit offset up, zeros outside the number.
    constexpr uint64_t BitsAt(int offset) const {
        const int index = offset >= 0 ? offset / 64 : -((63 - offset) / 64);
        const int bit = offset - index * 64;
        const uint64_t low = Word(index);
        return bit == 0 ? low : (low >> bit) | (Word(index + 1) << (64 - bit));
    }
    constexpr uint64_t Word(int index) const {
        return index >= 0 && index < kWords ? words[index] : 0;
    }
    // Shifted so that its top bit is bit 127, dropping what falls off below.
    constexpr Power128 TopBits() const {
        const int shift = BitLength() - 128;
        return {BitsAt(shift + 64), BitsAt(shift)};
    }
};

// 5^q for q >= 0, truncated. For q < 0 the reciprocal 2^b / 5^-q rounded up, b = z + 127 from
// q = -27 up and 2z + 128 below (z the bit length of 5^-q), its top 128 bits. Dividing by 5 n
// times gives the same floor as dividing by 5^n once.
constexpr Power128 PowerOfFive(int q) {
    WideInteger power;
    power.words[0] = 1;
    for (int i = 0; i < (q < 0 ? -q : q); ++i) {
        power.MultiplyBy(5);
    }
    if (q >= 0) {
        return power.TopBits();
    }
    const int z = power.BitLength();
    WideInteger reciprocal;
    reciprocal.SetBit(q >= -27 ? z + 127 : 2 * z + 128);
    for (int i = 0; i < -q; ++i) {
        reciprocal.DivideBy(5);
    }
    reciprocal.AddOne();
    return reciprocal.TopBits();
}

struct PowersOfFive {
    Power128 rows[kMaxPower - kMinPower + 1];
    constexpr const Power128& operator[](int64_t index) const { return rows[index]; }
};

constexpr PowersOfFive MakePowersOfFive() {
    PowersOfFive table{};
    for (int q = kMinPower; q <= kMaxPower; ++q) {
        table.rows[q - kMinPower] = PowerOfFive(q);
    }
    return table;
}

// 5^q for q from kMinPower to kMaxPower as 128-bit numbers with the top bit set, as the
// Eisel-Lemire method needs them; built while compiling.
constexpr PowersOfFive kPowersOfFive = MakePowersOfFive();

constexpr bool RowIs(int q, uint64_t high, uint64_t low) {
    return kPowersOfFive[q - kMinPower].high == high && kPowersOfFive[q - kMinPower].low == low;
}
// Rows checked against exact integers, some from each way of building them.
static_assert(RowIs(-64, 0xA87FEA27A539E9A5ULL, 0x3F2398D747B36224ULL));
static_assert(RowIs(-28, 0xFD87B5F28300CA0DULL, 0x8BCA9D6E188853FCULL));
static_assert(RowIs(-27, 0x9E74D1B791E07E48ULL, 0x775EA264CF55347EULL));
static_assert(RowIs(-1, 0xCCCCCCCCCCCCCCCCULL, 0xCCCCCCCCCCCCCCCDULL));
static_assert(RowIs(0, 0x8000000000000000ULL, 0x0000000000000000ULL));
static_assert(RowIs(28, 0x813F3978F8940984ULL, 0x4000000000000000ULL));
static_assert(RowIs(64, 0xC2781F49FFCFA6D5ULL, 0x3CBF6B71C76B25FBULL));

Power128 Multiply(uint64_t a, uint64_t b) {
    const Internal::WideProduct product = Internal::MultiplyWide(a, b);
    return {product.high, product.low};
}

constexpr int kMantissaBits = 52;
constexpr int kMinimumExponent = -1023;
constexpr int kInfinitePower = 0x7FF;
// Within these powers halfway cases are exact and must round to even.
constexpr int64_t kMinRoundToEven = -4;
constexpr int64_t kMaxRoundToEven = 23;
// Within these powers the table's value is exact enough that a low half of all ones is real.
constexpr int64_t kMinSafePower = -27;
constexpr int64_t kMaxSafePower = 55;

}  // namespace

bool DecimalToDouble(uint64_t digits, int64_t power, bool negative, double& value) {
    if (digits == 0 || power < kMinPower || power > kMaxPower) {
        return false;
    }
    const Power128& five = kPowersOfFive[power - kMinPower];
    const int leadingZeros = std::countl_zero(digits);
    const uint64_t normal = digits << leadingZeros;
    // The top 64 bits of digits * 5^power; the second product only when the first leaves the
    // bits below the mantissa and its rounding bit all ones, where a carry could still arrive.
    Power128 product = Multiply(normal, five.high);
    constexpr uint64_t kPrecisionMask = ~uint64_t{0} >> (kMantissaBits + 3);
    if ((product.high & kPrecisionMask) == kPrecisionMask) {
        const Power128 second = Multiply(normal, five.low);
        product.low += second.high;
        if (second.high > product.low) {
            ++product.high;
        }
    }
    if (product.low == ~uint64_t{0} && (power < kMinSafePower || power > kMaxSafePower)) {
        return false;
    }
    const int upperBit = static_cast<int>(product.high >> 63);
    const int shift = upperBit + 64 - kMantissaBits - 3;
    uint64_t mantissa = product.high >> shift;
    // log2(10^power) as (217706 * power) >> 16, plus the position of the top bit.
    int64_t exponent = ((217706 * power) >> 16) + 63 + upperBit - leadingZeros - kMinimumExponent;
    if (exponent <= 0) {
        return false;  // a denormal: left to strtod
    }
    if (product.low <= 1 && power >= kMinRoundToEven && power <= kMaxRoundToEven &&
        (mantissa & 3) == 1 && (mantissa << shift) == product.high) {
        mantissa &= ~uint64_t{1};  // exactly halfway: to even, not up
    }
    mantissa += mantissa & 1;
    mantissa >>= 1;
    if (mantissa >= (uint64_t{2} << kMantissaBits)) {
        mantissa = uint64_t{1} << kMantissaBits;
        ++exponent;
    }
    mantissa &= ~(uint64_t{1} << kMantissaBits);
    if (exponent >= kInfinitePower) {
        return false;
    }
    const uint64_t bits = mantissa | (static_cast<uint64_t>(exponent) << kMantissaBits) |
                          (negative ? uint64_t{1} << 63 : 0);
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

}  // namespace Ostrel
