// The client configuration of the loot service: which items use the breakout recipe menu, which
// materials are always shown, which currencies use capped wallets. Fetched on each GET, which
// answers at once; the configuration follows as two resource events.

#include "common/log.h"
#include "loot/loot_plugin.h"
#include "loot/loot_vocabulary.h"

namespace Ostrel::Client::Loot {

void LootPlugin::GetClientConfiguration() {
    CallServiceProxy<VARN::ClientConfigurationDTO>(
        std::string(LootServiceDestination), "getClientConfiguration", BindingProperty(),
        [this](MaybeType<Failure, VARN::ClientConfigurationDTO> reply) {
            OnClientConfigurationResponse(std::move(reply));
        });
}

void LootPlugin::OnClientConfigurationResponse(
    MaybeType<Failure, VARN::ClientConfigurationDTO> reply) {
    if (reply.IsFailure()) {
        const char* message = reply.GetFailure().Message();
        Log(kLogError, kLogGroupDbg,
            "Loot::GetClientConfiguration service async returned error: %s",
            message != nullptr ? message : "");
        return;
    }
    ApplyClientConfiguration(reply.Value());
}

void LootPlugin::ApplyClientConfiguration(const VARN::ClientConfigurationDTO& configuration) {
    lootItemsUsingBreakoutRecipeMenu = configuration.lootItemsUsingBreakoutRecipeMenu;
    lootMaterialsToAlwaysRender = configuration.lootMaterialsToAlwaysRender;
    currenciesUsingCapWallets = configuration.currenciesUsingCapWallets;
    Api::RecipeMenuConfiguration menu;
    menu.enabled = true;
    menu.lootItemsUsingBreakoutRecipeMenu = lootItemsUsingBreakoutRecipeMenu;
    menu.alwaysShowLootIds = lootMaterialsToAlwaysRender;
    SendJsonApiEvent("/kiv-loot/v1/recipes/configuration", menu);
    Api::CurrencyConfiguration currencies;
    currencies.currenciesUsingCapWallets = currenciesUsingCapWallets;
    SendJsonApiEvent("/kiv-loot/v1/currency-configuration", currencies);
}

}  // namespace Ostrel::Client::Loot
