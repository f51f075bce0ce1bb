/*
 * Holds ReadWholeDouble to the answers of a reference reader, for acceptance as well as for the
 * exact bits of the result. One helper does the comparison, and three tests feed it: a list of
 * edge cases, printed random numbers, and short random strings. The generators have fixed seeds,
 * and the helper puts the text into the trace of a failure, so a failing input can be added to the
 * list.
 */
#include "binding/codecs/internal/yaml_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "binding/converters/number_parsing.h"

namespace Ostrel {
namespace {

// ReadWholeDouble must agree with strtod in every answer and every bit of the value.
void ExpectAsStrtod(const std::string& text) {
    SCOPED_TRACE("text \"" + text + "\"");
    const Internal::NumberRead<double> reference = Internal::ReadFloatNumber(text.c_str());
    // Only leftover characters or an empty text make a refusal the right answer. With another
    // status the text must still be read, and the value is compared as well.
    const bool expected = !text.empty() && reference.status != Internal::NumberReadStatus::Leftover;
    double value = 0;
    const bool read = ReadWholeDouble(text.c_str(), static_cast<uint32_t>(text.size()), value);
    ASSERT_EQ(read, expected);
    if (!read) {
        return;
    }
    // NaNs can differ in sign and payload bits, so being a NaN is enough.
    if (std::isnan(reference.value)) {
        EXPECT_TRUE(std::isnan(value));
        return;
    }
    // Comparing bits instead of values tells -0.0 from 0.0, which == would treat as equal.
    uint64_t want = 0;
    uint64_t got = 0;
    std::memcpy(&want, &reference.value, sizeof want);
    std::memcpy(&got, &value, sizeof got);
    EXPECT_EQ(got, want) << "strtod " << reference.value << ", read " << value;
}

TEST(YamlNumberTest, AgreesWithStrtodOnTheEdgesOfItsForms) {
    // Several entries sit right at a rounding boundary. 9007199254740993 is 2^53 + 1, halfway
    // between two doubles, and goes to the even 9007199254740992. 2.4703282292062327e-324 is just
    // under half the smallest subnormal and becomes 0, while the same text ending in 8 becomes
    // that subnormal. 1.7976931348623158e308 still rounds to the largest double, but the one
    // ending in 9 overflows.
    const char* const texts[] = {
        "",
        "0",
        "-0",
        "+0",
        "7",
        "-7",
        "+7",
        "007",
        "1.",
        "-1.",
        ".5",
        "-.5",
        "+.5",
        ".",
        "-.",
        "+",
        "-",
        "+-1",
        "--1",
        "- 1",
        "1 ",
        " 1",
        "\t-2.5",
        "\n3",
        "1\n",
        "1.5x",
        "1e",
        "1e+",
        "1e-",
        "1E5",
        "1e+5",
        "1e-5",
        "1.e5",
        ".e5",
        ".5e-3",
        "1e5.5",
        "1..2",
        "1.2.3",
        "1_000",
        "0x10",
        "-0x10",
        "0X1F",
        "0x",
        "0xg",
        "0x1p3",
        "0x1.8p1",
        "inf",
        "-inf",
        "+INF",
        "Infinity",
        "infinit",
        "nan",
        "NaN",
        "-nan",
        "nan(123)",
        "nanx",
        "n",
        "no",
        "null",
        "e5",
        "999999999999999",
        "9999999999999999",
        "-999999999999999",
        "9007199254740993",
        "9999999999999999999",
        "10000000000000000000",
        "-9223372036854775809",
        "1e0005",
        // Exactly halfway between two doubles, away from a power of ten of 0: to even.
        "4503599627370496.5",
        "4503599627370497.5",
        "2251799813685248.75",
        "562949953421312.1875",
        "1801439850948199e1",
        "72057594037929e3",
        "922337205e10",
        "5e22",
        "1e23",
        "18446744073709551615",
        "18446744073709551616",
        "123456789012345678901234567890",
        "0.1",
        "0.30000000000000004",
        "-65.613616999999977",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "1e308",
        "1e309",
        "1e999",
        "-1e999",
        "4.9e-324",
        "2.4703282292062328e-324",
        "2.4703282292062327e-324",
        "1e-320",
        "1e-400",
        "-1e-400",
        "2.2250738585072011e-308",
        "6.573528999073205e+31",
        "-3.545792564e+26",
        "0000000000000000000000000001",
        "1.0000000000000000000000000001",
        "00.00e00",
    };
    for (const char* text : texts) {
        ExpectAsStrtod(text);
    }
}

TEST(YamlNumberTest, AgreesWithStrtodOnPrintedDoubles) {
    std::mt19937_64 random(20240611);
    char buffer[64];
    for (int i = 0; i < 20000; ++i) {
        double value = 0;
        // Random bits reach every kind of double, including subnormals, infinities and NaNs, which
        // print as words.
        const uint64_t bits = random();
        std::memcpy(&value, &bits, sizeof value);
        const int digits = static_cast<int>(random() % 17) + 1;
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        ExpectAsStrtod(buffer);
        std::snprintf(buffer, sizeof buffer, "%.17g",
                      std::uniform_real_distribution<double>(-200, 200)(random));
        ExpectAsStrtod(buffer);
        // A decimal exponent from -30 to 29 is joined to digits that may number more than a double
        // can hold, so the reader must round correctly.
        std::snprintf(buffer, sizeof buffer, "%llu.%llue%d",
                      static_cast<unsigned long long>(random() % 100000000000ULL),
                      static_cast<unsigned long long>(random() % 10000000000ULL),
                      static_cast<int>(random() % 60) - 30);
        ExpectAsStrtod(buffer);
        // The shift by 0 to 63 bits varies the length of the integer, from a single digit up to
        // 19, and keeps its sign.
        std::snprintf(buffer, sizeof buffer, "%lld",
                      static_cast<long long>(random()) >> (random() % 64));
        ExpectAsStrtod(buffer);
    }
}

// Short texts over the bytes of the decimal form, in any order, reach every branch of the form.
TEST(YamlNumberTest, AgreesWithStrtodOnScrambledTexts) {
    const char alphabet[] = "0123456789.eE+- x";
    std::mt19937 random(7);
    for (int i = 0; i < 100000; ++i) {
        std::string text(random() % 8 + 1, ' ');
        for (char& c : text) {
            // Subtracting one leaves out the terminator of the alphabet. A zero byte in the text
            // would end it early for the reference, which gets only a pointer, but not for the
            // reader that is given the length.
            c = alphabet[random() % (sizeof alphabet - 1)];
        }
        ExpectAsStrtod(text);
    }
}

}  // namespace
}  // namespace Ostrel
