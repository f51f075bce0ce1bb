#include "binding/bridge/internal/host_value_blocks.h"

#include <atomic>
#include <mutex>
#include <new>
#include <set>

#include "common/memory.h"

namespace Ostrel::Internal {
namespace {

// A tree set holds nothing once its last block is gone, so a library unloaded with no tree alive
// leaves nothing behind.
struct BlockSet {
    std::mutex mutex;
    std::set<void*> blocks;
    // Read without the lock: most releases come while no block is alive, and then need none.
    std::atomic<size_t> live{0};
};

// Never destroyed, so that a tree released while the process exits still finds it.
BlockSet& Blocks() {
    alignas(BlockSet) static unsigned char storage[sizeof(BlockSet)];
    static BlockSet* blocks = new (storage) BlockSet();
    return *blocks;
}

}  // namespace

bool AddHostValueBlock(void* block) noexcept {
    BlockSet& set = Blocks();
    try {
        std::lock_guard lock(set.mutex);
        set.blocks.insert(block);
        set.live.store(set.blocks.size(), std::memory_order_relaxed);
    } catch (...) {
        return false;
    }
    return true;
}

bool FreeHostValueBlock(void* array) noexcept {
    BlockSet& set = Blocks();
    // A block is handed over only after it was entered, so its count is seen here.
    if (array == nullptr || set.live.load(std::memory_order_relaxed) == 0) {
        return false;
    }
    {
        std::lock_guard lock(set.mutex);
        if (set.blocks.erase(array) == 0) {
            return false;
        }
        set.live.store(set.blocks.size(), std::memory_order_relaxed);
    }
    MemFree(array);
    return true;
}

}  // namespace Ostrel::Internal
