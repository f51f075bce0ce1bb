#pragma once

// What the player owns elsewhere, applied to one loot item: whether the collectible it stands
// for (a champion, skin, ward skin, emote, summoner icon or tournament logo) is owned, whether
// the item can still be redeemed, and the collectible's name and pictures.
//
// Skin ids are the champion id times 1000 plus the skin's number, so a champion's base skin is
// its id times 1000. Ids come from the loot service and from request paths; they are computed
// in 64 bits, and one without a 32-bit skin id has no collection entry.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "loot/loot_api_types.h"

namespace Ostrel::Client::Loot {

// The collections and game-data tables the rules read; the plugin's own members.
struct OwnershipSources {
    const std::unordered_map<int32_t, Api::CollectionsChampionMinimal>& championOwnership;
    const std::unordered_map<int32_t, Api::CollectionsChampionSkinMinimal>& skinOwnership;
    const std::unordered_map<int64_t, Api::CollectionsWardSkin>& wardSkinOwnership;
    const std::unordered_map<int64_t, Api::CollectionsEmote>& emoteOwnership;
    const std::unordered_set<int32_t>& ownedSummonerIcons;
    const std::unordered_set<int32_t>& ownedTournamentLogos;
    const std::unordered_map<int32_t, std::string>& profileIconPaths;
    const std::unordered_map<int64_t, Api::GameDataSummonerEmote>& summonerEmotes;
    const std::vector<Api::LootItemGdsResource>& lootItemGdsResources;
};

// The ownership fields of the item, by its type; a rule whose collection entries are missing
// changes nothing.
void UpdateLootOwnershipStatus(const OwnershipSources& sources, Api::PlayerLoot& loot);

// From the item's store id, ownership and whether its type is a rental.
void UpdateRedeemableStatus(Api::PlayerLoot& loot);

// owned, then rented, then a free-to-play reward, else none.
[[nodiscard]] Api::ItemOwnershipStatus OwnershipStatusOf(const Api::CollectionsOwnership& record);

// The picture of the item's asset (or lower-cased loot name) as tile and splash.
void SetLootIconPaths(const std::vector<Api::LootItemGdsResource>& gameData, Api::PlayerLoot& loot);
// The same tile, and the asset's own splash picture.
void SetLootIconAndSplashPaths(const std::vector<Api::LootItemGdsResource>& gameData,
                               Api::PlayerLoot& loot);
// A loot data entry for the item's lootId replaces both pictures with its image.
void SetLootImagesFromGameData(const std::vector<Api::LootItemGdsResource>& gameData,
                               Api::PlayerLoot& loot);

}  // namespace Ostrel::Client::Loot
