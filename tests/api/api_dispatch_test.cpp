// Calls go the way the host makes them: through the exported descriptors' callbacks with
// HostRequest records built here, reading back only the HostResponse.

#include "api/api_dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "abi/host_boundary.h"
#include "api/api_export.h"
#include "api/api_router.h"
#include "api/call_result.h"
#include "api/function_record.h"
#include "api/response_encoding.h"
#include "binding/bridge/host_value_conversion.h"
#include "binding/codecs/json_writer.h"
#include "binding/types/static_type.h"
#include "binding/types/type_descriptor.h"
#include "binding/value/binding_property.h"
#include "binding/value/binding_result.h"
#include "common/memory.h"
#include "common/nesting_limit.h"
#include "tests/api/dispatch_fixture.h"
#include "tests/api/host_reply.h"

namespace Ostrel {
namespace {

using namespace Testing;

// The bound arguments as JSON, or the start of the error message (a reader's own text may
// follow its frame). Binding failures set no status.
struct Outcome {
    // Also picks the comparison in ExpectOutcome: a failure is matched by the start of its
    // message, a success by its whole JSON.
    bool fails;
    std::string text;
};

// Fits calls that reach binding. Besides the outcome it wants status 0 and a content type that is
// not null, on failure too, so tests of failures with status 400, 404 or 500 check their replies
// themselves.
void ExpectOutcome(const HostReply& reply, const Outcome& expected, const std::string& label) {
    EXPECT_EQ(reply.failed, expected.fails) << label << ": " << reply.error;
    if (expected.fails) {
        // rfind from position 0 tries offset 0 alone, so it gives 0 for a message that begins with
        // the text and npos for one that holds it further on.
        EXPECT_EQ(reply.error.rfind(expected.text, 0), 0u) << label << ": " << reply.error;
    } else {
        // Compares byte for byte, so the order of keys counts. The expected texts list them in
        // byte order, capitals first: "Token", "flag", "id", "x-id".
        EXPECT_EQ(reply.json, expected.text) << label;
    }
    EXPECT_EQ(reply.status, 0u) << label;
    // A matched call has a content type even when its arguments fail to bind; an unmatched one has
    // none, which UnmatchedCallsAreInvalidFunctions checks.
    EXPECT_FALSE(reply.contentTypeNull) << label;
}

Outcome Bound(const char* json) { return {false, json}; }
Outcome Fails(const char* message) { return {true, message}; }

// Runs through the forms a query argument can take. "flag" shows as false wherever the URL leaves
// it out, while other absent parameters do not appear at all. A list or filter given whole is
// parsed as a document, and a dotted name builds its value element by element.
TEST_F(ApiDispatchTest, BindsPathAndQuery) {
    // Dotted indexes are read with their C prefixes: 0x2 is 2, so "c" lands after a null at 1, and
    // 010 is octal 8, so "x" follows eight nulls. A "+" decodes to a space, which may stand before
    // the "[" of a parsed list; a tab there leaves the value a plain text. The "&" that ends
    // "flag&" starts one more argument, whose name is empty.
    const std::vector<std::pair<const char*, Outcome>> cases = {
        {"/items/7", Bound(R"({"flag":false,"id":"7"})")},
        {"/items/a%20b", Bound(R"({"flag":false,"id":"a b"})")},
        {"/items/7?flag", Bound(R"({"flag":true,"id":"7"})")},
        // The converter reads the text later.
        {"/items/7?flag=false", Bound(R"({"flag":"false","id":"7"})")},
        {"/items/7?count=0x10", Bound(R"({"count":"0x10","flag":false,"id":"7"})")},
        // Optional bools are not defaulted.
        {"/items/7?opt", Bound(R"({"flag":false,"id":"7","opt":true})")},
        {"/items/7?list=%5B1,2%5D", Bound(R"({"flag":false,"id":"7","list":[1,2]})")},
        {"/items/7?list=+%5B1%5D", Bound(R"({"flag":false,"id":"7","list":[1]})")},
        {"/items/7?list=%09%5B1%5D", Bound(R"({"flag":false,"id":"7","list":"\t[1]"})")},
        {"/items/7?filter=---%0Aa:+1", Bound(R"({"filter":{"a":1},"flag":false,"id":"7"})")},
        {"/items/7?filter&list=", Bound(R"({"filter":{},"flag":false,"id":"7","list":[]})")},
        {"/items/7?list.0=a&list.0x2=c", Bound(R"({"flag":false,"id":"7","list":["a",null,"c"]})")},
        {"/items/7?list.010=x",
         Bound(R"({"flag":false,"id":"7","list":[null,null,null,null,null,null,null,null,"x"]})")},
        {"/items/7?filter.name=x&filter.tags.1=t",
         Bound(R"({"filter":{"name":"x","tags":[null,"t"]},"flag":false,"id":"7"})")},
        // Dotted values are never sniffed.
        {"/items/7?list.0=%5B1%5D", Bound(R"({"flag":false,"id":"7","list":["[1]"]})")},

        {"/items/7?flag&", Fails("Unknown argument '' for 'PostItemsById'.")},
        {"/items/7?nope=1", Fails("Unknown argument 'nope' for 'PostItemsById'.")},
        {"/items/7?nope.0=1", Fails("Unknown argument 'nope' for 'PostItemsById'.")},
        {"/items/7?id=8",
         Fails("Argument 'id' for 'PostItemsById' was specified in an invalid location.")},
        {"/items/7?extra=1",
         Fails("Argument 'extra' for 'PostItemsById' was specified in an invalid location.")},
        {"/items/7?count=", Fails("Expected value for argument 'count'.")},
        {"/items/", Fails("Expected value for argument 'id'.")},
        {"/items/7?list.1a=v", Fails("Index 1a is in an incorrect format")},
        {"/items/7?list.0x=v", Fails("Index 0x is in an incorrect format")},
        {"/items/7?list.2147483648=v", Fails("Index 2147483648 is out of range")},
        {"/items/7?list.4294967296=v", Fails("Index 4294967296 is out of range")},
        {"/items/7?list.99999999999999999999999=v",
         Fails("Index 99999999999999999999999 is out of range")},
        // Each index materialises every element before it.
        {"/items/7?list.1048576=v", Fails("Index 1048576 is out of range")},
        {"/items/7?list=%5B1,",
         Fails("Couldn't deserialize JSON value for parameter 'list' of 'PostItemsById': Error: ")},
    };
    for (const auto& [url, outcome] : cases) {
        ExpectOutcome(Call("PostItemsById", kPost, url), outcome, url);
    }
}

// Every ".a" nests the value one object deeper, so the 300 here have to stay above the nesting
// limit; with a limit raised past them the call would bind and the test would fail.
TEST_F(ApiDispatchTest, RefusesDottedPathsDeeperThanValuesNest) {
    std::string deep = "/items/7?filter";
    for (int i = 0; i < 300; ++i) {
        deep += ".a";
    }
    deep += "=x";
    // The whole message is the shared constant. The status stays 0 here, unlike the 400 for too
    // many elements in the next test.
    ExpectOutcome(Call("PostItemsById", kPost, deep.c_str()), Fails(kNestingLimitMessage), "deep");
}

// A few bytes of query can name a million elements per index; the request as a whole may make
// no more than one greatest index's worth, and the call fails as a bad request past that.
TEST_F(ApiDispatchTest, DottedIndexesShareOneElementBudgetPerRequest) {
    // Index 1048575 is the greatest one allowed, and reaching it makes elements 0 to 1048575,
    // which is the whole budget of 1048576. A second index below it then has nothing left, not
    // even for the single element of index 0.
    const std::string tooMany =
        "Index 1048575 makes more than 1048576 elements in the arguments of one request";
    // The third case spends the budget across two parameters: 600001 elements for list and 600001
    // for filter.t make 1200002. In the last case the first index makes 600001 elements, and the
    // other two fall inside them and add none.
    const struct {
        const char* url;
        const char* message;  // null when it binds
    } cases[] = {
        {"/items/7?list.1048575.1048575=x", tooMany.c_str()},
        {"/items/7?list.1048575.0=x", "Index 0 makes more than 1048576 elements"},
        {"/items/7?list.600000=a&filter.t.600000=b", "Index 600000 makes more than"},
        // Elements bound before are not counted again.
        {"/items/7?list.600000=a&list.600000=b&list.300000=c", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const HostReply reply = Call("PostItemsById", kPost, c.url);
        // Checks that the call binds, without comparing the JSON, which would hold 600001
        // elements.
        if (c.message == nullptr) {
            EXPECT_FALSE(reply.failed) << reply.error;
            EXPECT_EQ(reply.status, 0u);
            continue;
        }
        EXPECT_TRUE(reply.failed);
        EXPECT_EQ(reply.error.rfind(c.message, 0), 0u) << reply.error;
        EXPECT_EQ(reply.status, 400u);
    }
}

// A heap that refuses every block above a size, for the calls between install and restore.
struct SmallHeap {
    // The test asks for index 1000000, whose 1000001 elements are within the budget of 1048576.
    // The request therefore gets past the budget check, and it is the heap that refuses: at two
    // bytes or more an element, a block for them all exceeds this size.
    static constexpr uint32_t kLargest = 1u << 20;
    // Limits the size of one block and not the sum of them, so the small allocations of the call,
    // its error message among them, still succeed. A block of exactly kLargest bytes is granted.
    static void* Alloc(uint32_t size, void*) {
        return size > kLargest ? nullptr : std::malloc(size);
    }
    static void Free(void* block, void*) { std::free(block); }
    // A refusal leaves the old block as it was and still owned by the caller, as realloc does when
    // it fails.
    static void* Realloc(void* block, uint32_t size, void*) {
        return size > kLargest ? nullptr : std::realloc(block, size);
    }
    // Copies of any length are granted. strdup takes its memory from malloc, so Free can release
    // them.
    static char* StrDup(const char* text, void*) { return strdup(text); }
};

// On the 32-bit target even the budget can be more than the heap has: the call fails instead of
// ending the host process.
TEST_F(ApiDispatchTest, ElementsTheHeapRefusesFailTheCall) {
    // Stays installed for the one call below. Nothing between here and the restore can leave the
    // test early, so later tests do not run on this heap.
    SetAllocationHooks(SmallHeap::Alloc, SmallHeap::Free, SmallHeap::Realloc, SmallHeap::StrDup,
                       nullptr, nullptr);
    const HostReply reply = Call("PostItemsById", kPost, "/items/7?list.1000000=v");
    // Restored before the checks, so that they no longer depend on the small heap.
    InstallAllocationCounters();
    EXPECT_TRUE(reply.failed);
    EXPECT_EQ(reply.error, "Not enough memory for the elements of index 1000000");
    // The budget gives 400 because the request asks for too much; here the request is within
    // bounds and the memory is missing, hence 500.
    EXPECT_EQ(reply.status, 500u);
}

// The lookup uses the parameter's name in lower case and compares it with the header name as it
// came: parameter "Token" finds "token" but not "Token". When a header comes twice, the later
// value wins.
TEST_F(ApiDispatchTest, BindsHeadersByLowerCasedParameterNames) {
    const std::vector<std::pair<Headers, Outcome>> cases = {
        {{{"x-id", "h"}, {"token", "t"}},
         Bound(R"({"Token":"t","flag":false,"id":"7","x-id":"h"})")},
        // Header names are taken as the host gives them.
        {{{"X-Id", "h"}, {"Token", "t"}}, Bound(R"({"flag":false,"id":"7"})")},
        {{{"x-id", "1"}, {"x-id", "2"}}, Bound(R"({"flag":false,"id":"7","x-id":"2"})")},
        // Only parameters at location any or header look at headers.
        {{{"flag", "1"}, {"extra", "1"}}, Bound(R"({"flag":false,"id":"7"})")},
    };
    for (const auto& [headers, outcome] : cases) {
        // The label is the name of the first header, so each case needs at least one.
        ExpectOutcome(Call("PostItemsById", kPost, "/items/7", headers), outcome,
                      headers.front().first);
    }
}

// Explicit arguments are bound after the URL and headers and replace what those gave: "id" becomes
// "e" although the path says "7". They can also set "extra", which the query is refused for its
// location.
TEST_F(ApiDispatchTest, BindsExplicitArgumentsOverPathQueryAndHeaders) {
    // Unnamed arguments go by position. With the path parameter at 0, these ten take positions 1
    // to 10, and the first nine are accepted. The "10" in the expected message fits the position
    // of the last one (1 + 9) as well as its value.
    const std::vector<NamedArgument> tooMany = {
        {nullptr, "1"}, {nullptr, "2"}, {nullptr, "3"}, {nullptr, "4"}, {nullptr, "5"},
        {nullptr, "6"}, {nullptr, "7"}, {nullptr, "8"}, {nullptr, "9"}, {nullptr, "10"}};
    struct Case {
        const char* url;
        Headers headers;
        std::vector<NamedArgument> arguments;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"/items/7", {}, {{"count", "5"}}, Bound(R"({"count":"5","flag":false,"id":"7"})")},
        {"/items/7?count=1", {}, {{"count", "2"}}, Bound(R"({"count":"2","flag":false,"id":"7"})")},
        {"/items/7",
         {{"token", "h"}},
         {{"Token", "e"}},
         Bound(R"({"Token":"e","flag":false,"id":"7"})")},
        // The location plays no part.
        {"/items/7",
         {},
         {{"id", "e"}, {"extra", "x"}},
         Bound(R"({"extra":"x","flag":false,"id":"e"})")},
        // Positions count after the one path parameter.
        {"/items/7",
         {},
         {{nullptr, "f"}, {nullptr, "3"}},
         Bound(R"({"count":"3","flag":"f","id":"7"})")},
        {"/items/7", {}, {{"nope", "1"}}, Fails("Unknown argument 'nope' for 'PostItemsById'.")},
        {"/items/7", {}, tooMany, Fails("Unknown argument '10' for 'PostItemsById'.")},
        // Explicit arguments are skipped once binding failed.
        {"/items/7?nope=1",
         {},
         {{"nope", "1"}, {"also", "2"}},
         Fails("Unknown argument 'nope' for 'PostItemsById'.")},
    };
    for (const Case& c : cases) {
        ExpectOutcome(Call("PostItemsById", kPost, c.url, c.headers, c.arguments), c.outcome,
                      c.url);
    }
}

// The body wins over an explicit argument for the same parameter: payload "e" becomes [2]. After
// an earlier failure, a body that decodes leaves the first message in place, while one that cannot
// be decoded puts its own there.
TEST_F(ApiDispatchTest, DecodesTheBodyLast) {
    struct Case {
        const char* url;
        std::vector<NamedArgument> arguments;
        const char* contentType;
        std::string body;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"/items/7",
         {},
         "application/json",
         R"({"a":[1]})",
         Bound(R"({"flag":false,"id":"7","payload":{"a":[1]}})")},
        {"/items/7",
         {{"payload", "e"}},
         "application/json",
         "[2]",
         Bound(R"({"flag":false,"id":"7","payload":[2]})")},
        {"/items/7", {}, "text/json", "[1]", Fails("Unsupported body content type")},
        {"/items/7", {}, nullptr, "[1]", Fails("Unsupported body content type")},
        // Decoded even after a failure, whose message it then replaces.
        {"/items/7?nope=1", {}, nullptr, "[1]", Fails("Unsupported body content type")},
        {"/items/7?nope=1",
         {},
         "application/json",
         "[1]",
         Fails("Unknown argument 'nope' for 'PostItemsById'.")},
    };
    for (const Case& c : cases) {
        // The pointer is never null here, so each case sends a body, also the ones without a
        // content type. The label adds the body because most cases share a URL.
        ExpectOutcome(Call("PostItemsById", kPost, c.url, {}, c.arguments, c.contentType, &c.body),
                      c.outcome, c.url + std::string(" ") + c.body);
    }
}

// Mends texts that reached the handler as other ones: a zero byte ended a name wherever it went
// on as a C text, and malformed escapes were read as other bytes. Each is refused with 400.
TEST_F(ApiDispatchTest, RefusesTextsThatAZeroByteOrABadEscapeWouldChange) {
    // These failures set status 400, which ExpectOutcome would reject, so the loop below makes its
    // own checks.
    struct Case {
        const char* url;
        const char* contentType;
        std::string body;
        std::string error;  // its start
    };
    // Offsets count from 0 in the undecoded URL and point at the "%": "/items/" is 7 characters
    // and "WARD_SKIN_7" 11, which gives 18. The MessagePack bodies pass their length, since the
    // constructor would otherwise stop at the zero byte. Their literals are split after \xA3
    // because a hexadecimal escape would take the following "a" as one more digit.
    const std::vector<Case> cases = {
        {"/items/WARD_SKIN_7%00evil", nullptr, "",
         "Escaped zero byte (%00) at offset 18 of the URL, in the path parameter 'id': a text "
         "cannot hold one."},
        {"/items/WARD_SKIN_7%G0", nullptr, "",
         "Malformed percent escape at offset 18 of the URL, in the path parameter 'id': a \"%\" "
         "must be followed by two hexadecimal digits."},
        {"/items/7%", nullptr, "", "Malformed percent escape at offset 8 of the URL"},
        {"/items/7?count=5%00junk", nullptr, "",
         "Escaped zero byte (%00) at offset 16 of the URL, in the query argument 'count'"},
        {"/items/7?flag&count=%ZZ", nullptr, "",
         "Malformed percent escape at offset 20 of the URL, in the query argument 'count'"},
        {"/items/7?list=%5B%22a%5Cu0000b%22%5D", nullptr, "",
         "Couldn't deserialize JSON value for parameter 'list' of 'PostItemsById': Error: A "
         "string or key holds an escaped zero character at offset "},
        {"/items/7", "application/json", R"(["CHEST_generic\u0000x"])",
         "Error: A string or key holds an escaped zero character at offset "},
        {"/items/7", "application/json", R"({"a\u0000b":1})",
         "Error: A string or key holds an escaped zero character at offset "},
        {"/items/7", "application/x-yaml", "- \"CHEST_generic\\0x\"\n",
         "A scalar holds a zero byte. At line: 1 col: 3"},
        {"/items/7", "application/x-msgpack",
         std::string("\x91\xA3"
                     "a\0b",
                     5),
         "MessagePack string at position 2 holds a zero byte."},
        {"/items/7", "application/x-msgpack",
         std::string("\x81\xA3"
                     "a\0b\x01",
                     6),
         "MessagePack string at position 2 holds a zero byte."},
    };
    for (const Case& c : cases) {
        // An empty text stands for no body at all. The URL cases have no content type, and a body
        // without one would put "Unsupported body content type" in place of the message they look
        // for.
        const HostReply reply = Call("PostItemsById", kPost, c.url, {}, {}, c.contentType,
                                     c.body.empty() ? nullptr : &c.body);
        EXPECT_TRUE(reply.failed) << c.url << " " << c.body;
        EXPECT_EQ(reply.error.rfind(c.error, 0), 0u)
            << c.url << " " << c.body << ": " << reply.error;
        EXPECT_EQ(reply.status, 400u) << c.url << " " << c.body;
    }
    // A body's text still ends at its first raw zero byte, as every text of the body does.
    const std::string cut("[\"a\"]\0junk", 10);
    // The ten bytes are five of JSON, the zero byte and four of "junk". The payload comes out as
    // ["a"], so what follows the zero neither reaches the handler nor fails the call.
    EXPECT_EQ(Call("PostItemsById", kPost, "/items/7", {}, {}, "application/json", &cut).json,
              R"({"flag":false,"id":"7","payload":["a"]})");
}

// Fills in the boundary records by hand, to give the argument a value kind of its own choosing.
TEST_F(ApiDispatchTest, ExplicitArgumentThatCannotBeReadFailsTheCall) {
    const HostFunctionDescriptor* get = Descriptor("GetItemsById");
    HostArgumentEntry argument{};
    // Names a parameter the function has, so the failure comes from the value and not from an
    // unknown argument.
    argument.name = "id";
    argument.value.kind = 42;
    HostRequest request{};
    request.method = kGet;
    request.url = "/items/1";
    // Tells the callback which function is called; a request without it ends as "Invalid function"
    // with 404.
    request.context = get->entry.context;
    // The request points at the local entry, which has to outlive the callback.
    request.arguments = &argument;
    request.argumentCount = 1;
    HostResponse response{};
    get->callback(&response, &request);
    // Has to stop the test on null, because the next line builds a std::string from the pointer.
    ASSERT_NE(Value(response.result.error), nullptr);
    // Asks for some message without fixing its wording.
    EXPECT_NE(std::string(response.result.error), "");
    EXPECT_EQ(Value(response.result.failed), 1);
    // Like other binding failures, this one leaves the status to the host.
    EXPECT_EQ(Value(response.status), 0u);
    response.cleanup(&response);
}

TEST_F(ApiDispatchTest, BodyIsIgnoredWithoutABodyParameter) {
    // Not JSON although the content type says so: if the body were decoded, the call would fail
    // instead of giving the id.
    const std::string body = "not json";
    const HostReply reply =
        Call("GetItemsById", kGet, "/items/3", {}, {}, "application/json", &body);
    EXPECT_EQ(reply.json, R"({"id":"3"})");
}

// The method and the whole path must both match the function's own route. A wrong method, a piece
// too many, an unknown method code and a trailing "/" are all answered alike, with 404 and neither
// content type nor headers.
TEST_F(ApiDispatchTest, UnmatchedCallsAreInvalidFunctions) {
    struct Case {
        const char* function;
        uint32_t method;
        const char* url;
    };
    const std::vector<Case> cases = {
        {"PostItemsById", kGet, "/items/7"},
        {"PostItemsById", kPost, "/items/7/more"},
        {"PostItemsById", 9, "/items/7"},
        {"GetPing", kGet, "GetPing/"},
    };
    for (const Case& c : cases) {
        const HostReply reply = Call(c.function, c.method, c.url);
        EXPECT_TRUE(reply.failed) << c.url;
        EXPECT_EQ(reply.error, "Invalid function") << c.url;
        EXPECT_EQ(reply.status, 404u) << c.url;
        EXPECT_TRUE(reply.contentTypeNull) << c.url;
        EXPECT_TRUE(reply.headers.empty()) << c.url;
    }
    // The query is not part of the path: literal routes still match, path parameters stay whole.
    EXPECT_EQ(Call("GetPing", kGet, "GetPing?a=1").error, "Unknown argument 'a' for 'GetPing'.");
    // A bare "?" counts as a query with one argument whose name is empty, so it fails instead of
    // being ignored.
    EXPECT_EQ(Call("GetItemsById", kGet, "/items/5?").error,
              "Unknown argument '' for 'GetItemsById'.");
    // A function of method 0 takes any method, even an unknown code.
    EXPECT_EQ(Call("GetPing", 9, "GetPing").json, "{}");
}

// Methods without a code of their own share code 8 and are told apart by name. The comparison is
// exact, so "purge" does not match "PURGE", and a null name is a mismatch like any other.
TEST_F(ApiDispatchTest, OtherMethodsMatchByName) {
    const HostFunctionDescriptor* purge = Descriptor("PurgeCache");
    ASSERT_NE(purge, nullptr);
    EXPECT_EQ(Value(purge->method), 8u);
    EXPECT_STREQ(Text(purge->methodName), "PURGE");
    struct Case {
        const char* methodName;
        bool matches;
    };
    const std::vector<Case> cases = {{"PURGE", true}, {"purge", false}, {nullptr, false}};
    for (const Case& c : cases) {
        HostRequest request{};
        request.method = 8;
        request.methodName = c.methodName;
        request.url = "/cache";
        request.context = purge->entry.context;
        HostResponse response{};
        purge->callback(&response, &request);
        // Read before cleanup, which releases what the response holds; the reply is still used
        // after it.
        const HostReply reply = ReadHostReply(response);
        response.cleanup(&response);
        EXPECT_EQ(reply.failed, !c.matches) << (c.methodName ? c.methodName : "null");
        // An unmatched call leaves no JSON at all, where a handler without output gives "{}".
        EXPECT_EQ(reply.json, c.matches ? "{}" : "") << (c.methodName ? c.methodName : "null");
    }
}

// Calls the entry function directly with the context left null, so there is no function to look up
// even though the URL names one.
TEST_F(ApiDispatchTest, RequestWithoutContextIsAnInvalidFunction) {
    HostRequest request{};
    request.method = kGet;
    request.url = "GetPing";
    HostResponse response{};
    ApiFunctionEntry(&response, &request);
    EXPECT_STREQ(Text(response.result.error), "Invalid function");
    EXPECT_EQ(Value(response.status), 404u);
    response.cleanup(&response);
}

TEST_F(ApiDispatchTest, ReleasesWhatTheResponseHeldBefore) {
    const HostFunctionDescriptor* ping = Descriptor("GetPing");
    HostRequest request{};
    request.method = kGet;
    request.url = "GetPing";
    request.context = ping->entry.context;
    HostResponse response{};
    // Fills the response with a successful result, so the second call finds something to release.
    ping->callback(&response, &request);
    // The host hands the filled record back for another call: nothing may leak.
    request.url = "nowhere";
    // The same record goes in without a cleanup in between. This URL matches nothing, so the error
    // checked below can only come from the second call and shows that the first result was
    // replaced.
    ping->callback(&response, &request);
    EXPECT_STREQ(Text(response.result.error), "Invalid function");
    // One cleanup is enough for both calls, as the second call has already dealt with the first
    // result.
    response.cleanup(&response);
}

// Calls that shared any state while binding would show each other's ids. Eight threads make 40
// rounds of two calls, 640 in all, and no id is used twice: thread 3 in round 17 has "3-17".
TEST_F(ApiDispatchTest, ConcurrentCallsKeepTheirOwnArguments) {
    constexpr int kThreads = 8;
    constexpr int kCalls = 40;
    // The threads count mismatches here and leave the one expectation to the main thread.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while earlier threads run. The counter is shared
        // by reference and outlives the threads, since they are joined before the test ends.
        threads.emplace_back([this, t, &mismatches] {
            for (int i = 0; i < kCalls; ++i) {
                const std::string id = std::to_string(t) + "-" + std::to_string(i);
                // Puts the id in both the path and the list, so the expected reply for "3-17" has
                // it as "id" and again after a null in "list". A mix-up in either place is
                // noticed.
                const std::string url = "/items/" + id + "?list.1=" + id;
                const HostReply post = Call("PostItemsById", kPost, url.c_str());
                const HostReply get = Call("GetItemsById", kGet, ("/items/" + id).c_str());
                // A failed call is counted as well, because its reply does not hold the expected
                // JSON.
                if (post.json !=
                        R"({"flag":false,"id":")" + id + R"(","list":[null,")" + id + R"("]})" ||
                    get.json != R"({"id":")" + id + R"("})") {
                    ++mismatches;
                }
            }
        });
    }
    // Each thread must be joined before the vector goes away, since destroying a joinable
    // std::thread ends the process. It also makes the count below final.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace Ostrel
