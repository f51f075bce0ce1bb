/*
 * Runs values of the binding layer through a typed C++ handler and back. The fixture registers a
 * function, derives its signature from the handler's types and stores an invoker on its
 * descriptor. A test then calls ParseArguments to convert the values into a record, Invoke to run
 * the handler on that record, and DeleteArguments to release it, in that order. Conversion errors
 * go to the status given to ParseArguments, while the handler's result is converted into the
 * BindingResult given to Invoke.
 */
#include "binding/converters/typed_binding_invoker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "binding/converters/composite_converters.h"
#include "binding/types/binding_registry.h"
#include "binding/types/function_descriptor_builder.h"

namespace Ostrel {

// Handlers below return this struct; the fixture registers it so that a result can be read back by
// the member names "name" and "count".
struct InvokerTestItem {
    std::string name;
    int32_t count = 0;
};

// A handler result of the simplest kind: just the native value.
template <typename R>
struct PlainResult {
    R value;
};

// Makes a PlainResult count as its R: the signature describes R itself, and conversion unwraps
// value, so the wrapper never shows in a result. The specialisation has to be declared before the
// first use that would instantiate the traits for a PlainResult.
template <typename R>
struct HandlerResultTraits<PlainResult<R>> {
    static BindingTypeReference TypeReference(const BindingRegistry* registry) {
        return BindingCaster<R>::TypeReference(registry);
    }
    static void ToValue(BindingResult& out, PlainResult<R>& result,
                        const BindingFunctionDescriptor* function, BindingRegistry* registry) {
        ResultToValue(out, result.value, function, registry);
    }
};

namespace {

using ::testing::ElementsAre;

// Builds one value per entry, in parameter order. A null entry leaves its slot
// default-constructed, so {"true", nullptr} gives a string followed by an empty value.
std::vector<BindingProperty> Texts(std::initializer_list<const char*> texts) {
    std::vector<BindingProperty> values(texts.size());
    size_t i = 0;
    for (const char* text : texts) {
        if (text != nullptr) {
            values[i].SetString(text);
        }
        // Counts null entries too, so that later texts keep their parameter positions.
        ++i;
    }
    return values;
}

class BindingInvokerTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry_.Initialize();
        registry_.RegisterType<InvokerTestItem>("InvokerTestItem")
            .Field("name", &InvokerTestItem::name)
            .Field("count", &InvokerTestItem::count);
    }

    // A signature with named parameters and the handler's types, owning a typed invoker.
    template <typename Ret, typename... Args>
    TypedBindingInvoker<Ret, Args...>* Register(const char* name,
                                                std::type_identity_t<std::function<Ret(Args...)>> h,
                                                std::vector<const char*> parameterNames) {
        // Ret and Args come only from the explicit template arguments. The type_identity_t around
        // the handler type keeps it out of deduction; without it the compiler would try to extend
        // Args from a bare lambda and fail.
        BindingFunctionDescriptor* function = registry_.RegisterFunction(name, sizeof...(Args));
        DescribeSignature<Ret, Args...>(*function, &registry_);
        BindingFunctionBuilder builder(function, 0, false);
        // Names are set one after another, so the list must follow the order of Args.
        for (const char* parameter : parameterNames) {
            builder.SetParameter(parameter, "");
        }
        auto invoker = std::make_unique<TypedBindingInvoker<Ret, Args...>>(function, &registry_, h);
        // Taken before the move, because the descriptor owns the invoker afterwards. The returned
        // pointer must not be deleted by the test.
        auto* typed = invoker.get();
        function->invoker = std::move(invoker);
        return typed;
    }

    BindingRegistry registry_;
};

TEST_F(BindingInvokerTest, ParsesTheCraftRecordAndCallsWithItsMembers) {
    std::string seenName;
    std::vector<std::string> seenLoot;
    // Starts as 99 so that the nullopt expected later proves the handler assigned it.
    std::optional<int32_t> seenRepeat = 99;
    auto* invoker =
        Register<void, const std::string&, std::vector<std::string>, std::optional<int32_t>>(
            "Craft",
            [&](const std::string& name, std::vector<std::string> loot,
                std::optional<int32_t> repeat) {
                seenName = name;
                seenLoot = std::move(loot);
                seenRepeat = repeat;
            },
            {"recipeName", "playerLootList", "repeat"});

    // The signature carries the parameter types, the optional int marked optional.
    const BindingFunctionDescriptor& function = *invoker->Descriptor();
    // Ends the test on a wrong count, since the checks below index the vector.
    ASSERT_EQ(function.parameters.size(), 3u);
    EXPECT_EQ(function.parameters[0].type.kind, BindingTypeKind::String);
    EXPECT_EQ(function.parameters[1].type.kind, BindingTypeKind::Vector);
    EXPECT_EQ(function.parameters[1].type.elementKind, BindingTypeKind::String);
    EXPECT_EQ(function.parameters[2].type.kind, BindingTypeKind::Int32);
    EXPECT_EQ(function.parameters[0].optional, 0);
    EXPECT_EQ(function.parameters[2].optional, 1);
    EXPECT_EQ(function.result.kind, BindingTypeKind::None);

    // The third slot stays empty. For an optional parameter that is no error, and the handler gets
    // nullopt.
    std::vector<BindingProperty> values(3);
    values[0].SetString("R1");
    values[1].MakeCollection();
    values[1].AppendElement().SetString("a");
    values[1].AppendElement().SetString("b");
    BindingResult status;
    // The record comes back as an untyped pointer, so it has to go to the same invoker, which
    // knows the type behind it, for both the call and the deletion.
    void* record = invoker->ParseArguments(status, values, 0);
    ASSERT_TRUE(status.IsOk()) << status.GetErrorMessage();
    BindingResult out;
    invoker->Invoke(out, record, 0);
    invoker->DeleteArguments(record);
    EXPECT_EQ(seenName, "R1");
    EXPECT_THAT(seenLoot, ElementsAre("a", "b"));
    EXPECT_EQ(seenRepeat, std::nullopt);  // no repeat given: absent
    EXPECT_TRUE(out.value.IsEmpty());

    // Only the third value changes: the text "5" now arrives as the int 5. A second record is
    // parsed because the first has been deleted.
    values[2].SetString("5");
    record = invoker->ParseArguments(status, values, 0);
    invoker->Invoke(out, record, 0);
    invoker->DeleteArguments(record);
    EXPECT_EQ(seenRepeat, 5);
}

// A failed parse still hands back a record, so the caller has to delete it on the error path as
// well.
TEST_F(BindingInvokerTest, FailedConversionsNameTheParameterAndLeaveLaterMembersDefault) {
    struct Case {
        std::vector<BindingProperty> values;
        std::string message;
    };
    bool called = false;
    auto* both = Register<void, bool, int64_t>("Flags", [&](bool, int64_t) { called = true; },
                                               {"enabled", "id"});

    // "yes" is no accepted spelling of a bool, and "12x" is refused as a whole although it starts
    // with digits. A value for id, which isn't optional, is missed in the same way whether its
    // slot is empty or absent.
    const Case cases[] = {
        {Texts({"yes", "1"}),
         "Value yes for 'enabled' of type bool is in an incorrect format. Options are \"true\", "
         "\"false\", \"1\", \"0\"."},
        {Texts({"true", "12x"}), "Value 12x for 'id' of type int64 is in an incorrect format"},
        {Texts({"true", nullptr}), "A value for 'id' is required."},
        // Short of values: the missing ones count as empty.
        {Texts({"0"}), "A value for 'id' is required."},
    };
    for (const Case& c : cases) {
        BindingResult status;
        void* record = both->ParseArguments(status, c.values, 0);
        ASSERT_NE(record, nullptr);
        EXPECT_FALSE(status.IsOk());
        EXPECT_EQ(status.GetErrorMessage(), c.message);
        both->DeleteArguments(record);
    }
    // The loop only parses, and parsing must not run the handler.
    EXPECT_FALSE(called);

    // After the first failure the rest are not read.
    std::string seen = "unset";
    // Neither start value is a default of its type, so "" and 0 at the end show that the handler
    // ran with default members, not that it was skipped.
    int64_t seenId = -1;
    auto* pair = Register<void, bool, std::string, int64_t>(
        "Pair", [&](bool, const std::string& s, int64_t id) { seen = s, seenId = id; },
        {"flag", "text", "id"});
    BindingResult status;
    void* record = pair->ParseArguments(status, Texts({"maybe", "text", "7"}), 0);
    EXPECT_THAT(status.GetErrorMessage(), ::testing::HasSubstr("'flag'"));
    BindingResult out;
    // The record can be used for a call even though "maybe" failed for flag. "text" and "7" would
    // have been valid but were not converted.
    pair->Invoke(out, record, 0);
    pair->DeleteArguments(record);
    EXPECT_EQ(seen, "");
    EXPECT_EQ(seenId, 0);
}

TEST_F(BindingInvokerTest, ParsesTheFullInt64Range) {
    int64_t seen = 0;
    auto* invoker = Register<void, int64_t>("Id", [&](int64_t id) { seen = id; }, {"id"});
    for (const char* text : {"-9223372036854775808", "9223372036854775807", "0x10"}) {
        BindingResult status;
        void* record = invoker->ParseArguments(status, Texts({text}), 0);
        EXPECT_TRUE(status.IsOk()) << text << ": " << status.GetErrorMessage();
        BindingResult out;
        invoker->Invoke(out, record, 0);
        invoker->DeleteArguments(record);
    }
    // Only the last text is compared by value: 0x10 is read as hexadecimal, 1 * 16 + 0 = 16. The
    // two limits before it are checked for success alone.
    EXPECT_EQ(seen, 16);
}

TEST_F(BindingInvokerTest, ConvertsResultsWithTheSignaturesDescriptor) {
    auto* item = Register<PlainResult<InvokerTestItem>, const std::string&>(
        "Item",
        [](const std::string& name) {
            return PlainResult<InvokerTestItem>{{name, 3}};
        },
        {"name"});
    EXPECT_EQ(item->Descriptor()->result.kind, BindingTypeKind::Struct);
    // Compared by pointer: the signature refers to the registry's own descriptor of the type.
    EXPECT_EQ(item->Descriptor()->result.descriptor, registry_.FindType("InvokerTestItem"));

    BindingResult status;
    void* record = item->ParseArguments(status, Texts({"chest"}), 0);
    BindingResult out;
    item->Invoke(out, record, 0);
    item->DeleteArguments(record);
    ASSERT_TRUE(out.IsOk()) << out.GetErrorMessage();
    EXPECT_EQ(out.value.FindMember("name").GetString(), "chest");
    EXPECT_EQ(out.value.FindMember("count").GetSigned(), 3);

    // Without a signature the registry's descriptor of the type serves.
    TypedBindingInvoker<PlainResult<std::vector<InvokerTestItem>>> detached(
        nullptr, &registry_, [] {
            return PlainResult<std::vector<InvokerTestItem>>{{{"a", 1}, {"b", 2}}};
        });
    record = detached.ParseArguments(status, {}, 0);
    detached.Invoke(out, record, 0);
    detached.DeleteArguments(record);
    ASSERT_TRUE(out.IsOk()) << out.GetErrorMessage();
    // out still held the "chest" item before this call, so a size of 2 also shows that the new
    // result replaced it.
    ASSERT_EQ(out.value.Size(), 2u);
    EXPECT_EQ(out.value.GetElement(1).FindMember("name").GetString(), "b");
}

TEST_F(BindingInvokerTest, TargetIsTheStoredHandler) {
    auto* invoker = Register<PlainResult<bool>>("Flag", [] { return PlainResult<bool>{true}; }, {});
    // Target returns an untyped pointer, so the cast must name exactly the std::function type
    // built from the invoker's Ret and Args.
    auto* handler = static_cast<std::function<PlainResult<bool>()>*>(invoker->Target());
    EXPECT_TRUE((*handler)().value);
    EXPECT_EQ(invoker->Target(), invoker->Target());
}

}  // namespace
}  // namespace Ostrel
