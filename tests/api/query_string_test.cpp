/*
 * Parses query texts into a QueryArguments map and compares the whole map, so a surplus entry
 * fails a case just as a missing one does.
 */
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
    // Splitting comes before decoding: in "%3D=%26" only the bare "=" separates, giving the name
    // "=" and the value "&". Only the first "=" splits, so "a=b=c" gives "b=c".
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
        ParseQueryString(parsed, c.query);
        EXPECT_EQ(parsed, c.expected) << c.query;
    }
}

TEST(ParseQueryString, AddsToWhatTheMapHolds) {
    QueryArguments parsed = {{"kept", "1"}, {"a", "old"}};
    ParseQueryString(parsed, "a=new");
    EXPECT_EQ(parsed, (QueryArguments{{"kept", "1"}, {"a", "new"}}));
}

}  // namespace
}  // namespace Ostrel
