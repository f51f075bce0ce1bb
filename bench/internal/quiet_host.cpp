#include "bench/internal/quiet_host.h"

namespace Ostrel::Bench {

QuietHost::QuietHost() {
    api_.host = this;
    api_.table = {Request,          HostFunction1, PublishEvent, SubscribeEvent, UnsubscribeEvent,
                  ScheduleCallback, Yield,         BeginWait,    EndWait,        Log};
    services_ = {&api_.table, 1};
}

const QuietHost::Subscription* QuietHost::Find(const std::string& name) const {
    for (auto it = subscriptions_.rbegin(); it != subscriptions_.rend(); ++it) {
        if (it->name == name) {
            return &*it;
        }
    }
    return nullptr;
}

// The response stays as the plugin passed it in: no result, no cleanup.
void QuietHost::Request(HostApi* /*self*/, HostResponse* /*out*/, const HostRequest* /*request*/) {}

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

int32_t QuietHost::UnsubscribeEvent(HostApi* /*self*/, const char* /*name*/, uint32_t /*handle*/) {
    return 0;
}

uint64_t QuietHost::ScheduleCallback(HostApi* /*self*/, const char* /*label*/,
                                     HostTaskCallback /*callback*/, void* /*context*/,
                                     double /*delay*/, uint32_t /*reserved*/) {
    return 1;
}

int32_t QuietHost::Yield(HostApi* /*self*/) { return 0; }

void QuietHost::BeginWait(HostApi* /*self*/, const char* /*label*/, uint32_t /*reserved*/) {}

int32_t QuietHost::EndWait(HostApi* /*self*/) { return 0; }

int32_t QuietHost::Log(HostApi* /*self*/, int32_t /*level*/, const char* /*text*/) { return 0; }

}  // namespace Ostrel::Bench
