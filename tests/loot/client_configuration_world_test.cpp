// The client configuration end to end: each read answers at once and fetches, the reply is
// published as two resources and shapes the recipe slots of always-rendered materials.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/codecs/json_writer.h"
#include "tests/loot/loot_world_fixture.h"

namespace Ostrel::Client::Loot::Testing {
namespace {

using Host::Method;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

// Checks the front-end reads of the configuration against a simulated loot service. A read only
// starts a fetch; its reply is handled when host_.RunUntilIdle() runs, so the tests look at events
// after that run, and the first test also before it. ConfigurationEvents() covers the current
// scope, which a Call opens anew, so it must be read before the next Call. Failures come from
// faults set at the service.
class ClientConfigurationWorldTest : public LootWorldTest {
protected:
    // "eventType uri data" of each configuration event in the scope.
    std::vector<std::string> ConfigurationEvents() const {
        std::vector<std::string> out;
        for (const Publication& p : Events("/kiv-loot/v1/")) {
            if (p.uri == "/kiv-loot/v1/recipes/configuration" ||
                p.uri == "/kiv-loot/v1/currency-configuration") {
                out.push_back(p.eventType + " " + p.uri + " " + ToJson(p.data, nullptr, nullptr));
            }
        }
        return out;
    }
};

TEST_F(ClientConfigurationWorldTest, EachReadAnswersAtOnceAndPublishesTheReply) {
    Start();
    for (const char* url :
         {"/kiv-loot/v1/recipes/configuration", "/kiv-loot/v1/currency-configuration"}) {
        // Summary gives the status and then any body, so a bare "0" is a success that carries no
        // configuration.
        EXPECT_EQ(Call(Method::Get, url).Summary(), "0");
        // Each read asks the service again and answers before it has replied.
        EXPECT_THAT(ServiceCalls("getClientConfiguration"), SizeIs(1)) << url;
        EXPECT_THAT(ConfigurationEvents(), IsEmpty()) << url;
    }
    // Nothing ran between the two reads, so both replies are handled here, inside the scope the
    // second Call opened.
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    const std::vector<std::string> pair = {
        "Update /kiv-loot/v1/recipes/configuration "
        R"({"alwaysShowLootIds":["MATERIAL_key"],"enabled":true,)"
        R"("lootItemsUsingBreakoutRecipeMenu":["CHEST_generic"]})",
        "Update /kiv-loot/v1/currency-configuration "
        R"({"currenciesUsingCapWallets":["CURRENCY_cosmetic"]})",
    };
    // Two fetches of two resources each give 2 x 2 = 4 events: the second pair is published
    // although its content equals the first.
    std::vector<std::string> twice = pair;
    twice.insert(twice.end(), pair.begin(), pair.end());
    EXPECT_EQ(ConfigurationEvents(), twice);

    // An always-rendered material fills the first slot of its recipes alone.
    const Host::FrontEndResponse recipes =
        Call(Method::Get, "/kiv-loot/v1/recipes/initial-item/MATERIAL_key");
    ASSERT_EQ(recipes.body.Size(), 1u);
    EXPECT_EQ(
        ToJson(recipes.body.GetElement(0).FindMember("slots").GetElement(0).FindMember("lootIds"),
               nullptr, nullptr),
        R"(["MATERIAL_key"])");
}

TEST_F(ClientConfigurationWorldTest, AFailedFetchPublishesNothing) {
    Start();
    struct Case {
        Host::LootServiceFault fault;
        std::string logged;
    };
    const Case cases[] = {
        {Host::LootServiceFault::ErrorReply,
         "Loot::GetClientConfiguration service async returned error: LOOT_SERVICE_UNAVAILABLE"},
        {Host::LootServiceFault::BadPayload,
         "Loot::GetClientConfiguration service async returned error: Failed to deserialize "
         R"(response payload "{"lootItemsUsingBreakoutRecipeMenu":7,)"
         R"("lootMaterialsToAlwaysRender":"x"}" to a )"
         "Ostrel::Client::Loot::VARN::ClientConfigurationDTO"},
        {Host::LootServiceFault::NoReply, ""},
    };
    for (const Case& c : cases) {
        // Set before the read, because the read itself sends the request the fault applies to.
        world_->Service().SetFault("getClientConfiguration", c.fault);
        // Still "0" under a fault: the answer leaves before the fetch can fail.
        EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/recipes/configuration").Summary(), "0");
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
        EXPECT_THAT(ConfigurationEvents(), IsEmpty()) << c.logged;
        // NoReply has no log line to look for, and StartsWith("") would match whatever was logged.
        if (!c.logged.empty()) {
            EXPECT_THAT(Logs(), Contains(StartsWith(c.logged)));
        }
    }
}

}  // namespace
}  // namespace Ostrel::Client::Loot::Testing
