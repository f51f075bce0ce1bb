#pragma once

// A host table for the runtime's unit tests: every slot records its call as one line of text
// and keeps what a test needs to play the host's part (subscriptions, scheduled callbacks, the
// published events). End-to-end tests use the simulated host instead.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "abi/host_boundary.h"
#include "binding/bridge/host_value_conversion.h"
#include "binding/codecs/json_writer.h"
#include "binding/value/binding_property.h"
#include "common/format.h"

namespace Ostrel::Testing {

class RecordingHost {
public:
    struct Subscription {
        std::string name;
        uint32_t handle;
        HostEventCallback callback;
        void* context;
        uint32_t flags;
    };
    struct Callback {
        std::string label;
        HostTaskCallback callback;
        void* context;
        double delay;
    };
    struct Published {
        std::string name;
        std::string payload;  // JSON text
        uint32_t word;
        void* context;
    };
    // Answers a request; the default leaves the response empty.
    using RequestHandler = std::function<void(HostResponse*, const HostRequest*)>;

    RecordingHost() {
        api_.host = this;
        api_.table = {
            Request,          HostFunction1, PublishEvent, SubscribeEvent, UnsubscribeEvent,
            ScheduleCallback, Yield,         BeginWait,    EndWait,        Log};
        services_ = {&api_.table, 77};
    }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    HostApi* Api() { return &api_.table; }
    HostServices* Services() { return &services_; }

    // Delivers an event to every subscriber of the name, each with its own record.
    void Deliver(const std::string& name, const BindingProperty& payload) {
        for (const Subscription& subscription : std::vector<Subscription>(subscriptions)) {
            if (subscription.name != name) {
                continue;
            }
            HostEvent event{};
            HostValueResult error{};
            (void)ToHostValue(error, event.payload, payload, nullptr);
            event.eventName = subscription.name.c_str();
            event.context = subscription.context;
            subscription.callback(&event);
            FreeHostValue(event.payload);
        }
    }

    // Runs the scheduled callbacks in order, also those they schedule.
    void RunCallbacks() {
        while (!callbacks.empty()) {
            Callback next = callbacks.front();
            callbacks.erase(callbacks.begin());
            next.callback(next.context);
        }
    }

    std::vector<std::string> calls;
    std::vector<Subscription> subscriptions;
    std::vector<Callback> callbacks;
    std::vector<Published> published;
    std::vector<std::pair<int32_t, std::string>> logLines;
    RequestHandler onRequest;
    std::function<void()> onYield;
    // Run a callback due at once inside ScheduleCallback, as a host may, instead of queuing it.
    bool runDueCallbacksInside = false;

private:
    struct Table {
        HostApi table;  // first, so the table's address is the record's
        RecordingHost* host;
    };

    // A subscription is keyed by name and handle; a repeat replaces the earlier one.
    void Drop(const std::string& name, uint32_t handle) {
        std::erase_if(subscriptions, [&](const Subscription& subscription) {
            return subscription.name == name && subscription.handle == handle;
        });
    }

    static RecordingHost& From(HostApi* self) { return *reinterpret_cast<Table*>(self)->host; }

    static void Request(HostApi* self, HostResponse* out, const HostRequest* request) {
        RecordingHost& host = From(self);
        // Packed fields are copied before Format takes references to them.
        const uint32_t method = request->method;
        const char* url = request->url;
        const uint32_t count = request->argumentCount;
        const uint32_t handle = request->clientHandle;
        host.calls.push_back(
            Format("Request %1 %2 (%3 arguments, handle %4)", method, url, count, handle));
        if (host.onRequest) {
            host.onRequest(out, request);
        }
    }
    static int32_t HostFunction1(HostApi* self, uint32_t first, uint32_t second) {
        From(self).calls.push_back(Format("HostFunction1 %1 %2", first, second));
        return 5;
    }
    static int32_t PublishEvent(HostApi* self, const HostEvent* event) {
        RecordingHost& host = From(self);
        BindingProperty value;
        HostValueResult error{};
        (void)FromHostValue(error, value, event->payload, "payload");
        FreeHostValueResult(error);
        const char* name = event->eventName;
        host.published.push_back({name, ToJson(value, nullptr, ""), event->word, event->context});
        host.calls.push_back(Format("PublishEvent %1", name));
        return 0;
    }
    static int32_t SubscribeEvent(HostApi* self, const char* name, uint32_t handle,
                                  HostEventCallback callback, void* context, uint32_t flags) {
        RecordingHost& host = From(self);
        host.calls.push_back(Format("SubscribeEvent %1 %2 %3", name, handle, flags));
        host.Drop(name, handle);
        host.subscriptions.push_back({name, handle, callback, context, flags});
        return 0;
    }
    static int32_t UnsubscribeEvent(HostApi* self, const char* name, uint32_t handle) {
        RecordingHost& host = From(self);
        host.calls.push_back(Format("UnsubscribeEvent %1 %2", name, handle));
        host.Drop(name, handle);
        return 0;
    }
    static uint64_t ScheduleCallback(HostApi* self, const char* label, HostTaskCallback callback,
                                     void* context, double delay, uint32_t reserved) {
        RecordingHost& host = From(self);
        host.calls.push_back(Format("ScheduleCallback %1 %2$.3f %3", label, delay, reserved));
        if (host.runDueCallbacksInside && delay <= 0.0) {
            callback(context);
            return 9;
        }
        host.callbacks.push_back({label, callback, context, delay});
        return 9;
    }
    static int32_t Yield(HostApi* self) {
        RecordingHost& host = From(self);
        host.calls.push_back("Yield");
        // A wait that nothing ends would hang the run.
        if (++host.yields > kYieldCap) {
            ADD_FAILURE() << "more than " << kYieldCap << " yields: a wait never ends";
            std::abort();
        }
        if (host.onYield) {
            host.onYield();
        }
        return 0;
    }
    static void BeginWait(HostApi* self, const char* label, uint32_t reserved) {
        From(self).calls.push_back(Format("BeginWait %1 %2", label, reserved));
    }
    static int32_t EndWait(HostApi* self) {
        From(self).calls.push_back("EndWait");
        return 0;
    }
    static int32_t Log(HostApi* self, int32_t level, const char* text) {
        From(self).logLines.emplace_back(level, text);
        // Errors also go to standard error, where death tests look for fatal reports.
        if (level >= 2) {
            std::fprintf(stderr, "%s\n", text);
        }
        return 0;
    }

    static constexpr int kYieldCap = 10000;

    Table api_{};
    int yields = 0;
    HostServices services_{};
};

}  // namespace Ostrel::Testing
