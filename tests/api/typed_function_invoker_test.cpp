/*
 * Drives function invokers through their untyped interface: values are parsed into an argument
 * record, the handler is invoked with that record, the record is deleted, and the CallResult is
 * then examined. The fixture owns the router that the handlers are registered on, so the invokers
 * are reached through the function records and not owned by the tests. Its Register and Run
 * helpers cover the common path. Tests that need argument names use the function builder
 * themselves, and the last one constructs an invoker that has no function record at all.
 */
#include "api/typed_function_invoker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/api_router.h"
#include "api/call_result.h"
#include "api/route_registration.h"
#include "tests/api/loot_shapes.h"

namespace Ostrel {
namespace {

using namespace Testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

class FunctionInvokerTest : public ::testing::Test {
protected:
    // Runs on a new router for each test, before the test body registers handlers that return
    // these shapes.
    void SetUp() override { RegisterShapes(router_); }

    // Names the functions F0, F1 and so on, so one test can register several on the same router.
    // The reference leads to the invoker held by the function's record, which is why it can be
    // used after the local builder is gone.
    template <typename F>
    FunctionInvoker& Register(F&& handler) {
        FunctionBuilder builder =
            RegisterRouteFunction(router_, ("F" + std::to_string(next_++)).c_str(), handler);
        return *builder.Record()->invoker;
    }

    // Parses and, when that succeeded, invokes, into a result made beforehand.
    static void Run(FunctionInvoker& invoker, CallResult& result,
                    const std::vector<BindingProperty>& values) {
        // A record comes back even when a value could not be parsed, and the failure shows in the
        // result alone. That is why the pointer is checked first and the result after it.
        void* arguments = invoker.ParseArguments(result, values, 0);
        // A fatal failure here returns from Run only; the calling test goes on.
        ASSERT_NE(arguments, nullptr);
        if (result.IsOk()) {
            invoker.Invoke(result, nullptr, arguments, 0);
        }
        // Reached on both paths, because a failed parse has also made a record that must be
        // released.
        invoker.DeleteArguments(arguments);
    }

    // Gives the value for a handler of one parameter, always as a string. Handlers taking a bool
    // or an integer therefore depend on conversion from text: "true" arrives as true, "2" as the
    // number 2.
    static std::vector<BindingProperty> Text(const char* text) {
        std::vector<BindingProperty> values(1);
        values[0].SetString(text);
        return values;
    }

    ApiRouter router_;
    int next_ = 0;
};

TEST_F(FunctionInvokerTest, ConvertsEachResultKind) {
    // Each case: a handler of one of the route shapes and a check of the value it gives.
    struct Case {
        const char* label;
        // Points into the router's function record, so it stays usable while the fixture lives.
        FunctionInvoker* invoker;
        std::vector<BindingProperty> values;
        std::function<void(const BindingProperty&)> check;
    };
    // Register runs while this array is being initialised, so all the handlers are on the router
    // before the first one is invoked.
    const Case cases[] = {
        {"struct", &Register([](const std::string& id) {
             return TypedCallResult<Loot>(Loot{id, 2});
         }),
         Text("CHEST"),
         [](const BindingProperty& v) {
             EXPECT_EQ(v.FindMember("lootId").GetString(), "CHEST");
             EXPECT_EQ(v.FindMember("count").GetSigned(), 2);
         }},
        {"struct holding a map",
         &Register([] {
             LootMap map;
             map.playerLoot["a"] = {"a", 1};
             return TypedCallResult<LootMap>(map);
         }),
         {},
         [](const BindingProperty& v) {
             EXPECT_EQ(v.FindMember("playerLoot").FindMember("a").FindMember("count").GetSigned(),
                       1);
         }},
        {"map of structs",
         &Register([] {
             return TypedCallResult<std::unordered_map<std::string, Loot>>(
                 std::unordered_map<std::string, Loot>{{"k", {"k", 3}}});
         }),
         {},
         [](const BindingProperty& v) {
             EXPECT_EQ(v.FindMember("k").FindMember("lootId").GetString(), "k");
         }},
        {"vector of structs", &Register([](const std::string& id) {
             return TypedCallResult<std::vector<Loot>>(std::vector<Loot>{{id, 1}, {id, 2}});
         }),
         Text("x"),
         [](const BindingProperty& v) {
             // Leaves only this lambda when it fails, which is enough to keep the element access
             // below from running on a collection that is too short.
             ASSERT_EQ(v.Size(), 2u);
             EXPECT_EQ(v.GetElement(1).FindMember("count").GetSigned(), 2);
         }},
        {"vector of strings",
         &Register([] {
             return TypedCallResult<std::vector<std::string>>(std::vector<std::string>{"p", "q"});
         }),
         {},
         [](const BindingProperty& v) {
             ASSERT_EQ(v.Size(), 2u);
             EXPECT_EQ(v.GetElement(0).GetString(), "p");
         }},
        {"string from a bool",
         &Register([](bool on) { return TypedCallResult<std::string>(on ? "on" : "off"); }),
         Text("true"), [](const BindingProperty& v) { EXPECT_EQ(v.GetString(), "on"); }},
        {"bool",
         &Register([] { return TypedCallResult<bool>(true); }),
         {},
         [](const BindingProperty& v) { EXPECT_EQ(v.GetBool(), 1); }},
    };
    for (const Case& c : cases) {
        // Made anew for each case: Run skips the handler when the result already holds an error.
        CallResult result;
        Run(*c.invoker, result, c.values);
        ASSERT_TRUE(result.IsOk()) << c.label << ": " << result.GetErrorMessage();
        c.check(result.value.value);
    }
}

TEST_F(FunctionInvokerTest, CopiesResponsePartsAlsoForFailedResults) {
    FunctionInvoker& invoker = Register([](const std::string& mode) {
        // The value is set in both modes. The last check of this test can thus tell that a failed
        // result drops a value that was really there.
        TypedCallResult<Loot> result(Loot{"kept", 1});
        result.status = 201;
        result.contentType = "application/json";
        result.headers["etag"] = "7";
        // The arguments parse in both modes, so the failure comes from the handler's own result
        // and not from the conversion of its input.
        if (mode == "fail") {
            result.ok = false;
            result.error = "Loot disabled.";
        }
        return result;
    });
    for (const char* mode : {"ok", "fail"}) {
        CallResult result;
        Run(invoker, result, Text(mode));
        EXPECT_EQ(result.Response().status, 201u) << mode;
        EXPECT_EQ(result.Response().contentType, "application/json") << mode;
        EXPECT_THAT(result.Response().headers, ElementsAre(Pair("etag", "7"))) << mode;
    }
    CallResult failed;
    Run(invoker, failed, Text("fail"));
    EXPECT_FALSE(failed.IsOk());
    EXPECT_EQ(failed.GetErrorMessage(), "Loot disabled.");
    // The value was not converted: the result is the error structure alone.
    EXPECT_FALSE(failed.value.value.HasMember("lootId"));
}

TEST_F(FunctionInvokerTest, ValuelessResultsPassThrough) {
    // This handler returns the untyped CallResult itself, and its error text and status must reach
    // the caller's result unchanged.
    FunctionInvoker& callResult = Register([](const std::string& id) {
        CallResult result;
        result.SetError("Not found " + id);
        result.Response().status = 404;
        return result;
    });
    CallResult fromCall;
    Run(callResult, fromCall, Text("7"));
    EXPECT_EQ(fromCall.GetErrorMessage(), "Not found 7");
    EXPECT_EQ(fromCall.Response().status, 404u);

    FunctionInvoker& voidResult = Register([](int64_t id) {
        VoidCallResult result;
        // Id 1 gives status 0, ok and no error text; another id, such as 2 below, gives 404, not
        // ok and "Not found".
        result.status = id == 1 ? 0 : 404;
        result.ok = id == 1 ? 1 : 0;
        result.error = id == 1 ? "" : "Not found";
        return result;
    });
    // The id is passed as a signed number here and as text in the second call, and the same int64
    // parameter takes both.
    std::vector<BindingProperty> one(1);
    one[0].SetSigned(1);
    CallResult success;
    Run(voidResult, success, one);
    EXPECT_TRUE(success == EmptyCallResult);
    EXPECT_TRUE(success.IsOk());
    CallResult missing;
    Run(voidResult, missing, Text("2"));
    EXPECT_EQ(missing.GetErrorMessage(), "Not found");
    EXPECT_EQ(missing.Response().status, 404u);

    // A handler returning nothing leaves the result as the caller made it.
    int calls = 0;
    FunctionInvoker& nothing = Register([&] { ++calls; });
    CallResult prepared;
    // A status that no handler here sets: it would be lost if the invoker wrote a default response
    // over the result.
    prepared.Response().status = 299;
    Run(nothing, prepared, {});
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(prepared.IsOk());
    EXPECT_EQ(prepared.Response().status, 299u);
    EXPECT_TRUE(prepared.value.value.IsEmpty());
}

TEST_F(FunctionInvokerTest, ParseFailuresStillHandBackTheRecord) {
    int calls = 0;
    // The counter is raised only inside the handler, so a count of 0 later proves that the handler
    // did not run.
    FunctionBuilder builder =
        RegisterRouteFunction(router_, "Flag", [&](bool) { return ++calls, VoidCallResult(); });
    builder.QueryArgument("enabled", "");
    FunctionInvoker& invoker = *builder.Record()->invoker;
    EXPECT_STREQ(invoker.ParameterName(0), "enabled");
    // An index past the last parameter gives an empty name, not a null pointer.
    EXPECT_STREQ(invoker.ParameterName(1), "");

    CallResult result;
    Run(invoker, result, Text("yes"));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(result.GetErrorMessage(),
              "Value yes for 'enabled' of type bool is in an incorrect format. Options are "
              "\"true\", \"false\", \"1\", \"0\".");

    FunctionBuilder idBuilder = RegisterRouteFunction(router_, "Id", [](int64_t) {});
    idBuilder.PathArgument("id", "");
    CallResult idResult;
    // The leading digits are not enough: the x after 12 makes the whole text invalid for an int64.
    Run(*idBuilder.Record()->invoker, idResult, Text("12x"));
    EXPECT_EQ(idResult.GetErrorMessage(),
              "Value 12x for 'id' of type int64 is in an incorrect format");
}

TEST_F(FunctionInvokerTest, CraftArgumentsReachTheHandler) {
    // Starts with a value so that finding nullopt afterwards shows the handler ran and was given
    // an absent argument.
    std::optional<int32_t> seenRepeat = 1;
    std::vector<std::string> seenLoot;
    FunctionBuilder builder =
        RegisterRouteFunction(router_, "Craft",
                              [&](const std::string& recipe, std::vector<std::string> loot,
                                  std::optional<int32_t> repeat) {
                                  seenLoot = std::move(loot);
                                  seenRepeat = repeat;
                                  return TypedCallResult<LootUpdate>(LootUpdate{{{recipe, 1}}, {}});
                              });
    // The names go to the parameters in the order of these calls, so repeat belongs to the third
    // one, which the error at the end of the test relies on.
    builder.PathArgument("recipeName", "")
        .BodyArgument("playerLootList", "")
        .QueryArgument("repeat", "");
    FunctionInvoker& invoker = *builder.Record()->invoker;

    // The third value is left empty, and an empty value reaches an optional parameter as nullopt.
    std::vector<BindingProperty> values(3);
    values[0].SetString("R");
    values[1].MakeCollection();
    values[1].AppendElement().SetString("CHEST_1");
    CallResult result;
    Run(invoker, result, values);
    ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
    EXPECT_EQ(seenRepeat, std::nullopt);
    EXPECT_THAT(seenLoot, ElementsAre("CHEST_1"));
    EXPECT_EQ(result.value.value.FindMember("added").GetElement(0).FindMember("lootId").GetString(),
              "R");

    // The same optional parameter does not turn unreadable text into nullopt; it reports an error
    // instead.
    values[2].SetString("abc");
    CallResult bad;
    Run(invoker, bad, values);
    EXPECT_THAT(bad.GetErrorMessage(), ::testing::HasSubstr("'repeat'"));
}

TEST_F(FunctionInvokerTest, EmptyRecordsAreFreshEachCall) {
    FunctionInvoker& invoker = Register([] { return TypedCallResult<bool>(false); });
    CallResult result;
    // Both records are alive at once, so different addresses mean that a handler without
    // parameters gets no shared record.
    void* first = invoker.ParseArguments(result, {}, 0);
    void* second = invoker.ParseArguments(result, {}, 0);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(first, second);
    invoker.DeleteArguments(first);
    invoker.DeleteArguments(second);
    EXPECT_EQ(invoker.ContextType(), StaticType<void>::Get());
}

TEST_F(FunctionInvokerTest, InvokerWithoutRecordUsesTheRegistrysDescriptors) {
    // The null function record leaves no source for parameter names and types, hence the empty
    // answers below. Conversion still works because the router is passed in separately.
    TypedFunctionInvoker<TypedCallResult<std::vector<Loot>>, const std::string&> invoker(
        nullptr, &router_, [](const std::string& id) {
            // The plain vector becomes a TypedCallResult through the return type of the function
            // it is stored in.
            return std::vector<Loot>{{id, 5}};
        });
    EXPECT_EQ(invoker.Descriptor(), nullptr);
    EXPECT_STREQ(invoker.ParameterName(0), "");
    EXPECT_EQ(invoker.ParameterType(0), nullptr);
    EXPECT_EQ(invoker.ResultType(), nullptr);

    CallResult result;
    Run(invoker, result, Text("z"));
    ASSERT_TRUE(result.IsOk()) << result.GetErrorMessage();
    EXPECT_EQ(result.value.value.GetElement(0).FindMember("count").GetSigned(), 5);

    // Target returns an untyped pointer, so the cast must name exactly the std::function type
    // formed from the invoker's result and parameter types.
    auto* handler =
        static_cast<std::function<TypedCallResult<std::vector<Loot>>(const std::string&)>*>(
            invoker.Target());
    EXPECT_EQ((*handler)("q").value[0].lootId, "q");
}

}  // namespace
}  // namespace Ostrel
