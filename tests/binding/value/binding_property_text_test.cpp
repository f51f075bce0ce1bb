/*
 * Checks the text and the unsigned 64-bit integer that a BindingProperty gives for different kinds
 * of content. Tables pair a value, built in place through Make, with its expected result, and a
 * loop runs ToString or AsUInt64 over the rows. Two further tests cover a locale with a decimal
 * comma and floats outside the integer's range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "binding/value/binding_property.h"
#include "tests/common/comma_locale.h"

namespace Ostrel {
namespace {

// The one enumerator is 0, so the stored -2, -1 and 9 match no name and the number itself must
// come through.
enum class Status { Unknown };

// Captureless lambdas convert to this function pointer, so a table row can fill a value in place
// even though the setters need an existing object.
BindingProperty Make(void (*set)(BindingProperty&)) {
    BindingProperty value;
    set(value);
    return value;
}

TEST(BindingPropertyTextTest, ToStringByKind) {
    struct Case {
        BindingProperty value;
        const char* text;
    };
    // An empty blob, an array, an object and an unset value share the empty text, so that text
    // alone does not tell the kind.
    Case cases[] = {
        {Make([](BindingProperty& v) { v.SetBool(1); }), "true"},
        {Make([](BindingProperty& v) { v.SetBool(0); }), "false"},
        {Make([](BindingProperty& v) { v.SetSigned(-5); }), "-5"},
        {Make([](BindingProperty& v) { v.SetSigned(INT64_MIN); }), "-9223372036854775808"},
        {Make([](BindingProperty& v) { v.SetUnsigned(UINT64_MAX); }), "18446744073709551615"},
        {Make([](BindingProperty& v) { v.SetDouble(2); }), "2.000000"},
        {Make([](BindingProperty& v) { v.SetDouble(-1.5); }), "-1.500000"},
        {Make([](BindingProperty& v) { v.SetString("plain"); }), "plain"},
        {Make([](BindingProperty& v) {
             v.SetBlob(std::vector<uint8_t>{'M', 'a', 'n'});
         }),
         "TWFu"},
        {Make([](BindingProperty& v) {
             // Two bytes fill three of the group's four characters, so one "=" pads it; the lone
             // 0xFF below needs two.
             v.SetBlob(std::vector<uint8_t>{'M', 'a'});
         }),
         "TWE="},
        {Make([](BindingProperty& v) { v.SetBlob(std::vector<uint8_t>{0xFF}); }), "/w=="},
        {Make([](BindingProperty& v) { v.SetBlob(std::vector<uint8_t>{}); }), ""},
        {Make([](BindingProperty& v) {
             v.SetEnum({-2, StaticType<Status>::Get()});
         }),
         "-2"},
        {Make([](BindingProperty& v) { v[0].SetSigned(1); }), ""},
        {Make([](BindingProperty& v) { v["a"].SetSigned(1); }), ""},
        {BindingProperty(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.ToString(), c.text);
    }
    BindingProperty huge;
    huge.SetDouble(std::numeric_limits<double>::max());
    // The largest double is about 1.8e308: 309 integer digits, the point and six decimals make 316
    // characters.
    EXPECT_EQ(huge.ToString().size(), 316u);
}

// Where the process's locale writes "," for the decimal point, a float's text still has ".".
class BindingPropertyTextCommaLocaleTest : public Testing::CommaLocaleTest {};

TEST_F(BindingPropertyTextCommaLocaleTest, FloatsKeepTheDecimalPoint) {
    BindingProperty value;
    value.SetDouble(-1.5);
    EXPECT_EQ(value.ToString(), "-1.500000");
}

TEST(BindingPropertyTextTest, AsUInt64ByKind) {
    struct Case {
        BindingProperty value;
        uint64_t expected;
    };
    // Differs from the results of the rows that convert, so an unexpected fallback shows. The text
    // "abc" gives 0 rather than this default, and a prefix picks the base, so "010" is 8.
    constexpr uint64_t kDefault = 77;
    Case cases[] = {
        {Make([](BindingProperty& v) { v.SetBool(1); }), 1},
        {Make([](BindingProperty& v) { v.SetSigned(-1); }), UINT64_MAX},
        {Make([](BindingProperty& v) { v.SetUnsigned(5); }), 5},
        {Make([](BindingProperty& v) { v.SetDouble(3.99); }), 3},
        {Make([](BindingProperty& v) { v.SetDouble(-0.0); }), 0},
        {Make([](BindingProperty& v) { v.SetDouble(18446744073709549568.0); }),
         18446744073709549568u},
        {Make([](BindingProperty& v) { v.SetString("0x10"); }), 16},
        {Make([](BindingProperty& v) { v.SetString("010"); }), 8},
        {Make([](BindingProperty& v) { v.SetString("42"); }), 42},
        {Make([](BindingProperty& v) { v.SetString("abc"); }), 0},
        {Make([](BindingProperty& v) {
             v.SetEnum({-1, StaticType<Status>::Get()});
         }),
         UINT64_MAX},
        {Make([](BindingProperty& v) {
             v.SetEnum({9, StaticType<Status>::Get()});
         }),
         9},
        {Make([](BindingProperty& v) { v.SetBlob(std::vector<uint8_t>{1}); }), kDefault},
        {Make([](BindingProperty& v) { v[0]; }), kDefault},
        {Make([](BindingProperty& v) { v["a"]; }), kDefault},
        {BindingProperty(), kDefault},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.AsUInt64(kDefault), c.expected) << c.value.ToString();
    }
}

// Converting these to an unsigned integer has no defined result, so they give the default.
TEST(BindingPropertyTextTest, AsUInt64OfAFloatOutsideTheRangeGivesTheDefault) {
    // 18446744073709551616.0 is 2^64, the first value past the range; 2^64 - 2048, the largest
    // double below it, still converts in the table above.
    for (double real : {-1.0, -0.5, -1e300, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), 18446744073709551616.0, 1e20}) {
        BindingProperty value;
        value.SetDouble(real);
        EXPECT_EQ(value.AsUInt64(123), 123u) << real;
    }
}

}  // namespace
}  // namespace Ostrel
