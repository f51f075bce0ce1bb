#pragma once

// The framework's built-in vocabulary, registered into every registry by
// BindingRegistry::Initialize and tagged "$builtin": the states and events of asynchronous
// operations and callbacks, and the event "OnCallback". Nothing in the plugin raises these
// events or fills these records; they describe the framework to the host, which sees them in
// the exported API description with their native sizes and member offsets.

#include <cstdint>
#include <string>
#include <vector>

#include "binding/value/binding_property.h"

namespace Ostrel {

class BindingRegistry;

enum class BindingAsyncState : uint32_t {
    None = 0,
    Running = 1,
    Cancelling = 2,
    Cancelled = 3,
    Succeeded = 4,
    Failed = 5,
};

struct BindingGenericEvent {
    BindingProperty data;
};

struct BindingCallbackEvent {
    uint32_t id = 0;
    std::vector<BindingProperty> parameters;
};

struct BindingGenericAsyncEvent {
    uint32_t asyncToken = 0;
    BindingProperty data;
};

struct BindingAsyncFailureEvent {
    uint32_t asyncToken = 0;
    std::string error;
};

struct BindingAsyncCancelEvent {
    uint32_t asyncToken = 0;
};

// The help types first, then BindingAsyncState and the event structures above, in that order.
void RegisterBindingAsyncTypes(BindingRegistry& registry);

}  // namespace Ostrel
