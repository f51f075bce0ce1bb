/*
 * Checks how typed values become JSON text through a type registry: the compact and the indented
 * layout, and the failure for a type that was not registered.
 */
#include "plugin/serialize_to_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "binding/types/binding_registry.h"

namespace Ostrel {
namespace {

// The last argument is the line break: an empty one gives the compact form, another is written as
// given with four spaces of indent. The lowest int64 is included because a writer that negates it
// first would overflow.
TEST(SerializeToJsonTest, WritesAListOfIntegersCompactOrPretty) {
    BindingRegistry registry;
    const std::vector<int64_t> numbers = {1, -2, std::numeric_limits<int64_t>::min()};
    auto compact = SerializeToJson(numbers, &registry, "");
    ASSERT_TRUE(compact.HasValue());
    EXPECT_EQ(compact.Value(), "[1,-2,-9223372036854775808]");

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
    // The name is taken from the type itself, so the test does not depend on how it is spelled.
    const std::string type = StaticType<NeverRegistered>::Get()->name;
    EXPECT_EQ(std::string(result.GetFailure().Message()),
              "Failed to convert type " + type + " to BindingProperty for serialization");
}

}  // namespace
}  // namespace Ostrel
