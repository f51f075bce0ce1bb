// AppModule: resource subscriptions, dispatch and publication, observers and backend messages.

#include <memory>
#include <string>
#include <vector>

#include "binding/bridge/host_value_conversion.h"
#include "common/format.h"
#include "common/log.h"
#include "plugin/app_module.h"
#include "plugin/resource_event_names.h"

namespace Ostrel {

void Internal::ReportDroppedException(const char* where, const char* name) noexcept {
    try {
        Log(kLogError, kLogGroupDbg, "Dropped an exception in the %s callback %s", where, name);
    } catch (...) {
    }
}

void AppModule::Subscribe(const std::string& uri) {
    const std::string name = MakeJsonApiEventName(uri);
    if (++subscriptionCounts[name] != 1) {
        return;
    }
    (void)RegisterEventHandler<PluginResourceEvent>(
        name.c_str(), [this](const PluginResourceEvent& event) { DispatchJsonApiEvent(event); }, 0);
}

void AppModule::Unsubscribe(const std::string& uri) {
    const std::string name = MakeJsonApiEventName(uri);
    auto count = subscriptionCounts.find(name);
    if (count == subscriptionCounts.end() || count->second == 0) {
        return;
    }
    // A count that reaches 0 stays in the table.
    if (--count->second == 0) {
        (void)UnsubscribeHostEvent(name.c_str(), clientHandle);
        eventHandlers.erase(name);
    }
}

void AppModule::DispatchJsonApiEvent(const PluginResourceEvent& event) {
    const std::string uri = !event.uri.empty() && event.uri[0] == '/' ? event.uri : "/" + event.uri;
    // Observers are called through their own references: one may unobserve or observe again,
    // which replaces or drops its table entry while it runs.
    if (auto exact = exactObservers.find(uri); exact != exactObservers.end()) {
        std::shared_ptr<ResourceObserver> observer = exact->second;
        (*observer)(event);
    }
    // The matches are taken first: an observer may add a pattern and rehash the table.
    std::vector<std::shared_ptr<ResourceObserver>> matches;
    for (const auto& [pattern, observer] : wildcardObservers) {
        if (MatchResourcePattern(pattern, uri)) {
            matches.push_back(observer);
        }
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
    BindingProperty value;
    {
        BindingResult converted = ConvertToValue(registry, *event);
        if (!converted.IsOk()) {
            return Failure(converted.GetErrorMessage());
        }
        value = std::move(converted.value);
    }
    const std::string eventName = MakeJsonApiEventName(event->uri);
    HostEvent record{};
    record.eventName = eventName.c_str();
    record.word = word;
    record.context = nullptr;
    HostValueResult error{};
    if (!ToHostValue(error, record.payload, value, registry)) {
        Failure failure(error.error != nullptr ? error.error : "");
        FreeHostValueResult(error);
        return failure;
    }
    PublishEvent(&record);
    if (name != nullptr && eventName != name) {
        record.eventName = name;
        PublishEvent(&record);
    }
    // The host copied what it keeps during the calls.
    FreeHostValue(record.payload);
    return {};
}

void AppModule::SendResourceDeleted(const std::string& uri) {
    const PluginResourceEvent event{uri, PluginResourceEventType::Delete, {}};
    (void)SendEvent(kJsonApiEventName, &event, 0);
}

void AppModule::UnobserveResource(const std::string& uri) {
    Unsubscribe(uri);
    (uri.find('*') != std::string::npos ? wildcardObservers : exactObservers).erase(uri);
}

void AppModule::SubscribeVarnEvent(const std::string& typeName, VarnHandler handler) {
    varnHandlers[typeName] = std::make_shared<VarnHandler>(std::move(handler));
    const std::string name = MakeVarnEventName(typeName);
    (void)RegisterEventHandler<PluginVarnEvent>(
        name.c_str(), [this](const PluginVarnEvent& message) { OnVarnEvent(message); }, 1);
}

void AppModule::OnVarnEvent(const PluginVarnEvent& message) {
    if (varnHandlers.find(message.typeName) == varnHandlers.end()) {
        return;
    }
    const std::string label = Format("Event: OnVarnEvent (%1)", message.typeName);
    (void)ScheduleTask(
        label, [this, message] { RunVarnHandler(message); }, SteadyClock::now());
}

void AppModule::RunVarnHandler(const PluginVarnEvent& message) {
    auto found = varnHandlers.find(message.typeName);
    if (found == varnHandlers.end()) {
        return;
    }
    // The handler may subscribe its type again, replacing its own entry.
    std::shared_ptr<VarnHandler> handler = found->second;
    (*handler)(message);
}

}  // namespace Ostrel
