#include "host/value_match.h"

#include <gtest/gtest.h>

#include "tests/host/raw_plugin_fixture.h"

namespace Ostrel::Host {
namespace {

TEST(ValueMatchTest, PointersNameMembersAndElements) {
    const BindingProperty value =
        ParseJsonValue(R"({"a": [10, {"b/c": 1, "d~e": 2}], "": 3, "n": {"0": 4}})");
    struct Case {
        const char* pointer;
        const char* found;  // JSON text, or null when nothing is found
        const char* error;
    };
    const Case cases[] = {
        {"", R"({"":3,"a":[10,{"b/c":1,"d~e":2}],"n":{"0":4}})", ""},
        {"/a/0", "10", ""},
        {"/a/1/b~1c", "1", ""},
        {"/a/1/d~0e", "2", ""},
        {"/", "3", ""},
        {"/n/0", "4", ""},  // an object's member named "0", not an index
        {"/a/2", nullptr, "no element /a/2 (the list has 2)"},
        {"/a/01", nullptr, "/a/01 is no index of a list"},
        {"/a/-1", nullptr, "/a/-1 is no index of a list"},
        {"/a/", nullptr, "/a/ is no index of a list"},
        {"/x", nullptr, "no member /x"},
        {"/a/0/b", nullptr, "no member /a/0/b: what holds it is no object or list"},
        {"a", nullptr, "a JSON pointer starts with \"/\""},
        {"/a~2", nullptr, "a bad \"~\" escape"},
        {"/a~", nullptr, "a bad \"~\" escape"},
    };
    for (const Case& c : cases) {
        std::string error;
        const BindingProperty* found = FindByPointer(value, c.pointer, &error);
        if (c.found == nullptr) {
            EXPECT_EQ(found, nullptr) << c.pointer;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.pointer << ": " << error;
        } else {
            ASSERT_NE(found, nullptr) << c.pointer << ": " << error;
            EXPECT_TRUE(ValuesEqual(*found, ParseJsonValue(c.found))) << c.pointer;
        }
    }
}

TEST(ValueMatchTest, EqualityAndContainment) {
    struct Case {
        const char* actual;
        const char* expected;
        bool equal;
        bool contained;
    };
    const Case cases[] = {
        {"5", "5", true, true},
        {"5", "5.0", true, true},  // the same number whatever its kind
        {"-1", "18446744073709551615", false, false},
        {"5", "\"5\"", false, false},
        {"true", "1", false, false},
        {"null", "null", true, true},
        {R"({"a":1,"b":2})", R"({"b":2,"a":1})", true, true},
        {R"({"a":1,"b":2})", R"({"a":1})", false, true},
        {R"({"a":1})", R"({"a":1,"b":2})", false, false},
        {R"({"a":{"x":1,"y":2}})", R"({"a":{"y":2}})", false, true},
        {R"({"a":{"x":1}})", R"({"a":{"x":2}})", false, false},
        // Lists: the expected elements in the same order, others allowed between.
        {"[1,2,3]", "[1,3]", false, true},
        {"[1,2,3]", "[3,1]", false, false},
        {"[1,2,3]", "[]", false, true},
        {"[1,1]", "[1,1,1]", false, false},
        {R"([{"id":"a","n":1},{"id":"b","n":2}])", R"([{"id":"b"}])", false, true},
        {R"([{"id":"a","n":1}])", R"([{"id":"a","n":2}])", false, false},
        {"[1,2]", "[1,2]", true, true},
        {"[1,2]", "[2,1]", false, false},
        {R"({"a":[1]})", R"({"a":1})", false, false},
        {"1", "[1]", false, false},
    };
    for (const Case& c : cases) {
        const BindingProperty actual = ParseJsonValue(c.actual);
        const BindingProperty expected = ParseJsonValue(c.expected);
        EXPECT_EQ(ValuesEqual(actual, expected), c.equal) << c.actual << " = " << c.expected;
        EXPECT_EQ(ValueContains(actual, expected), c.contained) << c.expected << " in " << c.actual;
    }
}

}  // namespace
}  // namespace Ostrel::Host
