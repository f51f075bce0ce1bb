/*
 * Fills a registry with its built-in types and its one built-in event. Initialize clears the
 * registry, has RegisterBuiltins add the types and then the event, and marks the registry as
 * initialised at the end. The types must precede the event, because its payload is found by
 * looking up a type registered just before.
 */
#include "binding/description/builtin_types.h"

#include "binding/converters/composite_converters.h"
#include "binding/description/help_types.h"
#include "binding/types/binding_registry.h"

namespace Ostrel {
namespace {

// Returns the builder so that the caller can chain enum values or fields onto the same type. The
// async flag only decides whether a second tag follows "$builtin".
template <typename T>
TypeBuilder RegisterBuiltinType(BindingRegistry& registry, const char* name,
                                const char* description, bool async) {
    TypeBuilder builder = registry.RegisterType<T>(name);
    builder.Description(description).AddTag("$builtin");
    if (async) {
        builder.AddTag("async");
    }
    return builder;
}

}  // namespace

void RegisterBindingAsyncTypes(BindingRegistry& registry) {
    RegisterBindingHelpTypes(registry);

    // Names and numbers are written out by hand and must be kept in step with the
    // BindingAsyncState enumerators; a new state needs a line in both places.
    RegisterBuiltinType<BindingAsyncState>(registry, "BindingAsyncState",
                                           "Possible states of an asynchronous operation.", true)
        .AddEnumValue("None", 0, "Invalid state")
        .AddEnumValue("Running", 1, "The operation is in flight")
        .AddEnumValue("Cancelling", 2, "A request to cancel the operation has been made")
        .AddEnumValue("Cancelled", 3, "The operation was cancelled")
        .AddEnumValue("Succeeded", 4, "The operation completed successfully")
        .AddEnumValue("Failed", 5, "The operation encountered an error");

    RegisterBuiltinType<BindingGenericEvent>(registry, "BindingGenericEvent",
                                             "Represents generic data for an event.", false)
        .Field("data", &BindingGenericEvent::data, "Event data");

    RegisterBuiltinType<BindingCallbackEvent>(
        registry, "BindingCallbackEvent",
        "Represents the parameters of a call to a provided callback.", false)
        .Field("id", &BindingCallbackEvent::id, "ID of the callback being invoked")
        .Field("parameters", &BindingCallbackEvent::parameters, "Callback parameters");

    RegisterBuiltinType<BindingGenericAsyncEvent>(
        registry, "BindingGenericAsyncEvent", "Represents generic data for an asynchronous event.",
        true)
        .Field("asyncToken", &BindingGenericAsyncEvent::asyncToken, "Asynchronous operation token")
        .Field("data", &BindingGenericAsyncEvent::data, "Event data");

    RegisterBuiltinType<BindingAsyncFailureEvent>(
        registry, "BindingAsyncFailureEvent", "Represents a failed asynchronous operation.", true)
        .Field("asyncToken", &BindingAsyncFailureEvent::asyncToken, "Asynchronous operation token")
        .Field("error", &BindingAsyncFailureEvent::error, "Error message");

    RegisterBuiltinType<BindingAsyncCancelEvent>(
        registry, "BindingAsyncCancelEvent", "Represents a cancelled asynchronous operation.", true)
        .Field("asyncToken", &BindingAsyncCancelEvent::asyncToken, "Asynchronous operation token");
}

// Defined here rather than with the registry: the built-ins need the converters, which sit above
// the registry.
void BindingRegistry::Initialize() {
    // Clearing has to come first, or it would take the built-ins away again.
    Clear();
    RegisterBuiltins();
    // Set last, so the flag does not yet read 1 while the built-ins are being registered.
    initialised_ = 1;
}

void BindingRegistry::RegisterBuiltins() {
    RegisterBindingAsyncTypes(*this);
    // The payload is looked up by the static type id of BindingCallbackEvent in this registry, so
    // the call above must already have registered that structure.
    FindOrRegisterEvent("OnCallback", FindTypeById(StaticType<BindingCallbackEvent>::Get(), this))
        .Description("Fired when a callback is invoked.")
        .AddTag("$builtin");
}

}  // namespace Ostrel
