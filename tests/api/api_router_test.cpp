/*
 * Checks the router that owns function signatures, their records and invokers, and the builder
 * that fills a record in. A signature is registered first, then AddFunction makes a record for it,
 * and a FunctionBuilder writes the path, method and argument declarations into them, keeping its
 * place in the parameter list. The tests read the record and signature directly, with no call
 * dispatched. Copies of a counted handler show when the router lets its invokers go.
 */
#include "api/api_router.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/function_builder.h"
#include "api/route_registration.h"

namespace Ostrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A handler that counts how many copies of it are alive.
struct CountedHandler {
    // Copies of the handler share this token, so use_count is the number of live handlers, the
    // test's own included.
    std::shared_ptr<int> token = std::make_shared<int>(0);
    void operator()(const std::string&) const {}
};

// Registers before adding, as the record is made for the signature. 0 is the parameter the first
// declaration fills, and false says that the function is new, so the builder may write.
FunctionBuilder Builder(ApiRouter& router, const char* name, uint32_t parameterCount) {
    BindingFunctionDescriptor* function = router.RegisterFunction(name, parameterCount);
    return FunctionBuilder(function, 0, false, router.AddFunction(function));
}

TEST(ApiRouterTest, StartsInitialisedAndEmpty) {
    ApiRouter router;
    EXPECT_TRUE(router.IsInitialized());
    EXPECT_THAT(router.GetFunctions(), IsEmpty());
    EXPECT_THAT(router.ExportedContexts(), IsEmpty());
}

TEST(ApiRouterTest, AddsAndFindsRecordsUnderTheirSignatures) {
    ApiRouter router;
    BindingFunctionDescriptor* two = router.RegisterFunction("Two", 2);
    BindingFunctionDescriptor* other = router.RegisterFunction("Other", 0);
    // A signature alone has no record until AddFunction.
    EXPECT_EQ(router.FindFunction(two), nullptr);

    FunctionRecord* record = router.AddFunction(two);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->function, two);
    EXPECT_EQ(record->invoker, nullptr);
    EXPECT_EQ(record->urlTemplate, "");
    EXPECT_EQ(record->method, HttpMethod::None);
    EXPECT_EQ(record->methodName, "");
    EXPECT_THAT(record->locations, ElementsAre(ArgumentLocation::Any, ArgumentLocation::Any));

    EXPECT_EQ(router.FindFunction(two), record);
    EXPECT_EQ(router.FindFunction(other), nullptr);
    // The registry's lookup by name is still there.
    EXPECT_EQ(router.FindFunction(std::string("Two")), two);

    const FunctionRecordMap copy = router.GetFunctions();
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy.at(two), record);
}

TEST(ApiRouterTest, ClearingDeletesInvokersRecordsAndSignatures) {
    CountedHandler handler;
    {
        ApiRouter router;
        Api api{&router, nullptr};
        api.AddRoute<HttpMethod::Get>("/a/{id}", handler).PathArgument("id", "");
        // One copy in each invoker.
        EXPECT_EQ(handler.token.use_count(), 3);

        router.ClearFunctions();
        EXPECT_EQ(handler.token.use_count(), 1);
        EXPECT_THAT(router.GetFunctions(), IsEmpty());
        EXPECT_EQ(router.FindFunction(std::string("GetAById")), nullptr);

        // A cleared router takes new routes, which also leaves something for its destructor to
        // free at the end of the scope.
        api.AddRoute<HttpMethod::Get>("/b", handler);
        EXPECT_EQ(handler.token.use_count(), 3);
    }
    // The destructor clears what is left.
    EXPECT_EQ(handler.token.use_count(), 1);
}

TEST(FunctionBuilderTest, PathDropsOneTrailingSlash) {
    struct Case {
        std::string urlTemplate;
        std::string stored;
    };
    // "/a//" loses one slash and keeps the other, and "/" stays as it is, since dropping its slash
    // would leave an empty path.
    const Case cases[] = {
        {"/", "/"}, {"/a/", "/a"}, {"/a//", "/a/"},     {"/a", "/a"},
        {"", ""},   {"a/", "a"},   {"/{id}/", "/{id}"},
    };
    ApiRouter router;
    for (const Case& c : cases) {
        // The template is part of the name, so each case gets a function of its own.
        FunctionBuilder builder = Builder(router, ("Path" + c.urlTemplate).c_str(), 0);
        builder.Path(c.urlTemplate);
        EXPECT_EQ(builder.Record()->urlTemplate, c.stored) << '"' << c.urlTemplate << '"';
    }
}

TEST(FunctionBuilderTest, MethodReplacesCodeAndName) {
    ApiRouter router;
    FunctionBuilder builder = Builder(router, "M", 0);
    // Set by hand, so that the test can see Method clear it.
    builder.Record()->methodName = "PURGE";
    builder.Method(HttpMethod::Post);
    EXPECT_EQ(builder.Record()->method, HttpMethod::Post);
    EXPECT_EQ(builder.Record()->methodName, "");
    // The numeric overload takes the host's code: 8 becomes Other.
    builder.Method(8u);
    EXPECT_EQ(builder.Record()->method, HttpMethod::Other);
}

TEST(FunctionBuilderTest, DeclarationsSetLocationsAndNamesInParameterOrder) {
    ApiRouter router;
    FunctionBuilder builder = Builder(router, "F", 4);
    const BindingTypeReference exported{BindingTypeKind::UInt32, BindingTypeKind::None, nullptr};
    builder.PathArgument("id", "the id")
        .QueryArgument("repeat", "", &exported)
        .BodyArgument("body", "");
    const FunctionRecord& record = *builder.Record();
    // The fourth parameter was declared by none and keeps Any.
    EXPECT_THAT(record.locations, ElementsAre(ArgumentLocation::Path, ArgumentLocation::Query,
                                              ArgumentLocation::Body, ArgumentLocation::Any));
    const BindingFunctionDescriptor& function = *record.function;
    EXPECT_EQ(function.parameters[0].name, "id");
    EXPECT_EQ(function.parameters[0].description, "the id");
    EXPECT_EQ(function.parameters[1].name, "repeat");
    EXPECT_EQ(function.parameters[1].exportType.kind, BindingTypeKind::UInt32);
    EXPECT_EQ(function.parameters[2].name, "body");
    EXPECT_EQ(builder.Next(), 3u);

    // Declaring past the signature's parameters grows both lists.
    builder.QueryArgument("x", "").QueryArgument("y", "");
    ASSERT_EQ(record.locations.size(), 5u);
    EXPECT_EQ(record.locations[4], ArgumentLocation::Query);
    ASSERT_EQ(function.parameters.size(), 5u);
    EXPECT_EQ(function.parameters[4].name, "y");

    builder.AddTags({"Plugins", "Plugin kiv-loot"});
    EXPECT_THAT(function.tags, ElementsAre("Plugins", "Plugin kiv-loot"));
}

TEST(FunctionBuilderTest, ExistedBuilderChangesNothingButStillAdvances) {
    ApiRouter router;
    FunctionBuilder first = Builder(router, "F", 2);
    first.Path("/first").Method(HttpMethod::Get).PathArgument("id", "").AddTags({"t"});
    FunctionRecord* record = first.Record();

    // true marks the function as already there: writes are dropped, yet each declaration still
    // counts, so two of them bring Next from 0 to 2.
    FunctionBuilder again(record->function, 0, true, record);
    again.Path("/second")
        .Method(HttpMethod::Post)
        .BodyArgument("other", "")
        .QueryArgument("more", "")
        .AddTags({"u"});
    EXPECT_EQ(again.Next(), 2u);
    EXPECT_EQ(record->urlTemplate, "/first");
    EXPECT_EQ(record->method, HttpMethod::Get);
    EXPECT_THAT(record->locations, ElementsAre(ArgumentLocation::Path, ArgumentLocation::Any));
    EXPECT_EQ(record->function->parameters[0].name, "id");
    EXPECT_EQ(record->function->parameters[1].name, "");
    EXPECT_THAT(record->function->tags, ElementsAre("t"));
}

TEST(FunctionBuilderTest, MoveTakesTheRecordOver) {
    ApiRouter router;
    FunctionBuilder source = Builder(router, "F", 1);
    FunctionRecord* record = source.Record();
    source.PathArgument("id", "");

    FunctionBuilder moved = std::move(source);
    EXPECT_EQ(moved.Record(), record);
    // The position moves with the record, so further declarations would go on after id.
    EXPECT_EQ(moved.Next(), 1u);
    EXPECT_EQ(source.Record(), nullptr);  // NOLINT(bugprone-use-after-move)
    // The source now does nothing.
    source.Path("/from-source").Method(HttpMethod::Put);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(record->urlTemplate, "");
    EXPECT_EQ(record->method, HttpMethod::None);

    FunctionBuilder assigned = Builder(router, "G", 0);
    // Assigning over a builder that holds G's record leaves it writing to F's.
    assigned = std::move(moved);
    EXPECT_EQ(assigned.Record(), record);
    assigned.Path("/kept");
    EXPECT_EQ(record->urlTemplate, "/kept");
}

}  // namespace
}  // namespace Ostrel
