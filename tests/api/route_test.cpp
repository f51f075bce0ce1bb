#include "api/route.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <regex>
#include <string>
#include <vector>

#include "api/api_request.h"
#include "api/function_record.h"
#include "api/percent_decode.h"

namespace Ostrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

TEST(UrlTemplateToRegexTest, BuildsGroupsAndEscapes) {
    struct Case {
        std::string urlTemplate;
        std::string expression;
        std::vector<std::string> names;
    };
    // A plain parameter becomes a group that stops at the next slash, while "+" or "#" right after
    // the brace gives one that runs across slashes. The "#" form also puts a literal "#" in front
    // of the group, so "/a{#frag}" needs "/a#top" and does not take "/atop".
    const Case cases[] = {
        {"/kiv-loot/v1/player-loot/{lootId}/context-menu",
         "/kiv-loot/v1/player-loot/([^/]*)/context-menu",
         {"lootId"}},
        {"/a/{+rest}", "/a/(.*)", {"rest"}},
        {"/a{#frag}", "/a#(.*)", {"frag"}},
        {"/{a}/{b}", "/([^/]*)/([^/]*)", {"a", "b"}},
        {"/{a+b}", "/([^/]*)", {"a+b"}},  // only right after "{" does "+" switch
        {"/{}", "/([^/]*)", {""}},
        {"^$.*+?()[]|\\{x}", "\\^\\$\\.\\*\\+\\?\\(\\)\\[\\]\\|\\\\([^/]*)", {"x"}},
        {"/-,:=!#&", "/-,:=!#&", {}},  // no other character is escaped
        {"/a/{id", "/a/", {}},         // an unclosed parameter is dropped
    };
    for (const Case& c : cases) {
        // The names come back through this vector, so each case starts with an empty one.
        std::vector<std::string> names;
        EXPECT_EQ(UrlTemplateToRegex(c.urlTemplate, names), c.expression) << c.urlTemplate;
        EXPECT_EQ(names, c.names) << c.urlTemplate;
    }
}

TEST(RouteTest, LiteralRouteMatchesOnlyTheIdenticalUrl) {
    // Match looks at the URL alone in these tests, so the two pointers a route carries can stay
    // null.
    Route route(nullptr, nullptr, "/kiv-loot/v1/player-loot");
    EXPECT_EQ(route.LiteralPath(), "/kiv-loot/v1/player-loot");
    EXPECT_THAT(route.Parameters(), IsEmpty());

    RouteCaptures captures;
    EXPECT_TRUE(route.Match(captures, "/kiv-loot/v1/player-loot"));
    EXPECT_THAT(captures, IsEmpty());
    // Near misses: a trailing slash, another letter case, a missing last letter, a query string
    // and the empty URL. A literal route does not normalize any of these away.
    for (const char* url : {"/kiv-loot/v1/player-loot/", "/kiv-loot/v1/Player-loot",
                            "/kiv-loot/v1/player-loo", "/kiv-loot/v1/player-loot?x=1", ""}) {
        EXPECT_FALSE(route.Match(captures, url)) << url;
    }
}

TEST(RouteTest, TemplateRouteMatchesTheWholeUrlAndDecodes) {
    struct Case {
        std::string urlTemplate;
        std::string url;
        bool matches;
        RouteCaptures captures;
    };
    // Captured text is decoded after matching, and both "%20" and "+" become a space. A query
    // string is not cut off: "/a/x?q=1" puts "x?q=1" into id, because only a slash ends a plain
    // parameter.
    const Case cases[] = {
        {"/a/{id}", "/a/", true, {{"id", ""}}},
        {"/a/{id}", "/a/x%20y", true, {{"id", "x y"}}},
        {"/a/{id}", "/a/x+y", true, {{"id", "x y"}}},
        {"/a/{id}", "/a/x/y", false, {}},
        {"/a/{id}", "/b/x", false, {}},
        {"/a/{id}", "x/a/x", false, {}},  // anchored at the start too
        {"/a/{id}", "/a/x?q=1", true, {{"id", "x?q=1"}}},
        {"/a/{+rest}", "/a/x/y", true, {{"rest", "x/y"}}},
        {"/a/{+rest}", "/a/", true, {{"rest", ""}}},
        {"/a{#frag}", "/a#top", true, {{"frag", "top"}}},
        {"/a{#frag}", "/atop", false, {}},
        {"/a.b/{id}", "/aXb/1", false, {}},  // the dot is literal
        {"/a.b/{id}", "/a.b/1", true, {{"id", "1"}}},
        {"/{x}/{x}", "/1/2", true, {{"x", "2"}}},  // the later one of a name wins
        {"/p/{lootId}/context-menu", "/p/CHEST_1/context-menu", true, {{"lootId", "CHEST_1"}}},
    };
    for (const Case& c : cases) {
        Route route(nullptr, nullptr, c.urlTemplate);
        // A template with parameters reports an empty literal path.
        EXPECT_EQ(route.LiteralPath(), "") << c.urlTemplate;
        RouteCaptures captures;
        EXPECT_EQ(route.Match(captures, c.url), c.matches) << c.urlTemplate << " " << c.url;
        // What captures holds after a failed match is left unchecked, so callers should not rely
        // on it.
        if (c.matches) {
            EXPECT_EQ(captures, c.captures) << c.urlTemplate << " " << c.url;
        }
    }
}

// A parameter that cannot be decoded is no other text: the route says why instead.
TEST(RouteTest, ParameterThatCannotBeDecodedIsRefusedWithItsOffset) {
    Route route(nullptr, nullptr, "/a/{id}/{name}");
    RouteCaptures captures;
    std::string error;
    EXPECT_FALSE(route.Match(captures, "/a/1/x%00y", &error));
    EXPECT_EQ(error,
              "Escaped zero byte (%00) at offset 6 of the URL, in the path parameter 'name': a "
              "text cannot hold one.");
    error.clear();
    EXPECT_FALSE(route.Match(captures, "/a/1/b/c", &error));
    EXPECT_EQ(error, "");  // no match at all
}

// Templates of simple parameters, each followed by the end or a "/", match without their
// expression; they must agree with it on every URL, as the templates that keep it do.
TEST(RouteTest, EveryTemplateAgreesWithItsExpression) {
    const char* templates[] = {
        "/a/{id}",   "/a/{id}/b", "/{x}/{x}",   "/{a}/{b}/c", "/p/{lootId}/context-menu",
        "/{a}/",     "{a}",       "/{}",        "/a}/{x}",    "^$.*+?()[]|\\{x}",
        "/a/{id}x",  "/a/{x}{y}", "/a/{+rest}", "/a{#frag}",  "/a/{id",
        "/a/{i{d}/b"};
    const std::string urls[] = {"",
                                "/",
                                "//",
                                "/a/",
                                "/a/x",
                                "/a/x/",
                                "/a/x/b",
                                "/a/x/b/",
                                "/a/x%20y/b",
                                "/a/x+y",
                                "/a/xx",
                                "/a/x/y",
                                std::string("/a/x\ny\0z", 9),
                                "/1/2",
                                "/1/2/c",
                                "/p/CHEST_1/context-menu",
                                "/p//context-menu",
                                "a",
                                "/q/",
                                "/a}/q",
                                "^$.*+?()[]|\\q",
                                "/a#top",
                                "/a/x%00/b",
                                "/a/%zz",
                                "/1/%4"};
    for (const char* urlTemplate : templates) {
        std::vector<std::string> names;
        const std::regex expression(UrlTemplateToRegex(urlTemplate, names),
                                    std::regex::ECMAScript | std::regex::optimize);
        const Route route(nullptr, nullptr, urlTemplate);
        EXPECT_EQ(route.Parameters(), names) << urlTemplate;
        for (const std::string& url : urls) {
            SCOPED_TRACE(std::string(urlTemplate) + " against " + url);
            std::smatch match;
            bool expected = std::regex_match(url, match, expression);
            RouteCaptures wanted;
            std::string wantedError;
            for (size_t i = 1; expected && i < match.size(); ++i) {
                PercentEscapeError error;
                std::string decoded = PercentDecode(match[i].str(), error);
                if (error.kind != PercentEscapeFault::None) {
                    wantedError =
                        PercentEscapeMessage(error, static_cast<size_t>(match.position(i)),
                                             "the path parameter '" + names[i - 1] + "'");
                    expected = false;
                    break;
                }
                wanted[names[i - 1]] = decoded;
            }
            RouteCaptures captures;
            std::string error;
            EXPECT_EQ(route.Match(captures, url, &error), expected);
            EXPECT_EQ(captures, wanted);
            EXPECT_EQ(error, wantedError);
        }
    }
}

TEST(RouteTest, LongUrlsMatchWithoutExhaustingTheStack) {
    // A matcher that recurses once per character would go 100000 levels deep on this segment.
    const std::string segment(100000, 'x');
    RouteCaptures captures;
    EXPECT_TRUE(Route(nullptr, nullptr, "/a/{+rest}").Match(captures, "/a/" + segment));
    EXPECT_EQ(captures["rest"].size(), segment.size());
    EXPECT_TRUE(Route(nullptr, nullptr, "/a/{id}").Match(captures, "/a/" + segment));
    // The failing case matters as well: "/b" never follows the segment, so a backtracking matcher
    // would try shorter and shorter captures before giving up.
    EXPECT_FALSE(Route(nullptr, nullptr, "/a/{id}/b").Match(captures, "/a/" + segment));
}

// With no parameters in it, the empty template is compared as plain text, so it takes the empty
// URL and nothing longer.
TEST(RouteTest, EmptyTemplateIsALiteralEmptyPath) {
    Route route(nullptr, nullptr, "");
    RouteCaptures captures;
    EXPECT_TRUE(route.Match(captures, ""));
    EXPECT_FALSE(route.Match(captures, "/"));
}

// Routes over records of their own, so the tests can tell which one was taken.
class MatchRoutesTest : public ::testing::Test {
protected:
    FunctionRecord* Record(HttpMethod method, const char* methodName = "") {
        records_.emplace_back();
        records_.back().method = method;
        records_.back().methodName = methodName;
        return &records_.back();
    }

    ApiRequest Request(const std::string& url, HttpMethod method = HttpMethod::Get) {
        ApiRequest request;
        request.url = url;
        request.method = method;
        return request;
    }

    // Routes keep pointers to these records. A deque leaves existing elements in place when it
    // grows at the end, whereas a vector could move them and leave those pointers dangling.
    std::deque<FunctionRecord> records_;
};

TEST_F(MatchRoutesTest, ChecksTheMethodOfEachRoute) {
    FunctionRecord* post = Record(HttpMethod::Post);
    FunctionRecord* any = Record(HttpMethod::None);
    std::vector<Route> routes{Route(nullptr, post, "/a/{id}")};

    // The URL fits the template, so the method alone makes this fail.
    ApiRequest get = Request("/a/1", HttpMethod::Get);
    EXPECT_FALSE(MatchRoutes(get, routes));
    EXPECT_EQ(get.record, nullptr);

    ApiRequest postRequest = Request("/a/1", HttpMethod::Post);
    EXPECT_TRUE(MatchRoutes(postRequest, routes));
    EXPECT_EQ(postRequest.record, post);
    EXPECT_THAT(postRequest.pathParameters, ElementsAre(Pair("id", "1")));

    // A record without a method accepts any code, one that ToHttpMethod made None included.
    routes.emplace_back(nullptr, any, "/a/{id}");
    // The POST route is still first in the list and its URL fits too. It is passed over because
    // its method is not None, and the second route is taken.
    ApiRequest unknown = Request("/a/1", HttpMethod::None);
    EXPECT_TRUE(MatchRoutes(unknown, routes));
    EXPECT_EQ(unknown.record, any);
}

// Other stands for more than one method, so equal codes are not enough: PURGE and LINK share the
// code and differ just in methodName.
TEST_F(MatchRoutesTest, OtherMethodsCompareTheirNames) {
    FunctionRecord* purge = Record(HttpMethod::Other, "PURGE");
    std::vector<Route> routes{Route(nullptr, purge, "/cache")};

    ApiRequest request = Request("/cache", HttpMethod::Other);
    request.methodName = "PURGE";
    EXPECT_TRUE(MatchRoutes(request, routes));

    ApiRequest other = Request("/cache", HttpMethod::Other);
    other.methodName = "LINK";
    EXPECT_FALSE(MatchRoutes(other, routes));
}

TEST_F(MatchRoutesTest, ShorterParametersWinAndTiesKeepTheFirst) {
    FunctionRecord* wide = Record(HttpMethod::Get);
    FunctionRecord* narrow = Record(HttpMethod::Get);
    FunctionRecord* tie = Record(HttpMethod::Get);
    std::vector<Route> routes{Route(nullptr, wide, "/a/{+rest}"),
                              Route(nullptr, narrow, "/a/{x}/{y}"),
                              Route(nullptr, tie, "/a/{y}/{x}")};

    ApiRequest request = Request("/a/bb/c");
    ASSERT_TRUE(MatchRoutes(request, routes));
    // rest is "bb/c" (4), x and y together 3; the third route ties with 3 and loses.
    EXPECT_EQ(request.record, narrow);
    // The captures must come from the winning route alone: no "rest" left over from the first
    // match, and x is "bb", where the tied third route would have given y that text.
    EXPECT_THAT(request.pathParameters, UnorderedElementsAre(Pair("x", "bb"), Pair("y", "c")));
}

TEST_F(MatchRoutesTest, EmptyParameterIsNeverReplacedButLaterRoutesAreTried) {
    FunctionRecord* first = Record(HttpMethod::Get);
    FunctionRecord* second = Record(HttpMethod::Get);
    FunctionRecord* literal = Record(HttpMethod::Get);
    // All three routes fit "/a/". The second captures an empty id as well, and its total of 0 is
    // not less than the first one's 0, so the first stays.
    std::vector<Route> routes{Route(nullptr, first, "/a/{id}"), Route(nullptr, second, "/a/{id}"),
                              Route(nullptr, literal, "/a/")};

    // The literal route comes last and still replaces nothing: the taken route's total is 0.
    ApiRequest request = Request("/a/");
    ASSERT_TRUE(MatchRoutes(request, routes));
    EXPECT_EQ(request.record, first);
    EXPECT_THAT(request.pathParameters, ElementsAre(Pair("id", "")));
}

TEST_F(MatchRoutesTest, LiteralRouteEndsTheSearch) {
    FunctionRecord* literal = Record(HttpMethod::Get);
    FunctionRecord* later = Record(HttpMethod::Get);
    // Both routes fit "/a/b". The template route would capture "b" as id, so the empty parameters
    // below show that it left no trace.
    std::vector<Route> routes{Route(nullptr, literal, "/a/b"), Route(nullptr, later, "/a/{id}")};

    ApiRequest request = Request("/a/b");
    ASSERT_TRUE(MatchRoutes(request, routes));
    EXPECT_EQ(request.record, literal);
    EXPECT_THAT(request.pathParameters, IsEmpty());

    // After a template route that captured text, a literal route wins: it captures none.
    std::vector<Route> reversed{Route(nullptr, later, "/a/{id}"), Route(nullptr, literal, "/a/b")};
    ApiRequest again = Request("/a/b");
    ASSERT_TRUE(MatchRoutes(again, reversed));
    EXPECT_EQ(again.record, literal);
    EXPECT_THAT(again.pathParameters, IsEmpty());
}

TEST_F(MatchRoutesTest, ARouteWhoseParametersCannotBeDecodedIsTakenWithTheRefusal) {
    FunctionRecord* record = Record(HttpMethod::Get);
    std::vector<Route> routes{Route(nullptr, record, "/a/{id}")};
    ApiRequest request = Request("/a/x%G0");
    ASSERT_TRUE(MatchRoutes(request, routes));
    EXPECT_EQ(request.record, record);
    EXPECT_EQ(request.pathError,
              "Malformed percent escape at offset 4 of the URL, in the path parameter 'id': a "
              "\"%\" must be followed by two hexadecimal digits.");
    ApiRequest fine = Request("/a/x");
    ASSERT_TRUE(MatchRoutes(fine, routes));
    EXPECT_EQ(fine.pathError, "");
}

TEST_F(MatchRoutesTest, NoMatchLeavesTheRequestUntouched) {
    FunctionRecord* record = Record(HttpMethod::Get);
    std::vector<Route> routes{Route(nullptr, record, "/a/{id}"), Route(nullptr, record, "/b")};
    ApiRequest request = Request("/c");
    EXPECT_FALSE(MatchRoutes(request, routes));
    EXPECT_EQ(request.function, nullptr);
    EXPECT_EQ(request.record, nullptr);
    EXPECT_THAT(request.pathParameters, IsEmpty());
    // An empty route list is valid input and simply gives no match.
    EXPECT_FALSE(MatchRoutes(request, {}));
}

}  // namespace
}  // namespace Ostrel
