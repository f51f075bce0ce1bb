/*
 * Fills the ownership, redeemability and picture fields of one loot item from tables the caller
 * passes in. UpdateLootOwnershipStatus picks a rule by the item's type string; the rule looks up
 * its rows, writes the item's status and then has UpdateRedeemableStatus turn that status into a
 * redeemable state, so the status must be written first. Types whose pictures are not in the
 * collection tables get paths built from the asset or loot name, which a game data entry may then
 * replace. The tables are only read; the loot item is changed in place.
 */
#include "loot/ownership_rules.h"

#include <utility>

#include "common/format.h"
#include "common/strings.h"
#include "loot/loot_data_lookup.h"
#include "loot/loot_id.h"

namespace Ostrel::Client::Loot {
namespace {

using Api::ItemOwnershipStatus;
using Api::PlayerLoot;
using Api::RedeemableStatus;

constexpr char kIconPath[] = "/fe/kiv-loot/assets/loot_item_icons/%1.png";
constexpr char kSplashPath[] = "/fe/kiv-loot/assets/loot_item_icons/%1_splash.png";
constexpr int64_t kSkinsPerChampion = 1000;

// The id is checked against the key type before the cast, because a plain cast to a 32-bit key
// would wrap: 4294967297 would find the row of id 1. The pointer returned points into the map, so
// it holds only while that row stays there; null means no row.
template <typename Map>
const typename Map::mapped_type* Find(const Map& map, int64_t id) {
    if (!std::in_range<typename Map::key_type>(id)) {
        return nullptr;
    }
    auto found = map.find(static_cast<typename Map::key_type>(id));
    return found != map.end() ? &found->second : nullptr;
}

// An asset is used exactly as it stands; only the loot name is lower-cased, so an item without an
// asset and named CHEST_1 gives chest_1.
std::string IconName(const PlayerLoot& loot) {
    return loot.asset.empty() ? ToLowerCopy(loot.lootName) : loot.asset;
}

// The champion row, for a champion item or a champion token's champion.
void ApplyChampion(const OwnershipSources& sources, int64_t championId, PlayerLoot& loot) {
    const Api::CollectionsChampionMinimal* champion = Find(sources.championOwnership, championId);
    const Api::CollectionsChampionSkinMinimal* baseSkin =
        Find(sources.skinOwnership, championId * kSkinsPerChampion);
    // Both rows are required before anything is written, so a champion without its base skin row
    // keeps its earlier fields, redeemable state included. For champion 103 the base skin is row
    // 103000.
    if (champion == nullptr || baseSkin == nullptr) {
        return;
    }
    loot.itemDesc = baseSkin->name;
    loot.tilePath = baseSkin->tilePath;
    loot.splashPath = baseSkin->splashPath;
    loot.itemStatus = OwnershipStatusOf(champion->ownership);
    UpdateRedeemableStatus(loot);
}

void ApplySkin(const OwnershipSources& sources, PlayerLoot& loot) {
    const Api::CollectionsChampionSkinMinimal* skin = Find(sources.skinOwnership, loot.storeItemId);
    // Integer division drops the skin's number: 103005 / 1000 gives champion 103.
    const Api::CollectionsChampionMinimal* champion =
        Find(sources.championOwnership, loot.storeItemId / kSkinsPerChampion);
    if (skin == nullptr || champion == nullptr) {
        return;
    }
    loot.parentStoreItemId = skin->championId;
    loot.itemDesc = skin->name;
    loot.tilePath = skin->tilePath;
    loot.splashPath = skin->splashPath;
    loot.itemStatus = OwnershipStatusOf(skin->ownership);
    loot.parentItemStatus = OwnershipStatusOf(champion->ownership);
    UpdateRedeemableStatus(loot);
    // This has to follow UpdateRedeemableStatus, which would overwrite it. It replaces whatever
    // was found there, even ALREADY_OWNED, and a rented or free champion counts as not owned.
    if (loot.parentItemStatus != ItemOwnershipStatus::OWNED) {
        loot.redeemableStatus = RedeemableStatus::CHAMPION_NOT_OWNED;
    }
}

void ApplyWardSkin(const OwnershipSources& sources, PlayerLoot& loot) {
    const Api::CollectionsWardSkin* ward = Find(sources.wardSkinOwnership, loot.storeItemId);
    if (ward == nullptr) {
        return;
    }
    loot.itemDesc = ward->name;
    loot.tilePath = ward->wardImagePath;
    loot.splashPath = ward->wardImagePath;
    loot.shadowPath = ward->wardShadowImagePath;
    loot.itemStatus = OwnershipStatusOf(ward->ownership);
    UpdateRedeemableStatus(loot);
}

// A value other than RENTED and F2P counts as OWNED, so an emote becomes NONE only when ApplyEmote
// finds no row for it.
ItemOwnershipStatus EmoteStatus(Api::InventoryOwnership ownership) {
    switch (ownership) {
        case Api::InventoryOwnership::RENTED:
            return ItemOwnershipStatus::RENTAL;
        case Api::InventoryOwnership::F2P:
            return ItemOwnershipStatus::FREE;
        case Api::InventoryOwnership::OWNED:
        default:
            return ItemOwnershipStatus::OWNED;
    }
}

void ApplyEmote(const OwnershipSources& sources, PlayerLoot& loot) {
    const Api::CollectionsEmote* emote = Find(sources.emoteOwnership, loot.storeItemId);
    // Unlike in the champion and skin rules, a missing row is an answer here: the status becomes
    // NONE and the redeemable state is still worked out. The name and pictures come from a
    // separate table and stay as they are when it has no entry.
    loot.itemStatus =
        emote != nullptr ? EmoteStatus(emote->ownershipType) : ItemOwnershipStatus::NONE;
    if (const Api::GameDataSummonerEmote* data = Find(sources.summonerEmotes, loot.storeItemId)) {
        loot.tilePath = data->inventoryIcon;
        loot.itemDesc = data->name;
        loot.splashPath = loot.tilePath;
    }
    UpdateRedeemableStatus(loot);
}

void ApplySummonerIcon(const OwnershipSources& sources, PlayerLoot& loot) {
    loot.itemStatus = sources.ownedSummonerIcons.contains(loot.storeItemId)
                          ? ItemOwnershipStatus::OWNED
                          : ItemOwnershipStatus::NONE;
    UpdateRedeemableStatus(loot);
    const std::string* path = Find(sources.profileIconPaths, loot.storeItemId);
    // An icon without a known path loses whatever pictures the item had, since both paths become
    // empty.
    loot.tilePath = path != nullptr ? *path : std::string();
    loot.splashPath = loot.tilePath;
}

void ApplyTournamentLogo(const OwnershipSources& sources, PlayerLoot& loot) {
    loot.itemStatus = sources.ownedTournamentLogos.contains(loot.storeItemId)
                          ? ItemOwnershipStatus::OWNED
                          : ItemOwnershipStatus::NONE;
    UpdateRedeemableStatus(loot);
    SetLootIconAndSplashPaths(sources.lootItemGdsResources, loot);
}

}  // namespace

ItemOwnershipStatus OwnershipStatusOf(const Api::CollectionsOwnership& record) {
    if (record.owned) {
        return ItemOwnershipStatus::OWNED;
    }
    if (record.rental.rented) {
        return ItemOwnershipStatus::RENTAL;
    }
    return record.freeToPlayReward ? ItemOwnershipStatus::FREE : ItemOwnershipStatus::NONE;
}

void UpdateRedeemableStatus(PlayerLoot& loot) {
    const bool rental = loot.IsRental();
    // The order of the tests decides. An item with store id -1 is not redeemable whatever its
    // status. A rental of something owned gives ALREADY_OWNED, while a permanent item whose
    // collectible is only rented falls through to REDEEMABLE, as does one that is free.
    if (loot.storeItemId == -1) {
        loot.redeemableStatus =
            rental ? RedeemableStatus::NOT_REDEEMABLE_RENTAL : RedeemableStatus::NOT_REDEEMABLE;
    } else if (loot.itemStatus == ItemOwnershipStatus::OWNED) {
        loot.redeemableStatus = RedeemableStatus::ALREADY_OWNED;
    } else if (rental && loot.itemStatus == ItemOwnershipStatus::RENTAL) {
        loot.redeemableStatus = RedeemableStatus::ALREADY_RENTED;
    } else {
        loot.redeemableStatus =
            rental ? RedeemableStatus::REDEEMABLE_RENTAL : RedeemableStatus::REDEEMABLE;
    }
}

void UpdateLootOwnershipStatus(const OwnershipSources& sources, PlayerLoot& loot) {
    const std::string& type = loot.type;
    if (type == "CHAMPION" || type == "CHAMPION_RENTAL") {
        ApplyChampion(sources, loot.storeItemId, loot);
    } else if (type == "SKIN" || type == "SKIN_RENTAL") {
        ApplySkin(sources, loot);
    } else if (type == "CHROMA" || type == "CHROMA_RENTAL") {
        // Chromas show their skin's pictures in the front end; nothing is derived here.
    } else if (type == "WARDSKIN" || type == "WARDSKIN_RENTAL") {
        ApplyWardSkin(sources, loot);
    } else if (type == "EMOTE" || type == "EMOTE_RENTAL") {
        ApplyEmote(sources, loot);
    } else if (type == "SUMMONERICON") {
        ApplySummonerIcon(sources, loot);
    } else if (type == "TOURNAMENTLOGO") {
        ApplyTournamentLogo(sources, loot);
    } else if (type == "BOOST") {
        // NONE keeps a boost from being reported as already owned or rented; its store id and
        // IsRental alone decide the redeemable state.
        loot.itemStatus = ItemOwnershipStatus::NONE;
        UpdateRedeemableStatus(loot);
        SetLootIconPaths(sources.lootItemGdsResources, loot);
    } else if (type == "CHAMPION_TOKEN") {
        // This default stands when refId names no champion or ApplyChampion misses a row. With
        // both rows found, UpdateRedeemableStatus decides again from the champion's status and the
        // token's own storeItemId.
        loot.redeemableStatus = RedeemableStatus::NOT_REDEEMABLE;
        // A refId that names no champion is not owned, and keeps no pictures.
        if (std::optional<int32_t> championId = TokenChampionId(loot.refId)) {
            ApplyChampion(sources, *championId, loot);
        }
    } else {
        loot.redeemableStatus = RedeemableStatus::NOT_REDEEMABLE;
        SetLootIconPaths(sources.lootItemGdsResources, loot);
    }
}

void SetLootIconPaths(const std::vector<Api::LootItemGdsResource>& gameData, PlayerLoot& loot) {
    loot.tilePath = Format(kIconPath, IconName(loot));
    loot.splashPath = loot.tilePath;
    // Game data comes last so that its image wins over the paths just built; without an entry
    // those paths remain.
    SetLootImagesFromGameData(gameData, loot);
}

void SetLootIconAndSplashPaths(const std::vector<Api::LootItemGdsResource>& gameData,
                               PlayerLoot& loot) {
    const std::string name = IconName(loot);
    loot.tilePath = Format(kIconPath, name);
    loot.splashPath = Format(kSplashPath, name);
    SetLootImagesFromGameData(gameData, loot);
}

void SetLootImagesFromGameData(const std::vector<Api::LootItemGdsResource>& gameData,
                               PlayerLoot& loot) {
    if (std::optional<Api::LootItemGdsResource> entry =
            FindLootItemGdsResource(gameData, loot.lootId)) {
        loot.splashPath = entry->image;
        loot.tilePath = entry->image;
    }
}

}  // namespace Ostrel::Client::Loot
