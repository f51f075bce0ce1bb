/*
 * Pins down what RegisterCoreTypes puts into a binding registry: the core types and the host
 * events that carry some of them as payloads. Each test builds its own BindingRegistry and calls
 * Initialize before RegisterCoreTypes, so no registry state passes between tests. The first
 * compares descriptors with literal tables, the second registers twice and expects no growth, and
 * the third sends a resource event through ConvertToValue and AssignFromValue with the same
 * registry. Changing a core type's fields, names or tags means changing these tables too.
 */
#include "plugin/core_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/converters/composite_converters.h"
#include "binding/types/binding_registry.h"

namespace Ostrel {
namespace {

// Keeps the descriptor's field order, so comparing the result with a literal list checks order as
// well as names. A type without fields, such as an enum, gives an empty list, which is the {} in
// the table below. The pointer must not be null.
std::vector<std::string> FieldNames(const BindingTypeDescriptor* type) {
    std::vector<std::string> names;
    for (const BindingField& field : type->fields) {
        names.push_back(field.name);
    }
    return names;
}

TEST(CoreTypes, RegistersEveryTypeAndEventTaggedOclient) {
    BindingRegistry registry;
    registry.Initialize();
    RegisterCoreTypes(registry);

    const struct {
        const StaticTypeRecord* type;
        const char* name;
        std::vector<std::string> fields;
    } types[] = {
        {StaticType<PluginManagerState>::Get(), "PluginManagerState", {}},
        {StaticType<PluginManagerResource>::Get(), "PluginManagerResource", {"state"}},
        {StaticType<PluginResourceEventType>::Get(), "PluginResourceEventType", {}},
        {StaticType<PluginResourceEvent>::Get(),
         "PluginResourceEvent",
         {"uri", "eventType", "data"}},
        {StaticType<PluginVarnEvent>::Get(),
         "PluginVarnEvent",
         {"clientId", "subtopic", "typeName", "body"}},
        {StaticType<PluginVarnResponse>::Get(), "PluginVarnResponse", {"typeName", "body"}},
        {StaticType<PluginServiceProxyResponse>::Get(),
         "PluginServiceProxyResponse",
         {"uuid", "serviceName", "methodName", "payload", "status", "error"}},
    };
    for (const auto& t : types) {
        const BindingTypeDescriptor* descriptor = registry.LookupTypeById(t.type);
        // A missing type ends the test here, before the descriptor is dereferenced; the checks
        // after it let the loop go on to the next type.
        ASSERT_NE(descriptor, nullptr) << t.name;
        EXPECT_EQ(descriptor->name, t.name);
        // The static record and the descriptor name the type differently: the record holds an id
        // starting with #, the descriptor the readable name checked just above.
        EXPECT_EQ(std::string(t.type->name).substr(0, 1), "#") << "the id form names the type";
        EXPECT_EQ(FieldNames(descriptor), t.fields) << t.name;
        EXPECT_EQ(descriptor->tags, std::vector<std::string>{"oclient"}) << t.name;
        for (const BindingField& field : descriptor->fields) {
            EXPECT_TRUE(field.description.empty());
        }
    }
    EXPECT_EQ(registry.FindType("PluginResourceEventType")->values.size(), 3u);
    EXPECT_EQ(registry.FindType("PluginManagerState")->values.size(), 2u);

    const struct {
        const char* name;
        const char* payload;
        const char* description;
    } events[] = {
        {"OnJsonApiEvent", "PluginResourceEvent", "Fired when a resource is changed."},
        {"OnVarnEvent", "PluginVarnEvent",
         "Fired when a message is received over the VARN connection."},
        {"OnServiceProxyUuidEvent", "PluginServiceProxyResponse",
         "Fired when a uuid-based service proxy message is received."},
        {"OnServiceProxyMethodEvent", "PluginServiceProxyResponse",
         "Fired when a method-based service proxy message is received."},
        {"OnServiceProxyAsyncEvent", "PluginServiceProxyResponse",
         "Fired when an async service proxy message is received."},
    };
    for (const auto& e : events) {
        const BindingEventDescriptor* event = registry.FindEvent(e.name);
        ASSERT_NE(event, nullptr) << e.name;
        // The payload has to be resolved to a descriptor, not left null, before its name can be
        // compared.
        ASSERT_NE(event->payload, nullptr) << e.name;
        EXPECT_EQ(event->payload->name, e.payload);
        EXPECT_EQ(event->description, e.description);
        EXPECT_EQ(event->tags, std::vector<std::string>{"oclient"});
    }
}

TEST(CoreTypes, SecondRegistrationAddsNothing) {
    BindingRegistry registry;
    registry.Initialize();
    RegisterCoreTypes(registry);
    const size_t types = registry.GetTypes().size();
    const size_t events = registry.GetEvents().size();
    RegisterCoreTypes(registry);
    EXPECT_EQ(registry.GetTypes().size(), types);
    EXPECT_EQ(registry.GetEvents().size(), events);
    // Unchanged totals would not reveal a second pass that appended to existing descriptors, so
    // the inner lists are counted as well: a repeated append would give 6 fields here instead of
    // 3, and 2 tags instead of 1.
    EXPECT_EQ(registry.FindType("PluginResourceEvent")->fields.size(), 3u);
    EXPECT_EQ(registry.FindType("PluginResourceEvent")->tags.size(), 1u);
    EXPECT_EQ(registry.FindType("PluginResourceEventType")->values.size(), 3u);
    EXPECT_EQ(registry.FindEvent("OnJsonApiEvent")->tags.size(), 1u);
}

TEST(CoreTypes, ResourceEventsConvertBothWays) {
    BindingRegistry registry;
    registry.Initialize();
    RegisterCoreTypes(registry);
    PluginResourceEvent event{"/r/s", PluginResourceEventType::Delete, {}};
    event.data["x"].SetUnsigned(4);
    BindingResult value = ConvertToValue(&registry, event);
    ASSERT_TRUE(value.IsOk()) << value.GetErrorMessage();
    // The enum converts to a value that keeps both its number and its type, which is what lets
    // EnumValueName turn 2 back into "Delete" through the registry.
    const BindingEnumValue* type = value.value.FindMember("eventType").GetEnum();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->value, 2);
    EXPECT_STREQ(BindingRegistry::EnumValueName(type->type, 2, &registry), "Delete");

    PluginResourceEvent back;
    BindingResult status = AssignFromValue(&registry, back, value.value, "<result>");
    ASSERT_TRUE(status.IsOk()) << status.GetErrorMessage();
    EXPECT_EQ(back.uri, "/r/s");
    EXPECT_EQ(back.eventType, PluginResourceEventType::Delete);
    // Compares the whole nested value, so the unsigned 4 stored under "x" has to survive the round
    // trip.
    EXPECT_EQ(back.data, event.data);

    // The name and the number both read back.
    BindingProperty named = value.value;
    // Only the copy is altered. The target still holds Delete from the previous assignment, so
    // reading Update afterwards shows that the name was really converted and written.
    named["eventType"].SetString("Update");
    EXPECT_TRUE(AssignFromValue(&registry, back, named, "<result>").IsOk());
    EXPECT_EQ(back.eventType, PluginResourceEventType::Update);
}

}  // namespace
}  // namespace Ostrel
