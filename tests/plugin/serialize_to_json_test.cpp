/*
 * Checks the text that SerializeToJson makes from native values and the message it gives when a
 * value cannot be converted. Each call first needs the type to convert through the given registry
 * and only then writes JSON, so a failure names the type and yields no text.
 */
#include "plugin/serialize_to_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "binding/types/binding_registry.h"
#include "binding/value/binding_property.h"

namespace Ostrel {
namespace {

TEST(SerializeToJsonTest, WritesAListOfIntegersCompactOrPretty) {
    BindingRegistry registry;
    // The smallest int64_t has no positive counterpart in its type, so a writer that negates first
    // would get its digits wrong.
    const std::vector<int64_t> numbers = {1, -2, std::numeric_limits<int64_t>::min()};
    auto compact = SerializeToJson(numbers, &registry, "");
    ASSERT_TRUE(compact.HasValue());
    EXPECT_EQ(compact.Value(), "[1,-2,-9223372036854775808]");

    // A non-empty last argument is the line break itself, written as given, and each level is
    // indented by four spaces.
    auto pretty = SerializeToJson(numbers, &registry, "\r\n");
    ASSERT_TRUE(pretty.HasValue());
    EXPECT_EQ(pretty.Value(), "[\r\n    1,\r\n    -2,\r\n    -9223372036854775808\r\n]");

    auto none = SerializeToJson(std::vector<int64_t>{}, &registry, nullptr);
    ASSERT_TRUE(none.HasValue());
    EXPECT_EQ(none.Value(), "[]");
}

struct NeverRegistered {
    int32_t x = 0;
};

TEST(SerializeToJsonTest, AValueThatCannotBeBuiltNamesTheType) {
    BindingRegistry registry;
    auto result = SerializeToJson(NeverRegistered{}, &registry, nullptr);
    ASSERT_TRUE(result.IsFailure());
    const std::string type = StaticType<NeverRegistered>::Get()->name;
    EXPECT_EQ(std::string(result.GetFailure().Message()),
              "Failed to convert type " + type + " to BindingProperty for serialization");
}

// A copied value cannot fail, so its full-form name is checked here and not through a failure.
TEST(SerializeToJsonTest, OnlyABindingPropertyIsNamedByItsFullForm) {
    struct Case {
        const char* shown;
        const char* expected;
    };
    // The first row expects the namespace in the name; the others must equal the type's own text,
    // whether registered or not.
    const Case cases[] = {
        {SerializedTypeName<BindingProperty>(), "Ostrel::BindingProperty"},
        {SerializedTypeName<std::vector<int64_t>>(), StaticType<std::vector<int64_t>>::Get()->text},
        {SerializedTypeName<std::vector<std::string>>(),
         StaticType<std::vector<std::string>>::Get()->text},
        {SerializedTypeName<NeverRegistered>(), StaticType<NeverRegistered>::Get()->text},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.shown, c.expected);
    }
}

}  // namespace
}  // namespace Ostrel
