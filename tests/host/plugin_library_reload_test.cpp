// A plugin library built on the runtime, unloaded and loaded again in one process: the unload
// releases what the library made for its whole life, and the second load starts afresh.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/simulated_host.h"
#include "platform/shared_library.h"
#include "tests/host/leak_check.h"

namespace Ostrel::Host {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using namespace std::chrono_literals;

constexpr const char* kTestPlugin = KIV_TEST_PLUGIN;

// What one life of the library showed the host.
struct Life {
    std::vector<std::string> functions;
    std::vector<std::string> typeNames;
    std::vector<std::string> answers;
};

Life LoadRunAndUnload(SimulatedHost& host) {
    Life life;
    auto loaded = host.Load({kTestPlugin, "load_kiv_test"});
    EXPECT_TRUE(loaded.HasValue()) << loaded.GetFailure().Message();
    if (!loaded.HasValue()) {
        return life;
    }
    HostedPlugin& plugin = *loaded.Value();
    for (const ExportedFunction& function : plugin.Functions()) {
        life.functions.push_back(function.name);
    }
    life.typeNames = plugin.TypeNames();
    EXPECT_TRUE(plugin.Initialize());
    life.answers.push_back(plugin.Call(Method::Get, "/kiv-test/v1/items/sword").Summary());
    life.answers.push_back(plugin.Call(Method::Get, "/kiv-test/v1/items/none").Summary());
    life.answers.push_back(plugin.Call(Method::Post, "/kiv-test/v1/echo", "hello").Summary());
    EXPECT_TRUE(host.Advance(2s).HasValue());
    life.answers.push_back(plugin.Call(Method::Get, "/kiv-test/v1/ready").Summary());
    EXPECT_TRUE(plugin.Shutdown().HasValue());
    EXPECT_TRUE(plugin.Unload().HasValue());
    EXPECT_FALSE(Platform::IsSharedLibraryLoaded(kTestPlugin));
    return life;
}

TEST(PluginLibraryReloadTest, AnUnloadLeavesNothingBehindAndTheNextLoadRunsAlike) {
    SimulatedHost host;
    const Life first = LoadRunAndUnload(host);
    EXPECT_FALSE(Testing::LeaksFound()) << "after the first unload";
    ASSERT_FALSE(first.functions.empty());
    EXPECT_FALSE(first.typeNames.empty());
    EXPECT_EQ(first.answers.back(), "0 true");

    const Life second = LoadRunAndUnload(host);
    EXPECT_FALSE(Testing::LeaksFound()) << "after the second unload";
    EXPECT_EQ(second.functions, first.functions);
    EXPECT_EQ(second.typeNames, first.typeNames);
    EXPECT_EQ(second.answers, first.answers);
    EXPECT_THAT(host.Faults(), IsEmpty());
}

// The host holds a registered plugin object until ShutdownPlugin, whether or not it ever ran:
// an unload, or the host's end, releases one that was never initialised through that call.
TEST(PluginLibraryReloadTest, APluginNeverInitialisedIsReleasedBeforeItsLibraryCloses) {
    for (bool unload : {true, false}) {
        auto host = std::make_unique<SimulatedHost>();
        auto loaded = host->Load({kTestPlugin, "load_kiv_test"});
        ASSERT_TRUE(loaded.HasValue()) << loaded.GetFailure().Message();
        if (unload) {
            ASSERT_TRUE(loaded.Value()->Unload().HasValue());
            EXPECT_THAT(host->GetTranscript().Texts(CrossingKind::Shutdown),
                        ElementsAre(StartsWith("kiv-test never initialised -> unsubscribed 0")));
            EXPECT_THAT(host->Faults(), IsEmpty());
        }
        host.reset();
        EXPECT_FALSE(Platform::IsSharedLibraryLoaded(kTestPlugin)) << unload;
        EXPECT_FALSE(Testing::LeaksFound()) << (unload ? "after the unload" : "after the host");
    }
}

}  // namespace
}  // namespace Ostrel::Host
