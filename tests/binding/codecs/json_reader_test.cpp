#include "binding/codecs/json_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/nesting_limit.h"

namespace Ostrel {
namespace {

TEST(JsonReaderTest, EmptyOrWhiteTextIsTheEmptyValue) {
    for (const char* text : {"", " \t\r\n ", "\n"}) {
        BindingResult result = ParseJson(text);
        EXPECT_TRUE(result.IsOk()) << text;
        EXPECT_TRUE(result.value.IsEmpty()) << text;
    }
    BindingResult fromNull = ParseJson(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.IsOk());
    EXPECT_TRUE(fromNull.value.IsEmpty());
}

TEST(JsonReaderTest, ScalarsAndTheirKinds) {
    BindingResult result = ParseJson(R"([1, -1, 1.5, true, null, "text", false])");
    ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
    const BindingProperty& array = result.value;
    ASSERT_TRUE(array.IsCollection());
    ASSERT_EQ(array.Size(), 7u);
    EXPECT_EQ(array.GetElement(0).GetType(), BindingPropertyType::Unsigned);
    EXPECT_EQ(array.GetElement(0).GetUnsigned(), 1u);
    EXPECT_EQ(array.GetElement(1).GetType(), BindingPropertyType::Signed);
    EXPECT_EQ(array.GetElement(1).GetSigned(), -1);
    EXPECT_EQ(array.GetElement(2).GetType(), BindingPropertyType::Float);
    EXPECT_EQ(array.GetElement(2).GetDouble(), 1.5);
    EXPECT_EQ(array.GetElement(3).GetType(), BindingPropertyType::Bool);
    EXPECT_EQ(array.GetElement(3).GetBool(), 1);
    // A null element is an element holding the empty value.
    EXPECT_TRUE(array.GetElement(4).IsEmpty());
    EXPECT_EQ(array.GetElement(5).GetString(), "text");
    EXPECT_EQ(array.GetElement(6).GetType(), BindingPropertyType::Bool);
    EXPECT_EQ(array.GetElement(6).GetBool(1), 0);
}

TEST(JsonReaderTest, NumberKindsAtTheEdgesOfTheIntegerRanges) {
    struct Case {
        const char* text;
        BindingPropertyType kind;
        uint64_t unsignedValue;
        int64_t signedValue;
        double floatValue;
    };
    const Case cases[] = {
        {"0", BindingPropertyType::Unsigned, 0, 0, 0},
        {"18446744073709551615", BindingPropertyType::Unsigned, UINT64_MAX, 0, 0},
        {"4294967296", BindingPropertyType::Unsigned, 4294967296u, 0, 0},
        {"-0", BindingPropertyType::Signed, 0, 0, 0},
        {"-2147483649", BindingPropertyType::Signed, 0, -2147483649ll, 0},
        {"-9223372036854775808", BindingPropertyType::Signed, 0, INT64_MIN, 0},
        {"-9223372036854775809", BindingPropertyType::Float, 0, 0, -9223372036854775809.0},
        {"18446744073709551616", BindingPropertyType::Float, 0, 0, 18446744073709551616.0},
        {"1.0", BindingPropertyType::Float, 0, 0, 1.0},
        {"1e2", BindingPropertyType::Float, 0, 0, 100.0},
        {"-2.5E-3", BindingPropertyType::Float, 0, 0, -0.0025},
    };
    for (const Case& c : cases) {
        BindingResult result = ParseJson(c.text);
        ASSERT_TRUE(result.IsOk()) << c.text << ": " << result.GetErrorMessage();
        EXPECT_EQ(result.value.GetType(), c.kind) << c.text;
        EXPECT_EQ(result.value.GetUnsigned(), c.unsignedValue) << c.text;
        EXPECT_EQ(result.value.GetSigned(), c.signedValue) << c.text;
        EXPECT_EQ(result.value.GetDouble(), c.floatValue) << c.text;
    }
}

TEST(JsonReaderTest, StringsAreUnescapedAndCutAtAnEscapedZero) {
    struct Case {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {R"("a\"b\\c\/d\n\t")", "a\"b\\c/d\n\t"},  {R"("\u00e9")", "\xC3\xA9"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"}, {R"("ab\u0000cd")", "ab"},
        {"\"raw \xC3\xA9\"", "raw \xC3\xA9"},
    };
    for (const Case& c : cases) {
        BindingResult result = ParseJson(c.text);
        ASSERT_TRUE(result.IsOk()) << c.text << ": " << result.GetErrorMessage();
        EXPECT_EQ(result.value.GetString(), c.expected) << c.text;
    }
    // A key is cut the same way.
    BindingResult keyed = ParseJson(R"({"k\u0000ey": 1})");
    ASSERT_TRUE(keyed.IsOk());
    EXPECT_TRUE(keyed.value.HasMember("k"));
}

TEST(JsonReaderTest, ObjectsNestAndRepeatedKeysMergeContainers) {
    BindingResult result = ParseJson(R"({
        "scalar": 1, "scalar": "two",
        "list": [1], "list": [2, 3],
        "object": {"x": 1, "y": {"deep": true}}, "object": {"z": 2, "y": {"more": null}},
        "changed": [1], "changed": {"now": 1},
        "nested": [[], {}, [[1]]]
    })");
    ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
    const BindingProperty& root = result.value;
    ASSERT_TRUE(root.IsStructure());
    EXPECT_EQ(root.Size(), 5u);

    EXPECT_EQ(root.FindMember("scalar").GetString(), "two");

    const BindingProperty& list = root.FindMember("list");
    ASSERT_EQ(list.Size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.GetElement(i).GetUnsigned(), i + 1);
    }

    const BindingProperty& object = root.FindMember("object");
    EXPECT_EQ(object.Size(), 3u);
    EXPECT_EQ(object.FindMember("x").GetUnsigned(), 1u);
    EXPECT_EQ(object.FindMember("z").GetUnsigned(), 2u);
    EXPECT_EQ(object.FindMember("y").FindMember("deep").GetBool(), 1);
    // A null member is a member holding the empty value.
    EXPECT_TRUE(object.FindMember("y").HasMember("more"));
    EXPECT_TRUE(object.FindMember("y").FindMember("more").IsEmpty());

    const BindingProperty& changed = root.FindMember("changed");
    ASSERT_TRUE(changed.IsStructure());
    EXPECT_EQ(changed.FindMember("now").GetUnsigned(), 1u);

    const BindingProperty& nested = root.FindMember("nested");
    ASSERT_EQ(nested.Size(), 3u);
    EXPECT_TRUE(nested.GetElement(0).IsCollection());
    EXPECT_EQ(nested.GetElement(0).Size(), 0u);
    EXPECT_TRUE(nested.GetElement(1).IsStructure());
    EXPECT_EQ(nested.GetElement(2).GetElement(0).GetElement(0).GetUnsigned(), 1u);
}

TEST(JsonReaderTest, ErrorsCarryTheReadersTextAndOffset) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"{} x", "Error: The document root must not be followed by other values. at offset 3."},
        {"[1] [2]", "Error: The document root must not be followed by other values. at offset 4."},
        {"[1,]", "Error: Invalid value. at offset 3."},
        {"NaN", "Error: Invalid value. at offset 0."},
        {"[1 2]", "Error: Missing a comma or ']' after an array element. at offset 3."},
        {"{1: 2}", "Error: Missing a name for object member. at offset 1."},
        {R"({"a" 1})", "Error: Missing a colon after a name of object member. at offset 5."},
        {R"({"a": 1 "b": 2})",
         "Error: Missing a comma or '}' after an object member. at offset 8."},
        {R"("\u12G4")", "Error: Incorrect hex digit after \\u escape in string. at offset 1."},
        {R"("\ud83d")", "Error: The surrogate pair in string is invalid. at offset 1."},
        // Escape errors point at the backslash.
        {R"("\x")", "Error: Invalid escape character in string. at offset 1."},
        {R"("open)", "Error: Missing a closing quotation mark in string. at offset 5."},
        // A raw control character is an encoding error, not an escape error.
        {"\"a\x01\"", "Error: Invalid encoding in string. at offset 2."},
        {"[\"\x1f\"]", "Error: Invalid encoding in string. at offset 2."},
        {"1e400", "Error: Number too big to be stored in double. at offset 0."},
        {"1.", "Error: Miss fraction part in number. at offset 2."},
        {"1e", "Error: Miss exponent in number. at offset 2."},
        {"[1] // comment",
         "Error: The document root must not be followed by other values. at offset 4."},
        // Leading white space counts in the offset.
        {"  \n\t[1,]", "Error: Invalid value. at offset 7."},
    };
    for (const Case& c : cases) {
        BindingResult result = ParseJson(c.text);
        EXPECT_FALSE(result.IsOk()) << c.text;
        EXPECT_EQ(result.GetErrorMessage(), c.message) << c.text;
        // The partial tree is dropped: the value holds only the error.
        EXPECT_EQ(result.value.Size(), 1u) << c.text;
    }
}

TEST(JsonReaderTest, StringFormStopsAtTheFirstZeroByte) {
    BindingResult result = ParseJson(std::string("[7]\0 trailing", 13));
    ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
    EXPECT_EQ(result.value.GetElement(0).GetUnsigned(), 7u);
}

std::string Nested(const std::string& open, const std::string& inner, const std::string& close,
                   uint32_t depth) {
    std::string text;
    for (uint32_t i = 0; i < depth; ++i) {
        text += open;
    }
    text += inner;
    for (uint32_t i = 0; i < depth; ++i) {
        text += close;
    }
    return text;
}

TEST(JsonReaderTest, NestingUpToTheLimitIsRead) {
    BindingResult arrays = ParseJson(Nested("[", "1", "]", kMaxNestingDepth));
    ASSERT_TRUE(arrays.IsOk()) << arrays.GetErrorMessage();
    const BindingProperty* level = &arrays.value;
    for (uint32_t i = 1; i < kMaxNestingDepth; ++i) {
        level = &level->GetElement(0);
    }
    EXPECT_EQ(level->GetElement(0).GetUnsigned(), 1u);

    BindingResult objects = ParseJson(Nested("{\"a\":", "1", "}", kMaxNestingDepth));
    EXPECT_TRUE(objects.IsOk()) << objects.GetErrorMessage();
}

TEST(JsonReaderTest, NestingBeyondTheLimitFailsCleanly) {
    const std::string expected = std::string("Error: ") + kNestingLimitMessage + " at offset " +
                                 std::to_string(kMaxNestingDepth + 1) + ".";
    // One level too deep, 100,000 unclosed arrays, and as deep a chain of objects and arrays.
    const std::string texts[] = {
        Nested("[", "", "]", kMaxNestingDepth + 1),
        std::string(100000, '['),
        Nested("[", "", "]", 100000),
    };
    for (const std::string& text : texts) {
        BindingResult result = ParseJson(text);
        EXPECT_FALSE(result.IsOk());
        EXPECT_EQ(result.GetErrorMessage(), expected);
    }

    std::string objects;
    for (uint32_t i = 0; i < 100000; ++i) {
        objects += i % 2 == 0 ? "{\"k\":" : "[";
    }
    BindingResult result = ParseJson(objects);
    EXPECT_FALSE(result.IsOk());
    EXPECT_NE(result.GetErrorMessage().find(kNestingLimitMessage), std::string::npos)
        << result.GetErrorMessage();
}

}  // namespace
}  // namespace Ostrel
