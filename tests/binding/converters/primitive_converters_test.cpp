/*
 * Reads BindingProperty values into native bools, integers, floating-point numbers, enums and
 * strings, and writes them back. Most tests hand Check a table of inputs, each with the expected
 * value or the exact error message, and Check runs it through the BindingConverter made for that
 * type. Other tests call BindingCaster directly, where NaN or an earlier error doesn't fit the
 * table. The fixture's registry knows only the enum Binary, so the same tests can also show what
 * happens with a type it doesn't know.
 */
#include "binding/converters/primitive_converters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/binding/value_makers.h"

namespace Ostrel {
namespace {

// The two registered values, 0 and 1, leave numbers such as 2, 7 and -1 free as invalid inputs.
enum class Binary : uint32_t { Zero = 0, One = 1 };
// Kept out of the registry, so values of this type have no names to look up and no descriptor.
enum class Unregistered : int32_t { Some = 3 };

using Testing::Bool;
using Testing::Float;
using Testing::Signed;
using Testing::Unsigned;

// A default-constructed value holds nothing, which the converters report as a missing required
// value. This differs from Text(""), which is a value and reads as 0 for numbers.
BindingProperty Empty() { return {}; }
BindingProperty Text(const char* s) { return Testing::String(s); }
// Pairs a raw number with the static type of E. The number isn't checked against the enumerators,
// so tests can build values such as Enum<Binary>(-1).
template <typename E>
BindingProperty Enum(int32_t n) {
    BindingProperty v;
    v.SetEnum({n, StaticType<E>::Get()});
    return v;
}
// Appending to a fresh value turns it into a collection; the element itself doesn't matter to the
// tests.
BindingProperty Collection() {
    BindingProperty v;
    v.AppendElement().SetSigned(1);
    return v;
}
BindingProperty Blob() { return Testing::Blob({1, 2}); }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One input and what reading it gives: the value, or the exact message.
template <typename T>
struct Case {
    BindingProperty input;
    T expected;
    // Null means that the read has to succeed and give expected.
    const char* error = nullptr;
};

// Builds a row for a failing read. The T{} only fills the expected field: Check compares a failed
// read with T{} itself.
template <typename T>
Case<T> Fails(BindingProperty input, const char* error) {
    return {std::move(input), T{}, error};
}

// GoogleTest builds a new fixture for each test, so registrations made in one test don't reach
// another.
class PrimitiveConverterTest : public testing::Test {
protected:
    void SetUp() override {
        registry_.RegisterType<Binary>("Binary").AddEnumValue("Zero", 0).AddEnumValue("One", 1);
    }

    // Reads every case through the virtual interface a field holds. A failed read stores the
    // type's zero in the native object.
    template <typename T>
    void Check(const std::vector<Case<T>>& cases, BindingTypeDescriptor* type = nullptr) {
        // One converter serves the whole table, so a result that depended on an earlier row would
        // show up as a mismatch.
        std::unique_ptr<BindingConverter> converter = MakeBindingConverter<T>();
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case<T>& c = cases[i];
            SCOPED_TRACE(testing::Message() << "case " << i << ": " << c.input.ToString());
            // The status must be new for each row. A failed status is kept by later reads, so
            // sharing one would make all rows after the first failure fail too.
            BindingResult status;
            // Starting from a value other than zero shows whether a failed read really wrote the
            // zero or just left the object alone.
            T native = Sentinel<T>();
            // A null type stands for a caller without the field's descriptor; the registry is
            // passed in either case.
            converter->FromValue(status, &native, c.input, "m", type, &registry_, 0);
            if (c.error != nullptr) {
                EXPECT_FALSE(status.IsOk());
                // Messages are compared whole, so a change of wording, spacing or number format in
                // a converter has to be repeated in these tables.
                EXPECT_EQ(status.GetErrorMessage(), c.error);
                EXPECT_EQ(native, T{});
            } else {
                EXPECT_TRUE(status.IsOk()) << status.GetErrorMessage();
                EXPECT_EQ(native, c.expected);
            }
        }
    }

    // The value must differ from T{} for each type used: 7 becomes true for bool and an unlisted
    // number for Binary, while a string needs a text of its own.
    template <typename T>
    static T Sentinel() {
        if constexpr (std::is_same_v<T, std::string>) {
            return "sentinel";
        } else {
            return static_cast<T>(7);
        }
    }

    BindingRegistry registry_;
};

TEST_F(PrimitiveConverterTest, Int32) {
    // Floating-point input is truncated toward zero, so 3.9 gives 3 and -3.9 gives -3. An error
    // repeats a text as it was given, which explains the double space after "42 ", but prints a
    // double with six significant digits, so 2147483648.0 appears as 2.14748e+09. An enum value
    // passes as its plain number without a check against its enumerators. Bools, collections and
    // blobs are refused by type, not by content.
    Check<int32_t>({
        {Text(" 42"), 42},
        {Text("0x10"), 16},
        {Text("010"), 8},
        {Text(""), 0},
        {Text("-2147483648"), std::numeric_limits<int32_t>::min()},
        Fails<int32_t>(Text("42 "), "Value 42  for 'm' of type int32 is in an incorrect format"),
        Fails<int32_t>(Text("1.5"), "Value 1.5 for 'm' of type int32 is in an incorrect format"),
        Fails<int32_t>(Text("2147483648"),
                       "Value 2147483648 for 'm' of type int32 is out of range"),
        {Float(3.9), 3},
        {Float(-3.9), -3},
        {Float(2147483647.0), std::numeric_limits<int32_t>::max()},
        Fails<int32_t>(Float(1e10), "Value 1e+10 for 'm' of type int32 is out of range"),
        Fails<int32_t>(Float(kNaN), "Value nan for 'm' of type int32 is out of range"),
        Fails<int32_t>(Float(2147483648.0),
                       "Value 2.14748e+09 for 'm' of type int32 is out of range"),
        {Signed(-7), -7},
        Fails<int32_t>(Signed(-2147483649LL),
                       "Value -2147483649 for 'm' of type int32 is out of range"),
        {Unsigned(5), 5},
        Fails<int32_t>(Unsigned(2147483648u),
                       "Value 2147483648 for 'm' of type int32 is out of range"),
        {Enum<Binary>(-1), -1},
        Fails<int32_t>(Empty(), "A value for 'm' is required."),
        Fails<int32_t>(Bool(true),
                       "Couldn't assign value to 'm' of type int32 because the input "
                       "is of an invalid type bool."),
        Fails<int32_t>(Collection(),
                       "Couldn't assign value to 'm' of type int32 because the "
                       "input is of an invalid type collection."),
        Fails<int32_t>(Blob(),
                       "Couldn't assign value to 'm' of type int32 because the input is "
                       "of an invalid type blob."),
    });
}

TEST_F(PrimitiveConverterTest, Int64AtItsEdges) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // The largest int64_t has no exact double and rounds up to 2^63, so a range check against that
    // rounded limit has to exclude it. The doubles just below 2^63 are 1024 apart, which makes
    // 2^63 - 1024 the last that fits. The lower limit -2^63 is exact and allowed; the next double
    // beyond it is 2048 further down.
    Check<int64_t>({
        {Text("9223372036854775807"), kMax},
        Fails<int64_t>(Text("9223372036854775808"),
                       "Value 9223372036854775808 for 'm' of type int64 is out of range"),
        Fails<int64_t>(Unsigned(9223372036854775808ull),
                       "Value 9223372036854775808 for 'm' of type int64 is out of range"),
        // The largest double below 2^63 converts; 2^63 itself is beyond the range.
        {Float(9223372036854774784.0), 9223372036854774784LL},
        Fails<int64_t>(Float(9223372036854775808.0),
                       "Value 9.22337e+18 for 'm' of type int64 is out of range"),
        {Float(-9223372036854775808.0), kMin},
        Fails<int64_t>(Float(-9223372036854777856.0),
                       "Value -9.22337e+18 for 'm' of type int64 is out of range"),
        Fails<int64_t>(Float(kInf), "Value inf for 'm' of type int64 is out of range"),
    });
}

TEST_F(PrimitiveConverterTest, SmallIntegers) {
    // Narrow types have their own limits: 128 is an ordinary signed number but one too many for
    // int8_t.
    Check<int8_t>({
        {Text("-128"), -128},
        Fails<int8_t>(Signed(128), "Value 128 for 'm' of type int8 is out of range"),
    });
    // The range is checked before the fraction is cut off. 65535.5 would truncate to 65535, yet it
    // lies above the limit and is refused.
    Check<uint16_t>({
        {Float(65535.0), 65535},
        Fails<uint16_t>(Float(65535.5), "Value 65535.5 for 'm' of type uint16 is out of range"),
        Fails<uint16_t>(Text("65536"), "Value 65536 for 'm' of type uint16 is out of range"),
    });
}

TEST_F(PrimitiveConverterTest, UInt32) {
    // Negative input isn't wrapped into the unsigned range, whether it comes as text, signed
    // number, double or enum. The double -0.5 is refused although truncation would give 0, while
    // -0.0 equals zero and passes. In "-1x" the leftover character counts before the sign, so the
    // message speaks of the format and not of the range.
    Check<uint32_t>({
        {Text("4294967295"), 4294967295u},
        {Text("0x10"), 16u},
        Fails<uint32_t>(Text("-1"), "Value -1 for 'm' of type uint32 is out of range"),
        Fails<uint32_t>(Text(" -1"), "Value  -1 for 'm' of type uint32 is out of range"),
        Fails<uint32_t>(Text("4294967296"),
                        "Value 4294967296 for 'm' of type uint32 is out of range"),
        Fails<uint32_t>(Text("-1x"), "Value -1x for 'm' of type uint32 is in an incorrect format"),
        Fails<uint32_t>(Signed(-1), "Value -1 for 'm' of type uint32 is out of range"),
        Fails<uint32_t>(Unsigned(4294967296u),
                        "Value 4294967296 for 'm' of type uint32 is out of range"),
        {Float(4294967295.0), 4294967295u},
        Fails<uint32_t>(Float(4294967295.5),
                        "Value 4.29497e+09 for 'm' of type uint32 is out of range"),
        {Float(-0.0), 0u},
        Fails<uint32_t>(Float(-0.5), "Value -0.5 for 'm' of type uint32 is out of range"),
        Fails<uint32_t>(Float(kNaN), "Value nan for 'm' of type uint32 is out of range"),
        {Enum<Binary>(1), 1u},
        Fails<uint32_t>(Enum<Binary>(-1), "Value -1 for 'm' of type uint32 is out of range"),
        Fails<uint32_t>(Bool(false),
                        "Couldn't assign value to 'm' of type uint32 because the "
                        "input is of an invalid type bool."),
    });
}

TEST_F(PrimitiveConverterTest, UInt64AtItsEdges) {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    // Near 2^64 the doubles are 2048 apart, so 2^64 - 2048 is the largest that fits. The maximum
    // itself rounds up to 2^64 as a double, and that value has to be refused.
    Check<uint64_t>({
        {Text("18446744073709551615"), kMax},
        {Unsigned(kMax), kMax},
        Fails<uint64_t>(Text("18446744073709551616"),
                        "Value 18446744073709551616 for 'm' of type uint64 is out of range"),
        // Leading white space does not hide the sign from the range check.
        Fails<uint64_t>(Text(" -1"), "Value  -1 for 'm' of type uint64 is out of range"),
        Fails<uint64_t>(Signed(-5), "Value -5 for 'm' of type uint64 is out of range"),
        {Float(18446744073709549568.0), 18446744073709549568ull},
        Fails<uint64_t>(Float(18446744073709551616.0),
                        "Value 1.84467e+19 for 'm' of type uint64 is out of range"),
    });
}

TEST_F(PrimitiveConverterTest, Double) {
    constexpr double kMax = std::numeric_limits<double>::max();
    // ReadFloatNumber accepts the text "inf", but the converter refuses infinity from text and
    // from a double alike, with the range message. Integers are converted even where a double
    // can't hold them exactly: the largest uint64_t becomes 2^64. The text for the largest finite
    // double has to pass, which puts the limit itself inside the range.
    Check<double>({
        {Text("1.5"), 1.5},
        {Text(" -2e3"), -2000.0},
        {Text(""), 0.0},
        {Text("1.7976931348623157e308"), kMax},
        Fails<double>(Text("1,5"), "Value 1,5 for 'm' of type double is in an incorrect format"),
        Fails<double>(Text("1e-400"), "Value 1e-400 for 'm' of type double is out of range"),
        Fails<double>(Text("1e400"), "Value 1e400 for 'm' of type double is out of range"),
        Fails<double>(Text("inf"), "Value inf for 'm' of type double is out of range"),
        Fails<double>(Float(kInf), "Value inf for 'm' of type double is out of range"),
        {Float(-0.25), -0.25},
        {Signed(std::numeric_limits<int64_t>::min()), -9223372036854775808.0},
        {Unsigned(std::numeric_limits<uint64_t>::max()), 18446744073709551616.0},
        {Enum<Binary>(-3), -3.0},
        Fails<double>(Bool(true),
                      "Couldn't assign value to 'm' of type double because the input "
                      "is of an invalid type bool."),
    });
}

TEST_F(PrimitiveConverterTest, NotANumberPassesUnchanged) {
    // NaN isn't treated as out of range here, unlike in the integer converters. Check can't test
    // it because NaN compares unequal to itself. The start value 1.0 shows that the read really
    // stores something.
    for (const BindingProperty& input : {Text("nan"), Float(kNaN)}) {
        BindingResult status;
        double native = 1.0;
        BindingCaster<double>::FromValue(status, native, input, "m", nullptr, &registry_);
        EXPECT_TRUE(status.IsOk()) << status.GetErrorMessage();
        EXPECT_TRUE(std::isnan(native));
    }
}

TEST_F(PrimitiveConverterTest, Float) {
    // 1e39 is a normal double but lies beyond the largest float, about 3.4e38. Without the check
    // the narrowing would have no defined result or give infinity. The double is printed as 1e+39,
    // while the text keeps its own spelling.
    Check<float>({
        {Float(1.5), 1.5f},
        {Text("-0.5"), -0.5f},
        Fails<float>(Float(1e39), "Value 1e+39 for 'm' of type float is out of range"),
        Fails<float>(Text("-1e39"), "Value -1e39 for 'm' of type float is out of range"),
    });
}

TEST_F(PrimitiveConverterTest, Bool) {
    // Exactly four spellings are accepted, and case matters. An empty text is a format error here,
    // though the numeric converters read it as 0, and the number 1 is refused although the text
    // "1" is accepted.
    Check<bool>({
        {Bool(true), true},
        {Bool(false), false},
        {Text("true"), true},
        {Text("1"), true},
        {Text("false"), false},
        {Text("0"), false},
        Fails<bool>(Text("TRUE"),
                    "Value TRUE for 'm' of type bool is in an incorrect format. "
                    "Options are \"true\", \"false\", \"1\", \"0\"."),
        Fails<bool>(Text(""),
                    "Value  for 'm' of type bool is in an incorrect format. Options are "
                    "\"true\", \"false\", \"1\", \"0\"."),
        Fails<bool>(Signed(1),
                    "Couldn't assign value to 'm' of type bool because the input is of "
                    "an invalid type signed."),
        Fails<bool>(Empty(), "A value for 'm' is required."),
    });
}

TEST_F(PrimitiveConverterTest, Enum) {
    // Passed as the field's descriptor in the first run. The second run passes null and has to
    // give the same values and messages.
    BindingTypeDescriptor* binary = registry_.FindType("Binary");
    // A text may hold a number in any base the integer reader knows or the exact name of an
    // enumerator; "one" fails because case matters. 4294967297 is 2^32 + 1, so its low 32 bits are
    // 1 and it reads as One. Whatever the way in, the number must be registered: 2 and 7 fit the
    // underlying type but are refused.
    const std::vector<Case<Binary>> cases = {
        {Text("1"), Binary::One},
        {Text("0x1"), Binary::One},
        {Text("One"), Binary::One},
        {Text("Zero"), Binary::Zero},
        {Signed(4294967297LL), Binary::One},  // the low 32 bits decide
        {Unsigned(0), Binary::Zero},
        {Enum<Unregistered>(1), Binary::One},  // the value's own type is not compared
        Fails<Binary>(Signed(2), "2 is not a valid Binary enumeration value for 'm'."),
        Fails<Binary>(Unsigned(7), "7 is not a valid Binary enumeration value for 'm'."),
        Fails<Binary>(Text("one"), "one is not a valid Binary enumeration value for 'm'."),
        // The numeric reading's own message is replaced.
        Fails<Binary>(Text("99999999999999999999"),
                      "99999999999999999999 is not a valid Binary enumeration value for 'm'."),
        Fails<Binary>(Enum<Binary>(-1), "-1 is not a valid Binary enumeration value for 'm'."),
        Fails<Binary>(Float(1.0),
                      "Couldn't assign value to 'm' of enum type because the input "
                      "is of an invalid type float."),
        Fails<Binary>(Empty(), "A value for 'm' is required."),
    };
    Check<Binary>(cases, binary);
    Check<Binary>(cases);  // without the field's descriptor the registry's entry serves
}

TEST_F(PrimitiveConverterTest, String) {
    // An enum value is turned into its registered name, so 1 of Binary gives "One". The same
    // message covers a number without a name and a type the registry doesn't know. Numbers aren't
    // formatted into strings; they are refused.
    Check<std::string>({
        {Text("abc"), "abc"},
        {Text(""), ""},
        {Enum<Binary>(1), "One"},
        Fails<std::string>(Enum<Binary>(7), "7 is not a valid enumeration value for 'm'."),
        Fails<std::string>(Enum<Unregistered>(3), "3 is not a valid enumeration value for 'm'."),
        Fails<std::string>(Signed(1),
                           "Couldn't assign value to 'm' because the input is not a string."),
        Fails<std::string>(Empty(), "A value for 'm' is required."),
    });
}

// The first failure wins: a later assign leaves the message alone and stores the zero.
TEST_F(PrimitiveConverterTest, FailedStatusIsKept) {
    // The text "1" is valid input for each type below, so a zero afterwards can only come from the
    // failed status and not from the input.
    const BindingProperty good = Text("1");
    // The native value comes in by copy and must not be zero, or the check that it was reset would
    // show nothing. Its deduced type has to match the reference in the reading lambda, hence the
    // explicit int32_t{7} and uint64_t{7}.
    auto expectKept = [&](auto native, auto read) {
        BindingResult status;
        status.SetError("earlier");
        read(status, native);
        EXPECT_EQ(status.GetErrorMessage(), "earlier");
        EXPECT_EQ(native, decltype(native){});
    };
    expectKept(true, [&](BindingResult& s, bool& n) {
        BindingCaster<bool>::FromValue(s, n, good, "m", nullptr, &registry_);
    });
    expectKept(int32_t{7}, [&](BindingResult& s, int32_t& n) {
        BindingCaster<int32_t>::FromValue(s, n, good, "m", nullptr, &registry_);
    });
    expectKept(uint64_t{7}, [&](BindingResult& s, uint64_t& n) {
        BindingCaster<uint64_t>::FromValue(s, n, good, "m", nullptr, &registry_);
    });
    expectKept(2.5, [&](BindingResult& s, double& n) {
        BindingCaster<double>::FromValue(s, n, good, "m", nullptr, &registry_);
    });
    // Null is passed for the descriptor; Binary is registered, so an unknown type can't be the
    // cause of the zero.
    expectKept(Binary::One, [&](BindingResult& s, Binary& n) {
        BindingCaster<Binary>::FromValue(s, n, good, "m", nullptr, &registry_);
    });
    expectKept(std::string("x"), [&](BindingResult& s, std::string& n) {
        BindingCaster<std::string>::FromValue(s, n, good, "m", nullptr, &registry_);
    });
}

TEST_F(PrimitiveConverterTest, ToValueResetsAndSetsTheValue) {
    // Starts from a failed result to show that writing clears it. This is the opposite of reading,
    // where an earlier error is kept.
    auto toValue = [&](auto native) {
        BindingResult out;
        out.SetError("stale");
        // The type of the argument selects the converter, so the calls below need exact types such
        // as int8_t{-5}.
        MakeBindingConverter<decltype(native)>()->ToValue(out, &native, nullptr, &registry_, 0, 0);
        EXPECT_TRUE(out.IsOk());
        return out.value;
    };
    EXPECT_EQ(toValue(true), Bool(true));
    EXPECT_EQ(toValue(int32_t{-5}), Signed(-5));
    // Small integers widen to the same signed value as int32_t, so the width of the native type is
    // lost on the way out.
    EXPECT_EQ(toValue(int8_t{-5}), Signed(-5));
    EXPECT_EQ(toValue(uint32_t{4294967295u}), Unsigned(4294967295u));
    EXPECT_EQ(toValue(int64_t{-1}), Signed(-1));
    EXPECT_EQ(toValue(uint64_t{1}), Unsigned(1));
    EXPECT_EQ(toValue(0.5), Float(0.5));
    // 0.5 is exact in both float and double; a number such as 0.1f would widen to something other
    // than 0.1.
    EXPECT_EQ(toValue(0.5f), Float(0.5));
    EXPECT_EQ(toValue(std::string("abc")), Text("abc"));
    // The written value carries the enum's static type beside the number, so a later read into a
    // string can find the name.
    EXPECT_EQ(toValue(Binary::One), Enum<Binary>(1));
}

TEST_F(PrimitiveConverterTest, TypeReferences) {
    using K = BindingTypeKind;
    EXPECT_EQ(BindingCaster<bool>::TypeReference(&registry_).kind, K::Bool);
    EXPECT_EQ(BindingCaster<int32_t>::TypeReference(&registry_).kind, K::Int32);
    EXPECT_EQ(BindingCaster<uint32_t>::TypeReference(&registry_).kind, K::UInt32);
    EXPECT_EQ(BindingCaster<int64_t>::TypeReference(&registry_).kind, K::Int64);
    EXPECT_EQ(BindingCaster<uint64_t>::TypeReference(&registry_).kind, K::UInt64);
    EXPECT_EQ(BindingCaster<double>::TypeReference(&registry_).kind, K::Double);
    EXPECT_EQ(BindingCaster<std::string>::TypeReference(&registry_).kind, K::String);
    // For an enum the kind alone isn't enough, so the reference also points to the registry's own
    // descriptor. A type that isn't registered leaves that pointer null instead of failing.
    BindingTypeReference binary = BindingCaster<Binary>::TypeReference(&registry_);
    EXPECT_EQ(binary.kind, K::Enum);
    EXPECT_EQ(binary.descriptor, registry_.FindType("Binary"));
    EXPECT_EQ(BindingCaster<Unregistered>::TypeReference(&registry_).descriptor, nullptr);
}

}  // namespace
}  // namespace Ostrel
