#include "plugin/core_types.h"

#include "binding/converters/composite_converters.h"
#include "binding/types/binding_registry.h"

namespace Ostrel {
namespace {

// Finds a descriptor but does not create one, which is why the types come before the events in
// RegisterCoreTypes.
template <typename T>
BindingTypeDescriptor* PayloadOf(BindingRegistry& registry) {
    return registry.LookupTypeById(StaticType<T>::Get());
}

template <typename T>
void RegisterCoreEvent(BindingRegistry& registry, const char* name, const char* description) {
    registry.FindOrRegisterEvent(name, PayloadOf<T>(registry))
        .Description(description)
        .AddTag(kCoreTypeTag);
}

}  // namespace

void RegisterCoreTypes(BindingRegistry& registry) {
    registry.RegisterType<PluginManagerState>("PluginManagerState")
        .AddEnumValue("NotReady", 0)
        .AddEnumValue("PluginsInitialized", 1)
        .AddTag(kCoreTypeTag);
    registry.RegisterType<PluginManagerResource>("PluginManagerResource")
        .Field("state", &PluginManagerResource::state)
        .AddTag(kCoreTypeTag);
    {
        // The names and numbers are the boundary's, which the host side publishes by.
        TypeBuilder eventTypes =
            registry.RegisterType<PluginResourceEventType>("PluginResourceEventType");
        for (PluginResourceEventType type :
             {PluginResourceEventType::Create, PluginResourceEventType::Update,
              PluginResourceEventType::Delete}) {
            eventTypes.AddEnumValue(PluginResourceEventTypeName(type), static_cast<uint32_t>(type));
        }
        eventTypes.AddTag(kCoreTypeTag);
    }
    registry.RegisterType<PluginResourceEvent>("PluginResourceEvent")
        .Field("uri", &PluginResourceEvent::uri)
        .Field("eventType", &PluginResourceEvent::eventType)
        .Field(kResourceEventDataField, &PluginResourceEvent::data)
        .AddTag(kCoreTypeTag);
    registry.RegisterType<PluginVarnEvent>("PluginVarnEvent")
        .Field("clientId", &PluginVarnEvent::clientId)
        .Field("subtopic", &PluginVarnEvent::subtopic)
        .Field("typeName", &PluginVarnEvent::typeName)
        .Field("body", &PluginVarnEvent::body)
        .AddTag(kCoreTypeTag);
    registry.RegisterType<PluginVarnResponse>("PluginVarnResponse")
        .Field("typeName", &PluginVarnResponse::typeName)
        .Field("body", &PluginVarnResponse::body)
        .AddTag(kCoreTypeTag);
    registry.RegisterType<PluginServiceProxyResponse>("PluginServiceProxyResponse")
        .Field("uuid", &PluginServiceProxyResponse::uuid)
        .Field("serviceName", &PluginServiceProxyResponse::serviceName)
        .Field("methodName", &PluginServiceProxyResponse::methodName)
        .Field("payload", &PluginServiceProxyResponse::payload)
        .Field("status", &PluginServiceProxyResponse::status)
        .Field("error", &PluginServiceProxyResponse::error)
        .AddTag(kCoreTypeTag);

    RegisterCoreEvent<PluginResourceEvent>(registry, kJsonApiEventName,
                                           "Fired when a resource is changed.");
    RegisterCoreEvent<PluginVarnEvent>(
        registry, kVarnEventName, "Fired when a message is received over the VARN connection.");
    RegisterCoreEvent<PluginServiceProxyResponse>(
        registry, kServiceProxyUuidEventName,
        "Fired when a uuid-based service proxy message is received.");
    RegisterCoreEvent<PluginServiceProxyResponse>(
        registry, kServiceProxyMethodEventName,
        "Fired when a method-based service proxy message is received.");
    RegisterCoreEvent<PluginServiceProxyResponse>(
        registry, kServiceProxyAsyncEventName,
        "Fired when an async service proxy message is received.");
}

}  // namespace Ostrel
