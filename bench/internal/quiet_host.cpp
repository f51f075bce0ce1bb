/*
 * Supplies the functions of a host table that mostly do nothing, plus a small queue that imitates
 * asynchronous work. Each function that needs state gets from the table pointer back to its
 * QuietHost through From. Request queues a uuid and ScheduleCallback a task, and neither is acted
 * on until the plugin calls Yield, which runs RunPending. A reply is delivered to the latest
 * subscription of its event, so the plugin has to subscribe before it yields.
 */
#include "bench/internal/quiet_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "binding/bridge/host_value_conversion.h"
#include "binding/value/binding_property.h"

namespace Ostrel::Bench {

QuietHost::QuietHost() {
    api_.host = this;
    // The entries are matched by position, so their order has to follow the members of HostApi.
    api_.table = {Request,          HostFunction1, PublishEvent, SubscribeEvent, UnsubscribeEvent,
                  ScheduleCallback, Yield,         BeginWait,    EndWait,        Log};
    // Points into this very object, which is one reason it cannot be copied.
    services_ = {&api_.table, 1};
}

const QuietHost::Subscription* QuietHost::Find(const std::string& name) const {
    // Searches from the newest entry back, so a later subscription hides an earlier one of the
    // same name. The pointer leads into the vector and holds only until another subscription is
    // added.
    for (auto it = subscriptions_.rbegin(); it != subscriptions_.rend(); ++it) {
        if (it->name == name) {
            return &*it;
        }
    }
    return nullptr;
}

namespace {

constexpr const char* kServiceProxyUrl = "/kiv-login/v1/service-proxy-uuid-requests";
// A Yield that finds nothing to do this many times in a row means the plugin waits for
// something no one will send: the run stops rather than spin.
constexpr uint32_t kIdleYieldLimit = 100000;

void ReleaseValue(HostResponse* response) { FreeHostValue(response->result.value); }

void FillValue(HostValue& out, const BindingProperty& value) {
    // The outcome of the conversion is ignored, but whatever it left in the error is freed either
    // way.
    HostValueResult error{};
    (void)ToHostValue(error, out, value, nullptr);
    FreeHostValueResult(error);
}

}  // namespace

// Other requests leave the response as the plugin passed it in: no result, no cleanup.
void QuietHost::Request(HostApi* self, HostResponse* out, const HostRequest* request) {
    QuietHost& host = From(self);
    if (host.serviceReply_.empty() || request->url == nullptr ||
        std::strcmp(request->url, kServiceProxyUrl) != 0) {
        return;
    }
    char uuid[40];
    // The counter fills the last group: the first call gets 00000000-0000-4000-8000-000000000001,
    // 36 characters plus the terminator.
    std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012llu",
                  static_cast<unsigned long long>(host.nextUuid_++));
    BindingProperty value;
    value.SetString(uuid);
    FillValue(out->result.value, value);
    // The value was allocated on this side, so the response carries the function that frees it.
    out->cleanup = &ReleaseValue;
    host.pendingReplies_.emplace_back(uuid);
}

bool QuietHost::RunPending() {
    bool worked = false;
    // Callbacks may post new requests or tasks, so the loop repeats until both queues are empty.
    while (!pendingReplies_.empty() || !tasks_.empty()) {
        worked = true;
        std::vector<std::string> replies;
        // The queue is swapped out first, because a callback may add to it while this batch is
        // being walked. The tasks below are handled the same way.
        replies.swap(pendingReplies_);
        for (const std::string& uuid : replies) {
            const Subscription* subscription = Find("OnServiceProxyUuidEvent");
            // Without a subscriber the reply is dropped, though the round still counts as work.
            if (subscription == nullptr) {
                continue;
            }
            BindingProperty reply;
            reply["uuid"].SetString(uuid);
            reply["payload"].SetString(serviceReply_);
            reply["status"].SetString("OK");
            reply["error"].SetString("");
            HostEvent event{};
            FillValue(event.payload, reply);
            event.eventName = subscription->name.c_str();
            event.context = subscription->context;
            subscription->callback(&event);
            // The payload lives only as long as the callback runs.
            FreeHostValue(event.payload);
        }
        std::vector<Task> tasks;
        tasks.swap(tasks_);
        for (const Task& task : tasks) {
            task.callback(task.context);
        }
    }
    return worked;
}

int32_t QuietHost::HostFunction1(HostApi* /*self*/, uint32_t /*first*/, uint32_t /*second*/) {
    return 0;
}

int32_t QuietHost::PublishEvent(HostApi* self, const HostEvent* /*event*/) {
    ++From(self).published;
    return 0;
}

int32_t QuietHost::SubscribeEvent(HostApi* self, const char* name, uint32_t /*handle*/,
                                  HostEventCallback callback, void* context, uint32_t /*flags*/) {
    From(self).subscriptions_.push_back({name, callback, context});
    return 0;
}

// The subscription stays in the list, so Find still returns it afterwards.
int32_t QuietHost::UnsubscribeEvent(HostApi* /*self*/, const char* /*name*/, uint32_t /*handle*/) {
    return 0;
}

uint64_t QuietHost::ScheduleCallback(HostApi* self, const char* /*label*/,
                                     HostTaskCallback callback, void* context, double /*delay*/,
                                     uint32_t /*reserved*/) {
    // Label and delay are ignored: the task runs at the next Yield, and every task gets the same
    // handle, 1.
    From(self).tasks_.push_back({callback, context});
    return 1;
}

int32_t QuietHost::Yield(HostApi* self) {
    QuietHost& host = From(self);
    if (host.RunPending()) {
        // Only idle yields in a row count, and work resets them. With the limit at 100000, the
        // 100001st aborts.
        host.idleYields_ = 0;
    } else if (++host.idleYields_ > kIdleYieldLimit) {
        std::fprintf(stderr, "The plugin waits for something the quiet host never sends.\n");
        std::abort();
    }
    return 0;
}

void QuietHost::BeginWait(HostApi* /*self*/, const char* /*label*/, uint32_t /*reserved*/) {}

int32_t QuietHost::EndWait(HostApi* /*self*/) { return 0; }

int32_t QuietHost::Log(HostApi* /*self*/, int32_t /*level*/, const char* /*text*/) { return 0; }

}  // namespace Ostrel::Bench
