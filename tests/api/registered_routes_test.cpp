// Routes registered the way a plugin registers them, called only through the exported
// descriptors, so the real invokers convert the bound arguments and the results.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "abi/host_boundary.h"
#include "api/api_dispatch.h"
#include "api/api_router.h"
#include "api/call_result.h"
#include "api/function_record.h"
#include "api/response_encoding.h"
#include "api/route_registration.h"
#include "tests/api/host_reply.h"

namespace Ostrel {
namespace {

// Registers four routes as lambdas and calls them by the function names built from method and
// path, such as "GetShopItemsByName" for GET on /shop/items/{name}. GoogleTest makes a new fixture
// for each test, so a changed template or the ping count does not reach the next one.
class RegisteredRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Api api{&router_, &tags_};
        // The lambda's parameter list gives the argument types, and the chained calls name them in
        // the same order; in the POST route below, name comes first and gift second.
        api.AddRoute<HttpMethod::Get>(
               "/shop/items/{name}",
               [](const std::string& name) { return TypedCallResult<std::string>("item " + name); })
            .PathArgument("name", "");
        api.AddRoute<HttpMethod::Post>(
               "/shop/items/{name}",
               [](const std::string& name, bool gift) {
                   TypedCallResult<std::string> result((gift ? "gift " : "") + name);
                   // Set inside the handler, so it reaches the host only if the arguments could be
                   // converted: the "gift=yes" row expects an empty content type.
                   result.contentType = "text/plain";
                   return result;
               })
            .PathArgument("name", "")
            .QueryArgument("gift", "");
        api.AddRoute<HttpMethod::Delete>("/shop/items/{id}",
                                         [](int64_t id) -> CallResult {
                                             if (id == 0) {
                                                 // Even with an empty text the host gets a message,
                                                 // which the table expects to contain "Not found",
                                                 // along with status 404.
                                                 return MakeNotFoundResponse("");
                                             }
                                             // Works on a copy, so the shared EmptyCallResult
                                             // keeps its status of 0 and its empty headers.
                                             CallResult result = EmptyCallResult;
                                             result.Response().status = 204;
                                             result.Response().headers = {{"Removed", "1"}};
                                             return result;
                                         })
            .PathArgument("id", "");
        // The handler returns nothing, so the counter is the only sign that it ran; the reply is a
        // success with an empty value.
        api.AddRoute<HttpMethod::Get>("/shop/ping", [this] { ++pings_; });
        // Runs after the last AddRoute so that all four routes get a descriptor.
        router_.ExportApi(description_);
    }

    // Goes through the descriptor array by index, while EachDescriptorReachesItsOwnFunction
    // follows the linked list. The function is chosen by name, but the method and URL are still
    // sent and have to match its route.
    HostReply Call(const char* function, uint32_t method, const char* url) {
        const HostFunctionDescriptor* chosen = nullptr;
        for (uint32_t i = 0; i < description_.functionCount; ++i) {
            if (std::string(description_.functions[i].entry.name) == function) {
                chosen = &description_.functions[i];
            }
        }
        EXPECT_NE(chosen, nullptr) << function;
        HostRequest request{};
        request.method = method;
        request.url = url;
        request.context = chosen->entry.context;
        HostResponse response{};
        chosen->callback(&response, &request);
        // Has to come before cleanup, because the reply copies texts that the response still
        // holds.
        HostReply reply = ReadHostReply(response);
        response.cleanup(&response);
        return reply;
    }

    ApiRouter router_;
    std::vector<std::string> tags_ = {"Plugins"};
    ApiDescription description_{};
    int pings_ = 0;
};

constexpr uint32_t kDelete = 1;
constexpr uint32_t kGet = 2;
constexpr uint32_t kPost = 6;

TEST_F(RegisteredRoutesTest, ResultsAndFailuresReachTheHost) {
    struct Case {
        const char* function;
        uint32_t method;
        const char* url;
        bool failed;
        std::string text;  // a failure's message is matched as a part
        uint32_t status;
        std::string contentType;
        std::vector<std::string> headers;
    };
    // "a%2Fb" matches as one path segment and is decoded afterwards, so the handler sees "a/b". A
    // bare "?gift" binds true, "gift=false" and a missing gift bind false, and "gift=yes" fails.
    // Integers may be hexadecimal, so "0x10" is accepted, while "12x" fails as a whole instead of
    // being read as 12.
    const std::vector<Case> cases = {
        {"GetShopItemsByName", kGet, "/shop/items/apple", false, "\"item apple\"", 0, "", {}},
        {"GetShopItemsByName", kGet, "/shop/items/a%2Fb", false, "\"item a/b\"", 0, "", {}},
        {"PostShopItemsByName", kPost, "/shop/items/pear", false, "\"pear\"", 0, "text/plain", {}},
        {"PostShopItemsByName",
         kPost,
         "/shop/items/pear?gift",
         false,
         "\"gift pear\"",
         0,
         "text/plain",
         {}},
        {"PostShopItemsByName",
         kPost,
         "/shop/items/pear?gift=false",
         false,
         "\"pear\"",
         0,
         "text/plain",
         {}},
        {"PostShopItemsByName", kPost, "/shop/items/pear?gift=yes", true, "gift", 0, "", {}},
        {"DeleteShopItemsById", kDelete, "/shop/items/5", false, "", 204, "", {"Removed=1"}},
        {"DeleteShopItemsById", kDelete, "/shop/items/0x10", false, "", 204, "", {"Removed=1"}},
        {"DeleteShopItemsById", kDelete, "/shop/items/0", true, "Not found", 404, "", {}},
        {"DeleteShopItemsById", kDelete, "/shop/items/12x", true, "12x", 0, "", {}},
        {"GetShopPing", kGet, "/shop/ping", false, "", 0, "", {}},
    };
    for (const Case& c : cases) {
        const HostReply reply = Call(c.function, c.method, c.url);
        EXPECT_EQ(reply.failed, c.failed) << c.url << ": " << reply.error;
        if (c.failed) {
            // Conversion messages are matched only in part, by the parameter name or the offending
            // text, so their wording may change without breaking the table.
            EXPECT_NE(reply.error.find(c.text), std::string::npos) << c.url << ": " << reply.error;
        } else {
            EXPECT_EQ(reply.json, c.text) << c.url;
        }
        EXPECT_EQ(reply.status, c.status) << c.url;
        EXPECT_EQ(reply.contentType, c.contentType) << c.url;
        EXPECT_EQ(reply.headers, c.headers) << c.url;
    }
    // One row calls /shop/ping, so the handler must have run exactly once.
    EXPECT_EQ(pings_, 1);
}

TEST_F(RegisteredRoutesTest, EachDescriptorReachesItsOwnFunction) {
    ASSERT_EQ(description_.functionCount, 4u);
    std::vector<std::string> names;
    for (const HostFunctionEntry* entry = &description_.functions->entry; entry != nullptr;
         entry = entry->next) {
        // The context is the untyped pointer the host hands back with each call; it has to lead to
        // this router and to the record whose name the entry carries.
        const auto* context = static_cast<const FunctionContext*>(entry->context);
        EXPECT_EQ(context->router, &router_);
        EXPECT_STREQ(context->record->function->name.c_str(), entry->name);
        names.push_back(entry->name);
    }
    // Sorting keeps the comparison independent of the order in which the export links the entries.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DeleteShopItemsById", "GetShopItemsByName",
                                               "GetShopPing", "PostShopItemsByName"}));
}

TEST_F(RegisteredRoutesTest, CallsFollowATemplateChangedAfterTheExport) {
    EXPECT_EQ(Call("GetShopItemsByName", kGet, "/shop/items/apple").json, "\"item apple\"");
    // The template is changed on the router's own record, not on the descriptor, to show that
    // matching reads the record at call time.
    FunctionRecord* record = nullptr;
    for (const auto& [function, found] : router_.GetFunctions()) {
        if (function->name == "GetShopItemsByName") {
            record = found;
        }
    }
    ASSERT_NE(record, nullptr);
    // Shorter than before, so the exported descriptor's text stays in place.
    record->urlTemplate = "/store/{name}";
    // The function is still found under its old name: changing the template does not rebuild the
    // exported name, only the URLs that match.
    EXPECT_EQ(Call("GetShopItemsByName", kGet, "/store/pear").json, "\"item pear\"");
    // The old URL no longer fits the template, so the same descriptor now answers 404 before any
    // handler runs.
    const HostReply old = Call("GetShopItemsByName", kGet, "/shop/items/apple");
    EXPECT_TRUE(old.failed);
    EXPECT_EQ(old.error, "Invalid function");
    EXPECT_EQ(old.status, 404u);
}

struct Shelf {
    std::string name;
    int32_t count = 0;
    std::string note;
    std::vector<int32_t> sizes;
};

// A structure result is written into the members of the one before it, lent to one call at a
// time: each answer, in a row, after a failure or on several threads at once, is its own.
TEST(RegisteredStructRouteTest, EachStructureAnswerIsItsOwn) {
    ApiRouter router;
    router.RegisterType<Shelf>("Shelf")
        .Field("name", &Shelf::name)
        .Field("count", &Shelf::count)
        .Field("note", &Shelf::note)
        .Field("sizes", &Shelf::sizes);
    Api api{&router, nullptr};
    api.AddRoute<HttpMethod::Get>(
           "/shop/shelves/{name}",
           [](const std::string& name) -> TypedCallResult<Shelf> {
               if (name == "none") {
                   return MakeNotFoundResponse("no shelf");
               }
               if (name == "broken") {
                   throw std::runtime_error(name);
               }
               Shelf shelf{
                   name, static_cast<int32_t>(name.size()), name.size() % 2 == 0 ? "even" : "", {}};
               if (name.rfind("big", 0) == 0) {
                   shelf.sizes = {1, 2, 3};
               }
               return shelf;
           })
        .PathArgument("name", "");
    ApiDescription description{};
    router.ExportApi(description);
    ASSERT_EQ(description.functionCount, 1u);
    auto call = [&](const std::string& name) {
        const std::string url = "/shop/shelves/" + name;
        HostRequest request{};
        request.method = kGet;
        request.url = url.c_str();
        request.context = description.functions[0].entry.context;
        HostResponse response{};
        description.functions[0].callback(&response, &request);
        HostReply reply = ReadHostReply(response);
        response.cleanup(&response);
        return reply;
    };
    auto expected = [](const std::string& name) {
        return std::string(R"({"count":)") + std::to_string(name.size()) + R"(,"name":")" + name +
               R"(","note":")" + (name.size() % 2 == 0 ? "even" : "") + R"(","sizes":)" +
               (name.rfind("big", 0) == 0 ? "[1,2,3]" : "[]") + "}";
    };
    for (const char* name :
         {"oak", "pine", "pine", "none", "birch", "big-elm", "ash", "broken", "fir", "none"}) {
        const HostReply reply = call(name);
        if (std::string(name) == "none" || std::string(name) == "broken") {
            EXPECT_TRUE(reply.failed) << name;
            EXPECT_EQ(reply.status, std::string(name) == "none" ? 404u : 500u) << name;
        } else {
            EXPECT_FALSE(reply.failed) << name << ": " << reply.error;
            EXPECT_EQ(reply.json, expected(name));
        }
    }

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                const std::string name = (t % 2 == 0 ? "big" : "") + std::to_string(t * 1000 + i);
                if (call(name).json != expected(name)) {
                    ++mismatches;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(RegisteredRouteExceptionTest, ThrowingHandlerFailsOnlyItsCall) {
    ApiRouter router;
    // No tag list is given here; registration and export work with a null pointer as well.
    Api api{&router, nullptr};
    // A string parameter, so the argument record must still be freed after the throw.
    api.AddRoute<HttpMethod::Get>("/shop/broken/{name}",
                                  [](const std::string& name) -> TypedCallResult<std::string> {
                                      // Throws with the argument as its text, "x" in this call.
                                      // The host must see only the general message and status 500,
                                      // and the exception must not leave the callback.
                                      throw std::runtime_error(name);
                                  })
        .PathArgument("name", "");
    ApiDescription description{};
    router.ExportApi(description);
    ASSERT_EQ(description.functionCount, 1u);

    HostRequest request{};
    request.method = kGet;
    request.url = "/shop/broken/x";
    request.context = description.functions[0].entry.context;
    HostResponse response{};
    description.functions[0].callback(&response, &request);
    const HostResponseCleanup cleanup = response.cleanup;  // packed: copied, never bound
    ASSERT_NE(cleanup, nullptr);
    const HostReply reply = ReadHostReply(response);
    // A failed response owns its error text too, so it is released like any other, after the reply
    // has been copied out.
    cleanup(&response);
    EXPECT_TRUE(reply.failed);
    EXPECT_EQ(reply.error, "Internal server error");
    EXPECT_EQ(reply.status, 500u);
}

// A host that passes no request gets a failed answer, and one that passes no response nothing:
// neither reaches the router.
TEST(RegisteredRouteExceptionTest, MissingRequestOrResponseFailsWithoutACrash) {
    ApiRouter router;
    Api api{&router, nullptr};
    api.AddRoute<HttpMethod::Get>("/shop/ping", []() -> TypedCallResult<std::string> {
        return TypedCallResult<std::string>(std::string("pong"));
    });
    ApiDescription description{};
    router.ExportApi(description);
    ASSERT_EQ(description.functionCount, 1u);
    const HostFunctionCallback callback = description.functions[0].callback;

    HostResponse response{};
    // The response is still filled in, with status 400 and a cleanup function, so the host can
    // release it in the usual way.
    callback(&response, nullptr);
    const HostResponseCleanup cleanup = response.cleanup;
    ASSERT_NE(cleanup, nullptr);
    const HostReply reply = ReadHostReply(response);
    cleanup(&response);
    EXPECT_TRUE(reply.failed);
    EXPECT_EQ(reply.error, "No request");
    EXPECT_EQ(reply.status, 400u);

    // This request is complete and would succeed, so the null response is the only thing out of
    // order. With nowhere to write an answer there is nothing to compare: the test passes if the
    // callback returns.
    HostRequest request{};
    request.method = kGet;
    request.url = "/shop/ping";
    request.context = description.functions[0].entry.context;
    callback(nullptr, &request);
}

}  // namespace
}  // namespace Ostrel
