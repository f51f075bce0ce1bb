/*
 * Checks what a BindingRegistry holds right after Initialize: the set of built-in types, the one
 * built-in event, and the metadata on a sample of fields, records and enum values. Each test
 * builds its own registry and calls Initialize before any lookup, so no state passes between
 * tests. The broad checks compare names and counts, the table-driven ones look descriptors up by
 * name and compare kinds, offsets, sizes and tags, and the last test uses the registered layout to
 * convert a native event to a value and back.
 */
#include "binding/description/builtin_types.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "binding/converters/composite_converters.h"
#include "binding/description/help_types.h"
#include "binding/types/binding_registry.h"
#include "tests/binding/value_makers.h"

namespace Ostrel {
namespace {

using namespace Testing;

// Collects the registered names into an ordered set, so comparisons ignore the registry's own
// iteration order and a mismatch shows up as a missing or extra name.
std::set<std::string> TypeNames(const BindingRegistry& registry) {
    std::set<std::string> names;
    for (const auto& [name, type] : registry.GetTypes()) {
        names.insert(name);
    }
    return names;
}

// The exact set expected after Initialize. It is compared for equality, so registering a new
// built-in type fails the tests until its name is added here, and dropping one fails them too.
const std::set<std::string> kBuiltinTypes = {
    "BindingAsyncState",        "BindingGenericEvent",       "BindingCallbackEvent",
    "BindingGenericAsyncEvent", "BindingAsyncFailureEvent",  "BindingAsyncCancelEvent",
    "BindingHelpFormat",        "BindingFullTypeIdentifier", "BindingFullArgumentHelp",
    "BindingFullFunctionHelp",  "BindingFullEnumValueHelp",  "BindingFullFieldHelp",
    "BindingFullTypeHelp",      "BindingFullEventHelp",      "BindingFullApiHelp",
};

// Calls Initialize twice on one registry. The second call must end in the same state as the first,
// not in duplicated entries or a payload link to an outdated descriptor.
TEST(BuiltinTypesTest, InitializeRegistersTheBuiltinsOnceAndAgainAfterClear) {
    BindingRegistry registry;
    registry.Initialize();
    EXPECT_EQ(TypeNames(registry), kBuiltinTypes);
    ASSERT_EQ(registry.GetEvents().size(), 1u);
    const BindingEventDescriptor* event = registry.FindEvent("OnCallback");
    ASSERT_NE(event, nullptr);
    // The payload is compared by address: the event must point at the very descriptor that
    // FindType returns, not at an equal copy.
    EXPECT_EQ(event->payload, registry.FindType("BindingCallbackEvent"));
    EXPECT_EQ(event->description, "Fired when a callback is invoked.");
    EXPECT_THAT(event->tags, testing::ElementsAre("$builtin"));

    // The second call runs on a registry that is already filled. Everything is looked up afresh
    // below, and the earlier event pointer is not used again, so the test does not depend on
    // descriptors keeping their addresses.
    registry.Initialize();
    EXPECT_EQ(TypeNames(registry), kBuiltinTypes);
    EXPECT_EQ(registry.GetEvents().size(), 1u);
    EXPECT_EQ(registry.FindType("BindingCallbackEvent")->fields.size(), 2u);
    EXPECT_EQ(registry.FindEvent("OnCallback")->payload, registry.FindType("BindingCallbackEvent"));
}

TEST(BuiltinTypesTest, ARepeatedRegistrationChangesNothing) {
    BindingRegistry registry;
    registry.Initialize();
    // Runs a registration step directly on top of a finished Initialize. Code that appended to
    // existing descriptors would raise the counts checked below, for example 6 enum values
    // becoming 12 or the two tags appearing twice.
    RegisterBindingAsyncTypes(registry);
    EXPECT_EQ(TypeNames(registry), kBuiltinTypes);
    EXPECT_EQ(registry.FindType("BindingFullTypeHelp")->fields.size(), 7u);
    EXPECT_THAT(registry.FindType("BindingFullTypeHelp")->tags,
                testing::ElementsAre("$builtin", "help"));
    EXPECT_EQ(registry.FindType("BindingAsyncState")->values.size(), 6u);
}

// One expected field, found by type name and field name. For a vector, kind is Vector and
// elementKind describes the element; for the other rows elementKind is None.
struct FieldCase {
    const char* type;
    const char* field;
    BindingTypeKind kind;
    BindingTypeKind elementKind;
    const char* elementType;  // registered name of the element or member type, or null
    // Taken with offsetof from the real struct, so reordering members moves the expectation along
    // with the layout and the registration has to follow.
    size_t offset;
    const char* description;
};

// Covers scalars, nested structs and vectors. For "arguments" the row expects Vector of Struct
// with the descriptor of BindingFullArgumentHelp, while "parameters" is Vector of Object and
// expects a null descriptor, since no registered type name goes with it.
TEST(BuiltinTypesTest, FieldsCarryTheirKindsOffsetsAndDescriptions) {
    BindingRegistry registry;
    registry.Initialize();
    using K = BindingTypeKind;
    const std::vector<FieldCase> cases = {
        {"BindingGenericEvent", "data", K::Object, K::None, nullptr,
         offsetof(BindingGenericEvent, data), "Event data"},
        {"BindingCallbackEvent", "id", K::UInt32, K::None, nullptr,
         offsetof(BindingCallbackEvent, id), "ID of the callback being invoked"},
        {"BindingCallbackEvent", "parameters", K::Vector, K::Object, nullptr,
         offsetof(BindingCallbackEvent, parameters), "Callback parameters"},
        {"BindingGenericAsyncEvent", "data", K::Object, K::None, nullptr,
         offsetof(BindingGenericAsyncEvent, data), "Event data"},
        {"BindingAsyncFailureEvent", "error", K::String, K::None, nullptr,
         offsetof(BindingAsyncFailureEvent, error), "Error message"},
        {"BindingAsyncCancelEvent", "asyncToken", K::UInt32, K::None, nullptr,
         offsetof(BindingAsyncCancelEvent, asyncToken), "Asynchronous operation token"},
        {"BindingFullFunctionHelp", "arguments", K::Vector, K::Struct, "BindingFullArgumentHelp",
         offsetof(BindingFullFunctionHelp, arguments), ""},
        {"BindingFullFunctionHelp", "returns", K::Struct, K::None, "BindingFullTypeIdentifier",
         offsetof(BindingFullFunctionHelp, returns), ""},
        {"BindingFullFunctionHelp", "tags", K::Vector, K::String, nullptr,
         offsetof(BindingFullFunctionHelp, tags), ""},
        {"BindingFullEnumValueHelp", "value", K::Int32, K::None, nullptr,
         offsetof(BindingFullEnumValueHelp, value), ""},
        {"BindingFullFieldHelp", "optional", K::Bool, K::None, nullptr,
         offsetof(BindingFullFieldHelp, optional), ""},
        {"BindingFullTypeHelp", "values", K::Vector, K::Struct, "BindingFullEnumValueHelp",
         offsetof(BindingFullTypeHelp, values), ""},
        {"BindingFullApiHelp", "events", K::Vector, K::Struct, "BindingFullEventHelp",
         offsetof(BindingFullApiHelp, events), ""},
    };
    for (const FieldCase& c : cases) {
        // Adds a label such as "BindingGenericEvent.data" to a failure, because the assertions
        // below share the same source lines for every row.
        SCOPED_TRACE(std::string(c.type) + "." + c.field);
        const BindingTypeDescriptor* type = registry.FindType(c.type);
        // ASSERT leaves the whole test, not just this row, so the field loop below never
        // dereferences a null type.
        ASSERT_NE(type, nullptr);
        const BindingField* field = nullptr;
        for (const BindingField& candidate : type->fields) {
            if (candidate.name == c.field) {
                field = &candidate;
            }
        }
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->type.kind, c.kind);
        EXPECT_EQ(field->type.elementKind, c.elementKind);
        // Compares descriptor addresses, so a field must refer to the registered type itself. Rows
        // without an element type require a null descriptor.
        EXPECT_EQ(field->type.descriptor,
                  c.elementType != nullptr ? registry.FindType(c.elementType) : nullptr);
        EXPECT_EQ(field->offset, c.offset);
        EXPECT_EQ(field->description, c.description);
        EXPECT_EQ(field->flags, 0u);
    }
}

// Samples two enums and three records. The size is 4 for the enums and sizeof of the native struct
// for the records, so adding a member to a struct needs no change here.
TEST(BuiltinTypesTest, TypesCarryTheirSizesDescriptionsAndTags) {
    BindingRegistry registry;
    registry.Initialize();
    struct Case {
        const char* name;
        size_t size;
        const char* description;
        // Compared as a whole vector, so tag order counts: "$builtin" comes first and the group
        // tag, where there is one, second.
        std::vector<std::string> tags;
    };
    const std::vector<Case> cases = {
        {"BindingAsyncState",
         4,
         "Possible states of an asynchronous operation.",
         {"$builtin", "async"}},
        {"BindingCallbackEvent",
         sizeof(BindingCallbackEvent),
         "Represents the parameters of a call to a provided callback.",
         {"$builtin"}},
        {"BindingAsyncCancelEvent",
         sizeof(BindingAsyncCancelEvent),
         "Represents a cancelled asynchronous operation.",
         {"$builtin", "async"}},
        {"BindingHelpFormat",
         4,
         "Help format for binding functions and types.",
         {"$builtin", "help"}},
        {"BindingFullApiHelp",
         sizeof(BindingFullApiHelp),
         "Describes the exposed native API.",
         {"$builtin", "help"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BindingTypeDescriptor* type = registry.FindType(c.name);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->nativeSize, c.size);
        EXPECT_EQ(type->description, c.description);
        EXPECT_EQ(type->tags, c.tags);
    }
}

TEST(BuiltinTypesTest, EnumValuesComeInNameOrder) {
    BindingRegistry registry;
    registry.Initialize();
    std::vector<std::string> order;
    // Flattens each entry to "name=number description", so one ordered comparison checks name,
    // number and text together. Names decide the order, not numbers: Cancelled=3 comes before
    // Cancelling=2 because 'e' sorts before 'i', and None=0 comes fourth.
    for (const auto& [name, value] : registry.FindType("BindingAsyncState")->values) {
        order.push_back(name + "=" + std::to_string(value.value) + " " + value.description);
    }
    EXPECT_THAT(order,
                testing::ElementsAre("Cancelled=3 The operation was cancelled",
                                     "Cancelling=2 A request to cancel the operation has been made",
                                     "Failed=5 The operation encountered an error",
                                     "None=0 Invalid state", "Running=1 The operation is in flight",
                                     "Succeeded=4 The operation completed successfully"));
}

// Converts a native event to a value and back, which exercises the registered field names, kinds
// and offsets in both directions.
TEST(BuiltinTypesTest, BuiltinRecordsConvertThroughTheirRegistrations) {
    BindingRegistry registry;
    registry.Initialize();
    BindingCallbackEvent event;
    event.id = 7;
    event.parameters.push_back(String("a"));
    // A nested object next to a plain string shows that a vector of Object elements may mix value
    // shapes, and that the nested content must survive the trip.
    event.parameters.push_back(Object({{"b", Signed(2)}}));
    BindingResult value = ConvertToValue(&registry, event);
    ASSERT_TRUE(value.IsOk()) << value.GetErrorMessage();
    // The unsigned id must come out as an unsigned value, while the nested signed 2 keeps its
    // signed kind. Both fields appear under their registered names.
    EXPECT_EQ(value.value,
              Object({{"id", Unsigned(7)},
                      {"parameters", List({String("a"), Object({{"b", Signed(2)}})})}}));

    // Starts from a fresh event, so the id and parameters checked below can only have come from
    // the converted value.
    BindingCallbackEvent read;
    BindingResult status = AssignFromValue(&registry, read, value.value, "event");
    ASSERT_TRUE(status.IsOk()) << status.GetErrorMessage();
    EXPECT_EQ(read.id, 7u);
    EXPECT_EQ(read.parameters, event.parameters);
}

}  // namespace
}  // namespace Ostrel
