#pragma once

// One front-end call end to end, the way the host makes it: a packed HostRequest handed to the
// exported descriptor's callback, then dispatch, argument binding, the handler, response
// encoding and the response's cleanup. Beside each, the same handler called directly with
// native arguments, so that their ratio is the dispatcher's overhead. The GET of one player-loot
// entry is the loot plugin's own route and handler. The POST craft with a JSON body is a handler
// of the craft route's shape on a router of its own, whose transaction text, service reply
// (given at once) and deltas go through the loot plugin's types and functions; the plugin's own
// craft waits for a service-proxy reply that only a host playing the login plugin can give.

#include <memory>

#include "bench/internal/ratio_table.h"

namespace Ostrel::Bench {

struct HostCallFixture;

class HostCallBenchmarks {
public:
    // Builds the router with both routes, exports it and registers the benchmarks.
    HostCallBenchmarks();
    ~HostCallBenchmarks();
    HostCallBenchmarks(const HostCallBenchmarks&) = delete;
    HostCallBenchmarks& operator=(const HostCallBenchmarks&) = delete;

    static RatioTable Table();

private:
    std::unique_ptr<HostCallFixture> fixture_;
};

}  // namespace Ostrel::Bench
