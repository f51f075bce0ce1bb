// The loot plugin library unloaded and loaded again in one process, in the fixture world: the
// unload releases what the library made for its whole life (type ids, the value pool's tables,
// the core tables), and the second load registers, reads and answers as the first did.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/shared_library.h"
#include "tests/host/leak_check.h"
#include "tests/loot/loot_world_fixture.h"

namespace Ostrel::Client::Loot::Testing {
namespace {

using Host::Method;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LootPluginReloadWorldTest : public LootWorldTest {
protected:
    // What one life of the library showed the host and the front end.
    struct Life {
        std::vector<std::string> functions;
        std::vector<std::string> typeNames;
        std::vector<std::string> answers;
    };

    Life LoadRunAndUnload() {
        Life life;
        Host::HostedPlugin& plugin = Start();
        for (const Host::ExportedFunction& function : plugin.Functions()) {
            life.functions.push_back(function.name);
        }
        life.typeNames = plugin.TypeNames();
        // The first read loads everything from the loot service; the others read what it made.
        for (const char* url : {"/kiv-loot/v1/player-loot", "/kiv-loot/v1/player-loot-map",
                                "/kiv-loot/v1/player-loot/CHEST_generic",
                                "/kiv-loot/v1/player-loot/CHAMPION_RENTAL_12/context-menu",
                                "/kiv-loot/v1/recipes/configuration", "/kiv-loot/v1/loot-items"}) {
            life.answers.push_back(Call(Method::Get, url).Summary());
        }
        EXPECT_TRUE(host_.Advance(std::chrono::seconds(3)).HasValue());
        life.answers.push_back(Call(Method::Post, "/kiv-loot/v1/refresh?force=true").Summary());
        EXPECT_TRUE(host_.RunUntilIdle().HasValue());
        life.answers.push_back(Call(Method::Get, "/kiv-loot/v1/ready").Summary());
        EXPECT_TRUE(plugin.Shutdown().HasValue());
        EXPECT_TRUE(plugin.Unload().HasValue());
        EXPECT_FALSE(Platform::IsSharedLibraryLoaded(kLootPluginLibrary));
        plugin_ = nullptr;
        return life;
    }
};

TEST_F(LootPluginReloadWorldTest, AnUnloadLeavesNothingBehindAndTheNextLoadRunsAlike) {
    const Life first = LoadRunAndUnload();
    EXPECT_FALSE(Ostrel::Testing::LeaksFound()) << "after the first unload";
    EXPECT_EQ(first.functions.size(), 24u);
    EXPECT_FALSE(first.typeNames.empty());
    EXPECT_THAT(first.answers.front(), ::testing::StartsWith("0 [{"));

    const Life second = LoadRunAndUnload();
    EXPECT_FALSE(Ostrel::Testing::LeaksFound()) << "after the second unload";
    EXPECT_EQ(second.functions, first.functions);
    EXPECT_EQ(second.typeNames, first.typeNames);
    EXPECT_EQ(second.answers, first.answers);
    EXPECT_THAT(host_.Faults(), IsEmpty());
}

// Registered but never started: the unload still hands the plugin object back to the library
// through ShutdownPlugin, so nothing of it outlives the library.
TEST_F(LootPluginReloadWorldTest, AnUnloadReleasesAPluginThatNeverRan) {
    Host::HostedPlugin& plugin = Start(false);
    EXPECT_TRUE(plugin.Unload().HasValue());
    plugin_ = nullptr;
    EXPECT_FALSE(Platform::IsSharedLibraryLoaded(kLootPluginLibrary));
    EXPECT_FALSE(Ostrel::Testing::LeaksFound());
    EXPECT_THAT(Crossings(Host::CrossingKind::Shutdown),
                ElementsAre(::testing::StartsWith("kiv-loot never initialised -> unsubscribed 0")));
    EXPECT_THAT(host_.Faults(), IsEmpty());
}

}  // namespace
}  // namespace Ostrel::Client::Loot::Testing
