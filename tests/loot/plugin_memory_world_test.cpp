// The loot plugin's memory statistics as the host reads them through GetPluginMemoryStats.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "host/pool_watch.h"
#include "tests/loot/loot_world_fixture.h"

namespace Ostrel::Client::Loot::Testing {
namespace {

using Host::Method;

struct Live {
    int64_t blocks;
    int64_t bytes;
};

Live LiveOf(const PluginMemoryStats& stats) {
    // Packed: copied out before the arithmetic.
    const uint64_t allocations = stats.allocations;
    const uint64_t frees = stats.frees;
    const uint64_t allocated = stats.bytesAllocated;
    const uint64_t freed = stats.bytesFreed;
    return {static_cast<int64_t>(allocations - frees), static_cast<int64_t>(allocated - freed)};
}

// Mends the block count drifting down with every buffer grown from null (a craft's JSON text,
// the service call's arguments, a reply's parse): allocations less frees must come back to the
// same number once the same work has been done and given back, and never fall below zero.
TEST_F(LootWorldTest, TheLiveBlockCountComesBackAfterTheSameWork) {
    Host::HostedPlugin& plugin = Start();
    auto round = [&] {
        ASSERT_EQ(Call(Method::Post, "/kiv-loot/v1/refresh?force=true").status, 0u);
        ASSERT_TRUE(host_.Advance(std::chrono::seconds(5)).HasValue());
        (void)Call(Method::Post, "/kiv-loot/v1/player-loot/WARD_SKIN_7/redeem");
        (void)Call(Method::Get, "/kiv-loot/v1/player-loot-map");
    };
    for (int i = 0; i < 3; ++i) {
        round();
    }
    const Live before = LiveOf(plugin.MemoryStats());
    for (int i = 0; i < 20; ++i) {
        round();
    }
    const Live after = LiveOf(plugin.MemoryStats());
    EXPECT_GT(before.blocks, 0);
    EXPECT_EQ(after.blocks, before.blocks);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_TRUE(host_.Faults().empty());
}

// The value pool in the plugin library reports to the host, which tells it from its own. Between
// calls the plugin holds no tree, so no page; the regions its trees needed stay mapped for the
// next ones until its unload gives every one back.
TEST_F(LootWorldTest, ThePluginsValuePoolReportsItsPagesAndRegions) {
    const Host::PoolFigures before = Host::PluginPoolFigures();
    Host::HostedPlugin& plugin = Start();
    ASSERT_TRUE(host_.Advance(std::chrono::seconds(5)).HasValue());
    (void)Call(Method::Get, "/kiv-loot/v1/player-loot-map");
    const Host::PoolFigures running = Host::PluginPoolFigures();
    EXPECT_EQ(running.pagesOut, before.pagesOut);
    EXPECT_GT(running.regionsMapped, before.regionsMapped);
    ASSERT_TRUE(plugin.Shutdown().HasValue());
    ASSERT_TRUE(plugin.Unload().HasValue());
    const Host::PoolFigures unloaded = Host::PluginPoolFigures();
    EXPECT_EQ(unloaded.pagesOut, before.pagesOut);
    EXPECT_EQ(unloaded.regionsMapped, before.regionsMapped);
}

}  // namespace
}  // namespace Ostrel::Client::Loot::Testing
