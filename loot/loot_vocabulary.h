#pragma once

// The loot plugin's fixed vocabulary: loot-type lists, sort orders, sets of names and the status
// words that several parts of the plugin share. Compile-time constants, so they exist before the
// loader runs and nothing builds them at load. Lists keep their order; the tables used as sets
// are small enough that a scan is the lookup (IsOneOf).

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "loot/loot_api_types.h"

namespace Ostrel::Client::Loot {

// Whether text is one of the table's entries (exact, case-sensitive).
template <size_t N>
[[nodiscard]] constexpr bool IsOneOf(const std::array<std::string_view, N>& table,
                                     std::string_view text) {
    return std::find(table.begin(), table.end(), text) != table.end();
}

// Sort orders: a value's rank is its position; an unlisted value ranks -1, before all.
inline constexpr std::array<std::string_view, 6> DisplayCategorySortOrder = {
    "CHEST", "CHAMPION", "SKIN", "EMOTE", "WARDSKIN", "SUMMONERICON"};
inline constexpr std::array<std::string_view, 14> LootTypeSortOrder = {
    "CHAMPION",    "SKIN",          "CHROMA",          "WARDSKIN", "CHAMPION_RENTAL",
    "SKIN_RENTAL", "CHROMA_RENTAL", "WARDSKIN_RENTAL", "MATERIAL", "SUMMONERICON",
    "EMOTE",       "EMOTE_RENTAL",  "BOOST",           "CURRENCY"};

inline constexpr std::string_view CurrencyChampionLootName = "CURRENCY_champion";
inline constexpr std::string_view CurrencyCosmeticLootName = "CURRENCY_cosmetic";
inline constexpr std::array<std::string_view, 2> EssenceCurrencyLootNames = {
    CurrencyChampionLootName, CurrencyCosmeticLootName};

inline constexpr std::array<std::string_view, 2> TokenUpgradeRecipeTypes = {"TOKENSHARDUPGRADE",
                                                                            "TOKENESSENCEUPGRADE"};
// Loot types whose refId must be all digits; every other type holds no refId.
inline constexpr std::array<std::string_view, 1> NumericRefIdLootTypes = {"CHAMPION_TOKEN"};
// Chests announced to the player when their count grows.
inline constexpr std::array<std::string_view, 2> NotifiedChestLootNames = {"CHEST_day_one",
                                                                           "CHEST_new_player"};

inline constexpr std::array<std::string_view, 11> OwnershipStatusLootTypes = {
    "CHAMPION", "CHAMPION_RENTAL", "SKIN",         "SKIN_RENTAL",    "CHROMA", "CHROMA_RENTAL",
    "WARDSKIN", "WARDSKIN_RENTAL", "SUMMONERICON", "TOURNAMENTLOGO", "EMOTE"};
// The ownership types and BOOST.
inline constexpr std::array<std::string_view, 12> RedeemableLootTypes = [] {
    std::array<std::string_view, 12> types{};
    std::copy(OwnershipStatusLootTypes.begin(), OwnershipStatusLootTypes.end(), types.begin());
    types.back() = "BOOST";
    return types;
}();

// What loot waits for before it counts as ready: each bit is reached when its source first
// arrives. readyFlags and the configured goal are masks of these bits.
enum class ReadinessBit : uint8_t {
    Champions = 1,
    Skins = 2,
    WardSkins = 4,
    SummonerIcons = 8,
    TournamentLogos = 16,
    Emotes = 32,
};

[[nodiscard]] constexpr uint8_t ReadinessMask(ReadinessBit bit) {
    return static_cast<uint8_t>(bit);
}

// The default goal: every bit.
inline constexpr uint8_t AllReadinessBits =
    ReadinessMask(ReadinessBit::Champions) | ReadinessMask(ReadinessBit::Skins) |
    ReadinessMask(ReadinessBit::WardSkins) | ReadinessMask(ReadinessBit::SummonerIcons) |
    ReadinessMask(ReadinessBit::TournamentLogos) | ReadinessMask(ReadinessBit::Emotes);
static_assert(AllReadinessBits == 0x3F, "six distinct bits, the lowest six");

// From the ready check to the end of a game, loot grants are held back.
inline constexpr std::array<Api::GameflowPhase, 8> GrantBlockingGameflowPhases = {
    Api::GameflowPhase::ReadyCheck,      Api::GameflowPhase::ChampSelect,
    Api::GameflowPhase::GameStart,       Api::GameflowPhase::FailedToLaunch,
    Api::GameflowPhase::InProgress,      Api::GameflowPhase::Reconnect,
    Api::GameflowPhase::WaitingForStats, Api::GameflowPhase::PreEndOfGame};

inline constexpr std::string_view LootPluginShortName = "kiv-loot";
// The service name of every loot service call.
inline constexpr std::string_view LootServiceDestination = "loot";
inline constexpr std::string_view LootStatusOk = "OK";
inline constexpr std::string_view RecipeTypeDisenchant = "DISENCHANT";
inline constexpr std::string_view RecipeTypeUpgrade = "UPGRADE";

inline constexpr std::string_view RefreshResultLootDisabled = "LOOT_DISABLED";
inline constexpr std::string_view RefreshResultTooFrequent = "TOO_FREQUENT";
inline constexpr std::string_view RefreshResultSuccess = "SUCCESS";
inline constexpr std::string_view RefreshResultRequestedAsync = "REQUESTED_ASYNC";

inline constexpr std::string_view NewPlayerChestResultNotDone = "NOT_DONE";
inline constexpr std::string_view NewPlayerChestResultSubmitted = "SUBMITTED";

inline constexpr std::string_view NotificationResultNotFound = "NOT_FOUND";
inline constexpr std::string_view NotificationResultAcknowledged = "ACKNOWLEDGED";

inline constexpr std::string_view TournamentLogoInventoryType = "TOURNAMENT_LOGO";
inline constexpr std::string_view LootIdSeparator = "-";
inline constexpr std::string_view CommaSeparator = ",";

}  // namespace Ostrel::Client::Loot
