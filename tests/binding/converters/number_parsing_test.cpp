/*
 * Checks the readers that turn a whole text into an int64_t, a uint64_t or a double and report Ok,
 * Leftover or OutOfRange. Three tables cover the plain rules, one for each reader. The last test
 * repeats a few readings while the process uses a decimal comma, to show that the locale has no
 * influence.
 */
#include "binding/converters/number_parsing.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "tests/common/comma_locale.h"

namespace Ostrel::Internal {
namespace {

using S = NumberReadStatus;

TEST(NumberParsingTest, ReadsSignedTextsWholeInBaseZero) {
    struct Case {
        const char* text;
        S status;
        int64_t value;
    };
    // The prefix picks the base: "0x10" is 16 and "010" is octal 8. So "08" stops at the 8, which
    // is no octal digit, and "0x" leaves its "x" behind; both are Leftover. An empty text reads as
    // 0, but a lone space doesn't.
    const Case cases[] = {
        {"42", S::Ok, 42},
        {" \t42", S::Ok, 42},
        {"-42", S::Ok, -42},
        {"+7", S::Ok, 7},
        {"0x10", S::Ok, 16},
        {"0X1f", S::Ok, 31},
        {"010", S::Ok, 8},
        {"", S::Ok, 0},
        {"9223372036854775807", S::Ok, std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", S::Ok, std::numeric_limits<int64_t>::min()},
        {"42 ", S::Leftover, 0},
        {"1.5", S::Leftover, 0},
        {"abc", S::Leftover, 0},
        {" ", S::Leftover, 0},
        {"0x", S::Leftover, 0},
        {"08", S::Leftover, 0},
        {"9223372036854775808", S::OutOfRange, 0},
        {"-9223372036854775809", S::OutOfRange, 0},
        // Leftover characters win over an overflow.
        {"99999999999999999999x", S::Leftover, 0},
    };
    for (const Case& c : cases) {
        NumberRead<int64_t> read = ReadSignedNumber(c.text);
        EXPECT_EQ(read.status, c.status) << '"' << c.text << '"';
        // The value is compared only for Ok; the zeros in the other rows are fillers.
        if (c.status == S::Ok) {
            EXPECT_EQ(read.value, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(NumberParsingTest, ReadsUnsignedTextsAndRefusesEveryMinus) {
    struct Case {
        const char* text;
        S status;
        uint64_t value;
    };
    // A minus in front of digits is OutOfRange, even for "-0". Without digits behind it, as in "-"
    // or " -x", the text is no number at all and gives Leftover.
    const Case cases[] = {
        {"18446744073709551615", S::Ok, std::numeric_limits<uint64_t>::max()},
        {"0xFF", S::Ok, 255},
        {"+1", S::Ok, 1},
        {"", S::Ok, 0},
        {"18446744073709551616", S::OutOfRange, 0},
        {"-1", S::OutOfRange, 0},
        {" -1", S::OutOfRange, 0},  // strtoull would wrap this to the largest value
        {"\n\t-0", S::OutOfRange, 0},
        {"-", S::Leftover, 0},
        {"1-", S::Leftover, 0},
        {" -x", S::Leftover, 0},
    };
    for (const Case& c : cases) {
        NumberRead<uint64_t> read = ReadUnsignedNumber(c.text);
        EXPECT_EQ(read.status, c.status) << '"' << c.text << '"';
        if (c.status == S::Ok) {
            EXPECT_EQ(read.value, c.value) << '"' << c.text << '"';
        }
    }
}

TEST(NumberParsingTest, ReadsFloatTexts) {
    struct Case {
        const char* text;
        S status;
        double value;
    };
    // Underflow counts as OutOfRange just like overflow, so "1e-400" isn't quietly read as 0.
    // Infinity is accepted when it is spelled out, but not when a finite text overflows to it.
    const Case cases[] = {
        {"1.5", S::Ok, 1.5},
        {" -2e3", S::Ok, -2000.0},
        {"0x1p4", S::Ok, 16.0},
        {"", S::Ok, 0.0},
        {"inf", S::Ok, std::numeric_limits<double>::infinity()},
        {"1,5", S::Leftover, 0.0},
        {"1.5 ", S::Leftover, 0.0},
        {"1e-400", S::OutOfRange, 0.0},
        {"1e400", S::OutOfRange, 0.0},
    };
    for (const Case& c : cases) {
        NumberRead<double> read = ReadFloatNumber(c.text);
        EXPECT_EQ(read.status, c.status) << '"' << c.text << '"';
        if (c.status == S::Ok) {
            EXPECT_EQ(read.value, c.value) << '"' << c.text << '"';
        }
    }
    // Kept out of the table because NaN compares unequal to itself.
    NumberRead<double> nan = ReadFloatNumber("nan");
    EXPECT_EQ(nan.status, S::Ok);
    EXPECT_TRUE(std::isnan(nan.value));
}

using Ostrel::Testing::CommaLocaleTest;

TEST_F(CommaLocaleTest, NumbersAreReadInTheCLocale) {
    // Without a decimal comma in force the readings below would prove nothing, so the test stops
    // here if the locale isn't active.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    // The process's own strtod now stops at the ".", ours does not.
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.0);

    NumberRead<double> point = ReadFloatNumber("1.5");
    EXPECT_EQ(point.status, S::Ok);
    EXPECT_EQ(point.value, 1.5);
    EXPECT_EQ(ReadFloatNumber("1,5").status, S::Leftover);
    EXPECT_EQ(ReadFloatNumber("-2.5e-3").value, -2.5e-3);
    // A locale with a decimal comma may use the point to group thousands. The integer readers must
    // still stop at it instead of reading 1000.
    EXPECT_EQ(ReadSignedNumber("1.000").status, S::Leftover);
    EXPECT_EQ(ReadUnsignedNumber("1.000").status, S::Leftover);
}

}  // namespace
}  // namespace Ostrel::Internal
