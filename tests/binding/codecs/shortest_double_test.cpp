#include "binding/codecs/internal/shortest_double.h"

#include <gtest/gtest.h>
#include <rapidjson/internal/dtoa.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Ostrel {
namespace {

// The text ends at the returned pointer, so no terminator is needed. The default of 324 places
// leaves room for 5e-324, whose one digit stands in the 324th place.
std::string Write(double value, int maxDecimalPlaces = 324) {
    char buffer[32];
    char* end = Internal::WriteShortestDouble(value, buffer, maxDecimalPlaces);
    return std::string(buffer, end);
}

// The significant digits of a decimal text and where its point falls: value = 0.digits * 10^point.
struct Significant {
    std::string digits;
    int point = 0;
    bool operator==(const Significant&) const = default;
};

// Leading zeros only move the point and trailing zeros are dropped, so "0.001234" and "1.234e-03"
// both give the digits 1234 and the point -2. The sign is skipped here and must be checked
// separately.
Significant SignificantOf(const std::string& text) {
    Significant result;
    int point = 0;
    bool seenPoint = false;
    size_t i = text[0] == '-' ? 1 : 0;
    for (; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] == '.') {
            seenPoint = true;
        } else if (result.digits.empty() && text[i] == '0') {
            point -= seenPoint ? 1 : 0;
        } else {
            result.digits += text[i];
            point += seenPoint ? 0 : 1;
        }
    }
    if (i < text.size()) {
        point += std::stoi(text.substr(i + 1));
    }
    while (!result.digits.empty() && result.digits.back() == '0') {
        result.digits.pop_back();
    }
    result.point = point;
    return result;
}

// The standard library's shortest form, which picks the nearest digits among the shortest.
Significant Expected(double value) {
    char buffer[40];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return SignificantOf(std::string(buffer, written.ptr));
}

TEST(ShortestDoubleTest, LaysOutEachRangeAsTheJsonWriter) {
    struct Case {
        double value;
        int maxDecimalPlaces;
        const char* text;
    };
    // Plain notation has its limits: 1e20 is written out and ends in ".0", while 1e21 takes an
    // exponent. With two places 1.102 loses the zero of 1.10 as well.
    const Case cases[] = {
        {0.0, 324, "0.0"},
        {-0.0, 324, "-0.0"},
        {5.0, 324, "5.0"},
        {-12.5, 324, "-12.5"},
        {0.1, 324, "0.1"},
        {0.1 + 0.2, 324, "0.30000000000000004"},
        {0.001234, 324, "0.001234"},
        {1e-7, 324, "1e-7"},
        {2.5e-8, 324, "2.5e-8"},
        {1e20, 324, "100000000000000000000.0"},
        {1e21, 324, "1e21"},
        {1.234e33, 324, "1.234e33"},
        {9007199254740992.0, 324, "9007199254740992.0"},
        {-65.613616999999977, 324, "-65.61361699999998"},
        {44.697875000000003, 324, "44.697875"},
        {1.7976931348623157e308, 324, "1.7976931348623157e308"},
        {2.2250738585072014e-308, 324, "2.2250738585072014e-308"},
        {5e-324, 324, "5e-324"},
        {1e-323, 324, "1e-323"},
        {1.2345, 2, "1.23"},
        {1.102, 2, "1.1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Write(c.value, c.maxDecimalPlaces), c.text) << c.text;
    }
}

// The layout of RapidJSON's writer from the standard library's shortest digits.
std::string ExpectedLayout(double value, int maxDecimalPlaces) {
    char digits[40];
    const auto written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific);
    const std::string text(digits, written.ptr);
    const size_t e = text.find('e');
    std::string significant = text.substr(0, e);
    significant.erase(std::remove(significant.begin(), significant.end(), '.'), significant.end());
    const int length = static_cast<int>(significant.size());
    const int exponent = std::atoi(text.c_str() + e + 1) - (length - 1);
    char buffer[64] = {};
    std::memcpy(buffer, significant.data(), significant.size());
    return std::string(buffer,
                       rapidjson::internal::Prettify(buffer, length, exponent, maxDecimalPlaces));
}

// A point among the digits is laid out without the layout step where it falls after one to
// eight digits: every count of digits, 1 to 17, with the point after each place it can take,
// and the edges where the layout step takes over again (nine digits before the point, a cut
// fraction, no point).
TEST(ShortestDoubleTest, PointsAmongTheDigitsAreLaidOutAsTheLayoutStepDoes) {
    const std::string digits = "12345678912345678";
    for (int length = 1; length <= 17; ++length) {
        for (int point = 0; point <= length + 1 && point <= 10; ++point) {
            std::string text = digits.substr(0, static_cast<size_t>(length));
            if (point <= length) {
                text.insert(static_cast<size_t>(point), ".");
            }
            const double value = std::strtod(text.c_str(), nullptr);
            for (int maxDecimalPlaces : {324, 3}) {
                EXPECT_EQ(Write(value, maxDecimalPlaces), ExpectedLayout(value, maxDecimalPlaces))
                    << text << " " << maxDecimalPlaces;
                EXPECT_EQ(Write(-value, maxDecimalPlaces),
                          "-" + ExpectedLayout(value, maxDecimalPlaces))
                    << text;
            }
        }
    }
    // Doubles whose shortest digits run to sixteen and seventeen, from random mantissas.
    uint64_t state = 0x2545F4914F6CDD1Du;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
        const double value = unit * std::pow(10.0, static_cast<double>(i % 12 - 2));
        if (value != 0.0) {
            EXPECT_EQ(Write(value), ExpectedLayout(value, 324)) << value;
        }
    }
}

// Every binary exponent, with the mantissas at both ends of it and a spread between: the digits
// are the shortest, and the nearest of those, wherever the power of ten table is read.
TEST(ShortestDoubleTest, GivesTheShortestNearestDigitsForEveryExponent) {
    uint64_t state = 0x9E3779B97F4A7C15u;
    int failures = 0;
    for (uint64_t exponent = 0; exponent < 2047 && failures < 10; ++exponent) {
        for (uint64_t i = 0; i < 48; ++i) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            // Indexes 0 to 7 give the smallest fractions, 8 to 15 give 2^52 - 1 down to 2^52 - 8,
            // and the rest use the upper 52 bits of the state, since the low bits of such a
            // generator repeat quickly.
            const uint64_t fraction =
                i < 8 ? i : (i < 16 ? (uint64_t{1} << 52) - (i - 7) : state >> 12);
            const double value = std::bit_cast<double>((exponent << 52) | fraction);
            // Zero has no significant digits to compare, and its point would differ by layout:
            // "0.0" gives -1 but "0e+00" gives 0.
            if (value == 0.0) {
                continue;
            }
            const std::string text = Write(value);
            if (SignificantOf(text) != Expected(value)) {
                ADD_FAILURE() << text << " for bits " << std::hex << std::bit_cast<uint64_t>(value);
                ++failures;
            }
            EXPECT_EQ(Write(-value), "-" + text);
        }
    }
}

}  // namespace
}  // namespace Ostrel
