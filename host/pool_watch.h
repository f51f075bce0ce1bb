#pragma once

// The value pools of the libraries in this process as each reports itself to the pool observer
// that every program linking the simulated host exports (binding/value/pool_observer.h): the
// 4 KB pages a plugin's trees hold and the 64 KB regions it maps, outside its counted heap.

#include <cstdint>

namespace Ostrel::Host {

struct PoolFigures {
    uint32_t pagesOut = 0;
    uint32_t regionsMapped = 0;
};

// The figures of every pool but the program's own, summed: those of the plugin libraries
// loaded, and of any unloaded as they last stood (a library's unload gives its regions back).
[[nodiscard]] PoolFigures PluginPoolFigures();

}  // namespace Ostrel::Host
