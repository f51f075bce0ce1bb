/*
 * Hands the host's registration record to the loader template, with the plugin class and its short
 * name.
 */
#include "loot/load_kiv_loot.h"

#include "loot/loot_plugin.h"
#include "loot/loot_vocabulary.h"
#include "plugin/plugin_loader.h"

void load_kiv_loot(Ostrel::PluginRegistration* record) {
    Ostrel::LoadPlugin<Ostrel::Client::Loot::LootPlugin>(
        record, Ostrel::Client::Loot::LootPluginShortName.data());
}
