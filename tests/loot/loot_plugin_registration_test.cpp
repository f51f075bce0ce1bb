// The loot plugin's own start: registration (names, version, the 24 routes and the types),
// initialisation (subscriptions in order, each with its first read, and the game-data reads),
// configuration and readiness.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/log.h"
#include "loot/loot_vocabulary.h"
#include "tests/loot/loot_plugin_host.h"

namespace Ostrel::Client::Loot {
namespace {

using Testing::LootPluginHost;

// Ends in a slash, so a bare key can be appended to it.
constexpr char kConfig[] = "/kiv-platform-config/v1/namespaces/LootConfig/";

std::string Config(const char* key) { return std::string(kConfig) + key; }

// Call this before Start, which reads all of these while initialising. A test that needs another
// value sets it again after this call and before Start, as the later entry replaces the earlier.
// The summoner level of 9 lies one below the minimum of 10.
void SetFixtureConfiguration(LootPluginHost& host) {
    host.SetResource(Config("Enabled"), "true");
    host.SetResource(Config("QebEnabled"), "true");
    host.SetResource(Config("InitializationGoalFlags"), "63");
    host.SetResource(Config("MinSummonerLevel"), "10");
    host.SetResource(Config("NewPlayerChestEnabled"), "true");
    host.SetResource("/kiv-summoner/v1/current-summoner", R"({"summonerLevel":9})");
}

TEST(LootPluginRegistrationTest, RegistersAsKivLootWithItsRoutes) {
    LootPluginHost host;
    host.Start();
    const PluginRegistration& record = host.Registration();
    // Copied into an array first, because the record is packed and EXPECT_EQ would bind references
    // to its fields.
    const uint32_t version[] = {record.majorVersion, record.minorVersion, record.patchVersion};
    // Start puts 18 into a zeroed record as the major version; minor and patch are expected to be
    // 0 after registration.
    EXPECT_EQ(version[0], 18u);
    EXPECT_EQ(version[1], 0u);
    EXPECT_EQ(version[2], 0u);
    const char* shortName = record.shortName;
    EXPECT_STREQ(shortName, "kiv-loot");

    // The order here carries no meaning, as each entry is searched for in the exported table. A
    // new route needs a line here, or the count below fails.
    const struct {
        const char* name;
        const char* path;
    } routes[] = {
        {"PostKivLootV1Refresh", "/kiv-loot/v1/refresh"},
        {"GetKivLootV1Enabled", "/kiv-loot/v1/enabled"},
        {"GetKivLootV1Ready", "/kiv-loot/v1/ready"},
        {"GetKivLootV1PlayerLoot", "/kiv-loot/v1/player-loot"},
        {"GetKivLootV1PlayerLootMap", "/kiv-loot/v1/player-loot-map"},
        {"GetKivLootV2PlayerLootMap", "/kiv-loot/v2/player-loot-map"},
        {"GetKivLootV1PlayerLootByLootId", "/kiv-loot/v1/player-loot/{lootId}"},
        {"GetKivLootV1PlayerDisplayCategories", "/kiv-loot/v1/player-display-categories"},
        {"GetKivLootV1NewPlayerCheckDone", "/kiv-loot/v1/new-player-check-done"},
        {"PostKivLootV1NewPlayerCheckDoneByNewValue",
         "/kiv-loot/v1/new-player-check-done/{newValue}"},
        {"GetKivLootV1RecipesConfiguration", "/kiv-loot/v1/recipes/configuration"},
        {"GetKivLootV1CurrencyConfiguration", "/kiv-loot/v1/currency-configuration"},
        {"GetKivLootV1RecipesInitialItemByLootId", "/kiv-loot/v1/recipes/initial-item/{lootId}"},
        {"PostKivLootV1RecipesInitialItemByLootId", "/kiv-loot/v1/recipes/initial-item/{lootId}"},
        {"PostKivLootV1RecipesByRecipeNameCraft", "/kiv-loot/v1/recipes/{recipeName}/craft"},
        {"PostKivLootV1PlayerLootByLootNameRedeem", "/kiv-loot/v1/player-loot/{lootName}/redeem"},
        {"GetKivLootV1LootGrants", "/kiv-loot/v1/loot-grants"},
        {"DeleteKivLootV1LootGrantsById", "/kiv-loot/v1/loot-grants/{id}"},
        {"GetKivLootV1PlayerLootByLootIdContextMenu",
         "/kiv-loot/v1/player-loot/{lootId}/context-menu"},
        {"PostKivLootV1PlayerLootByLootIdContextMenu",
         "/kiv-loot/v1/player-loot/{lootId}/context-menu"},
        {"DeleteKivLootV1PlayerLootByLootIdNewNotification",
         "/kiv-loot/v1/player-loot/{lootId}/new-notification"},
        {"GetKivLootV1LootItems", "/kiv-loot/v1/loot-items"},
        {"GetKivLootV1PlayerLootNotifications", "/kiv-loot/v1/player-loot-notifications"},
        {"PostKivLootV1PlayerLootNotificationsByIdAcknowledge",
         "/kiv-loot/v1/player-loot-notifications/{id}/acknowledge"},
    };
    const ApiDescription* api = record.apiDescription;
    const uint32_t count = api->functionCount;
    // Together with the search below this makes the match exact: equal counts and every distinct
    // entry found leave no room for an extra route. ASSERT stops a wrong count before the lists
    // are compared.
    ASSERT_EQ(count, std::size(routes));
    std::vector<std::string> exported;
    for (uint32_t i = 0; i < count; ++i) {
        const HostFunctionDescriptor* function = api->functions + i;
        const char* name = function->entry.name;
        const char* urlTemplate = function->urlTemplate;
        // Name and path are joined so that the pairing is checked too; a route exported with
        // another route's path is not found.
        exported.push_back(std::string(name) + " " + urlTemplate);
    }
    for (const auto& route : routes) {
        EXPECT_NE(
            std::find(exported.begin(), exported.end(), std::string(route.name) + " " + route.path),
            exported.end())
            << route.name;
    }

    // The router is asked by type name and answers null for a type that was not registered.
    ApiRouter& router = *host.Plugin().GetApiRouter();
    EXPECT_NE(router.FindType("KivLootPlayerLoot"), nullptr);
    EXPECT_NE(router.FindType("PlayerLootDTO"), nullptr);
    EXPECT_EQ(router.FindType("KivLootPlayerLoot")->tags,
              (std::vector<std::string>{"Plugins", "Plugin kiv-loot"}));
}

// Resources are set for the configuration and the summoner only, so the other reads get the 404 of
// the host's table. The test thereby covers a start in which several sources are absent.
TEST(LootPluginRegistrationTest, InitialisationSubscribesInOrderAndReadsEachPathOnce) {
    LootPluginHost host;
    SetFixtureConfiguration(host);
    host.Start();
    std::vector<std::string> subscribed;
    for (const auto& subscription : host.Host().subscriptions) {
        subscribed.push_back(subscription.name);
    }
    // The whole sequence is compared, so moving or adding a subscription fails here. In the event
    // names the slashes of a uri become underscores while hyphens stay, as in
    // OnJsonApiEvent_kiv-login_v1_session.
    EXPECT_EQ(subscribed,
              (std::vector<std::string>{
                  "OnServiceProxyUuidEvent",
                  "OnServiceProxyMethodEvent",
                  "OnServiceProxyAsyncEvent",
                  "OnVarnEvent_com_ostrelworks_platform_messaging_persistence_SimpleDialogMessage",
                  "OnJsonApiEvent_kiv-platform-config_v1_namespaces_LootConfig_Enabled",
                  "OnJsonApiEvent_kiv-platform-config_v1_namespaces_LootConfig_QebEnabled",
                  "OnJsonApiEvent_kiv-platform-config_v1_namespaces_LootConfig_"
                  "InitializationGoalFlags",
                  "OnJsonApiEvent_kiv-platform-config_v1_namespaces_LootConfig_MinSummonerLevel",
                  "OnJsonApiEvent_kiv-platform-config_v1_namespaces_LootConfig_"
                  "NewPlayerChestEnabled",
                  "OnJsonApiEvent_kiv-summoner_v1_current-summoner",
                  "OnJsonApiEvent_kiv-login_v1_login-data-packet",
                  "OnJsonApiEvent_kiv-login_v1_session",
                  "OnJsonApiEvent_kiv-gameflow_v1_session",
              }));
    // The first nine requests follow the order of the resource subscriptions above. The three
    // game-data files come last and have no subscription, so they are read once at the start.
    EXPECT_EQ(host.Requests(), (std::vector<std::string>{
                                   Config("Enabled"),
                                   Config("QebEnabled"),
                                   Config("InitializationGoalFlags"),
                                   Config("MinSummonerLevel"),
                                   Config("NewPlayerChestEnabled"),
                                   "/kiv-summoner/v1/current-summoner",
                                   "/kiv-login/v1/login-data-packet",
                                   "/kiv-login/v1/session",
                                   "/kiv-gameflow/v1/session",
                                   "/kiv-game-data/assets/v1/profile-icons.json",
                                   "/kiv-game-data/assets/v1/loot.json",
                                   "/kiv-game-data/assets/v1/summoner-emotes.json",
                               }));
    LootPlugin& plugin = host.Plugin();
    EXPECT_TRUE(plugin.configEnabled);
    EXPECT_TRUE(plugin.configQebEnabled);
    EXPECT_TRUE(plugin.lootEnabled);
    // 63 is 32+16+8+4+2+1, one bit for each of the six readiness sources.
    EXPECT_EQ(plugin.readyGoalFlags, 63);
    EXPECT_EQ(plugin.minSummonerLevel, 10u);
    EXPECT_TRUE(plugin.newPlayerChestEnabled);
    EXPECT_EQ(plugin.summonerLevel, 9u);
    // Enabled, then QebEnabled: the second read turns loot on, once.
    EXPECT_EQ(host.PublishedOn("/kiv-loot/v1/enabled"),
              (std::vector<std::string>{"OnJsonApiEvent_kiv-loot_v1_enabled Update true",
                                        "OnJsonApiEvent Update true"}));
    // Readiness starts out false and the goal of 63 is not reached during the start, so there is
    // no change to publish.
    EXPECT_TRUE(host.PublishedOn("/kiv-loot/v1/ready").empty());

    // The game-data files all failed: logged, and start-up went on.
    std::vector<std::string> errors;
    // Lines of other levels are passed over, so ordinary logging may change without touching this
    // test.
    for (const auto& [level, text] : host.Host().logLines) {
        if (level == kLogError) {
            errors.push_back(text);
        }
    }
    // Three files fail but the messages differ: loot.json has its own wording, while the other two
    // name the url and pass on the "Not found" that the host answered.
    EXPECT_EQ(errors,
              (std::vector<std::string>{
                  "Failed to retrieve /kiv-game-data/assets/v1/profile-icons.json with error "
                  "Error response for GET /kiv-game-data/assets/v1/profile-icons.json: Not found",
                  "Unable to load loot localization data.",
                  "Failed to retrieve /kiv-game-data/assets/v1/summoner-emotes.json with error "
                  "Error response for GET /kiv-game-data/assets/v1/summoner-emotes.json: Not found",
              }));
}

TEST(LootPluginRegistrationTest, GameDataFilesFillTheirTables) {
    LootPluginHost host;
    host.SetResource("/kiv-game-data/assets/v1/loot.json",
                     R"({"LootItems":[{"id":"CHEST_generic","name":"Chest","type":"Chest",)"
                     R"("rarity":"Epic"}],"LootRecipes":[{"id":"R"}],"LootTables":[]})");
    // The same id twice: the later entry wins, so 588 ends up with /b.jpg.
    host.SetResource("/kiv-game-data/assets/v1/profile-icons.json",
                     R"([{"id":588,"iconPath":"/a.jpg"},{"id":588,"iconPath":"/b.jpg"}])");
    host.SetResource("/kiv-game-data/assets/v1/summoner-emotes.json",
                     R"([{"id":5001,"name":"Thumbs Up"}])");
    host.Start();
    LootPlugin& plugin = host.Plugin();
    ASSERT_EQ(plugin.lootItemGdsResources.size(), 1u);
    // The rarity arrives as the text "Epic" and is stored as the enum value.
    EXPECT_EQ(plugin.lootItemGdsResources[0].rarity, Api::LootRarity::Epic);
    EXPECT_EQ(plugin.lootRecipeGdsResources.size(), 1u);
    EXPECT_EQ(plugin.profileIconPaths, (std::unordered_map<int32_t, std::string>{{588, "/b.jpg"}}));
    // The table is keyed by the emote's id; at throws for a missing key, which gtest reports as a
    // failure.
    EXPECT_EQ(plugin.summonerEmotes.at(5001).name, "Thumbs Up");
}

TEST(LootPluginRegistrationTest, ConfigurationChangesPublishOnlyOnChange) {
    LootPluginHost host;
    SetFixtureConfiguration(host);
    // Loot needs both switches, so this one keeps it off at the start. Off is also the state
    // before any read, hence no event.
    host.SetResource(Config("QebEnabled"), "false");
    host.Start();
    EXPECT_FALSE(host.Plugin().lootEnabled);
    EXPECT_TRUE(host.PublishedOn("/kiv-loot/v1/enabled").empty());

    // Enabled is already true, so this change turns loot on. The next one repeats a value already
    // held and publishes nothing.
    host.Change(Config("QebEnabled"), "true");
    host.Change(Config("Enabled"), "true");
    host.Change(Config("Enabled"), "false");
    // A Delete arrives with the default value: false.
    host.Change(Config("Enabled"), "true");
    // The event still carries true as its data, so the false that follows can only come from the
    // Delete type.
    host.Change(Config("Enabled"), "true", "Delete");
    // Four flips, on, off, on, off, and two publications for each: one under the resource's own
    // event name, one under the general name.
    EXPECT_EQ(
        host.PublishedOn("/kiv-loot/v1/enabled"),
        (std::vector<std::string>{
            "OnJsonApiEvent_kiv-loot_v1_enabled Update true", "OnJsonApiEvent Update true",
            "OnJsonApiEvent_kiv-loot_v1_enabled Update false", "OnJsonApiEvent Update false",
            "OnJsonApiEvent_kiv-loot_v1_enabled Update true", "OnJsonApiEvent Update true",
            "OnJsonApiEvent_kiv-loot_v1_enabled Update false", "OnJsonApiEvent Update false"}));
    EXPECT_FALSE(host.Plugin().lootEnabled);
}

TEST(LootPluginRegistrationTest, ReadinessFollowsTheGoal) {
    LootPluginHost host;
    SetFixtureConfiguration(host);
    host.Start();
    LootPlugin& plugin = host.Plugin();
    // No source has arrived yet, so the flags are 0 against a goal of 63.
    EXPECT_FALSE(plugin.GetReady().value);

    // Every bit but the tournament logos.
    for (ReadinessBit bit : {ReadinessBit::Champions, ReadinessBit::Skins, ReadinessBit::WardSkins,
                             ReadinessBit::SummonerIcons, ReadinessBit::Emotes}) {
        // The goal is passed back unchanged, so each call only adds its bit. After the loop the
        // flags stand at 47, which is 63 without the 16 of the logos.
        plugin.UpdateReadyFlags(bit, plugin.readyGoalFlags);
    }
    EXPECT_FALSE(plugin.GetReady().value);
    // A goal that leaves the logos out is reached; raising it again is not.
    host.Change(Config("InitializationGoalFlags"), "47");
    // The flags of 47 now cover the goal. They are not reset when the goal moves, which is why 63
    // makes the plugin unready again without any source changing.
    EXPECT_TRUE(plugin.GetReady().value);
    host.Change(Config("InitializationGoalFlags"), "63");
    EXPECT_FALSE(plugin.GetReady().value);
    // Out of range for uint8: refused, nothing changes.
    host.Change(Config("InitializationGoalFlags"), "256");
    // 256 cut down to eight bits would be 0, a goal that is reached at once; the old goal of 63
    // must stay instead.
    EXPECT_EQ(plugin.readyGoalFlags, 63);
    // A Delete sets the goal to 0, which every state reaches.
    host.Change(Config("InitializationGoalFlags"), "63", "Delete");
    EXPECT_TRUE(plugin.GetReady().value);
    // Three flips in all, from the goals 47, 63 and 0. The five single bits and the refused 256
    // changed nothing that was published.
    EXPECT_EQ(host.PublishedOn("/kiv-loot/v1/ready"),
              (std::vector<std::string>{
                  "OnJsonApiEvent_kiv-loot_v1_ready Update true", "OnJsonApiEvent Update true",
                  "OnJsonApiEvent_kiv-loot_v1_ready Update false", "OnJsonApiEvent Update false",
                  "OnJsonApiEvent_kiv-loot_v1_ready Update true", "OnJsonApiEvent Update true"}));
}

// Each source reaches its own bits and no other; all of them together reach the default goal.
TEST(LootPluginRegistrationTest, EachSourceReachesItsOwnReadinessBits) {
    // Pairs a source with the call that delivers it and the exact flags expected afterwards. A new
    // readiness bit needs a case here, or the combined check at the end falls short of
    // AllReadinessBits.
    struct Case {
        const char* source;
        std::function<void(LootPlugin&)> arrive;
        uint8_t bits;
    };
    // The first source raises two bits, as champions and skins come from the same data; each of
    // the others raises one. Or-ing two masks yields an int, hence the cast back to uint8_t. Empty
    // data is enough, because what counts is that the source has answered.
    const Case cases[] = {
        {"champions", [](LootPlugin& plugin) { plugin.OnChampionsMinimal({}); },
         static_cast<uint8_t>(ReadinessMask(ReadinessBit::Champions) |
                              ReadinessMask(ReadinessBit::Skins))},
        {"ward skins", [](LootPlugin& plugin) { plugin.OnWardSkins({}); },
         ReadinessMask(ReadinessBit::WardSkins)},
        {"summoner icons", [](LootPlugin& plugin) { plugin.OnSummonerIcons({}); },
         ReadinessMask(ReadinessBit::SummonerIcons)},
        {"emotes", [](LootPlugin& plugin) { plugin.OnEmotes({}); },
         ReadinessMask(ReadinessBit::Emotes)},
        // No signed inventory to read: a finished attempt counts all the same.
        {"tournament logos", [](LootPlugin& plugin) { plugin.RetrieveTournamentLogoInventory(); },
         ReadinessMask(ReadinessBit::TournamentLogos)},
    };
    // This host lives through the whole loop and collects the bits of all sources, while each case
    // also gets a fresh host of its own.
    LootPluginHost together;
    SetFixtureConfiguration(together);
    together.Start();
    for (const Case& c : cases) {
        LootPluginHost host;
        SetFixtureConfiguration(host);
        host.Start();
        // Initialisation alone must raise no bit, otherwise the comparison after the call would
        // not show what the source itself did.
        ASSERT_EQ(host.Plugin().readyFlags, 0u) << c.source;
        c.arrive(host.Plugin());
        // Compared for equality and not by mask, so a source that raises a bit of another one
        // fails too.
        EXPECT_EQ(host.Plugin().readyFlags, c.bits) << c.source;
        c.arrive(together.Plugin());
    }
    EXPECT_EQ(together.Plugin().readyFlags, AllReadinessBits);
    // With all six bits raised the flags are 63, the goal set by the fixture configuration.
    EXPECT_TRUE(together.Plugin().GetReady().value);
}

TEST(LootPluginRegistrationTest, GoalOfZeroIsReadyAtOnce) {
    LootPluginHost host;
    SetFixtureConfiguration(host);
    // Replaces the 63 of the fixture before Start reads it.
    host.SetResource(Config("InitializationGoalFlags"), "0");
    host.Start();
    // No source has arrived, yet flags of 0 satisfy a goal of 0. Readiness therefore goes from
    // false to true once during the start and is published under both names.
    EXPECT_EQ(host.PublishedOn("/kiv-loot/v1/ready"),
              (std::vector<std::string>{"OnJsonApiEvent_kiv-loot_v1_ready Update true",
                                        "OnJsonApiEvent Update true"}));
}

}  // namespace
}  // namespace Ostrel::Client::Loot
