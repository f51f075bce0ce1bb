#pragma once

// Event delivery through the plugin runtime, per event: one player-loot Update published to the
// host (under its specific event name and the plain one), and one peer resource event delivered
// by the host into the plugin's observer. The module and its quiet host are made by each
// benchmark's preparation, in the process that runs it.

#include <memory>

namespace Ostrel::Bench {

struct EventFixture;

class EventBenchmarks {
public:
    EventBenchmarks();
    ~EventBenchmarks();
    EventBenchmarks(const EventBenchmarks&) = delete;
    EventBenchmarks& operator=(const EventBenchmarks&) = delete;

private:
    std::unique_ptr<EventFixture> fixture_;
};

}  // namespace Ostrel::Bench
