#pragma once

// A host table that does no work of its own: requests are answered empty, published events are
// only counted, scheduled callbacks and log lines are dropped, and subscriptions are kept so
// that a benchmark can deliver events the way the host does. What a benchmark measures through
// it is the plugin's side of each call alone.

#include <cstdint>
#include <string>
#include <vector>

#include "abi/host_boundary.h"

namespace Ostrel::Bench {

class QuietHost {
public:
    struct Subscription {
        std::string name;
        HostEventCallback callback;
        void* context;
    };

    QuietHost();
    QuietHost(const QuietHost&) = delete;
    QuietHost& operator=(const QuietHost&) = delete;

    HostServices* Services() { return &services_; }
    // The latest subscription of the event name, or null.
    [[nodiscard]] const Subscription* Find(const std::string& name) const;

    uint64_t published = 0;

private:
    struct Table {
        HostApi table;  // first, so the table's address is the record's
        QuietHost* host;
    };
    static QuietHost& From(HostApi* self) { return *reinterpret_cast<Table*>(self)->host; }

    static void Request(HostApi* self, HostResponse* out, const HostRequest* request);
    static int32_t HostFunction1(HostApi* self, uint32_t first, uint32_t second);
    static int32_t PublishEvent(HostApi* self, const HostEvent* event);
    static int32_t SubscribeEvent(HostApi* self, const char* name, uint32_t handle,
                                  HostEventCallback callback, void* context, uint32_t flags);
    static int32_t UnsubscribeEvent(HostApi* self, const char* name, uint32_t handle);
    static uint64_t ScheduleCallback(HostApi* self, const char* label, HostTaskCallback callback,
                                     void* context, double delay, uint32_t reserved);
    static int32_t Yield(HostApi* self);
    static void BeginWait(HostApi* self, const char* label, uint32_t reserved);
    static int32_t EndWait(HostApi* self);
    static int32_t Log(HostApi* self, int32_t level, const char* text);

    Table api_{};
    HostServices services_{};
    std::vector<Subscription> subscriptions_;
};

}  // namespace Ostrel::Bench
