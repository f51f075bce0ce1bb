#include "api/query_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ostrel {
namespace {

struct QueryCase {
    const char* query;
    QueryArguments expected;
};

TEST(ParseQueryString, SplitsDecodesAndKeepsTheLastValue) {
    const std::vector<QueryCase> cases = {
        {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"flag", {{"flag", ""}}},
        {"flag=", {{"flag", ""}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"x=1&x=2", {{"x", "2"}}},
        // A trailing "&" and an empty text both leave an empty name behind.
        {"a=1&", {{"a", "1"}, {"", ""}}},
        {"", {{"", ""}}},
        {"na%6De=a+b%20c", {{"name", "a b c"}}},
        {"list.0=a&list.1=b", {{"list.0", "a"}, {"list.1", "b"}}},
        {"%3D=%26", {{"=", "&"}}},
    };
    for (const QueryCase& c : cases) {
        QueryArguments parsed;
        std::string error;
        EXPECT_TRUE(ParseQueryString(parsed, c.query, error)) << c.query;
        EXPECT_EQ(parsed, c.expected) << c.query;
        EXPECT_EQ(error, "") << c.query;
    }
}

TEST(ParseQueryString, AddsToWhatTheMapHolds) {
    QueryArguments parsed = {{"kept", "1"}, {"a", "old"}};
    std::string error;
    EXPECT_TRUE(ParseQueryString(parsed, "a=new", error));
    EXPECT_EQ(parsed, (QueryArguments{{"kept", "1"}, {"a", "new"}}));
}

// Mends query texts that reached the handler as other ones: "repeat=5%00junk" was read as 5.
TEST(ParseQueryString, RefusesMalformedAndZeroEscapesWithTheirOffsetInTheUrl) {
    struct Case {
        const char* query;
        std::string error;
    };
    const Case cases[] = {
        {"repeat=5%00junk",
         "Escaped zero byte (%00) at offset 18 of the URL, in the query argument 'repeat': a text "
         "cannot hold one."},
        {"a=1&re%00peat=5",
         "Escaped zero byte (%00) at offset 16 of the URL, in the name of a query argument: a "
         "text cannot hold one."},
        {"a=1&b=%G0",
         "Malformed percent escape at offset 16 of the URL, in the query argument 'b': a \"%\" "
         "must be followed by two hexadecimal digits."},
        {"x=%4",
         "Malformed percent escape at offset 12 of the URL, in the query argument 'x': a \"%\" "
         "must be followed by two hexadecimal digits."},
    };
    for (const Case& c : cases) {
        QueryArguments parsed;
        std::string error;
        // As for "/some/path?" + query: the query starts at offset 10.
        EXPECT_FALSE(ParseQueryString(parsed, c.query, error, 10)) << c.query;
        EXPECT_EQ(error, c.error) << c.query;
    }
}

}  // namespace
}  // namespace Ostrel
