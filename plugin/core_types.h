#pragma once

// The records the runtime exchanges with the host and other plugins: resource changes, backend
// (VARN) messages, service-proxy replies and the plugin manager's state. RegisterCoreTypes
// describes them, and the events that carry them, to a plugin's registry under their plain
// names with the tag "oclient".

#include <cstdint>
#include <string>

#include "abi/host_boundary.h"
#include "binding/value/binding_property.h"

namespace Ostrel {

class BindingRegistry;

// PluginResourceEventType, what happened to a resource, is the host boundary's own code.

enum class PluginManagerState : int32_t {
    NotReady = 0,
    PluginsInitialized = 1,
};

struct PluginManagerResource {
    PluginManagerState state = PluginManagerState::NotReady;
};

// One change of a resource, in both directions.
struct PluginResourceEvent {
    std::string uri;
    PluginResourceEventType eventType = PluginResourceEventType::Create;
    BindingProperty data;
};

// One backend message as the login plugin publishes it.
struct PluginVarnEvent {
    std::string clientId;
    std::string subtopic;
    std::string typeName;
    BindingProperty body;
};

struct PluginVarnResponse {
    std::string typeName;
    BindingProperty body;
};

// One service-proxy reply; payload is the JSON text of the result, a non-empty error the
// failure.
struct PluginServiceProxyResponse {
    std::string uuid;
    std::string serviceName;
    std::string methodName;
    std::string payload;
    std::string status;
    std::string error;
};

// The base names of the events the runtime subscribes and publishes. Resource changes and
// backend messages travel under longer names made from the first two (see
// resource_event_names.h); the service-proxy replies travel under exactly these.
inline constexpr const char kJsonApiEventName[] = "OnJsonApiEvent";
inline constexpr const char kVarnEventName[] = "OnVarnEvent";
inline constexpr const char kServiceProxyUuidEventName[] = "OnServiceProxyUuidEvent";
inline constexpr const char kServiceProxyMethodEventName[] = "OnServiceProxyMethodEvent";
inline constexpr const char kServiceProxyAsyncEventName[] = "OnServiceProxyAsyncEvent";

inline constexpr const char kCoreTypeTag[] = "oclient";

// The member of a PluginResourceEvent's value that holds its data.
inline constexpr const char kResourceEventDataField[] = "data";

// The two enums, five structures and five events, in that order; a name registered before keeps
// its first description, so a second call adds nothing.
void RegisterCoreTypes(BindingRegistry& registry);

}  // namespace Ostrel
