#include "host/pool_watch.h"

#include <atomic>

#include "binding/value/binding_pool.h"
#include "binding/value/pool_observer.h"
#include "platform/export.h"

namespace Ostrel::Host {
namespace {

// One per pool that holds something, claimed on its first report and given up once the pool
// holds nothing again (a library's unload): each load of a plugin may place its pool at a new
// address, and a long test run loads far more than there are slots.
struct PoolSlot {
    std::atomic<const void*> pool{nullptr};
    std::atomic<uint32_t> pagesOut{0};
    std::atomic<uint32_t> regionsMapped{0};
};
constexpr uint32_t kPoolSlots = 32;
PoolSlot g_slots[kPoolSlots];

// Runs under the reporting pool's lock, in whichever library it lives: it only stores. A pool
// reports one change at a time, so only its own report can give up its slot.
void OnPoolChanged(const void* pool, uint32_t pagesOut, uint32_t regionsMapped) {
    const bool holdsNothing = pagesOut == 0 && regionsMapped == 0;
    for (PoolSlot& slot : g_slots) {
        if (slot.pool.load(std::memory_order_acquire) == pool) {
            slot.pagesOut.store(pagesOut, std::memory_order_relaxed);
            slot.regionsMapped.store(regionsMapped, std::memory_order_relaxed);
            if (holdsNothing) {
                slot.pool.store(nullptr, std::memory_order_release);
            }
            return;
        }
    }
    if (holdsNothing) {
        return;
    }
    for (PoolSlot& slot : g_slots) {
        const void* expected = nullptr;
        if (slot.pool.load(std::memory_order_relaxed) == nullptr &&
            slot.pool.compare_exchange_strong(expected, pool, std::memory_order_acq_rel)) {
            slot.pagesOut.store(pagesOut, std::memory_order_relaxed);
            slot.regionsMapped.store(regionsMapped, std::memory_order_relaxed);
            return;
        }
    }
}

constexpr PoolObserver kObserver{sizeof(PoolObserver), kPoolObserverVersion, &OnPoolChanged};

}  // namespace

PoolFigures PluginPoolFigures() {
    const void* own = &BindingPool::Global();
    PoolFigures figures;
    for (const PoolSlot& slot : g_slots) {
        const void* pool = slot.pool.load(std::memory_order_acquire);
        if (pool != nullptr && pool != own) {
            figures.pagesOut += slot.pagesOut.load(std::memory_order_relaxed);
            figures.regionsMapped += slot.regionsMapped.load(std::memory_order_relaxed);
        }
    }
    return figures;
}

}  // namespace Ostrel::Host

// Exported by every program that links the simulated host; each library's value pool finds it
// in the main program (see binding/value/pool_observer.h).
KIV_EXTERN_C KIV_EXPORT const Ostrel::PoolObserver* kiv_pool_observer() {
    return &Ostrel::Host::kObserver;
}
