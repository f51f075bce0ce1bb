/*
 * Tests how a C++ handler registered for a URL becomes a callable function in the router. AddRoute
 * derives a function name from the method and the path, reads the parameter and result types off
 * the handler, and leaves a signature descriptor and a router record, each with an invoker. The
 * tests look functions up by that derived name, inspect both parts, and run some handlers through
 * the record's invoker. Types have to be registered before the routes that return them, and a name
 * that is already registered keeps its first handler.
 */
#include "api/route_registration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/api_router.h"
#include "api/call_result.h"
#include "tests/api/loot_shapes.h"

namespace Ostrel {
namespace {

using namespace Testing;
using ::testing::ElementsAre;

// Gives each test a fresh router, so functions registered by one test cannot be found by another.
class RouteRegistrationTest : public ::testing::Test {
protected:
    // The shapes go in before any test adds a route, because a result's type descriptor is looked
    // up when the route is registered.
    void SetUp() override { RegisterShapes(router_); }

    BindingTypeDescriptor* Type(const char* name) { return router_.FindType(name); }

    // The value a registered function's router invoker makes from the argument values.
    CallResult Call(const std::string& functionName, std::vector<BindingProperty> values = {}) {
        // Two overloads are chained here: the inner one turns the name into a signature
        // descriptor, the outer one turns that descriptor into the router record.
        FunctionRecord* record = router_.FindFunction(router_.FindFunction(functionName));
        CallResult result;
        if (record == nullptr || record->invoker == nullptr) {
            result.SetError("no such function");
            return result;
        }
        // Parsing reports failure through result, not through the returned pointer. The handler
        // therefore runs only while result is still ok, but the arguments go back to the invoker
        // on both paths.
        void* arguments = record->invoker->ParseArguments(result, values, 0);
        if (result.IsOk()) {
            record->invoker->Invoke(result, nullptr, arguments, 0);
        }
        record->invoker->DeleteArguments(arguments);
        return result;
    }

    ApiRouter router_;
    const std::vector<std::string> tags_{"Plugins", "Plugin kiv-loot"};
    // Built from pointers to the two members above, so it must stay declared after them: members
    // are constructed in declaration order and destroyed in reverse.
    Api api_{&router_, &tags_};
};

TEST_F(RouteRegistrationTest, RegistersSignatureRecordAndBothInvokers) {
    FunctionBuilder builder = api_.AddRoute<HttpMethod::Get>(
        "/kiv-loot/v1/player-loot/{lootId}/", [](const std::string& lootId) {
            return TypedCallResult<Loot>(Loot{lootId, 1});
        });
    // A lambda's type carries no parameter names, so the name and the path location checked below
    // come from this call.
    builder.PathArgument("lootId", "The loot id");
    EXPECT_FALSE(builder.Existed());

    // The name is the method followed by the path parts in capitals, with dashes and slashes
    // dropped and a parameter written as By plus its name. So "/kiv-loot/v1/player-loot/{lootId}/"
    // gives KivLoot, V1, PlayerLoot and ByLootId after Get.
    BindingFunctionDescriptor* function =
        router_.FindFunction(std::string("GetKivLootV1PlayerLootByLootId"));
    ASSERT_NE(function, nullptr);
    EXPECT_NE(function->invoker, nullptr);
    EXPECT_EQ(function->description, "");
    EXPECT_THAT(function->tags, ElementsAre("Plugins", "Plugin kiv-loot"));
    ASSERT_EQ(function->parameters.size(), 1u);
    EXPECT_EQ(function->parameters[0].name, "lootId");

    // Looking the record up through the descriptor must lead to the same object the builder holds,
    // which ties the two halves of the registration together.
    FunctionRecord* record = router_.FindFunction(function);
    ASSERT_EQ(record, builder.Record());
    ASSERT_NE(record->invoker, nullptr);
    EXPECT_EQ(record->invoker->Record(), record);
    EXPECT_EQ(record->invoker->Router(), &router_);
    EXPECT_EQ(record->urlTemplate, "/kiv-loot/v1/player-loot/{lootId}");
    EXPECT_EQ(record->method, HttpMethod::Get);
    EXPECT_THAT(record->locations, ElementsAre(ArgumentLocation::Path));

    std::vector<BindingProperty> values(1);
    values[0].SetString("CHEST_1");
    const CallResult result = Call("GetKivLootV1PlayerLootByLootId", std::move(values));
    ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
    EXPECT_EQ(result.value.value.FindMember("lootId").GetString(), "CHEST_1");
}

TEST_F(RouteRegistrationTest, TypeReferencesFollowTheHandlerSignature) {
    // One row per route: elementKind is None unless the result is a container, and descriptor
    // names the structure of the result or of its elements, or is null when there is none.
    struct Expected {
        const char* name;
        BindingTypeKind kind;
        BindingTypeKind elementKind;
        const char* descriptor;
    };
    // Takes a const reference, a value and an optional in one signature, to show that the
    // reference is dropped and the optional is unwrapped into a flag.
    api_.AddRoute<HttpMethod::Post>(
        "/craft", [](const std::string&, std::vector<std::string>, std::optional<int32_t>) {
            return TypedCallResult<LootUpdate>();
        });
    api_.AddRoute<HttpMethod::Get>("/map", [] { return TypedCallResult<LootMap>(); });
    api_.AddRoute<HttpMethod::Get>(
        "/by-id", [] { return TypedCallResult<std::unordered_map<std::string, Loot>>(); });
    api_.AddRoute<HttpMethod::Get>("/list", [] { return TypedCallResult<std::vector<Loot>>(); });
    api_.AddRoute<HttpMethod::Get>("/names",
                                   [] { return TypedCallResult<std::vector<std::string>>(); });
    api_.AddRoute<HttpMethod::Post>("/flag", [](bool) { return TypedCallResult<std::string>(); });
    api_.AddRoute<HttpMethod::Get>("/ready", [] { return TypedCallResult<bool>(); });
    // Handlers returning VoidCallResult or CallResult are expected to have an Object result,
    // unlike the plain void handler of "/refresh", whose result kind is None.
    api_.AddRoute<HttpMethod::Delete>("/grant", [](int64_t) { return VoidCallResult(); });
    api_.AddRoute<HttpMethod::Delete>("/note", [](const std::string&) { return CallResult(); });
    api_.AddRoute<HttpMethod::Get>("/refresh", [] {});

    const Expected results[] = {
        {"PostCraft", BindingTypeKind::Struct, BindingTypeKind::None, "LootUpdate"},
        {"GetMap", BindingTypeKind::Struct, BindingTypeKind::None, "LootMap"},
        {"GetById", BindingTypeKind::Map, BindingTypeKind::Struct, "Loot"},
        {"GetList", BindingTypeKind::Vector, BindingTypeKind::Struct, "Loot"},
        {"GetNames", BindingTypeKind::Vector, BindingTypeKind::String, nullptr},
        {"PostFlag", BindingTypeKind::String, BindingTypeKind::None, nullptr},
        {"GetReady", BindingTypeKind::Bool, BindingTypeKind::None, nullptr},
        {"DeleteGrant", BindingTypeKind::Object, BindingTypeKind::None, nullptr},
        {"DeleteNote", BindingTypeKind::Object, BindingTypeKind::None, nullptr},
        {"GetRefresh", BindingTypeKind::None, BindingTypeKind::None, nullptr},
    };
    for (const Expected& e : results) {
        const BindingFunctionDescriptor* function = router_.FindFunction(std::string(e.name));
        ASSERT_NE(function, nullptr) << e.name;
        EXPECT_EQ(function->result.kind, e.kind) << e.name;
        EXPECT_EQ(function->result.elementKind, e.elementKind) << e.name;
        // Compares addresses, so the reference must point at the router's own descriptor and not
        // at an equal copy.
        EXPECT_EQ(function->result.descriptor, e.descriptor ? Type(e.descriptor) : nullptr)
            << e.name;
    }

    struct Parameter {
        const char* function;
        uint32_t index;
        BindingTypeKind kind;
        BindingTypeKind elementKind;
        uint8_t optional;
    };
    // The third parameter of PostCraft is std::optional<int32_t>: it is listed as a plain Int32
    // with optional set to 1, not as a kind of its own.
    const Parameter parameters[] = {
        {"PostCraft", 0, BindingTypeKind::String, BindingTypeKind::None, 0},
        {"PostCraft", 1, BindingTypeKind::Vector, BindingTypeKind::String, 0},
        {"PostCraft", 2, BindingTypeKind::Int32, BindingTypeKind::None, 1},
        {"PostFlag", 0, BindingTypeKind::Bool, BindingTypeKind::None, 0},
        {"DeleteGrant", 0, BindingTypeKind::Int64, BindingTypeKind::None, 0},
        {"DeleteNote", 0, BindingTypeKind::String, BindingTypeKind::None, 0},
    };
    for (const Parameter& p : parameters) {
        const BindingFunctionDescriptor* function = router_.FindFunction(std::string(p.function));
        ASSERT_NE(function, nullptr) << p.function;
        // Stops before the indexing below could run past the end if a parameter was not
        // registered.
        ASSERT_LT(p.index, function->parameters.size()) << p.function;
        const BindingParameter& parameter = function->parameters[p.index];
        EXPECT_EQ(parameter.type.kind, p.kind) << p.function << " " << p.index;
        EXPECT_EQ(parameter.type.elementKind, p.elementKind) << p.function << " " << p.index;
        EXPECT_EQ(parameter.optional, p.optional) << p.function << " " << p.index;
    }
    EXPECT_TRUE(router_.FindFunction(std::string("GetMap"))->parameters.empty());
}

TEST_F(RouteRegistrationTest, SecondRegistrationOfANameKeepsTheFirst) {
    api_.AddRoute<HttpMethod::Get>("/a/b", [] { return TypedCallResult<std::string>("first"); })
        .QueryArgument("unused", "");
    // "/a-b/" and "/a/b" both reduce to GetAB, since dashes and slashes alike only separate words.
    // The second registration therefore meets the first one's name.
    FunctionBuilder again = api_.AddRoute<HttpMethod::Get>(
        "/a-b/", [] { return TypedCallResult<std::string>("second"); });
    again.PathArgument("changed", "");
    EXPECT_TRUE(again.Existed());
    EXPECT_EQ(router_.GetFunctions().size(), 1u);

    // The returned builder refers to the first registration's record, so the template is still
    // "/a/b" and calling the function still answers "first".
    FunctionRecord* record = again.Record();
    EXPECT_EQ(record->urlTemplate, "/a/b");
    EXPECT_THAT(record->function->tags, ElementsAre("Plugins", "Plugin kiv-loot"));
    const CallResult result = Call("GetAB");
    EXPECT_EQ(result.value.value.GetString(), "first");

    // The same path under another method is another function.
    api_.AddRoute<HttpMethod::Post>("/a/b", [] { return TypedCallResult<std::string>("post"); });
    EXPECT_EQ(router_.GetFunctions().size(), 2u);
    EXPECT_EQ(Call("PostAB").value.value.GetString(), "post");
    EXPECT_EQ(Call("GetAB").value.value.GetString(), "first");
}

TEST_F(RouteRegistrationTest, OneHandlerUnderTwoMethodsGivesTwoFunctions) {
    // Both routes get the same closure type, so anything kept once per handler type would be
    // shared between them. The checks below require separate descriptors, invokers and records.
    auto handler = [](const std::string& lootId) {
        return TypedCallResult<std::vector<Loot>>(std::vector<Loot>{{lootId, 2}});
    };
    api_.AddRoute<HttpMethod::Get>("/kiv-loot/v1/recipes/initial-item/{lootId}", handler)
        .PathArgument("lootId", "");
    api_.AddRoute<HttpMethod::Post>("/kiv-loot/v1/recipes/initial-item/{lootId}", handler)
        .PathArgument("lootId", "");
    BindingFunctionDescriptor* get =
        router_.FindFunction(std::string("GetKivLootV1RecipesInitialItemByLootId"));
    BindingFunctionDescriptor* post =
        router_.FindFunction(std::string("PostKivLootV1RecipesInitialItemByLootId"));
    ASSERT_NE(get, nullptr);
    ASSERT_NE(post, nullptr);
    EXPECT_NE(get, post);
    EXPECT_NE(get->invoker, post->invoker);
    EXPECT_NE(router_.FindFunction(get), router_.FindFunction(post));
    // The POST record must carry its own method and not the one the handler was first registered
    // with.
    EXPECT_EQ(router_.FindFunction(post)->method, HttpMethod::Post);
}

TEST_F(RouteRegistrationTest, SignatureStepFindsOrRegisters) {
    // FindOrRegisterFunction does the signature half alone: the descriptor and its invoker exist
    // afterwards, but the router has no record for it.
    BindingFunctionBuilder first =
        FindOrRegisterFunction(router_, "Plain", [](bool) { return TypedCallResult<bool>(); });
    EXPECT_FALSE(first.Existed());
    ASSERT_NE(first.Descriptor(), nullptr);
    EXPECT_NE(first.Descriptor()->invoker, nullptr);
    EXPECT_EQ(first.Next(), 0u);
    // No router record comes with the signature step.
    EXPECT_EQ(router_.FindFunction(first.Descriptor()), nullptr);

    // This handler returns nothing, yet the result kind stays Bool below: an existing signature is
    // returned as it is and not rebuilt from the new handler.
    BindingFunctionBuilder second = FindOrRegisterFunction(router_, "Plain", [] {});
    EXPECT_TRUE(second.Existed());
    EXPECT_EQ(second.Descriptor(), first.Descriptor());
    EXPECT_EQ(second.Descriptor()->result.kind, BindingTypeKind::Bool);

    // The record step over an existing signature adds the record once.
    FunctionBuilder routed = RegisterRouteFunction(router_, "Plain", [] {});
    // Existed answers for the record here, not for the signature. It is false although "Plain" was
    // already described, and true on the next call, once the record is there.
    EXPECT_FALSE(routed.Existed());
    EXPECT_EQ(routed.Descriptor(), first.Descriptor());
    EXPECT_TRUE(RegisterRouteFunction(router_, "Plain", [] {}).Existed());
}

TEST_F(RouteRegistrationTest, ResultStructureRegisteredAfterTheRouteHasNoDescriptor) {
    // Stray is not registered yet. The route is still accepted, and its result is marked as a
    // Struct with a null descriptor.
    api_.AddRoute<HttpMethod::Get>("/stray", [] { return TypedCallResult<Stray>(Stray{4}); });
    const BindingFunctionDescriptor* function = router_.FindFunction(std::string("GetStray"));
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->result.kind, BindingTypeKind::Struct);
    EXPECT_EQ(function->result.descriptor, nullptr);

    // Registering the type now does not go back and fill in the route's null descriptor, so the
    // order of the two registrations matters.
    router_.RegisterType<Stray>("Stray").Field("x", &Stray::x);
    // The reference was made before: the result still cannot be converted.
    EXPECT_FALSE(Call("GetStray").IsOk());
}

}  // namespace
}  // namespace Ostrel
