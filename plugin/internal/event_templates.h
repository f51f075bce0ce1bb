#pragma once

// AppModule's templates for host events, resource observers and backend messages; included at
// the end of plugin/app_module.h.

#include <exception>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "binding/bridge/host_value_conversion.h"
#include "binding/converters/composite_converters.h"
#include "binding/converters/struct_converter.h"
#include "binding/value/binding_result.h"
#include "plugin/app_module.h"

namespace Ostrel {

namespace Internal {

// The one log line of a host callback that swallowed an exception, which must never reach the
// host.
void ReportDroppedException(const char* where, const char* name) noexcept;

}  // namespace Internal

template <typename T>
int32_t AppModule::RegisterEventHandler(const char* eventName,
                                        std::function<void(const T&)> handler, uint32_t flags) {
    if (!StoreEventHandler(eventName,
                           std::make_shared<Internal::TypedEventHandler<T>>(std::move(handler)))) {
        return 0;
    }
    return SubscribeHostEvent(eventName, clientHandle, &AppModule::OnHostEvent<T>, this, flags);
}

template <typename T>
void AppModule::OnHostEvent(HostEvent* event) {
    if (event == nullptr || event->context == nullptr || event->eventName == nullptr) {
        return;
    }
    auto* module = static_cast<AppModule*>(event->context);
    // Stands outside the try block so that it is destroyed after the catch block has run. Its
    // destructor may delete the module, so nothing after it may touch the module.
    Internal::ModuleEntry entry(module);
    try {
        module->DeliverHostEvent<T>(*event);
    } catch (...) {
        Internal::ReportDroppedException("event", event->eventName);
    }
}

template <typename T>
void AppModule::DeliverHostEvent(const HostEvent& event) {
    // Held by this reference, the handler may replace or drop its own entry.
    const std::shared_ptr<Internal::EventHandler> handler = FindEventHandler(event.eventName);
    // This check is what makes the cast at the end valid. If the name was registered again with
    // another type, a delivery through the callback of the old type stops here.
    if (handler == nullptr || handler->payloadType != StaticType<T>::Get()) {
        return;
    }
    BindingProperty value;
    HostValueResult error{};
    if (!FromHostValue(error, value, event.payload, "<result>")) {
        FreeHostValueResult(error);
        return;
    }
    T native{};
    BindingResult status;
    AssignRequiredStruct(
        status, &native, value, "<result>",
        registry != nullptr ? registry->LookupTypeById(StaticType<T>::Get()) : nullptr, registry,
        0);
    if (!status.IsOk()) {
        return;
    }
    static_cast<Internal::TypedEventHandler<T>&>(*handler).call(native);
}

// The event's value is built whole, the data written into its member in place, rather than the
// data in a tree of its own that the event's conversion then copies.
template <typename T>
BindingResult AppModule::MakeJsonApiEventValue(PluginResourceEventType type, const std::string& uri,
                                               const T& value) {
    BindingResult event = ConvertToValue(registry, PluginResourceEvent{uri, type, {}});
    if (event.IsOk()) {
        WriteNativeValue<T>(event, event.value[kResourceEventDataField], value,
                            BindingCaster<T>::TypeReference(registry).descriptor, registry);
    }
    return event;
}

template <typename T>
void AppModule::SendJsonApiEvent(PluginResourceEventType type, const std::string& uri,
                                 const T& value) {
    if constexpr (std::is_class_v<T> && std::is_aggregate_v<T>) {
        const BindingTypeReference reference = BindingCaster<T>::TypeReference(registry);
        if (reference.kind == BindingTypeKind::Struct) {
            if (const BindingTypeDescriptor* descriptor =
                    Internal::DescriptorFor<T>(reference.descriptor)) {
                SendStructEvent(type, uri, &value, descriptor);
                return;
            }
        }
    }
    BindingResult event = MakeJsonApiEventValue(type, uri, value);
    if (!event.IsOk()) {
        return;
    }
    (void)PublishEventValue(kJsonApiEventName, uri, event.value, 0);
}

template <typename T>
void AppModule::ObserveResource(const std::string& uri,
                                std::function<void(const ResourceUpdate<T>&)> handler) {
    auto adapter = std::make_shared<ResourceObserver>(
        [this, handler = std::move(handler)](const PluginResourceEvent& event) {
            ResourceUpdateHandler<T>(event, handler);
        });
    const bool pattern = uri.find('*') != std::string::npos;
    std::shared_ptr<ResourceObserver> replaced = adapter;
    {
        // After the swap the local holds the former observer, if there was one. It is released
        // when the function ends, so destroying what its handler captured does not happen under
        // the lock.
        std::unique_lock lock(eventTablesMutex);
        (pattern ? wildcardObservers : exactObservers)[uri].swap(replaced);
    }
    // Subscribing comes before the fetch below, so a change made between the two is not missed.
    Subscribe(uri);
    if (pattern || requester == nullptr) {
        return;
    }
    MaybeType<Failure, BindingProperty> state =
        requester->Request<BindingProperty>(HttpMethod::Get, uri);
    // The current state is delivered as a Create event. If the request fails the handler is not
    // called now, but the observer stays registered.
    if (state.HasValue()) {
        // The local reference keeps the adapter alive should the handler observe again.
        (*adapter)(
            PluginResourceEvent{uri, PluginResourceEventType::Create, std::move(state).Value()});
    }
}

template <typename T>
void AppModule::ResourceUpdateHandler(
    const PluginResourceEvent& event,
    const std::function<void(const ResourceUpdate<T>&)>& handler) {
    ResourceUpdate<T> update{event.uri, event.eventType, T{}};
    // A deletion skips the conversion, so the handler sees a default-constructed value.
    if (event.eventType != PluginResourceEventType::Delete) {
        BindingResult status =
            AssignFromValue(resourceRegistry, update.value, event.data, "<value>");
        if (!status.IsOk()) {
            return;
        }
    }
    handler(update);
}

template <typename R>
void AppModule::SubscribeVarnEvent(const std::string& typeName,
                                   std::function<void(const R&)> handler) {
    SubscribeVarnEvent(
        typeName, VarnHandler([this, handler = std::move(handler)](const PluginVarnEvent& message) {
            R record{};
            BindingResult status;
            AssignRequiredStruct(
                status, &record, message.body, "<value>",
                registry != nullptr ? registry->LookupTypeById(StaticType<R>::Get()) : nullptr,
                registry, 0);
            // A body that does not convert is dropped without calling the handler.
            if (status.IsOk()) {
                handler(record);
            }
        }));
}

}  // namespace Ostrel
