#pragma once

// One front-end call end to end, the way the host makes it: a packed HostRequest handed to the
// exported descriptor's callback, then dispatch, argument binding, the handler, response
// encoding and the response's cleanup. Beside each, the same handler called directly with
// native arguments, so that their ratio is the dispatcher's overhead. Both are the loot plugin's
// own routes and handlers on an inventory of 1,000 items: a GET of one player-loot entry, and a
// POST craft with a JSON body whose service call the quiet host answers at the first wait; and
// the craft again on 10,000 items.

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
    std::unique_ptr<HostCallFixture> fixture_;       // 1,000 items
    std::unique_ptr<HostCallFixture> largeFixture_;  // 10,000 items, for the craft alone
};

}  // namespace Ostrel::Bench
