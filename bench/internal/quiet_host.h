#pragma once

// A host table that does as little work as a host can: requests are answered empty, published
// events are only counted, log lines are dropped, and subscriptions are kept so that a
// benchmark can deliver events the way the host does. Scheduled callbacks wait for a Yield,
// which runs them. With a service reply set, it also plays the login plugin's service proxy:
// every call posted there gets a uuid, and its reply (that payload, status "OK") is delivered
// at the caller's next Yield. What a benchmark measures through it is the plugin's side alone.

#include <cstdint>
#include <string>
#include <utility>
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
    // The payload every service-proxy call is answered with; empty answers none.
    void SetServiceReply(std::string payload) { serviceReply_ = std::move(payload); }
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
    struct Task {
        HostTaskCallback callback;
        void* context;
    };
    // Delivers the pending replies, then runs the waiting callbacks; true when there was work.
    bool RunPending();

    HostServices services_{};
    std::vector<Subscription> subscriptions_;
    std::string serviceReply_;
    std::vector<std::string> pendingReplies_;  // uuids
    std::vector<Task> tasks_;
    uint64_t nextUuid_ = 1;
    uint32_t idleYields_ = 0;
};

}  // namespace Ostrel::Bench
