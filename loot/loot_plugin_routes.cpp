// The plugin's REST API: 24 registrations on 22 paths, in the order the API description lists
// them. Each names where every handler parameter comes from.

#include "loot/loot_plugin.h"

namespace Ostrel::Client::Loot {

void LootPlugin::RegisterRoutes() {
    using enum HttpMethod;
    // With force the caller waits until the reply is applied; without it the answer is a result
    // text, given at once, and a call inside the minimum interval asks the service for nothing.
    AddRoute<Post>("/kiv-loot/v1/refresh", this, &LootPlugin::RefreshPlayerLoot)
        .QueryArgument("force", "");
    AddRoute<Get>("/kiv-loot/v1/enabled", this, &LootPlugin::GetEnabled);
    // True once every bit of readyGoalFlags is set in readyFlags. With a goal of 3, flags of 1
    // answer false and flags of 7 answer true.
    AddRoute<Get>("/kiv-loot/v1/ready", this, &LootPlugin::GetReady);
    // The list is copied from an unordered map, so readers must not rely on its order.
    AddRoute<Get>("/kiv-loot/v1/player-loot", this, &LootPlugin::GetPlayerLoot);
    AddRoute<Get>("/kiv-loot/v1/player-loot-map", this, &LootPlugin::GetPlayerLootMap);
    // Adds playerLootMapVersion to the v1 content, the number that NotifyPlayerLootResources
    // raises when the loot has changed.
    AddRoute<Get>("/kiv-loot/v2/player-loot-map", this, &LootPlugin::GetPlayerLootMapV2);
    // An item that is defined but not held answers a full record with count 0.
    AddRoute<Get>("/kiv-loot/v1/player-loot/{lootId}", this, &LootPlugin::GetPlayerLootById)
        .PathArgument("lootId", "");
    AddRoute<Get>("/kiv-loot/v1/player-display-categories", this,
                  &LootPlugin::GetPlayerDisplayCategories);
    AddRoute<Get>("/kiv-loot/v1/new-player-check-done", this, &LootPlugin::GetNewPlayerCheckDone);
    AddRoute<Post>("/kiv-loot/v1/new-player-check-done/{newValue}", this,
                   &LootPlugin::SetNewPlayerCheckDone)
        .PathArgument("newValue", "");
    AddRoute<Get>("/kiv-loot/v1/recipes/configuration", this, &LootPlugin::GetClientConfiguration);
    // Shares its handler with the path above, so a change to GetClientConfiguration shows on both.
    AddRoute<Get>("/kiv-loot/v1/currency-configuration", this, &LootPlugin::GetClientConfiguration);
    // GET and POST run the same handler, so a GET also sends the recipes event and may start a
    // forced refresh.
    AddRoute<Get>("/kiv-loot/v1/recipes/initial-item/{lootId}", this,
                  &LootPlugin::GetInitialItemRecipes)
        .PathArgument("lootId", "");
    AddRoute<Post>("/kiv-loot/v1/recipes/initial-item/{lootId}", this,
                   &LootPlugin::GetInitialItemRecipes)
        .PathArgument("lootId", "");
    // The one route here that takes a body; its other arguments come from the path and the query.
    AddRoute<Post>("/kiv-loot/v1/recipes/{recipeName}/craft", this, &LootPlugin::CraftPlayerLoot)
        .PathArgument("recipeName", "")
        .BodyArgument("playerLootList", "")
        .QueryArgument("repeat", "");
    // The path takes a lootName, unlike the other paths under player-loot, which take a lootId.
    AddRoute<Post>("/kiv-loot/v1/player-loot/{lootName}/redeem", this,
                   &LootPlugin::RedeemPlayerLoot)
        .PathArgument("lootName", "");
    // Answers the grants already stored, without the refresh that the loot readers run first.
    AddRoute<Get>("/kiv-loot/v1/loot-grants", this, &LootPlugin::GetLootGrants);
    AddRoute<Delete>("/kiv-loot/v1/loot-grants/{id}", this, &LootPlugin::DismissLootGrant)
        .PathArgument("id", "");
    AddRoute<Get>("/kiv-loot/v1/player-loot/{lootId}/context-menu", this,
                  &LootPlugin::GetContextMenu)
        .PathArgument("lootId", "");
    // As with the initial-item recipes, both methods share a handler, and each request sends the
    // context-menu event.
    AddRoute<Post>("/kiv-loot/v1/player-loot/{lootId}/context-menu", this,
                   &LootPlugin::GetContextMenu)
        .PathArgument("lootId", "");
    AddRoute<Delete>("/kiv-loot/v1/player-loot/{lootId}/new-notification", this,
                     &LootPlugin::DeleteNewNotification)
        .PathArgument("lootId", "");
    // Built from the item definitions, so it also lists items the player does not hold.
    AddRoute<Get>("/kiv-loot/v1/loot-items", this, &LootPlugin::GetLootItems);
    AddRoute<Get>("/kiv-loot/v1/player-loot-notifications", this,
                  &LootPlugin::GetPlayerLootNotifications);
    AddRoute<Post>("/kiv-loot/v1/player-loot-notifications/{id}/acknowledge", this,
                   &LootPlugin::AcknowledgePlayerLootNotification)
        .PathArgument("id", "");
}

}  // namespace Ostrel::Client::Loot
