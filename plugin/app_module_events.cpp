// AppModule: resource subscriptions, dispatch and publication, observers and backend messages.

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "binding/bridge/host_value_conversion.h"
#include "binding/converters/struct_converter.h"
#include "common/format.h"
#include "common/log.h"
#include "plugin/app_module.h"
#include "plugin/resource_event_names.h"

namespace Ostrel {

// Being noexcept, it must swallow whatever Log itself throws; an exception leaving here would end
// the process.
void Internal::ReportDroppedException(const char* where, const char* name) noexcept {
    try {
        Log(kLogError, kLogGroupDbg, "Dropped an exception in the %s callback %s", where, name);
    } catch (...) {
    }
}

// The returned reference is a copy of the table's, so the caller can run the handler after the
// shared lock is gone, even if the entry is replaced or erased meanwhile. An unknown name gives
// null.
std::shared_ptr<Internal::EventHandler> AppModuleBase::FindEventHandler(const char* name) const {
    std::shared_lock lock(eventTablesMutex);
    auto found = eventHandlers.find(name);
    return found != eventHandlers.end() ? found->second : nullptr;
}

std::shared_ptr<VarnHandler> AppModuleBase::FindVarnHandler(const std::string& typeName) const {
    std::shared_lock lock(eventTablesMutex);
    auto found = varnHandlers.find(typeName);
    return found != varnHandlers.end() ? found->second : nullptr;
}

bool AppModuleBase::StoreEventHandler(const char* name,
                                      std::shared_ptr<Internal::EventHandler> handler) {
    std::unique_lock lock(eventTablesMutex);
    if (IsFinalizing()) {
        return false;
    }
    eventHandlers[name].swap(handler);
    return true;
}

void AppModule::Subscribe(const std::string& uri) {
    const std::string name = MakeJsonApiEventName(uri);
    {
        std::unique_lock lock(eventTablesMutex);
        ++subscriptionCounts[name];
        if (!ClaimSettling(name)) {
            return;
        }
    }
    SettleSubscription(name);
}

void AppModule::Unsubscribe(const std::string& uri) {
    const std::string name = MakeJsonApiEventName(uri);
    {
        std::unique_lock lock(eventTablesMutex);
        auto count = subscriptionCounts.find(name);
        // A count that reaches 0 stays in the table.
        if (count == subscriptionCounts.end() || count->second == 0) {
            return;
        }
        --count->second;
        if (!ClaimSettling(name)) {
            return;
        }
    }
    SettleSubscription(name);
}

bool AppModule::ClaimSettling(const std::string& name) {
    HostSubscription& host = hostSubscriptions[name];
    const bool wanted = subscriptionCounts[name] > 0 && !IsFinalizing();
    if (host.settling || host.held == wanted) {
        return false;
    }
    host.settling = true;
    return true;
}

void AppModule::SettleSubscription(const std::string& name) {
    for (;;) {
        // Made before the lock and released after it.
        std::shared_ptr<Internal::EventHandler> handler =
            std::make_shared<Internal::TypedEventHandler<PluginResourceEvent>>(
                [this](const PluginResourceEvent& event) { DispatchJsonApiEvent(event); });
        bool subscribe = false;
        {
            std::unique_lock lock(eventTablesMutex);
            HostSubscription& host = hostSubscriptions[name];
            const bool wanted = subscriptionCounts[name] > 0 && !IsFinalizing();
            if (host.held == wanted) {
                host.settling = false;
                // Kept until the host let go, so that an event it delivered meanwhile found it.
                if (auto found = eventHandlers.find(name);
                    !wanted && found != eventHandlers.end()) {
                    handler = std::move(found->second);
                    eventHandlers.erase(found);
                }
                return;
            }
            host.held = wanted;
            subscribe = wanted;
            if (wanted) {
                // Stored first: an event delivered during the subscription finds it.
                eventHandlers[name].swap(handler);
            }
        }
        if (subscribe) {
            (void)SubscribeHostEvent(name.c_str(), clientHandle,
                                     &AppModule::OnHostEvent<PluginResourceEvent>, this, 0);
        } else {
            (void)UnsubscribeHostEvent(name.c_str(), clientHandle);
        }
    }
}

void AppModule::DispatchJsonApiEvent(const PluginResourceEvent& event) {
    // The lookup form has a leading slash: "users/1" becomes "/users/1" and an empty uri becomes
    // "/". Observers still receive the event with its uri as published.
    const std::string uri = !event.uri.empty() && event.uri[0] == '/' ? event.uri : "/" + event.uri;
    // Observers are called through their own references, taken first and outside the lock: one
    // may unobserve or observe again, which replaces or drops table entries while it runs.
    std::shared_ptr<ResourceObserver> exact;
    std::vector<std::shared_ptr<ResourceObserver>> matches;
    {
        std::shared_lock lock(eventTablesMutex);
        if (auto found = exactObservers.find(uri); found != exactObservers.end()) {
            exact = found->second;
        }
        // Each pattern has to be tried, as a wildcard cannot be looked up by key. An event can
        // thus reach one exact observer and several wildcard ones, the exact one first.
        for (const auto& [pattern, observer] : wildcardObservers) {
            if (MatchResourcePattern(pattern, uri)) {
                matches.push_back(observer);
            }
        }
    }
    if (exact != nullptr) {
        (*exact)(event);
    }
    for (const std::shared_ptr<ResourceObserver>& observer : matches) {
        (*observer)(event);
    }
}

MaybeType<Failure, void> AppModule::SendEvent(const char* name, const PluginResourceEvent* event,
                                              uint32_t word) {
    if (event == nullptr) {
        return Failure(std::string("No event to send"));
    }
    BindingResult converted = ConvertToValue(registry, *event);
    if (!converted.IsOk()) {
        return Failure(converted.GetErrorMessage());
    }
    return PublishEventValue(name, event->uri, converted.value, word);
}

namespace {

// The data of a payload made from a change's value, or null.
const HostValue* PayloadData(const HostValue& payload) {
    if (payload.kind != kHostStructure) {
        return nullptr;
    }
    for (uint32_t i = 0; i < payload.payload.structure.count; ++i) {
        const HostStructureEntry& entry = payload.payload.structure.entries[i];
        if (entry.key != nullptr && std::strcmp(entry.key, kResourceEventDataField) == 0) {
            return &entry.value;
        }
    }
    return nullptr;
}

Failure ConversionFailure(HostValueResult& error) {
    Failure failure(error.error != nullptr ? error.error : "");
    FreeHostValueResult(error);
    return failure;
}

}  // namespace

void AppModule::PublishPayload(const char* name, const std::string& uri, const HostValue& payload,
                               uint32_t word) {
    const std::string eventName = MakeJsonApiEventName(uri);
    HostEvent record{};
    record.eventName = eventName.c_str();
    record.payload = payload;
    record.word = word;
    record.context = nullptr;
    PublishEvent(&record);
    if (name != nullptr && eventName != name) {
        record.eventName = name;
        PublishEvent(&record);
    }
}

MaybeType<Failure, void> AppModule::PublishEventValue(const char* name, const std::string& uri,
                                                      const BindingProperty& value, uint32_t word) {
    HostValue payload{};
    MaybeType<Failure, void> sent = PublishEventValueKept(name, uri, value, word, payload);
    // The host copied what it keeps during the calls.
    FreeHostValue(payload);
    return sent;
}

MaybeType<Failure, void> AppModule::PublishEventValueKept(const char* name, const std::string& uri,
                                                          const BindingProperty& value,
                                                          uint32_t word, HostValue& kept) {
    HostValueResult error{};
    if (!ToHostValue(error, kept, value, registry)) {
        return ConversionFailure(error);
    }
    PublishPayload(name, uri, kept, word);
    return {};
}

MaybeType<Failure, void> AppModule::PublishEventValueBorrowing(
    const char* name, const std::string& uri, const BindingProperty& value, uint32_t word,
    const BindingProperty& placeholder, const HostValue& kept) {
    const HostValue* data = PayloadData(kept);
    if (data == nullptr) {
        return Failure(std::string("No published data to borrow"));
    }
    HostValue payload{};
    HostValueResult error{};
    if (!ToHostValueBorrowing(error, payload, value, registry, placeholder, *data)) {
        return ConversionFailure(error);
    }
    PublishPayload(name, uri, payload, word);
    FreeHostValue(payload);
    return {};
}

namespace {

// Clears the flag it was given, however the publication ends.
class HeldFlag {
public:
    explicit HeldFlag(std::atomic_flag& flag) : flag_(flag) {}
    ~HeldFlag() { flag_.clear(std::memory_order_release); }
    HeldFlag(const HeldFlag&) = delete;
    HeldFlag& operator=(const HeldFlag&) = delete;

private:
    std::atomic_flag& flag_;
};

// The data member of a kept event value, or null before its first layout.
BindingProperty* DataMember(BindingProperty& event) {
    const BindingProperty& data = event.FindMember(kResourceEventDataField);
    return &data != &BindingProperty::EmptyValue() ? const_cast<BindingProperty*>(&data) : nullptr;
}

}  // namespace

void AppModule::SendStructEvent(PluginResourceEventType type, const std::string& uri,
                                const void* native, const BindingTypeDescriptor* descriptor) {
    const PluginResourceEvent event{uri, type, {}};
    if (keptEventValuesBusy.test_and_set(std::memory_order_acquire)) {
        BindingResult built = ConvertToValue(registry, event);
        if (built.IsOk()) {
            WriteStructMembers(built, built.value[kResourceEventDataField], native, descriptor,
                               registry);
        }
        if (built.IsOk()) {
            (void)PublishEventValue(kJsonApiEventName, uri, built.value, 0);
        }
        return;
    }
    const HeldFlag held(keptEventValuesBusy);
    KeptEventValue* kept = nullptr;
    for (const std::unique_ptr<KeptEventValue>& entry : keptEventValues) {
        if (entry->type == descriptor) {
            kept = entry.get();
            break;
        }
    }
    if (kept == nullptr) {
        kept = keptEventValues.emplace_back(std::make_unique<KeptEventValue>()).get();
        kept->type = descriptor;
        // Its records come from the heap one by one: between calls the plugin holds no page of
        // the value pool, and the tree needs no more than its own few records.
        kept->value.UseHeapBlocks();
    }
    const BindingTypeDescriptor* eventType = Internal::DescriptorFor<PluginResourceEvent>(
        BindingCaster<PluginResourceEvent>::TypeReference(registry).descriptor);
    BindingResult status;
    RewriteStructMembers(status, kept->value, &event, eventType, registry, DataMember(kept->value));
    BindingProperty* data = status.IsOk() ? DataMember(kept->value) : nullptr;
    if (data == nullptr) {
        kept->value.Destroy();
        return;
    }
    RewriteStructMembers(status, *data, native, descriptor, registry);
    if (!status.IsOk()) {
        // Laid out again next time rather than trusted half written.
        kept->value.Destroy();
        return;
    }
    (void)PublishEventValue(kJsonApiEventName, uri, kept->value, 0);
    if (!IsFlatStructure(*data, descriptor)) {
        // A change of a whole collection is not held until the next one.
        kept->value.Destroy();
    }
}

void AppModule::SendResourceDeleted(const std::string& uri) {
    // A deletion carries no data; the uri alone tells observers what went away.
    const PluginResourceEvent event{uri, PluginResourceEventType::Delete, {}};
    (void)SendEvent(kJsonApiEventName, &event, 0);
}

void AppModule::UnobserveResource(const std::string& uri) {
    Unsubscribe(uri);
    std::shared_ptr<ResourceObserver> dropped;  // released after the lock
    std::unique_lock lock(eventTablesMutex);
    // A '*' anywhere in the uri selects the wildcard table. An observer can be found again only
    // under the same text it was stored with.
    auto& table = uri.find('*') != std::string::npos ? wildcardObservers : exactObservers;
    if (auto found = table.find(uri); found != table.end()) {
        dropped = std::move(found->second);
        table.erase(found);
    }
}

void AppModule::SubscribeVarnEvent(const std::string& typeName, VarnHandler handler) {
    // After the swap this pointer holds the replaced handler, if any, and releases it once the
    // inner scope has unlocked. Storing comes before registering, so a message that arrives at
    // once already finds its handler.
    auto stored = std::make_shared<VarnHandler>(std::move(handler));
    {
        std::unique_lock lock(eventTablesMutex);
        varnHandlers[typeName].swap(stored);
    }
    const std::string name = MakeVarnEventName(typeName);
    (void)RegisterEventHandler<PluginVarnEvent>(
        name.c_str(), [this](const PluginVarnEvent& message) { OnVarnEvent(message); }, 1);
}

// Only queues the message; the handler runs later from a task. The early lookup avoids scheduling
// a task for a type nobody handles, and RunVarnHandler looks again because the entry may have
// changed by then. The message is captured by value, since the reference need not outlive this
// call.
void AppModule::OnVarnEvent(const PluginVarnEvent& message) {
    if (FindVarnHandler(message.typeName) == nullptr) {
        return;
    }
    const std::string label = Format("Event: OnVarnEvent (%1)", message.typeName);
    (void)ScheduleTask(
        label, [this, message] { RunVarnHandler(message); }, SteadyClock::now());
}

void AppModule::RunVarnHandler(const PluginVarnEvent& message) {
    // Held by this reference, the handler may subscribe its type again, replacing its entry.
    const std::shared_ptr<VarnHandler> handler = FindVarnHandler(message.typeName);
    if (handler != nullptr) {
        (*handler)(message);
    }
}

}  // namespace Ostrel
