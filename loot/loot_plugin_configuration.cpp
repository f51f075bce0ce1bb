// Configuration, readiness and the resources the plugin follows. The switches are resources of
// the platform-configuration plugin, observed like any other; each handler takes the value it is
// given, so a Delete (which arrives with the default) stores false or 0.

#include <string>

#include "loot/loot_plugin.h"

namespace Ostrel::Client::Loot {
namespace {

// Connects the plugin to the settings and resources it depends on and turns their updates into
// stored state. SubscribeToEvents ties the paths to handlers; those defined here store the new
// value and then start what depends on it: a reload of loot and definitions, the chest check, or a
// fresh look at the enabled and ready states. Those two states are combined from several inputs
// and announced only when the combined result changes.
constexpr char kLootConfigPath[] = "/kiv-platform-config/v1/namespaces/LootConfig/";
constexpr char kSimpleDialogMessageType[] =
    "com.ostrelworks.platform.messaging.persistence.SimpleDialogMessage";

// The key is appended as it stands, so the path must end in a slash: "Enabled" gives
// /kiv-platform-config/v1/namespaces/LootConfig/Enabled.
std::string LootConfigKey(const char* key) { return std::string(kLootConfigPath) + key; }

}  // namespace

void LootPlugin::SubscribeToEvents() {
    // The subscription is by message class, so the handler itself picks out loot grants by
    // message.type.
    SubscribeVarnEvent<VARN::SimpleDialogMessage>(kSimpleDialogMessageType,
                                                  [this](const VARN::SimpleDialogMessage& message) {
                                                      HandleChampionMasteryLootGrant(message);
                                                  });
    ObserveResource<bool>(LootConfigKey("Enabled"),
                          [this](const ResourceUpdate<bool>& update) { OnEnabled(update); });
    ObserveResource<bool>(LootConfigKey("QebEnabled"),
                          [this](const ResourceUpdate<bool>& update) { OnQebEnabled(update); });
    ObserveResource<uint8_t>(
        LootConfigKey("InitializationGoalFlags"),
        [this](const ResourceUpdate<uint8_t>& update) { OnInitializationGoalFlags(update); });
    ObserveResource<uint32_t>(
        LootConfigKey("MinSummonerLevel"),
        [this](const ResourceUpdate<uint32_t>& update) { OnMinSummonerLevel(update); });
    ObserveResource<bool>(
        LootConfigKey("NewPlayerChestEnabled"),
        [this](const ResourceUpdate<bool>& update) { OnNewPlayerChestEnabled(update); });
    ObserveResource<Api::Summoner>(
        "/kiv-summoner/v1/current-summoner",
        [this](const ResourceUpdate<Api::Summoner>& update) { OnCurrentSummoner(update); });
    ObserveResource<Api::LoginDataPacket>(
        "/kiv-login/v1/login-data-packet",
        [this](const ResourceUpdate<Api::LoginDataPacket>& update) { OnLoginDataPacket(update); });
    ObserveResource<Api::LoginSession>(
        "/kiv-login/v1/session",
        [this](const ResourceUpdate<Api::LoginSession>& update) { OnLoginSession(update); });
    ObserveResource<Api::GameflowSession>(
        "/kiv-gameflow/v1/session",
        [this](const ResourceUpdate<Api::GameflowSession>& update) { OnGameflowSession(update); });
}

void LootPlugin::OnEnabled(const ResourceUpdate<bool>& update) {
    configEnabled = update.value;
    UpdateEnabled();
}

void LootPlugin::OnQebEnabled(const ResourceUpdate<bool>& update) {
    configQebEnabled = update.value;
    UpdateEnabled();
}

void LootPlugin::OnInitializationGoalFlags(const ResourceUpdate<uint8_t>& update) {
    // No bit is reached here; only the goal changes, which can by itself turn readiness on or off.
    UpdateReadyFlags(std::nullopt, update.value);
}

void LootPlugin::OnMinSummonerLevel(const ResourceUpdate<uint32_t>& update) {
    minSummonerLevel = update.value;
    RetrievePlayerLootAndDefinitions();
}

void LootPlugin::OnNewPlayerChestEnabled(const ResourceUpdate<bool>& update) {
    newPlayerChestEnabled = update.value;
    RetrievePlayerLootAndDefinitions();
}

void LootPlugin::OnCurrentSummoner(const ResourceUpdate<Api::Summoner>& update) {
    // Only a change of level leads to the chest check; other changes to the summoner end here.
    if (update.value.summonerLevel == summonerLevel) {
        return;
    }
    summonerLevel = update.value.summonerLevel;
    (void)CheckAndGrantNewPlayerChest();
}

void LootPlugin::UpdateEnabled() {
    // Both switches must be on; while one is off, flipping the other changes and sends nothing.
    const bool enabled = configEnabled && configQebEnabled;
    if (enabled == lootEnabled) {
        return;
    }
    lootEnabled = enabled;
    RetrievePlayerLootAndDefinitions();
    SendJsonApiEvent("/kiv-loot/v1/enabled", lootEnabled);
}

// Ready means that every bit of the goal is reached; bits beyond it do not count. With readyFlags
// 3 and goal 7, 3 & 7 is 3, so not ready; lowering the goal to 3 makes it ready and sends true. A
// goal of 0 is always met.
void LootPlugin::UpdateReadyFlags(std::optional<ReadinessBit> reached, uint8_t goal) {
    // Taken before the goal is overwritten, because the old state must be judged by the old goal.
    const bool wasReady = (readyFlags & readyGoalFlags) == readyGoalFlags;
    readyGoalFlags = goal;
    if (reached) {
        readyFlags = static_cast<uint8_t>(readyFlags | ReadinessMask(*reached));
    }
    const bool isReady = (readyFlags & goal) == goal;
    if (isReady != wasReady) {
        SendJsonApiEvent("/kiv-loot/v1/ready", isReady);
    }
}

}  // namespace Ostrel::Client::Loot
