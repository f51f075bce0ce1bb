#pragma once

#include <cstdint>

namespace Ostrel {

// The seam for watching the value pools from the program that plays the host for tests and the
// demo (the simulated host), as platform/clock_source.h is for time. When the main program exports
// a C function named kPoolObserverSymbol returning a PoolObserver, every BindingPool in the process
// (one in each library that links the value tree, the program's own included) reports its pages
// handed out and its regions mapped after each change, under its lock, so a host can follow what
// a plugin holds outside its counted heap. The real host exports no such symbol: nothing is
// reported there. The table opens with its size and version; one whose words differ from this
// build's, or that lacks its function, is refused.
struct PoolObserver {
    uint32_t size;     // sizeof(PoolObserver) in the program that made it
    uint32_t version;  // kPoolObserverVersion
    // Called with the pool's address, which tells the pools apart, and its figures now. It may
    // not call into the pool.
    void (*changed)(const void* pool, uint32_t pagesOut, uint32_t regionsMapped);
};
inline constexpr uint32_t kPoolObserverVersion = 1;
using PoolObserverFunction = const PoolObserver* (*)();
inline constexpr char kPoolObserverSymbol[] = "kiv_pool_observer";

// The offered table when this build can use it, else null.
[[nodiscard]] const PoolObserver* AcceptPoolObserver(const PoolObserver* offered);

}  // namespace Ostrel
