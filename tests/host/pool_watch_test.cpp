#include "host/pool_watch.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "binding/value/pool_observer.h"

// The observer every program linking the simulated host exports.
extern "C" const Ostrel::PoolObserver* kiv_pool_observer();

namespace Ostrel::Host {
namespace {

// Every load of a plugin may put its pool at a new address. A long run of tests loads far more
// plugins than the watch has slots, so a pool that holds nothing again must give its slot up,
// or the pools of later loads go unseen.
TEST(PoolWatchTest, PoolsThatHoldNothingAgainLeaveRoomForLaterOnes) {
    const PoolObserver* observer = kiv_pool_observer();
    ASSERT_NE(observer, nullptr);
    const PoolFigures before = PluginPoolFigures();

    static unsigned char pools[200];
    for (unsigned char& pool : pools) {
        observer->changed(&pool, 2, 1);
        observer->changed(&pool, 0, 1);
        observer->changed(&pool, 0, 0);
    }
    EXPECT_EQ(PluginPoolFigures().regionsMapped, before.regionsMapped);

    static unsigned char later;
    observer->changed(&later, 3, 2);
    EXPECT_EQ(PluginPoolFigures().pagesOut, before.pagesOut + 3);
    EXPECT_EQ(PluginPoolFigures().regionsMapped, before.regionsMapped + 2);
    observer->changed(&later, 0, 0);
    EXPECT_EQ(PluginPoolFigures().regionsMapped, before.regionsMapped);
}

}  // namespace
}  // namespace Ostrel::Host
