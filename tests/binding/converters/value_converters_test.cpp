/*
 * Converts single values between BindingProperty and native types and checks what the target holds
 * afterwards, above all when something fails. The Assign functions take a status that may already
 * carry an error; generic values and optional ints are then not converted. Targets react
 * differently: a generic member is emptied, a string becomes "", and an optional int given no
 * value keeps what it held.
 */
#include "binding/converters/value_converters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "binding/converters/composite_converters.h"
#include "tests/binding/value_makers.h"

namespace Ostrel {
namespace {

using namespace Testing;

TEST(ValueConverterTest, GenericValuesAreCopiedWhole) {
    BindingProperty source = Object({{"a", List({Signed(1), String("x")})}});
    // Starts as an error, so the IsOk check shows that a successful copy clears it.
    BindingResult out = BindingResult::Error("stale");
    BindingPropertyToValue(out, source);
    EXPECT_TRUE(out.IsOk());
    EXPECT_EQ(out.value, source);

    BindingProperty native = String("old");
    BindingResult status;
    AssignBindingProperty(status, native, source);
    EXPECT_TRUE(status.IsOk());
    EXPECT_EQ(native, source);

    // After a failure the member is emptied and nothing is copied.
    status.SetError("earlier");
    AssignBindingProperty(status, native, source);
    EXPECT_TRUE(native.IsEmpty());
}

TEST(ValueConverterTest, AssigningAValueToItselfOrFromInsideItKeepsIt) {
    BindingProperty native = Object({{"inner", Object({{"x", Signed(1)}})}});
    const BindingProperty before = native;
    BindingResult status;
    AssignBindingProperty(status, native, native);
    EXPECT_EQ(native, before);

    // The source lives inside the target, so clearing the target before the value is taken out
    // would destroy what is being assigned.
    AssignBindingProperty(status, native, native.FindMember("inner"));
    EXPECT_TRUE(status.IsOk());
    EXPECT_EQ(native, Object({{"x", Signed(1)}}));
}

TEST(ValueConverterTest, OptionalIntsStayAsTheyWereWithoutAValue) {
    struct Case {
        const char* label;
        BindingProperty input;
        bool failedBefore;
        std::optional<int> expected;
        const char* error;
    };
    // 2147483648 is one more than the largest int32 and gets the range message, not the format
    // one. With the failed status a valid "5" is ignored and the earlier error stays.
    const std::vector<Case> cases = {
        {"empty value", BindingProperty(), false, std::nullopt, ""},
        {"text", String("5"), false, 5, ""},
        {"number", Signed(-7), false, -7, ""},
        {"failed status", String("5"), true, std::nullopt, "earlier"},
        {"bad text", String("abc"), false, std::nullopt,
         "Value abc for 'count' of type int32 is in an incorrect format"},
        {"out of range", Signed(2147483648LL), false, std::nullopt,
         "Value 2147483648 for 'count' of type int32 is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BindingResult status;
        if (c.failedBefore) {
            status.SetError("earlier");
        }
        std::optional<int> out;
        AssignOptionalIntFromValue(status, out, c.input, "count");
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(status.GetErrorMessage(), c.error);
    }
    // An empty value means "leave alone" and not "reset", so the 3 survives.
    std::optional<int> kept = 3;
    BindingResult status;
    AssignOptionalIntFromValue(status, kept, BindingProperty(), "count");
    EXPECT_EQ(kept, 3);
}

TEST(ValueConverterTest, StringsReadTheEmptyTextAfterAFailure) {
    std::string native = "old";
    BindingResult status;
    AssignStringFromValue(status, native, Signed(3), "label", nullptr);
    EXPECT_EQ(status.GetErrorMessage(),
              "Couldn't assign value to 'label' because the input is not a string.");
    EXPECT_EQ(native, "");
}

TEST(ValueConverterTest, ToBindingPropertyMovesOnlyASuccessfulValue) {
    BindingRegistry registry;
    BindingProperty out = String("untouched");
    // Needs no registered types: the registry is fresh, yet a vector of strings converts.
    EXPECT_TRUE(ToBindingProperty(&registry, out, std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(out, List({String("a"), String("b")}));

    struct NotRegistered {
        int x = 0;
    };
    out = String("untouched");
    // The registry doesn't know this struct, so the call returns false and out keeps its old
    // value.
    EXPECT_FALSE(ToBindingProperty(&registry, out, NotRegistered{}));
    EXPECT_EQ(out, String("untouched"));
}

}  // namespace
}  // namespace Ostrel
