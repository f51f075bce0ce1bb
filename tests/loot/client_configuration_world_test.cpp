// The client configuration end to end: each read answers at once and fetches, the reply is
// published as two resources and shapes the recipe slots of always-rendered materials.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/codecs/json_writer.h"
#include "tests/loot/loot_world_fixture.h"

namespace Ostrel::Client::Loot::Testing {
namespace {

using Host::Method;

class ClientConfigurationWorldTest : public LootWorldTest {
protected:
    // Gives the two configuration resources' changes since the mark as "eventType uri json" texts,
    // in the order they were published. Publications named "OnJsonApiEvent" are left out, so that
    // the lists compared below hold one entry for each change.
    std::vector<std::string> ConfigurationEvents(size_t mark) const {
        std::vector<std::string> out;
        for (const Publication& p : PublishedSince(mark)) {
            if ((p.uri == "/kiv-loot/v1/recipes/configuration" ||
                 p.uri == "/kiv-loot/v1/currency-configuration") &&
                p.name != "OnJsonApiEvent") {
                out.push_back(p.eventType + " " + p.uri + " " + ToJson(p.data, nullptr, nullptr));
            }
        }
        return out;
    }

    // Counts over the host's whole life, not from a mark, so a test that needs a difference must
    // take the earlier count itself.
    size_t CallsOf(const std::string& method) {
        size_t count = 0;
        for (const Host::ServiceCall& call : host_.Backend().Calls()) {
            count += call.method == method ? 1 : 0;
        }
        return count;
    }
};

TEST_F(ClientConfigurationWorldTest, EachReadAnswersAtOnceAndPublishesTheReply) {
    Start();
    const size_t published = PublishedMark();
    // A summary of "0" is the status with no body after it: the read does not wait for the
    // service.
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/recipes/configuration").Summary(), "0");
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/currency-configuration").Summary(), "0");
    EXPECT_TRUE(ConfigurationEvents(published).empty()) << "answered before the service";
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    // Two reads cause two fetches; the second read does not join the fetch already under way.
    EXPECT_EQ(CallsOf("getClientConfiguration"), 2u);
    const std::vector<std::string> pair = {
        "Update /kiv-loot/v1/recipes/configuration "
        R"({"alwaysShowLootIds":["MATERIAL_key"],"enabled":true,)"
        R"("lootItemsUsingBreakoutRecipeMenu":["CHEST_generic"]})",
        "Update /kiv-loot/v1/currency-configuration "
        R"({"currenciesUsingCapWallets":["CURRENCY_cosmetic"]})",
    };
    // Each reply publishes both resources, recipes first, whichever of the two was read. Two
    // replies therefore give the pair twice, four entries in all.
    std::vector<std::string> twice = pair;
    twice.insert(twice.end(), pair.begin(), pair.end());
    EXPECT_EQ(ConfigurationEvents(published), twice);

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
    // The empty text of NoReply means that no log line is expected, since there is no answer to
    // report.
    const Case cases[] = {
        {Host::LootServiceFault::ErrorReply,
         "Loot::GetClientConfiguration service async returned error: LOOT_SERVICE_UNAVAILABLE"},
        {Host::LootServiceFault::BadPayload,
         "Loot::GetClientConfiguration service async returned error: Failed to deserialize"},
        {Host::LootServiceFault::NoReply, ""},
    };
    for (const Case& c : cases) {
        world_->Service().SetFault("getClientConfiguration", c.fault);
        // Both marks are taken anew for each case, so that an earlier case's events or log lines
        // cannot decide this one.
        const size_t published = PublishedMark();
        const size_t logs = host_.Logs().size();
        EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/recipes/configuration").Summary(), "0");
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
        EXPECT_TRUE(ConfigurationEvents(published).empty()) << c.logged;
        const std::vector<Host::LogLine> lines = host_.Logs();
        // Starts out true when no line is expected, so the loop below cannot fail that case.
        bool logged = c.logged.empty();
        for (size_t i = logs; i < lines.size(); ++i) {
            // rfind from position 0 matches a prefix only; the logged text may go on after it.
            logged = logged || lines[i].text.rfind(c.logged, 0) == 0;
        }
        EXPECT_TRUE(logged) << c.logged;
    }
}

}  // namespace
}  // namespace Ostrel::Client::Loot::Testing
