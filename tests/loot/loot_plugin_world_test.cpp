// The loot plugin library in the simulated host and the fixture world: loading and
// registration, initialisation with its subscriptions and first reads, configuration and
// readiness as the front end and the other plugins see them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "tests/loot/loot_world_fixture.h"

namespace Ostrel::Client::Loot::Testing {
namespace {

using Host::CrossingKind;
using Host::Method;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// Runs the loot plugin library inside the simulated host and checks what passes between the two:
// exported functions, subscriptions and requests, published events, and the answers to calls. Each
// test calls Start itself, so a resource can be put in place before the plugin first reads it. A
// change made after Start needs the host run until idle before its publications are looked at.
// Many expectations compare exact text and exact order, so a new route, subscription or start-up
// request in the plugin has to be entered here too.
constexpr char kConfig[] = "/kiv-platform-config/v1/namespaces/LootConfig/";

// Uses EXPECT because gtest's fatal ASSERT macros only compile in functions returning void. After
// a parse error the test is marked failed but goes on with whatever value the result holds.
BindingProperty Json(const char* text) {
    BindingResult parsed = ParseJson(text);
    EXPECT_TRUE(parsed.IsOk()) << text;
    return parsed.value;
}

TEST_F(LootWorldTest, LoadsAndRegistersAsKivLootWithTheWholeApi) {
    // Initialised too: only a running plugin is shut down and freed by the host.
    Host::HostedPlugin& plugin = Start();
    EXPECT_EQ(plugin.ShortName(), "kiv-loot");
    EXPECT_EQ(Host::FormatVersion(plugin.PluginVersion()), "18.0.0");

    // The parameters cover more than the placeholders of the template: "force" of the refresh
    // route comes from the query string, and craft lists "playerLootList" and "repeat" after its
    // one path parameter. Their order counts, since the vectors are compared whole.
    const struct {
        Method method;
        const char* urlTemplate;
        std::vector<std::string> parameters;
    } routes[] = {
        {Method::Post, "/kiv-loot/v1/refresh", {"force"}},
        {Method::Get, "/kiv-loot/v1/enabled", {}},
        {Method::Get, "/kiv-loot/v1/ready", {}},
        {Method::Get, "/kiv-loot/v1/player-loot", {}},
        {Method::Get, "/kiv-loot/v1/player-loot-map", {}},
        {Method::Get, "/kiv-loot/v2/player-loot-map", {}},
        {Method::Get, "/kiv-loot/v1/player-loot/{lootId}", {"lootId"}},
        {Method::Get, "/kiv-loot/v1/player-display-categories", {}},
        {Method::Get, "/kiv-loot/v1/new-player-check-done", {}},
        {Method::Post, "/kiv-loot/v1/new-player-check-done/{newValue}", {"newValue"}},
        {Method::Get, "/kiv-loot/v1/recipes/configuration", {}},
        {Method::Get, "/kiv-loot/v1/currency-configuration", {}},
        {Method::Get, "/kiv-loot/v1/recipes/initial-item/{lootId}", {"lootId"}},
        {Method::Post, "/kiv-loot/v1/recipes/initial-item/{lootId}", {"lootId"}},
        {Method::Post,
         "/kiv-loot/v1/recipes/{recipeName}/craft",
         {"recipeName", "playerLootList", "repeat"}},
        {Method::Post, "/kiv-loot/v1/player-loot/{lootName}/redeem", {"lootName"}},
        {Method::Get, "/kiv-loot/v1/loot-grants", {}},
        {Method::Delete, "/kiv-loot/v1/loot-grants/{id}", {"id"}},
        {Method::Get, "/kiv-loot/v1/player-loot/{lootId}/context-menu", {"lootId"}},
        {Method::Post, "/kiv-loot/v1/player-loot/{lootId}/context-menu", {"lootId"}},
        {Method::Delete, "/kiv-loot/v1/player-loot/{lootId}/new-notification", {"lootId"}},
        {Method::Get, "/kiv-loot/v1/loot-items", {}},
        {Method::Get, "/kiv-loot/v1/player-loot-notifications", {}},
        {Method::Post, "/kiv-loot/v1/player-loot-notifications/{id}/acknowledge", {"id"}},
    };
    const std::vector<Host::ExportedFunction>& functions = plugin.Functions();
    // The rows differ from each other in method or template, so equal sizes together with every
    // row being found below mean that the plugin exports exactly this set. A function added to the
    // plugin fails here until it has a row.
    ASSERT_EQ(functions.size(), std::size(routes));
    std::vector<std::string> templates;
    for (const auto& route : routes) {
        SCOPED_TRACE(route.urlTemplate);
        // Looks for template and method together, because the template alone is not unique:
        // initial-item and context-menu are each exported for both GET and POST.
        auto found = std::find_if(functions.begin(), functions.end(), [&](const auto& f) {
            return f.urlTemplate == route.urlTemplate &&
                   f.method == static_cast<uint32_t>(route.method);
        });
        // Fatal, because the next line dereferences the iterator, which must not be the end one.
        ASSERT_NE(found, functions.end());
        EXPECT_EQ(found->parameters, route.parameters);
        if (std::find(templates.begin(), templates.end(), route.urlTemplate) == templates.end()) {
            templates.push_back(route.urlTemplate);
        }
    }
    // 24 functions share 22 templates: the GET and POST pairs of initial-item and of context-menu
    // each count once, so 24 - 2 = 22.
    EXPECT_EQ(templates.size(), 22u);
    const std::vector<std::string>& types = plugin.TypeNames();
    // A sample rather than the full list: further type names do not fail the test, a missing one
    // of these does.
    for (const char* name : {"KivLootPlayerLoot", "KivLootPlayerLootMap", "KivLootGameflowPhase",
                             "PlayerLootDefinitionsDTO", "LootVarnClientConfigurationDTO"}) {
        EXPECT_NE(std::find(types.begin(), types.end(), name), types.end()) << name;
    }
}

TEST_F(LootWorldTest, InitialisationSubscribesInOrderAndReadsEachResourceOnce) {
    // Taken before Start, so that the transcript read below includes everything the start-up does.
    const uint64_t mark = Mark();
    Start();
    std::vector<std::string> steps;
    for (const Host::Crossing& crossing : host_.GetTranscript().Since(mark)) {
        // Other kinds of crossing are skipped, so what else happens between two steps does not
        // disturb the expected list.
        if (crossing.kind == CrossingKind::Subscribe) {
            steps.push_back("Subscribe " + crossing.subject);
        } else if (crossing.kind == CrossingKind::Request) {
            steps.push_back("Request " + crossing.subject);
        }
    }
    const std::string config = std::string("GET ") + kConfig;
    // The event name is the resource url with its slashes turned into underscores while dashes
    // stay. The trailing underscore stands for the last slash, so appending "Enabled" names the
    // event of .../LootConfig/Enabled.
    const std::string configEvent = "OnJsonApiEvent_kiv-platform-config_v1_namespaces_LootConfig_";
    // Each watched resource is subscribed before it is requested, so a change arriving between the
    // two steps is not missed. The first four subscriptions have no request to go with them, and
    // the three game-data files at the end are read without a subscription.
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "Subscribe OnServiceProxyUuidEvent",
                         "Subscribe OnServiceProxyMethodEvent",
                         "Subscribe OnServiceProxyAsyncEvent",
                         "Subscribe OnVarnEvent_com_ostrelworks_platform_messaging_persistence_"
                         "SimpleDialogMessage",
                         "Subscribe " + configEvent + "Enabled",
                         "Request " + config + "Enabled",
                         "Subscribe " + configEvent + "QebEnabled",
                         "Request " + config + "QebEnabled",
                         "Subscribe " + configEvent + "InitializationGoalFlags",
                         "Request " + config + "InitializationGoalFlags",
                         "Subscribe " + configEvent + "MinSummonerLevel",
                         "Request " + config + "MinSummonerLevel",
                         "Subscribe " + configEvent + "NewPlayerChestEnabled",
                         "Request " + config + "NewPlayerChestEnabled",
                         "Subscribe OnJsonApiEvent_kiv-summoner_v1_current-summoner",
                         "Request GET /kiv-summoner/v1/current-summoner",
                         "Subscribe OnJsonApiEvent_kiv-login_v1_login-data-packet",
                         "Request GET /kiv-login/v1/login-data-packet",
                         "Subscribe OnJsonApiEvent_kiv-login_v1_session",
                         "Request GET /kiv-login/v1/session",
                         "Subscribe OnJsonApiEvent_kiv-gameflow_v1_session",
                         "Request GET /kiv-gameflow/v1/session",
                         "Request GET /kiv-game-data/assets/v1/profile-icons.json",
                         "Request GET /kiv-game-data/assets/v1/loot.json",
                         "Request GET /kiv-game-data/assets/v1/summoner-emotes.json",
                     }));
    // Start-up asks nothing of the loot service: the first reader does.
    EXPECT_TRUE(host_.Backend().Calls().empty());
    EXPECT_THAT(Logs(), Not(Contains("Unable to load loot localization data.")));
}

TEST_F(LootWorldTest, LootIsEnabledOnceAndNotReadyWithTheFullGoal) {
    Start();
    const std::string enabled =
        R"({"data":true,"eventType":"Update","uri":"/kiv-loot/v1/enabled"})";
    // The list is exact: readiness is false after this start, but no event says so. The same
    // payload goes out twice, first under the name made from the uri and then under the generic
    // name.
    EXPECT_THAT(Publications(), ElementsAre("OnJsonApiEvent_kiv-loot_v1_enabled " + enabled,
                                            "OnJsonApiEvent " + enabled));
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/enabled").Summary(), "0 true");
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/ready").Summary(), "0 false");
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/new-player-check-done").Summary(), "0 false");
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/loot-grants").Summary(), "0 []");
}

TEST_F(LootWorldTest, AGoalWithoutBitsIsReadyAtOnce) {
    // Must come before Start, since the plugin requests its configuration while initialising. A
    // goal of 0 has no bit to wait for, so ready turns true during the start-up itself.
    host_.Peers().PutResource(std::string(kConfig) + "InitializationGoalFlags", Json("0"));
    Start();
    EXPECT_THAT(Changes("/kiv-loot/v1/ready"), ElementsAre("Update /kiv-loot/v1/ready"));
    EXPECT_EQ(Events("/kiv-loot/v1/ready").at(0).data.ToString(), "true");
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/ready").Summary(), "0 true");

    // Back to the whole goal: not ready any more, published once.
    host_.Peers().SetResource(std::string(kConfig) + "InitializationGoalFlags", Json("63"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    // One entry again, and its data is false: the earlier change to true is not counted a second
    // time.
    EXPECT_THAT(Changes("/kiv-loot/v1/ready"), ElementsAre("Update /kiv-loot/v1/ready"));
    EXPECT_EQ(Events("/kiv-loot/v1/ready").at(0).data.ToString(), "false");
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/ready").Summary(), "0 false");
}

TEST_F(LootWorldTest, AConfigurationChangeDisablesLoot) {
    Start();
    ASSERT_TRUE(world_->Enter(host_, "lootDisabled"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    // One change, under its own name and the generic one.
    EXPECT_THAT(Publications(), SizeIs(2));
    // The start of a uri is enough to select by, so this also shows that no other resource of the
    // plugin changed. The change is listed once here although it was published under two names.
    EXPECT_THAT(Changes("/kiv-loot/"), ElementsAre("Update /kiv-loot/v1/enabled"));
    EXPECT_EQ(Events("/kiv-loot/").at(0).data.ToString(), "false");
    EXPECT_EQ(Call(Method::Get, "/kiv-loot/v1/enabled").Summary(), "0 false");
    // The refusal comes back as a JSON string behind the same leading 0 as the reads, so a caller
    // has to look at the text to notice it.
    EXPECT_EQ(Call(Method::Post, "/kiv-loot/v1/refresh?force=true").Summary(),
              "0 \"LOOT_DISABLED\"");
    // Even force=true does not get past the disabled state to the loot service.
    EXPECT_THAT(ServiceCalls("getAllPlayerLootAndAllDefinitions"), IsEmpty());
}

TEST_F(LootWorldTest, ShutsDownWithdrawingEverySubscription) {
    Host::HostedPlugin& plugin = Start();
    auto report = plugin.Shutdown();
    // The streamed part is evaluated only when the assertion fails, so GetFailure is not called on
    // a successful report.
    ASSERT_TRUE(report.HasValue()) << report.GetFailure().Message();
    EXPECT_TRUE(report.Value().leftSubscribed.empty());
    // The same 13 as in the start-up order: 4 without a request, 5 configuration values and 4
    // resources of other plugins. A new subscription changes both tests.
    EXPECT_EQ(report.Value().unsubscribed.size(), 13u);
}

}  // namespace
}  // namespace Ostrel::Client::Loot::Testing
