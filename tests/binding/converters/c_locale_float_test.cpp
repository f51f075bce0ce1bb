/*
 * Checks CLocaleStrtod from three sides: a table of short texts with exact expected results, long
 * digit strings that sit on a rounding boundary, and, outside Windows, random texts compared with
 * the system's strtod_l. Read makes the calls: it clears errno, then gathers the value, the
 * consumed length and the range error into one Reading. Finite results and infinities are mostly
 * compared through Bits, because == can't tell -0.0 from 0.0.
 */
#include "binding/converters/internal/c_locale_float.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#if !defined(_WIN32)
#include <locale.h>
#endif

namespace Ostrel::Internal {
namespace {

struct Reading {
    double value;
    size_t used;
    bool rangeError;
};

// errno has to be cleared first, since the strtod family sets it on a range error but doesn't
// reset it on success. An end pointer still at the start gives used == 0, which means that no
// number was found.
Reading Read(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double value = CLocaleStrtod(text.c_str(), &end);
    return {value, static_cast<size_t>(end - text.c_str()), errno == ERANGE};
}

// Copying the bytes is the defined way to see a double's representation; a pointer cast would
// break the aliasing rules.
uint64_t Bits(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(CLocaleStrtodTest, ReadsEveryFormOfTheCRules) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        double value;
        size_t used;
        bool rangeError;
    };
    // An incomplete tail is given back: "1e+" reads as 1 with one character used, and "0x" reads
    // only its "0". A text without any digit uses nothing, not even its leading white space. An
    // inexact subnormal such as 4e-320 reports a range error along with its value, while 0x1p-1074
    // is exact and reports none. A zero stays zero under a huge exponent.
    const Case cases[] = {
        {"", 0.0, 0, false},
        {"  \t\n-", 0.0, 0, false},
        {".", 0.0, 0, false},
        {"+.e5", 0.0, 0, false},
        {"1.5", 1.5, 3, false},
        {" -2e3", -2000.0, 5, false},
        {"+.5", 0.5, 3, false},
        {"7.", 7.0, 2, false},
        {"1,5", 1.0, 1, false},
        {"1e", 1.0, 1, false},
        {"1e+", 1.0, 1, false},
        {"2E-2x", 0.02, 4, false},
        {"0.000125e4", 1.25, 10, false},
        {"000123.4500", 123.45, 11, false},
        {"-0.0", -0.0, 4, false},
        {"0x1p4", 16.0, 5, false},
        {"0X1.8P1", 3.0, 7, false},
        {"0x.8", 0.5, 4, false},
        {"-0x10", -16.0, 5, false},
        {"0x1p", 1.0, 3, false},
        {"0x", 0.0, 1, false},
        {"0x.p1", 0.0, 1, false},
        {"0x1.fffffffffffff8p1023", kInf, 23, true},
        {"0x1p-1074", 0x1p-1074, 9, false},
        {"1e400", kInf, 5, true},
        {"-1e400", -kInf, 6, true},
        {"1e-400", 0.0, 6, true},
        {"4e-320", 4e-320, 6, true},
        {"1e99999999999999999999", kInf, 22, true},
        {"0.0000001e-99999999999999999999", 0.0, 31, true},
        {"1e-99999999999999999999", 0.0, 23, true},
        {"0e99999999999999999999", 0.0, 22, false},
        {"inf", kInf, 3, false},
        {"-Infinity", -kInf, 9, false},
        {"INFx", kInf, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        const Reading read = Read(c.text);
        EXPECT_EQ(Bits(read.value), Bits(c.value)) << read.value;
        EXPECT_EQ(read.used, c.used);
        EXPECT_EQ(read.rangeError, c.rangeError);
    }
    // NaN has its own loop because it has no single bit pattern to compare with. The consumed
    // length shows that the sign and the part in parentheses are taken too.
    for (const char* text : {"nan", "-NaN", "nan(12ab)"}) {
        const Reading read = Read(text);
        EXPECT_TRUE(std::isnan(read.value)) << text;
        EXPECT_EQ(read.used, std::strlen(text)) << text;
    }
}

// 1 + 2^-53 lies halfway between 1 and the next double and rounds to the even 1; anything above
// it, however far down the digits, rounds up.
TEST(CLocaleStrtodTest, DigitsPastTheKeptOnesStillDecideTheRounding) {
    const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
    const double above = 1.0 + 0x1p-52;
    EXPECT_EQ(Read(halfway).value, 1.0);
    // The zeros push the deciding "1" ever further back. Changing the last digit of a text of over
    // 5000 characters must still move the result up by one step.
    for (size_t zeros : {size_t{10}, size_t{800}, size_t{5000}}) {
        const std::string padded = halfway + std::string(zeros, '0');
        SCOPED_TRACE(zeros);
        EXPECT_EQ(Read(padded).value, 1.0);
        EXPECT_EQ(Read(padded + "1").value, above);
        EXPECT_EQ(Read(padded + "1e0").value, above);
        EXPECT_EQ(Read(padded + "1").used, padded.size() + 1);
    }
    // Many integer digits: the dropped ones still count as powers of ten.
    const std::string ones(1000, '1');
    // A thousand ones scaled by 10^-999 is 1.111..., so the integer digits that don't fit must
    // still raise the exponent.
    EXPECT_EQ(Read(ones + "e-999").value, 1.1111111111111112);
    // The 300 hex zeros after the 1 are worth 4 bits each, 1200 in all, which p-1200 cancels
    // exactly.
    EXPECT_EQ(Read("0x" + std::string(300, '0') + "1" + std::string(300, '0') + "p-1200").value,
              1.0);
}

#if !defined(_WIN32)
// Where the system has a strtod_l, every answer must be its answer.
TEST(CLocaleStrtodTest, AgreesWithTheSystemsCLocaleStrtod) {
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    ASSERT_NE(cLocale, static_cast<locale_t>(0));
    // The fixed seed makes each run produce the same texts, so a mismatch can be repeated.
    std::mt19937_64 random(19);
    const char* const pieces[] = {"0",    "1",     "9",    "5", ".", "e",  "E",
                                  "-",    "+",     "x",    "p", "a", "00", "12345678901234567",
                                  "e308", "e-324", "0x1.", " "};
    // Even rounds join one to eight pieces, mostly malformed; odd rounds build an integer of
    // varying length with an exponent from -350 to 349. No piece holds an "n", so no NaN text
    // arises and comparing bits is sound.
    for (int round = 0; round < 200000; ++round) {
        std::string text;
        if (round % 2 == 0) {
            const int count = static_cast<int>(random() % 8) + 1;
            for (int i = 0; i < count; ++i) {
                text += pieces[random() % std::size(pieces)];
            }
        } else {
            // Plain numbers over the whole range, many at the fast path's edge.
            text = std::to_string(random() >> (random() % 64)) + "e" +
                   std::to_string(static_cast<int>(random() % 700) - 350);
        }
        SCOPED_TRACE("text \"" + text + "\"");
        char* end = nullptr;
        errno = 0;
        const double want = strtod_l(text.c_str(), &end, cLocale);
        // This must be saved before Read runs, because Read clears errno.
        const bool wantRange = errno == ERANGE;
        const Reading read = Read(text);
        ASSERT_EQ(read.used, static_cast<size_t>(end - text.c_str()));
        ASSERT_EQ(Bits(read.value), Bits(want));
        ASSERT_EQ(read.rangeError, wantRange);
    }
    freelocale(cLocale);
}
#endif

}  // namespace
}  // namespace Ostrel::Internal
